/*
 * Test helpers that run one simulated robot in-process. SimRobot builds a brick model, a control
 * port that logs to a wire log in its own temporary directory, and web pages behind a web server,
 * then starts both listeners; its readers parse that log back from disk. brickNamed and webPagesOf
 * build the configs it takes. Members are constructed in declaration order, so the log, brick,
 * counters and pages exist before the control port and web server that are given them.
 */
#pragma once

#include "tools/tervana-sim/ControlPort.h"
#include "tools/tervana-sim/ModuleCounters.h"
#include "tools/tervana-sim/ModuleWebPages.h"
#include "tools/tervana-sim/NxtBrick.h"
#include "tools/tervana-sim/WebServer.h"
#include "tools/tervana-sim/WireLog.h"
#include "tests/support/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

// Only the name, read as Latin-1, and the address are set; every other WebPagesConfig field keeps
// its default.
inline WebPagesConfig webPagesOf(const BrickConfig& config, const QString& address)
{
    WebPagesConfig web;
    web.name = QString::fromLatin1(config.name);
    web.address = address;
    return web;
}

// A simulated robot on a loopback address for one test, with its wire log and
// its web pages on a port of their own (webPort, chosen by the system).
struct SimRobot {
    // Uses the default pages for the config and no web faults; the tests pass port 0 and then read
    // controlPort.port().
    SimRobot(const QString& address, BrickConfig config, ControlPortFaults faults = {},
             quint16 port = 2901)
        : SimRobot(address, config, webPagesOf(config, address), {}, faults, port)
    {
    }
    SimRobot(const QString& address, BrickConfig config, WebPagesConfig web, WebFaults webFaults,
             ControlPortFaults faults = {}, quint16 port = 2901)
        : brick(std::move(config)), controlPort(brick, wireLog, faults), pages(std::move(web), counters),
          webServer(pages, webFaults)
    {
        // The log lives in the temporary directory, so it is removed with the robot; dir is
        // declared first and so is destroyed last.
        logPath = dir.filePath(QStringLiteral("wire.log"));
        wireLog.Open(logPath);
        // The counters are handed over before Start, so they are in place before any connection
        // can arrive.
        controlPort.SetCounters(&counters);
        // The && short-circuits: if the control port fails, the web server is never started and
        // error keeps the control port's message; started is the constructor's only sign of
        // failure.
        started = controlPort.Start(address, port, &error) && webServer.Start(address, 0, &error);
        webPort = webServer.port();
    }
    ~SimRobot()
    {
        // The web server stops first, then the control port; after that the members go in reverse
        // declaration order.
        webServer.Stop();
        controlPort.Stop();
    }

    // Received commands in hex ("00 0b"), in order; "#" lines left out.
    QStringList commands() const
    {
        QStringList out;
        // The same parse as timedCommands, with the stamps dropped.
        for (const auto& [ms, hex] : timedCommands())
            out << hex;
        return out;
    }

    // Rereads the whole file on each call, and a file that cannot be opened gives an empty list;
    // trimmed drops the \r of the log's \r\n line ends, and each line splits at its first space,
    // so "1234 00 0b" gives (1234, "00 0b").
    std::vector<std::pair<long long, QString>> timedCommands() const
    {
        std::vector<std::pair<long long, QString>> out;
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromLatin1(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            out.emplace_back(line.left(space).toLongLong(), line.mid(space + 1));
        }
        return out;
    }

    // Unlike timedCommands, the '#' test is made on the raw line before trimming, and the mark is
    // kept in each note.
    QStringList notes() const
    {
        QStringList out;
        QFile file(logPath);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& raw : file.readAll().split('\n'))
                if (raw.startsWith('#'))
                    out << QString::fromLatin1(raw).trimmed();
        return out;
    }

    QTemporaryDir dir;
    QString logPath;
    WireLog wireLog;
    NxtBrick brick;
    ModuleCounters counters;
    ControlPort controlPort;
    ModuleWebPages pages;
    WebServer webServer;
    quint16 webPort = 0;
    bool started = false;
    QString error;
};

// An empty teleop name leaves no JRVConfig.txt and no teleop program; an empty running name leaves
// running unset. For example, brickNamed("JRV4242", "Tele", "Auto") holds both programs, its file
// holds "Tele", and "Auto" runs.
inline BrickConfig brickNamed(const QByteArray& name, const QByteArray& teleop = "Teleop.rxe",
                              const QByteArray& running = {})
{
    BrickConfig config;
    config.name = name;
    if (!teleop.isEmpty()) {
        config.files["JRVConfig.txt"] = teleop;
        config.programs.insert(teleop);
    }
    if (!running.isEmpty()) {
        config.programs.insert(running);
        config.running = running;
    }
    return config;
}

