#include "fcs/app/MainStatusBar.h"

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent)
{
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
