/*
 * Builds the byte strings of the brick commands, frames the control message, and names reply
 * status bytes. Each command is a two-byte header, followed for some commands by arguments; name
 * fields are always 20 bytes, padded with NULs. ReplyLength tells ReplyAssembler where each
 * expected reply ends. le16 and le32 read little-endian fields out of replies.
 */
#include "fcs/link/NxtProtocol.h"

#include <cstring>

namespace NxtProtocol {
namespace {
constexpr int kNameField = 20;

// Copies the listed bytes into a QByteArray in the order given.
QByteArray bytes(std::initializer_list<quint8> list)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const quint8 b : list)
        out.append(static_cast<char>(b));
    return out;
}

// Always writes exactly 20 bytes: the name's bytes first, then NULs, with anything longer cut. For
// example, "ab" becomes 'a', 'b' and 18 NULs.
void appendNameField(QByteArray& out, const QByteArray& name)
{
    for (int i = 0; i < kNameField; ++i)
        out.append(i < name.size() ? name.at(i) : '\0');
}
}

QByteArray GetBatteryLevel() { return bytes({0x00, 0x0B}); }
QByteArray GetCurrentProgramName() { return bytes({0x00, 0x11}); }
QByteArray StopProgram() { return bytes({0x00, 0x01}); }
QByteArray GetDeviceInfo() { return bytes({0x01, 0x9B}); }
QByteArray GetFirmwareVersion() { return bytes({0x01, 0x88}); }

// At most 20 characters are taken, and each keeps only its low byte, so characters outside Latin-1
// change. The command is always 22 bytes long.
QByteArray StartProgram(const QString& name)
{
    QByteArray out = bytes({0x00, 0x00});
    QByteArray field;
    for (const QChar c : name.left(kNameField))
        field.append(static_cast<char>(c.unicode() & 0xFF));
    appendNameField(out, field);
    return out;
}

QByteArray OpenRead(const char* fileName)
{
    QByteArray out = bytes({0x01, 0x80});
    // The file name is cut to 19 bytes, so the 20-byte field always ends with at least one NUL.
    appendNameField(out, QByteArray(fileName).left(kNameField - 1));
    return out;
}

// The count is sent low byte first: 58 becomes 0x3A, 0x00 and 300 becomes 0x2C, 0x01.
QByteArray Read(quint8 handle, quint16 count)
{
    return bytes({0x01, 0x82, handle, static_cast<quint8>(count & 0xFF),
                  static_cast<quint8>(count >> 8)});
}

QByteArray Close(quint8 handle) { return bytes({0x01, 0x84, handle}); }

QString StatusText(quint8 status)
{
    switch (status) {
    case 0x00: return QStringLiteral("success");
    case 0x20: return QStringLiteral("pending communication transaction in progress");
    case 0x40: return QStringLiteral("mailbox queue empty");
    case 0x81: return QStringLiteral("no more handles");
    case 0x82: return QStringLiteral("no space");
    case 0x83: return QStringLiteral("no more files");
    case 0x84: return QStringLiteral("end of file expected");
    case 0x85: return QStringLiteral("end of file");
    case 0x86: return QStringLiteral("not a linear file");
    case 0x87: return QStringLiteral("file not found");
    case 0x88: return QStringLiteral("handle already closed");
    case 0x89: return QStringLiteral("no linear space");
    case 0x8A: return QStringLiteral("undefined error");
    case 0x8B: return QStringLiteral("file is busy");
    case 0x8C: return QStringLiteral("no write buffers");
    case 0x8D: return QStringLiteral("append not possible");
    case 0x8E: return QStringLiteral("file is full");
    case 0x8F: return QStringLiteral("file exists");
    case 0x90: return QStringLiteral("module not found");
    case 0x91: return QStringLiteral("out of boundary");
    case 0x92: return QStringLiteral("illegal file name");
    case 0x93: return QStringLiteral("illegal handle");
    case 0xBD: return QStringLiteral("request failed (file not found)");
    case 0xBE: return QStringLiteral("unknown command");
    case 0xBF: return QStringLiteral("insane packet");
    case 0xC0: return QStringLiteral("data out of range");
    case 0xDD: return QStringLiteral("communication bus error");
    case 0xDE: return QStringLiteral("no free memory in communication buffer");
    case 0xDF: return QStringLiteral("connection not valid");
    case 0xE0: return QStringLiteral("connection not configured or busy");
    case 0xEC: return QStringLiteral("no active program");
    case 0xED: return QStringLiteral("illegal size");
    case 0xEE: return QStringLiteral("illegal mailbox");
    case 0xEF: return QStringLiteral("invalid field");
    case 0xF0: return QStringLiteral("bad input or output");
    case 0xFB: return QStringLiteral("insufficient memory");
    case 0xFF: return QStringLiteral("bad arguments");
    // Unlisted codes are shown as two hex digits, for example 0x07 gives "error 0x07".
    default: return QStringLiteral("error 0x%1").arg(status, 2, 16, QLatin1Char('0'));
    }
}

void WriteDriverBlock(quint8* block, const JoystickState* state)
{
    // A missing state or an unread record writes the neutral block: six zeros and a hat byte of
    // 255.
    if (!state || state->status == JS_NOT_READ) {
        std::memset(block, 0, 6);
        block[6] = 255;
        return;
    }
    // Each axis is narrowed to 8 bits modulo 256, so -1 is written as 255.
    block[0] = static_cast<quint8>(state->x1);
    block[1] = static_cast<quint8>(state->y1);
    block[2] = static_cast<quint8>(state->x2);
    block[3] = static_cast<quint8>(state->y2);
    block[4] = state->buttons;
    block[5] = state->buttonsHigh;
    block[6] = state->hat;
}

void WriteControlFrame(std::array<quint8, kControlMessageSize>& message, int autonomousFlag,
                       int stopFlag)
{
    // Bytes 0 and 7 to 20 are left untouched here.
    message[1] = 0x09; // message write
    message[2] = 0;    // mailbox 0
    message[3] = 18;   // message size with its NUL
    message[4] = 0;
    // An autonomousFlag of zero writes 1, and any non-zero value writes 0.
    message[5] = autonomousFlag == 0 ? 1 : 0;
    // Only the low 8 bits of stopFlag are kept.
    message[6] = static_cast<quint8>(stopFlag);
    message[21] = 0;
}

// Gives fixed lengths for most codes. A read reply is 6 header bytes plus the count in bytes 4 and
// 5, capped at kReplySize. For example, a count of 58 gives 64, and a count of 300 gives 306, cut
// to 256.
int ReplyLength(int code, const quint8* partial, int have)
{
    switch (code) {
    case RC_BATTERY: return 5;
    case RC_PROGRAM_NAME: return 23;
    case RC_START_PROGRAM:
    case RC_STOP_PROGRAM:
    case RC_CONTROL: return 3;
    case RC_DEVICE_INFO: return 33;
    case RC_FIRMWARE: return 7;
    case RC_CONFIG_OPEN: return 8;
    case RC_CONFIG_CLOSE: return 4;
    case RC_CONFIG_READ: {
        // -1 tells the caller to gather the 6-byte header first.
        if (have < 6)
            return -1;
        const int length = 6 + le16(partial + 4);
        return length > kReplySize ? kReplySize : length;
    }
    default: return 0;
    }
}

// Low byte first: the bytes {0x3A, 0x01} give 0x013A, which is 314.
quint16 le16(const quint8* p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }

quint32 le32(const quint8* p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8)
           | (static_cast<quint32>(p[2]) << 16) | (static_cast<quint32>(p[3]) << 24);
}

}
