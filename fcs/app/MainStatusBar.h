#pragma once

#include <QStatusBar>

// The main window's status bar: what keeps the field PC from hearing the
// robots (the discovery port taken by another program), shown while it lasts.
class MainStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit MainStatusBar(QWidget* parent);

    // The problem of the moment; empty when there is none.
    void showProblem(const QString& problem);
};
