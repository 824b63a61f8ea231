#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

class CJoystickMgr;
class Clock;

// The steps of the controller assignment dialog, without its widgets: which
// driver position is awaited, what a pressed button assigns, which position
// comes next, where each icon stands and what it shows, and the blinking of
// the question mark. The dialog calls Start once, Tick on its timer and the
// button handlers, then draws what this says.
//
// A position is awaited with its spoken cue and its prompt on the audience
// display; the next controller on which a button goes down is assigned to it,
// and the lowest position without a controller is awaited next, as long as
// some controller has none. A controller that just got a position is not
// assigned again until its buttons are released.
class ControllerAssignment {
public:
    static constexpr int kIcons = 16;
    static constexpr int kDriverPositions = 8;
    // About three blinks a second.
    static constexpr qint32 kBlinkMs = 330;
    static constexpr int kFirstCue = 109;           // "selred11" ... "selblue22"
    static constexpr int kAllConfiguredPrompt = 443; // "All Joysticks\nConfigured"
    static constexpr int kFirstPositionPrompt = 445; // "Red 1\nDriver 1" ...

    // Pictures of the icons, in the order the picture boxes load them.
    enum IconState : int { Idle = 0, Lit = 1, Blank = 2, Error = 3 };

    struct Place {
        enum Kind { Hidden, Available, Beside };
        Kind kind = Hidden;
        int position = -1; // the driver position for Beside
        bool operator==(const Place&) const = default;
        static Place hidden() { return {}; }
        static Place available() { return {Available, -1}; }
        static Place beside(int position) { return {Beside, position}; }
    };

    struct Outputs {
        std::function<void(int stringId)> playCue;
        std::function<void()> playAsterisk;
        std::function<void(int stringId)> showPrompt;
    };

    ControllerAssignment(const Clock& clock, Outputs outputs);

    // None: nothing can be assigned; the dialog only lays itself out.
    void SetJoystickManager(CJoystickMgr* manager) { m_manager = manager; }

    // The dialog has opened: place the icons, await the lowest free position.
    void Start();
    // One timer tick: blink, poll, and assign on a pressed button.
    void Tick();
    // A driver button was clicked: free its controller and await it.
    void SelectPosition(int position);
    // Lists the controllers again. Positions keep their controllers by
    // identifier; a position whose controller has gone is freed.
    void Rescan();
    // Frees every position and starts again from the lowest.
    void ResetAll();

    int awaitedPosition() const { return m_awaited; }
    int lastAssigned() const { return m_lastAssigned; }
    Place iconPlace(int device) const { return m_places[static_cast<size_t>(device)]; }
    int iconState(int device) const { return m_states[static_cast<size_t>(device)]; }
    // Shown beside the awaited position, hidden while none is awaited.
    Place questionPlace() const;
    int questionState() const { return m_questionState; }
    bool noControllersShown() const { return m_noControllers; }
    // What the dialog says about controller `device` (an index below the
    // count): its name and how it is read, e.g. "Pad - mapping: Xbox pad" or
    // "Stick - no mapping: raw order".
    QString controllerText(int device) const;
    // The text with the GUID a mapping line for the controller starts with,
    // for the icon's tip.
    QString controllerTip(int device) const;
    // Every controller's text, one a line, numbered like the icons.
    QString controllersText() const;

private:
    bool AdvanceToNextPosition();
    void UpdatePrompt();
    void PlaceAll();
    int count() const;

    const Clock& m_clock;
    Outputs m_out;
    CJoystickMgr* m_manager = nullptr;
    int m_awaited = -1;
    int m_lastAssigned = -1;
    qint32 m_lastBlink = 0;
    int m_questionState = Idle;
    bool m_noControllers = false;
    std::array<Place, kIcons> m_places{};
    std::array<int, kIcons> m_states{};
};
