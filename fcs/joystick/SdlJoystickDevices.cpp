/*
 * Implements the platform controller layer on SDL's joystick and game controller API. rescan opens
 * every attached device, preferring the game controller interface so a known pad is read by its
 * controls, and stores each in a slot with its identity key, identifier, names and mapping GUID.
 * update pumps SDL and, while any slot has lost its controller, reattaches a newly attached device
 * whose key matches that slot. read turns either a mapped pad, through MappedPad, or a raw
 * joystick into the raw record, marking the slot lost when its controller has been detached.
 */
#include "fcs/joystick/SdlJoystickDevices.h"

#include "fcs/joystick/JoystickIdentity.h"
#include "fcs/joystick/MappedPad.h"

#include <SDL.h>

#include <algorithm>

// MappedPad numbers the controls as SDL does.
constexpr bool sameNumber(int ours, int sdls) { return ours == sdls; }
// readMapped casts loop indices straight to SDL's axis and button enums, which holds only while
// these numbers match.
static_assert(sameNumber(MappedPad::LeftX, SDL_CONTROLLER_AXIS_LEFTX)
              && sameNumber(MappedPad::RightY, SDL_CONTROLLER_AXIS_RIGHTY)
              && sameNumber(MappedPad::LeftTrigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT)
              && sameNumber(MappedPad::kAxisCount, SDL_CONTROLLER_AXIS_MAX));
static_assert(sameNumber(MappedPad::A, SDL_CONTROLLER_BUTTON_A)
              && sameNumber(MappedPad::Guide, SDL_CONTROLLER_BUTTON_GUIDE)
              && sameNumber(MappedPad::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)
              && sameNumber(MappedPad::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));

namespace {

// SDL's hat bits to hundredths of degrees clockwise from north.
std::int32_t hatToHundredths(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1; // centred, or opposite directions at once
    }
}

// SDL's axis range -32768 to 32767 is shifted by 32768 into 0 to 65535; an axis the controller
// lacks reads as 32767.
std::int32_t axisOrCentre(SDL_Joystick* joystick, int axis, int axes)
{
    if (axis >= axes)
        return 32767;
    return static_cast<std::int32_t>(SDL_JoystickGetAxis(joystick, axis)) + 32768;
}

// The name the mapping gives, or the controller's own for a mapping SDL made
// up from what the driver reports; empty for a controller read raw.
QString mappingNameOf(SDL_GameController* pad)
{
    // A controller read raw has no pad, so its mapping name is empty.
    const char* name = pad ? SDL_GameControllerName(pad) : nullptr;
    return QString::fromUtf8(name ? name : "");
}

void readMapped(SDL_GameController* pad, RawJoystickState& state)
{
    MappedPad::Read read;
    for (int a = 0; a < MappedPad::kAxisCount; ++a)
        read.axes[static_cast<std::size_t>(a)] =
            SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
    for (int b = 0; b < MappedPad::kButtonCount; ++b)
        read.buttons[static_cast<std::size_t>(b)] =
            SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) != 0;
    MappedPad::ToRaw(read, state);
}

void readRaw(SDL_Joystick* joystick, RawJoystickState& state)
{
    const int axes = SDL_JoystickNumAxes(joystick);
    state.x = axisOrCentre(joystick, 0, axes);
    state.y = axisOrCentre(joystick, 1, axes);
    state.z = axisOrCentre(joystick, 2, axes);
    state.rz = axisOrCentre(joystick, 3, axes);
    // A controller with no hat reads -1, the released value.
    state.hat = SDL_JoystickNumHats(joystick) > 0 ? hatToHundredths(SDL_JoystickGetHat(joystick, 0)) : -1;
    // Buttons past the record's size are dropped; the fill leaves any the controller lacks at 0.
    const int buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, RawJoystickState::kButtonCount);
    state.buttons.fill(0);
    for (int b = 0; b < buttons; ++b)
        state.buttons[static_cast<std::size_t>(b)] = SDL_JoystickGetButton(joystick, b);
}

}

// The hints are set before the subsystem starts so they are in force for it.
SdlJoystickDevices::SdlJoystickDevices()
{
    // The field PC's windows rarely have the focus while drivers drive.
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
    // SIGINT and SIGTERM end the program through its own handler; SDL's would
    // turn them into events nobody reads.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    // Starting the game controller subsystem loads SDL's own mappings and
    // those of SDL_GAMECONTROLLERCONFIG.
    m_initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Without a started subsystem every other method returns early or refuses, so the list stays
    // empty.
    if (m_initialised) {
        // Nobody drains SDL's event queue: the state is read directly.
        SDL_JoystickEventState(SDL_IGNORE);
        SDL_GameControllerEventState(SDL_IGNORE);
    }
}

SdlJoystickDevices::~SdlJoystickDevices()
{
    // Controllers are closed before the subsystem they belong to is shut down.
    closeAll();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SdlJoystickDevices::Opened SdlJoystickDevices::open(int deviceIndex)
{
    Opened opened;
    // A device with a known mapping is opened as a pad, and the pad's own joystick handle is kept
    // for the calls that need a plain joystick.
    if (SDL_IsGameController(deviceIndex)) {
        opened.pad = SDL_GameControllerOpen(deviceIndex);
        if (opened.pad) {
            opened.handle = SDL_GameControllerGetJoystick(opened.pad);
            return opened;
        }
        // A mapping SDL cannot apply: the controller is still read raw.
    }
    opened.handle = SDL_JoystickOpen(deviceIndex);
    return opened;
}

void SdlJoystickDevices::close(const Opened& opened)
{
    // Closing the pad also releases the joystick it opened, so only one of the two closes is made.
    if (opened.pad)
        SDL_GameControllerClose(opened.pad);
    else if (opened.handle)
        SDL_JoystickClose(opened.handle);
}

void SdlJoystickDevices::closeAll()
{
    for (int i = 0; i < m_count; ++i) {
        Slot& slot = m_slots[static_cast<std::size_t>(i)];
        close({slot.handle, slot.pad});
        slot = Slot{};
    }
    m_count = 0;
    // With every slot gone there is nothing lost to take back.
    m_lost = 0;
}

// JoystickIdentity builds the key from the model GUID's bytes and a location made of the device
// path and serial; null strings from SDL are passed as empty.
QByteArray SdlJoystickDevices::keyOf(SDL_Joystick* joystick)
{
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
    JoystickIdentity::Guid bytes{};
    std::copy(std::begin(guid.data), std::end(guid.data), bytes.begin());
    const char* path = SDL_JoystickPath(joystick);
    const char* serial = SDL_JoystickGetSerial(joystick);
    return JoystickIdentity::Key(
        bytes, JoystickIdentity::Location(QString::fromUtf8(path ? path : ""),
                                          QString::fromUtf8(serial ? serial : "")));
}

void SdlJoystickDevices::rescan()
{
    closeAll();
    if (!m_initialised)
        return;
    SDL_JoystickUpdate(); // take in controllers plugged since the last poll
    const int attached = SDL_NumJoysticks();
    // Stops at kMaxDevices slots; a device that fails to open is skipped, so a slot index can
    // differ from SDL's device index.
    for (int d = 0; d < attached && m_count < kMaxDevices; ++d) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(d);
        // Every instance seen here is recorded, so takeBackReplugged treats only later ids as
        // newly attached.
        m_newestInstance = std::max<std::int32_t>(m_newestInstance, instance);
        const Opened opened = open(d);
        if (!opened.handle)
            continue;
        SDL_Joystick* joystick = opened.handle;
        Slot& slot = m_slots[static_cast<std::size_t>(m_count)];
        slot.handle = joystick;
        slot.pad = opened.pad;
        slot.key = keyOf(joystick);
        // Earlier slots with the same key are counted, so two controllers with equal keys get
        // different identifiers: the first is made with 0, the second with 1.
        int twins = 0;
        for (int i = 0; i < m_count; ++i)
            twins += m_slots[static_cast<std::size_t>(i)].key == slot.key ? 1 : 0;
        slot.identifier = JoystickIdentity::Identifier(slot.key, twins);
        const char* name = SDL_JoystickName(joystick);
        slot.name = QString::fromUtf8(name ? name : "");
        slot.mapped = opened.pad != nullptr;
        slot.mappingName = mappingNameOf(opened.pad);
        // 32 hex digits plus the terminating null.
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
        slot.mappingGuid = QString::fromLatin1(guid);
        ++m_count;
    }
}

// The slot keeps its key, identifier and names so a replugged controller can take it back; only
// the handles are released.
void SdlJoystickDevices::markLost(Slot& slot)
{
    close({slot.handle, slot.pad});
    slot.handle = nullptr;
    slot.pad = nullptr;
    ++m_lost;
}

void SdlJoystickDevices::takeBackReplugged()
{
    // Cheap when nothing new is attached: a walk over SDL's instance ids.
    const int attached = SDL_NumJoysticks();
    // The walk ends as soon as every lost slot has been filled.
    for (int d = 0; d < attached && m_lost > 0; ++d) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(d);
        // Ids at or below the newest seen belong to devices already handled.
        if (instance <= m_newestInstance)
            continue;
        m_newestInstance = instance;
        const Opened opened = open(d);
        if (!opened.handle)
            continue;
        const QByteArray key = keyOf(opened.handle);
        Slot* home = nullptr;
        for (int i = 0; i < m_count && !home; ++i) {
            Slot& slot = m_slots[static_cast<std::size_t>(i)];
            // Only an empty slot with the same key can take the device, and the first such slot
            // wins.
            if (!slot.handle && slot.key == key)
                home = &slot;
        }
        if (home) {
            // The same model in the same port, so normally the same mapping
            // as before; a pad read at all beats one left out.
            home->handle = opened.handle;
            home->pad = opened.pad;
            home->mapped = opened.pad != nullptr;
            home->mappingName = mappingNameOf(opened.pad);
            --m_lost;
        } else {
            // A device matching no lost slot is closed; its id is now recorded, so it joins only
            // through a rescan.
            close(opened);
        }
    }
}

void SdlJoystickDevices::update()
{
    if (!m_initialised)
        return;
    SDL_JoystickUpdate();
    // Replugs are looked for only while some slot is lost.
    if (m_lost > 0)
        takeBackReplugged();
}

bool SdlJoystickDevices::read(int index, RawJoystickState& state)
{
    if (index < 0 || index >= m_count)
        return false;
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    if (!slot.handle)
        return false;
    // A detached controller frees its slot's handles here; the read fails, so the caller keeps its
    // last values marked unread.
    if (!SDL_JoystickGetAttached(slot.handle)) {
        markLost(slot);
        return false;
    }
    if (slot.pad)
        readMapped(slot.pad, state);
    else
        readRaw(slot.handle, state);
    return true;
}

QString SdlJoystickDevices::identifier(int index) const
{
    // An index outside the current list gives an empty string; a lost slot still answers with what
    // rescan stored.
    return index >= 0 && index < m_count ? m_slots[static_cast<std::size_t>(index)].identifier : QString();
}

QString SdlJoystickDevices::name(int index) const
{
    return index >= 0 && index < m_count ? m_slots[static_cast<std::size_t>(index)].name : QString();
}

bool SdlJoystickDevices::mapped(int index) const
{
    return index >= 0 && index < m_count && m_slots[static_cast<std::size_t>(index)].mapped;
}

QString SdlJoystickDevices::mappingName(int index) const
{
    return index >= 0 && index < m_count ? m_slots[static_cast<std::size_t>(index)].mappingName : QString();
}

QString SdlJoystickDevices::mappingGuid(int index) const
{
    return index >= 0 && index < m_count ? m_slots[static_cast<std::size_t>(index)].mappingGuid : QString();
}

JoystickDevices::MappingResult SdlJoystickDevices::addMapping(const QByteArray& line)
{
    if (!m_initialised)
        return MappingResult::Refused;
    // SDL heeds the platform field only in the files it reads itself.
    static const QByteArray kField = QByteArrayLiteral("platform:");
    // When the line names a platform, the text between "platform:" and the next comma is compared
    // with SDL's own platform name.
    if (const qsizetype at = line.indexOf(kField); at >= 0) {
        const qsizetype from = at + kField.size();
        const QByteArray platform = line.mid(from, line.indexOf(',', from) - from);
        if (platform != QByteArray(SDL_GetPlatform()))
            return MappingResult::OtherPlatform;
    }
    // SDL returns 1 for a new mapping and 0 for one that replaced an existing mapping, so both
    // count as Added; -1 is Refused.
    return SDL_GameControllerAddMapping(line.constData()) >= 0 ? MappingResult::Added : MappingResult::Refused;
}
