/*
 * Derives what the Details dialog shows of a TeamEntry: the module's web address, a formatted
 * Bluetooth line and the logo to display, with logo paths resolved through a LogoStore built from
 * the entry's logo folders. Read copies all of it into a ModuleDetails snapshot. SaveTimerLogo is
 * the one function here that changes the entry and the files on disk.
 */
#include "fcs/link/NxtDetails.h"

#include "fcs/link/LogoStore.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/resources/StringTable.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace NxtDetails {

QString Bluetooth(const TeamEntry& entry)
{
    // The !02x! specifiers print each of the first seven address bytes as two hex digits joined by
    // '-', followed by the signal and "?" in parentheses.
    const auto b = [&entry](size_t i) { return static_cast<int>(entry.btAddress[i]); };
    return FormatMessage(QStringLiteral("%1!02x!-%2!02x!-%3!02x!-%4!02x!-%5!02x!-%6!02x!-%7!02x! %8!d! (%9)"),
                         {b(0), b(1), b(2), b(3), b(4), b(5), b(6), entry.btSignal, QStringLiteral("?")});
}

QString ModuleUrl(const TeamEntry& entry)
{
    // Gives only scheme, address and port, with no path.
    QString url = QStringLiteral("http://") + entry.moduleAddress;
    // A demo field serves the pages on a port of its own.
    if (entry.moduleHttpPort != 80)
        url += QLatin1Char(':') + QString::number(entry.moduleHttpPort);
    return url;
}

QString TeamLogoPath(const TeamEntry& entry)
{
    return LogoStore(entry.logoFolders).TeamLogoPath(entry.GetTeamNumber());
}

QString TimerLogoPath(const TeamEntry& entry)
{
    return LogoStore(entry.logoFolders).TimerLogoPath(entry.GetTeamNumber());
}

QString ShownLogoPath(const TeamEntry& entry)
{
    // useDefaultLogo skips the stored logo; otherwise the stored logo is used only when its path
    // names an existing regular file.
    if (!entry.useDefaultLogo) {
        const QString stored = TeamLogoPath(entry);
        if (!stored.isEmpty() && QFileInfo(stored).isFile())
            return stored;
    }
    return entry.logoFolders.defaultIcon;
}

bool SaveTimerLogo(TeamEntry& entry, bool ticked, Prompt& prompt,
                   const std::function<void(bool approved)>& approval)
{
    // previous records the earlier state so only a real change touches the files; when ticked
    // equals it, nothing on disk changes and approval is not called.
    const bool previous = entry.logoOnTimer;
    entry.logoOnTimer = ticked;
    const QString timerCopy = TimerLogoPath(entry);
    // Without a team number there is no copy to approve or withdraw.
    if (timerCopy.isEmpty()) {
        entry.logoOnTimer = false;
        entry.logoWritten = false;
        return false;
    }
    if (previous && !ticked) {
        QFile file(timerCopy);
        // A timer copy that is already gone counts as withdrawn; a failed delete is reported and
        // the approval stays.
        if (file.exists() && !file.remove()) {
            prompt.show(QStringLiteral("Unable to delete %1 because %2").arg(timerCopy, file.errorString()),
                        Prompt::Icon::Error);
            entry.logoOnTimer = true;
        } else if (approval) {
            approval(false);
        }
    } else if (!previous && ticked) {
        QDir().mkpath(QFileInfo(timerCopy).absolutePath());
        // QFile::copy does not overwrite, so an older timer copy is removed first; a failed copy
        // leaves the box clear without a prompt or an approval call.
        if (QFile::exists(timerCopy))
            QFile::remove(timerCopy);
        if (!QFile::copy(TeamLogoPath(entry), timerCopy))
            entry.logoOnTimer = false;
        else if (approval)
            approval(true);
    }
    entry.logoWritten = false;
    return entry.logoOnTimer;
}

ModuleDetails Read(const TeamEntry& entry)
{
    ModuleDetails d;
    d.teamName = entry.GetTeamName();
    d.moduleAddress = entry.moduleAddress;
    d.moduleUrl = ModuleUrl(entry);
    d.logoPath = ShownLogoPath(entry);
    d.moduleBatteryMv = entry.moduleBatteryMv;
    d.nxtBatteryMv = entry.nxtBatteryMv;
    d.usbMv = entry.usbMv;
    d.teleopProgram = entry.teleopProgram;
    d.currentProgram = entry.currentProgram;
    d.freeFlash = entry.freeFlash;
    d.firmwareMajor = entry.firmwareMajor;
    d.firmwareMinor = entry.firmwareMinor;
    d.protocolMajor = entry.protocolMajor;
    d.protocolMinor = entry.protocolMinor;
    d.bluetooth = Bluetooth(entry);
    d.lastError = entry.moduleInfo.lastError;
    d.logoOnTimer = entry.logoOnTimer;
    d.useDefaultLogo = entry.useDefaultLogo;
    return d;
}
}
