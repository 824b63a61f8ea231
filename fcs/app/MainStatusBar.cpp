#include "fcs/app/MainStatusBar.h"

#include <QLabel>

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent), m_monitor(new QLabel(this))
{
    m_monitor->setObjectName(QStringLiteral("monitorStatus"));
    m_monitor->setTextFormat(Qt::PlainText);
    m_monitor->setAccessibleDescription(QStringLiteral("Field monitor"));
    m_monitor->hide();
    // Permanent: a problem's message never covers it.
    addPermanentWidget(m_monitor);
    setObjectName(QStringLiteral("mainStatusBar"));
    // The window has its own size grip in the same corner.
    setSizeGripEnabled(false);
    // Its text is the state and so its accessible name; what it is goes into the description.
    setAccessibleDescription(QStringLiteral("Field PC status"));
}

void MainStatusBar::showProblem(const QString& problem)
{
    if (problem.isEmpty())
        clearMessage();
    else
        showMessage(problem);
    setAccessibleName(problem);
}

void MainStatusBar::showMonitor(const QString& text)
{
    if (m_monitor->text() == text)
        return;
    m_monitor->setText(text);
    m_monitor->setAccessibleName(text);
    m_monitor->setVisible(!text.isEmpty());
}

QString MainStatusBar::monitorText() const
{
    return m_monitor->text();
}
