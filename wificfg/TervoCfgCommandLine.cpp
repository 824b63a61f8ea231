/*
 * Turns the program's raw argument bytes, plus an optional drive list from the environment, into a
 * TervoCfgCommandLine in one pass. Each argument is sorted by its prefix, checked for a value
 * given to a flag, and then matched as a role word, a flag or an option that takes a value. Local
 * sets track which roles and options have appeared. A mistake never stops the pass: the fail
 * lambda keeps only the first one, and checks that need the whole line (unknown parameters,
 * conflicting or missing settings) run after the loop.
 */
#include "wificfg/TervoCfgCommandLine.h"

#include "platform/Text8.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// "--name", "-name" or "/name" gives name; anything else is no option.
QString optionName(const QByteArray& argument)
{
    // The two-dash test must come first, or "--ssid" would match the one-dash branch and give
    // "-ssid". Names are lowercased, so "--SSID" and "--ssid" are the same option.
    if (argument.startsWith("--"))
        return QString::fromLatin1(argument.mid(2)).toLower();
    if (argument.startsWith('-') || argument.startsWith('/'))
        return QString::fromLatin1(argument.mid(1)).toLower();
    return {};
}

// Splits on the platform's path-list separator and drops empty parts, so with ':' the list
// "/a::/b:" gives /a and /b. Each part is decoded the way the file system encodes names.
QStringList splitDrives(const QByteArray& list)
{
    QStringList drives;
    for (const QByteArray& part : list.split(QDir::listSeparator().toLatin1())) {
        if (!part.isEmpty())
            drives << QFile::decodeName(part);
    }
    return drives;
}

// Messages show an option in its double-dash form, whatever prefix or case was typed.
QString spelled(const QString& name)
{
    return QStringLiteral("--") + name;
}

}

TervoCfgCommandLine TervoCfgCommandLine::Parse(const QList<QByteArray>& arguments, const QByteArray& drivesVariable)
{
    TervoCfgCommandLine line;
    // The environment list is applied first, so a later --drives replaces it.
    if (!drivesVariable.isEmpty())
        line.drives = splitDrives(drivesVariable);
    QStringList unknown;
    QSet<QString> given;
    std::optional<SettingsRole> namedRole;
    // The first mistake is the one reported.
    auto fail = [&line](const QString& error) {
        if (line.error.isEmpty())
            line.error = error;
    };
    // Records an option as given. A repeat is reported, but the caller still handles it, so the
    // later value is the one stored.
    auto once = [&](const QString& name) {
        if (given.contains(name))
            fail(QStringLiteral("%1 given twice").arg(spelled(name)));
        given.insert(name);
    };
    // Save, Load and Watch exclude one another: once one is set, a different one is an error, and
    // the same one again is left for once() to report. Help and Version, once set, are never
    // replaced by a batch mode here.
    auto setMode = [&](Mode mode) {
        if (line.mode == Mode::Save || line.mode == Mode::Load || line.mode == Mode::Watch) {
            if (line.mode != mode)
                fail(QStringLiteral("--save, --load and --watch cannot be used together"));
            return;
        }
        if (line.mode != Mode::Help && line.mode != Mode::Version)
            line.mode = mode;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        QString name = optionName(argument);
        std::optional<QByteArray> inlineValue;
        // For "--SSID=Home" the name is "ssid=home" after lowercasing, but the value is cut from
        // the raw bytes after the first '=', so it stays "Home". The name is then trimmed to
        // "ssid". Slash forms never get an inline value.
        if (argument.startsWith('-') && name.contains(QLatin1Char('='))) {
            const qsizetype equals = argument.indexOf('=');
            inlineValue = argument.mid(equals + 1);
            name = name.left(name.indexOf(QLatin1Char('=')));
        }
        // A bare word has no name, so the whole argument is compared instead. This is how a plain
        // "Primary", in any case, picks the role.
        const QString word = name.isEmpty() ? QString::fromLatin1(argument).toLower() : name;
        static const QStringList flags{QStringLiteral("primary"), QStringLiteral("secondary"),
                                       QStringLiteral("help"),    QStringLiteral("h"),
                                       QStringLiteral("?"),       QStringLiteral("version"),
                                       QStringLiteral("adhoc"),   QStringLiteral("any-folder"),
                                       QStringLiteral("watch")};
        // "--adhoc=no" must not quietly mean yes.
        if (inlineValue && flags.contains(name)) {
            fail(QStringLiteral("%1 takes no value").arg(spelled(name)));
            continue;
        }
        // Role words are accepted with any prefix or none. Both roles, or the same one twice, is
        // an error, but the last one still sets line.role.
        if (word == QLatin1String("primary") || word == QLatin1String("secondary")) {
            const SettingsRole role =
                word == QLatin1String("primary") ? SettingsRole::Primary : SettingsRole::Secondary;
            if (namedRole && *namedRole != role)
                fail(QStringLiteral("Primary and Secondary cannot be used together"));
            else if (namedRole)
                fail(QStringLiteral("%1 given twice").arg(role == SettingsRole::Primary ? "Primary" : "Secondary"));
            namedRole = role;
            line.role = role;
            continue;
        }
        // Apart from the role words, every bare word and every slash form is collected as unknown,
        // so "/help" is not help.
        if (name.isEmpty() || argument.startsWith('/')) {
            unknown << QString::fromLocal8Bit(argument);
            continue;
        }
        // Help set here is kept: setMode and Version never replace it, and it replaces any mode
        // set before it.
        if (name == QLatin1String("help") || name == QLatin1String("h") || name == QLatin1String("?")) {
            once(QStringLiteral("help"));
            line.mode = Mode::Help;
            continue;
        }
        if (name == QLatin1String("version")) {
            once(name);
            if (line.mode != Mode::Help)
                line.mode = Mode::Version;
            continue;
        }
        if (name == QLatin1String("adhoc") || name == QLatin1String("any-folder")) {
            once(name);
            (name == QLatin1String("adhoc") ? line.adHoc : line.anyFolder) = true;
            continue;
        }
        if (name == QLatin1String("watch")) {
            once(name);
            setMode(Mode::Watch);
            continue;
        }
        static const QStringList valued{QStringLiteral("save"),       QStringLiteral("load"),
                                        QStringLiteral("ssid"),       QStringLiteral("auth"),
                                        QStringLiteral("encryption"), QStringLiteral("key"),
                                        QStringLiteral("key-file"),   QStringLiteral("index"),
                                        QStringLiteral("drives")};
        // An unknown dashed option is only collected here. Whether it is an error depends on the
        // final mode.
        if (!valued.contains(name)) {
            unknown << QString::fromLocal8Bit(argument);
            continue;
        }
        QByteArray value;
        // Without '=', the next argument is the value whatever it looks like, so "--ssid --adhoc"
        // names the network "--adhoc". Only a missing last argument is an error.
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            fail(QStringLiteral("%1 needs a value").arg(QString::fromLocal8Bit(argument)));
            continue;
        }
        // An option is marked given only once its value is found, so an option left without a
        // value is not counted by the --key/--key-file or --load checks.
        once(name);
        if (name == QLatin1String("save") || name == QLatin1String("load")) {
            setMode(name == QLatin1String("save") ? Mode::Save : Mode::Load);
            // Save and Load both store their argument in mountPoint.
            line.mountPoint = QFile::decodeName(value);
        } else if (name == QLatin1String("ssid")) {
            line.ssid = Text8::decode(value);
        } else if (name == QLatin1String("auth")) {
            line.authentication = Text8::decode(value);
        } else if (name == QLatin1String("encryption")) {
            line.encryption = Text8::decode(value);
        } else if (name == QLatin1String("key")) {
            line.key = Text8::decode(value);
        } else if (name == QLatin1String("key-file")) {
            line.keyFile = QFile::decodeName(value);
        } else if (name == QLatin1String("index")) {
            line.keyIndex = Text8::decode(value);
        } else if (name == QLatin1String("drives")) {
            line.drives = splitDrives(value);
        }
    }
    // These checks run after the loop, so the mode is final wherever the options stood. Because
    // fail keeps the first error, a mistake found inside the loop is reported instead of any of
    // these.
    const bool writes = line.mode == Mode::Save || line.mode == Mode::Watch;
    // The dialog has always ignored parameters it does not know; the batch
    // modes refuse them, so a typing error cannot write the wrong drive.
    if ((writes || line.mode == Mode::Load) && !unknown.isEmpty())
        fail(QStringLiteral("Unknown parameter: %1").arg(unknown.first()));
    // Both options are checked by name, so the key text itself is not looked at here.
    if (given.contains(QStringLiteral("key")) && given.contains(QStringLiteral("key-file")))
        fail(QStringLiteral("--key and --key-file cannot be used together"));
    // A missing value for one of the three is caught only in Save and Watch; the dialog mode
    // leaves them unset.
    if (writes && (!line.ssid || !line.authentication || !line.encryption))
        fail(QStringLiteral("%1 needs --ssid, --auth and --encryption")
                 .arg(line.mode == Mode::Save ? "--save" : "--watch"));
    if (line.mode == Mode::Load) {
        // Only the write settings are refused. --drives, --any-folder and the role still pass with
        // --load.
        for (const char* setting : {"ssid", "auth", "encryption", "key", "key-file", "index", "adhoc"}) {
            if (given.contains(QLatin1String(setting)))
                fail(QStringLiteral("--load takes no settings (%1); only --primary").arg(spelled(setting)));
        }
    }
    return line;
}

QString TervoCfgCommandLine::HelpText()
{
    // Parse does not check the limits this text states, such as the 32-byte SSID or the key
    // lengths. It only enforces which options may appear, and together with which others.
    return QStringLiteral(
        "Usage:\n"
        "  TervoCfg [Primary|Secondary] [--drives LIST] [--any-folder]\n"
        "      Opens the Tervana Network Setup dialog.\n"
        "  TervoCfg --save MOUNTPOINT --ssid SSID --auth AUTH --encryption ENC\n"
        "           [--key KEY | --key-file FILE] [--index N] [--adhoc] [--primary] [--any-folder]\n"
        "      Writes the wireless settings to the drive mounted at MOUNTPOINT, without a window.\n"
        "  TervoCfg --watch --ssid SSID --auth AUTH --encryption ENC\n"
        "           [--key KEY | --key-file FILE] [--index N] [--adhoc] [--primary]\n"
        "      Waits for USB flash drives and writes, checks and ejects each one inserted,\n"
        "      one line per drive, until Ctrl+C. Drives already inserted are left alone.\n"
        "  TervoCfg --load MOUNTPOINT [--primary]\n"
        "      Prints the settings read from that drive, one per line.\n"
        "  TervoCfg --help | --version\n"
        "\n"
        "Options:\n"
        "  --ssid SSID        network name, at most 32 bytes (taken byte for byte: UTF-8 from a\n"
        "                     UTF-8 terminal, as the stations use it)\n"
        "  --auth AUTH        Open, Shared, WPA-PSK or WPA2-PSK (Open or Shared with --adhoc)\n"
        "  --encryption ENC   Disabled or WEP for Open, WEP for Shared, AES or TKIP for WPA-PSK and WPA2-PSK\n"
        "  --key KEY          WEP: 5 or 13 characters, or 10 or 26 hex digits;\n"
        "                     WPA: a passphrase of 8 to 63 characters, converted to its 64-digit PSK\n"
        "                     without asking (the passphrase is not written), or a 64-digit PSK.\n"
        "                     A key on the command line shows in the process list and the shell's\n"
        "                     history: prefer --key-file\n"
        "  --key-file FILE    the key is the first line of FILE; \"-\" reads one line from standard input\n"
        "  --index N          key index 1 to 4 (default 1)\n"
        "  --adhoc            computer-to-computer network (connection type IBSS)\n"
        "  --primary          use the primary folder JRVNTKY instead of DOZODURU (also Primary)\n"
        "  --secondary        use the secondary folder DOZODURU, the default (also Secondary)\n"
        "  --any-folder       also write to a folder that is not the top of a removable drive (for\n"
        "                     tests, or to prepare files); refused otherwise\n"
        "  --drives LIST      dialog only: offer these mount points (separated by ':') instead of\n"
        "                     the mounted removable drives; also TERVOCFG_DRIVES\n"
        "  --watch            the production line above\n"
        "  --save MOUNTPOINT  write that drive\n"
        "  --load MOUNTPOINT  read that drive\n"
        "  --help             this text\n"
        "  --version          the program's version\n"
        "\n"
        "Each option may be given once; a flag takes no value (--adhoc, not --adhoc=yes).\n"
        "Exit status: 0 done, 1 refused or failed (the reason is printed), 2 wrong command line.\n");
}
