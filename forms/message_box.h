#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace ardel {

// The system's message box: the caller's own caption and icon and one OK
// button, nothing translated (beside the standard dialogs, whose caption
// follows the language). Returns when the box is closed.
void MessageBox(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon);

} // namespace ardel
