#include "fcs/display/FontFitting.h"

#include <QFontMetricsF>
#include <algorithm>

namespace FontFitting {

QFont VerdanaFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    return font;
}

QFont NarrowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("DejaVu Sans Condensed")});
    return font;
}

QSizeF TextSize(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    return fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size();
}

namespace {
// The largest size of start, start - 0.5, ... down to 1 at which fits holds; 1
// when none does. Text grows with its size, so halving the range finds it in
// a dozen measurements even from the hundreds of points of a 4K screen.
template <typename Fits>
double largestFitting(double start, Fits fits)
{
    if (start <= 1.0)
        return 1.0;
    // Sizes start - 0.5 k for k in [0, steps); find the smallest k that fits.
    const int steps = static_cast<int>((start - 1.0) * 2);
    int low = 0;
    int high = steps; // k = steps stands for size 1, the floor
    while (low < high) {
        const int k = (low + high) / 2;
        if (fits(start - 0.5 * k))
            high = k;
        else
            low = k + 1;
    }
    return low >= steps ? 1.0 : start - 0.5 * low;
}
}

double FitLabel(QFont font, const QString& text, QSize label, double start)
{
    return largestFitting(start, [&](double size) {
        font.setPointSizeF(size);
        const QSizeF extent = TextSize(font, text);
        return extent.width() < label.width() - 10 && extent.height() < label.height() - 4;
    });
}

double FitNames(QFont font, const QStringList& texts, QSize label, double start)
{
    return largestFitting(start, [&](double size) {
        font.setPointSizeF(size);
        for (const QString& text : texts) {
            const QSizeF extent = TextSize(font, text);
            if (extent.width() > label.width() - 2 || extent.height() > label.height())
                return false;
        }
        return true;
    });
}

double StartSizeFor(QSize label)
{
    // A point is at least a pixel on any screen of 72 dpi or more.
    return std::max(1.0, static_cast<double>(label.height()));
}

}
