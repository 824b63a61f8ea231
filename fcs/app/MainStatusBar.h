#pragma once

#include <QStatusBar>

class CNXTDiscovery;

// The main window's status bar: what keeps the field PC from hearing the
// robots (the discovery port taken by another program), shown while it lasts.
class MainStatusBar : public QStatusBar {
    Q_OBJECT

public:
    // Without discovery (tests, fake modules) it stays empty.
    MainStatusBar(CNXTDiscovery* discovery, QWidget* parent);
    ~MainStatusBar() override;

private:
    void show(const QString& problem);

    CNXTDiscovery* m_discovery;
};
