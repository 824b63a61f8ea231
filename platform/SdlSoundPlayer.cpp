/*
 * Plays WAV files and a chime made in code through one SDL audio device of 16-bit mono samples at
 * 22050 Hz, opened by ensureDevice on first use. play loads and converts a file to that format,
 * queue hands the samples to the CueMixer under the device lock, and SDL's audio thread calls
 * fill, which mixes them into the device's buffer. A failed initialisation or open is kept in
 * m_failed, so later plays return at once.
 */
#include "platform/SdlSoundPlayer.h"

#include <SDL.h>

#include <QFile>
#include <cmath>
#include <cstring>

namespace {
constexpr int kRate = 22050;

SDL_AudioSpec deviceSpec()
{
    SDL_AudioSpec spec{};
    spec.freq = kRate;
    spec.format = AUDIO_S16SYS;
    spec.channels = 1;
    // 1024 samples per callback at 22050 Hz is about 46 ms of sound.
    spec.samples = 1024;
    return spec;
}
}

void SdlSoundPlayer::fill(void* player, std::uint8_t* stream, int length)
{
    // SDL's audio thread, with the device locked: only the mixer is touched.
    auto& mixer = static_cast<SdlSoundPlayer*>(player)->m_mixer;
    // length counts bytes; with 16-bit samples, 2048 bytes are 1024 samples.
    mixer.mix(reinterpret_cast<std::int16_t*>(stream), length / 2);
}

SdlSoundPlayer::SdlSoundPlayer() = default;

SdlSoundPlayer::~SdlSoundPlayer()
{
    // The device closes before the audio subsystem quits, which also ends the calls to fill.
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSoundPlayer::ensureDevice()
{
    if (m_device != 0)
        return true;
    // A device that failed once is never tried again.
    if (m_failed)
        return false;
    // SIGINT and SIGTERM stay with the program's own handler.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_failed = true;
        return false;
    }
    // Set before the open, so the destructor quits the subsystem even when no device opens.
    m_initialised = true;
    SDL_AudioSpec wanted = deviceSpec();
    wanted.callback = &SdlSoundPlayer::fill;
    wanted.userdata = this;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (m_device == 0) {
        m_failed = true;
        return false;
    }
    // A device opens paused; unpausing starts the calls to fill.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlSoundPlayer::queue(const std::vector<std::uint8_t>& pcm)
{
    // A new cue plays over the one still playing, which runs to its end.
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    SDL_LockAudioDevice(m_device);
    m_mixer.add(std::move(samples));
    SDL_UnlockAudioDevice(m_device);
}

int SdlSoundPlayer::playingCues() const
{
    if (m_device == 0)
        return 0;
    SDL_LockAudioDevice(m_device);
    const int playing = m_mixer.playing();
    SDL_UnlockAudioDevice(m_device);
    return playing;
}

void SdlSoundPlayer::play(const QString& wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The file is read first, so a missing file does not open the device.
    if (!ensureDevice())
        return;

    SDL_RWops* rw = SDL_RWFromConstMem(bytes.constData(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 lets SDL free rw, whether loading works or not.
    if (SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length) == nullptr)
        return;

    const SDL_AudioSpec target = deviceSpec();
    SDL_AudioCVT cvt;
    std::vector<std::uint8_t> pcm;
    const int build = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq,
                                        target.format, target.channels, target.freq);
    if (build >= 0) {
        // The conversion works in place, so the buffer gets the room SDL's len_mult asks for
        // beyond the source length.
        pcm.resize(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
        std::copy(buffer, buffer + length, pcm.begin());
        cvt.buf = pcm.data();
        cvt.len = static_cast<int>(length);
        // 0 means the formats already match and the raw bytes are kept; 1 means converted and
        // len_cvt bytes are kept; a failed conversion clears pcm, so nothing plays.
        if (build == 0 || SDL_ConvertAudio(&cvt) == 0)
            pcm.resize(static_cast<size_t>(build == 0 ? length : cvt.len_cvt));
        else
            pcm.clear();
    }
    SDL_FreeWAV(buffer);
    if (pcm.empty())
        return;
    queue(pcm);
    m_lastPlayed = wavPath;
}

void SdlSoundPlayer::playAsterisk()
{
    if (!ensureDevice())
        return;
    // A short two-tone chime, made here rather than taken from the desktop theme.
    std::vector<std::uint8_t> pcm;
    // 22050 / 5 = 4410 samples, 0.2 s: the first 2205 at 880 Hz, the rest at 1320 Hz.
    const int samples = kRate / 5;
    pcm.reserve(static_cast<size_t>(samples) * 2);
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double frequency = i < samples / 2 ? 880.0 : 1320.0;
        // The envelope falls linearly from 1 towards 0, so the peak stays under 8000 of 32767.
        const double envelope = 1.0 - static_cast<double>(i) / samples;
        const auto value = static_cast<std::int16_t>(8000.0 * envelope * std::sin(2 * M_PI * frequency * t));
        // Each sample is stored low byte first.
        pcm.push_back(static_cast<std::uint8_t>(value & 0xff));
        pcm.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    }
    queue(pcm);
    m_lastPlayed = QStringLiteral("*asterisk*");
}
