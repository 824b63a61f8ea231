// Brick replies as the control link receives them: the input is a run of
// reads, each tagged with the command the entry was waiting on, put together
// by the reply assembler and handed to the team entry.
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/app/Preferences.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/link/ReplyAssembler.h"
#include "fcs/link/TeamEntry.h"

#include <algorithm>

using namespace NxtProtocol;

namespace {
// Every code a command waits on, plus two that expect nothing.
constexpr int kCodes[] = {RC_CONFIG_OPEN, RC_CONFIG_READ,  RC_BATTERY,       RC_PROGRAM_NAME,
                          RC_CONFIG_CLOSE, RC_DEVICE_INFO, RC_CONTROL,       RC_FIRMWARE,
                          RC_START_PROGRAM, RC_STOP_PROGRAM, RC_NONE,         200};
constexpr int kCodeCount = static_cast<int>(sizeof kCodes / sizeof kCodes[0]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::StillClock clock;
    Fuzz::QuietLog log;
    const Preferences prefs;
    TeamEntry entry(clock, log, prefs, 0);
    entry.lastPoll = clock.now; // no poll comes due while replies are handled
    ReplyAssembler assembler;

    // Each read: one byte (bit 7 set: a new command was sent first, low bits
    // its code), one byte of length, then the bytes of the read.
    while (size > 0) {
        const uint8_t tag = Fuzz::takeByte(data, size);
        if (tag & 0x80)
            assembler.Expect(kCodes[(tag & 0x7f) % kCodeCount]);
        const size_t length = std::min<size_t>(Fuzz::takeByte(data, size), size);
        const QByteArrayView read(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
        data += length;
        size -= length;

        const int code = assembler.code();
        if (!assembler.waiting())
            continue; // the entry logs unexpected bytes and drops them
        const ReplyAssembler::Result result = assembler.Feed(read, entry.reply);
        FUZZ_CHECK(result.discarded >= 0 && result.discarded <= read.size());
        FUZZ_CHECK(!result.complete || result.length > 0);
        FUZZ_CHECK(result.length <= kReplySize);
        if (!result.complete) {
            FUZZ_CHECK(result.discarded == 0);
            continue;
        }
        FUZZ_CHECK(result.length == ReplyLength(code, entry.reply.data(), result.length));
        entry.OnLinkEvent(code, result.length);

        FUZZ_CHECK(entry.bytesLeft >= 0 && entry.bytesLeft <= TeamEntry::kMaxConfigFileSize);
        FUZZ_CHECK(entry.teleopProgram.size() <= TeamEntry::kMaxConfigFileSize);
        FUZZ_CHECK(entry.currentProgram.size() <= 20);
    }
    return 0;
}
