#pragma once

#include "fcs/app/ConfigurationModel.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class CColorButton;
class CTimeEdit;
class CVersionNumberEdit;
class QCheckBox;
class QLabel;
class QLineEdit;

// The Configuration dialog: the match definition, the program colours, the
// field password (sent to the robots), the scoring server's own password and
// the minimum module version.
class CConfiguration : public QDialog {
    Q_OBJECT

public:
    using ColourChooser = std::function<std::optional<int>(QWidget* parent, int initial,
                                                           ConfigurationModel::CustomColors& custom)>;
    // Asks for an existing file; empty when none was chosen.
    using FileChooser = std::function<QString(QWidget* parent)>;

    CConfiguration(Preferences& prefs, Prompt& prompt, const MatchSettings& settings,
                   const QString& password, ScoringServerHooks scoring = {},
                   QWidget* parent = nullptr);
    ~CConfiguration() override;

    // After exec() returned Accepted: the new match definition and password for
    // the main window, and the colours, password and version for the preferences.
    MatchSettings matchSettings() const { return m_model.state().match; }
    QString password() const { return m_model.state().password; }
    void ApplyToPreferences() { m_model.ApplyToPreferences(); }

    QWidget* control(int id) const { return m_controls.value(id); }
    ConfigurationModel& model() { return m_model; }
    void setColourChooser(ColourChooser chooser) { m_chooseColour = std::move(chooser); }
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    static std::optional<int> ChooseWithColorDialog(QWidget* parent, int initial,
                                                    ConfigurationModel::CustomColors& custom);
    static QString ChooseConfigFile(QWidget* parent);
    // "Text (*.a)|*.a|All (*.*)|*.*||" as file-dialog name filters.
    static QStringList NameFilters(const QString& filterText);

public slots:
    void accept() override;

private:
    void buildControls();
    void LoadControls();
    void UpdateControls();
    void onColourButton(int id);
    void onReadConfig();

    ConfigurationModel m_model;
    QHash<int, QWidget*> m_controls;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLineEdit* m_scoringPassword = nullptr;
    QLineEdit* m_scoringConfirm = nullptr;
    CTimeEdit* m_autonomousTime = nullptr;
    CTimeEdit* m_teleopTime = nullptr;
    CTimeEdit* m_warningTime = nullptr;
    CVersionNumberEdit* m_version = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_readReport = nullptr;
    ColourChooser m_chooseColour;
    FileChooser m_chooseFile;
};
