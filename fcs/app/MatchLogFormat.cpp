#include "fcs/app/MatchLog.h"

#include "fcs/resources/StringTable.h"
#include "platform/TimeFormat.h"

#include <QDateTime>
#include <QRegularExpression>

// The match log's columns and how its two files show them.

namespace {
constexpr int kRedTeam1 = 231;

MatchLogCell text(const QString& value) { return {true, value}; }
MatchLogCell number(qint64 value) { return {false, QString::number(value)}; }

QString volts(qint32 millivolts)
{
    return QString::asprintf("%.3fV", millivolts / 1000.0);
}

// A band counter's growth during the match: the final reading when the link
// stored one, otherwise the value read now.
qint64 bandGrowth(const MatchLogRow& row, int band)
{
    const qint32 end = row.stats[static_cast<size_t>(MatchLogRow::CounterEnd0 + 2 * band)];
    const qint32 start = row.stats[static_cast<size_t>(MatchLogRow::CounterStart0 + 2 * band)];
    const qint32 now = row.current[static_cast<size_t>(MatchLogRow::Counter0 + band)];
    return qint64(end != start ? end : now) - start;
}
}

namespace MatchLogFormat {

QString CsvHeader()
{
    return QStringLiteral(
        "\"Match#\",\"Time\",\"Autonomous\",\"Teleop\",\"Status\",\"Team #\",\"Team Position\","
        "\"Joystick Sent\",\"Joystick Lost\",\"Joystick Disc\",\"NXT Disconnects\","
        "\"NXT Volt Start\",\"NXT Volt End\",\"Robot Volt Start\",\"Robot Volt End\","
        "\"Teleop Name\",\"Initial Program\",\"Notes\",\"Freq NXT Volt Critical\","
        "\"Freq NXT Volt Error\",\"Freq NXT Volt Warn\",\"Freq NXT Volt Safe\","
        "\"NXT Volt Min\",\"NXT Volt Max\"\n");
}

MatchLogCell JoystickDiscCell(qint32 lostJoysticks)
{
    if (lostJoysticks == 0)
        return number(0);
    // Ticks of about 33 ms to seconds, rounded; unsigned as the counter has always been read.
    const quint32 seconds = (static_cast<quint32>(lostJoysticks) + 15u) / 33u;
    return text(QString::asprintf("%02u:%02u", seconds / 60u, seconds % 60u));
}

QList<MatchLogCell> Cells(const MatchLogRow& row)
{
    using R = MatchLogRow;
    const auto stat = [&row](R::Stat s) { return row.stats[static_cast<size_t>(s)]; };
    const auto current = [&row](R::Current c) { return row.current[static_cast<size_t>(c)]; };
    const QString position =
        row.position >= 0 && row.position < 4 ? Str(kRedTeam1 + row.position) : QString();
    // A replay's rows say so first: three sets of one match's rows must not
    // read as one match. Then how a halted match was halted.
    QString said;
    if (row.record.replay > 0)
        said += FormatMessage(5108, {row.record.replay}) + QStringLiteral(" - ");
    if (!row.record.haltText.isEmpty())
        said += row.record.haltText + QStringLiteral(" - ");
    const QString notes = said
                          + QString::asprintf("P%d.%d F%d.%d S", row.protocolMajor, row.protocolMinor,
                                              row.firmwareMajor, row.firmwareMinor)
                          + row.moduleVersionText + QLatin1Char(' ') + row.notes;
    const QDateTime started = QDateTime::fromSecsSinceEpoch(row.record.startTime);

    return {
        text(row.record.matchName),
        text(FormatLocalTime("%d-%b-%Y %I:%M:%S %p", started)),
        text(row.record.autonomousText),
        text(row.record.teleopText),
        text(row.record.statusText),
        text(row.team),
        text(position),
        number(stat(R::MessagesSent)),
        number(stat(R::LostDuringMatch)),
        JoystickDiscCell(stat(R::LostJoysticks)),
        number(stat(R::Reconnects)),
        text(volts(stat(R::StartNxtMv))),
        text(volts(stat(R::EndNxtMv))),
        text(volts(stat(R::StartModuleMv))),
        text(volts(stat(R::EndModuleMv))),
        text(row.teleopProgram),
        text(row.initialProgram),
        text(notes),
        text(QString::number(qint64(current(R::Counter0)) - stat(R::CounterStart0))),
        text(QString::number(bandGrowth(row, 1))),
        text(QString::number(bandGrowth(row, 2))),
        text(QString::number(bandGrowth(row, 3))),
        text(volts(current(R::Voltage16))),
        text(volts(current(R::Voltage17))),
    };
}

namespace {
// A spreadsheet runs a cell that starts with one of these as a formula, even
// a quoted one; plain numbers with a sign are only numbers.
bool startsLikeFormula(const QString& value)
{
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+(\\.[0-9]+)?\\z"));
    return !value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value[0])
           && !number.match(value).hasMatch();
}
}

QString CsvText(const QString& value)
{
    // A program name or note from a robot must never run when the log is opened:
    // the apostrophe makes the spreadsheet show such a cell as text.
    QString quoted = startsLikeFormula(value) ? QLatin1Char('\'') + value : value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString HtmlText(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

QString CsvLine(const MatchLogRow& row)
{
    QString line;
    const QList<MatchLogCell> cells = Cells(row);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += cells[i].isText ? CsvText(cells[i].value) : cells[i].value;
    }
    return line + QLatin1Char('\n');
}

QString HtmlLine(const MatchLogRow& row)
{
    QString line = QStringLiteral("<table><tr>");
    for (const MatchLogCell& cell : Cells(row))
        line += QLatin1String("<td>") + (cell.isText ? HtmlText(cell.value) : cell.value)
                + QLatin1String("</td>");
    return line + QStringLiteral("</tr></table>\n");
}

}
