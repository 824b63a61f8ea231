// Match files as Setup Matches loads them: the first byte picks the field
// allocation, the rest is the file. A file the program saved from the loaded
// table must load back to the same table.
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/schedule/MatchFile.h"
#include "fcs/schedule/MatchRecordReader.h"
#include "fcs/schedule/MatchTable.h"

namespace {

// Tables that a saved file cannot give back: a cell holding the configuration
// key starts a configuration block when read, and a "+" in anything but an
// alliance of three (the same joined cell in both columns) makes the line
// read back as joined alliances of other teams.
bool readsBackOtherwise(const MatchTable& table)
{
    const auto oddAlliance = [](const QString& first, const QString& second) {
        const bool joined = first.contains(QLatin1Char('+')) || second.contains(QLatin1Char('+'));
        return joined && (first != second || first.count(QLatin1Char('+')) != 2);
    };
    for (int r = 0; r < table.rowCount(); ++r) {
        const MatchTable::Row& row = table.row(r);
        for (const QString& cell : row)
            if (cell.contains(QLatin1String("MajorVersion")))
                return true;
        if (oddAlliance(row[MatchTable::Red1], row[MatchTable::Red2])
            || oddAlliance(row[MatchTable::Blue1], row[MatchTable::Blue2]))
            return true;
    }
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t fields = Fuzz::takeByte(data, size);
    const QString path = Fuzz::scratchFolder() + QStringLiteral("/matches.txt");
    Fuzz::writeFile(path, Fuzz::bytesOf(data, size));

    Fuzz::QuietPrompt prompt;
    MatchFileSettings settings;
    const FieldAllocation allocation{(fields & 7) % 5, (fields >> 3) % 5};
    MatchFileContext context{prompt, settings, [allocation] { return allocation; }};
    MatchTable table;
    const LoadOutcome outcome = LoadMatchFile(path, table, context);

    FUZZ_CHECK(table.rowCount() <= kMaxMatchFileRows);
    FUZZ_CHECK(table.currentRow >= -1 && table.currentRow < table.rowCount());
    FUZZ_CHECK(outcome != LoadOutcome::Unchanged || table.rowCount() == 0);
    FUZZ_CHECK(settings.autonomousSeconds >= 1 && settings.autonomousSeconds < 3600);
    FUZZ_CHECK(settings.teleopSeconds >= 1 && settings.teleopSeconds < 3600);
    FUZZ_CHECK(settings.warningSeconds >= 1 && settings.warningSeconds < 3600);
    for (int r = 0; r < table.rowCount(); ++r) {
        FUZZ_CHECK(!table.row(r)[MatchTable::Number].isEmpty());
        for (const QString& cell : table.row(r))
            FUZZ_CHECK(!cell.contains(QLatin1Char('\n')));
    }

    if (outcome == LoadOutcome::Unchanged || table.rowCount() == 0 || readsBackOtherwise(table))
        return 0;
    const QString saved = Fuzz::scratchFolder() + QStringLiteral("/saved.txt");
    FUZZ_CHECK(SaveMatchFile(saved, table, prompt));
    MatchFileSettings again;
    MatchFileContext oneField{prompt, again, {}};
    MatchTable reloaded;
    FUZZ_CHECK(LoadMatchFile(saved, reloaded, oneField) == LoadOutcome::Loaded);
    FUZZ_CHECK(reloaded.rowCount() == table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = MatchTable::Number; c <= MatchTable::Blue2; ++c)
            FUZZ_CHECK(reloaded.cell(r, c) == table.cell(r, c));
    return 0;
}
