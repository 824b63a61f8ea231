/*
 * Sets Qt's global pixmap cache limit to kLimitKiB kibibytes.
 */
#include "fcs/controls/PixmapCacheBound.h"

#include <QPixmapCache>

void PixmapCacheBound::Apply()
{
    QPixmapCache::setCacheLimit(kLimitKiB);
}
