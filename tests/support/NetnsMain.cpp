#include "tests/support/ForkedChildren.h"
#include "tests/support/NetnsField.h"
#include "tests/support/SkipPolicy.h"

#include <QApplication>

// Test main for binaries that build simulated fields: the process moves into
// a network namespace of its own before Qt or anything else starts a thread.
int main(int argc, char** argv)
{
    ForkedChildren::UnderThreadSanitizer();
    NetnsField::EnterPrivateNetwork();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    return SkipPolicy::RunAllTests(argc, argv);
}
