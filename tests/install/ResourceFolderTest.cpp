/*
 * Checks that ResourceFolder::Find takes the program's own folder when it holds images, else
 * share/tervana beside the program's parent when that folder holds images, and otherwise the
 * program's own folder.
 */
#include "platform/ResourceFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Which folder a program at `program` takes its pictures from, for the
// folders that exist below a temporary root.
TEST(ResourceFolder, BesideTheProgramFirstThenShareTervana)
{
    struct Case {
        const char* what;
        std::vector<const char*> folders; // made below the root
        const char* program;
        const char* expected;
    };
    // A share folder that holds only sound does not count, so the program's own folder is chosen.
    const Case cases[] = {
        {"build tree", {"build/bin/images"}, "build/bin", "build/bin"},
        {"installed", {"usr/bin", "usr/share/tervana/images"}, "usr/bin", "usr/share/tervana"},
        {"both: the build's own win", {"usr/bin/images", "usr/share/tervana/images"}, "usr/bin", "usr/bin"},
        {"share folder without pictures", {"opt/bin", "opt/share/tervana/sound"}, "opt/bin", "opt/bin"},
        {"nothing: beside the program", {"x/bin"}, "x/bin", "x/bin"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh root, so folders made for one case never affect another.
        QTemporaryDir root;
        for (const char* folder : c.folders)
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        const QString program = root.filePath(QString::fromLatin1(c.program));
        EXPECT_EQ(ResourceFolder::Find(program).toStdString(),
                  root.filePath(QString::fromLatin1(c.expected)).toStdString())
            << c.what;
    }
}

}
