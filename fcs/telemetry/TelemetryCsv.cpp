/*
 * Converts telemetry rows to and from comma-separated text with a fixed column order, quoting text
 * fields only when they need it. line writes one row as UTF-8 ending in CRLF, and header names the
 * same columns in the same order. parse undoes line and returns nothing for any line whose field
 * count, phase, position or link name does not match, which is how the header row and broken lines
 * are skipped. readRows gives parse one file line at a time and keeps the rows that parse, in file
 * order.
 */
#include "fcs/telemetry/TelemetryCsv.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The order here must match the fields built in line and the indexes read in parse; header writes
// these names as they stand.
const char* const kColumns[] = {"time_s", "phase", "position", "team", "kind", "link",
                                "brick_mv", "module_mv", "round_trip_ms", "sent", "lost",
                                "unanswered", "late", "stop", "program", "event"};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Quotes only when the text holds a comma, quote or LF, doubling each inner quote: a"b,c is
// written as "a""b,c".
QString quoted(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Splits at commas outside quotes; inside quotes a doubled quote gives one quote and a single
// quote ends the quoting. The last field is always appended, so an empty line gives one empty
// field and "a," gives two.
QStringList splitLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// Finds a phase by comparing the name TelemetryPhaseName gives for each value up to MatchOver, so
// reading accepts the names writing produced.
std::optional<MatchPhase> phaseNamed(const QString& name)
{
    for (int p = 0; p <= static_cast<int>(MatchPhase::MatchOver); ++p)
        if (TelemetryPhaseName(static_cast<MatchPhase>(p)) == name)
            return static_cast<MatchPhase>(p);
    return std::nullopt;
}

// Only these three link states can be read back; any other name rejects the row.
std::optional<LinkState> linkNamed(const QString& name)
{
    for (LinkState l : {LinkState::Linked, LinkState::Failed, LinkState::Frozen})
        if (TelemetryLinkName(l) == name)
            return l;
    return std::nullopt;
}
}

namespace TelemetryCsv {
QByteArray header()
{
    QByteArray h;
    for (int i = 0; i < kColumnCount; ++i) {
        if (i)
            h += ',';
        h += kColumns[i];
    }
    return h + "\r\n";
}

// Time is written in seconds with three decimals, so 12345 ms becomes 12.345. Event rows leave the
// four counter columns empty, and a negative round trip leaves its column empty.
QByteArray line(const TelemetryRow& row)
{
    const QStringList fields{
        QString::number(row.matchMs / 1000.0, 'f', 3),
        TelemetryPhaseName(row.phase),
        TelemetryPositionName(row.position),
        quoted(row.team),
        row.kind == TelemetryRow::Kind::Event ? QStringLiteral("event") : QStringLiteral("second"),
        TelemetryLinkName(row.link),
        QString::number(row.brickBatteryMv),
        QString::number(row.moduleBatteryMv),
        row.roundTripMs < 0 ? QString() : QString::number(row.roundTripMs),
        row.kind == TelemetryRow::Kind::Event ? QString() : QString::number(row.sent),
        row.kind == TelemetryRow::Kind::Event ? QString() : QString::number(row.lost),
        row.kind == TelemetryRow::Kind::Event ? QString() : QString::number(row.unanswered),
        row.kind == TelemetryRow::Kind::Event ? QString() : QString::number(row.late),
        row.stopFlag ? QStringLiteral("1") : QStringLiteral("0"),
        row.programRunning ? QStringLiteral("1") : QStringLiteral("0"),
        quoted(row.event),
    };
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

std::optional<TelemetryRow> parse(const QString& text)
{
    QString trimmed = text;
    // readRows passes lines with their line ends still on, so they are cut here before splitting.
    while (trimmed.endsWith(QLatin1Char('\n')) || trimmed.endsWith(QLatin1Char('\r')))
        trimmed.chop(1);
    const QStringList f = splitLine(trimmed);
    if (f.size() != kColumnCount)
        return std::nullopt;
    bool ok = false;
    TelemetryRow row;
    // Seconds go back to rounded milliseconds: "12.345" gives 12345.
    row.matchMs = qRound(f[0].toDouble(&ok) * 1000.0);
    if (!ok)
        return std::nullopt;
    const auto phase = phaseNamed(f[1]);
    const auto link = linkNamed(f[5]);
    // Stays -1 when no position name matches, which rejects the row below.
    row.position = -1;
    for (int p = 0; p < 4; ++p)
        if (TelemetryPositionName(p) == f[2])
            row.position = p;
    if (!phase || !link || row.position < 0)
        return std::nullopt;
    row.phase = *phase;
    row.link = *link;
    row.team = f[3];
    // Any kind other than "event" reads as a sample.
    row.kind = f[4] == QLatin1String("event") ? TelemetryRow::Kind::Event : TelemetryRow::Kind::Sample;
    // A number field that does not parse, such as the empty counters of an event row, reads as 0.
    row.brickBatteryMv = f[6].toInt();
    row.moduleBatteryMv = f[7].toInt();
    // An empty field becomes -1, the value line writes as empty.
    row.roundTripMs = f[8].isEmpty() ? -1 : f[8].toInt();
    row.sent = f[9].toInt();
    row.lost = f[10].toInt();
    row.unanswered = f[11].toInt();
    row.late = f[12].toInt();
    row.stopFlag = f[13] == QLatin1String("1");
    row.programRunning = f[14] == QLatin1String("1");
    row.event = f[15];
    return row;
}

std::vector<TelemetryRow> readRows(const QString& path)
{
    std::vector<TelemetryRow> rows;
    // A regular file only: opening a pipe to read would wait for a writer.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return rows;
    // Lines that are not rows, the header among them, return nothing from parse and are passed
    // over.
    while (!file.atEnd())
        if (auto row = parse(QString::fromUtf8(file.readLine())))
            rows.push_back(std::move(*row));
    return rows;
}
}
