#pragma once

#include <QStatusBar>

class QLabel;

// The main window's status bar: what keeps the field PC from hearing the
// robots (the discovery port taken by another program), shown while it lasts,
// and at its right the field monitor while it runs (where it listens, its
// viewers and those it dropped).
class MainStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit MainStatusBar(QWidget* parent);

    // The problem of the moment; empty when there is none.
    void showProblem(const QString& problem);
    // The field monitor's line; empty hides it.
    void showMonitor(const QString& text);
    QString monitorText() const;

private:
    QLabel* m_monitor;
};
