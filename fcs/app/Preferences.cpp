/*
 * Works out the clock's tick period from the stored joystick frequency, using 30 per second
 * outside 1..1000, and picks the scoring server's password.
 */
#include "fcs/app/Preferences.h"

bool Preferences::joystickFrequencyUsable() const
{
    return joystickFrequency >= 1 && joystickFrequency <= 1000;
}

int Preferences::timerPeriodMs() const
{
    // Integer division: 30 per second gives 33 ms.
    return 1000 / (joystickFrequencyUsable() ? joystickFrequency : 30);
}

qint64 Preferences::tickPeriodNs() const
{
    return 1'000'000'000LL / (joystickFrequencyUsable() ? joystickFrequency : 30);
}

const QString& Preferences::scoringServerPassword() const
{
    return scoringPassword.isEmpty() ? password : scoringPassword;
}
