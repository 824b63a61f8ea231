// What the operator's own slips must not do to a running match, in the main
// window (offscreen) with its clock ticking: team boxes that take no
// keystroke, a Disconnect that asks and stops first, a close that asks and
// aborts, a module list that binds nothing by itself, a match log whose folder
// refuses it, configuration values held to what the program can carry, and
// colours that can be read. The robot side of these is in the field test.

#include "fcs/app/Competition.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/controls/ReadableColour.h"
#include "fcs/controls/TimeEdit.h"
#include "fcs/controls/ColorStatic.h"
#include "fcs/display/DisplayColours.h"
#include "fcs/display/PictureBox.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/NxtEntry.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakePlatformWindow.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/WhenModal.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

using Answer = Prompt::Answer;

// The tests run the main window offscreen without robots. They name positions 0 to 3 "1001" to
// "1004", move a match through its phases with setPeriods, startMatch and tick, then look at the
// team entries, the prompt, the CSV match log and the debug log. prompt.answers is used from the
// front, one answer per question asked, and prompt.asked keeps each question's text. A missing log
// file reads as no rows. A test that needs a fresh window calls TearDown and SetUp itself. For
// example, the close test does this, because a closed window is hidden.
struct OperatorSafety : FakePlatformWindow {
    GeneratedPictures pictures;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        for (int t = 0; t < 4; ++t)
            teamEdit(t)->setText(QString::number(1001 + t));
    }

    // Controls 168 to 171 are the team boxes of positions 0 to 3.
    QLineEdit* teamEdit(int t) const { return qobject_cast<QLineEdit*>(window->control(168 + t)); }
    void setPeriods(bool autonomous, bool teleop, bool pause = true)
    {
        MatchSettings settings = window->matchClock().settings();
        settings.autonomousEnabled = autonomous;
        settings.teleopEnabled = teleop;
        settings.pauseBetweenPeriods = pause;
        // Fixed lengths keep the tick counts valid: 40 ticks of 1000 ms pass the 30-second
        // autonomous period and reach Waiting, and a single 121000 ms tick passes the 120-second
        // tele-operated end.
        settings.autonomousSeconds = 30;
        settings.teleopSeconds = 120;
        window->matchClock().setSettings(settings);
    }
    // No position is linked, so the start is confirmed: Yes to starting
    // without linked robots, OK to string 202 when the statuses are not yet known.
    void startMatch()
    {
        // Answers are used in order, so the replay answer below goes in front of these two.
        prompt.answers = {Answer::Yes, Answer::Ok};
        // A match played before is started again on the replay question's Yes.
        if (const CMatch* current = app->matchList().GetCurrentMatch(); current && current->m_nStatus != 0)
            prompt.answers.push_front(Answer::Yes);
        button(112)->click();
        // One tick, so the clock has entered its first phase before the caller checks it.
        tick();
    }
    QStringList csvRows() const
    {
        QFile file(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.csv"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the last CRLF, and the first line is removed
        // as the header.
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
    QString debugLogText() const
    {
        // Flushing first puts buffered lines into the file before it is read.
        app->debugLog().Flush();
        QFile file(app->debugLog().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
};

// ---- Team boxes and Disconnect during a match

TEST_F(OperatorSafety, TeamBoxesTakeNoEditWhileAMatchRunsAndEveryPositionGetsItsRow)
{
    struct Case {
        const char* name;
        bool autonomous, teleop;
        MatchPhase phase;
        int ticksAfterStart;
    };
    // Only the waiting case runs long ticks, enough to get past the 30-second autonomous period;
    // the others take one 33 ms tick.
    const Case cases[] = {
        {"autonomous", true, true, MatchPhase::AutonomousRunning, 1},
        {"waiting between the periods", true, true, MatchPhase::Waiting, 40},
        {"tele-operated", false, true, MatchPhase::TeleopRunning, 1},
    };
    // The log is never cleared between cases, so each case must add exactly four rows to the
    // running total.
    int rowsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPeriods(c.autonomous, c.teleop);
        startMatch();
        tick(c.ticksAfterStart, c.phase == MatchPhase::Waiting ? 1000 : 33);
        ASSERT_EQ(window->matchClock().phase(), c.phase);

        for (int t = 0; t < 4; ++t) {
            QLineEdit* edit = teamEdit(t);
            const QString number = QString::number(1001 + t);
            EXPECT_TRUE(edit->isReadOnly()) << t;
            EXPECT_FALSE(edit->toolTip().isEmpty()) << "the box says why it is locked";
            // A keystroke, and text set past the lock (as an assistive tool could).
            QTest::keyClicks(edit, QStringLiteral("7"));
            // setText goes around the read-only flag, so the text must still come back unchanged.
            edit->setText(QStringLiteral("999"));
            EXPECT_EQ(edit->text(), number) << t;
            EXPECT_EQ(window->teamEntry(t).GetTeamName(), number) << t;
            // Neither attempt may ask the robot for a reset.
            EXPECT_EQ(window->teamEntry(t).flags & NxtProtocol::RESET_REQUESTED, 0u) << t;
            EXPECT_EQ(window->teamEntry(t).statsState, 1) << t << ": its figures are kept for its row";
        }
        window->matchClock().StopMatch();
        window->UpdateControls();
        EXPECT_EQ(csvRows().size(), rowsBefore + 4) << "one row per named position";
        rowsBefore = static_cast<int>(csvRows().size());
        // Returning to idle unlocks the boxes. If the match now counts as played, the next
        // startMatch adds the replay Yes.
        window->matchClock().returnToIdle();
        window->UpdateControls();
        EXPECT_FALSE(teamEdit(0)->isReadOnly()) << "editable again between matches";
    }
}

TEST_F(OperatorSafety, DisconnectDuringAMatchAsksThenHaltsThePositionAndKeepsItsRow)
{
    setPeriods(false, true);
    // Two positions count as linked (no socket: nothing goes out here; the field test has the wire).
    window->teamEntry(0).connected = true;
    window->teamEntry(1).connected = true;
    startMatch();
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning);
    window->UpdateControls();
    // Control 117 is Red Team 1's link button, which must read Disconnect now that the position
    // counts as linked.
    ASSERT_EQ(button(117)->text(), "Disconnect");

    // Cleared so that asked[0] is the Disconnect question and not a start question.
    prompt.asked.clear();
    prompt.answers.push_back(Answer::No);
    button(117)->click();
    ASSERT_EQ(prompt.asked.size(), 1);
    // The question names the team, 1001.
    EXPECT_TRUE(prompt.asked[0].contains("1001")) << prompt.asked[0].toStdString();
    EXPECT_TRUE(window->teamEntry(0).connected) << "No changes nothing";
    EXPECT_FALSE(window->teamEntry(0).halted);

    prompt.answers.push_back(Answer::Yes);
    button(117)->click();
    TeamEntry& red1 = window->teamEntry(0);
    EXPECT_FALSE(red1.connected);
    EXPECT_TRUE(red1.halted) << "stopped for the rest of the match";
    EXPECT_FALSE(red1.autoConnect);
    EXPECT_EQ(red1.statsState, 1);
    // 40 seconds of ticks, time in which a position set to link itself could have done so.
    tick(40, 1000);
    EXPECT_FALSE(red1.connected) << "not linked again during the match";
    EXPECT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning) << "the other robot plays on";

    window->teamEntry(1).connected = false;
    window->matchClock().StopMatch();
    const QStringList rows = csvRows();
    EXPECT_EQ(rows.size(), 4);
    // The quoted team number matches exactly one row, so the halted position has one row and no
    // second one.
    EXPECT_EQ(rows.filter("\"1001\"").size(), 1) << rows.join('\n').toStdString();
}

// ---- Closing during a match

TEST_F(OperatorSafety, ClosingDuringAMatchAsksAndYesOrASignalAbortsIt)
{
    struct Case {
        const char* name;
        bool signal;       // CloseWithoutAsking, as a shutdown signal closes
        Answer answer;     // to the question, when asked
        bool closes;
    };
    const Case cases[] = {
        {"close box, No", false, Answer::No, false},
        {"close box, Yes", false, Answer::Yes, true},
        {"signal", true, Answer::No, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // The CSV is removed between windows so each case sees only its own rows.
        QFile::remove(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.csv"));
        SetUp();
        setPeriods(true, true);
        startMatch();
        // Ten ticks stay inside the 30-second autonomous period.
        tick(10);
        ASSERT_EQ(window->matchClock().phase(), MatchPhase::AutonomousRunning);
        window->show();
        prompt.asked.clear();
        prompt.answers = {c.answer};
        // The field's own ticks run as in the program: closing must end them.
        window->StartTickTimer();

        if (c.signal)
            window->CloseWithoutAsking();
        else
            window->close();

        // The signal path closes without ever asking.
        EXPECT_EQ(prompt.asked.size(), c.signal ? 0 : 1);
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(window->tickRunning(), !c.closes);
        // Stopped whichever way the case ended, so no timer runs on into the next case.
        window->StopTickTimer();
        const QStringList rows = csvRows();
        if (!c.closes) {
            EXPECT_TRUE(window->matchInProgress());
            // After No, no rows exist yet and the match keeps its phase.
            EXPECT_TRUE(rows.isEmpty());
            tick(5);
            EXPECT_EQ(window->matchClock().phase(), MatchPhase::AutonomousRunning) << "the match goes on";
            window->matchClock().StopMatch();
        } else {
            ASSERT_EQ(rows.size(), 4) << "a row per named position";
            for (const QString& row : rows)
                EXPECT_TRUE(row.contains(",\"Aborted\",")) << row.toStdString();
            EXPECT_TRUE(debugLogText().contains("Match Aborted"));
        }
    }
}

// ---- Teams Found

TEST_F(OperatorSafety, TeamsFoundBindsNothingUntilTheOperatorPicksAModule)
{
    CNXTDiscovery* discovery = app->nxtDiscovery();
    ASSERT_NE(discovery, nullptr);
    // Each heard module becomes a discovery entry merged as if found on the network.
    const auto hear = [discovery](const char* name, const char* mac, const char* address) {
        auto entry = std::make_unique<CNXTEntry>();
        entry->name = QString::fromLatin1(name);
        entry->mac = QString::fromLatin1(mac);
        entry->address = QString::fromLatin1(address);
        entry->localAddress = QStringLiteral("10.0.0.2");
        entry->state = 1;
        discovery->MergeEntry(std::move(entry));
    };
    hear("NXT2001", "00:04:A3:00:00:01", "10.0.0.11");
    hear("NXT2002", "00:04:A3:00:00:02", "10.0.0.12");
    // Between matches, the clock ticking behind the dialog.
    window->StartTickTimer();

    // This proves the handler ran; an ASSERT inside the lambda returns from the lambda only, not
    // from the test.
    bool checked = false;
    whenModal<CSelectTeam>([&checked](CSelectTeam& dialog) {
        CListBoxST* list = dialog.list();
        ASSERT_EQ(list->count(), 2);
        // Control 1 is the dialog's OK button.
        QWidget* ok = dialog.control(1);
        EXPECT_FALSE(ok->isEnabled()) << "nothing picked yet";
        // The list takes the focus, which makes its first row current without a pick.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(list, &focus);
        // Neither Return on the list nor Enter on the dialog may choose while no row has been
        // picked.
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Enter);
        EXPECT_TRUE(dialog.isVisible()) << "Enter alone chose a module";
        EXPECT_EQ(dialog.selectedIndex(), -1);
        EXPECT_FALSE(ok->isEnabled());

        // Row 1 is NXT2002, and the box below is expected to show its number "2002".
        list->setCurrentRow(1);
        EXPECT_TRUE(ok->isEnabled());
        checked = true;
        qobject_cast<QPushButton*>(ok)->click();
    });
    window->ChooseModule(2);
    EXPECT_TRUE(checked);
    EXPECT_EQ(teamEdit(2)->text(), "2002");
    EXPECT_EQ(window->teamEntry(2).moduleAddress, "10.0.0.12");

    // Cancelled, or closed with nothing picked: the position keeps what it had.
    whenModal<CSelectTeam>([](CSelectTeam& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    window->ChooseModule(3);
    EXPECT_EQ(teamEdit(3)->text(), "1004");
}

// ---- The match log's folder refuses it

TEST_F(OperatorSafety, AFolderThatRefusesTheMatchLogIsReportedOnceAndTheRowsWaitForIt)
{
    MatchLog& log = window->matchLog();
    int refusals = 0;
    // Every open fails with EACCES and is counted, so the retries can be measured.
    log.setFileOpener([&refusals](const QString&, MatchLog::OpenMode, int& cause) -> std::unique_ptr<QFile> {
        ++refusals;
        cause = EACCES;
        return nullptr;
    });
    setPeriods(false, true);
    startMatch();
    tick(3);
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::TeleopRunning);
    prompt.asked.clear();
    // One 121000 ms tick passes the end of the 120-second period; the next tick lets the log try
    // to write the rows.
    tick(1, 121000); // the match ends: four rows
    tick();

    ASSERT_EQ(prompt.asked.size(), 1) << prompt.asked.join('\n').toStdString();
    const QString folder = QDir::toNativeSeparators(temp.dir.filePath("documents/Tervana FCS/MatchLog"));
    EXPECT_TRUE(prompt.asked[0].contains(folder)) << prompt.asked[0].toStdString();
    // The reason comes from the error code, EACCES, and must not be the in-use wording.
    EXPECT_TRUE(prompt.asked[0].contains("Permission denied")) << prompt.asked[0].toStdString();
    EXPECT_FALSE(prompt.asked[0].contains("in use"));
    // The four rows are held in memory and not dropped.
    EXPECT_EQ(log.heldRows(), 4u);

    // Still refused: tried again every few seconds between matches, never asked again.
    const int triesBefore = refusals;
    // 100 ticks of 100 ms make 10 seconds: at least one retry, but fewer than ten.
    tick(100, 100);
    EXPECT_GT(refusals, triesBefore);
    EXPECT_LT(refusals, triesBefore + 10);
    EXPECT_EQ(prompt.asked.size(), 1);

    // Writable again: the rows arrive without a word.
    log.setFileOpener(&MatchLog::OpenLogFile);
    // A single 6-second tick covers the next retry, which writes the held rows with no question.
    tick(1, 6000);
    EXPECT_EQ(log.heldRows(), 0u);
    EXPECT_EQ(csvRows().size(), 4);
    EXPECT_EQ(prompt.asked.size(), 1);

    // Refused to the end: at exit the rows go into the debug log.
    log.setFileOpener([](const QString&, MatchLog::OpenMode, int& cause) -> std::unique_ptr<QFile> {
        cause = EROFS;
        return nullptr;
    });
    // A second match, whose rows can only be held.
    window->matchClock().returnToIdle();
    window->UpdateControls();
    startMatch();
    tick(1, 121000);
    tick();
    EXPECT_EQ(log.heldRows(), 4u);
    // At close the held rows leave memory and go into the debug log, one line each.
    window->close();
    EXPECT_EQ(log.heldRows(), 0u);
    EXPECT_EQ(debugLogText().count("Match log row not written: "), 4);
}

// ---- Configuration

TEST_F(OperatorSafety, ConfigurationCheckBoxesObeyTheirAccessibleActionAndValuesAreChecked)
{
    window->StartTickTimer();
    struct Typed {
        int edit;
        const char* digits;
    };
    struct Case {
        std::vector<Typed> times;
        QString password;
        const char* message; // nullptr: accepted
    };
    // Edits 163, 164 and 243 take minutes and seconds as four digits. "0075" has 75 seconds and is
    // refused, while "5959" is 59 minutes and 59 seconds, which the accepted case checks as 3599.
    // That case sets tele-operated to 1 second and the warning to 0 so the warning stays shorter.
    const Case cases[] = {
        {{{163, "0075"}}, {}, "Autonomous Time Period: the seconds must be between 00 and 59."},
        {{{164, "0000"}}, {}, "Tele-Operated Time Period: a period that is switched on must last at least one second."},
        {{{164, "0200"}, {243, "0200"}}, {}, "The end of match warning must be shorter than the tele-operated period."},
        {{}, QString(64, QLatin1Char('x')), "The password may have at most 63 characters."},
        {{}, QStringLiteral("field\t1"), "The password may hold only printable characters"},
        {{}, QStringLiteral("fi\u00e9ld\u20ac"), "The password may hold only printable characters"},
        {{{163, "5959"}, {164, "0001"}, {243, "0000"}}, QStringLiteral("field #1"), nullptr},
    };
    for (const Case& c : cases) {
        prompt.asked.clear();
        bool accepted = false;
        whenModal<CConfiguration>([&](CConfiguration& dialog) {
            for (const Typed& t : c.times) {
                auto* edit = qobject_cast<CTimeEdit*>(dialog.control(t.edit));
                // Typing starts at the first digit of the edit.
                edit->setCursorPosition(0);
                QTest::keyClicks(edit, QString::fromLatin1(t.digits));
            }
            if (!c.password.isNull()) {
                // Both boxes get the same text and are enabled first, since they may start
                // disabled.
                for (const int id : {236, 237}) {
                    auto* edit = qobject_cast<QLineEdit*>(dialog.control(id));
                    edit->setEnabled(true);
                    edit->setText(c.password);
                }
            }
            // A refused value leaves the dialog open, so it is rejected here to let
            // OpenConfiguration return.
            QTest::mouseClick(dialog.control(1), Qt::LeftButton);
            accepted = dialog.result() == QDialog::Accepted && !dialog.isVisible();
            if (!accepted)
                dialog.reject();
        });
        window->OpenConfiguration();
        const char* name = c.message ? c.message : "accepted";
        if (c.message) {
            ASSERT_EQ(prompt.asked.size(), 1) << name;
            EXPECT_TRUE(prompt.asked[0].startsWith(QString::fromLatin1(c.message))) << prompt.asked[0].toStdString();
            EXPECT_FALSE(accepted) << name;
        } else {
            EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('\n').toStdString();
            EXPECT_TRUE(accepted);
            EXPECT_EQ(window->matchClock().settings().autonomousSeconds, 3599);
            EXPECT_EQ(window->passwordCopy(), "field #1");
        }
    }

    // Each check box through its accessible toggle action, as a screen reader sets it.
    whenModal<CConfiguration>([](CConfiguration& dialog) {
        // The expectations below need each of the four boxes to have started checked, since one
        // toggle must leave each unchecked.
        for (const int id : {165, 167, 166, 244}) {
            auto* box = qobject_cast<QCheckBox*>(dialog.control(id));
            ASSERT_NE(box, nullptr) << id;
            box->setEnabled(true);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
            ASSERT_NE(face, nullptr);
            ASSERT_NE(face->actionInterface(), nullptr);
            const bool before = box->isChecked();
            face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            EXPECT_NE(box->isChecked(), before) << id;
        }
        const MatchSettings toggled = dialog.matchSettings();
        EXPECT_FALSE(toggled.autonomousEnabled);
        EXPECT_FALSE(toggled.teleopEnabled);
        EXPECT_FALSE(toggled.pauseBetweenPeriods);
        EXPECT_FALSE(toggled.endOfMatchWarning);
        // The autonomous time edit is disabled once its period is switched off.
        EXPECT_FALSE(dialog.control(163)->isEnabled()) << "the dependants follow";
        dialog.reject();
    });
    window->OpenConfiguration();
}

// ---- Looks

TEST_F(OperatorSafety, EveryDefaultColourPairReadsAtFourAndAHalfToOne)
{
    using ReadableColour::ContrastRatio;
    // Buttons are judged on ButtonText over Button, other widgets on WindowText over Window, both
    // in the Active group.
    auto textOn = [](QWidget* w) {
        const bool isButton = qobject_cast<QAbstractButton*>(w) != nullptr;
        const QPalette p = w->palette();
        return std::pair{p.color(QPalette::Active, isButton ? QPalette::ButtonText : QPalette::WindowText),
                         p.color(QPalette::Active, isButton ? QPalette::Button : QPalette::Window)};
    };
    struct Pair {
        QString what;
        QColor text, back;
    };
    std::vector<Pair> pairs;
    auto add = [&](const QString& what, QWidget* w) {
        const auto [text, back] = textOn(w);
        pairs.push_back({what, text, back});
    };

    // The positions' status texts at each level, as a published snapshot has them.
    auto showStatus = [this](int level) {
        // The latest snapshot is copied and changed at position 0 only, then published for the
        // window to show.
        FieldSnapshot field = *app->fieldFeed().latest();
        field.positions[0].statusText = QStringLiteral("status");
        field.positions[0].statusLevel = static_cast<StatusLevel>(level);
        app->fieldFeed().publish(field);
    };
    // Index 0 is empty so that levels 1 to 3 index their own names.
    const char* levels[] = {"", "error", "caution", "good"};
    for (int level = 1; level <= 3; ++level) {
        showStatus(level);
        add(QStringLiteral("status, ") + QLatin1String(levels[level]), window->control(177));
    }
    // Start Match by the summary, Stop and E-Stop, Details with a new logo.
    add("Start Match", window->control(112));
    add("Stop Match", window->control(160));
    for (int t = 0; t < 4; ++t)
        add(QStringLiteral("E-Stop %1").arg(t), window->control(172 + t));
    add("E-Stop All", window->control(176));
    // Linked with a written logo, so Details is drawn in its new-logo look. The link is cleared
    // again after the sample.
    window->teamEntry(1).connected = true;
    window->teamEntry(1).logoWritten = true;
    window->UpdateControls();
    add("Details, new logo", window->control(130));
    window->teamEntry(1).connected = false;
    // The mode text while a match runs and between the periods.
    setPeriods(true, true);
    startMatch();
    add("mode, running", window->control(161));
    tick(40, 1000);
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::Waiting);
    window->UpdateControls();
    add("mode, waiting", window->control(161));
    // The alliance frames' titles.
    for (int t = 0; t < 4; ++t) {
        auto* frame = qobject_cast<QGroupBox*>(window->control(261 + t));
        const QRegularExpressionMatch colour =
            QRegularExpression(QStringLiteral("color: (#[0-9a-f]{6})")).match(frame->styleSheet());
        ASSERT_TRUE(colour.hasMatch()) << frame->styleSheet().toStdString();
        pairs.push_back({frame->title(), QColor(colour.captured(1)), frame->palette().color(QPalette::Window)});
    }

    // The audience display's texts on their own backgrounds, at every status level.
    CTimerDisplay display;
    // The display uses the same error and caution colours as the preferences, and each coloured
    // text is sampled at levels 0 to 3.
    display.SetStatusColours(app->prefs().errorColor, app->prefs().cautionColor);
    display.Create(false, QRect());
    const DisplayTeam team{QStringLiteral("NXT1001"), false, QStringLiteral("1001")};
    for (int level = 0; level <= 3; ++level) {
        for (int slot = 0; slot < 4; ++slot) {
            display.SetTeam(slot, &team);
            display.SetTeamStatus(slot, level, 1, 0);
        }
        display.SetMatchText(QStringLiteral("Match 1"));
        for (const CColorStatic* text : display.findChildren<CColorStatic*>())
            pairs.push_back({QStringLiteral("display %1, level %2").arg(text->text()).arg(level), text->textColour(),
                             text->backColour()});
    }
    display.close();
    // And every pair the display lists as drawn, with the preferences' status colours.
    for (const DisplayColours::TextPair& pair :
         DisplayColours::TextPairs(app->prefs().errorColor, app->prefs().cautionColor))
        pairs.push_back({QStringLiteral("display: ") + pair.role, pair.text, pair.background});

    for (const Pair& p : pairs)
        EXPECT_GE(ContrastRatio(p.text, p.back), 4.5)
            << p.what.toStdString() << ": " << p.text.name().toStdString() << " on " << p.back.name().toStdString();

    // The caution shade is still a yellow one, the error shade a red one.
    showStatus(2);
    const QColor caution = textOn(window->control(177)).first;
    // Red equal to green with no blue keeps caution a yellow; red above twice the green keeps
    // error a red.
    EXPECT_EQ(caution.red(), caution.green());
    EXPECT_EQ(caution.blue(), 0);
    showStatus(1);
    const QColor error = textOn(window->control(177)).first;
    EXPECT_GT(error.red(), 2 * error.green());
}

TEST_F(OperatorSafety, ColouredButtonsLookDisabledWhenDisabledAndJoystickIconsFitTheirBoxes)
{
    setPeriods(false, true);
    window->UpdateControls();
    // The application's disabled button text colour is the reference for "drawn disabled".
    const QColor greyed = QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    // Idle: Stop and the E-Stops are disabled, and drawn so.
    for (const int id : {160, 172, 173, 174, 175}) {
        QWidget* b = window->control(id);
        ASSERT_FALSE(b->isEnabled()) << id;
        EXPECT_EQ(b->palette().color(QPalette::Disabled, QPalette::ButtonText), greyed) << id;
        // The active colour must differ from the grey, so the grey shows up only when disabled.
        EXPECT_NE(b->palette().color(QPalette::Active, QPalette::ButtonText), greyed) << id;
    }
    startMatch();
    EXPECT_TRUE(window->control(160)->isEnabled());
    // Running: Start is disabled and drawn so, whatever its summary colour.
    EXPECT_FALSE(window->control(112)->isEnabled());
    EXPECT_EQ(window->control(112)->palette().color(QPalette::Disabled, QPalette::ButtonText), greyed);

    // The joystick icons use the display's large pictures, shrunk into their 16 x 16 boxes.
    for (int d = 0; d < 8; ++d) {
        CPictureBox* icon = window->joystickIcon(d);
        ASSERT_TRUE(icon->SetImageNames({QStringLiteral("norm_1"), QStringLiteral("lit_1")}));
        // The picture is wider than 16, so it must be shrunk: it has to fit inside the box and
        // stay at least 12 wide.
        ASSERT_GT(icon->picture(0).GetSize().width(), 16);
        const QRect placed = icon->picture(0).PlacedRect(icon->rect());
        EXPECT_TRUE(icon->rect().contains(placed)) << d;
        EXPECT_GE(placed.width(), 12) << d;
    }
    tick(5);
}

}
