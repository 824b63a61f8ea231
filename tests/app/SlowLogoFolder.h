#pragma once

// The teams' logo folders made slow for this test process: while a
// SlowLogoFolder lives, every file opened under "teamlogo" or "teamtimerlogo"
// takes kDelayMs to open (a disk that stalls now and then, a network share).
// The open of the C library is wrapped for the whole process to do it.
class SlowLogoFolder {
public:
    static constexpr int kDelayMs = 150;

    SlowLogoFolder();
    ~SlowLogoFolder();
    SlowLogoFolder(const SlowLogoFolder&) = delete;
    SlowLogoFolder& operator=(const SlowLogoFolder&) = delete;

    // Files opened there so far, by any thread.
    static int opens();
};
