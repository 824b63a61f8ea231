// The referee's keys without a field: which key stops what from which window,
// that Space never presses the button that has the focus, and that a message
// box's Enter and Escape give the answer that does nothing.

#include "fcs/app/StopKeys.h"
#include "platform/QtPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Counts calls of the stop-all callback and keeps each position the position callback received, in
// call order, so a case can check that exactly one kind of stop fired, and which one.
struct Stops {
    int all = 0;
    std::vector<int> positions;
};

// A main window with a text box and a button, and a dialog owned by that window with its own text
// box and button. StopKeys is built on the main window only, so the dialog cases show whether its
// keys also reach a second window. Each button counts its clicks, so a case can tell whether a key
// got through to the focused widget.
struct Windows {
    QWidget main;
    QLineEdit* teamBox = new QLineEdit(&main);
    QPushButton* start = new QPushButton(QStringLiteral("Start Match"), &main);
    QDialog dialog{&main};
    QLineEdit* dialogText = new QLineEdit(&dialog);
    QPushButton* dialogButton = new QPushButton(QStringLiteral("OK"), &dialog);
    bool matchInProgress = false;
    Stops stops;
    int startClicks = 0;
    int dialogClicks = 0;
    // Declared after every member its three callbacks touch, so those members are initialised
    // first. The third callback reads matchInProgress on each key, which is why a case can set
    // that flag after construction.
    StopKeys keys{main, {[this] { ++stops.all; }, [this](int p) { stops.positions.push_back(p); },
                         [this] { return matchInProgress; }}};

    Windows()
    {
        auto* layout = new QVBoxLayout(&main);
        layout->addWidget(teamBox);
        layout->addWidget(start);
        auto* inDialog = new QVBoxLayout(&dialog);
        inDialog->addWidget(dialogText);
        inDialog->addWidget(dialogButton);
        // Each button's click counter is what lets a case tell a key that pressed the button apart
        // from one that was swallowed.
        QObject::connect(start, &QPushButton::clicked, [this] { ++startClicks; });
        QObject::connect(dialogButton, &QPushButton::clicked, [this] { ++dialogClicks; });
    }
};

TEST(StopKeys, EachKeyStopsWhatItNamesFromWhereverTheFocusIs)
{
    struct Case {
        const char* name;
        bool matchInProgress;
        bool inDialog;
        bool onButton;
        int key;
        Qt::KeyboardModifiers modifiers;
        int stopAll;           // stop-all calls expected
        int position;          // the one position stopped, or -1
        int reachesTheWidget; // 1 the key does its ordinary job, 0 it is swallowed, -1 it has none here
    };
    // The table traces the rules. Space stops all anywhere mid-match, and on the main window even
    // between matches. Between matches, a dialog keeps Space for typing and pressing. Ctrl with 1
    // to 4 stops positions 0 to 3, keypad included (Ctrl+3 on the keypad gives 2). Ctrl+5 and a
    // bare digit stop nothing.
    const Case cases[] = {
        {"Space in a team box, mid-match", true, false, false, Qt::Key_Space, Qt::NoModifier, 1, -1, 0},
        {"Space on a button, mid-match", true, false, true, Qt::Key_Space, Qt::NoModifier, 1, -1, 0},
        {"Space on the main window's button between matches", false, false, true, Qt::Key_Space,
         Qt::NoModifier, 1, -1, 0},
        {"Space in a dialog's text, mid-match", true, true, false, Qt::Key_Space, Qt::NoModifier, 1, -1, 0},
        {"Space on a dialog's button, mid-match", true, true, true, Qt::Key_Space, Qt::NoModifier, 1, -1, 0},
        {"Space typed in a dialog between matches", false, true, false, Qt::Key_Space, Qt::NoModifier, 0, -1,
         1},
        {"Space on a dialog's button between matches", false, true, true, Qt::Key_Space, Qt::NoModifier, 0, -1,
         1},
        {"Ctrl+1", true, false, false, Qt::Key_1, Qt::ControlModifier, 0, 0, 0},
        {"Ctrl+4 from a dialog", true, true, false, Qt::Key_4, Qt::ControlModifier, 0, 3, 0},
        {"Ctrl+3 on the keypad", true, false, true, Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, 0, 2,
         0},
        {"Ctrl+5 is no position", true, false, false, Qt::Key_5, Qt::ControlModifier, 0, -1, -1},
        {"a digit alone is typed", true, false, false, Qt::Key_2, Qt::NoModifier, 0, -1, 1},
        {"Shift+Space is not the stop", true, false, false, Qt::Key_Space, Qt::ShiftModifier, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh set of windows for each case, so counters, stops and text boxes all start empty.
        Windows w;
        w.matchInProgress = c.matchInProgress;
        w.main.show();
        // The dialog is shown modeless over the main window, so focus can be put in either one.
        if (c.inDialog)
            w.dialog.show();
        QWidget* target = c.inDialog ? (c.onButton ? static_cast<QWidget*>(w.dialogButton) : w.dialogText)
                                     : (c.onButton ? static_cast<QWidget*>(w.start) : w.teamBox);
        target->setFocus();
        // Null for the two buttons; that decides below whether success means typed text or a
        // click.
        auto* edit = qobject_cast<QLineEdit*>(target);
        QTest::keyClick(target, static_cast<Qt::Key>(c.key), c.modifiers);

        EXPECT_EQ(w.stops.all, c.stopAll);
        if (c.position == -1)
            EXPECT_TRUE(w.stops.positions.empty());
        else
            EXPECT_EQ(w.stops.positions, std::vector<int>{c.position});
        // A swallowed key neither presses a button nor types a character.
        const int clicks = c.inDialog ? w.dialogClicks : w.startClicks;
        // The boxes start empty, so any text at all means the key's character reached the box.
        const bool typed = edit && !edit->text().isEmpty();
        if (c.reachesTheWidget == 1) {
            // A key that keeps its ordinary job must leave text in a focused box, or exactly one
            // click on a focused button, since Space presses a focused QPushButton.
            EXPECT_TRUE(edit ? typed : clicks == 1);
        } else if (c.reachesTheWidget == 0) {
            // Cases marked -1, such as Ctrl+5, check nothing about the widget.
            EXPECT_TRUE(!typed && clicks == 0) << "typed " << typed << ", clicks " << clicks;
        }
    }
}

TEST(StopKeys, ButtonsShowTheirKeys)
{
    EXPECT_EQ(StopKeys::StopAllKeyText(), "Space");
    // The texts the stop buttons show: position t from 0 to 3 reads Ctrl+1 to Ctrl+4.
    const char* expected[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4"};
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(StopKeys::PositionKeyText(t), expected[t]);
}

// The field guide's table of the referee's keys is the program's.
TEST(StopKeys, TheFieldGuideNamesTheKeysTheProgramUses)
{
    // The guide is read from the source tree, relative to this test's source folder, so the test
    // fails if that file is not there.
    QFile guide(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../docs/guide.md"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    // The position rows below also require the closing " |" right after the name, so the name must
    // be the whole cell.
    EXPECT_TRUE(text.contains(QStringLiteral("| **%1** | E-Stop All").arg(StopKeys::StopAllKeyText())));
    // Listed in the program's position order: index 0 is Red 1 and index 3 is Blue 2.
    const char* positions[] = {"Red 1", "Red 2", "Blue 1", "Blue 2"};
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(text.contains(
            QStringLiteral("| **%1** | E-Stop %2 |").arg(StopKeys::PositionKeyText(t), QLatin1String(positions[t]))))
            << positions[t];
}

// Every question of the program: Enter and Escape answer with the button
// that carries nothing out, so neither starts a match or removes a team.
TEST(QuestionDefaults, EnterAndEscapeGiveTheAnswerThatDoesNothing)
{
    using B = Prompt::Buttons;
    using A = Prompt::Answer;
    struct Case {
        B buttons;
        int key;
        A answer;
    };
    // Whenever No or Cancel is among the buttons, Enter and Escape give that answer. A box with
    // only Ok gives Ok.
    const Case cases[] = {
        {B::YesNo, Qt::Key_Return, A::No},        {B::YesNo, Qt::Key_Escape, A::No},
        {B::OkCancel, Qt::Key_Return, A::Cancel}, {B::OkCancel, Qt::Key_Escape, A::Cancel},
        {B::YesNoCancel, Qt::Key_Enter, A::Cancel}, {B::RetryCancel, Qt::Key_Return, A::Cancel},
        {B::Ok, Qt::Key_Return, A::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        QtPrompt prompt(nullptr, QStringLiteral("tervofcs"));
        bool seen = false;
        // The zero-delay timer runs inside the modal loop that ask starts. By then the box is the
        // active modal widget, and the key goes to it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a box, seen stays false and the check after ask reports it.
            if (!box)
                return;
            seen = true;
            QTest::keyClick(box, static_cast<Qt::Key>(c.key));
            // Still up: the key was not one of its answers.
            if (box->isVisible())
                box->done(-1);
        });
        // ask returns only once the box closes, whether by the key or by done(-1) above.
        EXPECT_EQ(prompt.ask(QStringLiteral("Start?"), c.buttons, Prompt::Icon::Question), c.answer);
        EXPECT_TRUE(seen);
    }
}

}
