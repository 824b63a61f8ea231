/*
 * Tests the udisks2 drive source against a fake udisks2 served on a private dbus-daemon started
 * for each test. FakeUdisks answers object listings, property reads, and mount, unmount and
 * power-off on a thread of its own, and it notes each of the last three. insert adds a volume to
 * the fake and sends InterfacesAdded, which is how the source learns of a new stick. settled uses
 * a marker stick to learn when earlier signals have been handled. One test runs the whole program
 * against this bus, taken as its system bus, and expects a stick to be written, checked and
 * ejected.
 */
#include "tests/wificfg/Printers.h"
#include "wificfg/UDisksDriveSource.h"
#include "tests/support/Waiting.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMutex>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;
// Needed so these maps can travel inside QVariant and be registered with QtDBus in SetUp.
Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(ManagedObjects)

namespace {

const QString Service = "org.freedesktop.UDisks2";
const QString Root = "/org/freedesktop/UDisks2";
const QString Block = "org.freedesktop.UDisks2.Block";
const QString Filesystem = "org.freedesktop.UDisks2.Filesystem";
const QString Drive = "org.freedesktop.UDisks2.Drive";

// udisks2 as far as the drive source asks it: its objects, their
// properties, and mounting, unmounting and powering off, which it notes.
// It answers on a thread of its own, since the source's calls block.
class FakeUdisks : public QDBusVirtualObject {
public:
    // mountPoint is where the volume is mounted now, with empty meaning not mounted. mountsAt is
    // what a Mount call answers, and an empty mountsAt makes Mount fail.
    struct Volume {
        QString name; // sdb1
        QString label;
        QString serial;
        bool removable = true;
        bool system = false;
        QString mountPoint; // now
        QString mountsAt;   // when asked to mount
    };

    void add(const Volume& volume)
    {
        const QMutexLocker lock(&m_mutex);
        m_volumes[volume.name] = volume;
    }
    QStringList calls()
    {
        const QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    Interfaces blockInterfaces(const QString& name)
    {
        const QMutexLocker lock(&m_mutex);
        return blockLocked(m_volumes.value(name));
    }
    // drivePath adds the "Stick_" prefix that handleMessage strips again to find the volume.
    static QString blockPath(const QString& name) { return Root + "/block_devices/" + name; }
    static QString drivePath(const QString& name) { return Root + "/drives/Stick_" + name; }

    QString introspect(const QString&) const override { return {}; }
    // Takes the lock for the whole call, since add and calls run on the test's thread while this
    // runs on the service thread.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QMutexLocker lock(&m_mutex);
        const QString call = message.interface() + "." + message.member();
        // Maps either object path to the volume name: ".../drives/Stick_sdc1" gives "Stick_sdc1"
        // as its last section, then "sdc1"; ".../block_devices/sdc1" gives "sdc1" at once.
        const QString name = message.path().section('/', -1).remove("Stick_");
        QDBusMessage reply = message.createReply();
        if (call == "org.freedesktop.DBus.ObjectManager.GetManagedObjects") {
            ManagedObjects objects;
            for (const Volume& volume : std::as_const(m_volumes)) {
                objects[QDBusObjectPath(blockPath(volume.name))] = blockLocked(volume);
                objects[QDBusObjectPath(drivePath(volume.name))] = {{Drive, driveLocked(volume)}};
            }
            reply << QVariant::fromValue(objects);
        } else if (call == "org.freedesktop.DBus.Properties.GetAll") {
            // GetAll's first argument is the interface. Drive gets the drive map, and any other
            // interface gets the block object's map for it, which is empty when unknown.
            const QString interface = message.arguments().value(0).toString();
            const Volume volume = m_volumes.value(name);
            reply << (interface == Drive ? driveLocked(volume) : blockLocked(volume).value(interface));
        } else if (call == Filesystem + ".Mount") {
            m_calls << "Mount " + name;
            // The volume counts as mounted from here on, so a later Mount request for it can be
            // skipped.
            m_volumes[name].mountPoint = m_volumes[name].mountsAt;
            reply << m_volumes[name].mountsAt;
            // An empty mountsAt turns the answer into an error, whose text the source passes on in
            // its message.
            if (m_volumes[name].mountsAt.isEmpty())
                reply = message.createErrorReply("org.freedesktop.UDisks2.Error.Failed", "no file system");
        } else if (call == Filesystem + ".Unmount") {
            m_calls << "Unmount " + name;
            m_volumes[name].mountPoint.clear();
        } else if (call == Drive + ".PowerOff") {
            m_calls << "PowerOff " + name;
        } else {
            reply = message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", call);
        }
        // Replies go back on the connection the call came in on.
        connection.send(reply);
        return true;
    }

private:
    Interfaces blockLocked(const Volume& volume) const
    {
        // Each mount point is sent as bytes ending in a NUL, as udisks2 reports MountPoints.
        const QByteArrayList mounts =
            volume.mountPoint.isEmpty() ? QByteArrayList() : QByteArrayList{volume.mountPoint.toLocal8Bit() + '\0'};
        return {{Block,
                 {{"Drive", QVariant::fromValue(QDBusObjectPath(drivePath(volume.name)))},
                  {"IdLabel", volume.label},
                  {"HintSystem", volume.system},
                  {"HintIgnore", false}}},
                {Filesystem, {{"MountPoints", QVariant::fromValue(mounts)}}}};
    }
    static QVariantMap driveLocked(const Volume& volume)
    {
        return {{"Removable", volume.removable}, {"MediaRemovable", volume.removable}, {"Serial", volume.serial}};
    }

    QMutex m_mutex;
    QMap<QString, Volume> m_volumes;
    QStringList m_calls;
};

// A private message bus of this test's own, ended with it.
class UDisksDriveSourceTest : public ::testing::Test {
protected:
    // Each test gets its own dbus-daemon; it prints its address on its first line of output.
    void SetUp() override
    {
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // Without a dbus-daemon on the machine the test is skipped, not failed.
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
            GTEST_SKIP() << "no dbus-daemon here";
        address = QString::fromLatin1(daemon.readLine().trimmed());
        // Two named connections, so the source's calls really cross the bus to the fake rather
        // than staying inside one connection.
        serviceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "udisks"));
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "client"));
        ASSERT_TRUE(serviceBus->isConnected());
        ASSERT_TRUE(serviceBus->registerService(Service));
        fake = new FakeUdisks;
        // SubPath routes every object path below Root to the one virtual object.
        ASSERT_TRUE(serviceBus->registerVirtualObject(Root, fake, QDBusConnection::SubPath));
        // Moved after registering, so calls are answered while the test thread sits blocked inside
        // the source's calls.
        fake->moveToThread(&serviceThread);
        serviceThread.start();
    }
    void TearDown() override
    {
        // Unregistered first, so that no message reaches the fake once it is deleted.
        if (serviceBus)
            serviceBus->unregisterObject(Root, QDBusConnection::UnregisterTree);
        // Deleted on its own thread, which must still be running, then the thread is stopped.
        if (fake)
            QMetaObject::invokeMethod(fake, [this] { delete fake; }, Qt::BlockingQueuedConnection);
        serviceThread.quit();
        serviceThread.wait();
        serviceBus.reset();
        clientBus.reset();
        // Named connections stay known to QtDBus until disconnected; this lets the next test
        // connect under the same names afresh.
        QDBusConnection::disconnectFromBus("udisks");
        QDBusConnection::disconnectFromBus("client");
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(5000);
        }
    }
    // Adds the volume first, so the source's follow-up calls find it, then announces it as udisks2
    // does.
    void insert(const FakeUdisks::Volume& volume)
    {
        fake->add(volume);
        QDBusMessage signal =
            QDBusMessage::createSignal(Root, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded");
        signal << QVariant::fromValue(QDBusObjectPath(FakeUdisks::blockPath(volume.name)))
               << QVariant::fromValue(fake->blockInterfaces(volume.name));
        serviceBus->send(signal);
    }
    // Lets the signal arrive; bounded. False when it did not in time.
    [[nodiscard]] static bool waitFor(const std::function<bool()>& done) { return pumpUntil(done, 5000); }
    // What was told before has all been handled once a stick told after it
    // is reported: one sender, one connection, handled in order. reported
    // counts the reports of the marker (labelled "MARKER<n>").
    [[nodiscard]] bool settled(const std::function<int()>& markersReported)
    {
        // Marker n is volume "sdm<n>" labelled "MARKER<n>", removable and not mounted. Once its
        // report arrives, everything sent before it has been handled.
        const int before = markersReported();
        ++m_markers;
        insert({QStringLiteral("sdm%1").arg(m_markers), QStringLiteral("MARKER%1").arg(m_markers),
                QStringLiteral("M%1").arg(m_markers), true, false,
                "", ""});
        return waitFor([&] { return markersReported() > before; });
    }
    int m_markers = 0;

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<QDBusConnection> clientBus;
    QThread serviceThread;
    FakeUdisks* fake = nullptr; // lives on serviceThread
};

TEST_F(UDisksDriveSourceTest, ReportsRemovableVolumesMountsAndEjectsThem)
{
    // A fixed system disk and a mounted stick are already there; only the stick may be reported by
    // start.
    fake->add({"sda2", "ROOT", "DISK0", false, true, "/", ""});
    fake->add({"sdb1", "OPERATOR", "X1", true, false, "/media/root/OPERATOR", ""});
    UDisksDriveSource source(*clientBus);
    QList<RemovableDrive> there;
    QList<RemovableDrive> inserted;
    QObject::connect(&source, &RemovableDriveSource::alreadyThere,
                     [&there](const RemovableDrive& drive) { there << drive; });
    QObject::connect(&source, &RemovableDriveSource::inserted,
                     [&inserted](const RemovableDrive& drive) { inserted << drive; });
    QString error;
    ASSERT_TRUE(source.start(error)) << error.toStdString();
    ASSERT_EQ(there.size(), 1);
    EXPECT_EQ(there[0].label, "OPERATOR");
    EXPECT_EQ(there[0].serial, "X1");
    EXPECT_EQ(there[0].mountPoint, "/media/root/OPERATOR");

    insert({"sdc1", "ROBOT7", "S7", true, false, "", "/media/root/ROBOT7"});
    // Not removable, so not reported: the count of 2 is the stick plus the marker.
    insert({"sdd1", "CARD", "", false, false, "", "/media/root/CARD"}); // a fixed disk
    ASSERT_TRUE(settled([&] { return static_cast<int>(inserted.size()); }));
    ASSERT_EQ(inserted.size(), 2) << "the stick and the marker, not the fixed disk";
    // Drops the marker's report, leaving the stick alone in the list.
    inserted.removeLast();
    const RemovableDrive stick = inserted[0];
    EXPECT_EQ(stick.label, "ROBOT7");
    EXPECT_EQ(stick.serial, "S7");
    EXPECT_EQ(stick.id, FakeUdisks::blockPath("sdc1"));
    EXPECT_EQ(stick.driveId, FakeUdisks::drivePath("sdc1"));

    EXPECT_EQ(source.mount(stick, error), "/media/root/ROBOT7");
    // The first Mount set mountPoint, so the second asks nothing; calls must hold one Mount.
    EXPECT_EQ(source.mount(stick, error), "/media/root/ROBOT7"); // mounted already: not again
    EXPECT_TRUE(source.eject(stick, error)) << error.toStdString();
    EXPECT_EQ(fake->calls(), (QStringList{"Mount sdc1", "Unmount sdc1", "PowerOff sdc1"}));

    // Empty mountsAt: the fake refuses to mount it, and the source must say why.
    insert({"sde1", "RAW", "R1", true, false, "", ""});
    // Inserted holds sdc1 after the marker was removed, so a size of 2 means sde1 has arrived.
    ASSERT_TRUE(waitFor([&] { return inserted.size() >= 2; }));
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(source.mount(inserted[1], error), "");
    EXPECT_EQ(error, "cannot mount it (no file system)");
}

TEST_F(UDisksDriveSourceTest, AStickPulledAndPutBackIsReportedAgain)
{
    UDisksDriveSource source(*clientBus);
    int inserted = 0;
    int markers = 0;
    // Markers are counted apart from real sticks, so settled can wait on them without changing the
    // count under test.
    QObject::connect(&source, &RemovableDriveSource::inserted, [&inserted, &markers](const RemovableDrive& drive) {
        ++(drive.label.startsWith(QLatin1String("MARKER")) ? markers : inserted);
    });
    QString error;
    ASSERT_TRUE(source.start(error));
    const FakeUdisks::Volume stick{"sdc1", "ROBOT7", "S7", true, false, "", "/media/root/ROBOT7"};
    insert(stick);
    insert(stick); // told twice, reported once
    ASSERT_TRUE(settled([&] { return markers; }));
    EXPECT_EQ(inserted, 1) << "told twice, reported once";
    // Removing the block object is what lets the same stick be reported again once it is put back.
    QDBusMessage removed = QDBusMessage::createSignal(Root, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved");
    removed << QVariant::fromValue(QDBusObjectPath(FakeUdisks::blockPath("sdc1")))
            << QStringList{Block, Filesystem};
    serviceBus->send(removed);
    insert(stick);
    ASSERT_TRUE(settled([&] { return markers; }));
    EXPECT_EQ(inserted, 2);
}

// The whole production line as the operator runs it, with this test's bus as
// the system bus: a stick inserted is written, checked and ejected, and
// Ctrl+C ends the line with the count.
TEST_F(UDisksDriveSourceTest, TheProgramsProductionLine)
{
    QTemporaryDir stick;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("TERVANA_BIN_DIR") + "/TervoCfg",
                  {"--watch", "--ssid", "IEEE", "--auth", "WPA2-PSK", "--encryption", "AES", "--key", "password"});
    ASSERT_TRUE(program.waitForStarted(5000));
    QByteArray out;
    // Collects the program's output until text appears or 10 s pass, keeping the test's own events
    // running meanwhile.
    auto waitForOut = [&](const QByteArray& text) {
        QElapsedTimer timer;
        timer.start();
        while (!out.contains(text) && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            program.waitForReadyRead(50);
            out += program.readAllStandardOutput();
        }
        return out.contains(text);
    };
    ASSERT_TRUE(waitForOut("Ctrl+C ends.\n")) << out.data();
    // The stick mounts at a temporary folder, so the settings file can be read after the run.
    insert({"sdc1", "ROBOT7", "S7", true, false, "", stick.path()});
    ASSERT_TRUE(waitForOut("ROBOT7 S7: OK\n")) << out.data() << program.readAllStandardError().data();
    ::kill(pid_t(program.processId()), SIGINT);
    ASSERT_TRUE(program.waitForFinished(10000));
    out += program.readAllStandardOutput();
    EXPECT_TRUE(out.endsWith("ROBOT7 S7: OK\n1 sticks written\n")) << out.data();
    EXPECT_EQ(program.exitCode(), 0);
    QFile file(stick.filePath("DOZODURU/WSETTING.TXT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The written file must hold the expected key line.
    EXPECT_TRUE(file.readAll().contains(
        "Network Key (WEP/WPA Key): f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e\r\n"));
    EXPECT_EQ(fake->calls(), (QStringList{"Mount sdc1", "Unmount sdc1", "PowerOff sdc1"}));
}

TEST_F(UDisksDriveSourceTest, WithoutUdisksOnTheBusSaysSo)
{
    // No one owns the udisks2 name any more, so start must fail and say so.
    serviceBus->unregisterService(Service);
    UDisksDriveSource source(*clientBus);
    QString error;
    EXPECT_FALSE(source.start(error));
    EXPECT_TRUE(error.startsWith("udisks2 does not answer")) << error.toStdString();
}

}
