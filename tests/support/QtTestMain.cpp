#include "tests/support/ForkedChildren.h"
#include "tests/support/SkipPolicy.h"

#include <QApplication>

// Test main with a QApplication, so widget tests can run (offscreen).
int main(int argc, char** argv)
{
    ForkedChildren::UnderThreadSanitizer();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    return SkipPolicy::RunAllTests(argc, argv);
}
