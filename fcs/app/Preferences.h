#pragma once

#include <QString>
#include <QtGlobal>

// The in-memory copy of the "Preferences" section. Read once at start-up and
// written back once at exit.
struct Preferences {
    int errorColor = 3947775;
    int okColor = 28672;
    int cautionColor = 65535;
    int redTeamColor = 255;
    int blueTeamColor = 16711680;
    int autonomousTimeLimit = 30;
    int warnEndOfMatchLimit = 30;
    int teleopTimeLimit = 120;
    int joystickFrequency = 30;
    int joystickReplyRequired = 0;
    QString password; // the field password: every module receives it
    // The scoring server's own password for its file service; empty: "Password"
    // serves there too, as it always did.
    QString scoringPassword;
    QString username = QStringLiteral("JRVScoring");
    int ssIntegration = 0;
    int ssDivision = 0;
    int ssKey1 = 0;
    int ssKey2 = 0;
    quint32 ssAddress = 0xFFFFFFFFu; // host order; the "no address" value when unset
    quint16 ssFtpPort = 0;
    quint16 ssMsgPort = 0;
    int minModuleMajor = 2;
    int minModuleMinor = 0;
    // Where the field monitor listens ("ADDR:PORT"); empty leaves it off.
    QString monitorAddress;
    // How many of the monitor's viewers one address may be; 0: the monitor's own share.
    int monitorPerAddress = 0;
    // 1: pages of other sites may open the monitor's live feed.
    int monitorForeignOrigins = 0;
    // 1: each match's telemetry CSV is uploaded with the match log.
    int uploadTelemetry = 0;
    // How long (ms) the window's thread may leave the field unanswered during
    // a match before the field halts it, since nobody can stop the robots
    // from a frozen window ("Window Stall Limit"); 0 turns the watch off.
    int windowStallLimitMs = 2000;

    // Not stored under these names by load; see PreferencesStore.
    int programVersionMajor = -1;
    int programVersionMinor = -1;
    int fakeModuleMode = 0;

    // The tick period in ms. A stored frequency outside 1..1000 gives no
    // usable period, so such a value runs the timer at 30 per second.
    int timerPeriodMs() const;
    // The same period to the nanosecond: the field loop's deadlines keep the
    // frequency itself, 30 a second being 33.333 ms, not 33.
    qint64 tickPeriodNs() const;
    bool joystickFrequencyUsable() const;
    // The password of the scoring server's file service.
    const QString& scoringServerPassword() const;
};
