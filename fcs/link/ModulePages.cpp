/*
 * Builds the module's page addresses and parses its page texts into a ModuleInfo. The device-page
 * and partial-info parsers walk the text with Token, which returns one delimited field per call
 * and advances a shared int position until it becomes -1. quoted strips the quotes off keys and
 * values. Braced network and counter bodies go to the anonymous helpers, which map keys to
 * ModuleInfo members through tables of member pointers, and numbers are clamped to the qint32
 * range.
 */
#include "fcs/link/ModulePages.h"

#include "platform/Text8.h"

#include <limits>

namespace ModulePages {

namespace {
const QString kQuote = QStringLiteral("\"");

// Returns the first run of non-quote characters: "\"abc\"" gives abc, and a text without quotes
// comes back unchanged.
QString quoted(const QString& value)
{
    int p = 0;
    return Token(value, kQuote, p);
}

QString firstQuoted(const QString& key)
{
    return quoted(key);
}

// "ssid" and "encryption" of a network object's body.
void parseNetwork(const QString& body, ModuleNetwork& network)
{
    // The loop ends when no key is left; keys other than the two known ones are read and dropped.
    int p = 0;
    QString key = firstQuoted(Token(body, QStringLiteral(":"), p).trimmed());
    while (!key.isEmpty()) {
        const QString value = Token(body, QStringLiteral(","), p);
        if (key == QLatin1String("ssid"))
            network.ssid = quoted(value);
        else if (key == QLatin1String("encryption"))
            network.encryption = quoted(value);
        key = firstQuoted(Token(body, QStringLiteral(":"), p).trimmed());
    }
}

void parseCounters(const QString& body, ModuleInfo& info)
{
    struct Counter {
        const char* key;
        qint32 ModuleInfo::*field;
    };
    // Member pointers let one loop fill whichever counter a key names; "\"42\"" stores 42, and
    // unknown keys change nothing.
    static const Counter counters[] = {
        {"nAutonomous", &ModuleInfo::nAutonomous}, {"nAutonomousWait", &ModuleInfo::nAutonomousWait},
        {"nTeleOp", &ModuleInfo::nTeleOp},         {"nTeleOpWait", &ModuleInfo::nTeleOpWait},
        {"nRecv", &ModuleInfo::nRecv},             {"nBytesRecv", &ModuleInfo::nBytesRecv},
        {"nSent", &ModuleInfo::nSent},             {"nBytesSent", &ModuleInfo::nBytesSent},
    };
    int p = 0;
    QString key = firstQuoted(Token(body, QStringLiteral(":"), p).trimmed());
    while (!key.isEmpty()) {
        const QString value = Token(body, QStringLiteral(","), p);
        for (const Counter& c : counters)
            if (key == QLatin1String(c.key))
                info.*c.field = DecimalValue(quoted(value));
        key = firstQuoted(Token(body, QStringLiteral(":"), p).trimmed());
    }
}

// nullptr for a key outside the table tells the caller to skip the value; matching is
// case-sensitive.
QString* textField(const QString& key, ModuleInfo& info)
{
    struct Field {
        const char* key;
        QString ModuleInfo::*field;
    };
    static const Field fields[] = {
        {"status", &ModuleInfo::status},
        {"version", &ModuleInfo::version},
        {"hostname", &ModuleInfo::hostname},
        {"dhcpchecked", &ModuleInfo::dhcpChecked},
        {"ip", &ModuleInfo::ip},
        {"gw", &ModuleInfo::gateway},
        {"subnet", &ModuleInfo::subnet},
        {"dns1", &ModuleInfo::dns1},
        {"dns2", &ModuleInfo::dns2},
        {"mac", &ModuleInfo::mac},
        {"activeNetwork", &ModuleInfo::activeNetwork},
        {"connections_from", &ModuleInfo::connectionsFrom},
        {"usbDeviceStatus", &ModuleInfo::usbDeviceStatus},
        {"lastError", &ModuleInfo::lastError},
        {"BatteryVoltage", &ModuleInfo::batteryVoltage},
        {"USBVoltage", &ModuleInfo::usbVoltage},
        {"client_ip", &ModuleInfo::clientIp},
    };
    for (const Field& f : fields)
        if (key == QLatin1String(f.key))
            return &(info.*f.field);
    return nullptr;
}
}

QString ExclusiveUsePath(const QString& password, bool force, bool testMode)
{
    // Percent-encoding keeps an '&' or '=' in the password from ending the acquire value: "a&b"
    // becomes "a%26b".
    QString path = QStringLiteral("/tervana/exclusiveUse.cgi?acquire=") + PercentEncode(password);
    if (testMode)
        path += QStringLiteral("&mode=test");
    if (force)
        path += QStringLiteral("&force");
    return path;
}

QString UrlForLog(const QString& url)
{
    static const QString kAcquire = QStringLiteral("acquire=");
    // Masks the first acquire= value up to the next '&': "?acquire=ab12&force" becomes
    // "?acquire=******&force". Without acquire=, or with an empty value, the URL is returned as
    // given.
    const qsizetype start = url.indexOf(kAcquire);
    if (start < 0)
        return url;
    const qsizetype value = start + kAcquire.size();
    qsizetype end = url.indexOf(QLatin1Char('&'), value);
    if (end < 0)
        end = url.size();
    if (end == value)
        return url;
    return url.left(value) + QStringLiteral("******") + url.mid(end);
}

QString Url(const QString& address, quint16 port, const QString& path)
{
    QString url = QStringLiteral("http://") + address;
    if (port != 80)
        url += QLatin1Char(':') + QString::number(port);
    return url + path;
}

QString PercentEncode(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : Text8::encode(text)) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            out += QLatin1Char(c);
        } else {
            // Every byte of the 8-bit text outside ASCII letters and digits, including each byte
            // from 0x80 up, becomes two uppercase hex digits, high nibble first: a space (0x20)
            // gives "%20".
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0x0F]);
        }
    }
    return out;
}

QString Token(const QString& s, const QString& delimiters, int& pos)
{
    if (pos < 0 || pos >= s.size()) {
        pos = -1;
        return QString();
    }
    qsizetype i = pos;
    // Runs of delimiters yield no empty field: with ",", the text "a,,b" gives "a" (pos 2), then
    // "b" (pos 4, the size), then empty with pos -1.
    while (i < s.size() && delimiters.contains(s.at(i)))
        ++i;
    if (i >= s.size()) {
        pos = -1;
        return QString();
    }
    qsizetype end = i;
    while (end < s.size() && !delimiters.contains(s.at(end)))
        ++end;
    // Just past the delimiter; past the end when the field ran to it.
    pos = static_cast<int>(end < s.size() ? end + 1 : end);
    return s.mid(i, end - i);
}

qint32 DecimalValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulates in 64 bits and checks after each digit, so qint64 never overflows; past the
    // qint32 maximum the sign picks the clamp, so "-2147483648" gives the qint32 minimum. Reading
    // stops at the first non-digit: " -12ab" gives -12, and "abc" gives 0.
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return negative ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint32>::max();
    }
    return static_cast<qint32>(negative ? -value : value);
}

qint32 ParseVoltage(const QString& text)
{
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    auto digit = [&text](qsizetype i) {
        return i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
    };
    qsizetype i = 0;
    // Whole volts clamp per digit; the fraction takes exactly three digits, zero-padded and cut
    // after the third: "12.25" gives 12250, "3.1" gives 3100, "5" gives 5000. A leading character
    // other than a digit or '.' gives 0.
    qint64 volts = 0;
    for (; digit(i); ++i)
        volts = std::min<qint64>(volts * 10 + (text.at(i).unicode() - '0'), kMax);
    qint64 millivolts = 0;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        for (int n = 0; n < 3; ++n, ++i)
            millivolts = millivolts * 10 + (digit(i) ? text.at(i).unicode() - '0' : 0);
    }
    return static_cast<qint32>(std::min(volts * 1000 + millivolts, kMax));
}

int ParseExclusiveResult(const QString& text, ModuleInfo& info, bool& heldByOther)
{
    // The outputs are reset first so nothing survives from an earlier reply; the acquired and
    // refusal texts must match whole, ignoring case.
    info.exclusiveReply = text;
    heldByOther = false;
    info.lastError.clear();
    if (text.compare(kAcquired, Qt::CaseInsensitive) == 0)
        return 1;
    info.lastError = text;
    const int order = text.compare(kInvalidPassword, Qt::CaseInsensitive);
    // An empty page tells nothing of a holder.
    if (order == 0 || text.trimmed().isEmpty())
        return 0;
    // Searched case-sensitively anywhere in the text; the trimmed rest after it is stored as the
    // holder's address.
    const qsizetype held = text.indexOf(kHeldBy);
    if (held >= 0) {
        info.clientIp = text.mid(held + kHeldBy.size()).trimmed();
        heldByOther = true;
        return 2;
    }
    // Other texts: those before the refusal in order name a holder, those after refuse.
    if (order < 0) {
        heldByOther = true;
        return 2;
    }
    return 0;
}

void ParseDevicePage(const QString& text, ModuleInfo& info)
{
    info.bluetoothState.clear();
    int pos = 0;
    // Keys end at ':' and values at ','. After a braced body the next key is read with ",:" so the
    // comma after '}' is skipped too. Every key is unquoted before the test, and the loop stops
    // when none is left.
    QString key = firstQuoted(Token(text, QStringLiteral(":"), pos).trimmed());
    while (!key.isEmpty()) {
        if (key == QLatin1String("primaryNetwork") || key == QLatin1String("secondaryNetwork")
            || key == QLatin1String("otherNetwork")) {
            // A '{' right after the ':' is skipped as a delimiter, and the body ends at the next
            // '}'.
            const QString body = Token(text, QStringLiteral("{}"), pos);
            parseNetwork(body, key == QLatin1String("primaryNetwork")     ? info.primaryNetwork
                               : key == QLatin1String("secondaryNetwork") ? info.secondaryNetwork
                                                                          : info.otherNetwork);
            key = Token(text, QStringLiteral(",:"), pos).trimmed();
        } else if (key == QLatin1String("messageStats")) {
            parseCounters(Token(text, QStringLiteral("{}"), pos), info);
            key = Token(text, QStringLiteral(",:"), pos).trimmed();
        } else {
            const QString value = Token(text, QStringLiteral(","), pos);
            if (QString* field = textField(key, info)) {
                *field = quoted(value);
                if (key == QLatin1String("lastError"))
                    *field = field->trimmed();
            }
            key = Token(text, QStringLiteral(":"), pos).trimmed();
        }
        key = firstQuoted(key);
    }
    // Starting at index 1 skips the version's first character: "v2.10/b" gives major 2 and minor
    // 10, and a missing part gives 0.
    int q = 1;
    info.versionMajor = DecimalValue(Token(info.version, QStringLiteral("."), q));
    info.versionMinor = DecimalValue(Token(info.version, QStringLiteral("/"), q));
}

void ApplyPartialInfo(const QString& text, ModuleInfo& info)
{
    qint32* const counters[] = {&info.nAutonomous, &info.nAutonomousWait, &info.nTeleOp,
                                &info.nTeleOpWait, &info.nRecv,           &info.nBytesRecv,
                                &info.nSent,       &info.nBytesSent};
    // Only these two are reset, so a text that ends early leaves them 0 while the other fields
    // keep their earlier values.
    info.voltage16 = info.voltage17 = 0;
    int pos = 0;
    // Fields go by position: 0-7 the counters above, 8 USB device status, 9 last error (trimmed),
    // 10-11 voltage texts as given, 12-15 info.counters[0..3], and 16-17 millivolts via
    // ParseVoltage.
    for (int k = 0; k < 18; ++k) {
        const QString field = Token(text, QStringLiteral(";"), pos);
        if (pos < 0 && field.isEmpty())
            break;
        if (k < 8)
            *counters[k] = DecimalValue(field);
        else if (k == 8)
            info.usbDeviceStatus = field;
        else if (k == 9)
            info.lastError = field.trimmed();
        else if (k == 10)
            info.batteryVoltage = field;
        else if (k == 11)
            info.usbVoltage = field;
        else if (k < 16)
            info.counters[static_cast<size_t>(k - 12)] = DecimalValue(field);
        else if (k == 16)
            info.voltage16 = ParseVoltage(field);
        else
            info.voltage17 = ParseVoltage(field);
    }
}
}
