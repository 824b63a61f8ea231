#pragma once

#include <QString>

// The checks of what the operator types into the Configuration dialog.
class ConfigurationChecks {
public:
    static constexpr int kMaxPasswordLength = 63;

    // What is wrong with a length as typed ("mm:ss") for the period named by
    // label, or nothing. A period that is switched on lasts at least a second.
    static QString LengthProblem(const QString& label, const QString& text, bool switchedOn);
    // What is wrong with a password that the preferences, the modules' page
    // and the scoring server's login would carry, or nothing.
    static QString PasswordProblem(const QString& password);
};
