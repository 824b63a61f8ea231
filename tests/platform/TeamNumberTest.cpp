// Team numbers are digits only, and files named from outside text stay in
// their folder: the two checks every way in relies on.
#include "platform/FolderFile.h"
#include "platform/TeamNumber.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Fault = TeamNumber::Fault;

// Only ASCII digits pass, leading zeros included, up to five characters. Non-ASCII digits, signs,
// whitespace, path text and an embedded NUL all give NotDigits, while the empty string gives
// Empty.
TEST(TeamNumberTest, DigitsOnlyUpToFive)
{
    const struct {
        QString text;
        Fault fault;
    } cases[] = {
        {QStringLiteral("7"), Fault::None},
        {QStringLiteral("0007"), Fault::None},
        {QStringLiteral("12345"), Fault::None},
        {QStringLiteral("123456"), Fault::TooLong},
        {QString(), Fault::Empty},
        {QStringLiteral("../1005"), Fault::NotDigits},
        {QStringLiteral("/srv/x"), Fault::NotDigits},
        {QStringLiteral(".."), Fault::NotDigits},
        {QStringLiteral(" 42"), Fault::NotDigits},
        {QStringLiteral("42\n"), Fault::NotDigits},
        {QStringLiteral("-1"), Fault::NotDigits},
        {QStringLiteral("NXT42"), Fault::NotDigits},
        {QStringLiteral("4\u0662"), Fault::NotDigits},  // an Arabic-Indic digit
        {QStringLiteral("\uFF14\uFF12"), Fault::NotDigits}, // full-width digits
        {QStringLiteral("12\u00E9"), Fault::NotDigits},
        {QString(QChar(u'4')) + QChar(0) + QStringLiteral("2"), Fault::NotDigits},
    };
    // Checked must agree with Check: it returns the text unchanged when the fault is None and an
    // empty string for every other fault.
    for (const auto& c : cases) {
        EXPECT_EQ(TeamNumber::Check(c.text), c.fault) << c.text.toStdString();
        EXPECT_EQ(TeamNumber::Checked(c.text), c.fault == Fault::None ? c.text : QString())
            << c.text.toStdString();
    }
}

// PathIn joins the folder, a slash and the name only when the name is a single plain component.
// Names with a slash, backslash, tab or NUL, and the names ".", ".." or empty, give an empty path.
// Names that merely start with a dot pass.
TEST(FolderFileTest, NamesThatWouldLeaveTheFolderGiveNoPath)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString name;
        bool inside;
    } cases[] = {
        {QStringLiteral("1005.png"), true},
        {QStringLiteral(".hidden"), true},
        {QStringLiteral("..png"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../1.png"), false},
        {QStringLiteral("a/b.png"), false},
        {QStringLiteral("/srv.png"), false},
        {QStringLiteral("a\\b.png"), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
    };
    for (const auto& c : cases) {
        const QString path = FolderFile::PathIn(folder, c.name);
        if (c.inside)
            EXPECT_EQ(path, folder + QLatin1Char('/') + c.name) << c.name.toStdString();
        else
            EXPECT_TRUE(path.isEmpty()) << c.name.toStdString();
    }
    // An empty folder also yields an empty path, so a bare name can never resolve against the
    // process's working folder.
    EXPECT_TRUE(FolderFile::PathIn(QString(), QStringLiteral("1.png")).isEmpty()) << "never the working folder";
}

TEST(FolderFileTest, ALinkLeadingOutOfTheFolderIsRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = dir.filePath(QStringLiteral("outside.png"));
    // Opening the temporary QFile for writing creates an empty file, and the object closes it at
    // the end of the statement.
    QFile(outside).open(QIODevice::WriteOnly);
    QFile(QDir(folder).filePath(QStringLiteral("inside.png"))).open(QIODevice::WriteOnly);
    // 1.png points outside the folder, 2.png points at a file that does not exist, and 3.png
    // points at a file inside; only the last should resolve.
    ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath(QStringLiteral("1.png"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.png")), QDir(folder).filePath(QStringLiteral("2.png"))));
    ASSERT_TRUE(QFile::link(QDir(folder).filePath(QStringLiteral("inside.png")),
                            QDir(folder).filePath(QStringLiteral("3.png"))));

    // Links are judged by where they lead, not by their own names, which are plain in all three
    // cases.
    EXPECT_TRUE(FolderFile::PathIn(folder, QStringLiteral("1.png")).isEmpty()) << "points outside";
    EXPECT_TRUE(FolderFile::PathIn(folder, QStringLiteral("2.png")).isEmpty()) << "dangling: a write would create it";
    EXPECT_FALSE(FolderFile::PathIn(folder, QStringLiteral("3.png")).isEmpty()) << "stays inside";
}

}
