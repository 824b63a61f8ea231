// What a screen reader learns of each dialog, read through Qt's accessibility
// interfaces without a desktop: every control a user works has a name (its
// caption, or one taken from its label), no two controls of a dialog share one,
// and the texts that show a state keep that text as their name and say in
// their description what they are.

#include "fcs/app/AboutDlg.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/app/PositionDetails.h"
#include "fcs/app/Preferences.h"
#include "fcs/controls/HyperlinkStatic.h"
#include "fcs/controls/TeamButton.h"
#include "fcs/joystick/AssignControllers.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/schedule/AllianceAssignment.h"
#include "fcs/schedule/InPlaceEdit.h"
#include "fcs/schedule/MatchAllocation.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchListCtrl.h"
#include "fcs/schedule/SetupMatches.h"
#include "tests/support/ScriptedPrompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

// Names in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

struct Named {
    QString name, description;
};

// Returns empty texts when Qt has no accessible interface for the widget, so such a widget fails
// the name checks as if it were unnamed rather than crashing the test.
Named accessibleOf(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return {};
    return {face->text(QAccessible::Name), face->text(QAccessible::Description)};
}

// A widget counts as a control a user works only if it is, or derives from, one of these classes
// or CHyperlinkStatic; labels and containers are left out of the name checks.
bool interactive(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const CHyperlinkStatic*>(w);
}

// Scroll bars, headers and corner buttons of a list, or the inner edit of a
// spin box, are parts of that control; what lies in a list's viewport (an
// edit over a cell) is a control of its own.
bool partOfAnotherControl(const QWidget* w, const QWidget* dialog)
{
    // `child` trails one step behind `p`, so when the walk meets a scroll area it knows which of
    // the area's children the widget lies under: under the viewport it is a control of its own (an
    // in-place edit over a cell), anywhere else it belongs to the area.
    const QWidget* child = w;
    for (const QWidget* p = w->parentWidget(); p && p != dialog; child = p, p = p->parentWidget()) {
        // The nearest enclosing scroll area, spin box or combo box decides, and the walk stops
        // below the dialog itself.
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p))
            return child != area->viewport();
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p))
            return true;
    }
    // No such ancestor between the widget and the dialog: the widget stands alone.
    return false;
}

QString describe(const QWidget* w)
{
    // Builds text such as `QPushButton "OK" (okButton)`: the class, the caption for buttons, then
    // the object name when it has one.
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text += QStringLiteral(" \"%1\"").arg(button->text());
    if (!w->objectName().isEmpty())
        text += QStringLiteral(" (%1)").arg(w->objectName());
    return text;
}

// A state text and what its description says it is.
struct StateText {
    // May be null if the dialog's lookup finds nothing; StateTextsKeepTheirTextAndSayWhatTheyAre
    // asserts it is not.
    QWidget* widget;
    QString description;
};

// Owns the dialog; the widgets in `states` are its children, so they are valid only while `dialog`
// lives.
struct OpenDialog {
    std::unique_ptr<QDialog> dialog;
    std::vector<StateText> states;
};

// Everything the dialogs need, alive for one test.
struct Surroundings {
    // The dialogs are handed references to these members, so an instance must outlive any dialog
    // built from it; the tests declare it before the dialog so it is destroyed after.
    Preferences prefs;
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    PositionSnapshot position;
    CMatchArray schedule;
    MatchFileSettings settings;

    Surroundings()
    {
        // A non-empty password gives the password edits something to hold.
        prefs.password = QStringLiteral("secret");
        prefs.ssIntegration = 1;
        // Integration on with this address produces the status text that
        // StateTextNamesFollowTheState expects before Defaults is clicked.
        prefs.ssAddress = 0x7F000005;
        position.team = position.teamNumber = QStringLiteral("1234");
        position.moduleAddress = QStringLiteral("10.0.0.5");
        position.moduleBatteryMv = 9500;
        position.useDefaultLogo = false;
        schedule.SetStatusTexts(QStringLiteral("Played"), QStringLiteral("Halted"));
        // Two matches named "1" and "2", so the list has a row 1 for EditSubLabel(1, 1) and
        // selectOnly(1).
        for (int i = 1; i <= 2; ++i)
            schedule.AddMatch(QString::number(i), 1, QString::number(i * 10), QStringLiteral("0002"), {},
                              QStringLiteral("0003"), {}, {}, {});
    }
};

struct DialogCase {
    const char* name;
    std::function<OpenDialog(Surroundings&)> open;
};

const std::vector<DialogCase>& dialogCases()
{
    // Built once; each lambda builds a fresh dialog from the Surroundings it is given, so every
    // test gets its own dialogs.
    static const std::vector<DialogCase> cases = {
        {"Configuration",
         [](Surroundings& s) {
             auto dialog = std::make_unique<CConfiguration>(s.prefs, s.prompt, MatchSettings{}, s.prefs.password);
             std::vector<StateText> states{{dialog->control(246), "Scoring server integration status"}};
             return OpenDialog{std::move(dialog), states};
         }},
        {"About",
         [](Surroundings& s) { return OpenDialog{std::make_unique<CAboutDlg>(nullptr, s.dir.path()), {}}; }},
        {"Teams Found",
         [](Surroundings&) { return OpenDialog{std::make_unique<CSelectTeam>(nullptr, false), {}}; }},
        {"Details",
         [](Surroundings& s) {
             auto dialog = std::make_unique<CNXTInformation>(
                 PositionDetails::Read(s.position, 80, s.dir.filePath("images/teamicon.GIF")), CNXTInformation::Colours{},
                                                             CNXTInformation::SaveTimerLogo{});
             std::vector<StateText> states{{dialog->control(202), "Robot Battery Voltage"},
                                           {dialog->control(211), "NXT Name"},
                                           {dialog->control(218), "IP Address"}};
             return OpenDialog{std::move(dialog), states};
         }},
        {"Assign Controllers",
         [](Surroundings&) {
             auto dialog = std::make_unique<CAssignControllers>();
             std::vector<StateText> states{{dialog->noControllersLabel(), "Controller status"}};
             return OpenDialog{std::move(dialog), states};
         }},
        {"Setup Matches",
         [](Surroundings& s) {
             auto dialog = std::make_unique<CSetupMatches>(
                 s.schedule, CSetupMatches::Services{s.prompt, s.settings, {}, {}, s.dir.filePath("Matches.txt")});
             // Shown before a cell is edited, as EditsAreNamedAfterTheirLabels also does before
             // calling EditSubLabel.
             dialog->show();
             // A cell being edited brings its own edit box.
             EXPECT_NE(dialog->list().EditSubLabel(1, 1), nullptr);
             std::vector<StateText> states{{dialog->control(204), "Current Match"}};
             return OpenDialog{std::move(dialog), states};
         }},
        {"Field Match Allocation",
         [](Surroundings&) {
             auto dialog = std::make_unique<CMatchAllocation>();
             std::vector<StateText> states{{dialog->control(255), "Matches on this field"}};
             return OpenDialog{std::move(dialog), states};
         }},
        {"Alliance Assignment",
         [](Surroundings&) { return OpenDialog{std::make_unique<CAllianceAssignment>(), {}}; }},
    };
    return cases;
}

// For each dialog, every standalone control needs a non-blank accessible name, and no two controls
// may share a name within the same accessibility role; a button and an edit may share one.
TEST(DialogNamesTest, EveryControlHasAName)
{
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.name);
        Surroundings surroundings;
        OpenDialog open = c.open(surroundings);
        QDialog* dialog = open.dialog.get();
        int controls = 0;
        // Keyed by (role, name); the value describes the first control that took that key.
        std::map<std::pair<int, QString>, QString> seen;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (!interactive(w) || partOfAnotherControl(w, dialog))
                continue;
            ++controls;
            const QString name = accessibleOf(w).name;
            // A name of only spaces fails here but still takes part in the uniqueness check below.
            EXPECT_FALSE(name.trimmed().isEmpty()) << describe(w).toStdString() << " has no accessible name";
            // An empty name has failed already; skipping it keeps every unnamed control from also
            // being reported as sharing the name "".
            if (name.isEmpty())
                continue;
            // Not null here: a non-empty name came from this same interface.
            const int role = static_cast<int>(QAccessible::queryAccessibleInterface(w)->role());
            // emplace leaves an existing entry in place, so `at` names the earlier control in the
            // failure message.
            const auto [at, added] = seen.emplace(std::make_pair(role, name), describe(w));
            EXPECT_TRUE(added) << describe(w).toStdString() << " and " << at->second.toStdString()
                               << " share the name \"" << name.toStdString() << '"';
        }
        // Keeps a dialog whose controls were all filtered out from passing with nothing checked.
        EXPECT_GT(controls, 0);
    }
}

// Each listed state text must carry exactly its expected description and a non-empty name; a label
// showing text must have that text as its name.
TEST(DialogNamesTest, StateTextsKeepTheirTextAndSayWhatTheyAre)
{
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.name);
        Surroundings surroundings;
        OpenDialog open = c.open(surroundings);
        for (const StateText& state : open.states) {
            ASSERT_NE(state.widget, nullptr);
            const Named named = accessibleOf(state.widget);
            EXPECT_EQ(named.description, state.description);
            EXPECT_FALSE(named.name.isEmpty()) << state.description.toStdString();
            const auto* label = qobject_cast<const QLabel*>(state.widget);
            // An empty label, or a widget that is not a QLabel, only needs some name, presumably
            // one given by the dialog.
            if (label && !label->text().isEmpty()) {
                EXPECT_EQ(named.name, label->text()) << state.description.toStdString();
            }
        }
    }
}

TEST(DialogNamesTest, EditsAreNamedAfterTheirLabels)
{
    Surroundings s;
    CConfiguration dialog(s.prefs, s.prompt, MatchSettings{}, s.prefs.password);
    const std::vector<std::pair<int, const char*>> expected = {
        {163, "Autonomous Time Period length"}, {164, "Tele-Operated Time Period length"},
        {243, "End of Match Warning time"},     {236, "Password"},
        {237, "Confirm password"},              {169, "Minimum Required Tervana Version"},
    };
    // Each edit's name comes from its label's text rather than from what it holds; the password
    // edits must not be named by their content.
    for (const auto& [id, name] : expected)
        EXPECT_EQ(accessibleOf(dialog.control(id)).name, QString::fromLatin1(name)) << id;
    // The labels lead to their edits, so their mnemonics and screen readers find them.
    for (const int id : {236, 237, 169}) {
        bool labelled = false;
        // Any label in the dialog may be the one pointing at the edit; once one is found the rest
        // are not compared.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labelled = labelled || label->buddy() == dialog.control(id);
        EXPECT_TRUE(labelled) << id;
    }

    CAssignControllers assign;
    // The first and last driver buttons are checked, each named by alliance, team and driver.
    EXPECT_EQ(accessibleOf(assign.driverButton(0)).name, "Red Team 1 Driver 1");
    EXPECT_EQ(accessibleOf(assign.driverButton(7)).name, "Blue Team 2 Driver 2");

    CSetupMatches setup(s.schedule, CSetupMatches::Services{s.prompt, s.settings, {}, {}, {}});
    setup.show();
    // Row 0, column 1; the expected name counts rows from 1 ("row 1").
    CInPlaceEdit* edit = setup.list().EditSubLabel(0, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(accessibleOf(edit).name, "Red Team 1 of row 1");
}

TEST(DialogNamesTest, StateTextNamesFollowTheState)
{
    Surroundings s;
    CConfiguration configuration(s.prefs, s.prompt, MatchSettings{}, s.prefs.password);
    QWidget* status = configuration.control(246);
    EXPECT_EQ(accessibleOf(status).name, "Unable to integrate with scoring server 127.0.0.5");
    // Clicking Defaults turns integration off, and the status text's name follows the new text.
    qobject_cast<QAbstractButton*>(configuration.control(240))->click(); // Defaults ends the integration
    EXPECT_EQ(accessibleOf(status).name, "Scoring Server integration is off");

    CMatchAllocation allocation;
    QWidget* explanation = allocation.control(255);
    // Choosing one field rewrites the explanation text, and its name follows.
    qobject_cast<QAbstractButton*>(allocation.control(247))->click(); // one field
    EXPECT_EQ(accessibleOf(explanation).name, "All Matches will be on this field in order");

    CSetupMatches setup(s.schedule, CSetupMatches::Services{s.prompt, s.settings, {}, {}, {}});
    // With row 1 selected, OnSetCurrent makes match "2" current, so the current-match text shows
    // that match's name.
    setup.list().selectOnly(1);
    setup.OnSetCurrent();
    EXPECT_EQ(accessibleOf(setup.control(204)).name, "2");
    // With no matches left, the name falls back to "Current Match", the same text as its
    // description.
    setup.OnRemoveAllMatches();
    EXPECT_EQ(accessibleOf(setup.control(204)).name, "Current Match");
}

} // namespace
