#pragma once

#include "wificfg/RemovableDriveSource.h"

#include <QDBusConnection>
#include <QMap>
#include <QSet>
#include <QVariantMap>
#include <optional>

class QDBusMessage;

// Removable drives from udisks2 on the system bus: a volume with a file
// system on a drive that udisks calls removable, and not a system volume.
class UDisksDriveSource : public RemovableDriveSource {
    Q_OBJECT

public:
    // On the system bus; tests give a bus of their own.
    explicit UDisksDriveSource(QObject* parent = nullptr);
    explicit UDisksDriveSource(const QDBusConnection& bus, QObject* parent = nullptr);

    bool start(QString& error) override;
    QString mount(const RemovableDrive& drive, QString& error) override;
    bool eject(const RemovableDrive& drive, QString& error) override;

    using Interfaces = QMap<QString, QVariantMap>;

private slots:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);

private:
    std::optional<RemovableDrive> driveOf(const QString& object, const Interfaces& interfaces,
                                          const QMap<QString, Interfaces>& known);
    QVariantMap properties(const QString& object, const QString& interface);
    QString mountPointOf(const QString& object);

    QDBusConnection m_bus;
    QSet<QString> m_seen;
};
