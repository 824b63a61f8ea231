#pragma once

#include "fcs/app/DataFolders.h"
#include "fcs/app/Preferences.h"
#include "fcs/app/ScoringServerLink.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A scoring-server link of the test's own, with the services, preferences and
// folders it needs, against an FTP server on loopback (FtpServerFixture.h).
struct ScoringLinkFixture : ::testing::Test {
    static constexpr quint32 kLoopback = 0x7F000001u;
    static inline const QString kUser = QStringLiteral("scorer");
    static inline const QString kPassword = QStringLiteral("s3cret!");
    static inline const QString kIdentity = QStringLiteral("FIELD1_020509");

    TempFolders temp;
    FakeClock clock;
    ScriptedPrompt prompt;
    RecordingLog log;
    Preferences prefs;
    DataFolders folders{temp.folders()};
    QStringList failures;
    std::vector<bool> busy;
    std::unique_ptr<ScoringServerLink> link;

    // Short time-outs: the servers here answer at once or on purpose never.
    static ScoringServerLink::Options Quick(int stallSeconds = 2)
    {
        ScoringServerLink::Options options;
        options.connectTimeoutMs = 300;
        options.responseTimeoutSeconds = 1;
        options.stallSeconds = stallSeconds;
        return options;
    }

    // The link with integration on, to the server at ftpPort on loopback.
    void makeLink(quint16 ftpPort, quint16 messagePort, const ScoringServerLink::Options& options)
    {
        prefs.ssAddress = kLoopback;
        prefs.ssFtpPort = ftpPort;
        prefs.ssMsgPort = messagePort;
        prefs.username = kUser;
        prefs.password = kPassword;
        prefs.ssIntegration = 1;
        ScoringServerLink::Callbacks callbacks;
        callbacks.reportFailure = [this](const QString& text) { failures << text; };
        callbacks.busy = [this](bool on) { busy.push_back(on); };
        link = std::make_unique<ScoringServerLink>(
            ScoringServerLink::Services{clock, prompt, log, prefs, folders, kIdentity}, callbacks, options);
    }

    // Until nothing is on its way to a worker or back; the workers have
    // time-outs of their own, hence the longer bound.
    bool settled()
    {
        return pumpUntil([this] { return link->transfersPending() == 0 && !link->uploading(); }, 10000);
    }
};
