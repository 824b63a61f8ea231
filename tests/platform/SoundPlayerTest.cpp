/*
 * Checks that SdlSoundPlayer lets a playing cue run to its end when a second cue starts, rather
 * than cutting it off. The test writes two PCM WAV files into a temporary folder. It then checks
 * on its own whether SDL can open any audio device, and skips if not. Finally it plays both cues,
 * expects two to sound at once, and polls until both have ended.
 */
#include "platform/SdlSoundPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// A mono 16-bit WAV file of a steady tone level.
QString writeWav(const QTemporaryDir& dir, const char* name, int rate, int samples)
{
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        // Samples alternate in runs of ten, +4000 then -4000, which makes a square wave with a
        // 20-sample period.
        const qint16 value = (i % 20 < 10) ? 4000 : -4000;
        // Each 16-bit sample is written low byte first, as WAV's little-endian PCM expects.
        data.append(static_cast<char>(value & 0xff));
        data.append(static_cast<char>((value >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) {
        const char bytes[] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
        return QByteArray(bytes, 4);
    };
    auto le16 = [](quint16 v) {
        const char bytes[] = {char(v & 0xff), char(v >> 8)};
        return QByteArray(bytes, 2);
    };
    // The header follows the standard 44-byte PCM layout: the RIFF size is 36 plus the data
    // length, then a 16-byte fmt chunk with format 1 and one channel, byte rate rate*2 and block
    // align 2 for 16-bit mono.
    QByteArray wav = QByteArray("RIFF") + le32(36 + static_cast<quint32>(data.size())) + "WAVEfmt " + le32(16) + le16(1)
                     + le16(1) + le32(static_cast<quint32>(rate)) + le32(static_cast<quint32>(rate) * 2) + le16(2)
                     + le16(16) + "data" + le32(static_cast<quint32>(data.size())) + data;
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    return path;
}

// Whether SDL itself opens an audio device here, asked apart from the player
// under test: empty when it does, else SDL's reason.
std::string AudioDeviceMissing()
{
    // Init and quit are paired, so the probe leaves the audio subsystem as it found it before the
    // player opens its own device.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return std::string("SDL audio: ") + SDL_GetError();
    SDL_AudioSpec wanted{};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    std::string why;
    if (device == 0)
        why = std::string("no audio device, not even SDL's dummy one (SDL_AUDIODRIVER=dummy): ") + SDL_GetError();
    else
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return why;
}

// Runs on SDL's dummy driver (the test environment), which plays in real time.
TEST(SdlSoundPlayer, ACueStartedWhileAnotherPlaysLetsItFinish)
{
    QTemporaryDir dir;
    // 22050/2 samples at 22050 Hz last 0.5 s; the second cue, 11025/5 samples at 11025 Hz, lasts
    // 0.2 s.
    const QString endOfAutonomous = writeWav(dir, "end.wav", 22050, 22050 / 2);
    const QString teleop = writeWav(dir, "teleop.wav", 11025, 11025 / 5);
    const std::string missing = AudioDeviceMissing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    SdlSoundPlayer player;
    player.play(endOfAutonomous);
    ASSERT_EQ(player.lastPlayed(), endOfAutonomous) << "SDL opens a device here, yet the player queued nothing";
    player.play(teleop);
    EXPECT_EQ(player.lastPlayed(), teleop);
    EXPECT_EQ(player.playingCues(), 2) << "the first cue still sounds under the second";
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms and gives up after 5 s, so a cue that never ends fails the check below
    // instead of hanging the test.
    while (player.playingCues() > 0 && waited.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_EQ(player.playingCues(), 0) << "both ran to their ends";
    // 300 ms is below the first cue's 0.5 s but above the second's 0.2 s, so the wait only lasts
    // this long if the first cue is still sounding.
    EXPECT_GE(waited.elapsed(), 300) << "the half-second cue was played, not dropped";
}

} // namespace
