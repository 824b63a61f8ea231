/*
 * Explains each line of a position's status text using one fixed table of entries, each either a
 * string-table number or a literal text, with a meaning and a remedy. Each entry's text becomes a
 * regular expression whose fixed parts match literally and whose placeholders match anything.
 * fixedLength ranks entries so that the more specific text wins. ForLine finds the single entry a
 * whole line is, Tooltip collects meanings and remedies for every known text found inside each
 * line, and GuideForm prints an entry's text with its placeholders shown as an ellipsis. The table
 * is built once, on first use, and shared by all of them.
 */
#include "fcs/link/StatusHelp.h"

#include "fcs/resources/StringTable.h"

#include <QRegularExpression>
#include <algorithm>

namespace StatusHelp {
namespace {

const QRegularExpression& placeholderPattern()
{
    // A placeholder is a percent sign and one digit, optionally followed by text between two
    // exclamation marks, which is taken with it. It is compiled once as a function-local static,
    // so every caller reuses the same pattern.
    static const QRegularExpression pattern(QStringLiteral("%(\\d)(?:![^!]*!)?"));
    return pattern;
}

QString textOf(const Entry& entry)
{
    // A nonzero stringId always wins; the literal is used only when the id is 0.
    return entry.stringId != 0 ? Str(entry.stringId) : entry.literal;
}

// The entry's text as a pattern: its fixed parts literally, each placeholder
// as "anything".
QRegularExpression patternOf(const Entry& entry)
{
    // Whitespace is simplified here so that the pattern agrees with the simplified lines it is
    // matched against.
    const QString text = textOf(entry).simplified();
    QString pattern;
    qsizetype from = 0;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The text between placeholders is escaped, so characters such as '.' or '(' in a message
        // match only themselves.
        pattern += QRegularExpression::escape(text.mid(from, m.capturedStart() - from));
        // The lazy ".*?" keeps an unanchored match as short as the fixed parts allow. For example,
        // "Team %1 at %2" becomes escaped "Team ", then ".*?", then escaped " at ", then ".*?".
        pattern += QStringLiteral(".*?");
        from = m.capturedEnd();
    }
    // This is the tail after the last placeholder, or the whole text when there is none.
    pattern += QRegularExpression::escape(text.mid(from));
    return QRegularExpression(pattern);
}

// Length of the fixed parts: the longer, the more specific a match.
qsizetype fixedLength(const Entry& entry)
{
    QString text = textOf(entry).simplified();
    // Only the fixed characters are left to count. For example, "Team %1 found" becomes "Team
    // found" (the spaces on both sides of the placeholder stay), which is 11 characters.
    text.remove(placeholderPattern());
    return text.size();
}

Entry fromString(int id, const char* meaning, const char* remedy)
{
    // The literal stays empty, so textOf always takes the string-table text.
    return Entry{id, {}, QString::fromUtf8(meaning), QString::fromUtf8(remedy)};
}

Entry fromLiteral(const char* text, const char* meaning, const char* remedy)
{
    // The id is 0, so textOf takes the literal.
    return Entry{0, QString::fromUtf8(text), QString::fromUtf8(meaning), QString::fromUtf8(remedy)};
}

std::vector<Entry> buildTable()
{
    // Order matters only between entries whose fixed parts are equally long: ForLine keeps the
    // earlier one, and Tooltip's stable sort keeps table order among equals.
    return {
        fromString(2104, "No module on the field network announces this team number.",
                   "Check that the robot is switched on, that its module was set up with this "
                   "field's Wi-Fi stick, and that the brick is named NXT and the team number. "
                   "Modules announce themselves every few seconds; wait ten seconds, then look "
                   "in Teams Found."),
        fromString(2102, "More than one module announces this team number.",
                   "Press Choose and pick the module whose address is the robot's; then have "
                   "the other team rename its brick."),
        fromString(2144, "Modules at these addresses all announce this robot's brick name. The "
                         "field password is sent to none of them, so neither is linked, until only "
                         "one is still heard or the operator picks one.",
                   "Press Choose and pick the module whose address is the robot's; then have "
                   "the other team rename its brick or switch its module off."),
        fromString(2145, "Another module announces this robot's brick name from the address shown. "
                         "The field keeps the module it has: the one picked with Choose, or, until "
                         "the match is over, the one it is driving; after the match an unpicked one "
                         "waits.",
                   "After the match, press Choose and pick the module whose address is the "
                   "robot's; have the other team rename its brick."),
        fromString(2103, "The brick still has its factory name \"NXT\".",
                   "Have the team rename the brick to NXT and its team number, then switch it "
                   "off and on."),
        fromString(2109, "The field PC is opening the control connection to the module.",
                   "Wait a few seconds. If it stays, switch the module off and on, and check "
                   "that nothing else on the field PC holds the robot."),
        fromString(2110, "Connected; reading the brick's batteries, firmware and tele-op program.",
                   "Wait a few seconds."),
        fromString(2107, "The module is known but this position is not connected to it "
                         "(Disconnect was pressed, or it was never connected).",
                   "Press Connect."),
        fromString(2108, "The robot was connected and its link was lost; the field PC tries "
                         "again every second.",
                   "Check the robot's power and that it is within the field's Wi-Fi range. If "
                   "it does not come back within ten seconds, switch the module off and on."),
        fromString(2105, "The module is known but its control port does not answer, or the "
                         "link dropped.",
                   "Switch the brick on and check its cable to the module; switch the module "
                   "off and on. On the field PC, check that no firewall blocks TCP port 2901."),
        fromLiteral("Invalid Password", "The module refused the field password.",
                    "Set the module's password to the field password (Configuration shows it), "
                    "or enter the module's password there."),
        fromString(2106, "This robot was stopped with E-Stop: in tele-op or the pause for the rest of "
                         "the match, in autonomous for the rest of autonomous.",
                   "Nothing during the match: the robot stays stopped. It is released when the "
                   "next match is loaded."),
        fromString(2119, "Match-log note: the robot was stopped with E-Stop during the match; the note "
                         "beside it says by what and when.",
                   "Nothing; keep the note with the results."),
        fromString(2111, "The brick's JRVConfig.txt names no tele-op program.",
                   "Have the team download a JRVConfig.txt that names its tele-op program, "
                   "then switch the brick off and on."),
        fromString(2113, "No program is running on the brick.",
                   "Before the match, have the team start its autonomous program on the brick. "
                   "During tele-op the field starts the tele-op program itself; if it stays, "
                   "check JRVConfig.txt."),
        fromString(2112, "The game controllers assigned to this position are unplugged.",
                   "Plug them in again, then check Assign Controllers."),
        fromString(2114, "The brick's battery voltage.",
                   "Nothing while it shows no LOW or BAD."),
        fromString(2117, "The wireless module's battery voltage.",
                   "Nothing while it shows no LOW or BAD."),
        fromString(2115, "A battery is low (brick under 7.5 V, module under 11 V).",
                   "Change or charge the batteries after this match."),
        fromString(2116, "A battery is too low to play (brick under 7 V, module under 9 V).",
                   "Change or charge the batteries before the match."),
        fromString(2118, "The module's firmware is older than this field accepts.",
                   "Update the module's firmware, or lower the minimum in the preferences."),
        fromString(2140, "The brick refused to start the named program (the reason follows); "
                         "the field tries a few times, a second apart, then gives up for this "
                         "period. The other robots play on.",
                   "Check that the program named in JRVConfig.txt is on the brick under exactly "
                   "that name; the team fixes it after the match."),
        fromString(2141, "The robot has not answered for that many seconds; its link may be "
                         "failing.",
                   "Watch it: if it does not answer again within a few seconds the link is "
                   "closed and opened again. Check the robot's power and Wi-Fi signal."),
        fromString(2142, "The brick reported a battery voltage that cannot be right.",
                   "Check the brick's batteries and their contacts."),
        fromString(2143, "Debug log: the control connection to the module could not be opened "
                         "within a few seconds (the reason follows); it is tried again.",
                   "Check that the module is switched on and on the field network."),
        fromString(2101, "The match is over for this position; the robot was stopped.",
                   "Load the next match."),
        fromString(258, "A control message could not be written; the link was closed and is "
                        "opened again.",
                   "Wait for the position to turn green; if this repeats, check the robot's "
                   "Wi-Fi signal."),
        fromLiteral("Exclusive use already held by",
                    "Another field PC holds this module.",
                    "Release it on the other PC, or pick the module in Teams Found and use Force."),
        fromLiteral("Offline", "Teams Found: the module has not been heard for a while.",
                    "Check that the robot is switched on and in range."),
        fromLiteral("Not Responding", "Teams Found: the module announces itself but does not answer.",
                    "Switch the module off and on."),
        fromLiteral("Exclusive", "Teams Found: another station holds the module for its own use.",
                    "Release it there, or use Force."),
        fromLiteral("In Use", "Teams Found: another program is connected to the brick.",
                    "Close the other program (for example the team's own tools)."),
        fromLiteral("Already connected to by this FCS",
                    "Teams Found: one of this field's own positions holds the module.",
                    "Nothing, or Disconnect that position first."),
        fromLiteral("In use by another program on this machine.",
                    "Teams Found: another program on this field PC holds the module.",
                    "Close that program."),
    };
}
}

const std::vector<Entry>& Table()
{
    // Built on the first call and never changed afterwards, so the entries keep their addresses
    // and the pointers ForLine returns stay valid.
    static const std::vector<Entry> table = buildTable();
    return table;
}

QString GuideForm(const Entry& entry)
{
    QString text = textOf(entry).simplified();
    // Each placeholder, including any part between exclamation marks, becomes a single "…".
    text.replace(placeholderPattern(), QStringLiteral("…"));
    return text.trimmed();
}

const Entry* ForLine(const QString& line)
{
    // The line is simplified the same way entry texts are, so differences in spacing do not stop a
    // match.
    const QString simple = line.simplified();
    const Entry* best = nullptr;
    for (const Entry& entry : Table()) {
        // The anchors make the whole line have to be the entry's text, not merely contain it. The
        // pattern is rebuilt for every entry on every call.
        QRegularExpression anchored(QStringLiteral("^(?:") + patternOf(entry).pattern()
                                    + QStringLiteral(")$"));
        // Among matching entries, the one with the longest fixed part wins. On equal length the
        // earlier entry stays, because the comparison is strict.
        if (anchored.match(simple).hasMatch()
            && (!best || fixedLength(entry) > fixedLength(*best)))
            best = &entry;
    }
    // nullptr when no entry's text matches the whole line.
    return best;
}

QString Tooltip(const QString& statusText)
{
    QStringList paragraphs;
    // Splitting on runs of CR and LF and skipping empty pieces means that CRLF pairs and blank
    // lines add no paragraph.
    for (const QString& rawLine : statusText.split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                   Qt::SkipEmptyParts)) {
        const QString line = rawLine.simplified();
        // The most specific texts first; a shorter one inside a longer match
        // ("Disabled" inside "**Disabled**") is not told again.
        std::vector<const Entry*> candidates;
        // The candidate list is rebuilt and sorted again for every line.
        for (const Entry& entry : Table())
            candidates.push_back(&entry);
        // The sort is by fixed length, longest first, so longer texts claim their span of the line
        // before the shorter texts they contain. stable_sort keeps table order among ties.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Entry* a, const Entry* b) { return fixedLength(*a) > fixedLength(*b); });
        std::vector<std::pair<qsizetype, qsizetype>> taken;
        for (const Entry* entry : candidates) {
            // Unanchored, so the entry's text may sit anywhere in the line.
            const QRegularExpressionMatch m = patternOf(*entry).match(line);
            // An entry with fewer than two fixed characters is skipped: its pattern would match
            // almost any line.
            if (!m.hasMatch() || fixedLength(*entry) < 2)
                continue;
            const qsizetype start = m.capturedStart(), end = m.capturedEnd();
            // Only a match lying wholly within a span already taken is dropped; a partial overlap
            // is still explained. For example, with span 0–12 taken, a match at 2–10 is skipped
            // but one at 10–15 is kept.
            const bool inside = std::any_of(taken.begin(), taken.end(), [&](const auto& span) {
                return start >= span.first && end <= span.second;
            });
            if (inside)
                continue;
            // Spans are positions within this line only; the list starts empty for each line.
            taken.emplace_back(start, end);
            const QString paragraph = entry->meaning + QLatin1Char(' ') + entry->remedy;
            // A paragraph that two lines, or two entries, would give is added once, at its first
            // occurrence.
            if (!paragraphs.contains(paragraph))
                paragraphs << paragraph;
        }
    }
    // Paragraphs are separated by a blank line; the result is an empty string when nothing
    // matched.
    return paragraphs.join(QStringLiteral("\n\n"));
}

std::vector<int> StatusStringIds()
{
    // The link subsystem's texts (21xx) are all position texts; 258 is the
    // write failure that a position shows.
    std::vector<int> ids{258};
    // Every number from 2100 to 2199 is tried, and only those HasStr reports are kept, after the
    // fixed 258.
    for (int id = 2100; id < 2200; ++id)
        if (HasStr(id))
            ids.push_back(id);
    return ids;
}
}
