/*
 * Maps TeamNumber::Check's verdict onto QValidator states; the cursor position is never read.
 */
#include "fcs/controls/TeamNumberValidator.h"

#include "platform/TeamNumber.h"

QValidator::State TeamNumberValidator::validate(QString& input, int&) const
{
    switch (TeamNumber::Check(input)) {
    case TeamNumber::Fault::None:
    // Acceptable rather than Intermediate, so an emptied box is committed as it stands.
    case TeamNumber::Fault::Empty:
        return Acceptable;
    case TeamNumber::Fault::NotDigits:
    case TeamNumber::Fault::TooLong:
        break;
    }
    return Invalid;
}
