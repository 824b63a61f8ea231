// Team numbers that are paths, dots, empty, too long or not ASCII, fed through
// every way a team number comes in: a match file, a configuration block in a
// match file, a team box (typed, or filled from a schedule) and a module's
// announced name. Each is refused where it enters, and whatever the position
// then does with its logo (a module's logo stored, approved for the audience
// display, withdrawn) touches no file outside the two logo folders.

#include "fcs/app/Competition.h"
#include "fcs/app/TeamLogoFiles.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/AnnouncementParser.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/schedule/MatchFile.h"
#include "fcs/schedule/MatchTable.h"
#include "platform/TeamNumber.h"
#include "tests/support/FakePlatformWindow.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>
#include <map>

namespace {

// A text as a test name shows it.
std::string shown(const QString& text) { return "\"" + text.toStdString() + "\""; }

QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct WaysIn : FakePlatformWindow {
    QString dataDir;   // <local>/Tervana FCS
    QString outside;   // an absolute path outside every folder of the program

    // What each bad team number is meant to reach, put there beforehand.
    QStringList sentinels;

    void SetUp() override
    {
        Options options;
        options.tickTimer = true;
        ASSERT_NO_FATAL_FAILURE(Open(options));
        dataDir = temp.dir.filePath(QStringLiteral("local/Tervana FCS"));
        outside = temp.dir.filePath(QStringLiteral("outside"));
        // The file a module named "../1005" once deleted, and the targets of the other texts.
        for (const QString& path : {dataDir + QStringLiteral("/1.png"), dataDir + QStringLiteral("/x.png"),
                                    dataDir + QStringLiteral(".png"), outside + QStringLiteral(".png"),
                                    temp.dir.filePath(QStringLiteral("local/1.png"))}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write("keep me");
            sentinels << path;
        }
    }

    // The bad team numbers of the table.
    QList<QString> badNumbers() const
    {
        return {outside,
                QStringLiteral("/srv/x"),
                QStringLiteral("../1005"),
                QStringLiteral("../1"),
                QStringLiteral(".."),
                QStringLiteral("."),
                QStringLiteral("123456"),
                QStringLiteral("1234567890123"),
                QStringLiteral("\u0661\u0660\u0660\u0665"), // 1005 in Arabic-Indic digits
                QStringLiteral("1005\u00e9"),
                QStringLiteral("10 05")};
    }

    // Every file of the temporary tree outside the logo folders and the logs,
    // with a digest of its content, and the names inside the logo folders.
    std::map<QString, QByteArray> filesOutsideLogoFolders() const
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(temp.dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/teamlogo/")) || path.contains(QLatin1String("/teamtimerlogo/"))
                || path.contains(QLatin1String("/DebugLog/")))
                continue;
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files[path] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        return files;
    }
    QStringList logoFolderFiles() const
    {
        QStringList names;
        for (const char* folder : {"teamlogo", "teamtimerlogo"}) {
            QDirIterator it(QDir(dataDir).filePath(QLatin1String(folder)), QDir::AllEntries | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                names << QLatin1String(folder) + QLatin1Char('/') + QFileInfo(it.next()).fileName();
        }
        names.sort();
        return names;
    }
    void clearLogoFolders()
    {
        QDir(QDir(dataDir).filePath(QStringLiteral("teamlogo"))).removeRecursively();
        QDir(QDir(dataDir).filePath(QStringLiteral("teamtimerlogo"))).removeRecursively();
        QDir().mkpath(QDir(dataDir).filePath(QStringLiteral("teamlogo")));
        QDir().mkpath(QDir(dataDir).filePath(QStringLiteral("teamtimerlogo")));
    }

    // What a position does with logo files: the module's logo stored, ticked
    // for the audience display, then unticked again.
    void exerciseLogo(int t)
    {
        TeamEntry& position = window->teamEntry(t);
        position.SaveLogo(png());
        // Ticked and unticked in Details: the window's files, for the position's team.
        const TeamLogoFiles logos(position.logoFolders);
        const QString number = position.GetTeamNumber();
        const bool approved = logos.save(number, position.logoOnTimer, true, prompt).approved;
        logos.save(number, approved, false, prompt);
    }

    // The logo files a team number may have, and nothing else.
    static QStringList logoFilesOf(const QString& number)
    {
        if (number.isEmpty())
            return {};
        return {QStringLiteral("teamlogo/") + number + QStringLiteral(".png")};
    }

    // Typed key by key, as a keyboard (of any layout) delivers characters.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
    QLineEdit* teamBox(int t) const { return qobject_cast<QLineEdit*>(window->control(168 + t)); }

    QString writeMatchFile(const QByteArray& bytes) const
    {
        const QString path = temp.dir.filePath(QStringLiteral("matches.csv"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
    LoadOutcome loadMatchFile(const QString& path, MatchTable& table, MatchFileSettings& settings)
    {
        MatchFileContext context{prompt, settings, {}};
        return LoadMatchFile(path, table, context);
    }
};

TEST_F(WaysIn, MatchFileAndConfigurationBlockRefuseTheLineWithFileLineAndColumn)
{
    const QByteArray header("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n");
    for (const QString& bad : badNumbers()) {
        const QByteArray cell = bad.toUtf8();
        const struct {
            const char* way;
            QByteArray bytes;
            int line;
            int column;
        } ways[] = {
            {"match file", header + "1,1,2,3,4\r\n2,5,6," + cell + ",8\r\n", 3, 4},
            {"bar file", "1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|Field|\n1|1|1|" + cell
                             + "|22|0|33|44|0|1|\n", 2, 4},
            {"joined alliance", header + "5,1+" + cell + "+3,x,4+5+6,y\r\n", 2, 2},
            {"after a configuration block", "MajorVersion 1\r\nPassword " + cell + "\r\nEndConfig\r\n" + header
                                                + "MajorVersion 1\r\nEndConfig\r\n1,1,2,3," + cell + "\r\n", 7, 5},
        };
        for (const auto& way : ways) {
            const QString path = writeMatchFile(way.bytes);
            const auto before = filesOutsideLogoFolders();
            prompt.asked.clear();
            MatchTable table;
            MatchFileSettings settings{30, 120, 30, QStringLiteral("pw")};
            const LoadOutcome outcome = loadMatchFile(path, table, settings);
            EXPECT_EQ(outcome, LoadOutcome::Stopped) << way.way << " " << shown(bad);
            ASSERT_EQ(prompt.asked.size(), 1) << way.way << " " << shown(bad);
            const QString where = QStringLiteral("%1, line %2, column %3: \"")
                                      .arg(path)
                                      .arg(way.line)
                                      .arg(way.column);
            EXPECT_TRUE(prompt.asked[0].startsWith(where)) << way.way << ": " << prompt.asked[0].toStdString();
            for (int r = 0; r < table.rowCount(); ++r)
                for (int c = MatchTable::Red1; c <= MatchTable::Blue2; ++c)
                    EXPECT_FALSE(table.cell(r, c).contains(bad)) << way.way << " " << shown(bad);
            EXPECT_EQ(filesOutsideLogoFolders(), before) << way.way << " " << shown(bad);
        }
    }

    // An empty cell is no team in that place: loaded, and it names no file.
    prompt.asked.clear();
    MatchTable table;
    MatchFileSettings settings;
    EXPECT_EQ(loadMatchFile(writeMatchFile(header + "1,,2,3,4\r\n"), table, settings), LoadOutcome::Loaded);
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(table.cell(0, MatchTable::Red1), QString());
}

TEST_F(WaysIn, TeamBoxTakesDigitsOnlyAndAScheduleTextNamesNoFile)
{
    for (const QString& bad : badNumbers() + QList<QString>{QString()}) {
        clearLogoFolders();
        const auto before = filesOutsideLogoFolders();

        // Typed: what is not a digit never gets in, nor a sixth digit.
        teamBox(0)->clear();
        typeInto(teamBox(0), bad);
        const QString typed = teamBox(0)->text();
        EXPECT_TRUE(TeamNumber::IsValid(typed) || typed.isEmpty()) << shown(bad) << " gave " << shown(typed);
        EXPECT_EQ(window->teamEntry(0).GetTeamNumber(), typed) << shown(bad);
        exerciseLogo(0);
        EXPECT_EQ(logoFolderFiles(), logoFilesOf(typed)) << shown(bad);

        // Put there by the program (a schedule typed by hand): shown, but no team number.
        clearLogoFolders();
        teamBox(1)->setText(bad);
        EXPECT_EQ(window->teamEntry(1).moduleName, bad);
        EXPECT_EQ(window->teamEntry(1).GetTeamNumber(), QString()) << shown(bad);
        exerciseLogo(1);
        EXPECT_EQ(logoFolderFiles(), QStringList()) << shown(bad);
        EXPECT_TRUE(window->teamEntry(1).useDefaultLogo) << shown(bad);

        EXPECT_EQ(filesOutsideLogoFolders(), before) << shown(bad);
    }
}

TEST_F(WaysIn, ModuleNameIsShownButNeverNamesAFile)
{
    AnnouncementParser parser;
    CNXTDiscovery& discovery = *app->nxtDiscovery();
    int heard = 0;
    QList<QString> names;
    for (const QString& bad : badNumbers())
        names << bad << QStringLiteral("NXT") + bad;
    names << QStringLiteral("../1005") + QString(300, u'/') << QStringLiteral("NXT1005/../../1");
    for (const QString& name : names) {
        clearLogoFolders();
        const auto before = filesOutsideLogoFolders();
        window->teamEntry(2).Reset();
        teamBox(2)->clear();
        teamBox(2)->setText(QStringLiteral("1005"));

        // The datagram as a module sends it: 8-bit text, so other scripts arrive as '?'.
        const QString datagram = name + QStringLiteral("\r\n00:16:53:00:01:%1\r\nA\r\n").arg(heard, 2, 16, QLatin1Char('0'));
        auto module = parser.Parse(datagram.toLatin1(), QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.1"),
                                   QString());
        ASSERT_NE(module, nullptr) << shown(name);
        const QString announced = module->name;
        discovery.MergeEntry(std::move(module));
        const int index = discovery.GetEntryCount() - 1;
        ASSERT_EQ(discovery.GetEntry(index)->name, announced);
        ++heard;

        // Bound as the idle tick binds a found module.
        TeamEntry& position = window->teamEntry(2);
        position.AssignModule(index);
        EXPECT_EQ(position.moduleName, announced) << "shown as announced";
        EXPECT_EQ(position.GetTeamNumber(), QStringLiteral("1005")) << shown(name);
        exerciseLogo(2);
        EXPECT_EQ(logoFolderFiles(), logoFilesOf(QStringLiteral("1005"))) << shown(name);
        EXPECT_EQ(filesOutsideLogoFolders(), before) << shown(name);

        // Chosen by the operator: the box keeps its number; the name is shown elsewhere.
        whenModal<CSelectTeam>([index](CSelectTeam& dialog) {
            dialog.Refresh();
            for (int row = 0; row < dialog.list()->count(); ++row)
                if ((dialog.list()->item(row)->data(Qt::UserRole).toInt() & 0x3FFF) == index)
                    dialog.list()->setCurrentRow(row);
            EXPECT_EQ(dialog.selectedIndex(), index);
            dialog.accept();
        });
        window->ChooseModule(2);
        EXPECT_EQ(teamBox(2)->text(), QStringLiteral("1005")) << shown(name);
        EXPECT_EQ(window->teamEntry(2).GetTeamNumber(), QStringLiteral("1005")) << shown(name);
    }
    EXPECT_EQ(heard, names.size());

    // A datagram without a name is no module at all.
    EXPECT_EQ(parser.Parse(QByteArray("\r\n00:16:53:00:00:01\r\n"), QStringLiteral("127.0.0.5"),
                           QStringLiteral("127.0.0.1"), QString()),
              nullptr);

    for (const QString& sentinel : sentinels) {
        QFile file(sentinel);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sentinel.toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("keep me")) << sentinel.toStdString();
    }
}

}
