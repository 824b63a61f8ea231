/*
 * Shows a scoring server failure over a window in a warning box that is not modal, found again by
 * its object name and reused while it stays open.
 */
#include "fcs/app/ScoringFailureBox.h"

#include <QMessageBox>

void ShowScoringFailure(QWidget* window, const QString& text)
{
    const QString name = QStringLiteral("scoringServerFailure");
    // Closing the box deletes it, so the next failure after that builds a fresh one.
    auto* box = window->findChild<QMessageBox*>(name);
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, window->windowTitle(), QString(), QMessageBox::Ok, window);
        box->setObjectName(name);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->setTextFormat(Qt::PlainText);
    }
    box->setText(text);
    box->show();
}
