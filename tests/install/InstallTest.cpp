/*
 * Installs this build once, with cmake --install, into a temporary root and then checks the tree
 * it leaves: the exact entries at each level, the executable bit on each program, resource folders
 * that match the build's own, desktop entries that name installed programs and icons, and programs
 * that answer --help and --version. run() starts a process and collects its exit code and output.
 * SetUpTestSuite fills the shared static root and install outcome before the first test. Each
 * test's SetUp then asserts that the install succeeded before any test looks at the tree.
 */
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An exitCode of -1 marks a process that timed out or did not exit normally, so any check against
// 0 fails for it.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 90 s for the process. On timeout it kills the process and waits again, so the
// QProcess is not destroyed while its child still runs, and returns -1 with err naming the
// failure. Output is read only after the process has finished.
Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Outcome result;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not finish: ") + process.errorString();
        return result;
    }
    // After a crash the exit code carries no meaning, so it is replaced by -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// cmake --install of this build into a temporary root with the prefix /usr,
// as the Debian package lays it out; done once for all cases.
class InstalledTree : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. DESTDIR sends every installed file below the
    // temporary root while the prefix stays /usr, so the programs land in <root>/usr/bin.
    static void SetUpTestSuite()
    {
        root = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), root->path());
        install = run(QStringLiteral(TERVANA_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(TERVANA_BUILD_DIR), QStringLiteral("--prefix"),
                       QStringLiteral("/usr")},
                      env);
    }
    // Resetting the pointer deletes the QTemporaryDir, which removes the installed tree with it.
    static void TearDownTestSuite() { root.reset(); }

    // Every test stops here if the install failed and prints cmake's output, rather than reporting
    // each missing file one by one.
    void SetUp() override { ASSERT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString(); }

    // An empty relative path gives the root itself, which is what entries(QString()) lists.
    static QString path(const QString& relative) { return QDir(root->path()).filePath(relative); }
    static QStringList entries(const QString& relative)
    {
        // The sort is case-sensitive, so upper-case names come first. That is why "TervoCfg"
        // precedes "tervofcs" and "LICENSE" precedes "images" in the expected lists.
        QStringList names = QDir(path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // Shared by every test in the suite; set up once in SetUpTestSuite and released in
    // TearDownTestSuite.
    static std::unique_ptr<QTemporaryDir> root;
    static Outcome install;
};

std::unique_ptr<QTemporaryDir> InstalledTree::root;
Outcome InstalledTree::install;

// Each listing is compared as a whole, so any extra file or folder that gets installed fails the
// test, not only a missing one.
TEST_F(InstalledTree, OnlyTheThreeProgramsAndTheirFiles)
{
    EXPECT_EQ(entries(QString()), QStringList{QStringLiteral("usr")});
    EXPECT_EQ(entries(QStringLiteral("usr")), (QStringList{QStringLiteral("bin"), QStringLiteral("share")}));
    EXPECT_EQ(entries(QStringLiteral("usr/bin")),
              (QStringList{QStringLiteral("TervoCfg"), QStringLiteral("TervoDbLg"), QStringLiteral("tervofcs")}))
        << "no tests, simulator or tools";
    // Only the programs found in usr/bin are checked here; their names are already pinned by the
    // listing above.
    for (const QString& program : entries(QStringLiteral("usr/bin")))
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("usr/bin/") + program)).isExecutable()) << program.toStdString();
    EXPECT_EQ(entries(QStringLiteral("usr/share")),
              (QStringList{QStringLiteral("applications"), QStringLiteral("doc"), QStringLiteral("icons"),
                           QStringLiteral("man"), QStringLiteral("tervana")}));
    EXPECT_EQ(entries(QStringLiteral("usr/share/man/man1")),
              (QStringList{QStringLiteral("TervoCfg.1.gz"), QStringLiteral("TervoDbLg.1.gz"),
                           QStringLiteral("tervofcs.1.gz")}));
    EXPECT_EQ(entries(QStringLiteral("usr/share/tervana")),
              (QStringList{QStringLiteral("LICENSE"), QStringLiteral("README.md"), QStringLiteral("images"),
                           QStringLiteral("misc"), QStringLiteral("sound")}));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("usr/share/doc/tervana/copyright"))));
}

// Named files must be non-empty regular files. Each installed resource folder must then list
// exactly what the build produced under bin/<folder>.
TEST_F(InstalledTree, ResourceFoldersHoldWhatTheProgramLoads)
{
    const char* files[] = {"images/norm_1.png", "images/lit_16.png", "images/norm_q.png", "images/lit_err.png",
                           "images/blank.png",  "images/tervofcs.png", "images/teamicon.GIF",
                           "sound/selred11.wav", "sound/selblue22.wav", "sound/CHARGE.wav", "misc/QRBReport.html"};
    for (const char* file : files) {
        const QFileInfo info(path(QStringLiteral("usr/share/tervana/") + QString::fromLatin1(file)));
        EXPECT_TRUE(info.isFile() && info.size() > 0) << file;
    }
    // Everything the build generated is installed.
    for (const char* folder : {"images", "sound", "misc"}) {
        const QString name = QString::fromLatin1(folder);
        // The build tree keeps its generated resources in TERVANA_BUILD_DIR/bin/<folder>; that
        // listing, sorted the same way, is the expected one.
        QStringList built = QDir(QDir(QStringLiteral(TERVANA_BUILD_DIR)).filePath(QStringLiteral("bin/") + name))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        built.sort();
        EXPECT_EQ(entries(QStringLiteral("usr/share/tervana/") + name), built) << folder;
    }
}

TEST_F(InstalledTree, DesktopEntriesNameInstalledProgramsAndIcons)
{
    const QStringList desktop = entries(QStringLiteral("usr/share/applications"));
    EXPECT_EQ(desktop, (QStringList{QStringLiteral("tervocfg.desktop"), QStringLiteral("tervodblg.desktop"),
                                    QStringLiteral("tervofcs.desktop")}));
    for (const QString& entry : desktop) {
        // A desktop file is read through QSettings' INI parser, with its keys under the "Desktop
        // Entry" group.
        QSettings file(path(QStringLiteral("usr/share/applications/") + entry), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Desktop Entry"));
        EXPECT_EQ(file.value(QStringLiteral("Type")).toString(), QStringLiteral("Application")) << entry.toStdString();
        const QString exec = file.value(QStringLiteral("Exec")).toString();
        // Exec is taken as a bare file name under usr/bin. An Exec with arguments or a full path
        // would not name an executable there, so the check would fail.
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("usr/bin/") + exec)).isExecutable()) << exec.toStdString();
        const QString icon = file.value(QStringLiteral("Icon")).toString();
        QStringList found;
        // Searches all of hicolor for files whose name without its suffix equals Icon, inside an
        // "apps" folder. Exactly one match is required, so the same icon installed at two sizes
        // would also fail.
        QDirIterator it(path(QStringLiteral("usr/share/icons/hicolor")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.completeBaseName() == icon && info.path().endsWith(QLatin1String("/apps")))
                found << info.filePath();
        }
        EXPECT_EQ(found.size(), 1) << icon.toStdString();
    }
}

TEST_F(InstalledTree, InstalledProgramsAnswerHelpAndVersion)
{
    const QString bin = path(QStringLiteral("usr/bin/"));
    const Outcome version = run(bin + QStringLiteral("tervofcs"), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    // The first line of --version must be the program name, a space, the version and a newline,
    // e.g. "tervofcs <version>\n".
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("tervofcs " TERVANA_VERSION "\n"))) << version.out.toStdString();
    // The installed program takes its pictures from the installed share folder.
    EXPECT_TRUE(version.out.contains(QStringLiteral("Resource folder: ") + path(QStringLiteral("usr/share/tervana")) + u'\n'))
        << version.out.toStdString();

    struct Case {
        const char* program;
        const char* option;
        const char* expected;
    };
    // Each case passes one option and needs exit code 0 plus the expected text somewhere in
    // standard output.
    const Case cases[] = {
        {"tervofcs", "--help", "Usage: tervofcs"},
        {"tervofcs", "-h", "--matches FILE"},
        {"TervoDbLg", "--version", "TervoDbLg " TERVANA_VERSION "\n"},
        {"TervoDbLg", "--help", "Usage: TervoDbLg"},
        {"TervoCfg", "--help", "TervoCfg --help | --version"},
        {"TervoCfg", "--version", "TervoCfg Version"},
    };
    for (const Case& c : cases) {
        // No environment is passed, so the program runs with the test's own system environment.
        const Outcome answer = run(bin + QString::fromLatin1(c.program), {QString::fromLatin1(c.option)});
        EXPECT_EQ(answer.exitCode, 0) << c.program << ' ' << c.option << answer.err.toStdString();
        EXPECT_TRUE(answer.out.contains(QString::fromLatin1(c.expected))) << c.program << ' ' << c.option << ": "
                                                                          << answer.out.toStdString();
    }
}

}
