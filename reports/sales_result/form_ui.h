#pragma once

#include <QString>

namespace ardel::sales_result {

// A box the report form shows, with one OK button. A message box carries
// its own caption; a standard dialog (empty caption) takes the caption of
// its kind from the translation table, as every dialog of the module does.
struct Dialog
{
    enum class Kind { Warning, Error, Information };
    Kind kind = Kind::Information;
    QString caption;
    QString text;

    bool operator==(const Dialog &) const = default;
};

inline Dialog standardDialog(Dialog::Kind kind, const QString &text)
{
    return {kind, QString(), text};
}

// What the form's checks ask of the window: show a box (returns when it is
// closed) and put the focus on a control, by name.
class FormUi
{
public:
    virtual ~FormUi() = default;
    virtual void show(const Dialog &dialog) = 0;
    virtual void focus(const QString &control) = 0;
};

} // namespace ardel::sales_result
