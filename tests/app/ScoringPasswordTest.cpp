// The scoring server's own password: stored as "Scoring Password", used for
// the file-service login when set, "Password" otherwise (so older preferences
// keep working), edited beside the field password in the Configuration dialog,
// and never sent to a module.

#include "fcs/app/Configuration.h"
#include "fcs/app/DataFolders.h"
#include "fcs/app/Preferences.h"
#include "fcs/app/PreferencesStore.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/link/TeamEntry.h"
#include "tests/link/FakeHttpClient.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FtpServerFixture.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("scorer");
const QString kFieldPassword = QStringLiteral("FieldPw7");
const QString kServerPassword = QStringLiteral("server only");

TEST(ScoringPasswordPreferences, StoredBesideThePasswordAndOptional)
{
    // Only the "Password" key is written, so the load below finds no "Scoring Password" key and
    // must fall back to the field password.
    MemorySettingsStore store;
    store.writeString(QString::fromLatin1(PreferencesStore::kSection), QStringLiteral("Password"), kFieldPassword);
    Preferences older = PreferencesStore::load(store, 2, 2);
    EXPECT_EQ(older.scoringPassword, QString()) << "preferences from before keep working";
    // scoringServerPassword() returns the field password whenever scoringPassword is empty, which
    // is how preferences without the new key still log in.
    EXPECT_EQ(older.scoringServerPassword(), kFieldPassword);

    older.scoringPassword = kServerPassword;
    // save writes "Scoring Password" beside "Password". The reload then shows that the field
    // password survives unchanged and that the accessor now prefers the scoring one.
    PreferencesStore::save(store, older);
    EXPECT_EQ(store.readString(QString::fromLatin1(PreferencesStore::kSection), QStringLiteral("Scoring Password"), QString()),
              kServerPassword);
    const Preferences again = PreferencesStore::load(store, 2, 2);
    EXPECT_EQ(again.password, kFieldPassword);
    EXPECT_EQ(again.scoringServerPassword(), kServerPassword);
}

// Each test starts with the field password and a scoring password of "old", so any edit can be
// told apart from the stored value.
struct ScoringPasswordDialog : ::testing::Test {
    Preferences prefs;
    ScriptedPrompt prompt;

    ScoringPasswordDialog()
    {
        prefs.password = kFieldPassword;
        prefs.scoringPassword = QStringLiteral("old");
    }
    // The dialog gets the preferences, the prompt that records its messages, default match
    // settings and the current field password. It is shown so that isVisible and key events behave
    // as they do in use.
    std::unique_ptr<CConfiguration> open()
    {
        auto dialog = std::make_unique<CConfiguration>(prefs, prompt, MatchSettings{}, prefs.password);
        dialog->show();
        return dialog;
    }
    // Clears the line edit with select-all and Backspace, then types through real key events, so
    // the dialog's edit handlers run as they would for a user. The ASSERT only leaves this helper,
    // not the test.
    static void type(CConfiguration& dialog, int id, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(dialog.control(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
};

TEST_F(ScoringPasswordDialog, ShowsBothAndSaysWhichGoesToTheRobots)
{
    auto dialog = open();
    auto* field = qobject_cast<QLineEdit*>(dialog->control(236));
    auto* scoring = qobject_cast<QLineEdit*>(dialog->control(247));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(scoring, nullptr);
    EXPECT_EQ(field->text(), kFieldPassword);
    EXPECT_EQ(scoring->text(), QStringLiteral("old"));
    EXPECT_EQ(scoring->echoMode(), QLineEdit::Password);
    EXPECT_EQ(scoring->accessibleName(), QStringLiteral("Scoring Password"));
    // Control 248 is the scoring confirmation; it stays disabled until control 247 is edited.
    EXPECT_FALSE(dialog->control(248)->isEnabled()) << "the confirmation waits for an edit";
    // The note must name both destinations: the field password for every module and the scoring
    // password for the server alone.
    auto* note = qobject_cast<QLabel*>(dialog->control(249));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("The Password goes to every robot's module")));
    EXPECT_TRUE(note->text().contains(QStringLiteral("goes only to the scoring server")));
}

TEST_F(ScoringPasswordDialog, Rules)
{
    // Each case types into the scoring field and its confirmation, then clicks the accepting
    // button. It expects either exactly one prompt message with the dialog still open, or
    // acceptance and the stored text. The rows show the rules. " new one " with "new one" is
    // accepted, so both texts are trimmed before comparing. "New one" fails, so the comparison is
    // case-sensitive. A value equal to the stored one after trimming, or blank, needs no
    // confirmation.
    struct Case {
        const char* typed;
        const char* confirmation;
        const char* message; // nullptr: accepted
        const char* stored;
    };
    const Case cases[] = {
        {"old", "", nullptr, "old"},
        {" old ", "", nullptr, "old"},
        {"", "", nullptr, ""}, // blank: the Password serves the scoring server again
        {"   ", "", nullptr, ""},
        {"new one", "", "Enter Confirmation Password", "old"},
        {"new one", "New one", "Passwords do not match", "old"},
        {" new one ", "new one", nullptr, "new one"},
    };
    for (const Case& c : cases) {
        // The prompt history and prefs are reset on each pass, because messages accumulate and
        // ApplyToPreferences writes into prefs.
        prompt.asked.clear();
        prefs.scoringPassword = QStringLiteral("old");
        auto dialog = open();
        type(*dialog, 247, QString::fromLatin1(c.typed));
        // Any edit enables the confirmation, even typing the stored value again.
        EXPECT_TRUE(dialog->control(248)->isEnabled()) << c.typed;
        type(*dialog, 248, QString::fromLatin1(c.confirmation));
        // Control 1 is the button whose click accepts the dialog, as the Accepted check shows.
        qobject_cast<QPushButton*>(dialog->control(1))->click();
        if (c.message) {
            EXPECT_EQ(prompt.asked, QStringList{QString::fromLatin1(c.message)}) << c.typed;
            EXPECT_TRUE(dialog->isVisible()) << c.typed;
            continue;
        }
        EXPECT_TRUE(prompt.asked.isEmpty()) << c.typed;
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << c.typed;
        // ApplyToPreferences copies the dialog's accepted values into prefs; only after that can
        // the stored value be compared.
        dialog->ApplyToPreferences();
        EXPECT_EQ(prefs.scoringPassword, QString::fromLatin1(c.stored)) << c.typed;
        EXPECT_EQ(prefs.password, kFieldPassword) << "the field password is its own: " << c.typed;
    }
}

TEST_F(ScoringPasswordDialog, AMismatchedFieldPasswordKeepsTheScoringOneUnchanged)
{
    auto dialog = open();
    // The field password and control 237 disagree while the scoring pair matches. The single
    // mismatch message rejects the whole dialog, so the model still holds "old" for the scoring
    // password too.
    type(*dialog, 236, QStringLiteral("other"));
    type(*dialog, 237, QStringLiteral("different"));
    type(*dialog, 247, QStringLiteral("fresh"));
    type(*dialog, 248, QStringLiteral("fresh"));
    qobject_cast<QPushButton*>(dialog->control(1))->click();
    EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Passwords do not match")});
    EXPECT_EQ(dialog->model().state().scoringPassword, QStringLiteral("old"));
}

// The file service's login: only the scoring server's password opens it.
TEST(ScoringPasswordLogin, TheServerGetsItsOwnPasswordOrThePasswordAsBefore)
{
    // The server accepts only kUser with kServerPassword, so a connect succeeds only when exactly
    // that text is sent.
    FtpServerFixture server(kUser, kServerPassword);
    ASSERT_TRUE(server.running());
    TempFolders temp;
    FakeClock clock;
    ScriptedPrompt prompt;
    RecordingLog log;
    DataFolders folders{temp.folders()};
    Preferences prefs;
    prefs.ssAddress = 0x7F000001;
    prefs.ssFtpPort = static_cast<quint16>(server.port());
    prefs.ssMsgPort = 9;
    prefs.username = kUser;
    prefs.ssIntegration = 1;
    ScoringServerLink::Options options;
    // A short time-out and a single attempt keep the refused rows quick.
    options.connectTimeoutMs = 300;
    options.connectAttempts = 1;
    options.responseTimeoutSeconds = 1;
    ScoringServerLink link(ScoringServerLink::Services{clock, prompt, log, prefs, folders, QStringLiteral("FIELD1_1")},
                           {}, options);

    // The rows trace the choice. scoringPassword wins whenever it is set, even when it is wrong.
    // When it is empty, the field password is sent, and that succeeds only if it equals the
    // server's.
    const struct {
        const char* what;
        QString password;
        QString scoringPassword;
        bool connects;
    } cases[] = {
        {"its own password", kFieldPassword, kServerPassword, true},
        {"the field password is not the server's", kFieldPassword, QString(), false},
        {"without one, the Password as before", kServerPassword, QString(), true},
        {"a wrong one of its own", kServerPassword, kFieldPassword, false},
    };
    for (const auto& c : cases) {
        prefs.password = c.password;
        prefs.scoringPassword = c.scoringPassword;
        EXPECT_EQ(link.ConnectScoringServer(), c.connects) << c.what;
        // Disconnecting between rows makes each row log in afresh with its own preferences.
        link.DisconnectScoringServer();
    }
    // Whether a login worked or not, no log line may carry the server's password.
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains(kServerPassword)) << line.toStdString();
}

// What a module receives when the field takes it: the field password only.
TEST(ScoringPasswordModules, ExclusiveUseCarriesTheFieldPasswordOnly)
{
    FakeClock clock;
    RecordingLog log;
    Preferences prefs;
    prefs.password = kFieldPassword;
    prefs.scoringPassword = kServerPassword;
    // hold() keeps the request pending so its URL can be read before the exchange finishes;
    // release() and Reset() end it.
    auto http = std::make_shared<FakeHttpClient>();
    http->hold();
    {
        // The inner scope destroys the entry while this test still holds the shared client.
        TeamEntry entry(clock, log, prefs, 0);
        entry.SetHttpClient(http);
        entry.SetModuleName(QStringLiteral("JRV4242"));
        entry.moduleAddress = QStringLiteral("127.0.0.100"); // nothing is sent: the client is scripted
        entry.Connect(false);
        ASSERT_TRUE(http->waitForRequests(1));
        const QString url = http->requests().front().url;
        // The URL must end with the field password as the acquire value. The absence of "server"
        // shows that kServerPassword's text was not added anywhere.
        EXPECT_TRUE(url.endsWith(QStringLiteral("acquire=FieldPw7"))) << url.toStdString();
        EXPECT_FALSE(url.contains(QStringLiteral("server"))) << url.toStdString();
        http->release();
        entry.Reset();
    }
}

}
