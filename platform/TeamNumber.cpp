#include "platform/TeamNumber.h"

namespace TeamNumber {

Fault Check(QStringView text)
{
    if (text.isEmpty())
        return Fault::Empty;
    for (const QChar c : text) {
        // ASCII digits only: QChar::isDigit() would also pass other scripts' digits.
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return Fault::NotDigits;
    }
    return text.size() > kMaxDigits ? Fault::TooLong : Fault::None;
}

QString Checked(const QString& text)
{
    return IsValid(text) ? text : QString();
}

}
