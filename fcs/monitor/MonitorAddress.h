#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

// Where the field monitor listens: "ADDR:PORT", an IPv4 address or an IPv6
// one in brackets ("[::1]:8088"). Parse leaves error empty on success.
struct MonitorAddress {
    QHostAddress address;
    quint16 port = 0;

    bool isValid() const { return !address.isNull() && port != 0; }
    QString toString() const;

    static MonitorAddress Parse(const QString& text, QString& error);
};
