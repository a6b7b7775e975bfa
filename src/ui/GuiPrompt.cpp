/*
 * Answers the program's questions and messages with modal boxes over the window that is active at
 * that moment. Each call returns once the user has closed its box, and closing without a choice
 * counts as the cautious answer: false, or no change to the input value.
 */
#include "ui/GuiPrompt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

// Null when no window of the program is active; the box then opens without a parent.
QWidget *GuiPrompt::parent() const
{
    return QApplication::activeWindow();
}

void GuiPrompt::message(const QString &text)
{
    QMessageBox::information(parent(), title(), text);
}

void GuiPrompt::warning(const QString &text)
{
    QMessageBox::warning(parent(), title(), text);
}

void GuiPrompt::error(const QString &text)
{
    QMessageBox::critical(parent(), title(), text);
}

bool GuiPrompt::errorWithChoice(const QString &text, const QString &choice)
{
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok, parent());
    QPushButton *other = box.addButton(choice, QMessageBox::AcceptRole);
    other->setObjectName(QStringLiteral("choiceButton"));
    box.setDefaultButton(QMessageBox::Ok);
    // Escape counts as Ok, so only a click on the extra button makes this return true.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == other;
}

bool GuiPrompt::confirm(const QString &text, bool defaultYes)
{
    // Compared with Yes, so a box closed by Escape counts as No even when defaultYes is set.
    return QMessageBox::question(parent(), title(), text, QMessageBox::Yes | QMessageBox::No,
                                 defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

bool GuiPrompt::confirmWarning(const QString &text, bool defaultYes)
{
    return QMessageBox::warning(parent(), title(), text, QMessageBox::Yes | QMessageBox::No,
                                defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

bool GuiPrompt::input(const QString &caption, const QString &prompt, bool password, QString &value)
{
    bool ok = false;
    const QString v = QInputDialog::getText(parent(), caption, prompt,
                                            password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    // After a cancel the caller's value stays as it was.
    if (ok)
        value = v;
    return ok;
}

void GuiPrompt::openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}
