// Renders the audience display (at the sizes asked for, each phase of a match
// that looks different, four teams in different states) and the main window's
// small clock to PNG files, using the pictures in the "images" folder beside
// this program.

#include "fcs/controls/FrameControlButton.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/DisplayColours.h"
#include "fcs/display/ImageLookup.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdio>

namespace {

// Describes one rendered phase. Its name ends the file name, so "endgame" at 1920x1080 becomes
// audience-1920x1080-endgame.png with the default prefix. The last three indicators are passed to
// SetIndicators in end-game, teleop, autonomous order.
struct PhaseCase {
    const char* name;
    TimerStyle style;
    qint32 ms;
    PeriodIndicator endGame, teleop, autonomous;
    int promptId; // -1: the clock
};

// What the match clock gives the display in each phase that looks different.
const PhaseCase kPhases[] = {
    {"ready", TimerStyle::Autonomous, 30000, PeriodIndicator::Pending, PeriodIndicator::Pending,
     PeriodIndicator::Next, -1},
    {"autonomous", TimerStyle::Autonomous, 17400, PeriodIndicator::Pending, PeriodIndicator::Pending,
     PeriodIndicator::Running, -1},
    {"pause", TimerStyle::Teleop, 120000, PeriodIndicator::Pending, PeriodIndicator::Next, PeriodIndicator::Pending,
     -1},
    {"teleop", TimerStyle::Teleop, 105000, PeriodIndicator::Pending, PeriodIndicator::Running,
     PeriodIndicator::Pending, -1},
    {"endgame", TimerStyle::EndGame, 24100, PeriodIndicator::Running, PeriodIndicator::Running,
     PeriodIndicator::Pending, -1},
    {"over", TimerStyle::EndGame, 0, PeriodIndicator::Pending, PeriodIndicator::Pending, PeriodIndicator::Pending,
     -1},
    {"prompt", TimerStyle::Neutral, 0, PeriodIndicator::Pending, PeriodIndicator::Pending, PeriodIndicator::Next,
     445},
};

// The small clock in each of its four colour sets.
const struct {
    TimerStyle style;
    qint32 ms;
} kClockStyles[] = {{TimerStyle::Neutral, 0}, {TimerStyle::Autonomous, 17400}, {TimerStyle::Teleop, 105000},
                    {TimerStyle::EndGame, 24100}};

// Used only when no --size option is given. Each size renders every phase of kPhases.
const QList<QSize> kDefaultSizes{{800, 550}, {1920, 1080}, {3840, 2160}};

// Writes the image as PNG and prints the path on stdout, so a script can collect what was made.
// Returns false, after a message on stderr, when the write fails. Quality 0 asks Qt's PNG writer
// for its strongest compression.
bool save(const QImage& image, const QDir& out, const QString& name)
{
    const QString path = out.filePath(name);
    if (!image.save(path, "PNG", 0)) {
        std::fprintf(stderr, "render-display: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Both tables are indexed by slot in the order Red 1, Red 2, Blue 1, Blue 2. Each row of levels
// gives the three numbers SetTeamStatus takes for that slot. For example, slot 2 gets 1, 1, 1.
void fill(CTimerDisplay& display)
{
    // Red 1 good, Red 2 warning, Blue 1 error, Blue 2 good but its link frozen.
    const DisplayTeam teams[4] = {{QStringLiteral("NXT1234"), false, {}}, {QStringLiteral("JRV42"), false, {}},
                                  {QStringLiteral("NXT7"), false, {}}, {QStringLiteral("JRV15678"), false, {}}};
    const int levels[4][3] = {{3, 3, 0}, {2, 2, 0}, {1, 1, 1}, {3, 3, 2}};
    for (int slot = 0; slot < 4; ++slot) {
        display.SetTeam(slot, &teams[slot]);
        display.SetTeamStatus(slot, levels[slot][0], levels[slot][1], levels[slot][2]);
    }
    // One icon value for each of the eight positions, 0 to 7, passed unchanged to SetJoystickIcon.
    const int joysticks[8] = {1, 0, 0, 2, 3, 1, 0, 1};
    for (int p = 0; p < 8; ++p)
        display.SetJoystickIcon(p, joysticks[p]);
    display.SetMatchText(QStringLiteral("Match 12"));
}

// Builds a fresh display for every size and phase, so nothing set for one picture carries into the
// next. Colours are set before Create, and the team data comes before style, time and indicators.
// The prompt is shown only when the case gives an id other than -1.
QImage renderDisplay(QSize size, const PhaseCase& c)
{
    CTimerDisplay display;
    display.SetStatusColours(DisplayColours::kDefaultErrorColour, DisplayColours::kDefaultCautionColour);
    display.Create(true, QRect(QPoint(0, 0), size));
    fill(display);
    display.SetStyle(c.style);
    display.SetTime(c.ms);
    display.SetIndicators(c.endGame, c.teleop, c.autonomous);
    if (c.promptId != -1)
        display.ShowPrompt(c.promptId);
    // Lets the queued events reach the display's widgets before the buttons are hidden and the
    // widget is grabbed.
    QApplication::processEvents();
    // The corner buttons belong to the screen, not to the picture.
    display.closeButton()->hide();
    display.restoreButton()->hide();
    return display.grab().toImage();
}

// Accepts only two integers joined by a lower-case 'x', e.g. "1920x1080". With any other part
// count, w and h stay false, so "1920", "1920x1080x2" and "1920X1080" all fail. A size that parses
// but is smaller than CTimerDisplay::kTemplateSize in either direction also fails.
bool parseSize(const QString& text, QSize& size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool w = false;
    bool h = false;
    if (parts.size() == 2)
        size = QSize(parts[0].toInt(&w), parts[1].toInt(&h));
    return w && h && size.width() >= CTimerDisplay::kTemplateSize.width()
           && size.height() >= CTimerDisplay::kTemplateSize.height();
}

// Four 140x60 clocks sit 150 pixels apart with a 5-pixel margin, on a 600x70 sheet. The clocks are
// children of the sheet, so Qt deletes them with it when the function returns.
QImage renderClocks()
{
    // The small clock in every style, on the main window's own background.
    QWidget sheet;
    sheet.resize(4 * 150, 70);
    for (int i = 0; i < 4; ++i) {
        auto* clock = new CTinyTimer(&sheet);
        clock->setGeometry(i * 150 + 5, 5, 140, 60);
        clock->SetStyle(kClockStyles[i].style);
        clock->SetTime(kClockStyles[i].ms);
    }
    QApplication::processEvents();
    return sheet.grab().toImage();
}

// Lays the pictures out in rows of 12 cells of 110 pixels each. The row count rounds up: 25 files
// give 3 rows, a 1320x330 sheet. Each picture is fitted inside its cell less 5 pixels per side and
// 18 at the bottom, which leaves room for its file name.
QImage renderPictures()
{
    // Every picture of the images folder on black, for a quick look.
    const QStringList files = QDir(QDir(ImageLookup::ProgramDir()).filePath(QStringLiteral("images")))
                                  .entryList({QStringLiteral("*.png"), QStringLiteral("*.GIF")}, QDir::Files, QDir::Name);
    const int cell = 110;
    const int columns = 12;
    QPixmap sheet(columns * cell, ((static_cast<int>(files.size()) + columns - 1) / columns) * cell);
    sheet.fill(QColor(24, 24, 24));
    QPainter p(&sheet);
    p.setPen(QColor(200, 200, 200));
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    for (int i = 0; i < files.size(); ++i) {
        CPictureImage picture;
        picture.Load(ImageLookup::ImageFile(files[i]));
        picture.SetFit(true);
        const QRect cellRect((i % columns) * cell, (i / columns) * cell, cell, cell);
        picture.Draw(p, QRect(), cellRect.adjusted(5, 5, -5, -18));
        p.drawText(cellRect.adjusted(2, 0, -2, -3), Qt::AlignBottom | Qt::AlignHCenter, files[i]);
    }
    return sheet.toImage();
}

}

int main(int argc, char** argv)
{
    // An offscreen platform lets the tool run with no screen. A platform already set in the
    // environment is kept. This must happen before QApplication is constructed, since the platform
    // is chosen there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the audience display and the small clock to PNG files."));
    parser.addHelpOption();
    QCommandLineOption outOption(QStringList{QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("Folder for the PNG files (default: display-renders)."),
                                 QStringLiteral("folder"), QStringLiteral("display-renders"));
    QCommandLineOption imagesOption(QStringLiteral("program-dir"),
                                    QStringLiteral("Folder that holds the \"images\" folder (default: beside this program)."),
                                    QStringLiteral("folder"));
    QCommandLineOption sizeOption(QStringLiteral("size"),
                                  QStringLiteral("A display size, e.g. 1920x1080; repeat for more (default: 800x550, "
                                                 "1920x1080 and 3840x2160)."),
                                  QStringLiteral("WxH"));
    QCommandLineOption prefixOption(QStringLiteral("prefix"),
                                    QStringLiteral("Start of the display files' names (default: audience)."),
                                    QStringLiteral("text"), QStringLiteral("audience"));
    QCommandLineOption displayOnlyOption(QStringLiteral("display-only"),
                                         QStringLiteral("Render the audience display only, not the small clock and "
                                                        "the picture sheet."));
    parser.addOption(outOption);
    parser.addOption(imagesOption);
    parser.addOption(sizeOption);
    parser.addOption(prefixOption);
    parser.addOption(displayOnlyOption);
    parser.process(app);
    // Must run before any rendering, because the display, the clocks and the picture sheet all
    // find their pictures through ImageLookup.
    if (parser.isSet(imagesOption))
        ImageLookup::SetProgramDir(parser.value(imagesOption));

    QList<QSize> sizes;
    // One bad --size ends the run with exit code 2 before the output folder is created or any file
    // is written.
    for (const QString& text : parser.values(sizeOption)) {
        QSize size;
        if (!parseSize(text, size)) {
            std::fprintf(stderr, "render-display: \"%s\" is no size of at least 800x550 (WxH)\n", qPrintable(text));
            return 2;
        }
        sizes << size;
    }
    if (sizes.isEmpty())
        sizes = kDefaultSizes;
    const QString prefix = parser.value(prefixOption);

    QDir out(parser.value(outOption));
    // mkpath on "." creates the whole output folder path if it is missing. Failure exits with code
    // 1.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render-display: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    bool ok = true;
    for (const QSize size : sizes) {
        for (const PhaseCase& c : kPhases) {
            const QString name = QStringLiteral("%1-%2x%3-%4.png")
                                     .arg(prefix)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(QString::fromLatin1(c.name));
            // save is called before "&& ok", so one failed write does not stop the remaining
            // files. The run still ends with code 1.
            ok = save(renderDisplay(size, c), out, name) && ok;
        }
    }
    // The small clock and picture sheet have fixed names, so they are written once whatever sizes
    // were asked for.
    if (!parser.isSet(displayOnlyOption)) {
        ok = save(renderClocks(), out, QStringLiteral("small-clock.png")) && ok;
        ok = save(renderPictures(), out, QStringLiteral("pictures.png")) && ok;
    }
    return ok ? 0 : 1;
}
