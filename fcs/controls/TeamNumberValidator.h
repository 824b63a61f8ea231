#pragma once

#include <QValidator>

// Lets a team box take digits only, up to a team number's length; an empty
// box (no team in that place) is allowed.
class TeamNumberValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};
