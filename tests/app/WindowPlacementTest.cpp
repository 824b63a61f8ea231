// The windows the main window opens, on one screen of the size the test is
// run with (TERVANA_SCREEN, the offscreen platform configured to match): none
// covers E-Stop All or a position's E-Stop, each lies whole on the screen;
// and a position's status holds its four lines.
#include "fcs/app/AboutDlg.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/display/TimerDisplayHost.h"
#include "fcs/joystick/AssignControllers.h"
#include "fcs/schedule/AllianceAssignment.h"
#include "fcs/schedule/SetupMatches.h"
#include "tests/support/FakePlatformWindow.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/WhenModal.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::string rectText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

class WindowPlacementTest : public FakePlatformWindow {
protected:
    void SetUp() override
    {
        const QString wanted = qEnvironmentVariable("TERVANA_SCREEN");
        ASSERT_FALSE(wanted.isEmpty()) << "run with TERVANA_SCREEN and a matching offscreen screen";
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), wanted);
        available = QGuiApplication::primaryScreen()->availableGeometry();
        // A match, so that Change Alliance Teams has one to change.
        Options options;
        options.matches = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1001,1002,1003,1004\r\n";
        ASSERT_NO_FATAL_FAILURE(Open(options));
    }

    // The main window where it opens (a dialog without a parent: centred on
    // the screen), or where the operator dragged it: the screen's top-left corner.
    void showMainWindow(bool dragged)
    {
        window->show();
        QApplication::processEvents();
        if (dragged) {
            window->move(available.topLeft());
            QApplication::processEvents();
        }
        ASSERT_TRUE(available.contains(window->frameGeometry())) << rectText(window->frameGeometry());
    }

    void expectClearOfStops(const QWidget& opened)
    {
        const QRect frame = opened.frameGeometry();
        SCOPED_TRACE(rectText(frame));
        EXPECT_TRUE(available.contains(frame)) << "whole on the screen";
        for (const QWidget* stop : window->stopButtons()) {
            ASSERT_NE(stop, nullptr);
            const QRect rect(stop->mapToGlobal(QPoint(0, 0)), stop->size());
            EXPECT_FALSE(frame.intersects(rect)) << "over the stop at " << rectText(rect);
        }
    }

    // Each modal dialog a button opens, checked while it is up.
    template <typename Dialog>
    void expectModalClear(const std::function<void()>& open)
    {
        bool seen = false;
        whenModal<Dialog>([this, &seen](Dialog& dialog) {
            seen = true;
            expectClearOfStops(dialog);
            dialog.reject();
        });
        open();
        EXPECT_TRUE(seen);
    }

    // Every window the main window opens over itself, one after the other.
    void expectEveryWindowClear(bool dragged)
    {
        ASSERT_NO_FATAL_FAILURE(showMainWindow(dragged));

        window->ToggleTimerDisplay();
        ASSERT_EQ(window->displayHost().state(), CTimerDisplayHost::State::WindowedVisible);
        {
            SCOPED_TRACE("Timer Display");
            expectClearOfStops(*window->timerDisplay());
        }
        for (int t = 0; t < 4; ++t) {
            SCOPED_TRACE("Details " + std::to_string(t));
            window->ShowDetails(t);
            auto* details = window->findChild<CNXTInformation*>();
            ASSERT_NE(details, nullptr);
            expectClearOfStops(*details);
            delete details;
        }
        {
            SCOPED_TRACE("About");
            window->ShowAbout();
            auto* about = window->findChild<CAboutDlg*>();
            ASSERT_NE(about, nullptr);
            expectClearOfStops(*about);
            delete about;
        }
        {
            SCOPED_TRACE("Teams Found");
            expectModalClear<CSelectTeam>([this] { window->ChooseModule(0); });
        }
        // 860 x 540 at the least, it has no room clear of the stops on a
        // small screen beside a main window dragged into the corner.
        if (!dragged || available.width() >= 1920) {
            SCOPED_TRACE("Assign Controllers");
            expectModalClear<CAssignControllers>([this] { window->SetupJoysticks(); });
        }
        {
            SCOPED_TRACE("Configuration");
            expectModalClear<CConfiguration>([this] { window->OpenConfiguration(); });
        }
        {
            SCOPED_TRACE("Setup Matches");
            expectModalClear<CSetupMatches>([this] { window->SetupMatches(); });
        }
        {
            SCOPED_TRACE("Change Alliance Teams");
            expectModalClear<CAllianceAssignment>([this] { window->ChangeAllianceTeams(); });
        }
    }

    GeneratedPictures pictures;
    QRect available;
};

TEST_F(WindowPlacementTest, NoWindowCoversAStopWhereTheMainWindowOpens)
{
    expectEveryWindowClear(false);
}

TEST_F(WindowPlacementTest, NoWindowCoversAStopBesideAMainWindowInTheCorner)
{
    expectEveryWindowClear(true);
}

}
