#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class MatchTable;
class Prompt;

// Unsaved match list changes kept in a file next to the match file they
// belong to ("matches.csv" -> "matches.autosave.csv"), written after every
// change, so that a crash or a power cut loses no edit. Saving the list, or
// throwing the changes away, removes it; loading the match file again while
// it is there asks once whether to restore it.
class MatchAutosave {
public:
    explicit MatchAutosave(Prompt& prompt) : m_prompt(prompt) {}

    static QString PathFor(const QString& matchFile);

    // The match file the list belongs to; empty: none (nothing is kept).
    void setMatchFile(const QString& matchFile);
    const QString& matchFile() const { return m_matchFile; }
    QString path() const { return m_matchFile.isEmpty() ? QString() : PathFor(m_matchFile); }
    bool exists() const;

    // Writes the table; a failure is reported once per file, not on every change.
    void write(const MatchTable& table);
    void discard();
    // Puts back every file that write and discard changed, as it was before
    // (the editor's Cancel: nothing that was kept is lost with the session).
    void rollBack();

    // Asked before matchFile is loaded. When unsaved changes of it are kept,
    // asks whether to restore them: true means load path() instead; on No
    // they are removed.
    bool offerRestore(const QString& matchFile);

private:
    void remember(const QString& path);

    Prompt& m_prompt;
    QString m_matchFile;
    QString m_failureReported;
    // What each changed file held first; none when it did not exist.
    QHash<QString, std::optional<QByteArray>> m_before;
};
