/*
 * Checks CommandLine::Parse against argument lists: the field listen and request addresses, the
 * module HTTP port, the matches file, the FakeNXT flag, errors and warnings. Most cases are tables
 * of arguments paired with what Parse should return. An option takes its value from the next word
 * or after "="; an empty value, no value, or another option in the value's place counts as
 * missing. A bad value leaves its default in place, such as port 80, and adds an error. Valid
 * addresses in the same list are still kept. An unknown double-dash word gives a warning instead.
 */
#include "fcs/app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the arguments, then the listen addresses, request addresses, HTTP port and
// error texts that Parse should give for them.
struct FieldCase {
    QStringList args;
    QStringList listen;
    QStringList request;
    quint16 httpPort;
    QStringList errors;
};

TEST(CommandLine, FieldOptionsTable)
{
    const FieldCase cases[] = {
        {{"tervofcs"}, {}, {}, 80, {}},
        {{"tervofcs", "--field-listen", "127.0.0.10"}, {"127.0.0.10"}, {}, 80, {}},
        {{"tervofcs", "--field-listen=10.0.0.2,10.0.1.2"}, {"10.0.0.2", "10.0.1.2"}, {}, 80, {}},
        {{"tervofcs", "--field-request", "127.0.0.11,127.0.0.12", "--field-request", "127.0.0.13"},
         {}, {"127.0.0.11", "127.0.0.12", "127.0.0.13"}, 80, {}},
        {{"tervofcs", "--module-http-port", "8080"}, {}, {}, 8080, {}},
        {{"tervofcs", "--module-http-port=8081"}, {}, {}, 8081, {}},
        {{"tervofcs", "--field-listen", "10.0.0.2,robot,300.1.1.1,"}, {"10.0.0.2"}, {}, 80,
         {"--field-listen: \"robot\" is not an IPv4 address such as 10.0.0.2",
          "--field-listen: \"300.1.1.1\" is not an IPv4 address such as 10.0.0.2"}},
        {{"tervofcs", "--field-listen", ","}, {}, {}, 80, {"--field-listen needs at least one IPv4 address"}},
        {{"tervofcs", "--module-http-port", "0"}, {}, {}, 80, {"--module-http-port: \"0\" is not a port from 1 to 65535"}},
        {{"tervofcs", "--module-http-port", "65536"}, {}, {}, 80,
         {"--module-http-port: \"65536\" is not a port from 1 to 65535"}},
        {{"tervofcs", "--module-http-port", "web"}, {}, {}, 80,
         {"--module-http-port: \"web\" is not a port from 1 to 65535"}},
        {{"tervofcs", "--field-request"}, {}, {}, 80, {"--field-request needs a value"}},
        {{"tervofcs", "--field-request="}, {}, {}, 80, {"--field-request needs a value"}},
        // The next option is no value.
        {{"tervofcs", "--field-listen", "--field-request", "127.0.0.9"}, {}, {"127.0.0.9"}, 80,
         {"--field-listen needs a value"}},
    };
    for (const FieldCase& c : cases) {
        // Each field is compared on its own, and the joined arguments name the failing row.
        const CommandLine line = CommandLine::Parse(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(line.fieldListen, c.listen) << what;
        EXPECT_EQ(line.fieldRequest, c.request) << what;
        EXPECT_EQ(line.moduleHttpPort, c.httpPort) << what;
        EXPECT_EQ(line.errors, c.errors) << what;
    }
}

TEST(CommandLine, MatchesNeedsItsFile)
{
    struct Case {
        QStringList args;
        QString file;
        QStringList errors;
    };
    const Case cases[] = {
        {{"tervofcs", "--matches", "m.csv"}, "m.csv", {}},
        {{"tervofcs", "--matches=m.csv"}, "m.csv", {}},
        {{"tervofcs", "--matches"}, {}, {"--matches needs a value"}},
        {{"tervofcs", "--matches="}, {}, {"--matches needs a value"}},
        {{"tervofcs", "--matches", "--field-listen", "127.0.0.1"}, {}, {"--matches needs a value"}},
    };
    // "--matches" followed by "--field-listen" gives only the missing-value error; the
    // field-listen address after it is not checked here.
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::Parse(c.args);
        EXPECT_EQ(line.matchesFile, c.file) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.errors, c.errors) << c.args.join(' ').toStdString();
    }
}

TEST(CommandLine, FieldOptionsLeaveTheOthersAlone)
{
    // Mixes a slash word, the matches file and the port with a field option to show that parsing
    // one kind does not disturb the others.
    const CommandLine line = CommandLine::Parse(
        {"tervofcs", "--field-listen", "127.0.0.10", "/fakenxt", "--matches", "m.csv",
         "--module-http-port", "8080"});
    EXPECT_TRUE(line.fakeNxt);
    EXPECT_EQ(line.matchesFile, QStringLiteral("m.csv"));
    EXPECT_EQ(line.fieldListen, QStringList{"127.0.0.10"});
    EXPECT_TRUE(line.errors.isEmpty());
    // A value is never read as FakeNXT.
    EXPECT_FALSE(CommandLine::Parse({"tervofcs", "--field-listen", "FakeNXT"}).fakeNxt);
}

TEST(CommandLine, UnknownDoubleDashWordsAreNamedAndIgnored)
{
    // Only the misspelled "--matchs" is named, without its "=m.csv". The plain word "other" and
    // the slash word "/x" give neither warning nor error.
    const CommandLine line = CommandLine::Parse({"tervofcs", "--matchs=m.csv", "other", "/x"});
    EXPECT_TRUE(line.errors.isEmpty());
    EXPECT_EQ(line.warnings, QStringList{"--matchs is not an option of tervofcs (see --help); ignored"});
}

}
