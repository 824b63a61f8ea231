/*
 * Converts network names between the 8-bit byte form kept in the settings and the characters shown
 * to the operator, and checks whether a name can be written.
 */
#include "wificfg/NetworkName.h"

#include "platform/Text8.h"

#include <QList>
#include <QStringDecoder>

namespace NetworkName {
namespace {

bool isControl(uint c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

}

QString fromTyped(const QString& typed)
{
    return Text8::decode(typed.toUtf8());
}

QString shown(const QString& bytes)
{
    const QByteArray raw = Text8::encode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString characters = utf8.decode(raw);
    // Bytes that are not valid UTF-8 are shown as they came, one character a byte.
    return utf8.hasError() ? bytes : characters;
}

QString keepOrRetype(const QString& oldBytes, const QString& typed)
{
    return typed == shown(oldBytes) ? oldBytes : fromTyped(typed);
}

bool isWritable(const QString& bytes)
{
    for (const QChar c : bytes) {
        if (c.unicode() > 0xff)
            return false;
    }
    // Control characters are checked on the decoded text, so U+0085, stored as the bytes C2 85, is
    // refused as well.
    const QString characters = shown(bytes);
    for (const uint c : characters.toUcs4()) {
        if (isControl(c))
            return false;
    }
    return true;
}

}
