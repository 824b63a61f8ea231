#pragma once

#include <QList>
#include <QString>

class SettingsStore;

// The four values TervoDbLg edits in the shared "Preferences" section.
struct DebugSettings {
    QString debugLog;
    int joystickReplyRequired = 0;
    int joystickFrequency = 30;
    int fakeMessaging = 0; // not shown; written back unchanged

    static DebugSettings Load(const SettingsStore& store);
    void Save(SettingsStore& store) const;

    // What the technician must know before editing: the store could not be
    // read (nothing will be saved), or tervofcs is running (process ids) and
    // reads the values only when it next starts. Empty when neither.
    static QString Notice(const SettingsStore& store, const QList<qint64>& runningFieldPrograms);
};
