#pragma once

#include "fcs/controls/DialogResizing.h"
#include "fcs/joystick/ControllerAssignment.h"

#include <QSize>
#include <array>
#include <functional>
#include <memory>

class CJoystickMgr;
class CPictureBox;
class CTeamButton;
class CTimerDisplay;
class CXGroupBox;
class Clock;
class QLabel;
class QPushButton;
class QTimer;

// "Assign Controllers": the staff press a button on the controller that
// belongs to the driver position the dialog announces. The assignment goes
// straight into the joystick manager, so it stands after OK and Cancel alike.
// The steps live in ControllerAssignment; this draws them.
class CAssignControllers : public CDialogResizing {
    Q_OBJECT

public:
    // Dialog ids of the controls.
    enum : int {
        kAvailableGroup = 158, kFirstIcon = 141, kQuestionMark = 157, kNoControllers = 209,
        kRescan = 159, kFirstDriverButton = 121, kResetAll = 239, kOk = 1, kCancel = 2,
        kControllers = 240,
    };
    static constexpr std::array<int, 4> kTeamFrameIds{137, 138, 139, 140};
    static constexpr QSize kTemplateSize{860, 540};
    static constexpr int kTickMs = 33;

    explicit CAssignControllers(QWidget* parent = nullptr);
    ~CAssignControllers() override;

    // All before the dialog runs.
    void SetJoystickManager(CJoystickMgr* manager);
    // The audience display for the prompts, or none.
    void SetTimerDisplay(CTimerDisplay* display) { m_display = display; }
    // Plays a sound cue by string id (the program's PlaySoundCue).
    void SetCuePlayer(std::function<void(int stringId)> play) { m_playCue = std::move(play); }
    // The short notification sound when every controller has a position;
    // without one the desktop's beep.
    void SetAsteriskPlayer(std::function<void()> play) { m_playAsterisk = std::move(play); }
    // The team colours of the frames and buttons (packed; Red and Blue Team Color).
    void SetTeamColors(int red, int blue);
    // The clock of the blinking; without one the program's steady clock.
    void SetClock(const Clock* clock);

    const ControllerAssignment& assignment() const { return *m_assignment; }
    CPictureBox* icon(int device) const { return m_icons[static_cast<size_t>(device)]; }
    CPictureBox* questionMark() const { return m_question; }
    CTeamButton* driverButton(int position) const { return m_buttons[static_cast<size_t>(position)]; }
    QLabel* noControllersLabel() const { return m_noControllers; }
    // Beside it: that OK without controllers is fine, and how to add them.
    QLabel* withoutControllersLabel() const { return m_withoutControllers; }
    // Each controller by number, with its mapping or "no mapping: raw order".
    QLabel* controllersLabel() const { return m_controllers; }
    QTimer* timer() const { return m_timer; }

public slots:
    // One tick of the dialog's timer.
    void Tick();
    void Rescan();
    void ResetAll();
    void SelectPosition(int position);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void AfterLayout() override;

private:
    void buildControls();
    void registerAnchors();
    void initialise();
    // Moves and shows the widgets as the assignment says.
    void sync();
    void place(CPictureBox* box, const ControllerAssignment::Place& where, int device);

    const Clock* m_clock = nullptr;
    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<ControllerAssignment> m_assignment;
    CJoystickMgr* m_manager = nullptr;
    CTimerDisplay* m_display = nullptr;
    std::function<void(int)> m_playCue;
    std::function<void()> m_playAsterisk;
    bool m_initialised = false;

    std::array<CPictureBox*, ControllerAssignment::kIcons> m_icons{};
    CPictureBox* m_question = nullptr;
    std::array<CTeamButton*, 8> m_buttons{};
    std::array<CXGroupBox*, 4> m_frames{};
    CXGroupBox* m_available = nullptr;
    QLabel* m_noControllers = nullptr;
    QLabel* m_withoutControllers = nullptr;
    QLabel* m_controllers = nullptr;
    QTimer* m_timer = nullptr;
};
