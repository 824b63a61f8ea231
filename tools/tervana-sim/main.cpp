/*
 * Runs the simulator in a fixed order. It parses the options, binds the control port, the web port
 * and the announcer socket, then opens the wire log and starts each server's thread. It then waits
 * in sigwait, where SIGUSR1 rereads the fault list from the control file and applies it to the
 * port and the brick. Any other awaited signal stops the announcer, the web server and the control
 * port. The exit status is 2 for bad arguments, 1 for any setup failure and 0 after shutdown.
 */
#include "tools/tervana-sim/Announcer.h"
#include "tools/tervana-sim/ControlPort.h"
#include "tools/tervana-sim/ModuleWebPages.h"
#include "tools/tervana-sim/SimOptions.h"
#include "tools/tervana-sim/WebServer.h"

#include <QFile>

#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <pthread.h>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    SimOptions options;
    QString error;
    // On bad arguments, the usage text follows the message on stderr.
    if (!options.Parse(arguments, error)) {
        std::fprintf(stderr, "tervana-sim: %s\n%s", error.toLocal8Bit().constData(),
                     SimOptions::Usage().toLocal8Bit().constData());
        return 2;
    }
    if (options.help) {
        std::fputs(SimOptions::Usage().toLocal8Bit().constData(), stdout);
        return 0;
    }

    // Signals are taken by sigwait below, never by the serving thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1); // reads the control file
    // Blocked before any thread is created, since new threads inherit the mask; otherwise a signal
    // could reach a server thread and take its default action instead of reaching sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (options.idlePriority) {
        // Set before any thread starts, so that every thread inherits it.
        const sched_param idle{};
        // SCHED_IDLE takes priority 0. A failure only warns, and the simulator runs at normal
        // priority.
        if (sched_setscheduler(0, SCHED_IDLE, &idle) != 0)
            std::fprintf(stderr, "tervana-sim: cannot take the idle priority (%s)\n", std::strerror(errno));
    }
    // Every port is bound before the wire log is opened (and emptied): a
    // second robot started on the same address leaves the first one's log alone.
    NxtBrick brick(options.brick);
    brick.SetFaults(options.brickFaults);
    ModuleCounters counters;
    WireLog wireLog;
    ControlPort port(brick, wireLog, options.faults);
    port.SetReadInterval(options.readIntervalMs);
    port.SetCounters(&counters);
    if (!port.Listen(options.address, options.port, &error)) {
        // Listen leaves errno as the cause, so EADDRINUSE tells a second instance on the same
        // address apart from other errors.
        const bool taken = errno == EADDRINUSE;
        std::fprintf(stderr, "tervana-sim: cannot take the control port %s:%u (%s)%s\n",
                     options.address.toLocal8Bit().constData(), options.port, error.toLocal8Bit().constData(),
                     taken ? "; is a robot already running there?" : "");
        return 1;
    }

    WebPagesConfig webConfig = options.web;
    // The pages always show the brick's name and the control address, whatever the web options
    // held.
    webConfig.name = QString::fromLatin1(options.brick.name);
    webConfig.address = options.address;
    if (!options.logoFile.isEmpty()) {
        QFile logo(options.logoFile);
        if (!logo.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tervana-sim: cannot read %s\n", options.logoFile.toLocal8Bit().constData());
            return 1;
        }
        // At most 1 MiB of the logo file is read; the rest of a larger file is ignored.
        webConfig.logo = logo.read(1 << 20);
    }
    ModuleWebPages pages(webConfig, counters);
    pages.SetWireLog(&wireLog);
    WebServer web(pages, options.httpFaults);
    bool serveWeb = false;
    if (!options.httpOff) {
        // Only Listen here, so a port problem is known before the wire log is opened; serving
        // starts further down.
        if (web.Listen(options.address, options.httpPort, &error)) {
            serveWeb = true;
        } else if (options.httpPortGiven) {
            const bool taken = errno == EADDRINUSE;
            std::fprintf(stderr, "tervana-sim: cannot take the web port %s:%u (%s)%s\n",
                         options.address.toLocal8Bit().constData(), options.httpPort,
                         error.toLocal8Bit().constData(),
                         taken ? "; is a robot already running there?" : "");
            return 1;
        } else {
            // Port 80 needs privileges: the control port still serves.
            std::fprintf(stderr, "tervana-sim: no web pages (%s); give --http-port\n",
                         error.toLocal8Bit().constData());
        }
    }
    AnnouncerConfig announce = options.announce;
    announce.name = options.brick.name;
    // Announcements go out from the control address unless a bind address was given.
    if (announce.bindAddress.isEmpty())
        announce.bindAddress = options.address;
    Announcer announcer(announce, wireLog);
    if (!announcer.Bind(&error)) {
        std::fprintf(stderr, "tervana-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }

    if (!options.wireLog.isEmpty() && !wireLog.Open(options.wireLog)) {
        std::fprintf(stderr, "tervana-sim: cannot write %s\n", options.wireLog.toLocal8Bit().constData());
        return 1;
    }
    if (!port.Start(options.address, options.port, &error)) {
        std::fprintf(stderr, "tervana-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    if (serveWeb) {
        // Start reuses the socket Listen already bound, so the address and port passed here do not
        // open a new one.
        if (!web.Start(options.address, options.httpPort, &error)) {
            std::fprintf(stderr, "tervana-sim: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        // web.port() is the port actually bound, which differs from httpPort when 0 was asked for.
        std::printf("tervana-sim: web pages on %s:%u\n", options.address.toLocal8Bit().constData(), web.port());
    }
    if (!announcer.Start(&error)) {
        std::fprintf(stderr, "tervana-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    if (announce.enabled && announcer.announcing())
        std::printf("tervana-sim: announcing \"%s\" to %s:%u from %s\n", announce.status.constData(),
                    announce.announceTo.toLocal8Bit().constData(), announce.port,
                    announce.bindAddress.toLocal8Bit().constData());
    else if (announce.enabled)
        std::printf("tervana-sim: not announcing to %s outside a private network namespace "
                    "(give --announce-to); answering requests on %s:%u\n",
                    announce.announceTo.toLocal8Bit().constData(),
                    announce.bindAddress.toLocal8Bit().constData(), announce.port);
    std::printf("tervana-sim: %s listening on %s:%u\n", options.brick.name.constData(),
                options.address.toLocal8Bit().constData(), port.port());
    // Flushed because stdout to a pipe is fully buffered, and the process now sits in sigwait.
    std::fflush(stdout);

    int signal = 0;
    // The loop goes on only for SIGUSR1; any other signal in the set, or a sigwait failure, leads
    // to shutdown.
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1) {
        // Faults switched while the robot runs, as a test or the bench asks.
        QFile control(options.controlFile);
        if (options.controlFile.isEmpty() || !control.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tervana-sim: no control file to read\n");
            continue;
        }
        ControlPortFaults faults;
        BrickFaults brickFaults;
        // At most 4096 bytes of the control file are parsed, and a parse error leaves the current
        // faults in place.
        if (!SimOptions::ParseFaultList(QString::fromLocal8Bit(control.read(4096)), faults, brickFaults,
                                        error)) {
            std::fprintf(stderr, "tervana-sim: %s\n", error.toLocal8Bit().constData());
            continue;
        }
        // The new lists replace every fault, so kinds left out of the file are switched off.
        port.SetFaults(faults);
        brick.SetFaults(brickFaults);
        wireLog.Note(QStringLiteral("faults switched"));
        std::printf("tervana-sim: faults switched\n");
        std::fflush(stdout);
    }
    announcer.Stop();
    web.Stop();
    port.Stop();
    return 0;
}
