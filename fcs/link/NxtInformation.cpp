/*
 * Builds the modal Details dialog for one team entry: a logo row, a two-column grid of labelled
 * read-only values, a timer-logo checkbox and an OK button. addText wraps a string in a coloured,
 * selectable label and passes it to addRow. addRow places the caption and value and registers the
 * value in m_controls under a numeric id. control() and text() later look widgets up by that id.
 * The value colours come from the Colours passed in, picked by the tint NxtDetails computes for
 * each value. Accepting the dialog saves the checkbox through NxtDetails::SaveTimerLogo before it
 * closes.
 */
#include "fcs/link/NxtInformation.h"

#include "fcs/controls/ColorStatic.h"
#include "fcs/controls/HyperlinkStatic.h"
#include "fcs/controls/TeamLogo.h"
#include "fcs/link/NxtDetails.h"
#include "fcs/link/TeamEntry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Ids for the logo, the timer checkbox and the OK button in m_controls. The grid rows pass their
// own literal ids (201 to 222) to addText and addRow.
constexpr int kLogo = 224;
constexpr int kOnTimer = 229;
constexpr int kOk = 1;

// Turns the tint enum into the int that addText takes and compares against.
int tintValue(NxtDetails::Tint tint)
{
    return static_cast<int>(tint);
}
}

CNXTInformation::CNXTInformation(TeamEntry& entry, Prompt& prompt, Colours colours,
                                 std::function<void(bool)> approval, QWidget* parent)
    : QDialog(parent), m_entry(entry), m_prompt(prompt), m_colours(colours), m_approval(std::move(approval))
{
    using namespace NxtDetails;
    setWindowTitle(QStringLiteral("Details"));
    auto* root = new QVBoxLayout(this);

    // The logo at its own size.
    auto* logo = new CTeamLogo(this);
    const QString logoPath = ShownLogoPath(entry);
    // A loaded logo is fixed to the image's own pixel size, read again from the file. An
    // unreadable size leaves the widget's default size, and a failed load gets a 32 by 32 box.
    if (logo->LoadLogo(logoPath)) {
        const QSize size = QImageReader(logoPath).size();
        if (size.isValid())
            logo->setFixedSize(size);
    } else {
        logo->setFixedSize(32, 32);
    }
    logo->setAccessibleName(QStringLiteral("Team Logo"));
    m_controls.insert(kLogo, logo);
    auto* logoRow = new QHBoxLayout;
    auto* logoLabel = new QLabel(QStringLiteral("Team Logo"), this);
    logoRow->addWidget(logoLabel);
    logoRow->addWidget(logo);
    logoRow->addStretch(1);
    root->addLayout(logoRow);

    auto* grid = new QGridLayout;
    int row = 0;
    // row++ sets each grid row's position by call order; the ids are separate from the row
    // numbers.
    addText(grid, row++, 211, QStringLiteral("NXT Name"), entry.GetTeamName());
    auto* link = new CHyperlinkStatic(entry.moduleAddress, this);
    link->SetTarget(ModuleUrl(entry));
    // The link shows the module address and is named after it, falling back to the row label when
    // the address is empty.
    link->setAccessibleName(entry.moduleAddress.isEmpty() ? QStringLiteral("IP Address") : entry.moduleAddress);
    addRow(grid, row++, 218, QStringLiteral("IP Address"), link);
    // Only the two battery rows and the two program rows are tinted; the other addText calls take
    // the default tint argument.
    addText(grid, row++, 202, QStringLiteral("Robot Battery Voltage"), Volts(entry.moduleBatteryMv),
            tintValue(RobotBatteryTint(entry.moduleBatteryMv)));
    addText(grid, row++, 219, QStringLiteral("NXT Battery Voltage"), Volts(entry.nxtBatteryMv),
            tintValue(NxtBatteryTint(entry.nxtBatteryMv)));
    addText(grid, row++, 214, QStringLiteral("Tervana Battery Voltage"), Volts(entry.usbMv));
    addText(grid, row++, 220, QStringLiteral("Teleop Program Name"), entry.teleopProgram,
            tintValue(TeleopProgramTint(entry.teleopProgram)));
    addText(grid, row++, 221, QStringLiteral("Current Running Program"), entry.currentProgram,
            tintValue(CurrentProgramTint(entry.currentProgram)));
    addText(grid, row++, 208, QStringLiteral("Free Flash"), FreeFlash(entry.freeFlash));
    addText(grid, row++, 201, QStringLiteral("Firmware"), Version(entry.firmwareMajor, entry.firmwareMinor));
    addText(grid, row++, 205, QStringLiteral("Protocol"), Version(entry.protocolMajor, entry.protocolMinor));
    addText(grid, row++, 203, QStringLiteral("Bluetooth"), Bluetooth(entry));
    addText(grid, row++, 222, QStringLiteral("Last Error"), entry.moduleInfo.lastError);
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);

    m_onTimer = new QCheckBox(QStringLiteral("Display Logo on Timer"), this);
    // The checkbox is hidden when the entry uses the default logo, but it is still registered, so
    // control(kOnTimer) returns it.
    m_onTimer->setChecked(entry.logoOnTimer);
    m_onTimer->setVisible(!entry.useDefaultLogo);
    m_controls.insert(kOnTimer, m_onTimer);
    root->addWidget(m_onTimer);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_controls.insert(kOk, buttons->button(QDialogButtonBox::Ok));
    connect(buttons, &QDialogButtonBox::accepted, this, &CNXTInformation::accept);
    root->addWidget(buttons);
}

void CNXTInformation::addRow(QGridLayout* grid, int row, int id, const QString& label, QWidget* value)
{
    auto* caption = new QLabel(label, this);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    // Screen readers announce the value under the label's name.
    value->setAccessibleDescription(label);
    // QHash::insert replaces any widget already stored under this id. Ids must therefore be
    // unique, or an earlier row can no longer be reached through control().
    m_controls.insert(id, value);
}

void CNXTInformation::addText(QGridLayout* grid, int row, int id, const QString& label, const QString& text,
                              int tint)
{
    auto* value = new CColorStatic(text, this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The accessible name is the value text, or the label when the text is empty.
    value->setAccessibleName(text.isEmpty() ? label : text);
    // Any tint other than Caution or Error keeps the label's default text colour.
    if (tint == tintValue(NxtDetails::Tint::Caution))
        value->SetTextColor(m_colours.caution);
    else if (tint == tintValue(NxtDetails::Tint::Error))
        value->SetTextColor(m_colours.error);
    addRow(grid, row, id, label, value);
}

QString CNXTInformation::text(int id) const
{
    // An unknown id gives a null widget, and neither cast matches it, so text() returns an empty
    // string. Widgets that are neither QLabels nor links also give an empty string.
    QWidget* w = control(id);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* link = qobject_cast<CHyperlinkStatic*>(w))
        return link->linkText();
    return {};
}

void CNXTInformation::accept()
{
    // SaveTimerLogo reports whether the logo will be shown. The checkbox is set to that result, so
    // it shows what was stored even when the prompt turned the change down.
    const bool shown = NxtDetails::SaveTimerLogo(m_entry, m_onTimer->isChecked(), m_prompt, m_approval);
    m_onTimer->setChecked(shown);
    QDialog::accept();
}
