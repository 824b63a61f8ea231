#include "fcs/controls/PixmapCacheBound.h"

#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <algorithm>
#include <malloc.h>
#include <memory>

// The heap as the C library counts it is what this test measures; under a
// sanitizer its own allocator stands in and the C library counts nothing, so
// the test is left out of those builds (CI's plain pass runs it).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// The heap in use as the C library counts it; 0 where another allocator
// stands in for it.
std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// A status text changing colour through a long day, as the main window's Start
// button does each time the positions' summary changes: every colour is a new
// palette, and the style caches the button's face once more under its key.
TEST(PixmapCacheBound, FacesOfChangingStatusColoursStayWithinTheBound)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    const int qtLimit = QPixmapCache::cacheLimit();
    QPixmapCache::clear();
    PixmapCacheBound::Apply();

    QPushButton button(QStringLiteral("Start Match"));
    button.setStyle(fusion.get());
    button.resize(116, 32);
    const QColor statusColours[] = {QColor(0xc0, 0, 0), QColor(0x80, 0x60, 0), QColor(0, 0x80, 0)};
    const std::size_t before = heapInUse();
    if (before == 0)
        GTEST_SKIP() << "no heap figures from this allocator";
    constexpr int kChanges = 400; // faces of about 15 KB each: three times the bound
    for (int change = 0; change < kChanges; ++change) {
        QPalette palette = button.palette();
        palette.setColor(QPalette::ButtonText, statusColours[change % 3]);
        button.setPalette(palette);
        button.grab();
    }
    // Beyond the faces: the cache's bookkeeping, and the names of faces let go,
    // which the cache's own timer forgets within half a minute (not waited for
    // here). Unbounded, the faces alone would be some 6 MB.
    const std::size_t grown = heapInUse() - std::min(before, heapInUse());
    EXPECT_LT(grown, std::size_t(PixmapCacheBound::kLimitKiB + 1024) * 1024);

    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(qtLimit);
}

} // namespace
#endif
