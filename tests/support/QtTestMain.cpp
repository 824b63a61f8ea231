#include "tests/support/ForkedChildren.h"

#include <QApplication>
#include <gtest/gtest.h>

// Test main with a QApplication, so widget tests can run (offscreen).
int main(int argc, char** argv)
{
    ForkedChildren::UnderThreadSanitizer();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
