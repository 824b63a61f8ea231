/*
 * Shows the debug settings as a modal form. The constructor builds the widgets, fills them from a
 * private copy of the settings, and installs a default file chooser and warning box; both can be
 * replaced through setters. browse() and accept() write into that copy, and the caller reads
 * settings() after exec() returns Accepted. Fake messaging has no widget, so it stays in the copy
 * untouched.
 */
#include "dbgsettings/DebugSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

DebugSettingsDialog::DebugSettingsDialog(const DebugSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Tervana Debug Log Selector"));
    auto* grid = new QGridLayout(this);

    // Hidden until setNotice gives it a non-empty text.
    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    m_notice->hide();

    auto* pathLabel = new QLabel(QStringLiteral("Debug Log File"), this);
    m_path = new QLineEdit(this);
    m_path->setAccessibleName(QStringLiteral("Debug Log File"));
    m_path->setMinimumWidth(360);
    pathLabel->setBuddy(m_path);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setAccessibleName(QStringLiteral("Browse for the debug log file"));
    // Not auto-default, so Enter in a box reaches OK, the dialog's default button, instead of
    // opening the file chooser.
    m_browse->setAutoDefault(false);

    auto* frequencyLabel = new QLabel(QStringLiteral("Joystick Frequency"), this);
    m_frequency = new QLineEdit(this);
    m_frequency->setAccessibleName(QStringLiteral("Joystick Frequency"));
    // Digits only, as the box has always been.
    m_frequency->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_frequency));
    frequencyLabel->setBuddy(m_frequency);

    m_reply = new QCheckBox(QStringLiteral("Require Joystick Reply Messages"), this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    grid->addWidget(m_notice, 0, 0, 1, 3);
    grid->addWidget(pathLabel, 1, 0);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    grid->addWidget(frequencyLabel, 2, 0);
    grid->addWidget(m_frequency, 2, 1, Qt::AlignLeft);
    grid->addWidget(m_reply, 3, 0, 1, 3);
    grid->addWidget(buttons, 4, 0, 1, 3);

    connect(buttons, &QDialogButtonBox::accepted, this, &DebugSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DebugSettingsDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &DebugSettingsDialog::browse);

    // The default chooser opens in save mode, so a file that does not exist yet can be named, and
    // a name typed without a suffix gets .log. With no current path it offers *.log. Cancel or an
    // empty selection returns an empty text, which browse() treats as no change.
    m_chooser = [](QWidget* owner, const QString& current) {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("log"));
        dialog.setNameFilters({QStringLiteral("Log Files (*.log)"), QStringLiteral("All Files (*)")});
        dialog.selectFile(current.isEmpty() ? QStringLiteral("*.log") : current);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };
    // Warnings appear in a message box that carries the dialog's own title.
    m_report = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    // Fills the boxes from the settings passed in, before the dialog is shown.
    showMembers();
}

void DebugSettingsDialog::setNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void DebugSettingsDialog::showMembers()
{
    m_path->setText(m_settings.debugLog);
    m_frequency->setText(QString::number(m_settings.joystickFrequency));
    // Any non-zero stored reply value ticks the box; accept() writes it back as exactly 1 or 0.
    m_reply->setChecked(m_settings.joystickReplyRequired != 0);
}

void DebugSettingsDialog::browse()
{
    // The box's current text, including unsaved typing, seeds the chooser.
    const QString chosen = m_chooser(this, m_path->text());
    if (chosen.isEmpty())
        return;
    // The chosen path replaces the box; the other boxes show the stored values again.
    m_settings.debugLog = chosen;
    showMembers();
}

void DebugSettingsDialog::accept()
{
    bool ok = false;
    // Surrounding spaces are dropped before conversion: "45" gives 45, while an empty box or a
    // number too large for int leaves ok false.
    const int frequency = m_frequency->text().trimmed().toInt(&ok);
    if (!ok) {
        m_report(QStringLiteral("Please enter an integer."));
        m_frequency->setFocus();
        return;
    }
    // The boxes are copied into the settings only on valid input; a rejected attempt leaves the
    // copy unchanged, path included.
    m_settings.debugLog = m_path->text();
    m_settings.joystickFrequency = frequency;
    m_settings.joystickReplyRequired = m_reply->isChecked() ? 1 : 0;
    // Closes with Accepted only after the copy is updated, so settings() already holds the new
    // values when exec() returns.
    QDialog::accept();
}
