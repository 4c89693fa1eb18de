/*
 * Builds the message box on the stack and runs it modally in its own event loop.
 */
#include "forms/message_box.h"

namespace ardel {

void MessageBox(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ardelMessageBox"));
    box.exec();
}

} // namespace ardel
