#include "fcs/app/MainWindowLayout.h"

#include "fcs/app/Competition.h"
#include "fcs/controls/StopButtonLook.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QtMath>

namespace {
// Control ids of the main window, as its template numbers them.
constexpr int kMode = 161;
constexpr int kSmallTimer = 162;
constexpr int kStart = 112;
constexpr int kStop = 160;
constexpr int kEStopAll = 176;
constexpr int kSummary = 192;
constexpr int kMatchCaption = 195;
constexpr int kTeamEdit = 168;
constexpr int kConnect = 117;
constexpr int kStatus = 177;
constexpr int kEStop = 172;
constexpr int kChoose = 133;
constexpr int kDetails = 129;
constexpr int kJoystick = 141;
constexpr int kOnDeckTitle = 191;
constexpr int kOnDeckRed = 233;
constexpr int kOnDeckBlue = 234;
constexpr int kOnDeckRedLabel = 235;
constexpr int kOnDeckBlueLabel = 238;
constexpr int kOnDeckBack = 232;
constexpr int kSetupMatches = 187;
constexpr int kLoadOnDeck = 189;
constexpr int kChangeAlliances = 196;
constexpr int kMainGroup = 258;
constexpr int kOnDeckGroup = 259;
constexpr int kTeamsGroup = 260;
constexpr int kFrame = 261;
constexpr int kStatusBar = 280;
constexpr int kLowerButtons[] = {186, 190, 197, 194, 121, 122};

constexpr int kJoystickIcon = 16;
// Buttons grow with the window up to this many times their height at the default size.
constexpr int kButtonGrowth = 3;
// A position's status holds this many lines whole (an E-stopped robot's
// "Disabled", its program, and the two batteries).
constexpr int kStatusLines = 4;

// The status texts as high as their lines in their font.
void fitStatusLines(CCompetition& window)
{
    for (int t = 0; t < 4; ++t) {
        if (QWidget* status = window.control(kStatus + t))
            status->setMinimumHeight(status->fontMetrics().lineSpacing() * kStatusLines
                                     + status->contentsMargins().top() + status->contentsMargins().bottom());
    }
}

// Fonts and the fixed-size pictures follow the window's size: the default
// size reads as it always did, a full-HD screen at about one and a half times.
// Each control's font is scaled from its own (bold E-Stops stay bold); fonts
// set on the window alone would not pass the frames' style sheets.
class Scaler : public QObject {
public:
    explicit Scaler(CCompetition& window) : QObject(&window), m_window(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Resize)
            apply();
        return false;
    }

private:
    void apply()
    {
        const double scale = qBound(1.0,
                                    qMin(m_window.width() / double(MainWindowLayout::kDefaultWidth),
                                         m_window.height() / double(MainWindowLayout::kDefaultHeight)),
                                    3.0);
        // Steps of a tenth, so dragging the border does not re-lay the text at every pixel.
        const double stepped = qFloor(scale * 10) / 10.0;
        if (qFuzzyCompare(stepped, m_applied))
            return;
        m_applied = stepped;
        for (QWidget* w : m_window.findChildren<QWidget*>()) {
            if (w->window() != &m_window)
                continue; // the window's dialogs keep their own size
            auto base = m_baseFonts.find(w);
            if (base == m_baseFonts.end())
                base = m_baseFonts.insert(w, w->font());
            QFont font = *base;
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * stepped);
            else
                font.setPixelSize(qRound(font.pixelSize() * stepped));
            w->setFont(font);
        }
        fitStatusLines(m_window);
        const int icon = qRound(kJoystickIcon * stepped);
        for (int d = 0; d < 8; ++d)
            if (QWidget* w = m_window.control(kJoystick + d))
                w->setFixedSize(icon, icon);
    }

    CCompetition& m_window;
    QHash<const QWidget*, QFont> m_baseFonts;
    double m_applied = 0;
};

// A button as tall as it needs at the default size, growing with the window.
void growing(QWidget* w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Expanding);
    w->setSizePolicy(policy);
    w->setMaximumHeight(qMax(w->minimumHeight(), w->sizeHint().height()) * kButtonGrowth);
}

QGridLayout* gridOn(QWidget* group)
{
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setSpacing(6);
    return grid;
}
}

void MainWindowLayout::Install(CCompetition& window)
{
    auto c = [&window](int id) { return window.control(id); };

    // Main Control: the mode and the clock, Start and Stop, the stop for
    // every robot, the match length summary.
    QGridLayout* main = gridOn(c(kMainGroup));
    main->addWidget(c(kMode), 0, 0);
    main->addWidget(c(kSmallTimer), 0, 1);
    main->addWidget(c(kStart), 1, 0);
    main->addWidget(c(kStop), 1, 1);
    main->addWidget(c(kEStopAll), 2, 0, 1, 2);
    main->addWidget(c(kSummary), 3, 0, 1, 2);
    c(kSmallTimer)->setMinimumSize(180, 38);
    c(kSummary)->setMinimumHeight(44);
    c(kSummary)->setMaximumHeight(120);
    c(kEStopAll)->setMinimumHeight(StopButtonLook::kMinimumHeight);
    for (int id : {kStart, kStop, kEStopAll})
        growing(c(id));
    main->setRowStretch(1, 1);
    main->setRowStretch(2, 1);

    // On Deck: the teams of the next match on their panel, the schedule's buttons beside it.
    QGridLayout* onDeck = gridOn(c(kOnDeckGroup));
    onDeck->addWidget(c(kOnDeckBack), 0, 0, 2, 1);
    auto* onDeckLines = new QGridLayout;
    onDeckLines->setContentsMargins(10, 8, 10, 8);
    onDeckLines->addWidget(c(kOnDeckTitle), 0, 0, 1, 2);
    onDeckLines->addWidget(c(kOnDeckRedLabel), 1, 0);
    onDeckLines->addWidget(c(kOnDeckRed), 1, 1);
    onDeckLines->addWidget(c(kOnDeckBlueLabel), 2, 0);
    onDeckLines->addWidget(c(kOnDeckBlue), 2, 1);
    onDeckLines->setColumnStretch(1, 1);
    onDeckLines->setRowStretch(3, 1);
    onDeck->addLayout(onDeckLines, 0, 0, 2, 1);
    onDeck->addWidget(c(kSetupMatches), 0, 1);
    onDeck->addWidget(c(kLoadOnDeck), 1, 1);
    onDeck->setColumnStretch(0, 1);
    for (int id : {kSetupMatches, kLoadOnDeck}) {
        c(id)->setMinimumWidth(116);
        growing(c(id));
    }

    auto* top = new QHBoxLayout;
    top->addWidget(c(kMainGroup), 1);
    top->addWidget(c(kOnDeckGroup), 1);

    // The current match, the scoring server's state, and Change Alliance Teams.
    auto* captions = new QHBoxLayout;
    captions->addWidget(c(kMatchCaption), 1);
    if (auto* scoring = window.findChild<QLabel*>(QStringLiteral("scoringState")))
        captions->addWidget(scoring, 1);
    captions->addWidget(c(kChangeAlliances));

    // The four positions: the status text takes the added width, the E-Stop
    // keeps its place at the right end of its row and grows with the row.
    auto* teams = new QVBoxLayout(c(kTeamsGroup));
    teams->setContentsMargins(8, 4, 8, 8);
    teams->setSpacing(4);
    for (int t = 0; t < 4; ++t) {
        auto* row = new QHBoxLayout(c(kFrame + t));
        row->setContentsMargins(8, 2, 8, 6);
        row->setSpacing(6);
        QWidget* edit = c(kTeamEdit + t);
        edit->setMinimumWidth(70);
        edit->setMaximumWidth(140);
        row->addWidget(edit);
        row->addWidget(c(kConnect + t));
        row->addWidget(c(kStatus + t), 1);
        row->addWidget(c(kChoose + t));
        row->addWidget(c(kDetails + t));
        row->addWidget(c(kJoystick + 2 * t));
        row->addWidget(c(kJoystick + 2 * t + 1));
        row->addWidget(c(kEStop + t));
        for (int id : {kConnect + t, kChoose + t, kDetails + t, kEStop + t})
            growing(c(id));
        c(kStatus + t)->setMinimumWidth(160);
        c(kStatus + t)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        c(kEStop + t)->setMinimumSize(120, StopButtonLook::kMinimumHeight);
        teams->addWidget(c(kFrame + t), 1);
    }
    fitStatusLines(window);

    auto* lower = new QHBoxLayout;
    for (int id : kLowerButtons)
        lower->addWidget(c(id), 1);

    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);
    outer->addLayout(top, 1);
    outer->addLayout(captions);
    outer->addWidget(c(kTeamsGroup), 3);
    outer->addLayout(lower);
    // The discovery port's trouble, under everything else.
    if (QWidget* statusBar = c(kStatusBar))
        outer->addWidget(statusBar);
    // The window's own minimum stands; the fonts grow with it.
    outer->setSizeConstraint(QLayout::SetNoConstraint);

    new Scaler(window);
}
