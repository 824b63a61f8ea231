// Pads with a controller mapping, as virtual sticks: every mapped control
// lands on the byte and bit the drivers' programs expect; a stick without a
// mapping keeps its raw order.
#include "fcs/joystick/ControllerMappingsFile.h"
#include "fcs/joystick/MappedPad.h"
#include "tests/joystick/JoystickFixture.h"
#include <QTemporaryDir>

#include <QDir>
#include <QFile>
#include <array>
#include <cstdlib>
#include <string>

namespace {

// A pad in XInput mode as the system numbers it: axes 0 LX, 1 LY, 2 LT,
// 3 RX, 4 RY, 5 RT (triggers resting at -32768); buttons 0 A, 1 B, 2 X, 3 Y,
// 4 LB, 5 RB, 6 Back, 7 Start, 8 Guide, 9 LS, 10 RS; the D-pad on hat 0.
const char* const kXInputMapping =
    "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,guide:b8,"
    "leftstick:b9,rightstick:b10,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"
    "leftx:a0,lefty:a1,lefttrigger:a2,rightx:a3,righty:a4,righttrigger:a5,";

// The same kind of pad in DirectInput mode: axes 0 LX, 1 LY, 2 RX, 3 RY;
// buttons 0 X, 1 A, 2 B, 3 Y, 4 LB, 5 RB, 6 LT, 7 RT, 8 Back, 9 Start, 10 LS,
// 11 RS; the D-pad on hat 0.
const char* const kDirectInputMapping =
    "a:b1,b:b2,x:b0,y:b3,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,"
    "back:b8,start:b9,leftstick:b10,rightstick:b11,dpup:h0.1,dpright:h0.2,dpdown:h0.4,"
    "dpleft:h0.8,leftx:a0,lefty:a1,rightx:a2,righty:a3,";

// Builds a virtual pad with six axes, eleven buttons and one hat; passing nullptr leaves the
// mapping string empty and switches to product 0x0361, so the unmapped pad and the mapped one are
// never the same model.
VirtualStickModel xinputPad(const char* mapping)
{
    VirtualStickModel model;
    model.vendor = 0x1209;
    model.product = mapping ? 0x0360 : 0x0361; // a model of its own, so the mapping is its alone
    model.name = "Test Pad";
    model.axes = 6;
    model.buttons = 11;
    model.hats = 1;
    model.mapping = mapping ? mapping : "";
    return model;
}

// x1, y1, x2, y2, buttons, buttonsHigh, hat, active.
using Bytes = std::array<int, 8>;

// Flattens a reading into the Bytes order so EXPECT_EQ compares and prints the whole record at
// once.
Bytes bytesOf(const JoystickState& s)
{
    return {s.x1, s.y1, s.x2, s.y2, s.buttons, s.buttonsHigh, s.hat, s.active};
}

// Centred sticks, no buttons, hat 255 for no direction and active 0: what a pad at rest reads as.
constexpr Bytes kRest{0, 0, 0, 0, 0, 0, 255, 0};

// The rest record with one byte replaced and the active flag set as given; for example, with(4,
// 0x40, true) is {0, 0, 0, 0, 0x40, 0, 255, 1}.
Bytes with(int index, int value, bool active)
{
    Bytes b = kRest;
    b[static_cast<size_t>(index)] = value;
    b[7] = active ? 1 : 0;
    return b;
}

// One control of the virtual pad, moved or pressed.
struct Control {
    // Kind selects the rig call in apply; for Button the value is ignored and the button is always
    // pressed.
    enum Kind { Axis, Button, Hat } kind;
    int number;
    int value; // axis value, or an SDL hat value
};

}

// Each check starts pad n from rest, changes one control and polls, so a row's bytes show that
// control alone and do not depend on earlier rows.
class MappedPadRead : public JoystickFixture {
protected:
    // Sticks and buttons released, triggers let go.
    void rest(int n)
    {
        // Axes 2 and 5 are the triggers, resting at -32768; at 0 they would be more than a quarter
        // pulled and read as pressed.
        for (int a = 0; a < 6; ++a)
            rig.axis(n, a, (a == 2 || a == 5) ? -32768 : 0);
        for (int b = 0; b < 11; ++b)
            rig.button(n, b, false);
        rig.hat(n, SDL_HAT_CENTERED);
    }
    void apply(int n, const Control& c)
    {
        switch (c.kind) {
        case Control::Axis: rig.axis(n, c.number, static_cast<Sint16>(c.value)); break;
        case Control::Button: rig.button(n, c.number, true); break;
        case Control::Hat: rig.hat(n, static_cast<Uint8>(c.value)); break;
        }
    }
    // Besides the bytes, checks that the poll marked the stick JS_READ, so a row cannot pass on a
    // record that was never read.
    Bytes readAfter(int n, const Control& c)
    {
        rest(n);
        apply(n, c);
        manager->PollAll();
        EXPECT_EQ(manager->GetState(n).status, JS_READ);
        return bytesOf(manager->GetState(n));
    }
};

TEST_F(MappedPadRead, EveryMappedControlLandsOnItsByteAndBit)
{
    ASSERT_GE(rig.plug(xinputPad(kXInputMapping)), 0) << SDL_GetError();
    manager->Enumerate();
    // Enumerate must follow the plug, or the manager neither sees the stick nor picks up its
    // mapping.
    ASSERT_TRUE(manager->IsMapped(0));
    EXPECT_EQ(manager->GetMappingName(0), QStringLiteral("Test Pad"));

    rest(0);
    manager->PollAll();
    EXPECT_EQ(bytesOf(manager->GetState(0)), kRest) << "triggers at rest are released";

    // Left stick to x1 and y1, right stick to x2 and y2, the triggers to bits 0x40 and 0x80 of
    // buttons, and X, A, B, Y to bits 1 to 8 in that order. Back, Start and the stick presses go
    // to buttonsHigh, Guide is dropped, and the D-pad gives 0 to 7 clockwise from up. A trigger
    // counts past a quarter of its travel, which is above -16384, so -12000 presses it and -20000
    // does not. Half deflection, 16384, gives 64 and leaves active at 0.
    const struct {
        const char* what;
        Control control;
        Bytes expected;
    } table[] = {
        {"left stick right", {Control::Axis, 0, 32767}, with(0, 127, true)},
        {"left stick left", {Control::Axis, 0, -32768}, with(0, -127, true)},
        {"left stick up", {Control::Axis, 1, -32768}, with(1, -127, true)},
        {"left stick down", {Control::Axis, 1, 32767}, with(1, 127, true)},
        {"right stick right", {Control::Axis, 3, 32767}, with(2, 127, true)},
        {"right stick left", {Control::Axis, 3, -32768}, with(2, -127, true)},
        {"right stick up", {Control::Axis, 4, -32768}, with(3, -127, true)},
        {"right stick down", {Control::Axis, 4, 32767}, with(3, 127, true)},
        {"right stick a little", {Control::Axis, 3, 16384}, with(2, 64, false)},
        {"left trigger pulled", {Control::Axis, 2, 32767}, with(4, 0x40, true)},
        {"right trigger pulled", {Control::Axis, 5, 32767}, with(4, 0x80, true)},
        {"left trigger past a quarter", {Control::Axis, 2, -12000}, with(4, 0x40, true)},
        {"left trigger short of a quarter", {Control::Axis, 2, -20000}, kRest},
        {"X is button 1", {Control::Button, 2, 1}, with(4, 0x01, true)},
        {"A is button 2", {Control::Button, 0, 1}, with(4, 0x02, true)},
        {"B is button 3", {Control::Button, 1, 1}, with(4, 0x04, true)},
        {"Y is button 4", {Control::Button, 3, 1}, with(4, 0x08, true)},
        {"left shoulder is button 5", {Control::Button, 4, 1}, with(4, 0x10, true)},
        {"right shoulder is button 6", {Control::Button, 5, 1}, with(4, 0x20, true)},
        {"Back is button 9", {Control::Button, 6, 1}, with(5, 0x01, true)},
        {"Start is button 10", {Control::Button, 7, 1}, with(5, 0x02, true)},
        {"left stick pressed is button 11", {Control::Button, 9, 1}, with(5, 0x04, true)},
        {"right stick pressed is button 12", {Control::Button, 10, 1}, with(5, 0x08, true)},
        {"Guide is not carried", {Control::Button, 8, 1}, kRest},
        {"D-pad up", {Control::Hat, 0, SDL_HAT_UP}, with(6, 0, false)},
        {"D-pad up right", {Control::Hat, 0, SDL_HAT_RIGHTUP}, with(6, 1, false)},
        {"D-pad right", {Control::Hat, 0, SDL_HAT_RIGHT}, with(6, 2, false)},
        {"D-pad down right", {Control::Hat, 0, SDL_HAT_RIGHTDOWN}, with(6, 3, false)},
        {"D-pad down", {Control::Hat, 0, SDL_HAT_DOWN}, with(6, 4, false)},
        {"D-pad down left", {Control::Hat, 0, SDL_HAT_LEFTDOWN}, with(6, 5, false)},
        {"D-pad left", {Control::Hat, 0, SDL_HAT_LEFT}, with(6, 6, false)},
        {"D-pad up left", {Control::Hat, 0, SDL_HAT_LEFTUP}, with(6, 7, false)},
    };
    for (const auto& row : table)
        EXPECT_EQ(readAfter(0, row.control), row.expected) << row.what;
}

TEST_F(MappedPadRead, WithoutAMappingThePadKeepsItsRawOrder)
{
    // No mapping string, so the manager reads the pad by raw numbers and still reports the
    // device's own name.
    ASSERT_GE(rig.plug(xinputPad(nullptr)), 0) << SDL_GetError();
    manager->Enumerate();
    EXPECT_FALSE(manager->IsMapped(0));
    EXPECT_EQ(manager->GetMappingName(0), QString());
    EXPECT_EQ(manager->GetJoystickName(0), QStringLiteral("Test Pad"));

    // Axis 2 (the left trigger) is x2 and axis 3 (right stick X) is y2; the
    // buttons go by number.
    const struct {
        const char* what;
        Control control;
        Bytes expected;
    } table[] = {
        {"axis 0", {Control::Axis, 0, 32767}, with(0, 127, true)},
        {"axis 2 at rest", {Control::Axis, 2, -32768}, with(2, -127, true)},
        {"axis 3", {Control::Axis, 3, 32767}, with(3, 127, true)},
        {"axis 4 is not read", {Control::Axis, 4, 32767}, kRest},
        {"button 0 is button 1", {Control::Button, 0, 1}, with(4, 0x01, true)},
        {"button 8 is button 9", {Control::Button, 8, 1}, with(5, 0x01, true)},
        {"hat", {Control::Hat, 0, SDL_HAT_LEFT}, with(6, 6, false)},
    };
    // Unlike rest(), every axis goes to 0, triggers included: without a mapping axis 2 is an
    // ordinary axis, so -32768 reads as -127 on x2. Only the first four axes are carried, so axis
    // 4 changes nothing.
    for (const auto& row : table) {
        for (int a = 0; a < 6; ++a)
            rig.axis(0, a, 0);
        for (int b = 0; b < 11; ++b)
            rig.button(0, b, false);
        rig.hat(0, SDL_HAT_CENTERED);
        apply(0, row.control);
        manager->PollAll();
        EXPECT_EQ(bytesOf(manager->GetState(0)), row.expected) << row.what;
    }
}

// In this layout the raw numbering already matches the mapped bytes: X is b0, A b1, B b2, Y b3,
// and the triggers are buttons 7 and 8, bits 0x40 and 0x80. So a mapped copy and an unmapped copy
// of the pad must give equal bytes for every control.
TEST_F(MappedPadRead, ADirectInputPadGivesTheSameBytesMappedOrNot)
{
    VirtualStickModel mapped;
    mapped.product = 0x0216;
    mapped.name = "Dual Pad";
    mapped.axes = 4;
    mapped.buttons = 12;
    mapped.mapping = kDirectInputMapping;
    VirtualStickModel raw = mapped;
    raw.product = 0x0217;
    raw.mapping.clear();
    ASSERT_GE(rig.plug(mapped), 0) << SDL_GetError();
    ASSERT_GE(rig.plug(raw), 0) << SDL_GetError();
    manager->Enumerate();
    ASSERT_TRUE(manager->IsMapped(0));
    ASSERT_FALSE(manager->IsMapped(1));

    // Each axis at both ends and at ±20000, every button, and each of the eight hat directions.
    std::vector<Control> controls;
    for (int a = 0; a < 4; ++a) {
        for (int v : {-32768, -20000, 20000, 32767})
            controls.push_back({Control::Axis, a, v});
    }
    for (int b = 0; b < 12; ++b)
        controls.push_back({Control::Button, b, 1});
    for (Uint8 h : {SDL_HAT_UP, SDL_HAT_RIGHTUP, SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN, SDL_HAT_DOWN,
                    SDL_HAT_LEFTDOWN, SDL_HAT_LEFT, SDL_HAT_LEFTUP})
        controls.push_back({Control::Hat, 0, h});
    for (const Control& c : controls) {
        for (int n : {0, 1}) {
            // Both sticks are centred and given the same control before a single PollAll, so the
            // two readings come from the same poll.
            rig.centre(n, 4, 12);
            apply(n, c);
        }
        manager->PollAll();
        EXPECT_EQ(bytesOf(manager->GetState(0)), bytesOf(manager->GetState(1)))
            << "kind " << c.kind << " number " << c.number << " value " << c.value;
    }
}

TEST_F(MappedPadRead, MappingsFromTheFileBesideThePreferencesApplyAtTheNextScan)
{
    ASSERT_GE(rig.plug(xinputPad(nullptr)), 0) << SDL_GetError();
    manager->Enumerate();
    ASSERT_FALSE(manager->IsMapped(0));

    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("tervofcs.ini"));
    const QString path = dir.filePath(QStringLiteral("gamecontrollerdb.txt"));
    // The mappings file is gamecontrollerdb.txt in the folder of the preferences file.
    EXPECT_EQ(ControllerMappingsFile::PathBeside(settings), path);
    // A missing file and an empty preferences path both give an empty message.
    EXPECT_EQ(ControllerMappingsFile::Load(*manager, settings), QString()) << "no file, nothing to say";
    EXPECT_EQ(ControllerMappingsFile::Load(*manager, QString()), QString()) << "no preferences file";

    // A GUID string is 32 characters plus the terminating NUL.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(0), guid, sizeof guid);
    // A mapping line is the GUID, a display name and the control list; the rows append the
    // platform field.
    const QByteArray mapping = QByteArray(guid) + ",Pad From File," + kXInputMapping;
    const struct {
        QByteArray content;
        QString said;
        bool mapped;
    } table[] = {
        {"# nothing but a comment\r\n\r\nnot a mapping\r\n" + mapping + "platform:Windows,\n",
         QStringLiteral("Controller mappings: 0 read from %1; not understood: line 3").arg(path), false},
        {"# a comment line\r\n  " + mapping + "\r\n" + mapping + "platform:Linux,\n",
         QStringLiteral("Controller mappings: 2 read from %1").arg(path), true},
    };
    for (const auto& row : table) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.content);
        file.close();
        EXPECT_EQ(ControllerMappingsFile::Load(*manager, settings), row.said);
        // Loading alone changes nothing for a stick already found; the mapping applies at this
        // rescan.
        manager->Enumerate();
        EXPECT_EQ(manager->IsMapped(0), row.mapped) << row.said.toStdString();
    }
    // The name comes from the accepted line of the file.
    EXPECT_EQ(manager->GetMappingName(0), QStringLiteral("Pad From File"));
    rest(0);
    // Axis 3 is right stick X under the XInput mapping, so it lands on x2; unmapped it would be
    // y2.
    rig.axis(0, 3, 32767);
    manager->PollAll();
    EXPECT_EQ(bytesOf(manager->GetState(0)), with(2, 127, true));

    // A folder in the file's place cannot be read.
    QFile::remove(path);
    // A folder with the file's name cannot be read. Only the start of the message is checked: the
    // prefix and the path.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("gamecontrollerdb.txt")));
    EXPECT_TRUE(ControllerMappingsFile::Load(*manager, settings)
                    .startsWith(QStringLiteral("Controller mappings in %1 not read: ").arg(path)));
}

// The D-pad's directions, also the combinations a hat cannot report.
TEST(MappedPadLayout, DpadDirectionsAndOppositesCancel)
{
    // Directions are in hundredths of a degree clockwise from up, with -1 for none. Opposite
    // presses cancel each other, so up, down and left gives 27000, and all four give -1.
    const struct {
        bool up, down, left, right;
        int hundredths;
    } table[] = {
        {false, false, false, false, -1}, {true, false, false, false, 0},
        {true, false, false, true, 4500}, {false, false, false, true, 9000},
        {false, true, false, true, 13500}, {false, true, false, false, 18000},
        {false, true, true, false, 22500}, {false, false, true, false, 27000},
        {true, false, true, false, 31500}, {true, true, false, false, -1},
        {false, false, true, true, -1},    {true, true, true, false, 27000},
        {true, true, true, true, -1},
    };
    for (const auto& r : table) {
        EXPECT_EQ(MappedPad::DpadHundredths(r.up, r.down, r.left, r.right), r.hundredths)
            << r.up << r.down << r.left << r.right;
    }
}

// SDL takes mappings from SDL_GAMECONTROLLERCONFIG when the manager starts it.
TEST(MappedPadEnvironment, MappingsFromTheEnvironmentApply)
{
    // Its own product number, so the mapping set here matches no model used by the other tests.
    VirtualStickModel model = xinputPad(nullptr);
    model.product = 0x0362;
    std::string guid;
    {
        // The GUID comes from the model alone; learn it from a stick plugged
        // before anything is started for the test proper.
        VirtualJoystickRig probe;
        ASSERT_TRUE(probe.ok());
        ASSERT_GE(probe.plug(model), 0);
        // Read by device index 0, since the probe rig has just this one stick plugged.
        char text[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(0), text, sizeof text);
        guid = text;
    }
    // Only a game controller subsystem that has not been started yet will read the variable, so
    // nothing may have started it before this point.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "SDL must start afresh to read the variable";
    const std::string line = guid + ",Pad From Environment," + kXInputMapping;
    // The last argument, 1, overwrites any value already set.
    ASSERT_EQ(setenv("SDL_GAMECONTROLLERCONFIG", line.c_str(), 1), 0);
    {
        // The manager and the rig live in this scope, so both are destroyed before the variable is
        // removed.
        CJoystickMgr manager;
        VirtualJoystickRig rig;
        ASSERT_GE(rig.plug(model), 0);
        manager.Enumerate();
        EXPECT_TRUE(manager.IsMapped(0));
        EXPECT_EQ(manager.GetMappingName(0), QStringLiteral("Pad From Environment"));
    }
    // Removed so that later tests start without this mapping.
    unsetenv("SDL_GAMECONTROLLERCONFIG");
}
