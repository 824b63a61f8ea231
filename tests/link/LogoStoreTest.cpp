// Storing the logo a module serves: size limit, the default icon, the copies.
#include "fcs/link/LogoStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray png(QRgb colour, int size = 8)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG padded with trailing bytes to an exact size (decoders stop at IEND).
QByteArray pngOfSize(qsizetype size)
{
    // Trailing zero bytes pad the PNG to the requested size without changing the decoded picture;
    // this lets the 3071/3072 limit be hit exactly.
    QByteArray bytes = png(qRgb(10, 200, 30));
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT in a void helper only ends this helper, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct LogoFixture : ::testing::Test {
    // The members are built in declaration order: folders needs dir, and store needs folders, so
    // this order must stay.
    QTemporaryDir dir;
    TeamLogoFolders folders{dir.filePath(QStringLiteral("images/teamicon.GIF")), dir.filePath(QStringLiteral("teamlogo")),
                            dir.filePath(QStringLiteral("teamtimerlogo"))};
    QByteArray defaultIcon = png(qRgb(0, 0, 255), 16);
    LogoStore store{folders};
    // A fixed time lets the test compare the timer copy's modification time exactly.
    const QDateTime now = QDateTime(QDate(2026, 12, 11), QTime(15, 0));

    void SetUp() override
    {
        // The images folder must exist before the default icon is written into it; the logo
        // folders are left for the store to create.
        QDir().mkpath(dir.filePath(QStringLiteral("images")));
        write(folders.defaultIcon, defaultIcon);
    }
    QString teamLogo() const { return store.TeamLogoPath(QStringLiteral("4242")); }
    QString timerLogo() const { return store.TimerLogoPath(QStringLiteral("4242")); }
};

TEST_F(LogoFixture, SizeLimitAndDefaultIcon)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool useDefault, written, onTimer;
        QByteArray stored;
    } cases[] = {
        {"3071 bytes are a team logo", pngOfSize(3071), false, true, false, pngOfSize(3071)},
        {"3072 bytes are too many", pngOfSize(3072), true, false, true, defaultIcon},
        {"the module serves the default picture", defaultIcon, true, false, true, defaultIcon},
    };
    for (const Case& c : cases) {
        // Both copies are removed first, so each case starts with no approved logo.
        QFile::remove(teamLogo());
        QFile::remove(timerLogo());
        const LogoStore::Outcome out = store.Save(c.bytes, QStringLiteral("4242"), now);
        EXPECT_EQ(out.useDefaultLogo, c.useDefault) << c.what;
        EXPECT_EQ(out.logoWritten, c.written) << c.what;
        EXPECT_EQ(out.logoOnTimer, c.onTimer) << c.what;
        EXPECT_EQ(readAll(teamLogo()), c.stored) << c.what;
        EXPECT_FALSE(out.picture.isNull()) << c.what;
        if (c.useDefault) {
            EXPECT_EQ(readAll(timerLogo()), defaultIcon) << c.what;
            // A default timer copy carries the time passed to Save as its modification time.
            EXPECT_EQ(QFileInfo(timerLogo()).lastModified(), now) << c.what;
        } else {
            EXPECT_FALSE(QFile::exists(timerLogo())) << "a new logo waits for approval: " << c.what;
        }
    }
}

TEST_F(LogoFixture, SameLogoAgain)
{
    const QByteArray logo = png(qRgb(200, 0, 0));
    store.Save(logo, QStringLiteral("4242"), now);
    // Not approved yet: still new to the operator.
    LogoStore::Outcome again = store.Save(logo, QStringLiteral("4242"), now);
    // The team copy is rewritten and reported again while no timer copy exists, that is, while the
    // logo is still unapproved.
    EXPECT_TRUE(again.logoWritten);
    EXPECT_FALSE(again.logoOnTimer);
    // Approved (the timer copy exists): nothing new.
    write(timerLogo(), logo);
    again = store.Save(logo, QStringLiteral("4242"), now);
    EXPECT_FALSE(again.logoWritten);
    EXPECT_TRUE(again.logoOnTimer);
    // Another logo replaces both copies.
    const QByteArray other = png(qRgb(0, 200, 0));
    again = store.Save(other, QStringLiteral("4242"), now);
    EXPECT_TRUE(again.logoWritten);
    EXPECT_FALSE(again.logoOnTimer);
    EXPECT_EQ(readAll(teamLogo()), other);
    // A different logo removes the old timer copy, so it has to be approved again.
    EXPECT_FALSE(QFile::exists(timerLogo()));
}

TEST_F(LogoFixture, NoPictureIsNotKept)
{
    const LogoStore::Outcome out = store.Save(QByteArray("this is no picture"), QStringLiteral("4242"), now);
    EXPECT_TRUE(out.picture.isNull());
    EXPECT_FALSE(QFile::exists(teamLogo()));
}

TEST_F(LogoFixture, UnwritableFolderGivesTheDefault)
{
    // A file where the folder should be: the copy cannot be created.
    TeamLogoFolders blocked = folders;
    blocked.teamLogoDir = dir.filePath(QStringLiteral("blocker"));
    // A plain file at the folder path means the folder cannot be created.
    write(blocked.teamLogoDir, "x");
    const LogoStore::Outcome out = LogoStore(blocked).Save(png(qRgb(1, 2, 3)), QStringLiteral("4242"), now);
    EXPECT_TRUE(out.useDefaultLogo);
    EXPECT_FALSE(out.logoWritten);
}

TEST_F(LogoFixture, OnlyTeamNumbersNameCopiesAndNoneLeavesTheFolder)
{
    EXPECT_EQ(LogoStore::FileName(QStringLiteral("4242")), QStringLiteral("4242.png"));
    // Path parts, an empty string, "..", and a six-digit number all give no file name and no path,
    // and Save falls back to the default.
    for (const QString& notANumber : {QStringLiteral("../x"), QStringLiteral("a/b\\"), QString(),
                                      QStringLiteral(".."), QStringLiteral("123456")}) {
        EXPECT_EQ(LogoStore::FileName(notANumber), QString()) << notANumber.toStdString();
        EXPECT_EQ(store.TeamLogoPath(notANumber), QString()) << notANumber.toStdString();
        const LogoStore::Outcome out = store.Save(png(qRgb(5, 5, 5)), notANumber, now);
        EXPECT_TRUE(out.useDefaultLogo) << notANumber.toStdString();
        EXPECT_FALSE(out.logoWritten) << notANumber.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.png"))));
    // None of the rejected names may leave a file in the team logo folder.
    EXPECT_TRUE(QDir(folders.teamLogoDir).isEmpty());

    // A link planted in the folder does not carry the copy elsewhere.
    const QString outside = dir.filePath(QStringLiteral("outside.png"));
    write(outside, "keep me");
    const QString planted = QDir(folders.teamLogoDir).filePath(QStringLiteral("4242.png"));
    QDir().mkpath(folders.teamLogoDir);
    ASSERT_TRUE(QFile::link(outside, planted));
    // An existing symbolic link at the copy's place makes TeamLogoPath empty, so Save does not
    // write through it.
    EXPECT_EQ(teamLogo(), QString());
    const LogoStore::Outcome out = store.Save(png(qRgb(6, 6, 6)), QStringLiteral("4242"), now);
    EXPECT_TRUE(out.useDefaultLogo);
    EXPECT_EQ(readAll(outside), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink()) << "left alone, not followed";
}

TEST(LogoStoreWithoutFolders, TouchesNoFile)
{
    // With all paths empty, Save reports the default, and no copy appears in the working
    // directory.
    const LogoStore::Outcome out = LogoStore(TeamLogoFolders{}).Save(QByteArray("x"), QStringLiteral("4242"), QDateTime());
    EXPECT_TRUE(out.useDefaultLogo);
    EXPECT_FALSE(QFile::exists(QStringLiteral("4242.png")));
}
}
