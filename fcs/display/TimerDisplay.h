#pragma once

#include "fcs/core/MatchTypes.h"
#include "fcs/controls/DialogResizing.h"
#include "fcs/display/AudienceLayout.h"
#include "fcs/display/DisplayControlIds.h"

#include <QRect>
#include <array>

class CDigitTimer;
class CLargeTimer;
class CPictureBox;
class CTeamLabel;
class CTeamLogo;
class CFrameControlButton;

// What the display shows of one team.
struct DisplayTeam {
    QString brickName;    // the module's brick name, e.g. "NXT7" or "JRV12345"; shown only
    bool ownLogo = false; // a logo of the team's own lies in the timer logo folder
    QString teamNumber;   // the position's team number, which names that logo
};

// The audience display: the match clock in large digits, the match name, the
// period picture (or the period in words between periods), and per team its
// name on its alliance's colour, joysticks, battery and Wi-Fi link. Everything
// grows with the window (AudienceLayout). Every value comes from the main
// window; the window's own requests (go full screen, close, restore, closed)
// leave it as queued signals. F11 asks for full screen or back; Escape leaves
// full screen.
class CTimerDisplay : public CDialogResizing {
    Q_OBJECT

public:
    // Dialog ids of the controls.
    enum : int {
        kClock = DisplayControlIds::kClock, kPrompt = DisplayControlIds::kPrompt,
        kMatchName = DisplayControlIds::kMatchName, kPeriod = DisplayControlIds::kPeriod,
        kPhaseCaption = DisplayControlIds::kPhaseCaption,
        kCloseButton = DisplayControlIds::kCloseButton, kRestoreButton = DisplayControlIds::kRestoreButton,
    };
    static constexpr std::array<int, 4> kNameIds = DisplayControlIds::kNameIds;
    static constexpr std::array<int, 4> kBatteryIds = DisplayControlIds::kBatteryIds;
    static constexpr std::array<int, 4> kWifiIds = DisplayControlIds::kWifiIds;
    static constexpr std::array<int, 8> kJoystickIds = DisplayControlIds::kJoystickIds;
    static constexpr std::array<int, 4> kLogoIds = DisplayControlIds::kLogoIds;
    static constexpr QSize kTemplateSize = kAudienceTemplateSize;

    explicit CTimerDisplay(QWidget* owner = nullptr);
    ~CTimerDisplay() override;

    // Colours of the name labels for errors and warnings (packed).
    void SetStatusColours(int errorColour, int cautionColour);
    // Folder of the teams' own logos ("teamtimerlogo").
    void SetLogoFolder(const QString& folder) { m_logoFolder = folder; }

    // Builds the window, full screen (borderless, with the two corner buttons)
    // or windowed, at rect (an empty rect keeps the default place), and shows it.
    void Create(bool fullScreen, const QRect& rect);

    void SetTime(qint32 ms);
    void SetStyle(TimerStyle style);
    void SetIndicators(PeriodIndicator endGame, PeriodIndicator teleop, PeriodIndicator autonomous);
    void SetJoystickIcon(int driverPosition, int state);
    // No team (nullptr) empties the slot.
    void SetTeam(int slot, const DisplayTeam* team);
    void SetTeamStatus(int slot, int level, int battery, int wifi);
    void SetMatchText(const QString& text);
    // "Match 3 halted at 0:04 (Stop Match)" in place of what comes next,
    // while no period runs; empty shows what comes next again.
    void SetHaltText(const QString& text);
    // A string id for the big prompt instead of the clock; -1 brings the clock back.
    void ShowPrompt(int stringId);

    // The name without a leading "NXT" or "JRV".
    static QString DisplayName(const QString& brickName);
    // The team's own logo in folder; empty when the team number is not one.
    static QString OwnLogoPath(const QString& folder, const QString& teamNumber);

    bool isFullScreenDisplay() const { return m_fullScreen; }
    const QRect& createdRect() const { return m_rect; }
    // The rectangle to remember for a later windowed display.
    QRect RememberedRect() const;

    CLargeTimer* clock() const { return m_clock; }
    CTeamLabel* promptLabel() const { return m_prompt; }
    CTeamLabel* matchLabel() const { return m_matchName; }
    CTeamLabel* nameLabel(int slot) const { return m_names[static_cast<size_t>(slot)]; }
    CPictureBox* batteryBox(int slot) const { return m_batteries[static_cast<size_t>(slot)]; }
    CPictureBox* wifiBox(int slot) const { return m_wifis[static_cast<size_t>(slot)]; }
    CPictureBox* joystickBox(int position) const { return m_joysticks[static_cast<size_t>(position)]; }
    CPictureBox* periodBox() const { return m_period; }
    // The period in words, shown in the period picture's place while no period runs.
    CTeamLabel* phaseCaption() const { return m_phaseCaption; }
    // Where everything went at the last size change.
    const AudienceLayout& audienceLayout() const { return m_layout; }
    // Every text label: match name, prompt, period in words, the four team names.
    QList<CTeamLabel*> textLabels() const;
    CTeamLogo* logo(int slot) const { return m_logos[static_cast<size_t>(slot)]; }
    CFrameControlButton* closeButton() const { return m_closeButton; }
    CFrameControlButton* restoreButton() const { return m_restoreButton; }
    std::array<PeriodIndicator, 3> indicators() const { return m_indicators; }

signals:
    // 0 maximised (go full screen), 1 full-screen close, 2 full-screen restore.
    void displayRequest(int request);
    // The windowed display was closed by the user (it hid itself).
    void displayClosed();

public slots:
    void reject() override {}

protected:
    int BackgroundColour() const override { return 0; }
    void AfterLayout() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    AudienceParts parts() const;
    void applyLayout();
    void placeCornerButtons();
    void fitNameFont();
    void fitLabelFont(CTeamLabel* label, bool bold = false);
    void showPhase();
    void post(int request);

    bool m_created = false;
    bool m_fullScreen = false;
    bool m_maximiseSent = false;
    QRect m_rect;
    QRect m_normalRect;
    QString m_logoFolder;
    int m_errorColour = 3947775;
    int m_cautionColour = 65535;
    std::array<PeriodIndicator, 3> m_indicators{PeriodIndicator::Pending, PeriodIndicator::Pending,
                                                PeriodIndicator::Pending};
    bool m_indicatorsSet = false;
    AudienceLayout m_layout;

    CLargeTimer* m_clock = nullptr;
    CTeamLabel* m_prompt = nullptr;
    CTeamLabel* m_matchName = nullptr;
    CPictureBox* m_period = nullptr;
    CTeamLabel* m_phaseCaption = nullptr;
    QString m_haltText;
    std::array<CTeamLabel*, 4> m_names{};
    std::array<CPictureBox*, 4> m_batteries{};
    std::array<CPictureBox*, 4> m_wifis{};
    std::array<CPictureBox*, 8> m_joysticks{};
    std::array<CTeamLogo*, 4> m_logos{};
    CFrameControlButton* m_closeButton = nullptr;
    CFrameControlButton* m_restoreButton = nullptr;
};
