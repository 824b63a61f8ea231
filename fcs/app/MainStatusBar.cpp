#include "fcs/app/MainStatusBar.h"

#include "fcs/link/NxtDiscovery.h"

MainStatusBar::MainStatusBar(CNXTDiscovery* discovery, QWidget* parent)
    : QStatusBar(parent), m_discovery(discovery)
{
    setObjectName(QStringLiteral("mainStatusBar"));
    // The window has its own size grip in the same corner.
    setSizeGripEnabled(false);
    // Its text is the state and so its accessible name; what it is goes into the description.
    setAccessibleDescription(QStringLiteral("Field PC status"));
    if (!m_discovery)
        return;
    show(m_discovery->Problem());
    m_discovery->OnProblemChanged([this](const QString& problem) { show(problem); });
}

MainStatusBar::~MainStatusBar()
{
    if (m_discovery)
        m_discovery->OnProblemChanged({});
}

void MainStatusBar::show(const QString& problem)
{
    if (problem.isEmpty())
        clearMessage();
    else
        showMessage(problem);
    setAccessibleName(problem);
}
