/*
 * Checks which request ProgramOptions::Find reports for an argument list: Help or Version when the
 * option appears before a "--", the earlier one winning when both appear, and Run otherwise.
 */
#include "platform/ProgramOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

ProgramOptions::Request find(std::vector<std::string> arguments)
{
    // The program name goes first, as argv[0]. The char pointers point into the strings of
    // arguments, which live until Find returns.
    arguments.insert(arguments.begin(), "tervofcs");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    return ProgramOptions::Find(static_cast<int>(argv.size()), argv.data());
}

TEST(ProgramOptions, HelpAndVersionAnywhereBeforeTheEndOfOptions)
{
    using R = ProgramOptions::Request;
    struct Case {
        std::vector<std::string> arguments;
        R expected;
    };
    // After "--", options are no longer looked at. A single dash with a long name, a capitalised
    // option and a slash form are none of them recognised.
    const Case cases[] = {
        {{}, R::Run},
        {{"FakeNXT", "--matches", "m.csv"}, R::Run},
        {{"--help"}, R::Help},
        {{"-h"}, R::Help},
        {{"FakeNXT", "--version"}, R::Version},
        {{"--version", "--help"}, R::Version},
        {{"--", "--help"}, R::Run},
        {{"-help", "--Version", "/h"}, R::Run},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.arguments), c.expected) << (c.arguments.empty() ? "" : c.arguments.front());
}

}
