/*
 * Parses the program's arguments in one pass. Each argument is tried against five options that
 * take a value; a match consumes its value, which may be the next argument, checks it, and adds to
 * errors when the value is bad or missing. An argument no option takes is tested for the FakeNXT
 * switch, and a leftover word starting with "--" becomes a warning. Repeated address options
 * accumulate, while a repeated file, port or monitor option keeps its last good value.
 */
#include "fcs/app/CommandLine.h"

#include "fcs/monitor/MonitorAddress.h"

#include <arpa/inet.h>

namespace {
const QString kMatches = QStringLiteral("--matches");
const QString kListen = QStringLiteral("--field-listen");
const QString kRequest = QStringLiteral("--field-request");
const QString kHttpPort = QStringLiteral("--module-http-port");
const QString kMonitor = QStringLiteral("--monitor");

// "--name VALUE" or "--name=VALUE"; false when the argument is another one.
// A following argument that is itself an option is no value.
bool takeValue(const QStringList& arguments, qsizetype& i, const QString& name, QString& value,
               bool& missing)
{
    const QString& argument = arguments[i];
    missing = false;
    if (argument == name) {
        // When the option is last, or the next argument starts with "--", the option still counts
        // as taken, so the caller reports a missing value rather than an unknown option. Since i
        // is not advanced, the next argument is then parsed in its own right.
        if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--"))) {
            missing = true;
            return true;
        }
        value = arguments[++i];
        return true;
    }
    // The "=" is required, so "--matchesX" does not match "--matches"; "--matches=" yields an
    // empty value that counts as missing.
    if (argument.startsWith(name + QLatin1Char('='))) {
        value = argument.mid(name.size() + 1);
        missing = value.isEmpty();
        return true;
    }
    return false;
}

bool isDottedAddress(const QString& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

// A comma list of dotted IPv4 addresses; every bad item is an error.
QStringList addressList(const QString& option, const QString& value, QStringList& errors)
{
    QStringList out;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (isDottedAddress(address))
            out << address;
        else
            errors << QStringLiteral("%1: \"%2\" is not an IPv4 address such as 10.0.0.2").arg(option, address);
    }
    // Only a value of nothing but commas and spaces, such as " , ", gets this error; a list whose
    // items are all bad already has one error per item.
    if (out.isEmpty() && value.trimmed().remove(QLatin1Char(',')).isEmpty())
        errors << QStringLiteral("%1 needs at least one IPv4 address").arg(option);
    return out;
}
}

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    CommandLine line;
    // Starts at 1 because argument 0 is the program itself; takeValue may also advance i past a
    // value it consumed.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString value;
        bool missing = false;
        bool taken = false;
        // Options are compared by address so the branches below know which one matched; the first
        // match ends the search.
        for (const QString* option : {&kMatches, &kListen, &kRequest, &kHttpPort, &kMonitor}) {
            if (!takeValue(arguments, i, *option, value, missing))
                continue;
            taken = true;
            if (missing) {
                line.errors << QStringLiteral("%1 needs a value").arg(*option);
            } else if (option == &kMatches) {
                line.matchesFile = value;
            } else if (option == &kListen) {
                line.fieldListen << addressList(kListen, value, line.errors);
            } else if (option == &kRequest) {
                line.fieldRequest << addressList(kRequest, value, line.errors);
            } else if (option == &kMonitor) {
                QString error;
                const MonitorAddress where = MonitorAddress::Parse(value, error);
                if (error.isEmpty())
                    line.monitorAddress = where.toString();
                else
                    line.errors << QStringLiteral("%1: %2").arg(kMonitor, error);
            } else {
                bool ok = false;
                // toUInt rejects non-numeric text, and the range check rejects 0 and anything
                // above 65535: "8080" is kept, while "70000" is reported.
                const uint port = value.toUInt(&ok);
                if (ok && port >= 1 && port <= 65535)
                    line.moduleHttpPort = static_cast<quint16>(port);
                else
                    line.errors << QStringLiteral("%1: \"%2\" is not a port from 1 to 65535").arg(kHttpPort, value);
            }
            break;
        }
        if (taken)
            continue;
        QString parameter = argument;
        // Only one leading slash or dash is removed, so "/fakenxt" and "-FakeNXT" match.
        // "--FakeNXT" does not match, and because it starts with "--" it draws a warning.
        if (parameter.startsWith(QLatin1Char('/')) || parameter.startsWith(QLatin1Char('-')))
            parameter.remove(0, 1);
        if (parameter.compare(QLatin1String("FakeNXT"), Qt::CaseInsensitive) == 0)
            line.fakeNxt = true;
        else if (argument.startsWith(QLatin1String("--")))
            line.warnings << QStringLiteral("%1 is not an option of tervofcs (see --help); ignored")
                                 .arg(argument.section(QLatin1Char('='), 0, 0));
    }
    return line;
}
