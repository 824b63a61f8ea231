#include "fcs/controls/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace ReadableColour {

namespace {
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The colour moved a fraction of the way towards the target (black or white).
QColor towards(const QColor& from, const QColor& target, double fraction)
{
    auto mix = [fraction](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * fraction)); };
    return QColor(mix(from.red(), target.red()), mix(from.green(), target.green()), mix(from.blue(), target.blue()));
}
}

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background, double minimum)
{
    if (ContrastRatio(text, background) >= minimum)
        return text;
    // Towards whichever end stands out more; the end itself reaches 4.5 on any background.
    const QColor end = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background)
                           ? QColor(Qt::black)
                           : QColor(Qt::white);
    // The least change that is enough: the ratio grows steadily along the way.
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        if (ContrastRatio(towards(text, end, middle), background) >= minimum)
            high = middle;
        else
            low = middle;
    }
    return towards(text, end, high);
}

QColor CaptionFor(const QColor& face)
{
    return ContrastRatio(Qt::black, face) >= ContrastRatio(Qt::white, face) ? QColor(Qt::black)
                                                                             : QColor(Qt::white);
}

}
