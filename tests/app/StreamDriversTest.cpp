// The drivers' reading as the control stream writes it: the newest one, and
// one too old for the stream's stale limit as "not read", with one line in the
// debug log for each stall that reached a driven message.
#include "fcs/app/StreamDrivers.h"
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/link/NxtProtocol.h"
#include "tests/support/RecordingLog.h"

#include <gtest/gtest.h>

#include <array>

namespace {
constexpr qint64 kMs = 1'000'000;
constexpr qint64 kStale = 100 * kMs;

class StreamDriversTest : public ::testing::Test {
protected:
    // Red 1 (drivers 0 and 1) assigned; driver 0 holds the stick at x.
    void publish(qint64 polledAtMs, int x)
    {
        DriverInputs inputs;
        inputs.mapped[0] = inputs.mapped[1] = true;
        inputs.states[0].x1 = static_cast<std::int8_t>(x);
        inputs.polledAtNs = polledAtMs * kMs;
        handOver.publish(inputs);
    }
    // Red 1's go message as the stream writes it at nowMs: its first driver block.
    QByteArray written(qint64 nowMs)
    {
        drivers.take(nowMs * kMs, kStale);
        std::array<quint8, NxtProtocol::kControlMessageSize> go{};
        drivers.fill(0, go.data(), NxtProtocol::kControlMessageSize);
        return QByteArray(reinterpret_cast<const char*>(go.data() + 7), 7).toHex();
    }
    QStringList stallLines() const { return log.lines.filter(QStringLiteral("Controllers not read for")); }

    DriverInputsHandOver handOver;
    RecordingLog log;
    StreamDrivers drivers{handOver, log};
};
}

TEST_F(StreamDriversTest, AReadingPastTheStaleLimitGoesOutAsNotReadAndTheStallIsLoggedOnce)
{
    const QByteArray fullOver = "7f0000000000ff"; // the hat centred
    const QByteArray notRead = "000000000000ff"; // neutral, as a controller not read
    publish(1000, 127);
    EXPECT_EQ(written(1000), fullOver);
    EXPECT_EQ(written(1100), fullOver) << "at the limit, still the drivers'";
    EXPECT_EQ(written(1101), notRead);
    EXPECT_EQ(written(2500), notRead);
    EXPECT_TRUE(stallLines().isEmpty()) << "told once its length is known";
    publish(2600, 127);
    EXPECT_EQ(written(2610), fullOver);
    ASSERT_EQ(stallLines().size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(stallLines()[0].contains(QStringLiteral("1600 ms"))) << stallLines()[0].toStdString();
    EXPECT_EQ(written(2620), fullOver);
    EXPECT_EQ(stallLines().size(), 1);

    // A stall while no driven message went out (between matches) is not told.
    drivers.take(4000 * kMs, kStale);
    publish(4100, 0);
    drivers.take(4110 * kMs, kStale);
    EXPECT_EQ(stallLines().size(), 1) << log.lines.join('\n').toStdString();
}
