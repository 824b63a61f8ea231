/*
 * Keeps a match list's unsaved changes in a file beside the match file, and can restore or undo
 * them. write saves through SaveMatchFile into a ".new" file that then replaces the kept one, and
 * discard removes the kept file. Both first call remember, so rollBack can put back each touched
 * file as it was first seen.
 */
#include "fcs/schedule/MatchAutosave.h"

#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchFile.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {
constexpr int kRestoreQuestion = 4156;

// A prompt that keeps the messages of one write, so that only the first
// failure of a file reaches the operator.
class HeldMessages : public Prompt {
public:
    // Answers every message without showing it, keeping only the latest text so that write can
    // show it once.
    Answer ask(const QString& text, Buttons, Icon) override
    {
        held = text;
        return Answer::Ok;
    }
    QString held;
};
}

QString MatchAutosave::PathFor(const QString& matchFile)
{
    const QFileInfo info(matchFile);
    // The suffix is kept, and "csv" is used when there is none: "matches.csv" and "matches" both
    // give "matches.autosave.csv".
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("csv") : info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".autosave.") + suffix);
}

void MatchAutosave::setMatchFile(const QString& matchFile)
{
    m_matchFile = matchFile;
}

bool MatchAutosave::exists() const
{
    return !m_matchFile.isEmpty() && QFile::exists(path());
}

void MatchAutosave::remember(const QString& path)
{
    // Only the first state of each path counts, so repeated writes still roll back to what was
    // there before the session. A file that cannot be opened is recorded as none, and rollBack
    // then only removes it.
    if (m_before.contains(path))
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        m_before.insert(path, file.readAll());
    else
        m_before.insert(path, std::nullopt);
}

void MatchAutosave::rollBack()
{
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
        QFile::remove(it.key());
        if (!it.value())
            continue;
        QFile file(it.key());
        if (file.open(QIODevice::WriteOnly))
            file.write(*it.value());
    }
    m_before.clear();
}

void MatchAutosave::write(const MatchTable& table)
{
    if (m_matchFile.isEmpty())
        return;
    HeldMessages messages;
    // Written beside and then renamed over, so a crash mid-write leaves the last good copy.
    const QString target = path();
    remember(target);
    const QString fresh = target + QStringLiteral(".new");
    if (SaveMatchFile(fresh, table, messages)) {
        QFile::remove(target);
        if (QFile::rename(fresh, target))
            return;
        messages.held = FormatMessage(237, {target, QStringLiteral("rename")});
    }
    QFile::remove(fresh);
    // A path that has already failed is not reported again, so a failing disk does not raise a
    // prompt on every edit.
    if (m_failureReported != target) {
        m_failureReported = target;
        m_prompt.show(messages.held, Prompt::Icon::Warning);
    }
}

void MatchAutosave::discard()
{
    if (m_matchFile.isEmpty() || !QFile::exists(path()))
        return;
    remember(path());
    QFile::remove(path());
}

bool MatchAutosave::offerRestore(const QString& matchFile)
{
    setMatchFile(matchFile);
    if (!exists())
        return false;
    const QString when = QLocale().toString(QFileInfo(path()).lastModified(), QLocale::ShortFormat);
    const QString question = FormatMessage(
        kRestoreQuestion, {QDir::toNativeSeparators(matchFile), QDir::toNativeSeparators(path()), when});
    if (m_prompt.ask(question, Prompt::Buttons::YesNo, Prompt::Icon::Question) == Prompt::Answer::Yes)
        return true;
    // Refusing removes the kept changes through discard, so rollBack can still bring them back.
    discard();
    return false;
}
