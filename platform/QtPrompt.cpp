#include "platform/QtPrompt.h"

#include <QMessageBox>

QtPrompt::QtPrompt(QWidget* parent, QString title) : m_parent(parent), m_title(std::move(title)) {}

Prompt::Answer QtPrompt::ask(const QString& text, Buttons buttons, Icon icon)
{
    if (m_stopped)
        return Answer::Cancel;
    QMessageBox box(m_parent);
    box.setWindowTitle(m_title);
    // The text often carries what a file or the network said (a match file's
    // cell, a server's answer): shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    // A stray Enter or Escape gives the answer that does nothing: a question
    // that starts or removes something is answered by a deliberate click or key.
    const QMessageBox::StandardButton safe = buttons == Buttons::Ok       ? QMessageBox::Ok
                                             : buttons == Buttons::YesNo ? QMessageBox::No
                                                                         : QMessageBox::Cancel;
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    default: return Answer::Cancel;
    }
}
