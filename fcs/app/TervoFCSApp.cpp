#include "fcs/app/TervoFCSApp.h"

#include "fcs/app/BusyWait.h"
#include "fcs/app/DiscoveryFinder.h"
#include "fcs/app/DiscoveryModuleList.h"
#include "fcs/app/PreferencesStore.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/joystick/ControllerMappingsFile.h"
#include "fcs/joystick/JoystickMgr.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/monitor/MonitorServer.h"
#include "fcs/resources/StringTable.h"
#include "fcs/resources/VersionResource.h"
#include "fcs/schedule/MatchFile.h"
#include "fcs/telemetry/TelemetrySession.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"
#include "platform/TimeFormat.h"
#include "platform/UiQueue.h"
#include "platform/WallClock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kStartupDebugLog = 420;

// The major and minor numbers of "FileVersion": after its earliest "V", the
// numbers before and after the earliest "." that follows; -1 when either is missing.
void programVersion(int& major, int& minor)
{
    major = minor = -1;
    const QString version = VersionResource::value(QStringLiteral("FileVersion"));
    const qsizetype v = version.indexOf(QLatin1Char('V'));
    if (v < 0)
        return;
    const QString rest = version.mid(v + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    major = rest.left(dot).trimmed().toInt();
    minor = rest.mid(dot + 1).section(QLatin1Char('.'), 0, 0).trimmed().toInt();
}

ViewerGate::Limits monitorLimits(const Preferences& prefs)
{
    ViewerGate::Limits limits;
    if (prefs.monitorPerAddress > 0)
        limits.maxPerAddress = std::min(prefs.monitorPerAddress, limits.maxViewers - limits.stationSlots);
    return limits;
}
}

CTervoFCSApp::CTervoFCSApp(Platform platform)
    : m_platform(std::move(platform)),
      m_folders(m_platform.folders),
      m_debugLog(m_platform.clock, m_platform.wallClock, m_folders)
{
}

CTervoFCSApp::~CTervoFCSApp() = default;

QString CTervoFCSApp::ReadHostName()
{
    // The name must fit 32 bytes with its terminator, as the station name always has.
    char buffer[32];
    if (gethostname(buffer, sizeof buffer) != 0)
        return QString();
    buffer[sizeof buffer - 1] = '\0';
    return QString::fromLocal8Bit(buffer);
}

QString CTervoFCSApp::BuildIdentity(const QString& hostName, const QTime& timeOfDay)
{
    const QString host = hostName.isEmpty() ? Str(415) : hostName;
    const int hour12 = timeOfDay.hour() % 12 == 0 ? 12 : timeOfDay.hour() % 12;
    return host + QLatin1Char('_')
           + QString::asprintf("%02d%02d%02d", hour12, timeOfDay.minute(), timeOfDay.second());
}

bool CTervoFCSApp::Initialise(const QStringList& arguments)
{
    int major = -1;
    int minor = -1;
    programVersion(major, minor);
    const QDateTime startTime = m_platform.wallClock.now();
    m_prefs = PreferencesStore::load(m_platform.settings, major, minor, {}, &m_prefsAsStored);
    // Said once, before anything else is asked: the run goes on with defaults.
    const QString settingsProblem = m_platform.settings.problem();
    if (!settingsProblem.isEmpty())
        m_platform.prompt.show(settingsProblem
                                   + QStringLiteral(" tervofcs runs on the default preferences this time and "
                                                    "leaves the file as it is. Correct or remove the file, "
                                                    "then start tervofcs again."),
                               Prompt::Icon::Warning);

    const QString host = m_platform.hostName.isEmpty() ? ReadHostName() : m_platform.hostName;
    m_fcsIdentity = BuildIdentity(host, startTime.time());
    m_debugLog.setIdentity(m_fcsIdentity);

    // Connect when "SS Integration" is set; when the server cannot be reached
    // the operator is asked whether to turn integration off.
    buildScoringLink();
    m_scoringLink->ConnectAtStartup();

    if (!integrationActive()) {
        m_debugLog.PurgeDebugLogs();
        m_debugLog.OpenDebugLog(kStartupDebugLog,
                                FormatLocalTime("%Y-%b-%d-%H-%M-%S", startTime));
    }

    m_commandLine = CommandLine::Parse(arguments);
    m_prefs.fakeModuleMode = m_commandLine.fakeNxt ? 1 : 0;

    if (!settingsProblem.isEmpty())
        m_debugLog.LogEvent(-1, settingsProblem);
    if (const QString notice = m_platform.settings.loadNotice(); !notice.isEmpty())
        m_debugLog.LogEvent(-1, notice);
    logClampedLengths();
    if (!m_prefs.joystickFrequencyUsable())
        m_debugLog.LogEvent(-1, QStringLiteral("Joystick Frequency %1 is outside 1 to 1000; "
                                               "the timer runs at 30 per second")
                                    .arg(m_prefs.joystickFrequency));

    if (m_makeDiscovery) {
        m_nxtDiscovery = m_makeDiscovery(m_debugLog, m_commandLine);
        if (m_nxtDiscovery) {
            // The match clock and the positions read the published listings,
            // which the field loop may read from a thread of its own.
            m_finder = std::make_unique<DiscoveryFinder>(m_nxtDiscovery->Listings());
            m_moduleList = std::make_unique<DiscoveryModuleList>(*m_nxtDiscovery);
        }
    }
    m_joystickManager = std::make_unique<CJoystickMgr>();
    if (const QString mappings = ControllerMappingsFile::Load(*m_joystickManager, m_platform.settings.location());
        !mappings.isEmpty())
        m_debugLog.LogEvent(-1, mappings);
    m_matchList.SetStatusTexts(Str(263), Str(264));
    startMonitor();
    startTelemetry();

    // --matches FILE: the schedule of one field, its earliest match current.
    if (!m_commandLine.matchesFile.isEmpty()) {
        MatchFileSettings lengths{m_prefs.autonomousTimeLimit, m_prefs.teleopTimeLimit,
                                  m_prefs.warnEndOfMatchLimit, m_prefs.password};
        LoadScheduleFile(m_commandLine.matchesFile, m_matchList, m_platform.prompt, lengths);
        m_prefs.autonomousTimeLimit = lengths.autonomousSeconds;
        m_prefs.teleopTimeLimit = lengths.teleopSeconds;
        m_prefs.warnEndOfMatchLimit = lengths.warningSeconds;
        m_prefs.password = lengths.password;
    }
    return true;
}

void CTervoFCSApp::logClampedLengths()
{
    const QString section = QString::fromLatin1(PreferencesStore::kSection);
    const std::pair<const char*, int> lengths[] = {{"Autonomous Time Limit", m_prefs.autonomousTimeLimit},
                                                   {"Teleop Time Limit", m_prefs.teleopTimeLimit},
                                                   {"Warn End of Match Limit", m_prefs.warnEndOfMatchLimit}};
    for (const auto& [key, used] : lengths) {
        const int stored = m_platform.settings.readInt(section, QString::fromLatin1(key), used);
        if (stored != used && (stored < 0 || stored > PreferencesStore::kMaxPeriodSeconds))
            m_debugLog.LogEvent(-1, QStringLiteral("%1 %2 s is outside 0 to %3 s; the match uses %4 s")
                                        .arg(QString::fromLatin1(key))
                                        .arg(stored)
                                        .arg(PreferencesStore::kMaxPeriodSeconds)
                                        .arg(used));
    }
}

void CTervoFCSApp::buildScoringLink()
{
    ScoringServerLink::Callbacks callbacks;
    callbacks.reportFailure = [this](const QString& text) {
        if (m_scoringFailureSink)
            m_scoringFailureSink(text);
    };
    callbacks.integrationChanged = [this](bool active) { m_debugLog.setIntegrationActive(active); };
    callbacks.runBusy = [](const std::function<void()>& login) {
        RunWhileBusy(QStringLiteral("Connecting to the scoring server..."), login,
                     QApplication::activeWindow());
    };
    m_scoringLink = std::make_unique<ScoringServerLink>(
        ScoringServerLink::Services{m_platform.clock, m_platform.prompt, m_debugLog, m_prefs, m_folders,
                                    m_fcsIdentity},
        std::move(callbacks));
    m_scoringLink->setTelemetryFolder(TelemetryFolder());
    // A closed per-match debug log goes up under its own name.
    m_debugLog.setUploader([this](const QString& localPath, const QString&) {
        if (m_scoringLink)
            m_scoringLink->UploadDebugLog(QFileInfo(localPath).completeBaseName());
    });
}

void CTervoFCSApp::startMonitor()
{
    // The command line wins over the preference; neither leaves it off.
    const QString text = m_commandLine.monitorAddress.isEmpty() ? m_prefs.monitorAddress.trimmed()
                                                                : m_commandLine.monitorAddress;
    if (text.isEmpty())
        return;
    QString error;
    const MonitorAddress where = MonitorAddress::Parse(text, error);
    if (error.isEmpty()) {
        auto monitor = std::make_unique<MonitorServer>(m_fieldFeed, monitorLimits(m_prefs), TelemetryFolder());
        monitor->setAllowForeignOrigins(m_prefs.monitorForeignOrigins != 0);
        if (monitor->Start(where)) {
            m_monitor = std::move(monitor);
            m_debugLog.LogEvent(-1, QStringLiteral("Field monitor on %1").arg(where.describe()));
            // Anyone on any network the PC is on can watch: the operator is told, not only the log.
            if (where.isEveryInterface())
                std::fprintf(stderr, "tervofcs: the field monitor listens on every interface: %s\n",
                             where.toString().toLocal8Bit().constData());
            return;
        }
        error = monitor->error();
    }
    // The field runs without its monitor; the operator finds why on the console and in the log.
    const QString line = QStringLiteral("Field monitor not started at %1: %2").arg(text, error);
    m_debugLog.LogEvent(-1, line);
    std::fprintf(stderr, "tervofcs: %s\n", line.toLocal8Bit().constData());
}

QString CTervoFCSApp::TelemetryFolder() const
{
    constexpr int kMatchLogFolder = 265;
    return QFileInfo(m_folders.FolderPath(kMatchLogFolder)).dir().filePath(QStringLiteral("Telemetry"));
}

void CTervoFCSApp::startTelemetry()
{
    m_telemetryFolder = TelemetryFolder();
    // The writer's thread tells of a full disk; the message is shown from the UI thread.
    auto stopped = [this](QString why) {
        postToUi(qApp, [this, why] {
            m_debugLog.LogEvent(-1, why);
            std::fprintf(stderr, "tervofcs: %s\n", why.toLocal8Bit().constData());
        });
    };
    m_telemetry = std::make_unique<TelemetrySession>(m_telemetryFolder, TelemetryLimits{}, std::move(stopped));
    // Queued: the rows are taken after the tick, never inside it.
    QObject::connect(&m_fieldFeed, &FieldSnapshotFeed::published, &m_fieldFeed, [this] {
        if (const auto field = m_fieldFeed.latest(); field && m_telemetry)
            m_telemetry->OnSnapshot(*field, m_platform.clock.nowMs(), m_platform.wallClock.now());
    }, Qt::QueuedConnection);
}

QString CTervoFCSApp::lastTelemetryReport() const
{
    if (m_telemetryFolder.isEmpty())
        return {};
    const QFileInfoList reports =
        QDir(m_telemetryFolder).entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Time);
    return reports.isEmpty() ? QString() : reports.first().absoluteFilePath();
}

bool CTervoFCSApp::integrationActive() const
{
    return m_scoringLink && m_scoringLink->integrationActive();
}

void CTervoFCSApp::Shutdown()
{
    m_monitor.reset();
    if (m_telemetry)
        m_telemetry->Finish();
    m_telemetry.reset();
    // Only what this run changed: TervoDbLg may have changed others meanwhile.
    PreferencesStore::save(m_platform.settings, m_prefs, m_prefsAsStored);
    m_finder.reset();
    m_moduleList.reset();
    m_nxtDiscovery.reset();
    if (m_joystickManager)
        m_joystickManager->SaveMapping(m_platform.settings);
    m_joystickManager.reset();
    m_platform.settings.sync();
    // A file that was unreadable at start was reported then; any other failure now.
    if (const QString error = m_platform.settings.writeError(); !error.isEmpty()) {
        m_debugLog.LogEvent(-1, QStringLiteral("Preferences not saved: ") + error);
        if (m_platform.settings.problem().isEmpty())
            m_platform.prompt.show(QStringLiteral("The preferences of this run were not saved: %1.").arg(error),
                                   Prompt::Icon::Error);
    }
    // Transfers on their way are abandoned (the upload queue keeps them); the
    // workers are joined and the message socket closed before the link goes.
    m_scoringFailureSink = nullptr;
    if (m_scoringLink)
        m_scoringLink->Shutdown();
    m_debugLog.setUploader(nullptr);
    m_scoringLink.reset();
}

void CTervoFCSApp::PlayAsterisk() { m_platform.sound.playAsterisk(); }

void CTervoFCSApp::PlaySoundCue(int stringId)
{
    if (stringId == -1)
        return;
    // The player reads and decodes the file and may be a UI-thread object: a
    // cue asked on another thread (the field loop's tick) is handed to the UI
    // thread, which plays it while the asking thread goes on. The feed lives
    // on the UI thread as long as the application does; a cue still on its way
    // when the application goes is dropped with it.
    if (QThread::currentThread() != m_fieldFeed.thread()) {
        postToUi(&m_fieldFeed, [this, stringId] { PlaySoundCue(stringId); });
        return;
    }
    m_platform.sound.play(m_folders.DataPath(182, Str(stringId), 183));
}
