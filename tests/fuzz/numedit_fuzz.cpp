// The numeric edit's key handling, offscreen: every input byte is one key
// (or focus move) on a control between two plain edits. The first byte sets
// the count of decimals, the second the locale (comma or point separator).

#include "forms/numedit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using ardel::TNumEdit;

namespace {

class QuietEdit : public TNumEdit
{
public:
    using TNumEdit::TNumEdit;

protected:
    void beep() override {}
};

struct Window
{
    QWidget window;
    QuietEdit *edit;
    QLineEdit *next;
    Window()
    {
        auto *lay = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        edit = new QuietEdit(&window);
        next = new QLineEdit(&window);
        lay->addWidget(before);
        lay->addWidget(edit);
        lay->addWidget(next);
        window.resize(240, 100);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
};

Window *w = nullptr;

struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    char text;
};

const Key kKeys[] = {
    {Qt::Key_0, {}, '0'}, {Qt::Key_1, {}, '1'}, {Qt::Key_2, {}, '2'}, {Qt::Key_5, {}, '5'},
    {Qt::Key_9, {}, '9'}, {Qt::Key_Comma, {}, ','}, {Qt::Key_Period, {}, '.'}, {Qt::Key_Minus, {}, '-'},
    {Qt::Key_Backspace, {}, 0}, {Qt::Key_Delete, {}, 0}, {Qt::Key_Home, {}, 0}, {Qt::Key_End, {}, 0},
    {Qt::Key_Left, {}, 0}, {Qt::Key_Right, {}, 0}, {Qt::Key_Left, Qt::ShiftModifier, 0},
    {Qt::Key_Right, Qt::ShiftModifier, 0}, {Qt::Key_A, Qt::ControlModifier, 0}, {Qt::Key_C, Qt::ControlModifier, 0},
    {Qt::Key_X, Qt::ControlModifier, 0}, {Qt::Key_V, Qt::ControlModifier, 0}, {Qt::Key_Z, Qt::ControlModifier, 0},
    {Qt::Key_A, {}, 'a'}, {Qt::Key_Space, {}, ' '}, {Qt::Key_Plus, {}, '+'}, {Qt::Key_E, {}, 'e'},
    {Qt::Key_Backspace, Qt::ControlModifier, 0},
};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer leaves through exit(), after Qt's own
    // globals are gone.
    new QApplication(*argc, *argv);
    w = new Window;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 200)
        return 0;
    QLocale::setDefault(data[1] & 1 ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale::c());
    QuietEdit &e = *w->edit;
    e.setMinValue(0);
    e.setMaxValue(0);
    e.setDecimals(data[0] % 6);
    e.setText(QString());
    e.setFocus();
    QApplication::clipboard()->setText(QStringLiteral("-1.234,5x"));
    bool pasted = false;
    for (size_t i = 2; i < size; ++i) {
        const uint8_t b = data[i];
        if (b >= 0xF0) {
            // Leave and come back; a range makes some leaves fail.
            if (b & 1) {
                e.setMinValue(-100);
                e.setMaxValue(100);
            }
            w->next->setFocus();
            e.setFocus();
            e.setMinValue(0);
            e.setMaxValue(0);
            continue;
        }
        if (b >= 0xE0) {
            e.setDecimals(b % 6);
            continue;
        }
        const Key &k = kKeys[b % kKeyCount];
        if (k.key == Qt::Key_V && k.mods == Qt::ControlModifier)
            pasted = true;
        QTest::keyClick(&e, k.key, k.mods);
        const double v = e.value();
        if (std::isnan(v))
            abort();
        // Typed keys alone never give a second separator.
        if (!pasted && e.text().count(TNumEdit::decimalSeparator()) > 1)
            abort();
        (void)e.paintedText();
    }
    return 0;
}
