/*
 * Builds a field password of kLength characters, each drawn uniformly from kAlphabet.
 */
#include "fcs/app/FieldPassword.h"

#include <QRandomGenerator>

namespace FieldPassword {

QString Generate()
{
    return Generate(*QRandomGenerator::system());
}

QString Generate(QRandomGenerator& source)
{
    // sizeof counts the terminating null; minus one keeps it from being drawn.
    constexpr quint32 kSymbols = sizeof kAlphabet - 1;
    QString password;
    password.reserve(kLength);
    for (int i = 0; i < kLength; ++i)
        password += QLatin1Char(kAlphabet[source.bounded(kSymbols)]);
    return password;
}

}
