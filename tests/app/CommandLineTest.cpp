#include "fcs/app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct FieldCase {
    QStringList args;
    QStringList listen;
    QStringList request;
    quint16 httpPort;
    int problems;
};

TEST(CommandLine, FieldOptionsTable)
{
    const FieldCase cases[] = {
        {{"tervofcs"}, {}, {}, 80, 0},
        {{"tervofcs", "--field-listen", "127.0.0.10"}, {"127.0.0.10"}, {}, 80, 0},
        {{"tervofcs", "--field-listen=10.0.0.2,10.0.1.2"}, {"10.0.0.2", "10.0.1.2"}, {}, 80, 0},
        {{"tervofcs", "--field-request", "127.0.0.11,127.0.0.12", "--field-request", "127.0.0.13"},
         {}, {"127.0.0.11", "127.0.0.12", "127.0.0.13"}, 80, 0},
        {{"tervofcs", "--module-http-port", "8080"}, {}, {}, 8080, 0},
        {{"tervofcs", "--module-http-port=8081"}, {}, {}, 8081, 0},
        {{"tervofcs", "--field-listen", "10.0.0.2,robot,300.1.1.1,"}, {"10.0.0.2"}, {}, 80, 2},
        {{"tervofcs", "--module-http-port", "0"}, {}, {}, 80, 1},
        {{"tervofcs", "--module-http-port", "65536"}, {}, {}, 80, 1},
        {{"tervofcs", "--module-http-port", "web"}, {}, {}, 80, 1},
        {{"tervofcs", "--field-request"}, {}, {}, 80, 1},
    };
    for (const FieldCase& c : cases) {
        const CommandLine line = CommandLine::Parse(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(line.fieldListen, c.listen) << what;
        EXPECT_EQ(line.fieldRequest, c.request) << what;
        EXPECT_EQ(line.moduleHttpPort, c.httpPort) << what;
        EXPECT_EQ(line.problems.size(), c.problems) << what;
    }
}

TEST(CommandLine, FieldOptionsLeaveTheOthersAlone)
{
    const CommandLine line = CommandLine::Parse(
        {"tervofcs", "--field-listen", "127.0.0.10", "/fakenxt", "--matches", "m.csv",
         "--module-http-port", "8080"});
    EXPECT_TRUE(line.fakeNxt);
    EXPECT_EQ(line.matchesFile, QStringLiteral("m.csv"));
    EXPECT_EQ(line.fieldListen, QStringList{"127.0.0.10"});
    // A value is never read as FakeNXT.
    EXPECT_FALSE(CommandLine::Parse({"tervofcs", "--field-listen", "FakeNXT"}).fakeNxt);
}

}
