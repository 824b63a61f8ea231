#pragma once

#include <QString>

// Per-user settings: sections of integer and text values. A missing or
// unreadable value reads as the caller's default.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual int readInt(const QString& section, const QString& key, int defaultValue) const = 0;
    virtual QString readString(const QString& section, const QString& key,
                               const QString& defaultValue) const = 0;
    virtual bool contains(const QString& section, const QString& key) const = 0;
    virtual void writeInt(const QString& section, const QString& key, int value) = 0;
    virtual void writeString(const QString& section, const QString& key, const QString& value) = 0;
    // Fills in a value the store lacks, never over one that another program
    // wrote meanwhile.
    virtual void writeDefault(const QString& section, const QString& key, const QString& value)
    {
        if (!contains(section, key))
            writeString(section, key, value);
    }
    virtual void sync() {}

    // Why the store could not be read at start: it is then left as it was,
    // reads give defaults and nothing is written. Empty when it was read.
    virtual QString problem() const { return {}; }
    // What reading the store changed about it (for the debug log); usually empty.
    virtual QString loadNotice() const { return {}; }
    // Why the latest sync did not write; empty when it did.
    virtual QString writeError() const { return {}; }
    // The file behind the store, for files kept beside it; empty when none.
    virtual QString location() const { return {}; }
};
