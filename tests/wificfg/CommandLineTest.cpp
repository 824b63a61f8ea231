/*
 * Tests the TervoCfg command line at two levels: TervoCfgCommandLine::Parse called directly, and
 * the built program run as a child process. The parser tests pass raw byte arguments plus an
 * optional drives-variable value, then check the role, mode, error text and settings fields that
 * come back. TervoCfgProgram starts the binary from TERVANA_BIN_DIR with QProcess and uses a fresh
 * QTemporaryDir as the mount point. It then checks exit codes, stdout and stderr bytes, and the
 * files left in that folder. TervoCfgMountedDrive adds a tmpfs mounted over that folder in a
 * private mount namespace, so read-only and full file systems are real.
 */
#include "tests/wificfg/Printers.h"
#include "wificfg/TervoCfgCommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Mode = TervoCfgCommandLine::Mode;

// Arguments are bytes, not QStrings, so the parser sees them as the program would receive them.
// With the default empty variable no drives list is set, as DrivesFromTheOptionOrTheVariable
// shows.
TervoCfgCommandLine parse(const QList<QByteArray>& arguments, const QByteArray& variable = {})
{
    return TervoCfgCommandLine::Parse(arguments, variable);
}

// The word Primary matches in any letter case, bare or after one slash, one dash or two dashes. A
// near miss such as Primaryx is neither an error nor Primary: the role stays Secondary. Other
// parameters before it, here -platform offscreen, do not stop the match, and none of these lines
// leave the dialog mode.
TEST(TervoCfgCommandLine, RoleFromAnyPrimaryParameter)
{
    const struct {
        QList<QByteArray> arguments;
        SettingsRole role;
    } cases[] = {
        {{}, SettingsRole::Secondary},
        {{"Primary"}, SettingsRole::Primary},
        {{"primary"}, SettingsRole::Primary},
        {{"/PRIMARY"}, SettingsRole::Primary},
        {{"-Primary"}, SettingsRole::Primary},
        {{"--primary"}, SettingsRole::Primary},
        {{"Secondary"}, SettingsRole::Secondary},
        {{"Primaryx"}, SettingsRole::Secondary},
        {{"-platform", "offscreen", "primary"}, SettingsRole::Primary},
    };
    for (const auto& test : cases) {
        const TervoCfgCommandLine line = parse(test.arguments);
        // The streamed joined arguments name the failing case in the test output, since every case
        // runs in the same loop.
        EXPECT_EQ(line.role, test.role) << test.arguments.join(' ').toStdString();
        EXPECT_EQ(line.mode, Mode::Dialog);
        EXPECT_TRUE(line.error.isEmpty());
    }
}

// Lines whose meaning is unclear are refused with a one-line reason, in the
// dialog's mode too: two roles, a value on a flag, an option given twice,
// settings with --load.
TEST(TervoCfgCommandLine, UnclearLinesNameTheMistake)
{
    const QList<QByteArray> save{"--save", "/m", "--ssid", "x", "--auth", "Open", "--encryption", "Disabled"};
    // The equals form and the separate-value form count as the same option, so --index=1 followed
    // by --index 2 is a duplicate. Each --load case names the first offending setting in
    // parentheses. The last case shows that unknown words are refused once a batch mode is chosen,
    // unlike the dialog case at the end of the next test.
    const struct {
        QList<QByteArray> arguments;
        const char* error;
    } cases[] = {
        {{"Primary", "Secondary"}, "Primary and Secondary cannot be used together"},
        {{"-secondary", "/PRIMARY"}, "Primary and Secondary cannot be used together"},
        {save + QList<QByteArray>{"--primary", "Secondary"}, "Primary and Secondary cannot be used together"},
        {{"Primary", "primary"}, "Primary given twice"},
        {{"--adhoc=no"}, "--adhoc takes no value"},
        {save + QList<QByteArray>{"--adhoc=no"}, "--adhoc takes no value"},
        {{"--primary=no"}, "--primary takes no value"},
        {{"--any-folder=yes"}, "--any-folder takes no value"},
        {{"--watch=1"}, "--watch takes no value"},
        {save + QList<QByteArray>{"--ssid", "y"}, "--ssid given twice"},
        {save + QList<QByteArray>{"--index=1", "--index", "2"}, "--index given twice"},
        {save + QList<QByteArray>{"--adhoc", "--adhoc"}, "--adhoc given twice"},
        {save + QList<QByteArray>{"--key", "k", "--key-file", "f"}, "--key and --key-file cannot be used together"},
        {{"--load", "/m", "--key", "k"}, "--load takes no settings (--key); only --primary"},
        {{"--load", "/m", "--key-file", "-"}, "--load takes no settings (--key-file); only --primary"},
        {{"--load", "/m", "--index", "2"}, "--load takes no settings (--index); only --primary"},
        {{"--load", "/m", "--adhoc"}, "--load takes no settings (--adhoc); only --primary"},
        {{"--watch", "--load", "/m"}, "--save, --load and --watch cannot be used together"},
        {{"--watch"}, "--watch needs --ssid, --auth and --encryption"},
        {{"--watch", "--ssid", "x", "--auth", "Open", "--encryption", "Disabled", "/dev/sdb"},
         "Unknown parameter: /dev/sdb"},
    };
    for (const auto& test : cases) {
        const TervoCfgCommandLine line = parse(test.arguments);
        EXPECT_EQ(line.error, test.error) << test.arguments.join(' ').toStdString();
        // isBatch is expected for every refused line, even those with no --save, --load or
        // --watch. This matches the exit code 2 and single error line checked in
        // UnclearLinesExitWithTwoAndOneLine.
        EXPECT_TRUE(line.isBatch());
    }
}

// --key-file keeps - as the literal text here; it means standard input only when the program reads
// the key (see KeyFromAFileOrStandardInput). --primary combines with --watch, and anyFolder is
// false unless the flag is given.
TEST(TervoCfgCommandLine, WatchAndKeyFileAndAnyFolder)
{
    const TervoCfgCommandLine watch = parse({"--watch", "--ssid", "x", "--auth", "WPA2-PSK", "--encryption", "AES",
                                             "--key-file", "-", "--primary"});
    EXPECT_TRUE(watch.error.isEmpty()) << watch.error.toStdString();
    EXPECT_EQ(watch.mode, Mode::Watch);
    EXPECT_EQ(watch.keyFile, "-");
    EXPECT_EQ(watch.role, SettingsRole::Primary);
    EXPECT_TRUE(parse({"--any-folder"}).anyFolder);
    EXPECT_FALSE(parse({}).anyFolder);
}

// The variable value /media/a::/media/b yields exactly the two paths, with no empty entry between
// them. A --drives option replaces the variable entirely rather than adding to it.
TEST(TervoCfgCommandLine, DrivesFromTheOptionOrTheVariable)
{
    EXPECT_FALSE(parse({}).drives);
    EXPECT_EQ(*parse({}, "/media/a::/media/b").drives, (QStringList{"/media/a", "/media/b"}));
    EXPECT_EQ(*parse({"--drives", "/media/c"}, "/media/a").drives, QStringList{"/media/c"});
}

// Each argument byte becomes one character, which is why the SSID is compared with fromLatin1 and
// not decoded as UTF-8. A key starting with a dash is still taken as the value of --key, not as an
// option. The index stays the text 2; its range is checked later by the program (see the index 7
// and two refusals).
TEST(TervoCfgCommandLine, SaveTakesItsSettingsByteForByte)
{
    const TervoCfgCommandLine line = parse({"--save", "/media/stick", "--ssid", "caf\xc3\xa9", "--auth=WPA2-PSK",
                                            "--encryption", "AES", "--key", "-starts with a dash", "--index", "2",
                                            "--adhoc", "--primary"});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.mode, Mode::Save);
    EXPECT_EQ(line.mountPoint, "/media/stick");
    EXPECT_EQ(line.ssid, QString::fromLatin1("caf\xc3\xa9"));
    EXPECT_EQ(line.authentication, "WPA2-PSK");
    EXPECT_EQ(line.key, "-starts with a dash");
    EXPECT_EQ(line.keyIndex, "2");
    EXPECT_TRUE(line.adHoc);
    EXPECT_EQ(line.role, SettingsRole::Primary);
}

// The six lines fail for six different reasons: missing --ssid, a misspelled option, a stray word,
// --load without a mount point, --load with a setting, and two modes. Only the error being
// non-empty is checked, not its wording.
TEST(TervoCfgCommandLine, BatchModesRefuseIncompleteOrUnknownParameters)
{
    const QList<QList<QByteArray>> wrong{
        {"--save", "/m", "--auth", "Open", "--encryption", "Disabled"},
        {"--save", "/m", "--ssid", "x", "--auth", "Open", "--encryption", "Disabled", "--kye", "k"},
        {"--save", "/m", "--ssid", "x", "--auth", "Open", "--encryption", "Disabled", "stray"},
        {"--load"},
        {"--load", "/m", "--ssid", "x"},
        {"--load", "/m", "--save", "/n"},
    };
    for (const auto& arguments : wrong)
        EXPECT_FALSE(parse(arguments).error.isEmpty()) << arguments.join(' ').toStdString();
    EXPECT_TRUE(parse({"--bogus"}).error.isEmpty()); // the dialog ignores what it does not know
}

// The built program, run against temporary folders as drives.
class TervoCfgProgram : public ::testing::Test {
protected:
    // Output is kept as raw bytes so comparisons catch encoding or line-end changes exactly.
    struct Run {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };

    // qEnvironmentVariable returns an empty string when the variable is unset, which leaves the
    // path /TervoCfg.
    static QString program() { return qEnvironmentVariable("TERVANA_BIN_DIR") + "/TervoCfg"; }

    // The command parameter lets TervoCfgMountedDrive run unshare instead of the program. A
    // timeout is recorded with EXPECT, not ASSERT, so the caller still gets whatever exit code and
    // output exist after 20 seconds.
    Run run(const QStringList& arguments, const QString& command = {})
    {
        QProcess process;
        process.start(command.isEmpty() ? program() : command, arguments);
        EXPECT_TRUE(process.waitForFinished(20000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
    QByteArray file(const QString& relative) const
    {
        QFile in(drive.filePath(relative));
        // A missing or unreadable file yields empty bytes, so contains and isEmpty checks fail
        // cleanly instead of aborting the test.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Temporary folders are no removable drives.
    QStringList save(const QStringList& settings) const
    {
        // Only builds arguments; KeyFromAFileOrStandardInput appends --key-file to it and starts
        // the process itself.
        return QStringList{"--save", drive.path(), "--any-folder"} + settings;
    }

    // A new folder exists for each TEST_F, but the loop cases inside one test share it, so later
    // cases overwrite the same WSETTING.TXT.
    QTemporaryDir drive;
};

TEST_F(TervoCfgProgram, HelpAndVersion)
{
    const Run help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--save MOUNTPOINT --ssid SSID --auth AUTH --encryption ENC")) << help.out.data();
    EXPECT_TRUE(help.out.contains("--load MOUNTPOINT [--primary]"));
    const Run version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line must match exactly, including the single trailing newline and nothing else
    // on stdout.
    EXPECT_EQ(version.out, "TervoCfg Version 1.0\n");
}

// Each case is saved and then loaded back. The key line in the file ends in CR LF, while --load
// prints LF-ended key=value lines. Lower-case open and wep come back as Open and WEP. The
// 5-character ASCII WEP key ABCDE is stored as the hex of its bytes, 41 42 43 44 45, giving
// 4142434445. The 13-character key is stored unchanged. WPA passphrases are stored as a
// 64-hex-digit derived key. The index defaults to 1 and adhoc to no.
TEST_F(TervoCfgProgram, SavedDrivesLoadBackTheSameSettings)
{
    const struct {
        QStringList settings;
        QByteArray keyLine;
        QByteArray loaded;
    } cases[] = {
        {{"--ssid", "lab", "--auth", "Open", "--encryption", "Disabled"}, "Network Key (WEP/WPA Key): \r\n",
         "ssid=lab\nauth=Open\nencryption=Disabled\nkey=\nindex=1\nadhoc=no\n"},
        {{"--ssid", "lab", "--auth", "open", "--encryption", "wep", "--key", "ABCDE", "--index", "4"},
         "Network Key (WEP/WPA Key): 4142434445\r\n",
         "ssid=lab\nauth=Open\nencryption=WEP\nkey=4142434445\nindex=4\nadhoc=no\n"},
        {{"--ssid", "pits", "--auth", "Shared", "--encryption", "WEP", "--key", "ABCDEFGHIJKLM", "--adhoc"},
         "Network Key (WEP/WPA Key): ABCDEFGHIJKLM\r\n",
         "ssid=pits\nauth=Shared\nencryption=WEP\nkey=ABCDEFGHIJKLM\nindex=1\nadhoc=yes\n"},
        {{"--ssid", "IEEE", "--auth", "WPA-PSK", "--encryption", "TKIP", "--key", "password"},
         "Network Key (WEP/WPA Key): f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e\r\n",
         "ssid=PMMJ\nolzl=GNS-FPG\nkubdricbkh=NYJU\nlbs=y92q5ws77ot8ayqu7del8d86s63s9m416g49vt2t263m03y77fmm040b7072m21f\n"
         "index=1\nadhoc=no\n"},
        {{"--ssid", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", "--auth", "WPA2-PSK", "--encryption", "AES", "--key",
          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
         "Network Key (WEP/WPA Key): becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62\r\n",
         "ssid=ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\nauth=WPA2-PSK\nencryption=AES\n"
         "key=becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62\nindex=1\nadhoc=no\n"},
    };
    for (const auto& test : cases) {
        const Run saved = run(save(test.settings));
        EXPECT_EQ(saved.exitCode, 0) << saved.err.data();
        // QFile::encodeName turns the path into the same local bytes the program prints.
        EXPECT_EQ(saved.out, "Configuration written to " + QFile::encodeName(drive.path()) + "\n");
        EXPECT_TRUE(file("DOZODURU/WSETTING.TXT").contains(test.keyLine)) << test.keyLine.data();
        const Run loaded = run({"--load", drive.path()});
        EXPECT_EQ(loaded.exitCode, 0) << loaded.err.data();
        EXPECT_EQ(loaded.out, test.loaded);
    }
}

// Primary settings go to JRVNTKY and never create DOZODURU. A plain --load then looks only for the
// Secondary file, so it fails with exit 1.
TEST_F(TervoCfgProgram, PrimaryRoleUsesItsFolder)
{
    ASSERT_EQ(run(save({"--ssid", "lab", "--auth", "Open", "--encryption", "Disabled", "--primary"})).exitCode, 0);
    EXPECT_FALSE(file("JRVNTKY/WSETTING.TXT").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(drive.filePath("DOZODURU")));
    EXPECT_EQ(run({"--load", drive.path(), "--primary"}).exitCode, 0);
    const Run secondary = run({"--load", drive.path()});
    EXPECT_EQ(secondary.exitCode, 1);
    EXPECT_TRUE(secondary.err.startsWith("Unable to open ")) << secondary.err.data();
}

TEST_F(TervoCfgProgram, SsidBytesSurviveTheRoundTrip)
{
    // The SSID is built from UTF-8 bytes; the file and the --load output must carry those same
    // bytes, with no re-encoding.
    ASSERT_EQ(run(save({"--ssid", QString::fromUtf8("caf\xc3\xa9"), "--auth", "Open", "--encryption", "Disabled"}))
                  .exitCode,
              0);
    EXPECT_TRUE(file("DOZODURU/WSETTING.TXT").contains("Network Name (SSID): caf\xc3\xa9\r\n"));
    EXPECT_TRUE(run({"--load", drive.path()}).out.startsWith("ssid=caf\xc3\xa9\n"));
}

// Value mistakes exit with 1 and unsupported authentication or encryption choices with 2. The SSID
// limit counts bytes: one two-byte character plus 31 letters is 32 characters but 33 bytes, and is
// refused. An empty SSID is reported before any key check, even for a valid 64-character key.
TEST_F(TervoCfgProgram, RefusalsPrintTheMessageAndWriteNothing)
{
    const struct {
        QStringList settings;
        int exitCode;
        QByteArray message;
    } cases[] = {
        {{"--ssid", "lab", "--auth", "Open", "--encryption", "WEP", "--key", "0123456789a"}, 1,
         "WEP Key must be 10 or 26 Hex characters (or 5 or 13 Ascii characters)\n"},
        {{"--ssid", "lab", "--auth", "Open", "--encryption", "WEP", "--key", "012345678g"}, 1,
         "WEP key contains non-hex characters (0-9 A-F)\n"},
        {{"--ssid", "lab", "--auth", "Open", "--encryption", "WEP", "--key", "ABCDE", "--index", "7"}, 1,
         "Please enter an integer between 1 and 4.\n"},
        {{"--ssid", "lab", "--auth", "Open", "--encryption", "WEP", "--key", "ABCDE", "--index", "two"}, 1,
         "Please enter an integer between 1 and 4.\n"},
        {{"--ssid", QString(33, 'S'), "--auth", "Open", "--encryption", "Disabled"}, 1,
         "Network Name (SSID) must be at most 32 bytes\n"},
        {{"--ssid", QString::fromUtf8("\xc3\xa9") + QString(31, 'S'), "--auth", "Open", "--encryption", "Disabled"},
         1, "Network Name (SSID) must be at most 32 bytes\n"},
        {{"--ssid", "", "--auth", "Open", "--encryption", "Disabled"}, 1, "Enter the Network Name (SSID)\n"},
        {{"--ssid", "", "--auth", "Open", "--encryption", "WEP", "--key", "ABCDE"}, 1,
         "Enter the Network Name (SSID)\n"},
        {{"--ssid", "", "--auth", "WPA2-PSK", "--encryption", "AES", "--key", QString(64, 'a')}, 1,
         "Enter the Network Name (SSID)\n"},
        {{"--ssid", QString::fromLatin1("a\x85") + "b", "--auth", "Open", "--encryption", "Disabled"}, 1,
         "Network Name (SSID) contains characters that cannot be written to the config file\n"},
        {{"--ssid", "lab", "--auth", "WPA2-PSK", "--encryption", "AES", "--key", QString(65, 'p')}, 1,
         "WPA PassPhrase must be 8 to 63 characters (or a 64 character PSK)\n"},
        {{"--ssid", "lab", "--auth", "WPA2-PSK", "--encryption", "AES", "--key", "short"}, 1,
         "WPA PassPhrase must be 8 to 63 characters (or a 64 character PSK)\n"},
        {{"--ssid", "lab", "--auth", "WPA-PSK", "--encryption", "AES", "--key", "password", "--adhoc"}, 2,
         "Network Authentication \"WPA-PSK\" is not one of: Open, Shared (ad hoc)\n"},
        {{"--ssid", "lab", "--auth", "Shared", "--encryption", "Disabled"}, 2,
         "Data Encryption \"Disabled\" is not one of: WEP (for Shared)\n"},
        {{"--ssid", "lab", "--auth", "WPA", "--encryption", "AES"}, 2,
         "Network Authentication \"WPA\" is not one of: Open, Shared, WPA-PSK, WPA2-PSK\n"},
    };
    for (const auto& test : cases) {
        const Run refused = run(save(test.settings));
        EXPECT_EQ(refused.exitCode, test.exitCode) << test.message.data();
        EXPECT_EQ(refused.err, test.message);
        EXPECT_TRUE(refused.out.isEmpty());
        // The folder check proves that each refusal happens before anything is created on the
        // drive.
        EXPECT_FALSE(QFileInfo::exists(drive.filePath("DOZODURU"))) << test.message.data();
    }
}

TEST_F(TervoCfgProgram, HelpListsEveryOption)
{
    const Run help = run({"--help"});
    // --key has a trailing space so that --key-file alone cannot satisfy the check.
    for (const char* option : {"--save", "--load", "--watch", "--ssid", "--auth", "--encryption", "--key ",
                               "--key-file", "--index", "--adhoc", "--primary", "--secondary", "--any-folder",
                               "--drives", "--help", "--version", "Primary", "Secondary", "TERVOCFG_DRIVES"})
        EXPECT_TRUE(help.out.contains(option)) << option;
}

TEST_F(TervoCfgProgram, UnclearLinesExitWithTwoAndOneLine)
{
    // The three lines are two roles, a value on a flag, and a duplicated --ssid in a full save
    // line. Each must exit 2 and print exactly one newline-terminated line.
    for (const QStringList& arguments : {QStringList{"Primary", "Secondary"}, QStringList{"--adhoc=no"},
                                         save({"--ssid", "a", "--ssid", "b", "--auth", "Open", "--encryption",
                                               "Disabled"})}) {
        const Run refused = run(arguments);
        EXPECT_EQ(refused.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(refused.err.count('\n'), 1) << refused.err.data();
        EXPECT_FALSE(QFileInfo::exists(drive.filePath("DOZODURU")));
    }
}

// Only the top of a removable drive is written, unless --any-folder says
// otherwise: a temporary folder is on this computer's own disk.
TEST_F(TervoCfgProgram, APlainFolderIsRefusedWithoutAnyFolder)
{
    // The same folder that save() makes writable through --any-folder is refused here, with the
    // reason on stderr and exit 1.
    const Run refused = run({"--save", drive.path(), "--ssid", "lab", "--auth", "Open", "--encryption", "Disabled"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QFile::encodeName(drive.path())
                               + " is not a removable drive: TervoCfg writes only to USB flash drives (start it with "
                                 "--any-folder to write to a plain folder)\n");
    EXPECT_FALSE(QFileInfo::exists(drive.filePath("DOZODURU")));
}

// A key kept out of the command line: from a file, or one line of standard
// input; the PSK is the one wpa_passphrase gives.
TEST_F(TervoCfgProgram, KeyFromAFileOrStandardInput)
{
    // Every case below supplies the same passphrase for the same SSID, so all of them must produce
    // this one key.
    const QByteArray psk = "7ac81a0d21ee5728a45db0eb7cfd5dacea66811e680d129e3a4e3ef131ab8bde";
    const QStringList wpa{"--ssid", "IEEE", "--auth", "WPA2-PSK", "--encryption", "AES"};
    QTemporaryDir keys;
    const struct {
        const char* name;
        QByteArray file;  // empty: standard input
        QByteArray input; // standard input
    } cases[] = {
        {"file", "field password 2026\n", ""},
        {"file with CR LF and no more", "field password 2026\r\n\r\n", ""},
        {"file without a line end", "field password 2026", ""},
        {"standard input", "", "field password 2026\nthe rest is not read\n"},
    };
    for (const auto& test : cases) {
        // Removing the previous case's file keeps a stale copy from satisfying the check below.
        QFile::remove(drive.filePath("DOZODURU/WSETTING.TXT"));
        QStringList arguments = save(wpa);
        QProcess process;
        // An empty file field selects standard input, passed as -.
        if (test.file.isEmpty()) {
            arguments << "--key-file" << "-";
        } else {
            QFile key(keys.filePath("key"));
            ASSERT_TRUE(key.open(QIODevice::WriteOnly));
            key.write(test.file);
            key.close();
            arguments << "--key-file" << keys.filePath("key");
        }
        process.start(program(), arguments);
        // Writing the input and then closing the channel gives the program end of input. Only the
        // first line is used, and the second stdin line is never needed. For file cases the input
        // is empty, and the close still ends standard input.
        process.write(test.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << test.name << process.readAllStandardError().data();
        EXPECT_TRUE(file("DOZODURU/WSETTING.TXT").contains("Network Key (WEP/WPA Key): " + psk + "\r\n")) << test.name;
    }

    // Two non-empty lines are refused, whereas the trailing blank line in the CR LF case above was
    // accepted.
    QFile twoLines(keys.filePath("two"));
    ASSERT_TRUE(twoLines.open(QIODevice::WriteOnly));
    twoLines.write("field password 2026\nsomething else\n");
    twoLines.close();
    const Run refused = run(save(wpa + QStringList{"--key-file", keys.filePath("two")}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QFile::encodeName(keys.filePath("two"))
                               + " holds more than one line; the key file must hold the key alone\n");
    // Only the start of the message is fixed, because the rest depends on the error text for the
    // missing file.
    const Run missing = run(save(wpa + QStringList{"--key-file", keys.filePath("none")}));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("Unable to read the key from " + QFile::encodeName(keys.filePath("none"))))
        << missing.err.data();
}

TEST_F(TervoCfgProgram, NonAsciiNamesGetTheKeyStationsDerive)
{
    // The derived key depends on the SSID bytes as given, so a name with non-ASCII UTF-8 bytes
    // must yield this exact key.
    const Run saved = run(save({"--ssid", QString::fromUtf8("Stra\xc3\x9f" "e Halle 3"), "--auth", "WPA2-PSK",
                                "--encryption", "AES", "--key", "field password 2026"}));
    EXPECT_EQ(saved.exitCode, 0) << saved.err.data();
    EXPECT_TRUE(file("DOZODURU/WSETTING.TXT")
                    .contains("Network Name (SSID): Stra\xc3\x9f" "e Halle 3\r\nNetwork Key (WEP/WPA Key): "
                              "7ebabdf6523addb5d92aec2b0a3f08fb86ff46a021618c5ea40002418d27f5d8\r\n"));
}

// Without udisks2 to ask, the production line says so and ends.
TEST_F(TervoCfgProgram, WatchWithoutUdisksSaysWhy)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The system bus address points to a socket path that does not exist inside the temporary
    // folder, so connecting to the bus fails.
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + drive.filePath("no-bus"));
    process.setProcessEnvironment(environment);
    process.start(program(), {"--watch", "--ssid", "lab", "--auth", "Open", "--encryption", "Disabled"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().startsWith("no system bus to ask udisks2 for drives"));
}

TEST_F(TervoCfgProgram, MissingDriveOrFileIsAFailure)
{
    // Even with --any-folder, a missing mount point fails at opening the file, and the message
    // carries the system error text.
    const Run save = run({"--save", drive.filePath("gone"), "--any-folder", "--ssid", "x", "--auth", "Open",
                          "--encryption", "Disabled"});
    EXPECT_EQ(save.exitCode, 1);
    EXPECT_EQ(save.err, "Unable to open " + QFile::encodeName(drive.filePath("gone/DOZODURU"))
                            + "/WSETTING.TXT: No such file or directory\n");
    const Run load = run({"--load", drive.path()});
    EXPECT_EQ(load.exitCode, 1);
    // An empty drive makes --load name both files it tried: the DOZODURU text file and
    // Settings/Settings.xml.
    EXPECT_EQ(load.err, "Unable to open " + QFile::encodeName(drive.filePath("DOZODURU/WSETTING.TXT")) + " or "
                            + QFile::encodeName(drive.filePath("Settings/Settings.xml")) + "\n");
    // --save with no mount point is a usage error, exit 2.
    const Run usage = run({"--save"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_FALSE(usage.err.isEmpty());
}

// Real read-only and full file systems, mounted in a private mount namespace
// that ends with the shell; skipped where the test may not mount.
class TervoCfgMountedDrive : public TervoCfgProgram {
protected:
    void SetUp() override
    {
        // The probe mounts a tmpfs over the folder, passed to sh as $0. A missing unshare, denied
        // permission, a crash or a timeout all skip the test instead of failing it.
        QProcess probe;
        probe.start("unshare", {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", drive.path()});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "no private mount namespace here";
    }
    Run inTmpfs(const QString& script)
    {
        // Each call mounts a fresh 64 KiB tmpfs. Inside the script, $0 is the drive path and $1
        // the program path, and the script runs only if the mount succeeds.
        return run({"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\" && " + script, drive.path(), program()},
                   "unshare");
    }
};

TEST_F(TervoCfgMountedDrive, ReadOnlyDriveIsReported)
{
    // The program's exit code is echoed to stdout, because the shell's own exit code is that of
    // echo.
    const Run result = inTmpfs("mount -o remount,ro \"$0\" && \"$1\" --save \"$0\" --any-folder --ssid lab "
                               "--auth Open --encryption Disabled; echo \"exit=$?\"");
    EXPECT_TRUE(result.out.endsWith("exit=1\n")) << result.out.data() << result.err.data();
    EXPECT_EQ(result.err, "Unable to open " + QFile::encodeName(drive.path())
                              + "/DOZODURU/WSETTING.TXT: the drive is read-only\n");
}

TEST_F(TervoCfgMountedDrive, FullDriveKeepsTheOldFile)
{
    // The dd writes 64 blocks of 4096 bytes, 256 KiB, into a 64 KiB tmpfs, so it stops when the
    // file system is full. Its error is hidden, and the ; lets the second save run anyway. grep -c
    // counts the old SSID lines and wc -l counts folder entries.
    const Run result = inTmpfs(
        "\"$1\" --save \"$0\" --any-folder --ssid old --auth Open --encryption Disabled >/dev/null && "
        "dd if=/dev/zero of=\"$0/fill\" bs=4096 count=64 2>/dev/null; "
        "\"$1\" --save \"$0\" --any-folder --ssid new --auth Open --encryption Disabled; echo \"exit=$?\"; "
        "grep -c 'SSID): old' \"$0/DOZODURU/WSETTING.TXT\"; ls -a \"$0/DOZODURU\" | wc -l");
    // Exit 1, the old file still there, and nothing but it in the folder (".", "..", the file).
    EXPECT_EQ(result.out, "exit=1\n1\n3\n") << result.err.data();
    // A full drive is reported as a write failure, not an open failure, because the file can still
    // be created with no space left.
    EXPECT_EQ(result.err, "Unable to write " + QFile::encodeName(drive.path())
                              + "/DOZODURU/WSETTING.TXT: the drive is full\n");
}

}
