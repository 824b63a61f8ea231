#pragma once

#include "fcs/app/CommandLine.h"
#include "fcs/app/DataFolders.h"
#include "fcs/app/DebugLog.h"
#include "fcs/app/Preferences.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/schedule/MatchArray.h"

#include <QString>
#include <functional>
#include <memory>

class Clock;
class WallClock;
class SettingsStore;
class SoundPlayer;
class Prompt;
class CJoystickMgr;
class ModuleFinder;
class ModuleListSource;
class CNXTDiscovery;
class LogSink;
class ScoringServerLink;
class MonitorServer;
class TelemetrySession;

// The application object of tervofcs: owns the program-wide services, builds
// them in a fixed order, runs the main window and tears everything down.
class CTervoFCSApp {
public:
    // The platform pieces the program runs on; tests hand in fakes.
    struct Platform {
        const Clock& clock;
        const WallClock& wallClock;
        SettingsStore& settings;
        SoundPlayer& sound;
        Prompt& prompt;
        UserFolders folders;
        QString hostName; // empty: read from the system
    };

    // Builds module discovery from the command line; the program hands in
    // the real listeners, tests a field of their own or none at all.
    using DiscoveryFactory =
        std::function<std::unique_ptr<CNXTDiscovery>(LogSink& log, const CommandLine& commandLine)>;

    explicit CTervoFCSApp(Platform platform);
    ~CTervoFCSApp();

    // Set before Initialise; without one the program has no discovery.
    void setDiscoveryFactory(DiscoveryFactory factory) { m_makeDiscovery = std::move(factory); }

    // Start-up up to the main window (without running it).
    bool Initialise(const QStringList& arguments);
    // Shutdown after the main window has closed.
    void Shutdown();

    // Builds the station identity: host name (TERVOFCS when unreadable), "_",
    // time of day as hhmmss on a 12-hour clock.
    static QString BuildIdentity(const QString& hostName, const QTime& timeOfDay);
    static QString ReadHostName();

    void PlaySoundCue(int stringId);
    // The desktop's "asterisk" sound (every controller has its position).
    void PlayAsterisk();

    // Accessors every part of the program uses.
    Preferences& prefs() { return m_prefs; }
    const Clock& clock() const { return m_platform.clock; }
    const WallClock& wallClock() const { return m_platform.wallClock; }
    Prompt& prompt() { return m_platform.prompt; }
    DebugLog& debugLog() { return m_debugLog; }
    const DataFolders& folders() const { return m_folders; }
    CMatchArray& matchList() { return m_matchList; }
    CJoystickMgr* joystickManager() { return m_joystickManager.get(); }
    SettingsStore& settings() { return m_platform.settings; }
    // Discovery as the match clock uses it, and the module list itself; none without discovery.
    ModuleFinder* discovery() { return m_finder.get(); }
    CNXTDiscovery* nxtDiscovery() { return m_nxtDiscovery.get(); }
    // The heard modules as "Teams Found" lists them; null without discovery.
    ModuleListSource* moduleList() { return m_moduleList.get(); }
    // The scoring-server link; none until it is built.
    ScoringServerLink* scoringLink() { return m_scoringLink.get(); }
    // Integration is working now: follows the link.
    bool integrationActive() const;
    // Where a failed background transfer is shown (the main window sets it
    // while it is up); without one it is only in the debug log.
    void setScoringFailureSink(std::function<void(const QString&)> sink) { m_scoringFailureSink = std::move(sink); }
    const QString& fcsIdentity() const { return m_fcsIdentity; }
    const CommandLine& commandLine() const { return m_commandLine; }
    // Where the main window publishes the field's state for every other reader.
    FieldSnapshotFeed& fieldFeed() { return m_fieldFeed; }
    // The field monitor while it runs; none when it is off or could not listen.
    MonitorServer* monitor() { return m_monitor.get(); }
    // The newest match report in the telemetry folder; empty when there is none.
    QString lastTelemetryReport() const;
    // "Telemetry" beside the match-log folder: where every match's CSV and report go.
    QString TelemetryFolder() const;
    bool fakeModuleMode() const { return m_prefs.fakeModuleMode != 0; }

private:
    Platform m_platform;
    DataFolders m_folders;
    Preferences m_prefs;
    // The preferences as the file held them at start: what is written back at exit differs from them.
    Preferences m_prefsAsStored;
    DebugLog m_debugLog;
    CMatchArray m_matchList;
    FieldSnapshotFeed m_fieldFeed;
    std::unique_ptr<CJoystickMgr> m_joystickManager;
    DiscoveryFactory m_makeDiscovery;
    std::unique_ptr<CNXTDiscovery> m_nxtDiscovery;
    std::unique_ptr<ModuleFinder> m_finder;
    std::unique_ptr<ModuleListSource> m_moduleList;
    void buildScoringLink();
    void startMonitor();
    void logClampedLengths();
    void startTelemetry();

    std::function<void(const QString&)> m_scoringFailureSink;
    std::unique_ptr<ScoringServerLink> m_scoringLink;
    QString m_fcsIdentity;
    CommandLine m_commandLine;
    // After the feed it reads: stopped and joined before the feed goes.
    std::unique_ptr<MonitorServer> m_monitor;
    std::unique_ptr<TelemetrySession> m_telemetry;
    QString m_telemetryFolder;
};
