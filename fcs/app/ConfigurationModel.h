#pragma once

#include "fcs/app/MatchTypes.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

struct Preferences;
class Prompt;

// What the configuration dialog edits: copied in when it opens, read back after OK.
struct ConfigurationState {
    MatchSettings match;
    QString password;        // the field password: every module receives it
    QString scoringPassword; // the scoring server's own; empty: the field password serves
    int okColor = 0;
    int cautionColor = 0;
    int errorColor = 0;
    int redColor = 0;
    int blueColor = 0;
    int joystickFrequency = 30;
    int minModuleMajor = 2;
    int minModuleMinor = 0;
    // Each match's telemetry CSV goes to the scoring server with the match log.
    bool uploadTelemetry = false;
    bool applyLengths = false; // the lengths go to the preferences too
};

// The scoring-server link as the dialog reaches it; empty hooks do nothing.
struct ScoringServerHooks {
    std::function<bool()> integrationActive;
    // Connects with the address, keys and ports in the preferences; true when connected.
    std::function<bool()> connect;
    std::function<void()> disconnect;
    // Why the last connect failed, in words for the operator; may be empty.
    std::function<QString()> failureReason;
};

// The rules of the configuration dialog, apart from its widgets.
class ConfigurationModel {
public:
    using CustomColors = std::array<int, 16>;
    // Shows the colour chooser; the chosen colour, or none when cancelled.
    // The chooser may change the custom colours.
    using ColourChooser = std::function<std::optional<int>(int initial, CustomColors& custom)>;

    ConfigurationModel(Preferences& prefs, Prompt& prompt, ScoringServerHooks scoring,
                       const MatchSettings& settings, const QString& password);

    const ConfigurationState& state() const { return m_state; }
    Prompt& prompt() const { return m_prompt; }
    const CustomColors& customColors() const { return m_custom; }

    // Enable rules of the time edits and check boxes, by control id.
    bool isEnabled(int controlId) const;
    // A check box (165, 167, 166, 244, 250) was clicked.
    void setFlag(int checkBoxId, bool ticked);
    // The text of the integration status field.
    QString statusText() const;
    // The colour shown by a colour button (212, 206, 207, 213, 216).
    int colour(int buttonId) const;

    // A password box and its confirmation as typed.
    struct TypedPassword {
        QString text;
        QString confirmation;
    };

    // OK: the password rules, then the lengths and version. False (after the
    // message) keeps the dialog open and changes nothing. The scoring password
    // follows the same rules, except that blank is allowed (the field password
    // then serves the scoring server too); none leaves it as it is.
    bool Save(const QString& typedPassword, const QString& confirmation, int autonomousSeconds,
              int teleopSeconds, int warningSeconds, std::optional<int> minMajor,
              std::optional<int> minMinor, const std::optional<TypedPassword>& scoring = std::nullopt);
    void Defaults();
    void ChooseColour(int buttonId, const ColourChooser& chooser);
    // Reads a scoring-server configuration file; false when it could not be
    // read or held no configuration line.
    bool ReadConfig(const QString& path);
    // What the last Read Config loaded and whether it connected, or why not.
    const QString& readConfigReport() const { return m_readReport; }
    void ApplyToPreferences();

    static constexpr std::array<int, 5> kDefaultColours{28672, 65535, 3947775, 255, 16711680};

private:
    static int ConfigurationState::* colourMember(int buttonId);
    // The confirmation rules of a changed password; false after the message.
    bool Confirmed(const QString& trimmed, const QString& current, const QString& confirmation) const;

    Preferences& m_prefs;
    Prompt& m_prompt;
    ScoringServerHooks m_scoring;
    ConfigurationState m_state;
    CustomColors m_custom{};
    QString m_readReport;
};
