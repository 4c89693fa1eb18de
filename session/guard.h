#pragma once

#include <exception>
#include <functional>
#include <utility>

class QObject;

namespace ardel {

// Ends a user action without any message: a validation failure has already
// shown its own box. Never reaches the exception hook.
class SilentAbort final : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// The module's exception hook: what happens to an exception that leaves an
// event handler. Empty (the state before the first DBSync) means the default
// error box.
using ExceptionHook = std::function<void(QObject *sender, const std::exception &e)>;
void setExceptionHook(ExceptionHook hook);
bool hasExceptionHook();

// Hands an escaping exception to the hook (or the default box). Never throws:
// a hook that fails itself falls back to the default box with its own message.
void handleException(QObject *sender, std::exception_ptr e) noexcept;

// Every slot and event handler of the module runs inside this, so that no
// exception ever reaches Qt's event loop.
template <class F>
void guarded(QObject *sender, F &&f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (const SilentAbort &) {
    } catch (...) {
        handleException(sender, std::current_exception());
    }
}

// The default error box (also used by tests to observe what would be shown).
using DefaultErrorBox = std::function<void(const char *message)>;
void setDefaultErrorBox(DefaultErrorBox box); // empty restores the message box

} // namespace ardel
