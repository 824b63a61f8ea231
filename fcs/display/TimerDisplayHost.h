#pragma once

#include "fcs/display/AudienceSnapshotView.h"
#include "fcs/display/TimerDisplay.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class FieldSnapshotFeed;
class ScreenList;

// The main window's side of the audience display: at most one display, the
// rectangle to come back to, and what the "Timer Display" button and the
// display's own requests do to them. With a second screen the display opens
// full screen there; on one screen it opens as a window beside the main window.
// What the display shows comes from the field's snapshots alone: a new display
// gets the latest one, an open one (hidden too) every one published after it.
class CTimerDisplayHost : public QObject {
    Q_OBJECT

public:
    enum class State { None, FullScreen, WindowedVisible, WindowedHidden };

    // configure is called before a new display is shown (colours, folders).
    CTimerDisplayHost(QWidget* owner, const ScreenList& screens, const FieldSnapshotFeed& field,
                      std::function<void(CTimerDisplay&)> configure = {});
    ~CTimerDisplayHost() override;

    // The main window's stop buttons in screen coordinates, which a windowed
    // display never covers.
    void SetStops(std::function<QList<QRect>()> stops) { m_stops = std::move(stops); }

    // The "Timer Display" button.
    void ToggleButton();
    // At start-up: full screen on the earliest secondary monitor when there is one.
    void OpenOnSecondaryScreen();

    State state() const;
    // The open display, hidden or not (a hidden display keeps receiving values); or none.
    CTimerDisplay* display() const { return m_display.get(); }
    // "Timer Display" (432) or "Close Timer" (433).
    QString ButtonText() const { return m_buttonText; }
    const QRect& rememberedRect() const { return m_remembered; }

signals:
    void buttonTextChanged(const QString& text);

private:
    void open(bool fullScreen, const QRect& rect);
    // The remembered rectangle, or a place beside the main window (on the
    // screen of leaving, a full-screen display's rectangle, when given).
    QRect windowedPlace(const QRect& leaving) const;
    void destroyDisplay();
    void setButtonText(int id);
    void onRequest(int request);
    void onClosed();
    void showLatest();

    QWidget* m_owner;
    const ScreenList& m_screens;
    const FieldSnapshotFeed& m_field;
    AudienceSnapshotView m_view;
    std::function<void(CTimerDisplay&)> m_configure;
    std::function<QList<QRect>()> m_stops;
    std::unique_ptr<CTimerDisplay> m_display;
    QRect m_remembered;
    QString m_buttonText;
};
