/*
 * Checks the StatusHelp table from three sides: each status string id it names has an entry, the
 * user guide has a matching table row for each entry, and sample status lines and multi-line texts
 * map through ForLine and Tooltip to the right entries. The guide is read from docs/guide.md under
 * the source directory given by an environment variable.
 */
#include "fcs/link/StatusHelp.h"

#include "fcs/resources/StringTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QString guideText()
{
    QFile file(qEnvironmentVariable("TERVANA_SOURCE_DIR") + QStringLiteral("/docs/guide.md"));
    // An unreadable guide yields an empty string; the guide test then fails once on that, not once
    // for every row.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The guide's table row for an entry, as a failure message prints it.
QString expectedRow(const StatusHelp::Entry& entry)
{
    // Builds the exact row text, so a failure message shows a row that can be pasted into the
    // guide.
    return QStringLiteral("| %1 | %2 | %3 |")
        .arg(StatusHelp::GuideForm(entry), entry.meaning, entry.remedy);
}

TEST(StatusHelp, EveryPositionTextHasAnEntry)
{
    for (int id : StatusHelp::StatusStringIds()) {
        // Each id from StatusStringIds must equal the stringId of some Table entry; the failure
        // shows the string's text.
        const bool known = std::any_of(StatusHelp::Table().begin(), StatusHelp::Table().end(),
                                       [id](const StatusHelp::Entry& e) { return e.stringId == id; });
        EXPECT_TRUE(known) << "no meaning and remedy for string " << id << ": "
                           << Str(id).toStdString();
    }
}

TEST(StatusHelp, TheGuideHasEveryEntryAsItsOwnRow)
{
    const QString guide = guideText();
    ASSERT_FALSE(guide.isEmpty()) << "docs/guide.md not found under TERVANA_SOURCE_DIR";
    const QStringList lines = guide.split(QLatin1Char('\n'));
    for (const StatusHelp::Entry& entry : StatusHelp::Table()) {
        const QString form = StatusHelp::GuideForm(entry);
        // A line matches when, once escapes are removed, splitting on '|' gives at least five
        // cells and the trimmed middle three equal form, meaning and remedy; the first and last
        // cells are the empty text outside the bars.
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            // Markdown escapes ("\*\*Disabled\*\*") are the guide's, not the text's.
            static const QRegularExpression escape(QStringLiteral("\\\\([*_`|\\\\])"));
            // Unescaping turns "\*\*Disabled\*\*" into "**Disabled**", so the cell compares equal
            // to the entry's form.
            const QStringList cells = QString(line).replace(escape, QStringLiteral("\\1")).split(QLatin1Char('|'));
            return cells.size() >= 5 && cells[1].trimmed() == form
                   && cells[2].trimmed() == entry.meaning && cells[3].trimmed() == entry.remedy;
        });
        EXPECT_TRUE(found) << "docs/guide.md lacks the row\n" << expectedRow(entry).toStdString();
    }
}

TEST(StatusHelp, LinesFindTheirEntry)
{
    struct Case {
        QString line;
        int stringId;
        QString literal;
    };
    const Case cases[] = {
        {QStringLiteral("Can't Find 1234"), 2104, {}},
        {QStringLiteral("1234 at 10.0.0.12 is OFF or Firewalled"), 2105, {}},
        {QStringLiteral("Multiple matches for 1234.  Use Choose button."), 2102, {}},
        {QStringLiteral("1234 is announced from 10.77.0.11 and 10.77.0.15.  Use Choose button."), 2144, {}},
        {QStringLiteral("Also announced from 10.77.0.15"), 2145, {}},
        {QStringLiteral("**Disabled**"), 2106, {}},
        {QStringLiteral("Disabled"), 2119, {}},
        {QStringLiteral("2 Lost Joysticks"), 2112, {}},
        {QStringLiteral("Invalid Password"), 0, QStringLiteral("Invalid Password")},
        {QStringLiteral("Send Fail: 104"), 258, {}},
    };
    for (const Case& c : cases) {
        const StatusHelp::Entry* entry = StatusHelp::ForLine(c.line);
        ASSERT_NE(entry, nullptr) << c.line.toStdString();
        EXPECT_EQ(entry->stringId, c.stringId) << c.line.toStdString();
        EXPECT_EQ(entry->literal, c.literal) << c.line.toStdString();
    }
    // A line no entry knows gives nullptr rather than a nearest guess.
    EXPECT_EQ(StatusHelp::ForLine(QStringLiteral("something a module made up")), nullptr);
}

TEST(StatusHelp, TooltipExplainsEveryLineOnce)
{
    // Lines are separated by CR LF, as the status texts in the team entry tests are.
    const QString status = QStringLiteral("**Disabled**\r\nNXT: 7.200V (LOW)\r\nBatt: 11.900V");
    const QString tip = StatusHelp::Tooltip(status);
    auto meaningOf = [](int id) {
        for (const StatusHelp::Entry& e : StatusHelp::Table())
            if (e.stringId == id)
                return e.meaning;
        return QString();
    };
    for (int id : {2106, 2114, 2115, 2117})
        EXPECT_TRUE(tip.contains(meaningOf(id))) << id;
    // "Disabled" inside "**Disabled**" is the E-Stop, not the match-log note.
    EXPECT_FALSE(tip.contains(meaningOf(2119)));
    // The E-Stop meaning appears exactly once, even though two of the lines could match it.
    EXPECT_EQ(tip.count(meaningOf(2106)), 1);
    EXPECT_TRUE(StatusHelp::Tooltip(QStringLiteral("nothing known")).isEmpty());
}

}
