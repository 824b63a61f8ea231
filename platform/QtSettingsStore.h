#pragma once

#include "platform/IniText.h"
#include "platform/SettingsStore.h"

#include <QSet>
#include <functional>

// The shared per-user store of tervofcs and TervoDbLg: the file
// "VANTO/tervofcs.ini" in the user's configuration folder.
//
// The file holds the field password, so it is its owner's alone: written as a
// new file of mode 0600 that then replaces the old one, and tightened when it
// is found readable by others. A file that cannot be read or parsed is left
// exactly as it is: the run works on defaults and writes nothing over it.
// Values that another program changed in the file while this one ran, and
// that this one did not change itself, are kept when it writes.
class QtSettingsStore : public SettingsStore {
public:
    static constexpr const char* kOrganisation = "VANTO";
    static constexpr const char* kApplication = "tervofcs";

    QtSettingsStore();
    // A store at an explicit file, for tests and tools.
    explicit QtSettingsStore(const QString& iniPath);
    // Writes what is still unsaved.
    ~QtSettingsStore() override;
    QtSettingsStore(const QtSettingsStore&) = delete;
    QtSettingsStore& operator=(const QtSettingsStore&) = delete;

    int readInt(const QString& section, const QString& key, int defaultValue) const override;
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const override;
    bool contains(const QString& section, const QString& key) const override;
    void writeInt(const QString& section, const QString& key, int value) override;
    void writeString(const QString& section, const QString& key, const QString& value) override;
    // Written only when the file still lacks the key when it is written.
    void writeDefault(const QString& section, const QString& key, const QString& value) override;
    void sync() override;

    static QString DefaultPath();
    QString fileName() const { return m_path; }
    QString location() const override { return m_path; }
    // Why the file could not be used at start (empty when it was read or did
    // not exist yet). While there is one, nothing is written to the file.
    // A whole sentence that names the file.
    QString problem() const override { return m_problem; }
    // What loading did to the file itself (its mode tightened); empty when nothing.
    QString loadNotice() const override { return m_loadNotice; }
    // Why the latest write failed; empty when it worked.
    QString writeError() const override { return m_writeError; }
    // Called with the new file's path once it is written and before it
    // replaces the old one (tests look at it there).
    void setBeforeReplace(std::function<void(const QString&)> hook) { m_beforeReplace = std::move(hook); }

private:
    void load();
    IniText merged(const IniText& onDisk) const;
    bool writeFile(const QByteArray& bytes);

    QString m_path;
    IniText m_loaded;  // as read at start or last written
    IniText m_current; // what the program sees now
    bool m_dirty = false;
    QSet<QString> m_defaults; // "section/key" written by writeDefault since the last write
    QString m_problem;
    QString m_loadNotice;
    QString m_writeError;
    std::function<void(const QString&)> m_beforeReplace;
};
