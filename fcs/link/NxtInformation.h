#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class CTeamLogo;
class Prompt;
class QCheckBox;
class TeamEntry;

// "Details": everything a position knows about its robot, and the approval of
// the team's logo for the audience display.
class CNXTInformation : public QDialog {
    Q_OBJECT

public:
    struct Colours {
        int error = 3947775;
        int caution = 65535;
    };
    // approval is told when the timer logo was approved (true) or withdrawn (false).
    CNXTInformation(TeamEntry& entry, Prompt& prompt, Colours colours,
                    std::function<void(bool approved)> approval = {}, QWidget* parent = nullptr);

    QWidget* control(int id) const { return m_controls.value(id); }
    QString text(int id) const;

public slots:
    void accept() override;

private:
    void addRow(class QGridLayout* grid, int row, int id, const QString& label, QWidget* value);
    void addText(class QGridLayout* grid, int row, int id, const QString& label, const QString& text,
                 int tint = 0);

    TeamEntry& m_entry;
    Prompt& m_prompt;
    Colours m_colours;
    std::function<void(bool)> m_approval;
    QHash<int, QWidget*> m_controls;
    QCheckBox* m_onTimer = nullptr;
};
