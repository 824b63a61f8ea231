#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A simulated field in private network namespaces, for tests that need real
// broadcasts. Nothing of it touches the machine's own interfaces.
//
// The test process itself becomes the field PC: its main calls
// NetnsField::EnterPrivateNetwork() before any thread starts (link
// tests/support/NetnsMain.cpp into the test binary for that), which moves it
// into a network namespace of its own. A field then adds, inside that
// namespace, a bridge "tvbr0" with the PC's address 10.77.0.1/24, and per robot
// i a namespace "tervana-<pid>-r<i>" joined to the bridge by a veth pair
// ("tvpc<i>" on the PC side, "eth0" in the robot's namespace) with the address
// 10.77.0.(11 + i)/24 and a default route through it. The robots' namespaces
// and the simulators in them are removed by the destructor; ones left behind
// by a killed test run are removed by the next field.
//
//   QString why;
//   if (!NetnsField::Available(why))
//       GTEST_SKIP() << why;
//   NetnsField field(4);
//   ASSERT_TRUE(field.ok()) << field.error().toStdString();
//   ASSERT_TRUE(field.StartRobot(0, {"--name", "NXT1001"}));
//   // discovery with default options now listens on 10.77.0.1 and hears the
//   // sims' broadcasts; field.robotAddress(0) is "10.77.0.11".
//
// Each robot runs tervana-sim (from TERVANA_BIN_DIR) with --address
// robotAddress(i), --discovery-address 0.0.0.0 (so it hears the PC's
// broadcast requests), --announce-interval 1000 and --wire-log
// wireLogPath(i); extra arguments follow and may repeat any of these (the
// last one counts). The sims end with the test process at the latest. One
// field at a time per process (the bridge has a fixed name).
class NetnsField {
public:
    // Call first in main, before any thread exists. Later calls return the
    // first result.
    static bool EnterPrivateNetwork();
    // Whether fields can be built here; why not otherwise (not root, no "ip",
    // no private namespace, no tervana-sim).
    static bool Available(QString& why);

    explicit NetnsField(int robots);
    ~NetnsField();
    NetnsField(const NetnsField&) = delete;
    NetnsField& operator=(const NetnsField&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    int robotCount() const { return static_cast<int>(m_robots.size()); }
    static QString pcAddress() { return QStringLiteral("10.77.0.1"); }
    static QString robotAddress(int i) { return QStringLiteral("10.77.0.%1").arg(11 + i); }
    QString robotNamespace(int i) const;
    QString wireLogPath(int i) const;
    // The file robot i's simulator reads its faults from when SwitchFaults signals it.
    QString controlPath(int i) const;

    // Starts robot i's simulator and waits (bounded) until it serves; false
    // with error() set when it does not. A running one is stopped first.
    bool StartRobot(int i, const QStringList& extraArguments = {});
    // SIGTERM and wait; StopRobot of a stopped robot does nothing.
    void StopRobot(int i);
    // SIGKILL: the module vanishes without a word.
    void KillRobot(int i);
    bool IsRunning(int i) const;
    // What the simulator printed so far.
    QString RobotOutput(int i);
    // Switches robot i's faults while it runs (tervana-sim's fault kinds,
    // blank separated; empty clears them) and waits, bounded, until it says so.
    bool SwitchFaults(int i, const QString& kinds);
    // The robot's cable: the PC side of its veth pair down or up.
    bool SetLinkUp(int i, bool up);

    // Runs "ip" with the arguments, bounded; true on exit code 0, else the
    // reason is in ipError().
    bool Ip(const QStringList& arguments);
    QString ipError() const { return m_ipError; }

private:
    struct Robot {
        QString ns;
        std::unique_ptr<QProcess> sim;
        QString output;
    };

    void RemoveStaleNamespaces();
    void Build(int robots);

    QTemporaryDir m_dir;
    std::vector<Robot> m_robots;
    QString m_error;
    QString m_ipError;
};
