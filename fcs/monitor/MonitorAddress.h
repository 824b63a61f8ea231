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
    // 0.0.0.0 or [::]: every interface of the PC, not only the field network's.
    bool isEveryInterface() const;
    // What the socket binds: [::] takes IPv4 as well as IPv6, as 0.0.0.0
    // takes every IPv4 interface, so the two never differ by a surprise.
    QHostAddress listenAddress() const;
    // How the operator sees it: the address, or that it is every interface.
    QString describe() const;

    static MonitorAddress Parse(const QString& text, QString& error);
};
