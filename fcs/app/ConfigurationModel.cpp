/*
 * Holds a working copy of what the Configuration dialog edits. The copy takes the match settings
 * and password from the caller and everything else from the Preferences. The widgets ask
 * isEnabled, colour and statusText what to show, and report clicks through setFlag and
 * ChooseColour, which change only the copy. Save checks the typed passwords and lengths and
 * commits them to the copy, Defaults resets it, and ApplyToPreferences writes it to the shared
 * Preferences. Warnings go through the Prompt, and each scoring-server hook is called only when it
 * is set.
 */
#include "fcs/app/ConfigurationModel.h"

#include "fcs/app/ConfigurationChecks.h"
#include "fcs/app/ConfigurationIds.h"
#include "fcs/app/Preferences.h"
#include "fcs/app/PreferencesStore.h"
#include "fcs/resources/StringTable.h"
#include "platform/Prompt.h"

#include <iterator>

using namespace ConfigurationIds;

namespace {
// Texts.
constexpr int kPasswordsDiffer = 217;
constexpr int kEnterConfirmation = 218;
constexpr int kBlankPassword = 395;
constexpr int kConnectedTo = 402;
constexpr int kIntegrationOff = 423;
constexpr int kUnableToIntegrate = 424;
constexpr int kWarningTooLong = 5009;
}

// The match settings and field password come from the caller, not from the Preferences; every
// other field starts as the Preferences hold it.
ConfigurationModel::ConfigurationModel(Preferences& prefs, Prompt& prompt, ScoringServerHooks scoring,
                                       const MatchSettings& settings, const QString& password)
    : m_prefs(prefs), m_prompt(prompt), m_scoring(std::move(scoring))
{
    m_state.match = settings;
    m_state.password = password;
    m_state.scoringPassword = prefs.scoringPassword;
    m_state.okColor = prefs.okColor;
    m_state.cautionColor = prefs.cautionColor;
    m_state.errorColor = prefs.errorColor;
    m_state.redColor = prefs.redTeamColor;
    m_state.blueColor = prefs.blueTeamColor;
    m_state.joystickFrequency = prefs.joystickFrequency;
    m_state.minModuleMajor = prefs.minModuleMajor;
    m_state.minModuleMinor = prefs.minModuleMinor;
    m_state.uploadTelemetry = prefs.uploadTelemetry != 0;
}

// Derived from the ticked flags: with tele-operated off, its time, the warning box and the warning
// time are all disabled, even while the warning stays ticked. Ids not listed are always enabled.
bool ConfigurationModel::isEnabled(int controlId) const
{
    const MatchSettings& m = m_state.match;
    switch (controlId) {
    case kAutonomousTime: return m.autonomousEnabled;
    case kTeleopTime:
    case kWarningCheck: return m.teleopEnabled;
    case kWarningTime: return m.endOfMatchWarning && m.teleopEnabled;
    case kPauseCheck: return m.autonomousEnabled && m.teleopEnabled;
    default: return true;
    }
}

// Only the copy changes and unknown ids are ignored; the widgets learn the new enable states by
// asking isEnabled again.
void ConfigurationModel::setFlag(int checkBoxId, bool ticked)
{
    MatchSettings& m = m_state.match;
    switch (checkBoxId) {
    case kAutonomousCheck: m.autonomousEnabled = ticked; break;
    case kTeleopCheck: m.teleopEnabled = ticked; break;
    case kPauseCheck: m.pauseBetweenPeriods = ticked; break;
    case kWarningCheck: m.endOfMatchWarning = ticked; break;
    case kUploadTelemetry: m_state.uploadTelemetry = ticked; break;
    default: break;
    }
}

QString ConfigurationModel::statusText() const
{
    if (m_prefs.ssIntegration == 0)
        return Str(kIntegrationOff);
    const QString address = PreferencesStore::formatDottedAddress(m_prefs.ssAddress);
    // An unset hook counts as not connected, so the text then reports that integration failed.
    const bool active = m_scoring.integrationActive && m_scoring.integrationActive();
    return FormatMessage(active ? kConnectedTo : kUnableToIntegrate, {address});
}

// Any id other than the five colour buttons gives null, which colour turns into -1 and
// ChooseColour into doing nothing.
int ConfigurationState::* ConfigurationModel::colourMember(int buttonId)
{
    switch (buttonId) {
    case kOkColour: return &ConfigurationState::okColor;
    case kCautionColour: return &ConfigurationState::cautionColor;
    case kErrorColour: return &ConfigurationState::errorColor;
    case kRedColour: return &ConfigurationState::redColor;
    case kBlueColour: return &ConfigurationState::blueColor;
    default: return nullptr;
    }
}

int ConfigurationModel::colour(int buttonId) const
{
    const auto member = colourMember(buttonId);
    return member ? m_state.*member : -1;
}

bool ConfigurationModel::Confirmed(const QString& trimmed, const QString& current,
                                   const QString& confirmation) const
{
    // An unchanged password needs no confirmation. The confirmation is compared as typed with the
    // trimmed text, so typed " abc " with confirmation "abc" passes.
    if (trimmed == current)
        return true;
    if (confirmation.isEmpty()) {
        m_prompt.show(Str(kEnterConfirmation), Prompt::Icon::Warning);
        return false;
    }
    if (confirmation != trimmed) {
        m_prompt.show(Str(kPasswordsDiffer), Prompt::Icon::Warning);
        return false;
    }
    return true;
}

bool ConfigurationModel::Save(const QString& typedPassword, const QString& confirmation,
                              int autonomousSeconds, int teleopSeconds, int warningSeconds,
                              std::optional<int> minMajor, std::optional<int> minMinor,
                              const std::optional<TypedPassword>& scoring)
{
    // The checks run in this order, and the first that fails shows its one message and returns
    // before the copy changes: blank field password, its PasswordProblem, the scoring one's, the
    // warning length, then both confirmations.
    const QString trimmed = typedPassword.trimmed();
    if (trimmed.isEmpty()) {
        m_prompt.show(Str(kBlankPassword), Prompt::Icon::Warning);
        return false;
    }
    if (const QString problem = ConfigurationChecks::PasswordProblem(typedPassword); !problem.isEmpty()) {
        m_prompt.show(problem, Prompt::Icon::Warning);
        return false;
    }
    if (scoring) {
        if (const QString problem = ConfigurationChecks::PasswordProblem(scoring->text); !problem.isEmpty()) {
            m_prompt.show(problem, Prompt::Icon::Warning);
            return false;
        }
    }
    const MatchSettings& m = m_state.match;
    // The warning must be strictly shorter than tele-operated, and only when both are on: 120 and
    // 120 seconds is refused.
    if (m.teleopEnabled && m.endOfMatchWarning && warningSeconds >= teleopSeconds) {
        m_prompt.show(Str(kWarningTooLong), Prompt::Icon::Warning);
        return false;
    }
    if (!Confirmed(trimmed, m_state.password, confirmation))
        return false;
    // Without a scoring argument the stored scoring password is compared with itself, so Confirmed
    // passes at once and it stays as it is.
    const QString scoringTrimmed = scoring ? scoring->text.trimmed() : m_state.scoringPassword;
    const QString scoringConfirmation = scoring ? scoring->confirmation : QString();
    // Blanking the scoring password needs no confirmation: the field password serves.
    if (!scoringTrimmed.isEmpty() && !Confirmed(scoringTrimmed, m_state.scoringPassword, scoringConfirmation))
        return false;
    // The confirmed texts, without the blanks the confirmations did not have.
    m_state.password = trimmed;
    m_state.scoringPassword = scoringTrimmed;
    m_state.match.autonomousSeconds = autonomousSeconds;
    m_state.match.teleopSeconds = teleopSeconds;
    m_state.match.warningSeconds = warningSeconds;
    if (minMajor)
        m_state.minModuleMajor = *minMajor;
    if (minMinor)
        m_state.minModuleMinor = *minMinor;
    return true;
}

// Passwords and the telemetry flag keep their values.
void ConfigurationModel::Defaults()
{
    MatchSettings& m = m_state.match;
    m.autonomousSeconds = 30;
    m.warningSeconds = 30;
    m.teleopSeconds = 120;
    m.autonomousEnabled = m.teleopEnabled = m.pauseBetweenPeriods = m.endOfMatchWarning = true;
    m_state.joystickFrequency = 30;
    m_state.okColor = kDefaultColours[0];
    m_state.cautionColor = kDefaultColours[1];
    m_state.errorColor = kDefaultColours[2];
    m_state.redColor = kDefaultColours[3];
    m_state.blueColor = kDefaultColours[4];
    m_state.minModuleMajor = 2;
    m_state.minModuleMinor = 0;
    // Lets the next ApplyToPreferences write the default lengths to the Preferences too.
    m_state.applyLengths = true;

    // Integration ends at once, whatever the dialog's result.
    m_prefs.ssIntegration = 0;
    if (m_scoring.disconnect)
        m_scoring.disconnect();
}

void ConfigurationModel::ChooseColour(int buttonId, const ColourChooser& chooser)
{
    const auto target = colourMember(buttonId);
    // An unknown button or an empty chooser changes nothing.
    if (!target || !chooser)
        return;
    // Slots 0-4 are the current colours themselves, 8-12 the defaults.
    for (size_t i = 0; i < std::size(kColourButtons); ++i) {
        m_custom[i] = m_state.*colourMember(kColourButtons[i]);
        m_custom[8 + i] = kDefaultColours[i];
    }
    // The chooser may edit the custom slots. Copying slots 0-4 back means an edited slot recolours
    // its button even when the chooser is cancelled. The chosen colour is set after that, so for
    // the target button it wins. Slots 5-7 and 13-15 are never reloaded, so they keep what the
    // chooser left.
    const std::optional<int> chosen = chooser(m_state.*target, m_custom);
    for (size_t i = 0; i < std::size(kColourButtons); ++i)
        m_state.*colourMember(kColourButtons[i]) = m_custom[i];
    if (chosen)
        m_state.*target = *chosen;
}

// Lengths are written only while applyLengths is set, which Defaults and ReadConfig do and Save
// does not, so lengths stored by Save alone stay out of the Preferences.
void ConfigurationModel::ApplyToPreferences()
{
    m_prefs.okColor = m_state.okColor;
    m_prefs.cautionColor = m_state.cautionColor;
    m_prefs.errorColor = m_state.errorColor;
    m_prefs.redTeamColor = m_state.redColor;
    m_prefs.blueTeamColor = m_state.blueColor;
    m_prefs.password = m_state.password;
    m_prefs.scoringPassword = m_state.scoringPassword;
    m_prefs.joystickFrequency = m_state.joystickFrequency;
    if (m_state.applyLengths) {
        m_prefs.autonomousTimeLimit = m_state.match.autonomousSeconds;
        m_prefs.teleopTimeLimit = m_state.match.teleopSeconds;
        m_prefs.warnEndOfMatchLimit = m_state.match.warningSeconds;
    }
    m_prefs.minModuleMajor = m_state.minModuleMajor;
    m_prefs.minModuleMinor = m_state.minModuleMinor;
    m_prefs.uploadTelemetry = m_state.uploadTelemetry ? 1 : 0;
    // Cleared so that a later call writes the lengths only after Defaults or ReadConfig set the
    // flag again.
    m_state.applyLengths = false;
}
