/*
 * Parses, formats and describes the field monitor's listen address. Parse splits the text at its
 * last colon and accepts only a dotted IPv4 host or a bracketed IPv6 host, with a port from 1 to
 * 65535; on failure it fills error with the reason and returns an empty address. toString puts an
 * IPv6 address back in brackets, so its text parses again.
 */
#include "fcs/monitor/MonitorAddress.h"

QString MonitorAddress::toString() const
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

bool MonitorAddress::isEveryInterface() const
{
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6);
}

QHostAddress MonitorAddress::listenAddress() const
{
    // AnyIPv6 becomes QHostAddress::Any, which binds both families; any other address is bound as
    // given.
    return address == QHostAddress(QHostAddress::AnyIPv6) ? QHostAddress(QHostAddress::Any) : address;
}

QString MonitorAddress::describe() const
{
    if (isEveryInterface())
        return QStringLiteral("%1 (every interface, not only the field network)").arg(toString());
    return toString();
}

MonitorAddress MonitorAddress::Parse(const QString& text, QString& error)
{
    error.clear();
    const QString trimmed = text.trimmed();
    // The last colon, so "[::1]:8088" splits into "[::1]" and "8088".
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    // colon <= 0 rejects both a text with no colon and one that starts with a colon, which leaves
    // no host.
    if (colon <= 0) {
        error = QStringLiteral("\"%1\" is not ADDRESS:PORT").arg(trimmed);
        return {};
    }
    QString host = trimmed.left(colon);
    const QString portText = trimmed.mid(colon + 1);
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed)
        host = host.mid(1, host.size() - 2);

    MonitorAddress out;
    // Only dotted IPv4 or bracketed IPv6: a name would need a look-up, and a
    // bare IPv6 address cannot be told apart from its port.
    if (!out.address.setAddress(host)
        || (out.address.protocol() == QAbstractSocket::IPv6Protocol) != bracketed
        || (!bracketed && host.count(QLatin1Char('.')) != 3)) {
        error = QStringLiteral("\"%1\" is not an IPv4 address or a bracketed IPv6 address").arg(host);
        return {};
    }
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        error = QStringLiteral("\"%1\" is not a port from 1 to 65535").arg(portText);
        return {};
    }
    out.port = static_cast<quint16>(port);
    return out;
}
