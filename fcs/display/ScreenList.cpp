/*
 * Lists the monitors Qt reports, with their full and usable geometry and the primary flag. The two
 * helper functions pick an index from such a list: the earliest non-primary monitor, or the
 * monitor a rectangle overlaps most.
 */
#include "fcs/display/ScreenList.h"

#include <QGuiApplication>
#include <QScreen>

QList<ScreenList::Screen> QtScreenList::Screens() const
{
    QList<Screen> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        list.append({screen->geometry(), screen == primary, screen->availableGeometry()});
    return list;
}

int FirstSecondaryScreen(const QList<ScreenList::Screen>& screens)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (!screens[i].primary)
            return i;
    }
    return -1;
}

int LargestOverlapScreen(const QList<ScreenList::Screen>& screens, const QRect& rect)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect overlap = screens[i].geometry.intersected(rect);
        // An empty intersection counts as zero, so a rect that touches no screen leaves best at
        // -1. The qint64 product keeps width times height from overflowing int.
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // Strictly greater keeps the earlier screen on a tie.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}
