/*
 * Collects skipped GoogleTest cases into a process-wide list through a listener, and after the run
 * turns that list into a report and the exit code. RunAllTests fixes the order: the listener is
 * installed after InitGoogleTest and before RUN_ALL_TESTS, and ExitCode reads the list only after
 * every test has finished.
 */
#include "tests/support/SkipPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Skip {
    std::string test;
    std::string reason;
};

// A function-local static, so the list exists whenever the listener first records, whatever the
// order of static initialisation.
std::vector<Skip>& Skips()
{
    static std::vector<Skip> skips;
    return skips;
}

class SkipCollector : public ::testing::EmptyTestEventListener {
    // At the end of each case, from its result: GoogleTest holds its own lock
    // while it reports a part result, so the case is not asked for then.
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* result = info.result();
        if (!result || !result->Skipped())
            return;
        std::string reason;
        // A case's reason is the joined messages of all its skipped parts.
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped() && part.message())
                reason += part.message();
        }
        if (reason.empty())
            reason = "no reason given";
        Skips().push_back({std::string(info.test_suite_name()) + "." + info.name(), reason});
    }
};

} // namespace

namespace SkipPolicy {

bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

void Install()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipCollector);
}

int ExitCode(int runAllTestsResult)
{
    if (Skips().empty())
        return runAllTestsResult;
    const bool ci = UnderCi();
    std::fprintf(stderr, "\n%zu case(s) skipped%s:\n", Skips().size(),
                 ci ? " under CI, where a skip fails the run" : "");
    for (const Skip& skip : Skips())
        std::fprintf(stderr, "  SKIPPED %s: missing: %s\n", skip.test.c_str(), skip.reason.c_str());
    std::fflush(stderr);
    // A failing run keeps its own code; with only skips, CI gives 1. For example, result 0 with
    // one skip gives 1 under CI and kSkipExitCode elsewhere, while result 1 stays 1 in both.
    if (runAllTestsResult != 0 || ci)
        return runAllTestsResult != 0 ? runAllTestsResult : 1;
    return kSkipExitCode;
}

int RunAllTests(int& argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Install();
    return ExitCode(RUN_ALL_TESTS());
}

} // namespace SkipPolicy
