#pragma once

#include "wificfg/NetworkSetup.h"
#include "wificfg/WatchWindow.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class RemovableDriveSource;
class SearchingWindow;

// "Tervana Network Setup": shows the values of a NetworkSetup and hands the
// operator's actions to it. The drive choice and the messages go through
// replaceable parts, so tests script them. There is no default button:
// Enter presses the button that has the focus, and a save needs Save.
class NetworkSetupDialog : public QDialog {
    Q_OBJECT

public:
    NetworkSetupDialog(SettingsRole role, const DriveLister& drives, Prompt& prompt, QWidget* parent = nullptr);

    NetworkSetup& setup() { return m_setup; }
    void setDriveChooser(NetworkSetup::DriveChooser chooser) { m_setup.setDriveChooser(std::move(chooser)); }
    void setTargetCheck(NetworkSetup::TargetCheck check) { m_setup.setTargetCheck(std::move(check)); }
    // Where "Write every inserted stick" gets its drives.
    using DriveSourceFactory = std::function<std::unique_ptr<RemovableDriveSource>()>;
    void setDriveSourceFactory(DriveSourceFactory factory) { m_driveSources = std::move(factory); }

    QLabel* roleLabel() const { return m_role; }
    QLineEdit* ssidEdit() const { return m_ssid; }
    QComboBox* authenticationList() const { return m_authentication; }
    QComboBox* encryptionList() const { return m_encryption; }
    QLineEdit* keyEdit() const { return m_key; }
    QLineEdit* confirmKeyEdit() const { return m_confirmKey; }
    QSpinBox* keyIndexBox() const { return m_keyIndex; }
    QCheckBox* adHocBox() const { return m_adHoc; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* exitButton() const { return m_exit; }
    QPushButton* watchButton() const { return m_watch; }
    WatchWindow* watchWindow() const { return m_watchWindow; }
    SearchingWindow* searchingWindow() const { return m_searching; }
    QAction* aboutAction() const { return m_about; }

public slots:
    void save();
    void load();
    void writeEveryStick();
    void showAbout();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void showValues();
    void takeTypedValues();
    void showLists();
    void showEnablement();

    NetworkSetup m_setup;
    Prompt& m_prompt;
    DriveSourceFactory m_driveSources;
    QPointer<WatchWindow> m_watchWindow;
    bool m_busy = false;
    QLabel* m_role;
    QLineEdit* m_ssid;
    QComboBox* m_authentication;
    QComboBox* m_encryption;
    QLineEdit* m_key;
    QLineEdit* m_confirmKey;
    QSpinBox* m_keyIndex;
    QCheckBox* m_adHoc;
    QPushButton* m_load;
    QPushButton* m_save;
    QPushButton* m_exit;
    QPushButton* m_watch;
    SearchingWindow* m_searching;
    QAction* m_about;
};
