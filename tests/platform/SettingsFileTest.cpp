/*
 * Tests QtSettingsStore against an INI file on disk. Hand-written values must read back exactly
 * and survive being written back, including quoting, escapes, mixed encodings, comments and
 * duplicates. What the store writes must read back and stay printable ASCII with CRLF lines. A
 * file that cannot be parsed or opened must be left untouched, with a problem text naming the path
 * and the reason. Saved files are 0600, checked through the setBeforeReplace hook on the new file.
 * A 0644 file is tightened at load and reported once. Values changed by another writer since load
 * are kept unless this store changed them.
 */
#include "platform/IniText.h"
#include "platform/QtSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSec = QStringLiteral("Preferences");

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike to
// the checks.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns only the permission bits; a regular 0600 file gives 0600. On a failed stat, 07777 can
// never equal an expected mode, so a missing file fails the check.
mode_t modeOf(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 07777;
}

// Sets the umask for one test and puts the old one back.
struct Umask {
    // umask returns the previous mask, which the destructor puts back.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

struct HandWritten {
    const char* what;
    QByteArray file;
    const char* key;
    QString expected;
};

// What people and older versions of the program write by hand or left behind:
// every value comes back exactly, and again after the program writes it back.
TEST(SettingsFile, HandWrittenValuesRoundTripExactly)
{
    // Only a quote pair around the whole value is unquoted, and a stray or unmatched quote stays
    // literal. Without quotes, backslashes are kept as written and surrounding blanks are trimmed.
    // Of duplicate keys, the last one counts.
    const HandWritten cases[] = {
        {"comma", "[Preferences]\nPassword=field,2026\n", "Password", "field,2026"},
        {"semicolon", "[Preferences]\nUsername=JRV;Scoring\n", "Username", "JRV;Scoring"},
        {"both, CR LF", "[Preferences]\r\nPassword=a,b;c;\r\n", "Password", "a,b;c;"},
        {"blanks around =", "[Preferences]\nUsername = JRV Scoring  \n", "Username", "JRV Scoring"},
        {"equals sign", "[Preferences]\nPassword=a=b==\n", "Password", "a=b=="},
        {"backslashes as written", "[Preferences]\nDebug Log=C:\\logs\\x.log\n", "Debug Log", "C:\\logs\\x.log"},
        {"quoted, blanks kept", "[Preferences]\nPassword=\"  two words \"\n", "Password", "  two words "},
        {"quoted escapes", "[Preferences]\nPassword=\"say \\\"hi\\\"\\\\\"\n", "Password", "say \"hi\"\\"},
        {"quote inside is literal", "[Preferences]\nPassword=\"a\"b\"\n", "Password", "\"a\"b\""},
        {"lone quote", "[Preferences]\nPassword=\"abc\n", "Password", "\"abc"},
        {"empty", "[Preferences]\nPassword=\n", "Password", ""},
        {"older writer: %20 and quotes", "[Preferences]\nSS%20IPAddr=\"10.0.0.5\"\nUsername=\"a,b\"\n", "SS IPAddr",
         "10.0.0.5"},
        {"older writer: \\x escape", "[Preferences]\nUsername=\"Jos\\xe9\"\n", "Username", QStringLiteral("Jos\u00e9")},
        {"UTF-8 by hand", "[Preferences]\nUsername=Jos\xc3\xa9 \xe2\x82\xac\n", "Username", QStringLiteral("Jos\u00e9 \u20ac")},
        {"ISO 8859-1 by hand", "[Preferences]\nUsername=Jos\xe9\n", "Username", QStringLiteral("Jos\u00e9")},
        {"any case, comments", "; field 2\n# note\n[preferences]\npassword=x;y\n", "Password", "x;y"},
        {"later line wins", "[Preferences]\nPassword=one\nPassword=two\n", "Password", "two"},
        {"byte order mark", "\xef\xbb\xbf[Preferences]\nPassword=bom\n", "Password", "bom"},
    };
    // Each case gets a fresh folder. The inner scope destroys the first store before the second
    // one reads, so the second sees only what sync wrote.
    for (const HandWritten& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("tervofcs.ini");
        writeFile(path, c.file);
        {
            QtSettingsStore store(path);
            EXPECT_TRUE(store.problem().isEmpty()) << c.what << ": " << store.problem().toStdString();
            EXPECT_EQ(store.readString(kSec, c.key, "default"), c.expected) << c.what;
            // The program writes every value back, changed or not.
            store.writeString(kSec, c.key, store.readString(kSec, c.key, {}));
            // A second key forces the file to be rewritten even when the round-tripped value is
            // unchanged.
            store.writeInt(kSec, "Joystick Frequency", 30);
            store.sync();
            EXPECT_TRUE(store.writeError().isEmpty()) << c.what;
        }
        QtSettingsStore again(path);
        EXPECT_EQ(again.readString(kSec, c.key, "default"), c.expected)
            << c.what << "\n" << readAll(path).toStdString();
    }
}

TEST(SettingsFile, WhatTheProgramWritesComesBack)
{
    // Values that need quoting or escaping: leading and trailing blanks, quotes, a backslash, line
    // break, tab, characters outside ASCII (one outside the Basic Multilingual Plane), text that
    // looks like a section or a comment, the empty value, and a string that looks like a hex
    // number but must stay a string.
    const QString values[] = {"plain",  "a,b",        "x;y",      " lead",    "trail ",     "\"quoted\"",
                              "a\\b",   "line\nbreak", "tab\tin", "\u00e9\u20ac", "\xF0\x9F\x98\x80", "=",
                              "0x1F",   "",           "[Section]", "; not a comment", "#hash"};
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    {
        QtSettingsStore store(path);
        int i = 0;
        for (const QString& value : values)
            store.writeString(kSec, QStringLiteral("Value %1").arg(i++), value);
        store.sync();
    }
    const QByteArray bytes = readAll(path);
    // Every byte must be printable ASCII or CR/LF, so non-ASCII and control characters can reach
    // the file only as escapes.
    for (const char byte : bytes)
        EXPECT_TRUE(byte == '\r' || byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "plain ASCII: " << int(byte);
    EXPECT_TRUE(bytes.contains("[Preferences]\r\nValue 0=plain\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Value 1=a,b\r\n")) << "kept readable where it can be";
    QtSettingsStore store(path);
    int i = 0;
    for (const QString& value : values)
        EXPECT_EQ(store.readString(kSec, QStringLiteral("Value %1").arg(i++), "default"), value) << i;
}

TEST(SettingsFile, NumbersAsWrittenByHand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    // D exceeds int and reads as -1, its low 32 bits. E is not a number and F is empty, so both
    // fall back to the default, as a missing key does.
    writeFile(path, "[Preferences]\nA=42\nB= -7 \nC=0x3C3CFF\nD=4294967295\nE=forty\nF=\n");
    QtSettingsStore store(path);
    EXPECT_EQ(store.readInt(kSec, "A", 0), 42);
    EXPECT_EQ(store.readInt(kSec, "B", 0), -7);
    EXPECT_EQ(store.readInt(kSec, "C", 0), 0x3C3CFF);
    EXPECT_EQ(store.readInt(kSec, "D", 0), -1) << "the low 32 bits";
    EXPECT_EQ(store.readInt(kSec, "E", 5), 5);
    EXPECT_EQ(store.readInt(kSec, "F", 5), 5);
    EXPECT_EQ(store.readInt(kSec, "Missing", 5), 5);
}

struct Unreadable {
    const char* what;
    QByteArray file; // empty: a folder stands in the file's place
    const char* reason;
};

// A file that cannot be used is left exactly as it is: the run works on
// defaults, says which file and why, and writes nothing over it.
TEST(SettingsFile, UnreadableFileIsKeptAndNothingIsWrittenOverIt)
{
    // Each reason is a piece of text the problem message must contain; line numbers count from 1
    // and include the section header. The binary case gives its length, 27, explicitly so the
    // embedded NUL is kept instead of ending the literal.
    const Unreadable cases[] = {
        {"a line that is no value", "[Preferences]\nPassword=abc\nthis line is broken\n", "line 3"},
        {"unclosed section", "[Preferences\nPassword=abc\n", "line 1"},
        {"a value without a name", "[Preferences]\n=abc\n", "line 2"},
        {"binary", QByteArray("[Preferences]\nPassword=a\0b\n", 27), "NUL"},
        {"a folder", QByteArray(), "folder"},
    };
    for (const Unreadable& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("tervofcs.ini");
        // Empty file bytes mark the case where a directory occupies the settings path.
        if (c.file.isEmpty())
            ASSERT_TRUE(QDir().mkpath(path));
        else
            writeFile(path, c.file);
        {
            QtSettingsStore store(path);
            const std::string problem = store.problem().toStdString();
            EXPECT_TRUE(store.problem().contains(path)) << c.what << ": " << problem;
            EXPECT_TRUE(store.problem().contains(QLatin1String(c.reason))) << c.what << ": " << problem;
            EXPECT_EQ(store.readString(kSec, "Password", "default"), QStringLiteral("default")) << c.what;
            store.writeString(kSec, "Password", "overwritten");
            EXPECT_EQ(store.readString(kSec, "Password", {}), QStringLiteral("overwritten"))
                << c.what << ": the run still works on its values";
            store.sync();
            // The save is refused and reported through writeError instead of replacing the file
            // that could not be read.
            EXPECT_FALSE(store.writeError().isEmpty()) << c.what;
        } // and nothing at destruction either
        if (c.file.isEmpty())
            EXPECT_TRUE(QFileInfo(path).isDir()) << c.what;
        else
            EXPECT_EQ(readAll(path), c.file) << c.what;
        // Exactly one entry means the save left no temporary or backup file beside the settings
        // path.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 1)
            << c.what << ": no file left beside it";
    }
}

// Root reads any file: as root (CI runs so) the store reads as the
// unprivileged user "nobody" for the time of the test, the saved user id
// kept to come back.
class AsUnprivilegedUser {
public:
    // When not running as root nothing changes and error() stays empty. The group goes first
    // because after the user id drops, setegid would no longer be permitted; the destructor
    // restores in reverse order for the same reason, using the saved user id.
    AsUnprivilegedUser()
    {
        if (::geteuid() != 0)
            return;
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
            m_error = std::string("cannot take the user id ") + std::to_string(kNobody) + ": " + std::strerror(errno);
        m_dropped = ::geteuid() == kNobody;
    }
    ~AsUnprivilegedUser()
    {
        if (m_dropped) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;
    const std::string& error() const { return m_error; }

private:
    static constexpr uid_t kNobody = 65534;
    std::string m_error;
    bool m_dropped = false;
};

TEST(SettingsFile, UnreadableForLackOfPermission)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    writeFile(path, "[Preferences]\nPassword=abc\n");
    ::chmod(QFile::encodeName(path).constData(), 0);
    // Only the file is closed to the reader, not the folder on the way.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const AsUnprivilegedUser reader;
    if (!reader.error().empty())
        GTEST_SKIP() << reader.error();
    QtSettingsStore store(path);
    EXPECT_TRUE(store.problem().contains(QStringLiteral("Permission denied"))) << store.problem().toStdString();
}

// With the usual umask of 022 the new file is 0600 from its first byte, and
// so is the file it replaces.
TEST(SettingsFile, OwnerOnlyDuringAndAfterTheFirstSave)
{
    // Under umask 022 a normally created file would be 0644, so 0600 shows that the store sets the
    // mode itself.
    const Umask usual(022);
    QTemporaryDir dir;
    // The subfolder does not exist yet, so the first save must create it.
    const QString path = dir.filePath("VANTO/tervofcs.ini");
    QtSettingsStore store(path);
    QStringList seen;
    // The hook receives the path of the new file before it replaces the target. Its mode and
    // contents are checked at that moment, and on the first save no target exists yet.
    store.setBeforeReplace([&](const QString& written) {
        seen << written;
        EXPECT_EQ(modeOf(written), 0600u) << "the new file while it is written";
        EXPECT_TRUE(readAll(written).contains("Password="));
        if (seen.size() == 1) {
            EXPECT_FALSE(QFileInfo::exists(path)) << "the first save: nothing there yet";
        }
    });
    store.writeString(kSec, "Password", "secret");
    store.sync();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(modeOf(path), 0600u);
    // After the replace, the temporary name no longer exists.
    EXPECT_FALSE(QFileInfo::exists(seen[0]));

    // Later saves replace it the same way.
    store.writeString(kSec, "Password", "other");
    store.sync();
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(SettingsFile, HandWrittenFileReadableByOthersIsTightenedAtLoad)
{
    const Umask usual(022);
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    writeFile(path, "[Preferences]\nPassword=demo\n");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    {
        QtSettingsStore store(path);
        EXPECT_EQ(modeOf(path), 0600u);
        // The notice names both the file and the mode it had before it was tightened.
        EXPECT_TRUE(store.loadNotice().contains(path)) << store.loadNotice().toStdString();
        EXPECT_TRUE(store.loadNotice().contains(QStringLiteral("0644"))) << store.loadNotice().toStdString();
        EXPECT_EQ(store.readString(kSec, "Password", {}), QStringLiteral("demo"));
    }
    QtSettingsStore again(path);
    // The file is already 0600 by now, so a second load has nothing to report.
    EXPECT_TRUE(again.loadNotice().isEmpty()) << "said once, when it was changed";
}

// TervoDbLg may save while tervofcs runs: what tervofcs did not change itself
// keeps the other program's value; what it changed is its own.
TEST(SettingsFile, ValuesChangedByAnotherProgramMeanwhileAreKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    writeFile(path, "[Preferences]\nJoystick Frequency=30\nPassword=old\nDebug Log=/a.log\n");
    // running loads the file before editor saves.
    QtSettingsStore running(path);
    {
        QtSettingsStore editor(path);
        editor.writeInt(kSec, "Joystick Frequency", 50);
        editor.writeString(kSec, "Debug Log", "/b.log");
        editor.writeString(kSec, "Password", "editor");
        editor.sync();
    }
    // tervofcs writes everything back at exit.
    running.writeInt(kSec, "Joystick Frequency", running.readInt(kSec, "Joystick Frequency", 0));
    running.writeString(kSec, "Password", "changed here");
    running.writeString(kSec, "Username", "new");
    running.sync();
    QtSettingsStore after(path);
    EXPECT_EQ(after.readInt(kSec, "Joystick Frequency", 0), 50);
    EXPECT_EQ(after.readString(kSec, "Debug Log", {}), QStringLiteral("/b.log"));
    EXPECT_EQ(after.readString(kSec, "Password", {}), QStringLiteral("changed here"));
    EXPECT_EQ(after.readString(kSec, "Username", {}), QStringLiteral("new"));
}

TEST(SettingsFile, DefaultLocationIsTheUsersConfigurationFolder)
{
    // Only the ending is checked, because the base configuration folder depends on the user's
    // environment.
    EXPECT_TRUE(QtSettingsStore::DefaultPath().endsWith(QStringLiteral("/VANTO/tervofcs.ini")));
}

} // namespace
