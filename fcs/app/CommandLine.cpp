#include "fcs/app/CommandLine.h"

#include "fcs/monitor/MonitorAddress.h"

#include <arpa/inet.h>
#include <cstdio>

namespace {
// "--name VALUE" or "--name=VALUE"; false when the argument is another one.
bool takeValue(const QStringList& arguments, qsizetype& i, const QString& name, QString& value,
               bool& missing)
{
    const QString& argument = arguments[i];
    missing = false;
    if (argument == name) {
        if (i + 1 >= arguments.size()) {
            missing = true;
            return true;
        }
        value = arguments[++i];
        return true;
    }
    if (argument.startsWith(name + QLatin1Char('='))) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    return false;
}

bool isDottedAddress(const QString& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

// A comma list of dotted IPv4 addresses; bad items are reported and left out.
QStringList addressList(const QString& option, const QString& value, QStringList& problems)
{
    QStringList out;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (isDottedAddress(address))
            out << address;
        else
            problems << QStringLiteral("%1: \"%2\" is not an IPv4 address; ignored").arg(option, address);
    }
    return out;
}
}

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    CommandLine line;
    const QString listen = QStringLiteral("--field-listen");
    const QString request = QStringLiteral("--field-request");
    const QString httpPort = QStringLiteral("--module-http-port");
    const QString monitor = QStringLiteral("--monitor");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--matches") && i + 1 < arguments.size()) {
            line.matchesFile = arguments[++i];
            continue;
        }
        if (argument.startsWith(QLatin1String("--matches="))) {
            line.matchesFile = argument.mid(10);
            continue;
        }
        QString value;
        bool missing = false;
        bool taken = false;
        for (const QString* option : {&listen, &request, &httpPort, &monitor}) {
            if (!takeValue(arguments, i, *option, value, missing))
                continue;
            taken = true;
            if (missing) {
                line.problems << QStringLiteral("%1 needs a value; ignored").arg(*option);
            } else if (option == &listen) {
                line.fieldListen << addressList(listen, value, line.problems);
            } else if (option == &request) {
                line.fieldRequest << addressList(request, value, line.problems);
            } else if (option == &monitor) {
                QString error;
                const MonitorAddress where = MonitorAddress::Parse(value, error);
                if (error.isEmpty())
                    line.monitorAddress = where.toString();
                else
                    line.problems << QStringLiteral("%1: %2; the field monitor stays off").arg(monitor, error);
            } else {
                bool ok = false;
                const uint port = value.toUInt(&ok);
                if (ok && port >= 1 && port <= 65535)
                    line.moduleHttpPort = static_cast<quint16>(port);
                else
                    line.problems << QStringLiteral("%1: \"%2\" is not a port from 1 to 65535; "
                                                    "the modules' pages stay on port %3")
                                         .arg(httpPort, value)
                                         .arg(line.moduleHttpPort);
            }
            break;
        }
        if (taken)
            continue;
        QString parameter = argument;
        if (parameter.startsWith(QLatin1Char('/')) || parameter.startsWith(QLatin1Char('-')))
            parameter.remove(0, 1);
        if (parameter.compare(QLatin1String("FakeNXT"), Qt::CaseInsensitive) == 0)
            line.fakeNxt = true;
    }
    for (const QString& problem : line.problems)
        std::fprintf(stderr, "tervofcs: %s\n", problem.toLocal8Bit().constData());
    return line;
}
