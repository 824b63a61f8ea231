#include "fcs/app/Configuration.h"

#include "fcs/app/Preferences.h"
#include "fcs/app/PreferencesStore.h"
#include "fcs/controls/ColorButton.h"
#include "fcs/controls/PackedColor.h"
#include "fcs/controls/ReadableColour.h"
#include "fcs/controls/TimeEdit.h"
#include "fcs/controls/VersionNumberEdit.h"
#include "fcs/resources/StringTable.h"
#include "fcs/schedule/ScoringConfig.h"
#include "fcs/schedule/TextLineReader.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstring>

namespace {
// Control ids of the dialog.
constexpr int kAutonomousCheck = 165;
constexpr int kAutonomousTime = 163;
constexpr int kTeleopCheck = 167;
constexpr int kTeleopTime = 164;
constexpr int kPauseCheck = 166;
constexpr int kWarningCheck = 244;
constexpr int kWarningTime = 243;
constexpr int kPassword = 236;
constexpr int kConfirm = 237;
constexpr int kScoringPassword = 247;
constexpr int kScoringConfirm = 248;
constexpr int kPasswordNote = 249;
constexpr int kVersion = 169;
constexpr int kOkColour = 212;
constexpr int kCautionColour = 206;
constexpr int kErrorColour = 207;
constexpr int kRedColour = 213;
constexpr int kBlueColour = 216;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kDefaults = 240;
constexpr int kReadConfig = 241;
constexpr int kStatus = 246;

// Texts.
constexpr int kPasswordsDiffer = 217;
constexpr int kEnterConfirmation = 218;
constexpr int kUnableToOpenFile = 237;
constexpr int kBlankPassword = 395;
constexpr int kConnectedTo = 402;
constexpr int kConfigFilter = 403;
constexpr int kAskIntegrate = 421;
constexpr int kAskTurnOff = 422;
constexpr int kIntegrationOff = 423;
constexpr int kUnableToIntegrate = 424;
constexpr int kPasswordTooLong = 5005;
constexpr int kPasswordCharacter = 5006;
constexpr int kBadSeconds = 5007;
constexpr int kEmptyPeriod = 5008;
constexpr int kWarningTooLong = 5009;

constexpr std::array<int, 5> kColourButtons{kOkColour, kCautionColour, kErrorColour, kRedColour,
                                            kBlueColour};
}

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
}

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

void ConfigurationModel::setFlag(int checkBoxId, bool ticked)
{
    MatchSettings& m = m_state.match;
    switch (checkBoxId) {
    case kAutonomousCheck: m.autonomousEnabled = ticked; break;
    case kTeleopCheck: m.teleopEnabled = ticked; break;
    case kPauseCheck: m.pauseBetweenPeriods = ticked; break;
    case kWarningCheck: m.endOfMatchWarning = ticked; break;
    default: break;
    }
}

QString ConfigurationModel::statusText() const
{
    if (m_prefs.ssIntegration == 0)
        return Str(kIntegrationOff);
    const QString address = PreferencesStore::formatDottedAddress(m_prefs.ssAddress);
    const bool active = m_scoring.integrationActive && m_scoring.integrationActive();
    return FormatMessage(active ? kConnectedTo : kUnableToIntegrate, {address});
}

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

QString ConfigurationModel::LengthProblem(const QString& label, const QString& text, bool switchedOn)
{
    // Up to 59:59: what the clocks can show.
    static const QRegularExpression form(QStringLiteral("\\A([0-9]{1,2}):([0-9]{2})\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch() || match.captured(2).toInt() > 59)
        return FormatMessage(kBadSeconds, {label});
    if (switchedOn && match.captured(1).toInt() * 60 + match.captured(2).toInt() == 0)
        return FormatMessage(kEmptyPeriod, {label});
    return {};
}

QString ConfigurationModel::PasswordProblem(const QString& password)
{
    if (password.size() > kMaxPasswordLength)
        return FormatMessage(kPasswordTooLong, {kMaxPasswordLength});
    // One byte each on the wire, none of them a control character that would
    // end or break the login line or the settings file's line.
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF)
            return FormatMessage(kPasswordCharacter, {QString(c)});
    }
    return {};
}

bool ConfigurationModel::Save(const QString& typedPassword, const QString& confirmation,
                              int autonomousSeconds, int teleopSeconds, int warningSeconds,
                              std::optional<int> minMajor, std::optional<int> minMinor,
                              const std::optional<TypedPassword>& scoring)
{
    const QString trimmed = typedPassword.trimmed();
    if (trimmed.isEmpty()) {
        m_prompt.show(Str(kBlankPassword), Prompt::Icon::Warning);
        return false;
    }
    if (const QString problem = PasswordProblem(typedPassword); !problem.isEmpty()) {
        m_prompt.show(problem, Prompt::Icon::Warning);
        return false;
    }
    if (scoring) {
        if (const QString problem = PasswordProblem(scoring->text); !problem.isEmpty()) {
            m_prompt.show(problem, Prompt::Icon::Warning);
            return false;
        }
    }
    const MatchSettings& m = m_state.match;
    if (m.teleopEnabled && m.endOfMatchWarning && warningSeconds >= teleopSeconds) {
        m_prompt.show(Str(kWarningTooLong), Prompt::Icon::Warning);
        return false;
    }
    if (!Confirmed(trimmed, m_state.password, confirmation))
        return false;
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
    m_state.applyLengths = true;

    // Integration ends at once, whatever the dialog's result.
    m_prefs.ssIntegration = 0;
    if (m_scoring.disconnect)
        m_scoring.disconnect();
}

void ConfigurationModel::ChooseColour(int buttonId, const ColourChooser& chooser)
{
    const auto target = colourMember(buttonId);
    if (!target || !chooser)
        return;
    // Slots 0-4 are the current colours themselves, 8-12 the defaults.
    for (size_t i = 0; i < kColourButtons.size(); ++i) {
        m_custom[i] = m_state.*colourMember(kColourButtons[i]);
        m_custom[8 + i] = kDefaultColours[i];
    }
    const std::optional<int> chosen = chooser(m_state.*target, m_custom);
    for (size_t i = 0; i < kColourButtons.size(); ++i)
        m_state.*colourMember(kColourButtons[i]) = m_custom[i];
    if (chosen)
        m_state.*target = *chosen;
}

namespace {

QString minutesText(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString periodText(const QString& name, bool enabled, int seconds)
{
    return enabled ? name + QLatin1Char(' ') + minutesText(seconds) : QStringLiteral("no ") + name;
}

// What a configuration block set, in the order of the file's keys.
QString loadedText(const ScoringConfig& config, bool passwordSet)
{
    QStringList parts;
    if (config.address != 0 && config.address != 0xFFFFFFFFu)
        parts << QStringLiteral("server %1").arg(PreferencesStore::formatDottedAddress(config.address));
    parts << QStringLiteral("file port %1").arg(config.ftpPort)
          << QStringLiteral("message port %1").arg(config.messagePort)
          << QStringLiteral("keys %1 and %2").arg(config.key1).arg(config.key2)
          << periodText(QStringLiteral("autonomous"), config.autonomousEnabled, config.autonomousSeconds)
          << periodText(QStringLiteral("tele-operated"), config.teleopEnabled, config.teleopSeconds)
          << periodText(QStringLiteral("end-of-match warning"), config.endOfMatchWarning, config.warningSeconds)
          << (config.pauseBetweenPeriods ? QStringLiteral("pause between periods")
                                         : QStringLiteral("no pause between periods"));
    if (passwordSet)
        parts << QStringLiteral("a new password");
    return parts.join(QStringLiteral(", "));
}

}

bool ConfigurationModel::ReadConfig(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_readReport = QStringLiteral("Nothing read from %1: %2").arg(fileName, file.errorString());
        m_prompt.show(FormatMessage(kUnableToOpenFile, {path, file.errorString()}), Prompt::Icon::Error);
        return false;
    }
    ScoringConfig config;
    config.password = m_state.password;
    config.autonomousSeconds = m_state.match.autonomousSeconds;
    config.teleopSeconds = m_state.match.teleopSeconds;
    config.warningSeconds = m_state.match.warningSeconds;
    config.autonomousEnabled = m_state.match.autonomousEnabled;
    config.teleopEnabled = m_state.match.teleopEnabled;
    config.endOfMatchWarning = m_state.match.endOfMatchWarning;
    config.pauseBetweenPeriods = m_state.match.pauseBetweenPeriods;
    // Line by line as the block reader does, to tell where and why it stopped.
    TextLineReader reader(file);
    int lineNumber = 0;
    int applied = 0;
    QString stoppedBy;
    for (QString line;;) {
        const TextLineReader::Result result = reader.readLine(line);
        if (result == TextLineReader::Result::End)
            break;
        ++lineNumber;
        if (result != TextLineReader::Result::Line) {
            stoppedBy = QStringLiteral("line %1 is too long to be a configuration line").arg(lineNumber);
            break;
        }
        bool endOfBlock = false;
        // An unknown line ends the block; what came before counts.
        if (!ApplyScoringConfigLine(line, config, endOfBlock)) {
            stoppedBy = line.trimmed().isEmpty()
                            ? QStringLiteral("line %1 is empty").arg(lineNumber)
                            : QStringLiteral("line %1 (\"%2\") is not a configuration line")
                                  .arg(lineNumber)
                                  .arg(line.trimmed().left(40));
            break;
        }
        ++applied;
        if (endOfBlock)
            break;
    }
    if (reader.errorCode() != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(reader.errorCode()));
        m_readReport = QStringLiteral("Nothing read from %1: %2").arg(fileName, why);
        m_prompt.show(FormatMessage(kUnableToOpenFile, {path, why}), Prompt::Icon::Error);
        return false;
    }
    file.close();
    if (applied == 0) {
        // Not a configuration file: nothing changes and nothing is asked.
        m_readReport = QStringLiteral("Nothing loaded from %1: %2.")
                           .arg(fileName, stoppedBy.isEmpty() ? QStringLiteral("the file is empty") : stoppedBy);
        m_prompt.show(m_readReport, Prompt::Icon::Warning);
        return false;
    }
    const bool hasServer = config.address != 0 && config.address != 0xFFFFFFFFu;
    m_readReport = QStringLiteral("Loaded from %1: %2.")
                       .arg(fileName, loadedText(config, config.password != m_state.password
                                                             && !config.password.trimmed().isEmpty()));
    if (!stoppedBy.isEmpty())
        m_readReport += QStringLiteral(" Reading stopped: %1; the lines before it were used.").arg(stoppedBy);
    if (!hasServer)
        m_readReport += config.address == 0 ? QStringLiteral(" The file names no scoring server address.")
                                            : QStringLiteral(" Its scoring server address is not an address.");

    // A blank password is refused here as on OK.
    if (!config.password.trimmed().isEmpty())
        m_state.password = config.password;
    MatchSettings& m = m_state.match;
    m.autonomousSeconds = config.autonomousSeconds;
    m.teleopSeconds = config.teleopSeconds;
    m.warningSeconds = config.warningSeconds;
    m.autonomousEnabled = config.autonomousEnabled;
    m.teleopEnabled = config.teleopEnabled;
    m.endOfMatchWarning = config.endOfMatchWarning;
    m.pauseBetweenPeriods = config.pauseBetweenPeriods;
    m_state.applyLengths = true;
    ApplyToPreferences();

    if (m_prompt.ask(Str(kAskIntegrate), Prompt::Buttons::YesNo, Prompt::Icon::Question)
        == Prompt::Answer::Yes) {
        m_prefs.ssIntegration = 1;
        m_prefs.ssAddress = config.address;
        m_prefs.ssKey1 = config.key1;
        m_prefs.ssKey2 = config.key2;
        m_prefs.ssFtpPort = config.ftpPort;
        m_prefs.ssMsgPort = config.messagePort;
        m_prefs.ssDivision = 1;
        const bool connected = m_scoring.connect && m_scoring.connect();
        if (connected) {
            m_readReport += QStringLiteral(" Connected.");
        } else {
            const QString reason = m_scoring.failureReason ? m_scoring.failureReason() : QString();
            m_readReport += reason.isEmpty() ? QStringLiteral(" Not connected.")
                                             : QStringLiteral(" Not connected: %1.").arg(reason);
        }
        if (!connected
            && m_prompt.ask(FormatMessage(kAskTurnOff,
                                          {PreferencesStore::formatDottedAddress(config.address)}),
                            Prompt::Buttons::YesNo, Prompt::Icon::Question)
                   == Prompt::Answer::Yes)
            m_prefs.ssIntegration = 0;
    } else {
        m_readReport += QStringLiteral(" Scoring server integration is off.");
        m_prefs.ssIntegration = 0;
        if (m_scoring.disconnect)
            m_scoring.disconnect();
    }
    return true;
}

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
    m_state.applyLengths = false;
}

CConfiguration::CConfiguration(Preferences& prefs, Prompt& prompt, const MatchSettings& settings,
                               const QString& password, ScoringServerHooks scoring, QWidget* parent)
    : QDialog(parent),
      m_model(prefs, prompt, std::move(scoring), settings, password),
      m_chooseColour(&CConfiguration::ChooseWithColorDialog),
      m_chooseFile(&CConfiguration::ChooseConfigFile)
{
    setWindowTitle(QStringLiteral("Configuration"));
    buildControls();
    LoadControls();
}

CConfiguration::~CConfiguration() = default;

void CConfiguration::buildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* lengths = new QGroupBox(QStringLiteral("Match Length"), this);
    auto* grid = new QGridLayout(lengths);
    auto addCheck = [&](int id, const QString& text, int row) {
        auto* box = new QCheckBox(text, lengths);
        m_controls.insert(id, box);
        grid->addWidget(box, row, 0);
        // Toggled, not clicked: a screen reader's toggle action sets the box too.
        connect(box, &QCheckBox::toggled, this, [this, id](bool ticked) {
            m_model.setFlag(id, ticked);
            UpdateControls();
        });
        return box;
    };
    // The time edits stand beside their check boxes and are named after them.
    auto addTime = [&](int id, int row, const QString& name) {
        auto* edit = new CTimeEdit(lengths);
        edit->setAccessibleName(name);
        m_controls.insert(id, edit);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    addCheck(kAutonomousCheck, QStringLiteral("&Autonomous Time Period"), 0);
    m_autonomousTime = addTime(kAutonomousTime, 0, QStringLiteral("Autonomous Time Period length"));
    addCheck(kTeleopCheck, QStringLiteral("&Tele-Operated Time Period"), 1);
    m_teleopTime = addTime(kTeleopTime, 1, QStringLiteral("Tele-Operated Time Period length"));
    addCheck(kPauseCheck, QStringLiteral("&Pause Between Periods?"), 2);
    addCheck(kWarningCheck, QStringLiteral("End of Match Warning ?"), 3);
    m_warningTime = addTime(kWarningTime, 3, QStringLiteral("End of Match Warning time"));

    m_password = new QLineEdit(lengths);
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = new QLineEdit(lengths);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_confirm->setEnabled(false); // until the password is edited
    m_scoringPassword = new QLineEdit(lengths);
    m_scoringPassword->setEchoMode(QLineEdit::Password);
    m_scoringConfirm = new QLineEdit(lengths);
    m_scoringConfirm->setEchoMode(QLineEdit::Password);
    m_scoringConfirm->setEnabled(false);
    m_version = new CVersionNumberEdit(lengths);
    m_controls.insert(kPassword, m_password);
    m_controls.insert(kConfirm, m_confirm);
    m_controls.insert(kScoringPassword, m_scoringPassword);
    m_controls.insert(kScoringConfirm, m_scoringConfirm);
    m_controls.insert(kVersion, m_version);
    // The edits are named after their labels.
    auto addEdit = [&](QLineEdit* edit, const QString& label, const QString& name, int row) {
        auto* caption = new QLabel(label, lengths);
        caption->setBuddy(edit);
        edit->setAccessibleName(name);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addEdit(m_password, QStringLiteral("Password"), QStringLiteral("Password"), 4);
    addEdit(m_confirm, QStringLiteral("Confirm"), QStringLiteral("Confirm password"), 5);
    addEdit(m_scoringPassword, QStringLiteral("Scoring Password"), QStringLiteral("Scoring Password"), 6);
    addEdit(m_scoringConfirm, QStringLiteral("Confirm"), QStringLiteral("Confirm scoring password"), 7);
    m_password->setAccessibleDescription(QStringLiteral("Sent to every robot's module"));
    m_scoringPassword->setAccessibleDescription(QStringLiteral("Sent only to the scoring server"));
    // Which password goes where: the robots' modules can be read by anyone who runs one.
    auto* note = new QLabel(QStringLiteral("The Password goes to every robot's module. The Scoring Password "
                                           "goes only to the scoring server; left empty, the Password is "
                                           "used there too."),
                            lengths);
    note->setWordWrap(true);
    m_controls.insert(kPasswordNote, note);
    grid->addWidget(note, 8, 0, 1, 2);
    addEdit(m_version, QStringLiteral("Minimum Required Tervana Version"),
            QStringLiteral("Minimum Required Tervana Version"), 9);
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_confirm->setEnabled(true); });
    connect(m_scoringPassword, &QLineEdit::textEdited, this, [this] { m_scoringConfirm->setEnabled(true); });
    // The field password is read out to every team; the operator may show it.
    auto* showPassword = new QCheckBox(QStringLiteral("Show"), lengths);
    showPassword->setAccessibleName(QStringLiteral("Show password"));
    grid->addWidget(showPassword, 4, 2);
    connect(showPassword, &QCheckBox::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    layout->addWidget(lengths);

    auto* colours = new QGroupBox(QStringLiteral("Program Colors"), this);
    auto* colourRow = new QHBoxLayout(colours);
    const std::array<QString, 5> captions{QStringLiteral("Ok Color"), QStringLiteral("Warning Color"),
                                          QStringLiteral("Error Color"), QStringLiteral("Red Team"),
                                          QStringLiteral("Blue Team")};
    for (size_t i = 0; i < kColourButtons.size(); ++i) {
        const int id = kColourButtons[i];
        auto* button = new CColorButton(captions[i], colours);
        m_controls.insert(id, button);
        colourRow->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, id] { onColourButton(id); });
    }
    layout->addWidget(colours);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    // Its text is the state and so its accessible name; what it is goes into the description.
    m_status->setAccessibleDescription(QStringLiteral("Scoring server integration status"));
    m_controls.insert(kStatus, m_status);
    layout->addWidget(m_status);
    // What the last Read Config loaded, or why it did not.
    m_readReport = new QLabel(this);
    m_readReport->setObjectName(QStringLiteral("readConfigReport"));
    m_readReport->setWordWrap(true);
    m_readReport->setAccessibleDescription(QStringLiteral("Read Config result"));
    m_readReport->hide();
    layout->addWidget(m_readReport);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](int id, const QString& text) {
        auto* button = new QPushButton(text, this);
        m_controls.insert(id, button);
        buttons->addWidget(button);
        return button;
    };
    QPushButton* ok = addButton(kOk, QStringLiteral("OK"));
    QPushButton* cancel = addButton(kCancel, QStringLiteral("Cancel"));
    QPushButton* defaults = addButton(kDefaults, QStringLiteral("Defaults"));
    QPushButton* readConfig = addButton(kReadConfig, QStringLiteral("Read Config"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CConfiguration::accept);
    connect(cancel, &QPushButton::clicked, this, &CConfiguration::reject);
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_model.Defaults();
        LoadControls();
    });
    connect(readConfig, &QPushButton::clicked, this, &CConfiguration::onReadConfig);
    layout->addLayout(buttons);
}

void CConfiguration::LoadControls()
{
    const ConfigurationState& s = m_model.state();
    m_password->setText(s.password);
    m_confirm->clear();
    m_scoringPassword->setText(s.scoringPassword);
    m_scoringConfirm->clear();
    m_autonomousTime->SetSeconds(s.match.autonomousSeconds);
    m_teleopTime->SetSeconds(s.match.teleopSeconds);
    m_warningTime->SetSeconds(s.match.warningSeconds);
    for (const int id : kColourButtons) {
        auto* button = static_cast<CColorButton*>(m_controls.value(id));
        const int face = m_model.colour(id);
        button->SetFaceColor(face);
        // Captions stay readable on dark and light faces.
        button->SetTextColor(ToPacked(ReadableColour::CaptionFor(FromPacked(face))));
    }
    static_cast<QCheckBox*>(m_controls.value(kAutonomousCheck))->setChecked(s.match.autonomousEnabled);
    static_cast<QCheckBox*>(m_controls.value(kTeleopCheck))->setChecked(s.match.teleopEnabled);
    static_cast<QCheckBox*>(m_controls.value(kPauseCheck))->setChecked(s.match.pauseBetweenPeriods);
    static_cast<QCheckBox*>(m_controls.value(kWarningCheck))->setChecked(s.match.endOfMatchWarning);
    m_version->SetVersion(s.minModuleMajor, s.minModuleMinor);
    m_status->setText(m_model.statusText());
    UpdateControls();
}

void CConfiguration::UpdateControls()
{
    for (const int id : {kAutonomousTime, kTeleopTime, kWarningCheck, kWarningTime, kPauseCheck})
        m_controls.value(id)->setEnabled(m_model.isEnabled(id));
}

void CConfiguration::onColourButton(int id)
{
    m_model.ChooseColour(id, [this](int initial, ConfigurationModel::CustomColors& custom) {
        return m_chooseColour ? m_chooseColour(this, initial, custom) : std::nullopt;
    });
    LoadControls();
}

void CConfiguration::onReadConfig()
{
    const QString path = m_chooseFile ? m_chooseFile(this) : QString();
    if (path.isEmpty())
        return;
    if (m_model.ReadConfig(path))
        LoadControls();
    m_readReport->setText(m_model.readConfigReport());
    m_readReport->setVisible(!m_model.readConfigReport().isEmpty());
}

void CConfiguration::accept()
{
    const MatchSettings& m = m_model.state().match;
    const struct {
        CTimeEdit* edit;
        int checkBox;
        bool switchedOn;
    } lengths[] = {{m_autonomousTime, kAutonomousCheck, m.autonomousEnabled},
                   {m_teleopTime, kTeleopCheck, m.teleopEnabled},
                   {m_warningTime, kWarningCheck, false}}; // a warning of 0 s never sounds
    for (const auto& length : lengths) {
        const QString label = static_cast<QCheckBox*>(m_controls.value(length.checkBox))->text().remove(QLatin1Char('&'));
        if (const QString problem = ConfigurationModel::LengthProblem(label, length.edit->text(), length.switchedOn);
            !problem.isEmpty()) {
            m_model.prompt().show(problem, Prompt::Icon::Warning);
            length.edit->setFocus();
            return;
        }
    }
    const CVersionNumberEdit::Version version = m_version->GetVersion();
    if (!m_model.Save(m_password->text(), m_confirm->text(), m_autonomousTime->GetSeconds(),
                      m_teleopTime->GetSeconds(), m_warningTime->GetSeconds(), version.major,
                      version.minor,
                      ConfigurationModel::TypedPassword{m_scoringPassword->text(), m_scoringConfirm->text()}))
        return;
    QDialog::accept();
}

std::optional<int> CConfiguration::ChooseWithColorDialog(QWidget* parent, int initial,
                                                         ConfigurationModel::CustomColors& custom)
{
    const int count = std::min<int>(QColorDialog::customCount(), static_cast<int>(custom.size()));
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, FromPacked(custom[static_cast<size_t>(i)]));
    QColorDialog dialog(FromPacked(initial), parent);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < count; ++i)
        custom[static_cast<size_t>(i)] = ToPacked(QColorDialog::customColor(i));
    if (!chosen)
        return std::nullopt;
    return ToPacked(dialog.selectedColor());
}

QStringList CConfiguration::NameFilters(const QString& filterText)
{
    // Pairs of description and pattern; "*.*" means every file here.
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString description = parts[i];
        const qsizetype bracket = description.indexOf(QStringLiteral(" ("));
        if (bracket >= 0)
            description.truncate(bracket);
        QString pattern = parts[i + 1];
        pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return filters;
}

QString CConfiguration::ChooseConfigFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFilters(Str(kConfigFilter)));
    dialog.setDefaultSuffix(QStringLiteral("ssc"));
    dialog.selectFile(QStringLiteral("*.ssc"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
