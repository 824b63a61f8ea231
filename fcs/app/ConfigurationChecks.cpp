#include "fcs/app/ConfigurationChecks.h"

#include "fcs/resources/StringTable.h"

#include <QRegularExpression>

namespace {
// Texts.
constexpr int kPasswordTooLong = 5005;
constexpr int kPasswordCharacter = 5006;
constexpr int kBadSeconds = 5007;
constexpr int kEmptyPeriod = 5008;
}

QString ConfigurationChecks::LengthProblem(const QString& label, const QString& text, bool switchedOn)
{
    // Up to 59:59: what the clocks can show.
    static const QRegularExpression form(QStringLiteral("\\A([0-9]{1,2}):([0-9]{2})\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch() || match.captured(2).toInt() > 59)
        return FormatMessage(kBadSeconds, {label});
    if (switchedOn && match.captured(1).toInt() * 60 + match.captured(2).toInt() == 0)
        return FormatMessage(kEmptyPeriod, {label});
    return {};
}

QString ConfigurationChecks::PasswordProblem(const QString& password)
{
    if (password.size() > kMaxPasswordLength)
        return FormatMessage(kPasswordTooLong, {kMaxPasswordLength});
    // One byte each on the wire, none of them a control character that would
    // end or break the login line or the settings file's line.
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF)
            return FormatMessage(kPasswordCharacter, {QString(c)});
    }
    return {};
}
