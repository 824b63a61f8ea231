/*
 * Serves the module's HTTP pages from a GET target. These are an exclusive-use claim, each
 * client's last claim result, a one-line device record, an eighteen-field terse status and a PNG
 * logo. ExclusiveUse is the only writer of m_holder and m_lastResult, which the other pages read.
 * Message and battery numbers come from the shared ModuleCounters, which the control port's thread
 * updates. The wire log, when set, gets a note for each claim.
 */
#include "tools/tervana-sim/ModuleWebPages.h"

#include "tools/tervana-sim/WireLog.h"

#include <QBuffer>
#include <QImage>
#include <QList>

namespace {
QByteArray quoted(const char* key, const QString& value)
{
    // Builds "key":"value" with no escaping; characters outside Latin-1 come out as '?'.
    return QByteArray("\"") + key + "\":\"" + value.toLatin1() + "\"";
}

QByteArray quoted(const char* key, int value)
{
    // Numbers are quoted too: ("nRecv", 42) gives "nRecv":"42".
    return quoted(key, QString::number(value));
}

QByteArray network(const char* key, const char* ssid, const char* encryption)
{
    // Gives a nested object such as "primaryNetwork":{"ssid":"FIELD","encryption":"WPA2"}.
    return QByteArray("\"") + key + "\":{" + quoted("ssid", QString::fromLatin1(ssid)) + ","
           + quoted("encryption", QString::fromLatin1(encryption)) + "}";
}

WebReply text(QByteArray body, int status = 200)
{
    WebReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}
}

ModuleWebPages::ModuleWebPages(WebPagesConfig config, const ModuleCounters& counters)
    : m_config(std::move(config)), m_counters(counters), m_holder(m_config.heldBy)
{
    // A configured logo is served as given, without checking that it is a PNG.
    m_logo = m_config.logo.isEmpty() ? DrawDefaultLogo(m_config.name) : m_config.logo;
}

QByteArray ModuleWebPages::DrawDefaultLogo(const QString& name)
{
    // Four bands in colours taken from the name, so robots tell apart.
    const size_t seed = qHash(name);
    QImage image(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        const size_t band = static_cast<size_t>(y / 8);
        // Each 8-row band takes the seed shifted 6 bits further, so band 3 draws on bits from 18
        // up.
        const size_t h = seed >> (band * 6);
        // The channels read 6-bit windows offset by 2 bits. Each is 40 plus 3 times 0..63, so
        // 40..229, never black or white; a window of 0x3F gives 229.
        const QRgb colour = qRgb(static_cast<int>(40 + (h & 0x3F) * 3), static_cast<int>(40 + ((h >> 2) & 0x3F) * 3),
                                 static_cast<int>(40 + ((h >> 4) & 0x3F) * 3));
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, (x + y) % 16 < 2 ? qRgb(255, 255, 255) : colour);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray ModuleWebPages::QueryDecode(QByteArrayView text)
{
    // A non-hex digit gives -1, so a malformed escape is copied literally.
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
                   && hexValue(text[i + 2]) >= 0) {
            // "%4a" gives 4*16+10 = 74. A '%' with fewer than two characters after it stays as it
            // is.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

WebReply ModuleWebPages::Get(const QByteArray& target, const QString& client)
{
    // The counter is raised before routing, so 404 replies count as well.
    ++m_pagesServed;
    // The query starts after the first '?'; "/nxt/team.gif?v=2" routes as "/nxt/team.gif".
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    if (path == "/tervana/exclusiveUse.cgi")
        return ExclusiveUse(query, client);
    if (path == "/tervana/TERVANALastErrorByIP.htm") {
        const auto last = m_lastResult.find(client);
        // A client that never asked gets an empty body with status 200.
        return text(last == m_lastResult.end() ? QByteArray() : last->second);
    }
    if (path == "/tervana/TERVANADeviceInfo.htm")
        return text(DevicePage(client));
    if (path == "/tervana/TERVANAPartialInfoTerse.htm")
        return text(PartialInfo());
    if (path == "/nxt/team.gif") {
        WebReply reply = text(m_logo);
        reply.contentType = "image/png";
        return reply;
    }
    return text("Not Found", 404);
}

WebReply ModuleWebPages::ExclusiveUse(const QByteArray& query, const QString& client)
{
    bool hasPassword = false, force = false;
    QByteArray password;
    // For "acquire=pa%20ss&force" the password is "pa ss" and force is set. A later acquire=
    // replaces an earlier one, "force" must match exactly, and other parts are ignored.
    for (const QByteArray& part : query.split('&')) {
        if (part.startsWith("acquire=")) {
            hasPassword = true;
            password = QueryDecode(QByteArrayView(part).sliced(8));
        } else if (part == "force") {
            force = true;
        }
    }
    // The password is checked first, so a wrong one never shows the holder. A holder that is
    // another client blocks unless force is given. An empty holder, the same client or force makes
    // the caller the holder.
    QByteArray result;
    if (!hasPassword || password != m_config.password)
        result = kInvalidPassword;
    else if (!m_holder.isEmpty() && m_holder != client && !force)
        result = QByteArray(kHeldBy) + m_holder.toLatin1();
    else {
        // Force takes the module from another holder without telling it.
        m_holder = client;
        result = kAcquired;
    }
    // Each client keeps only its latest result, and the LastErrorByIP page returns it.
    m_lastResult[client] = result;
    if (m_wireLog)
        m_wireLog->Note(QStringLiteral("exclusive use asked by %1: %2").arg(client, QString::fromLatin1(result)));
    return text(result);
}

QByteArray ModuleWebPages::DevicePage(const QString& client) const
{
    const ModuleCounters& counters = shown();
    // One line of quoted keys and values: the program reads the first line only.
    const QList<QByteArray> fields = {
        quoted("status", m_holder.isEmpty() ? QStringLiteral("Available") : QStringLiteral("In Use")),
        quoted("version", m_config.version),
        quoted("hostname", m_config.name),
        quoted("dhcpchecked", QStringLiteral("checked")),
        quoted("ip", m_config.address),
        quoted("gw", QStringLiteral("0.0.0.0")),
        quoted("subnet", QStringLiteral("255.255.255.0")),
        quoted("dns1", QString()),
        quoted("dns2", QString()),
        quoted("mac", QStringLiteral("00:16:53:0A:0B:0C")),
        quoted("activeNetwork", QStringLiteral("primary")),
        network("primaryNetwork", "FIELD", "WPA2"),
        network("secondaryNetwork", "PITS", "WPA"),
        network("otherNetwork", "", "None"),
        quoted("connections_from", m_holder),
        QByteArray("\"messageStats\":{")
            + quoted("nAutonomous", counters.nAutonomous) + "," + quoted("nAutonomousWait", counters.nAutonomousWait)
            + "," + quoted("nTeleOp", counters.nTeleOp) + "," + quoted("nTeleOpWait", counters.nTeleOpWait)
            + "," + quoted("nRecv", counters.nRecv) + "," + quoted("nBytesRecv", counters.nBytesRecv) + ","
            + quoted("nSent", counters.nSent) + "," + quoted("nBytesSent", counters.nBytesSent) + "}",
        quoted("usbDeviceStatus", QStringLiteral("NXT Attached")),
        quoted("lastError", m_config.lastError),
        quoted("BatteryVoltage", m_config.batteryVoltage),
        quoted("USBVoltage", m_config.usbVoltage),
        quoted("client_ip", client),
    };
    // Fields are joined with commas, with no surrounding braces, all on one line.
    return fields.join(',');
}

QByteArray ModuleWebPages::PartialInfo() const
{
    const ModuleCounters& counters = shown();
    // Eighteen fields. An empty field would shift the later ones for the
    // reader, so a missing error is a blank, which the reader trims away.
    QList<QByteArray> fields;
    // The eight message counters come first, in this fixed order.
    for (int n : {counters.nAutonomous.load(), counters.nAutonomousWait.load(), counters.nTeleOp.load(),
                  counters.nTeleOpWait.load(), counters.nRecv.load(), counters.nBytesRecv.load(),
                  counters.nSent.load(), counters.nBytesSent.load()})
        fields << QByteArray::number(n);
    // An empty lastError becomes one space, so that field is never empty.
    fields << "NXT Attached" << (m_config.lastError.isEmpty() ? QByteArray(" ") : m_config.lastError.toLatin1())
           << m_config.batteryVoltage.toLatin1() << m_config.usbVoltage.toLatin1();
    // The brick's battery readings by band, then the lowest and the highest.
    for (int n : {counters.nxtCritical.load(), counters.nxtError.load(), counters.nxtWarning.load(),
                  counters.nxtSafe.load()})
        fields << QByteArray::number(n);
    // Millivolts are shown as volts with three decimals: 7005 gives "7.005", and 0 (no reading
    // yet) gives "0.000".
    for (int mv : {counters.nxtMinMv.load(), counters.nxtMaxMv.load()})
        fields << QByteArray::number(mv / 1000) + '.' + QByteArray::number(mv % 1000).rightJustified(3, '0');
    // The fields are joined with semicolons: 8 counters, 4 texts, 4 bands and 2 extremes, 18 in
    // all.
    return fields.join(';');
}
