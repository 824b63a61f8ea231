/*
 * Runs the Configuration dialog as a view over ConfigurationModel. The constructor builds the
 * widgets, registers each under an id in m_controls, and copies the model's state into them. Check
 * boxes, colour buttons, Defaults and Read Config change the model at once, then reload or
 * re-enable the controls from it. The time edits, passwords and version are only read when OK is
 * pressed. accept checks the three lengths, hands the typed values to the model's Save, and closes
 * only if Save succeeds. Colour and file choosing go through replaceable function objects that
 * default to the static Qt dialog helpers here.
 */
#include "fcs/app/Configuration.h"

#include "fcs/app/ConfigurationChecks.h"
#include "fcs/app/ConfigurationIds.h"
#include "fcs/controls/ColorButton.h"
#include "fcs/controls/PackedColor.h"
#include "fcs/controls/ReadableColour.h"
#include "fcs/controls/TimeEdit.h"
#include "fcs/controls/VersionNumberEdit.h"
#include "fcs/resources/StringTable.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

using namespace ConfigurationIds;

namespace {
// Texts.
constexpr int kConfigFilter = 403;
}

// The choosers start as the static Qt dialogs; setColourChooser and setFileChooser can replace
// them. With an empty chooser, a colour button yields nullopt and Read Config gets an empty path,
// so nothing changes.
CConfiguration::CConfiguration(Preferences& prefs, Prompt& prompt, const MatchSettings& settings,
                               const QString& password, ScoringServerHooks scoring, QWidget* parent)
    : QDialog(parent),
      m_model(prefs, prompt, std::move(scoring), settings, password),
      m_chooseColour(&CConfiguration::ChooseWithColorDialog),
      m_chooseFile(&CConfiguration::ChooseConfigFile)
{
    setWindowTitle(QStringLiteral("Configuration"));
    // buildControls must come first: LoadControls dereferences m_password, the time edits and the
    // m_controls entries, which stay null or absent until built.
    buildControls();
    LoadControls();
}

CConfiguration::~CConfiguration() = default;

void CConfiguration::buildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* lengths = new QGroupBox(QStringLiteral("Match Length"), this);
    auto* grid = new QGridLayout(lengths);
    // Each box writes its flag to the model as soon as its state changes, then re-enables the
    // dependent edits, so enabling follows the ticks without waiting for OK. The setChecked calls
    // in LoadControls run this same handler when they change a box, writing back the value just
    // read.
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
    // The note spans both columns of row 8, under the four password rows.
    grid->addWidget(note, 8, 0, 1, 2);
    addEdit(m_version, QStringLiteral("Minimum Required Tervana Version"),
            QStringLiteral("Minimum Required Tervana Version"), 9);
    // textEdited fires only on typing, not on the setText in LoadControls, so loading or Defaults
    // never unlocks a Confirm box. Once unlocked, it stays enabled for the life of the dialog.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_confirm->setEnabled(true); });
    connect(m_scoringPassword, &QLineEdit::textEdited, this, [this] { m_scoringConfirm->setEnabled(true); });
    // The field password is read out to every team; the operator may show it.
    auto* showPassword = new QCheckBox(QStringLiteral("Show"), lengths);
    showPassword->setAccessibleName(QStringLiteral("Show password"));
    // Only the field password gets a Show box, in column 2 beside it; the scoring password stays
    // masked.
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
    // captions[i] pairs with kColourButtons[i], so the ids must come in the order Ok, Warning,
    // Error, Red, Blue, and there must be no more than five of them.
    for (size_t i = 0; i < std::size(kColourButtons); ++i) {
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
    auto* uploadTelemetry = new QCheckBox(QStringLiteral("Upload Match &Telemetry"), this);
    uploadTelemetry->setAccessibleDescription(
        QStringLiteral("Each match's telemetry CSV goes to the scoring server with the match log"));
    m_controls.insert(kUploadTelemetry, uploadTelemetry);
    layout->addWidget(uploadTelemetry);
    // Nothing is enabled by this flag, so unlike addCheck it does not call UpdateControls.
    connect(uploadTelemetry, &QCheckBox::toggled, this, [this](bool ticked) { m_model.setFlag(kUploadTelemetry, ticked); });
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
    // Resets the model and reloads every control, discarding any passwords, times or version typed
    // since the last load.
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_model.Defaults();
        LoadControls();
    });
    connect(readConfig, &QPushButton::clicked, this, &CConfiguration::onReadConfig);
    layout->addLayout(buttons);
}

void CConfiguration::LoadControls()
{
    // Copies the whole model state into the widgets. Both Confirm boxes are emptied on every load.
    // It ends with UpdateControls so enabling matches the loaded flags.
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
        // Colours are packed ints. Each caption colour is picked from its face, so a dark face
        // gets a caption that stays readable.
        const int face = m_model.colour(id);
        button->SetFaceColor(face);
        // Captions stay readable on dark and light faces.
        button->SetTextColor(ToPacked(ReadableColour::CaptionFor(FromPacked(face))));
    }
    static_cast<QCheckBox*>(m_controls.value(kAutonomousCheck))->setChecked(s.match.autonomousEnabled);
    static_cast<QCheckBox*>(m_controls.value(kTeleopCheck))->setChecked(s.match.teleopEnabled);
    static_cast<QCheckBox*>(m_controls.value(kPauseCheck))->setChecked(s.match.pauseBetweenPeriods);
    static_cast<QCheckBox*>(m_controls.value(kWarningCheck))->setChecked(s.match.endOfMatchWarning);
    static_cast<QCheckBox*>(m_controls.value(kUploadTelemetry))->setChecked(s.uploadTelemetry);
    m_version->SetVersion(s.minModuleMajor, s.minModuleMinor);
    m_status->setText(m_model.statusText());
    UpdateControls();
}

void CConfiguration::UpdateControls()
{
    // Only these five controls depend on the check boxes; the model's isEnabled decides each of
    // them.
    for (const int id : {kAutonomousTime, kTeleopTime, kWarningCheck, kWarningTime, kPauseCheck})
        m_controls.value(id)->setEnabled(m_model.isEnabled(id));
}

void CConfiguration::onColourButton(int id)
{
    // The model owns the custom colours and the chosen result; this lambda only runs the current
    // chooser. LoadControls then repaints every button from the model, whether or not a colour was
    // picked.
    m_model.ChooseColour(id, [this](int initial, ConfigurationModel::CustomColors& custom) {
        return m_chooseColour ? m_chooseColour(this, initial, custom) : std::nullopt;
    });
    LoadControls();
}

void CConfiguration::onReadConfig()
{
    const QString path = m_chooseFile ? m_chooseFile(this) : QString();
    // An empty path means nothing was chosen: the model, the controls and the previous report are
    // left as they were.
    if (path.isEmpty())
        return;
    // Controls are reloaded only when the read succeeded. The report is shown either way and
    // hidden whenever it is empty.
    if (m_model.ReadConfig(path))
        LoadControls();
    m_readReport->setText(m_model.readConfigReport());
    m_readReport->setVisible(!m_model.readConfigReport().isEmpty());
}

void CConfiguration::accept()
{
    // switchedOn comes from the model's flags rather than from the boxes. The two agree because
    // each toggle writes to the model at once.
    const MatchSettings& m = m_model.state().match;
    const struct {
        CTimeEdit* edit;
        int checkBox;
        bool switchedOn;
    } lengths[] = {{m_autonomousTime, kAutonomousCheck, m.autonomousEnabled},
                   {m_teleopTime, kTeleopCheck, m.teleopEnabled},
                   {m_warningTime, kWarningCheck, false}}; // a warning of 0 s never sounds
    // The lengths are checked in the order autonomous, teleop, warning. The first problem found is
    // shown, focus moves to that edit, and the dialog stays open.
    for (const auto& length : lengths) {
        // The '&' mnemonic marker is removed from the label, e.g. "&Autonomous Time Period"
        // becomes "Autonomous Time Period" in the message.
        const QString label = static_cast<QCheckBox*>(m_controls.value(length.checkBox))->text().remove(QLatin1Char('&'));
        if (const QString problem = ConfigurationChecks::LengthProblem(label, length.edit->text(), length.switchedOn);
            !problem.isEmpty()) {
            m_model.prompt().show(problem, Prompt::Icon::Warning);
            length.edit->setFocus();
            return;
        }
    }
    const CVersionNumberEdit::Version version = m_version->GetVersion();
    // Save receives every typed value, including both password pairs. When it returns false, the
    // dialog stays open with the edits as typed.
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
    // The custom slots of QColorDialog are shared by the whole process. Taking the smaller of the
    // two sizes keeps both arrays in range.
    const int count = std::min<int>(QColorDialog::customCount(), static_cast<int>(custom.size()));
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, FromPacked(custom[static_cast<size_t>(i)]));
    QColorDialog dialog(FromPacked(initial), parent);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // The slots are read back even after Cancel, so custom colours edited in a cancelled dialog
    // still reach the model.
    for (int i = 0; i < count; ++i)
        custom[static_cast<size_t>(i)] = ToPacked(QColorDialog::customColor(i));
    if (!chosen)
        return std::nullopt;
    return ToPacked(dialog.selectedColor());
}

// For "Text (*.a)|*.a|All (*.*)|*.*||", the split gives "Text (*.a)", "*.a", "All (*.*)", "*.*",
// "", "". The first pair becomes "Text (*.a)"; the second becomes "All (*)" once "*.*" turns into
// "*". At index 4 the description is empty, so the loop stops.
QStringList CConfiguration::NameFilters(const QString& filterText)
{
    // Pairs of description and pattern; "*.*" means every file here.
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList filters;
    // The i + 1 bound ignores a final description that has no pattern after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString description = parts[i];
        // Any " (...)" already in the description is cut off and rebuilt from the pattern, so the
        // shown patterns always match the ones used.
        const qsizetype bracket = description.indexOf(QStringLiteral(" ("));
        if (bracket >= 0)
            description.truncate(bracket);
        QString pattern = parts[i + 1];
        pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        // Semicolon-separated patterns such as "*.a;*.b" become "*.a *.b", the space-separated
        // form Qt expects inside the brackets.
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
    // Prefills the name box with the pattern. The default suffix is added when a typed name has
    // none.
    dialog.selectFile(QStringLiteral("*.ssc"));
    // Cancel, or an accept with no selection, returns an empty string, which onReadConfig treats
    // as nothing chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
