#pragma once

// How a test binary ends when some of its cases skipped.
//
// CTest runs each binary as one test, so a binary whose cases skipped would
// report "Passed" with nothing checked. Every skipped case is listed with its
// reason (the reason names what was missing). Then:
//  - under CI (CI set to anything but "", "0" or "false") the run fails: a
//    CI machine is set up to have every prerequisite, so a skip there is a
//    missing package or right, not a choice;
//  - elsewhere the binary exits with kSkipExitCode, which CTest shows as
//    "Skipped" in its summary (the tests are registered with
//    SKIP_RETURN_CODE 77).
// A failure of any case wins over both.
namespace SkipPolicy {
constexpr int kSkipExitCode = 77;
// Whether this run is a CI run.
bool UnderCi();
// Installs the listener that collects skips; call after InitGoogleTest.
void Install();
// The binary's exit code from RUN_ALL_TESTS' result and the skips seen.
int ExitCode(int runAllTestsResult);
// InitGoogleTest, Install, RUN_ALL_TESTS and ExitCode in one.
int RunAllTests(int& argc, char** argv);
}
