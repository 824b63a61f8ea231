/*
 * Turns command-line arguments into the simulator's settings. Parse walks the list once and fills
 * the brick, web page, announcement, control-port fault and brick fault settings held in
 * SimOptions; it stops at the first bad option and leaves a message in error. Each fault kind goes
 * through ParseFault, which adds that one kind to the settings it is given. ParseFaultList parses
 * a whole list into fresh settings and hands them back only when every kind parses. Usage returns
 * the help text describing the options Parse accepts.
 */
#include "tools/tervana-sim/SimOptions.h"

#include <QRegularExpression>

namespace {
// Accepts only text that toInt reads as a number within low and high, inclusive. On failure value
// is left untouched, so a caller's earlier number survives; "0" for a read interval (low 1) fails.
bool parseNumber(const QString& text, int low, int high, int& value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}
}

QString SimOptions::Usage()
{
    // The defaults quoted here are written out by hand, not read from the config structs' initial
    // values, so a changed default must be changed in both places.
    return QStringLiteral(
        "Usage: tervana-sim [options]\n"
        "A simulated Tervana module with its NXT brick, serving the control port.\n"
        "\n"
        "  --address A            address to listen on (default 127.0.0.1)\n"
        "  --port P               control port (default 2901)\n"
        "  --name NXTNAME         the brick's name (default NXT)\n"
        "  --teleop-program NAME  content of \"JRVConfig.txt\"; the brick also holds\n"
        "                         this program. Without it the file does not exist\n"
        "  --program NAME         another program the brick holds (repeatable)\n"
        "  --running NAME         a held program that runs at start\n"
        "  --restart-after MS     after the field stopped the program and has sent no\n"
        "                         control message for MS ms, the --running program is\n"
        "                         started again, as a team does by hand before its\n"
        "                         next match (default: never)\n"
        "  --battery MV           battery level in millivolts (default 8200)\n"
        "  --wire-log FILE        one line per received command: ms and hex bytes\n"
        "  --read-interval MS     read the control connection every MS ms instead of\n"
        "                         on each arrival; arrival times stay exact while MS\n"
        "                         is below the sender's period\n"
        "  --fault KIND           silent | delay:MS | split | double | close-after:N |\n"
        "                         start-error:STATUS | read-error:STATUS |\n"
        "                         battery:MV | link-delay:MS | loss:PERCENT |\n"
        "                         outage:MS (repeatable; STATUS a brick status\n"
        "                         byte such as 0x87)\n"
        "  --control FILE         on SIGUSR1, switch to the fault kinds listed in FILE\n"
        "                         (blank or line separated; empty or none: no fault)\n"
        "  --http-port N          port of the web pages (default 80)\n"
        "  --password PW          field password for exclusive use (default empty)\n"
        "  --held-by ADDR         another station holds exclusive use at start\n"
        "  --module-version V     module version text (default V2.10/2012-05-14)\n"
        "  --module-battery V     robot battery the module measures (default 12.100)\n"
        "  --usb-voltage V        module USB voltage (default 5.020)\n"
        "  --module-error TEXT    the module's last error text\n"
        "  --logo FILE            the team logo served (default: drawn from the name)\n"
        "  --http-fault KIND      silent | slow:MS | close | reset | refuse | frozen\n"
        "                         (refuse: no web server; frozen: figures never move;\n"
        "                         repeatable)\n"
        "  --status S             status line announced: A, Y, O, OL, E:HOLDER or\n"
        "                         U:HOLDER (default A)\n"
        "  --mac MAC              hardware address announced (default made from the name)\n"
        "  --announce-to ADDR     where announcements go (default 255.255.255.255,\n"
        "                         for a private network namespace)\n"
        "  --announce-interval MS between unprompted announcements (default 3000)\n"
        "  --discovery-address A  local address of the announcement socket (default\n"
        "                         --address; 0.0.0.0 hears broadcast requests)\n"
        "  --discovery-port P     discovery port (default 30303)\n"
        "  --no-announce          no announcements, no answers to requests\n"
        "  --idle-priority        run only when the processors have nothing else to\n"
        "                         do: robots simulated on the field PC itself then\n"
        "                         take no time from the program under test (the wire\n"
        "                         log keeps the kernel's arrival times)\n"
        "  --help                 this text\n");
}

// Settings not named keep the values already in the object. A repeated option overwrites its
// earlier value, except program names and fault kinds, which accumulate.
bool SimOptions::Parse(const QStringList& arguments, QString& error)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString option = arguments.at(i);
        // --help only sets a flag and parsing goes on, so a bad option after it still fails the
        // parse.
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            help = true;
            continue;
        }
        // Value-less flags must be matched before the value check below, or a trailing flag would
        // be reported as needing a value.
        if (option == QLatin1String("--no-announce")) {
            announce.enabled = false;
            continue;
        }
        if (option == QLatin1String("--idle-priority")) {
            idlePriority = true;
            continue;
        }
        // Every other option, known or not, takes the next argument as its value. An unknown
        // option in last place is therefore reported as needing a value rather than as unknown.
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        // The value is consumed even when it starts with "--", so "--name --port" names the brick
        // "--port".
        const QString value = arguments.at(++i);
        int number = 0;
        if (option == QLatin1String("--address")) {
            address = value;
        } else if (option == QLatin1String("--status")) {
            // The status is checked by Announcer's rule before it is stored; a bad status stops
            // the parse with the accepted forms listed.
            if (!Announcer::IsValidStatus(value.toLatin1())) {
                error = QStringLiteral("bad status: %1 (A, Y, O, OL, E:HOLDER or U:HOLDER)").arg(value);
                return false;
            }
            announce.status = value.toLatin1();
        } else if (option == QLatin1String("--mac")) {
            announce.mac = value.toLatin1();
        } else if (option == QLatin1String("--announce-to")) {
            announce.announceTo = value;
        } else if (option == QLatin1String("--announce-interval")) {
            // Bounded at both ends: an interval below 50 ms or above 600000 ms is rejected.
            if (!parseNumber(value, 50, 600000, number)) {
                error = QStringLiteral("bad announce interval: %1").arg(value);
                return false;
            }
            announce.intervalMs = number;
        } else if (option == QLatin1String("--discovery-address")) {
            announce.bindAddress = value;
        } else if (option == QLatin1String("--discovery-port")) {
            if (!parseNumber(value, 1, 65535, number)) {
                error = QStringLiteral("bad discovery port: %1").arg(value);
                return false;
            }
            announce.port = static_cast<quint16>(number);
        } else if (option == QLatin1String("--port")) {
            // A control port of 0 is accepted here, unlike the discovery port, which must be
            // between 1 and 65535.
            if (!parseNumber(value, 0, 65535, number)) {
                error = QStringLiteral("bad port: %1").arg(value);
                return false;
            }
            port = static_cast<quint16>(number);
        } else if (option == QLatin1String("--name")) {
            // toLatin1 turns characters outside Latin-1 into '?', as it does for every name and
            // program below.
            brick.name = value.toLatin1();
        } else if (option == QLatin1String("--teleop-program")) {
            // Creates the file JRVConfig.txt with the name as its content and also makes the name
            // startable. A second use overwrites the file, but both names stay startable.
            brick.files["JRVConfig.txt"] = value.toLatin1();
            brick.programs.insert(value.toLatin1());
        } else if (option == QLatin1String("--program")) {
            brick.programs.insert(value.toLatin1());
        } else if (option == QLatin1String("--running")) {
            // The running program is also added to the startable set, so the brick can start it
            // again after a stop.
            brick.programs.insert(value.toLatin1());
            brick.running = value.toLatin1();
        } else if (option == QLatin1String("--restart-after")) {
            // The range starts at 1, so the default of 0 (never restart) can only be had by
            // leaving the option out.
            if (!parseNumber(value, 1, 3600000, number)) {
                error = QStringLiteral("bad restart time: %1").arg(value);
                return false;
            }
            brick.restartAfterMs = number;
        } else if (option == QLatin1String("--battery")) {
            if (!parseNumber(value, 0, 65535, number)) {
                error = QStringLiteral("bad battery level: %1").arg(value);
                return false;
            }
            // 0 mV is accepted for the configured level, whereas the battery fault refuses 0,
            // because 0 there means no override.
            brick.batteryMv = static_cast<quint16>(number);
        } else if (option == QLatin1String("--wire-log")) {
            wireLog = value;
        } else if (option == QLatin1String("--read-interval")) {
            if (!parseNumber(value, 1, 1000, number)) {
                error = QStringLiteral("bad read interval: %1").arg(value);
                return false;
            }
            readIntervalMs = number;
        } else if (option == QLatin1String("--http-port")) {
            if (!parseNumber(value, 0, 65535, number)) {
                error = QStringLiteral("bad http port: %1").arg(value);
                return false;
            }
            httpPort = static_cast<quint16>(number);
            // Records that a port was given, even one equal to the default.
            httpPortGiven = true;
        } else if (option == QLatin1String("--password")) {
            web.password = value.toLatin1();
        } else if (option == QLatin1String("--held-by")) {
            web.heldBy = value;
        } else if (option == QLatin1String("--module-version")) {
            web.version = value;
        } else if (option == QLatin1String("--module-battery")) {
            web.batteryVoltage = value;
        } else if (option == QLatin1String("--usb-voltage")) {
            web.usbVoltage = value;
        } else if (option == QLatin1String("--module-error")) {
            web.lastError = value;
        } else if (option == QLatin1String("--logo")) {
            logoFile = value;
        } else if (option == QLatin1String("--http-fault")) {
            if (value == QLatin1String("silent")) {
                httpFaults.silent = true;
            } else if (value == QLatin1String("close")) {
                httpFaults.close = true;
            } else if (value == QLatin1String("reset")) {
                httpFaults.reset = true;
            } else if (value == QLatin1String("refuse")) {
                // refuse sets no socket fault; it turns the web server off. frozen goes to the
                // page settings rather than the socket faults.
                httpOff = true;
            } else if (value == QLatin1String("frozen")) {
                web.frozen = true;
            } else if (value.startsWith(QLatin1String("slow:"))
                       && parseNumber(value.mid(5), 1, 600000, number)) {
                // A slow value outside 1 to 600000, or not a number, falls through to the unknown
                // fault error.
                httpFaults.slowMs = number;
            } else {
                error = QStringLiteral("unknown http fault: %1").arg(value);
                return false;
            }
        } else if (option == QLatin1String("--fault")) {
            // Each --fault adds to the faults gathered so far, and "none" clears them, so "--fault
            // split --fault none" ends with no fault.
            if (!ParseFault(value, faults, brickFaults, error))
                return false;
        } else if (option == QLatin1String("--control")) {
            controlFile = value;
        } else {
            error = QStringLiteral("unknown option: %1").arg(option);
            return false;
        }
    }
    return true;
}

// "none" resets both settings to their defaults; any other kind sets its own field and leaves the
// rest. A kind whose number is missing or out of range matches no branch and is reported as an
// unknown fault.
bool SimOptions::ParseFault(const QString& value, ControlPortFaults& faults, BrickFaults& brick,
                            QString& error)
{
    int number = 0;
    // toUInt with base 0 reads decimal, 0x hex or leading-zero octal, so 0x87 and 135 give the
    // same status. 0 is refused because it means as the brick would, and so is anything above 255.
    // out is written only on success, which is why the start-error and read-error branches have
    // empty bodies.
    auto status = [&value](qsizetype from, quint8& out) {
        bool ok = false;
        const uint v = value.mid(from).toUInt(&ok, 0);
        if (!ok || v == 0 || v > 0xFF)
            return false;
        out = static_cast<quint8>(v);
        return true;
    };
    if (value == QLatin1String("none")) {
        faults = {};
        brick = {};
    } else if (value == QLatin1String("silent")) {
        faults.silent = true;
    } else if (value == QLatin1String("split")) {
        faults.split = true;
    } else if (value == QLatin1String("double")) {
        faults.doubled = true;
    } else if (value.startsWith(QLatin1String("delay:"))
               && parseNumber(value.mid(6), 1, 600000, number)) {
        // delay, outage and slow each accept at most 600000 ms, while link-delay below stops at
        // 60000.
        faults.delayMs = number;
    } else if (value.startsWith(QLatin1String("close-after:"))
               && parseNumber(value.mid(12), 1, 1000000, number)) {
        // close-after counts from 1 to 1000000; 0 is refused because it would mean no fault.
        faults.closeAfter = number;
    } else if (value.startsWith(QLatin1String("start-error:")) && status(12, brick.startStatus)) {
    } else if (value.startsWith(QLatin1String("read-error:")) && status(11, brick.readStatus)) {
    } else if (value.startsWith(QLatin1String("link-delay:"))
               && parseNumber(value.mid(11), 1, 60000, number)) {
        faults.linkDelayMs = number;
    } else if (value.startsWith(QLatin1String("loss:")) && parseNumber(value.mid(5), 1, 100, number)) {
        // Loss is a percentage from 1 to 100; 100 is accepted.
        faults.lossPercent = number;
    } else if (value.startsWith(QLatin1String("outage:")) && parseNumber(value.mid(7), 1, 600000, number)) {
        faults.outageMs = number;
    } else if (value.startsWith(QLatin1String("battery:"))
               && parseNumber(value.mid(8), 1, 65535, number)) {
        // Overrides the configured battery reading from 1 to 65535 mV. 0 is left out because
        // BrickFaults treats it as no override.
        brick.batteryMv = static_cast<quint16>(number);
    } else {
        // Reached both by unknown names and by known prefixes with bad numbers, such as "delay:0".
        error = QStringLiteral("unknown fault: %1").arg(value);
        return false;
    }
    return true;
}

// Splits on any run of whitespace and skips empty parts, so kinds may be blank or line separated,
// and empty text yields no faults. The error names the first bad kind.
bool SimOptions::ParseFaultList(const QString& text, ControlPortFaults& faults, BrickFaults& brick,
                                QString& error)
{
    ControlPortFaults port;
    BrickFaults bricks;
    for (const QString& kind : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (!ParseFault(kind, port, bricks, error))
            return false;
    // Fresh locals are copied out only after every kind parsed, so a bad list leaves faults and
    // brick as they were.
    faults = port;
    brick = bricks;
    return true;
}
