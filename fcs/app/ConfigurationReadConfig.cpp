/*
 * Loads the dialog's settings from a scoring-server configuration file, then offers to turn
 * integration on. Each line goes to ApplyScoringConfigLine over a ScoringConfig seeded with the
 * current password and match settings, so keys the file lacks keep their values. Reading stops at
 * the first failing line, at the block's end, or on a reader error. m_readReport gathers what was
 * loaded, where reading stopped and how the connection went. Only when some line applied do the
 * settings reach the copy and, through ApplyToPreferences, the Preferences, before the operator is
 * asked about integration.
 */
#include "fcs/app/ConfigurationModel.h"

#include "fcs/app/Preferences.h"
#include "fcs/app/PreferencesStore.h"
#include "fcs/resources/StringTable.h"
#include "fcs/schedule/ScoringConfig.h"
#include "fcs/schedule/TextLineReader.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstring>

// Read Config: a scoring-server configuration file, read line by line so the
// operator learns what it set, where and why reading stopped, and whether the
// server connected.
namespace {
// Texts.
constexpr int kUnableToOpenFile = 237;
constexpr int kAskIntegrate = 421;
constexpr int kAskTurnOff = 422;

QString minutesText(int seconds)
{
    // Unpadded minutes and two-digit seconds: 90 gives "1:30", 5 gives "0:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString periodText(const QString& name, bool enabled, int seconds)
{
    // For example "autonomous 0:30", or "no autonomous" when switched off.
    return enabled ? name + QLatin1Char(' ') + minutesText(seconds) : QStringLiteral("no ") + name;
}

// What a configuration block set, in the order of the file's keys.
QString loadedText(const ScoringConfig& config, bool passwordSet)
{
    QStringList parts;
    // Same test as hasServer in ReadConfig: zero and all-ones name no server.
    if (config.address != 0 && config.address != 0xFFFFFFFFu)
        parts << QStringLiteral("server %1").arg(PreferencesStore::formatDottedAddress(config.address));
    // The ports and keys are listed whether or not the file set them.
    parts << QStringLiteral("file port %1").arg(config.ftpPort)
          << QStringLiteral("message port %1").arg(config.messagePort)
          << QStringLiteral("keys %1 and %2").arg(config.key1).arg(config.key2)
          << periodText(QStringLiteral("autonomous"), config.autonomousEnabled, config.autonomousSeconds)
          << periodText(QStringLiteral("tele-operated"), config.teleopEnabled, config.teleopSeconds)
          << periodText(QStringLiteral("end-of-match warning"), config.endOfMatchWarning, config.warningSeconds)
          << (config.pauseBetweenPeriods ? QStringLiteral("pause between periods")
                                         : QStringLiteral("no pause between periods"));
    if (passwordSet)
        parts << QStringLiteral("a new password");
    return parts.join(QStringLiteral(", "));
}

}

bool ConfigurationModel::ReadConfig(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    // On a failed open, neither the copy nor the Preferences change.
    if (!file.open(QIODevice::ReadOnly)) {
        m_readReport = QStringLiteral("Nothing read from %1: %2").arg(fileName, file.errorString());
        m_prompt.show(FormatMessage(kUnableToOpenFile, {path, file.errorString()}), Prompt::Icon::Error);
        return false;
    }
    ScoringConfig config;
    // Keys missing from the file keep the dialog's current values; the address, ports and keys
    // start as ScoringConfig starts them.
    config.password = m_state.password;
    config.autonomousSeconds = m_state.match.autonomousSeconds;
    config.teleopSeconds = m_state.match.teleopSeconds;
    config.warningSeconds = m_state.match.warningSeconds;
    config.autonomousEnabled = m_state.match.autonomousEnabled;
    config.teleopEnabled = m_state.match.teleopEnabled;
    config.endOfMatchWarning = m_state.match.endOfMatchWarning;
    config.pauseBetweenPeriods = m_state.match.pauseBetweenPeriods;
    // Line by line as the block reader does, to tell where and why it stopped.
    TextLineReader reader(file);
    int lineNumber = 0;
    int applied = 0;
    QString stoppedBy;
    for (QString line;;) {
        const TextLineReader::Result result = reader.readLine(line);
        if (result == TextLineReader::Result::End)
            break;
        // Counts every line read, including the failing one, so the report names the stopping line
        // by its 1-based number.
        ++lineNumber;
        // Any result other than a line or the end is reported as an over-long line.
        if (result != TextLineReader::Result::Line) {
            stoppedBy = QStringLiteral("line %1 is too long to be a configuration line").arg(lineNumber);
            break;
        }
        bool endOfBlock = false;
        // An unknown line ends the block; what came before counts.
        if (!ApplyScoringConfigLine(line, config, endOfBlock)) {
            // At most 40 characters of the trimmed line are quoted.
            stoppedBy = line.trimmed().isEmpty()
                            ? QStringLiteral("line %1 is empty").arg(lineNumber)
                            : QStringLiteral("line %1 (\"%2\") is not a configuration line")
                                  .arg(lineNumber)
                                  .arg(line.trimmed().left(40));
            break;
        }
        // The line that ends the block counts as applied, and nothing after it is read.
        ++applied;
        if (endOfBlock)
            break;
    }
    // A read error discards even the lines already applied, since nothing has left config yet.
    if (reader.errorCode() != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(reader.errorCode()));
        m_readReport = QStringLiteral("Nothing read from %1: %2").arg(fileName, why);
        m_prompt.show(FormatMessage(kUnableToOpenFile, {path, why}), Prompt::Icon::Error);
        return false;
    }
    file.close();
    // stoppedBy is empty only when the reader reached the end before any line.
    if (applied == 0) {
        // Not a configuration file: nothing changes and nothing is asked.
        m_readReport = QStringLiteral("Nothing loaded from %1: %2.")
                           .arg(fileName, stoppedBy.isEmpty() ? QStringLiteral("the file is empty") : stoppedBy);
        m_prompt.show(m_readReport, Prompt::Icon::Warning);
        return false;
    }
    const bool hasServer = config.address != 0 && config.address != 0xFFFFFFFFu;
    // "a new password" is listed under the same test that decides below whether the password is
    // taken.
    m_readReport = QStringLiteral("Loaded from %1: %2.")
                       .arg(fileName, loadedText(config, config.password != m_state.password
                                                             && !config.password.trimmed().isEmpty()));
    if (!stoppedBy.isEmpty())
        m_readReport += QStringLiteral(" Reading stopped: %1; the lines before it were used.").arg(stoppedBy);
    // Zero means no address was given; all-ones is reported as not an address.
    if (!hasServer)
        m_readReport += config.address == 0 ? QStringLiteral(" The file names no scoring server address.")
                                            : QStringLiteral(" Its scoring server address is not an address.");

    // A blank password is refused here as on OK.
    if (!config.password.trimmed().isEmpty())
        m_state.password = config.password;
    MatchSettings& m = m_state.match;
    m.autonomousSeconds = config.autonomousSeconds;
    m.teleopSeconds = config.teleopSeconds;
    m.warningSeconds = config.warningSeconds;
    m.autonomousEnabled = config.autonomousEnabled;
    m.teleopEnabled = config.teleopEnabled;
    m.endOfMatchWarning = config.endOfMatchWarning;
    m.pauseBetweenPeriods = config.pauseBetweenPeriods;
    // ApplyToPreferences writes the whole copy, so colours and other dialog changes made before
    // Read Config reach the Preferences now, whatever the dialog's result.
    m_state.applyLengths = true;
    ApplyToPreferences();

    // Asked even when the file named no server; a yes stores whatever address it holds, and the
    // division is always set to 1.
    if (m_prompt.ask(Str(kAskIntegrate), Prompt::Buttons::YesNo, Prompt::Icon::Question)
        == Prompt::Answer::Yes) {
        m_prefs.ssIntegration = 1;
        m_prefs.ssAddress = config.address;
        m_prefs.ssKey1 = config.key1;
        m_prefs.ssKey2 = config.key2;
        m_prefs.ssFtpPort = config.ftpPort;
        m_prefs.ssMsgPort = config.messagePort;
        m_prefs.ssDivision = 1;
        // An unset connect hook counts as not connected.
        const bool connected = m_scoring.connect && m_scoring.connect();
        if (connected) {
            m_readReport += QStringLiteral(" Connected.");
        } else {
            const QString reason = m_scoring.failureReason ? m_scoring.failureReason() : QString();
            m_readReport += reason.isEmpty() ? QStringLiteral(" Not connected.")
                                             : QStringLiteral(" Not connected: %1.").arg(reason);
        }
        // Asked only after a failed connect; a yes turns integration off but leaves the server
        // fields stored.
        if (!connected
            && m_prompt.ask(FormatMessage(kAskTurnOff,
                                          {PreferencesStore::formatDottedAddress(config.address)}),
                            Prompt::Buttons::YesNo, Prompt::Icon::Question)
                   == Prompt::Answer::Yes)
            m_prefs.ssIntegration = 0;
    } else {
        m_readReport += QStringLiteral(" Scoring server integration is off.");
        m_prefs.ssIntegration = 0;
        if (m_scoring.disconnect)
            m_scoring.disconnect();
    }
    // True once any line applied, whether or not it connected.
    return true;
}
