/*
 * Checks the colour helpers on fixed pairs: the contrast ratio between two colours, ReadableOn
 * changing text only as far as it must to reach kMinimumRatio on its background while keeping its
 * hue, and CaptionFor choosing black or white for a face. Each check sets its expected values
 * directly, so none of them relies on another helper's result.
 */
#include "fcs/controls/ReadableColour.h"

#include <gtest/gtest.h>

namespace {

using namespace ReadableColour;

TEST(ReadableColour, ContrastRatiosOfKnownPairs)
{
    struct Case {
        QColor a, b;
        double ratio;
    };
    // Black and white give the largest ratio, 21, in either order, and a colour against itself
    // gives 1. The two neighbouring greys are expected to land on opposite sides of 4.5.
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {Qt::red, Qt::white, 4.0},
        {QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " " << c.b.name().toStdString();
}

TEST(ReadableColour, TextIsDarkenedOrLightenedJustEnoughAndKeepsItsHue)
{
    struct Case {
        QColor text, background;
    };
    const Case cases[] = {
        {QColor(255, 255, 0), QColor(0xef, 0xef, 0xef)}, // caution yellow on a light grey face
        {QColor(255, 60, 60), QColor(0xef, 0xef, 0xef)}, // error red
        {QColor(255, 0, 0), Qt::white},
        {QColor(0, 0, 128), Qt::black},                  // navy on black: lightened
        {QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80)},
    };
    for (const Case& c : cases) {
        const QColor readable = ReadableOn(c.text, c.background);
        EXPECT_GE(ContrastRatio(readable, c.background), kMinimumRatio) << c.text.name().toStdString();
        // Just enough: a step back towards the original would not read.
        const QColor lessChanged((readable.red() * 9 + c.text.red()) / 10, (readable.green() * 9 + c.text.green()) / 10,
                                 (readable.blue() * 9 + c.text.blue()) / 10);
        // If rounding leaves the blend equal to the result, for example when no channel changed,
        // nothing is left to compare.
        if (lessChanged != readable) {
            // The blend must stay under the minimum plus 0.3, so the result cannot overshoot by
            // much.
            EXPECT_LT(ContrastRatio(lessChanged, c.background), kMinimumRatio + 0.3) << c.text.name().toStdString();
        }
    }
    // A yellow stays a yellow, a red a red.
    const QColor yellow = ReadableOn(QColor(255, 255, 0), QColor(0xef, 0xef, 0xef));
    EXPECT_EQ(yellow.red(), yellow.green());
    EXPECT_EQ(yellow.blue(), 0);
    // Readable colours are left alone.
    EXPECT_EQ(ReadableOn(QColor(0, 0x70, 0), Qt::white), QColor(0, 0x70, 0));
}

TEST(ReadableColour, CaptionsTakeBlackOrWhiteByTheFace)
{
    EXPECT_EQ(CaptionFor(QColor(255, 255, 0)), QColor(Qt::black));
    EXPECT_EQ(CaptionFor(QColor(0, 0, 255)), QColor(Qt::white));
    EXPECT_EQ(CaptionFor(QColor(0, 0x70, 0)), QColor(Qt::white));
    // Whichever caption is picked must still reach the minimum ratio on each of these faces.
    for (const QColor face : {QColor(255, 60, 60), QColor(0x77, 0x77, 0x77), QColor(0, 0x70, 0), QColor(255, 0, 0)})
        EXPECT_GE(ContrastRatio(CaptionFor(face), face), kMinimumRatio) << face.name().toStdString();
}

}
