#include "fcs/app/Competition.h"

#include "fcs/app/ScoringFailureBox.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/schedule/MatchArray.h"
#include "platform/Prompt.h"
#include "platform/TeamNumber.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <memory>

// The main window's uses of the scoring-server link. Each does nothing while
// integration is inactive; none of them waits for the server except Load From
// Server, which the operator watches and may give up. What they send of the
// field (teams, statuses, the clock) is read from the field's snapshot.

namespace {
constexpr int kTeamTimerLogo = 278;
constexpr int kPngExtension = 181;
// Between the match caption and Change Alliance Teams, at the template size.
constexpr QRect kStateRect(316, 180, 236, 24);
// The upload queue is tried at least this often while anything waits.
constexpr int kUploadPumpMs = 1000;

// Off, connected or failing at a glance; the reason and the count in the tip.
void showScoringState(QLabel& label, CTervoFCSApp& app, const ScoringServerLink* link)
{
    using State = ScoringServerLink::State;
    const State state = link ? link->state() : State::Off;
    QString text = state == State::Off         ? QStringLiteral("Scoring server: off")
                   : state == State::Connected ? QStringLiteral("Scoring server: connected")
                                               : QStringLiteral("Scoring server: failing");
    if (link && link->uploadsWaiting() > 0)
        text += QStringLiteral(" (%1 to send)").arg(link->uploadsWaiting());
    const int colour = state == State::Connected ? app.prefs().okColor
                       : state == State::Failing ? app.prefs().errorColor
                                                 : -1;
    if (label.text() != text) {
        label.setText(text);
        label.setStyleSheet(colour < 0 ? QString()
                                       : QStringLiteral("color: rgb(%1, %2, %3);")
                                             .arg(colour & 0xFF)
                                             .arg((colour >> 8) & 0xFF)
                                             .arg((colour >> 16) & 0xFF));
    }
    const QString detail = link ? link->StateText() : text;
    if (label.toolTip() != detail) {
        label.setToolTip(detail);
        label.setAccessibleDescription(detail);
    }
}

}

void CCompetition::attachScoringServer(MatchClock::Services& services)
{
    CTervoFCSApp& app = m_app;
    services.integrationActive = [&app] { return app.integrationActive(); };
    services.uploadPendingMatchLog = [&app] {
        if (ScoringServerLink* link = app.scoringLink())
            link->UploadPendingMatchLog();
    };
    if (!services.matchEnded)
        services.matchEnded = [&app] { app.debugLog().CloseMatchLog(); };

    const QPointer<CCompetition> window(this);
    app.setScoringFailureSink([window](const QString& text) {
        if (window)
            ShowScoringFailure(window, text);
    });

    auto* state = new QLabel(this);
    state->setObjectName(QStringLiteral("scoringState"));
    state->setGeometry(kStateRect);
    showScoringState(*state, app, app.scoringLink());
    // Uploads waiting for the server are tried again during a match too: the
    // transfer runs on the link's worker, the timer only starts it.
    auto* pump = new QTimer(this);
    pump->setInterval(kUploadPumpMs);
    connect(pump, &QTimer::timeout, this, [&app, state] {
        ScoringServerLink* link = app.scoringLink();
        if (link)
            link->ServiceUploads();
        showScoringState(*state, app, link);
    });
    pump->start();

    fetchServerMatches = [this](const QString& localPath) -> bool {
        ScoringServerLink* link = m_app.scoringLink();
        if (!link || !link->integrationActive())
            return false;
        // The answer may come after the operator gave up: it owns its state.
        struct Wait {
            bool finished = false;
            bool ok = false;
            QString message;
            QEventLoop loop;
        };
        auto wait = std::make_shared<Wait>();
        const std::weak_ptr<Wait> weak = wait;
        const bool queued = link->FetchMatchList(localPath, [weak](bool ok, const QString& message) {
            if (const auto waiting = weak.lock()) {
                waiting->finished = true;
                waiting->ok = ok;
                waiting->message = message;
                waiting->loop.quit();
            }
        });
        if (!queued)
            return false;
        QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
        QProgressDialog progress(QStringLiteral("Loading the match list from the scoring server..."),
                                 QStringLiteral("Cancel"), 0, 0, owner);
        progress.setObjectName(QStringLiteral("loadFromServerProgress"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        QObject::connect(&progress, &QProgressDialog::canceled, &wait->loop, &QEventLoop::quit);
        progress.show();
        if (!wait->finished)
            wait->loop.exec();
        progress.hide();
        if (!wait->finished) {
            m_app.debugLog().LogEvent(-1, QStringLiteral("Load From Server given up by the operator"));
            return false;
        }
        if (!wait->ok) {
            m_app.prompt().show(wait->message, Prompt::Icon::Error);
            return false;
        }
        return true;
    };
}

void CCompetition::scoringMatchLoaded()
{
    ScoringServerLink* link = m_app.scoringLink();
    if (!link || !m_app.integrationActive())
        return;
    const QPointer<CCompetition> window(this);
    // The teams the boxes have just posted: the field may carry their
    // AssignTeam out later (on its own thread), and until then its snapshot
    // still names the teams of the match before.
    for (int t = 0; t < 4; ++t) {
        const QString team = TeamNumber::Checked(m_teamEdits[static_cast<size_t>(t)]->text());
        if (team.isEmpty())
            continue;
        // A logo that arrives while the team is still in its position shows at once.
        link->FetchTeamLogo(team, [window, t, team](bool ok, const QString&) {
            if (ok && window)
                window->fieldCommands().post(FieldCommand::fetchedLogo(t, team));
        });
    }
    const CMatch* current = m_app.matchList().GetCurrentMatch();
    m_app.debugLog().RotateMatchLog(current ? &current->m_strNumber : nullptr);
}

void CCompetition::scoringConfigurationAccepted()
{
    ScoringServerLink* link = m_app.scoringLink();
    if (!link || !m_app.integrationActive())
        return;
    const auto field = fieldNow();
    for (const PositionSnapshot& position : field->positions) {
        const QString& number = position.teamNumber;
        if (number.isEmpty()
            || !QFile::exists(m_app.folders().DataPath(kTeamTimerLogo, number, kPngExtension)))
            continue;
        link->UploadTeamLogo(number);
    }
}

ScoringServerHooks CCompetition::scoringHooksForConfiguration()
{
    CTervoFCSApp& app = m_app;
    ScoringServerHooks hooks;
    hooks.integrationActive = [&app] { return app.integrationActive(); };
    // The dialog has stored the file's address, keys and ports in the preferences.
    hooks.connect = [&app] { return app.scoringLink() && app.scoringLink()->ConnectScoringServer(); };
    hooks.disconnect = [&app] {
        if (ScoringServerLink* link = app.scoringLink())
            link->DisconnectScoringServer();
    };
    hooks.failureReason = [&app] { return app.scoringLink() ? app.scoringLink()->problem() : QString(); };
    return hooks;
}

void CCompetition::scoringMatchLogWritten()
{
    if (ScoringServerLink* link = m_app.scoringLink())
        link->MatchLogWritten();
}

void CCompetition::scoringLogoApproval(int position, bool approved)
{
    ScoringServerLink* link = m_app.scoringLink();
    if (!link || !m_app.integrationActive() || position < 0 || position > 3)
        return;
    // Uploaded and removed under the same name: the local copy's.
    const QString number = fieldTeamNumber(position);
    if (approved)
        link->UploadTeamLogo(number);
    else
        link->DeleteTeamLogo(number);
}

void CCompetition::scoringTimerLogoStored(int position)
{
    if (ScoringServerLink* link = m_app.scoringLink())
        link->UploadTeamLogo(fieldTeamNumber(position));
}

QString CCompetition::fieldTeamNumber(int position)
{
    return fieldNow()->positions.at(static_cast<size_t>(position)).teamNumber;
}
