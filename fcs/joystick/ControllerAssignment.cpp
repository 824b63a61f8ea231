/*
 * Keeps the state of assigning controllers to the eight driver positions and writes each
 * assignment straight into the joystick manager. Start places the icons and awaits a position.
 * Tick polls every controller, sets each icon's picture and gives the awaited position to the
 * first pressed controller. AdvanceToNextPosition picks the lowest free position through
 * SelectPosition, which plays the cue and, via UpdatePrompt, shows the prompt. The dialog reads
 * m_places, m_states and the blink state back after each call; without a manager nothing is polled
 * or assigned.
 */
#include "fcs/joystick/ControllerAssignment.h"

#include "fcs/joystick/JoystickMgr.h"
#include "platform/Clock.h"

#include <QStringList>

#include <algorithm>

ControllerAssignment::ControllerAssignment(const Clock& clock, Outputs outputs)
    : m_clock(clock), m_out(std::move(outputs))
{
    m_states.fill(Idle);
}

int ControllerAssignment::count() const
{
    // Without a manager every count-based loop sees zero, so all icons are hidden and the
    // no-controllers flag is set.
    return m_manager ? m_manager->GetCount() : 0;
}

QString ControllerAssignment::controllerText(int device) const
{
    // Returns an empty string for an index outside the current list, which controllerTip relies
    // on.
    if (!m_manager || device < 0 || device >= count())
        return QString();
    QString name = m_manager->GetJoystickName(device);
    if (name.isEmpty())
        name = QStringLiteral("(no name)");
    // A pad read in raw order may give its sticks and buttons elsewhere than
    // the drivers expect: the staff should see that before the match.
    const QString how = m_manager->IsMapped(device)
                            ? QStringLiteral("mapping: %1").arg(m_manager->GetMappingName(device))
                            : QStringLiteral("no mapping: raw order");
    return name + QStringLiteral(" \u2013 ") + how;
}

QString ControllerAssignment::controllerTip(int device) const
{
    const QString text = controllerText(device);
    // The manager is asked for the GUID only when the text is non-empty, which also means a
    // manager exists and the index is in range.
    const QString guid = text.isEmpty() ? QString() : m_manager->GetMappingGuid(device);
    return guid.isEmpty() ? text : text + QStringLiteral("\nGUID ") + guid;
}

QString ControllerAssignment::controllersText() const
{
    QStringList lines;
    // Capped at 16 like the icons. Line i is numbered i + 1, so the third controller's line starts
    // with "3" and two spaces.
    const int devices = std::min(count(), kIcons);
    for (int i = 0; i < devices; ++i)
        lines << QStringLiteral("%1  %2").arg(i + 1).arg(controllerText(i));
    return lines.join(u'\n');
}

ControllerAssignment::Place ControllerAssignment::questionPlace() const
{
    // A question mark beside a position that is not awaited would send the
    // staff pressing buttons for nothing.
    return m_awaited == -1 ? Place::hidden() : Place::beside(m_awaited);
}

void ControllerAssignment::Start()
{
    // Starting the blink clock here puts the first toggle kBlinkMs after opening rather than at
    // the first tick.
    m_lastBlink = m_clock.nowMs();
    m_questionState = Idle;
    PlaceAll();
    AdvanceToNextPosition();
}

void ControllerAssignment::Tick()
{
    const qint32 now = m_clock.nowMs();
    if (now - m_lastBlink >= kBlinkMs) {
        // Reset to now rather than advanced by kBlinkMs, so after a stall it toggles once, not
        // several times. With 33 ms ticks, the 10th tick (330 ms) toggles.
        m_lastBlink = now;
        m_questionState = m_questionState == Idle ? Lit : Idle;
    }
    if (!m_manager)
        return;

    m_manager->PollAll();
    const int devices = std::min(count(), kIcons);
    for (int i = 0; i < devices; ++i) {
        const JoystickState& state = m_manager->GetState(i);
        int& icon = m_states[static_cast<size_t>(i)];
        // A controller the manager failed to read shows the error picture; any other status that
        // is not JS_READ shows blank.
        if (state.status == JS_NOT_READ) {
            icon = Error;
            continue;
        }
        if (state.status != JS_READ) {
            icon = Blank;
            continue;
        }
        // Only buttons pick a controller; a stick at rest may drift.
        if (state.buttons == 0 && state.buttonsHigh == 0) {
            icon = Idle;
            if (i == m_lastAssigned)
                m_lastAssigned = -1;
            continue;
        }
        icon = Lit;
        // The icon is lit but nothing is assigned when no position is awaited, or when this is the
        // controller just assigned and still held.
        if (m_awaited == -1 || i == m_lastAssigned)
            continue;
        m_places[static_cast<size_t>(i)] = Place::beside(m_awaited);
        // The loop carries on, so a second pressed controller later in the same tick can take the
        // position just advanced to.
        m_manager->SetMappedJoystick(i, m_awaited);
        m_awaited = -1;
        // Held also when no position follows, so that a later click on a
        // driver button does not take this still-pressed controller at once.
        m_lastAssigned = i;
        // AdvanceToNextPosition returns false when no position follows, that is, when every
        // controller, up to eight, has a position.
        if (!AdvanceToNextPosition() && m_out.playAsterisk)
            m_out.playAsterisk();
    }
}

void ControllerAssignment::SelectPosition(int position)
{
    // Selecting the already awaited position does nothing, so the cue is not repeated. Callers
    // that want it again set m_awaited to -1 first.
    if (position < 0 || position >= kDriverPositions || position == m_awaited)
        return;
    if (m_manager) {
        const int device = m_manager->GetMappedJoystick(position);
        if (device != -1) {
            if (device >= 0 && device < kIcons)
                m_places[static_cast<size_t>(device)] = device < count() ? Place::available() : Place::hidden();
            m_manager->SetMappedJoystick(-1, position);
        }
    }
    if (m_out.playCue)
        m_out.playCue(kFirstCue + position);
    m_awaited = position;
    UpdatePrompt();
}

bool ControllerAssignment::AdvanceToNextPosition()
{
    if (!m_manager) {
        UpdatePrompt();
        return false;
    }
    int assigned = 0;
    int lowestFree = -1;
    // Counts over all of the manager's mapped positions, while only as many positions as there are
    // controllers need one.
    for (int p = 0; p < CJoystickMgr::kMappedPositions; ++p) {
        if (m_manager->GetMappedJoystick(p) != -1)
            ++assigned;
        else if (lowestFree == -1)
            lowestFree = p;
    }
    // With 3 controllers and positions 0 and 1 assigned, 2 < 3, so position 2 is awaited. With 2
    // controllers on 0 and 1, 2 < 2 fails and the all-configured prompt shows, provided m_awaited
    // is -1.
    if (assigned < std::min(count(), kDriverPositions) && lowestFree != -1) {
        SelectPosition(lowestFree);
        return true;
    }
    UpdatePrompt();
    return false;
}

void ControllerAssignment::UpdatePrompt()
{
    if (m_out.showPrompt)
        m_out.showPrompt(m_awaited == -1 ? kAllConfiguredPrompt : kFirstPositionPrompt + m_awaited);
}

void ControllerAssignment::PlaceAll()
{
    const int devices = count();
    m_noControllers = devices == 0;
    for (int i = 0; i < kIcons; ++i)
        m_places[static_cast<size_t>(i)] = i < devices ? Place::available() : Place::hidden();
    if (!m_manager)
        return;
    for (int p = 0; p < kDriverPositions; ++p) {
        const int device = m_manager->GetMappedJoystick(p);
        if (device < 0 || device >= kIcons)
            continue;
        // A mapped controller's icon moves beside its position, overriding the column placement
        // above.
        m_places[static_cast<size_t>(device)] = Place::beside(p);
        // The position names a controller that is no longer attached.
        if (device >= devices)
            m_states[static_cast<size_t>(device)] = Error;
    }
}

void ControllerAssignment::Rescan()
{
    if (m_manager) {
        // Device indexes change with the list; identifiers follow the controllers.
        std::array<QString, CJoystickMgr::kMappedPositions> held;
        for (int p = 0; p < CJoystickMgr::kMappedPositions; ++p) {
            const int device = m_manager->GetMappedJoystick(p);
            if (device != -1)
                held[static_cast<size_t>(p)] = m_manager->GetJoystickGUID(device);
        }
        m_manager->Enumerate();
        std::array<int, CJoystickMgr::kMappedPositions> now;
        now.fill(-1);
        const int devices = count();
        for (int p = 0; p < CJoystickMgr::kMappedPositions; ++p) {
            const QString& id = held[static_cast<size_t>(p)];
            // An empty identifier matches nothing, and the first device with the same identifier
            // is taken.
            for (int d = 0; d < devices && !id.isEmpty(); ++d) {
                if (m_manager->GetJoystickGUID(d) == id) {
                    now[static_cast<size_t>(p)] = d;
                    break;
                }
            }
        }
        // Clearing every position before setting any leaves free each position whose controller
        // was not found.
        for (int p = 0; p < CJoystickMgr::kMappedPositions; ++p)
            m_manager->SetMappedJoystick(-1, p);
        for (int p = 0; p < CJoystickMgr::kMappedPositions; ++p)
            if (now[static_cast<size_t>(p)] != -1)
                m_manager->SetMappedJoystick(now[static_cast<size_t>(p)], p);
    }
    // The indexes name other controllers now; the next poll sets the pictures.
    m_states.fill(Idle);
    m_lastAssigned = -1;
    PlaceAll();
    // Cleared so that SelectPosition does not skip a lowest free position equal to the one awaited
    // before, and so the all-configured prompt can show.
    m_awaited = -1;
    AdvanceToNextPosition();
}

void ControllerAssignment::ResetAll()
{
    if (m_manager)
        for (int p = 0; p < CJoystickMgr::kMappedPositions; ++p)
            m_manager->SetMappedJoystick(-1, p);
    // The icons of every attached controller return to the columns before the lowest position is
    // awaited again.
    PlaceAll();
    m_awaited = -1;
    AdvanceToNextPosition();
}
