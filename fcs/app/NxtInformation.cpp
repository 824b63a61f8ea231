/*
 * Builds the Details dialog from a ModuleDetails copy: a logo row, a grid of labelled values
 * coloured by the ModuleDetailsText tints, the logo-on-timer box and OK. Each value widget is
 * filed in m_controls under a numeric id, so control() can return it and text() can read it.
 * text() returns a QLabel's text or the hyperlink's link text. Accepting passes the box's state
 * through the save callback and then shows whatever the callback returns.
 */
#include "fcs/app/NxtInformation.h"

#include "fcs/app/ModuleDetailsText.h"
#include "fcs/controls/ColorStatic.h"
#include "fcs/controls/HyperlinkStatic.h"
#include "fcs/controls/TeamLogo.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These are the ids under which control() returns the logo, the check box and the OK button; each
// value row passes its own id.
constexpr int kLogo = 224;
constexpr int kOnTimer = 229;
constexpr int kOk = 1;

// Tints travel as int into addText, whose default of 0 is Tint::Default, the first enumerator.
int tintValue(ModuleDetailsText::Tint tint)
{
    return static_cast<int>(tint);
}
}

CNXTInformation::CNXTInformation(const ModuleDetails& details, Colours colours, SaveTimerLogo save,
                                 QWidget* parent)
    : QDialog(parent), m_colours(colours), m_save(std::move(save))
{
    using namespace ModuleDetailsText;
    setWindowTitle(QStringLiteral("Details"));
    auto* root = new QVBoxLayout(this);

    // The logo at its own size.
    auto* logo = new CTeamLogo(this);
    const QString& logoPath = details.logoPath;
    // A logo that loads keeps its image's size, unless QImageReader cannot read the size, in which
    // case the widget keeps its own. A logo that fails to load gets a fixed 32 by 32 box.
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
    addText(grid, row++, 211, QStringLiteral("NXT Name"), details.teamName);
    auto* link = new CHyperlinkStatic(details.moduleAddress, this);
    link->SetTarget(details.moduleUrl);
    // With no address, the link would have no accessible name, so the row's label is used instead.
    link->setAccessibleName(details.moduleAddress.isEmpty() ? QStringLiteral("IP Address") : details.moduleAddress);
    addRow(grid, row++, 218, QStringLiteral("IP Address"), link);
    addText(grid, row++, 202, QStringLiteral("Robot Battery Voltage"), Volts(details.moduleBatteryMv),
            tintValue(RobotBatteryTint(details.moduleBatteryMv)));
    addText(grid, row++, 219, QStringLiteral("NXT Battery Voltage"), Volts(details.nxtBatteryMv),
            tintValue(NxtBatteryTint(details.nxtBatteryMv)));
    // This value is given no tint, so it always shows in the default colour.
    addText(grid, row++, 214, QStringLiteral("Tervana Battery Voltage"), Volts(details.usbMv));
    addText(grid, row++, 220, QStringLiteral("Teleop Program Name"), details.teleopProgram,
            tintValue(TeleopProgramTint(details.teleopProgram)));
    addText(grid, row++, 221, QStringLiteral("Current Running Program"), details.currentProgram,
            tintValue(CurrentProgramTint(details.currentProgram)));
    addText(grid, row++, 208, QStringLiteral("Free Flash"), FreeFlash(details.freeFlash));
    addText(grid, row++, 201, QStringLiteral("Firmware"), Version(details.firmwareMajor, details.firmwareMinor));
    addText(grid, row++, 205, QStringLiteral("Protocol"), Version(details.protocolMajor, details.protocolMinor));
    addText(grid, row++, 203, QStringLiteral("Bluetooth"), details.bluetooth);
    addText(grid, row++, 222, QStringLiteral("Last Error"), details.lastError);
    addText(grid, row++, 225, QStringLiteral("Control Messages"),
            Messages(details.messagesSent, details.messagesLost, details.messagesUnanswered));
    addText(grid, row++, 226, QStringLiteral("Round Trip"), RoundTrip(details.roundTripMs));
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);

    m_onTimer = new QCheckBox(QStringLiteral("Display Logo on Timer"), this);
    m_onTimer->setChecked(details.logoOnTimer);
    // The box is hidden while the default logo is in use, but its checked state is still set here
    // and still passed to save on OK.
    m_onTimer->setVisible(!details.useDefaultLogo);
    m_controls.insert(kOnTimer, m_onTimer);
    root->addWidget(m_onTimer);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The OK button is filed under kOk so that control() can reach it like the other widgets.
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
    // Inserting an id that is already present replaces the earlier widget in the hash.
    m_controls.insert(id, value);
}

void CNXTInformation::addText(QGridLayout* grid, int row, int id, const QString& label, const QString& text,
                              int tint)
{
    auto* value = new CColorStatic(text, this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As with the link, an empty value takes its label as its accessible name.
    value->setAccessibleName(text.isEmpty() ? label : text);
    // The default tint leaves CColorStatic's own text colour untouched.
    if (tint == tintValue(ModuleDetailsText::Tint::Caution))
        value->SetTextColor(m_colours.caution);
    else if (tint == tintValue(ModuleDetailsText::Tint::Error))
        value->SetTextColor(m_colours.error);
    addRow(grid, row, id, label, value);
}

QString CNXTInformation::text(int id) const
{
    // An unknown id gives null from QHash::value, and qobject_cast of null is null, so text() then
    // returns an empty string.
    QWidget* w = control(id);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* link = qobject_cast<CHyperlinkStatic*>(w))
        return link->linkText();
    return {};
}

void CNXTInformation::accept()
{
    // With no save callback, the box keeps what the operator ticked; otherwise it shows the
    // callback's answer, which may differ.
    if (m_save)
        m_onTimer->setChecked(m_save(m_onTimer->isChecked()));
    QDialog::accept();
}
