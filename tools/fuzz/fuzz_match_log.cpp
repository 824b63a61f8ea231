// The match log's rows with texts a robot or a match file supplied: the
// program names from the brick, the notes, the team and match texts. The HTML
// row must hold only its own markup, the CSV row must read back cell for
// cell, and no CSV cell may start a spreadsheet formula.
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/app/MatchLog.h"
#include "platform/Text8.h"

#include <QRegularExpression>
#include <cstring>

namespace {

// The HTML row split into its cells, undoing the escaping; false when the row
// holds markup of its own or an entity the escaping does not make.
bool htmlCells(const QString& line, QStringList& cells)
{
    const QString head = QStringLiteral("<table><tr>");
    const QString tail = QStringLiteral("</tr></table>\n");
    if (!line.startsWith(head) || !line.endsWith(tail))
        return false;
    QStringView rest = QStringView(line).mid(head.size(), line.size() - head.size() - tail.size());
    while (!rest.isEmpty()) {
        if (!rest.startsWith(QLatin1String("<td>")))
            return false;
        rest = rest.mid(4);
        const qsizetype end = rest.indexOf(QLatin1String("</td>"));
        if (end < 0)
            return false;
        const QStringView cell = rest.left(end);
        if (cell.contains(QLatin1Char('<')) || cell.contains(QLatin1Char('>')) || cell.contains(QLatin1Char('"')))
            return false;
        QString text;
        for (qsizetype i = 0; i < cell.size(); ++i) {
            if (cell[i] != QLatin1Char('&')) {
                text += cell[i];
                continue;
            }
            static const char* const entities[][2] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
            bool known = false;
            for (const auto& entity : entities) {
                if (cell.mid(i).startsWith(QLatin1String(entity[0]))) {
                    text += QLatin1String(entity[1]);
                    i += static_cast<qsizetype>(std::strlen(entity[0])) - 1;
                    known = true;
                    break;
                }
            }
            if (!known)
                return false;
        }
        cells << text;
        rest = rest.mid(end + 5);
    }
    return true;
}

// The CSV row read back as a spreadsheet would; false when it does not parse.
bool csvCells(const QString& line, QStringList& cells, QList<bool>& quoted)
{
    if (!line.endsWith(QLatin1Char('\n')))
        return false;
    const QStringView body = QStringView(line).chopped(1);
    qsizetype i = 0;
    for (;;) {
        QString cell;
        const bool isQuoted = i < body.size() && body[i] == QLatin1Char('"');
        if (isQuoted) {
            ++i;
            for (;;) {
                if (i >= body.size())
                    return false;
                if (body[i] == QLatin1Char('"')) {
                    if (i + 1 < body.size() && body[i + 1] == QLatin1Char('"')) {
                        cell += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += body[i++];
            }
        } else {
            while (i < body.size() && body[i] != QLatin1Char(','))
                cell += body[i++];
        }
        cells << cell;
        quoted << isQuoted;
        if (i == body.size())
            return true;
        if (body[i] != QLatin1Char(','))
            return false;
        ++i;
    }
}

bool startsFormula(const QString& cell)
{
    return !cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell[0]);
}

// A plain decimal number: a spreadsheet reads it as a number even with a sign.
bool isPlainNumber(const QString& cell)
{
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+(\\.[0-9]+)?\\z"));
    return number.match(cell).hasMatch();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MatchLogRow row;
    row.position = Fuzz::takeByte(data, size) % 5;
    for (qint32& stat : row.stats)
        stat = static_cast<qint32>(Fuzz::takeByte(data, size) * 0x01010101u - 0x7f000000u);
    // The texts, separated by NUL bytes, as 8-bit text from the wire or a file.
    QString* const texts[] = {&row.record.matchName, &row.record.autonomousText, &row.record.teleopText,
                              &row.record.statusText, &row.team, &row.teleopProgram,
                              &row.initialProgram, &row.moduleVersionText, &row.notes};
    const QList<QByteArray> parts = Fuzz::bytesOf(data, size).split('\0');
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(texts)); ++i)
        *texts[i] = Text8::decode(parts[i]);

    const QList<MatchLogCell> cells = MatchLogFormat::Cells(row);
    QStringList html;
    FUZZ_CHECK(htmlCells(MatchLogFormat::HtmlLine(row), html));
    FUZZ_CHECK(html.size() == cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        FUZZ_CHECK(html[i] == cells[i].value);

    QStringList csv;
    QList<bool> quoted;
    FUZZ_CHECK(csvCells(MatchLogFormat::CsvLine(row), csv, quoted));
    FUZZ_CHECK(csv.size() == cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        FUZZ_CHECK(quoted[i] == cells[i].isText);
        FUZZ_CHECK(!startsFormula(csv[i]) || isPlainNumber(csv[i]));
        // A neutralised cell keeps its text after the mark.
        FUZZ_CHECK(csv[i] == cells[i].value || csv[i] == QLatin1Char('\'') + cells[i].value);
    }
    return 0;
}
