/*
 * Builds the Debian package with cpack into a temporary folder and inspects it with dpkg-deb. It
 * checks the file name, the Package, Version and Depends fields, and the listed contents. It then
 * unpacks the package and runs tervofcs --version to see that the program reports the share folder
 * beside where it was unpacked. run() waits up to 110 s and can set the child's working directory.
 * The whole test is skipped when a required tool is absent.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// exitCode stays -1 for a process that timed out or did not exit normally.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// An empty folder leaves the child in the test's own working directory.
Outcome run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Outcome result;
    // A timed-out child is killed and then waited for, so the QProcess never outlives a running
    // process.
    if (!process.waitForFinished(110000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not finish: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// cpack makes the Debian package; its control data names the libraries the
// programs need, and unpacked it runs from wherever it lies.
TEST(DebianPackage, BuildsWithItsDependenciesAndRunsUnpacked)
{
    // If any one of the three tools is missing, the test is skipped rather than failed.
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (packages dpkg-dev, file)";

    QTemporaryDir out;
    // cpack runs inside the build directory, and -B puts its output in the temporary folder, which
    // is why exactly one .deb can be expected there.
    const Outcome made = run(QStringLiteral(TERVANA_CPACK_COMMAND), {QStringLiteral("-B"), out.path()},
                             QStringLiteral(TERVANA_BUILD_DIR));
    ASSERT_EQ(made.exitCode, 0) << made.out.toStdString() << made.err.toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(u' ').toStdString();
    const QString deb = QDir(out.path()).filePath(debs.front());
    // Only the "tervana_<version>_" prefix is checked; the rest of the name is left open.
    EXPECT_TRUE(debs.front().startsWith(QStringLiteral("tervana_" TERVANA_VERSION "_"))) << deb.toStdString();

    // dpkg-deb -f prints one control field; trimming drops the trailing newline. A failed call
    // gives an empty string, so the comparisons below fail.
    auto field = [&](const char* name) {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QString::fromLatin1(name)}).out.trimmed();
    };
    EXPECT_EQ(field("Package"), QStringLiteral("tervana"));
    EXPECT_EQ(field("Version"), QStringLiteral(TERVANA_VERSION));
    const QString depends = field("Depends");
    // Each library is matched as a substring of Depends, so version constraints and alternatives
    // around it are allowed.
    for (const char* library : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libsdl2-2.0-0", "libcurl4", "libc6",
                                "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(QString::fromLatin1(library))) << library << " in " << depends.toStdString();

    // dpkg-deb -c prints one tar-style line per entry with the path last. Matching path plus '\n'
    // requires the whole path to end its line, so a longer name that merely starts with it does
    // not count.
    const QString contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb}).out;
    for (const char* file : {"./usr/bin/tervofcs", "./usr/bin/TervoCfg", "./usr/bin/TervoDbLg",
                             "./usr/share/tervana/images/norm_1.png", "./usr/share/tervana/sound/selred11.wav",
                             "./usr/share/tervana/misc/QRBReport.html", "./usr/share/applications/tervofcs.desktop",
                             "./usr/share/icons/hicolor/256x256/apps/tervofcs.png", "./usr/share/doc/tervana/copyright",
                             "./usr/share/man/man1/tervofcs.1.gz", "./usr/share/man/man1/TervoCfg.1.gz",
                             "./usr/share/man/man1/TervoDbLg.1.gz"})
        EXPECT_TRUE(contents.contains(QString::fromLatin1(file) + u'\n')) << file;
    // No entry of the package may mention tervana-sim.
    EXPECT_FALSE(contents.contains(QStringLiteral("tervana-sim")));

    QTemporaryDir unpacked;
    // -x extracts the data files, without installing them, into the second temporary folder.
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked.path()}).exitCode, 0);
    const Outcome version = run(QDir(unpacked.path()).filePath(QStringLiteral("usr/bin/tervofcs")), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    // The reported resource folder must lie below the unpacked copy, not under /usr.
    EXPECT_TRUE(version.out.contains(QStringLiteral("Resource folder: ")
                                     + QDir(unpacked.path()).filePath(QStringLiteral("usr/share/tervana"))))
        << version.out.toStdString();
}

}
