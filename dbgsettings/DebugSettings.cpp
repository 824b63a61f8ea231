/*
 * Reads and writes the four debug values in one section of a settings store, and builds the
 * message shown above the editor. Load falls back to a default for each missing key: an empty log
 * path, no reply requirement, a frequency of 30 and fake messaging off. Save writes all four and
 * then syncs.
 */
#include "dbgsettings/DebugSettings.h"

#include "platform/SettingsStore.h"

#include <QStringList>

namespace {
// Load and Save use this same section, so a value that was saved is found again by the next Load.
const QString kSection = QStringLiteral("Preferences");
}

DebugSettings DebugSettings::Load(const SettingsStore& store)
{
    DebugSettings s;
    s.debugLog = store.readString(kSection, QStringLiteral("Debug Log"), QString());
    s.joystickReplyRequired = store.readInt(kSection, QStringLiteral("Joystick Reply Required"), 0);
    s.joystickFrequency = store.readInt(kSection, QStringLiteral("Joystick Frequency"), 30);
    s.fakeMessaging = store.readInt(kSection, QStringLiteral("Debug Fake Messaging"), 0);
    return s;
}

void DebugSettings::Save(SettingsStore& store) const
{
    store.writeString(kSection, QStringLiteral("Debug Log"), debugLog);
    store.writeInt(kSection, QStringLiteral("Joystick Reply Required"), joystickReplyRequired);
    store.writeInt(kSection, QStringLiteral("Joystick Frequency"), joystickFrequency);
    store.writeInt(kSection, QStringLiteral("Debug Fake Messaging"), fakeMessaging);
    store.sync();
}

QString DebugSettings::Notice(const SettingsStore& store, const QList<qint64>& runningFieldPrograms)
{
    // A store problem takes precedence over running processes: when both apply, only the problem
    // text is returned and no process id is mentioned.
    if (!store.problem().isEmpty())
        return store.problem()
               + QStringLiteral(" The boxes show the defaults, and OK saves nothing. Correct or remove the "
                                "file, then start TervoDbLg again.");
    if (runningFieldPrograms.isEmpty())
        return QString();
    // Ids are listed in the order given, so 412 and 977 give "process 412, 977".
    QStringList pids;
    for (const qint64 pid : runningFieldPrograms)
        pids << QString::number(pid);
    return QStringLiteral("tervofcs is running (process %1). What you save here takes effect when it is "
                          "next started.")
        .arg(pids.join(QStringLiteral(", ")));
}
