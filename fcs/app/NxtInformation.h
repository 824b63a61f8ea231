#pragma once

#include "fcs/core/ModuleDetails.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QCheckBox;

// "Details": everything a position knows about its robot, and the approval of
// the team's logo for the audience display.
class CNXTInformation : public QDialog {
    Q_OBJECT

public:
    struct Colours {
        int error = 3947775;
        int caution = 65535;
    };
    // Saves "Display Logo on Timer" as ticked; returns what the box must show afterwards.
    using SaveTimerLogo = std::function<bool(bool ticked)>;

    // Shows the details copied out of a position; OK saves the logo approval
    // through save, which its owner carries out on the position.
    CNXTInformation(const ModuleDetails& details, Colours colours, SaveTimerLogo save, QWidget* parent = nullptr);

    QWidget* control(int id) const { return m_controls.value(id); }
    QString text(int id) const;

public slots:
    void accept() override;

private:
    void addRow(class QGridLayout* grid, int row, int id, const QString& label, QWidget* value);
    void addText(class QGridLayout* grid, int row, int id, const QString& label, const QString& text,
                 int tint = 0);

    Colours m_colours;
    SaveTimerLogo m_save;
    QHash<int, QWidget*> m_controls;
    QCheckBox* m_onTimer = nullptr;
};
