/*
 * Finds removable volumes through udisks2 on the D-Bus system bus, and mounts, unmounts and powers
 * them off on request. start subscribes to the object manager's added and removed signals before
 * it lists the existing objects. Each volume then passes through driveOf, either from that listing
 * (reported as alreadyThere) or from a signal (reported as inserted). m_seen is shared by both
 * paths: it holds the volume objects already reported, and loses an entry when that volume's
 * Filesystem interface is removed. Every bus call blocks for up to a minute.
 */
#include "wificfg/UDisksDriveSource.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

// The nested maps must be known to Qt's meta-type system, and registered with D-Bus in the
// constructor, before qdbus_cast can demarshal them.
Q_DECLARE_METATYPE(UDisksDriveSource::Interfaces)
using ManagedObjects = QMap<QDBusObjectPath, UDisksDriveSource::Interfaces>;
Q_DECLARE_METATYPE(ManagedObjects)

namespace {

const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString ManagerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString ObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString Block = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString Filesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString Drive = QStringLiteral("org.freedesktop.UDisks2.Drive");
// Mounting and powering off can take a while on a slow stick.
constexpr int CallTimeoutMs = 60000;

// Compound D-Bus values arrive wrapped in a QDBusArgument that must be demarshalled; simple ones
// already hold the wanted type.
template <typename T>
T fromDBus(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

// udisks gives mount points as NUL-terminated byte strings.
QString firstMountPoint(const QVariant& value)
{
    const QByteArrayList points = fromDBus<QByteArrayList>(value);
    if (points.isEmpty())
        return {};
    // Only the first mount point is used: "/media/s/KEY\0" becomes "/media/s/KEY", and a volume
    // with no mount point gives an empty string.
    QByteArray point = points.first();
    if (point.endsWith('\0'))
        point.chop(1);
    return QString::fromLocal8Bit(point);
}

QString errorText(const QDBusMessage& reply)
{
    // Some error replies carry only a name, so the name is the fallback when the message is empty.
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

}

UDisksDriveSource::UDisksDriveSource(QObject* parent) : UDisksDriveSource(QDBusConnection::systemBus(), parent)
{
}

UDisksDriveSource::UDisksDriveSource(const QDBusConnection& bus, QObject* parent)
    : RemovableDriveSource(parent), m_bus(bus)
{
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
}

bool UDisksDriveSource::start(QString& error)
{
    if (!m_bus.isConnected()) {
        error = QStringLiteral("no system bus to ask udisks2 for drives (%1)").arg(m_bus.lastError().message());
        return false;
    }
    // Listen first, so no drive inserted meanwhile is missed; m_seen keeps
    // a drive from being reported twice.
    if (!m_bus.connect(Service, ManagerPath, ObjectManager, QStringLiteral("InterfacesAdded"), this,
                       SLOT(interfacesAdded(QDBusMessage)))) {
        error = QStringLiteral("cannot listen to udisks2 (%1)").arg(m_bus.lastError().message());
        return false;
    }
    // A stick pulled and put back comes back under the same name.
    m_bus.connect(Service, ManagerPath, ObjectManager, QStringLiteral("InterfacesRemoved"), this,
                  SLOT(interfacesRemoved(QDBusMessage)));
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(Service, ManagerPath, ObjectManager, QStringLiteral("GetManagedObjects")),
        QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        error = QStringLiteral("udisks2 does not answer (%1); is the udisks2 package installed?")
                    .arg(errorText(reply));
        return false;
    }
    const ManagedObjects objects = fromDBus<ManagedObjects>(reply.arguments().first());
    // The keys are turned into plain path strings, so that driveOf can find a volume's drive
    // object among the listed ones without asking the bus again.
    QMap<QString, Interfaces> known;
    for (auto it = objects.begin(); it != objects.end(); ++it)
        known.insert(it.key().path(), it.value());
    for (auto it = known.begin(); it != known.end(); ++it) {
        if (const auto drive = driveOf(it.key(), it.value(), known))
            emit alreadyThere(*drive);
    }
    return true;
}

void UDisksDriveSource::interfacesAdded(const QDBusMessage& message)
{
    if (message.arguments().size() < 2)
        return;
    const QString object = fromDBus<QDBusObjectPath>(message.arguments().at(0)).path();
    const Interfaces interfaces = fromDBus<Interfaces>(message.arguments().at(1));
    if (const auto drive = driveOf(object, interfaces, {}))
        emit inserted(*drive);
}

void UDisksDriveSource::interfacesRemoved(const QDBusMessage& message)
{
    if (message.arguments().size() < 2)
        return;
    const QString object = fromDBus<QDBusObjectPath>(message.arguments().at(0)).path();
    if (fromDBus<QStringList>(message.arguments().at(1)).contains(Filesystem))
        m_seen.remove(object);
}

std::optional<RemovableDrive> UDisksDriveSource::driveOf(const QString& object, const Interfaces& interfaces,
                                                         const QMap<QString, Interfaces>& known)
{
    if (!interfaces.contains(Filesystem) || m_seen.contains(object))
        return std::nullopt;
    // A signal may leave out the Block interface, and then its properties are fetched. A failed
    // fetch gives an empty map, which leads to the volume being rejected, because its Drive path
    // is then empty.
    QVariantMap block = interfaces.value(Block);
    if (block.isEmpty())
        block = properties(object, Block);
    if (block.value(QStringLiteral("HintSystem")).toBool() || block.value(QStringLiteral("HintIgnore")).toBool())
        return std::nullopt;
    const QString driveObject = fromDBus<QDBusObjectPath>(block.value(QStringLiteral("Drive"))).path();
    // "/" is the D-Bus path that names no object.
    if (driveObject.isEmpty() || driveObject == QLatin1String("/"))
        return std::nullopt;
    // From start, the drive's properties come from the listing. From a signal, known is empty, so
    // they are always fetched.
    QVariantMap drive = known.value(driveObject).value(Drive);
    if (drive.isEmpty())
        drive = properties(driveObject, Drive);
    // Either flag is enough for the drive to count as removable.
    if (!drive.value(QStringLiteral("Removable")).toBool() && !drive.value(QStringLiteral("MediaRemovable")).toBool())
        return std::nullopt;
    // The volume is marked before it is returned, so a volume found in both the listing and a
    // signal is reported once.
    m_seen.insert(object);
    RemovableDrive found;
    found.id = object;
    found.driveId = driveObject;
    found.label = block.value(QStringLiteral("IdLabel")).toString();
    found.serial = drive.value(QStringLiteral("Serial")).toString();
    // The mount point is taken from the interfaces in hand, so it is empty for a volume not yet
    // mounted; mount() asks again.
    found.mountPoint = firstMountPoint(interfaces.value(Filesystem).value(QStringLiteral("MountPoints")));
    return found;
}

QVariantMap UDisksDriveSource::properties(const QString& object, const QString& interface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, object, Properties, QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return fromDBus<QVariantMap>(reply.arguments().first());
}

QString UDisksDriveSource::mountPointOf(const QString& object)
{
    return firstMountPoint(properties(object, Filesystem).value(QStringLiteral("MountPoints")));
}

QString UDisksDriveSource::mount(const RemovableDrive& drive, QString& error)
{
    // A volume that is already mounted is used where it is, with no Mount call.
    const QString mounted = mountPointOf(drive.id);
    if (!mounted.isEmpty())
        return mounted;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, drive.id, Filesystem, QStringLiteral("Mount"));
    // An empty options map is sent. On success, the reply's first argument is the new mount path.
    call << QVariantMap();
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        return reply.arguments().first().toString();
    // Mounted by someone else meanwhile (a desktop's automounter) is fine.
    const QString late = mountPointOf(drive.id);
    if (late.isEmpty())
        error = QStringLiteral("cannot mount it (%1)").arg(errorText(reply));
    return late;
}

bool UDisksDriveSource::eject(const RemovableDrive& drive, QString& error)
{
    QDBusMessage unmount = QDBusMessage::createMethodCall(Service, drive.id, Filesystem, QStringLiteral("Unmount"));
    unmount << QVariantMap();
    QDBusMessage reply = m_bus.call(unmount, QDBus::Block, CallTimeoutMs);
    // An unmount error counts only if the volume still has a mount point afterwards, so a volume
    // that is already unmounted goes on to power-off.
    if (reply.type() != QDBusMessage::ReplyMessage && !mountPointOf(drive.id).isEmpty()) {
        error = QStringLiteral("cannot unmount it (%1)").arg(errorText(reply));
        return false;
    }
    // Power-off is sent to the drive object, not to the volume, so driveId must hold the drive's
    // path.
    QDBusMessage powerOff = QDBusMessage::createMethodCall(Service, drive.driveId, Drive, QStringLiteral("PowerOff"));
    powerOff << QVariantMap();
    reply = m_bus.call(powerOff, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error = QStringLiteral("unmounted, but cannot power it off (%1)").arg(errorText(reply));
        return false;
    }
    return true;
}
