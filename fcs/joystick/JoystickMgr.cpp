/*
 * Keeps a fixed table of reduced controller records, indexed by place in the last rescan, and a
 * 16-entry table assigning those indices to positions. PollAll refreshes the records from the
 * platform layer, and every getter checks the index against the current count, falling back to the
 * neutral record or an empty string. SaveMapping and LoadMapping carry the assignment through the
 * settings, keyed to the list of controller identifiers.
 */
#include "fcs/joystick/JoystickMgr.h"

#include "fcs/joystick/JoystickDevices.h"
#include "fcs/joystick/JoystickReduction.h"
#include "fcs/joystick/SdlJoystickDevices.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cstddef>

namespace {

const QString kSection = QStringLiteral("Joysticks");

QString guidKey(int deviceIndex)
{
    // Keys are numbered from 1: device 0 is stored under "Joystick GUID 1".
    return QStringLiteral("Joystick GUID %1").arg(deviceIndex + 1);
}

QString mapKey(int position)
{
    return QStringLiteral("Joystick Map %1").arg(position + 1);
}

}

// One shared instance, so GetState can return a reference for any out-of-range index.
const JoystickState& CJoystickMgr::NeutralState()
{
    static const JoystickState neutral{}; // JS_READ, axes 0, no buttons, hat 255, idle
    return neutral;
}

CJoystickMgr::CJoystickMgr() : CJoystickMgr(std::make_unique<SdlJoystickDevices>()) {}

CJoystickMgr::CJoystickMgr(std::unique_ptr<JoystickDevices> devices) : m_devices(std::move(devices))
{
    m_mapping.fill(-1);
    // Neutral rather than all zero: a record not yet polled must not read as
    // the hat pushed north.
    m_states.fill(NeutralState());
}

CJoystickMgr::~CJoystickMgr() = default;

bool CJoystickMgr::IsInputAvailable() const
{
    return m_devices && m_devices->available();
}

void CJoystickMgr::Enumerate()
{
    if (m_devices)
        m_devices->rescan();
}

int CJoystickMgr::GetCount() const
{
    // Clamped so a platform reporting more controllers than kMaxDevices can never index past
    // m_states.
    return m_devices ? std::clamp(m_devices->count(), 0, kMaxDevices) : 0;
}

void CJoystickMgr::PollAll()
{
    if (!m_devices)
        return;
    // The platform takes in new input once, before any controller of this poll is read.
    m_devices->update();
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        JoystickState& state = m_states[static_cast<std::size_t>(i)];
        // Marked unread first: when the read fails, only the status changes and the record keeps
        // its last values.
        state.status = JS_NOT_READ;
        RawJoystickState raw;
        if (m_devices->read(i, raw))
            JoystickReduction::Reduce(raw, state);
    }
}

const JoystickState& CJoystickMgr::GetState(int device) const
{
    // Covers the -1 of an unassigned position as well as an index left beyond the count by the
    // last rescan.
    if (device < 0 || device >= GetCount())
        return NeutralState();
    return m_states[static_cast<std::size_t>(device)];
}

JoystickState CJoystickMgr::GetPositionState(int position) const
{
    // An unassigned position gives -1, which GetState turns into the neutral record; the record is
    // returned as a copy.
    return GetState(GetMappedJoystick(position));
}

int CJoystickMgr::GetMappedJoystick(int position) const
{
    return position >= 0 && position < kMappedPositions ? m_mapping[static_cast<std::size_t>(position)] : -1;
}

int CJoystickMgr::SetMappedJoystick(int device, int position)
{
    if (position < 0 || position >= kMappedPositions)
        return -1;
    // Every negative index means "none", so -1 is the only one kept.
    if (device < 0)
        device = -1;
    const int previous = m_mapping[static_cast<std::size_t>(position)];
    m_mapping[static_cast<std::size_t>(position)] = device;
    // Example: with position 2 holding device 5, SetMappedJoystick(5, 3) stores 5 at position 3,
    // clears position 2 and returns position 3's old entry. The device is not checked against the
    // count; such an index reads as neutral through GetState.
    if (device != -1) {
        for (int q = 0; q < kMappedPositions; ++q) {
            if (q != position && m_mapping[static_cast<std::size_t>(q)] == device)
                m_mapping[static_cast<std::size_t>(q)] = -1;
        }
    }
    return previous;
}

QString CJoystickMgr::GetJoystickGUID(int device) const
{
    if (!m_devices || device < 0 || device >= GetCount())
        return QString();
    return m_devices->identifier(device);
}

QString CJoystickMgr::GetJoystickName(int device) const
{
    if (!m_devices || device < 0 || device >= GetCount())
        return QString();
    return m_devices->name(device);
}

bool CJoystickMgr::IsMapped(int device) const
{
    return m_devices && device >= 0 && device < GetCount() && m_devices->mapped(device);
}

QString CJoystickMgr::GetMappingName(int device) const
{
    if (!IsMapped(device))
        return QString();
    return m_devices->mappingName(device);
}

QString CJoystickMgr::GetMappingGuid(int device) const
{
    if (!m_devices || device < 0 || device >= GetCount())
        return QString();
    return m_devices->mappingGuid(device);
}

JoystickDevices::MappingResult CJoystickMgr::AddMapping(const QByteArray& line)
{
    return m_devices ? m_devices->addMapping(line) : JoystickDevices::MappingResult::Refused;
}

void CJoystickMgr::SaveMapping(SettingsStore& settings) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        settings.writeString(kSection, guidKey(i), GetJoystickGUID(i));
    settings.writeInt(kSection, QStringLiteral("Joystick Count"), count);
    settings.writeInt(kSection, QStringLiteral("Mapped Joystick Count"), kMappedPositions);
    for (int p = 0; p < kMappedPositions; ++p)
        settings.writeInt(kSection, mapKey(p), m_mapping[static_cast<std::size_t>(p)]);
}

bool CJoystickMgr::LoadMapping(const SettingsStore& settings)
{
    // The rescan happens even when the stored list then fails to match, so the device list is
    // fresh after every call.
    Enumerate();
    const int count = GetCount();
    // A missing count reads -1, which never matches; on any false return the assignment is left as
    // it was.
    if (settings.readInt(kSection, QStringLiteral("Joystick Count"), -1) != count)
        return false;
    for (int i = 0; i < count; ++i) {
        if (settings.readString(kSection, guidKey(i), QString()) != GetJoystickGUID(i))
            return false;
    }
    // A missing positions count defaults to kMappedPositions and so is accepted.
    if (settings.readInt(kSection, QStringLiteral("Mapped Joystick Count"), kMappedPositions) != kMappedPositions)
        return false;
    // Entries go through SetMappedJoystick, so a missing entry clears its position and a device
    // stored twice keeps only its later position.
    for (int p = 0; p < kMappedPositions; ++p)
        SetMappedJoystick(settings.readInt(kSection, mapKey(p), -1), p);
    return true;
}
