/*
 * Last stop for exceptions that leave an event handler. handleException() rethrows the stored
 * exception to learn its type, drops a SilentAbort, and offers the rest to the hook if they derive
 * from std::exception. With no hook, or when the hook throws, the error goes to the default box.
 */
#include "session/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace ardel {
namespace {

ExceptionHook &hookSlot()
{
    // Created on first use, so it exists however early a setter is called.
    static ExceptionHook hook;
    return hook;
}

DefaultErrorBox &boxSlot()
{
    static DefaultErrorBox box;
    return box;
}

void showDefaultBox(const char *message) noexcept
{
    try {
        if (boxSlot()) {
            boxSlot()(message);
            return;
        }
        // A message box needs a QApplication; under a plain QCoreApplication nothing is shown.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QMessageBox::critical(nullptr, QCoreApplication::applicationName(), QString::fromUtf8(message));
    } catch (...) {
        // Nothing sensible is left to report to.
    }
}

} // namespace

void setExceptionHook(ExceptionHook hook) { hookSlot() = std::move(hook); }
bool hasExceptionHook() { return static_cast<bool>(hookSlot()); }
void setDefaultErrorBox(DefaultErrorBox box) { boxSlot() = std::move(box); }

void handleException(QObject *sender, std::exception_ptr e) noexcept
{
    try {
        // SilentAbort is itself a std::exception, so its handler has to stay ahead of the general
        // one.
        std::rethrow_exception(e);
    } catch (const SilentAbort &) {
    } catch (const std::exception &ex) {
        if (!hookSlot()) {
            showDefaultBox(ex.what());
            return;
        }
        try {
            hookSlot()(sender, ex);
        } catch (const SilentAbort &) {
        } catch (const std::exception &inner) {
            // The hook could not word the error (lost connection, say):
            // the raw message is still better than nothing.
            showDefaultBox(ex.what());
            (void)inner;
        } catch (...) {
            // The box shows the error being reported, not what the hook threw.
            showDefaultBox(ex.what());
        }
    } catch (...) {
        showDefaultBox("Erro desconhecido.");
    }
}

} // namespace ardel
