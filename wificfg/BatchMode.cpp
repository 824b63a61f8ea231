/*
 * Runs TervoCfg without its dialog. RunBatchMode picks help, version, save, watch or load from the
 * parsed command line and returns 0 for done, 1 for a refusal or 2 for a usage error. save and
 * watch share prepare, which reads the key from the line or a key file, matches the authentication
 * and encryption texts against NetworkChoices, fills NetworkSetup's values and converts the key.
 * save then writes one settings file, while watch hands the file's bytes to an EveryStickWriter
 * and runs the Qt event loop until a shutdown signal quits it. load reads one drive's settings and
 * prints them as name=value lines.
 */
#include "wificfg/BatchMode.h"

#include "platform/Prompt.h"
#include "platform/ShutdownSignals.h"
#include "platform/Text8.h"
#include "wificfg/EveryStickWriter.h"
#include "wificfg/FileApi.h"
#include "wificfg/FixedDriveList.h"
#include "wificfg/KeyConversion.h"
#include "wificfg/NetworkSetup.h"
#include "wificfg/RemovableDriveSource.h"
#include "wificfg/RemovableTarget.h"
#include "wificfg/SettingsFile.h"
#include "wificfg/WifiText.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// The process exit statuses: Refused covers settings or drives that cannot be used, and Usage
// covers bad arguments or unknown choices.
constexpr int Done = 0;
constexpr int Refused = 1;
constexpr int Usage = 2;
// A key file is a line; anything this long is the wrong file.
constexpr qint64 MaxKeyFileBytes = 4096;

void print(std::FILE* stream, const QByteArray& bytes)
{
    // Flushed after every write, so lines on stdout and stderr keep their order when both go to
    // one terminal.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printText(std::FILE* stream, const QString& text)
{
    // Converted to the local 8-bit encoding for the console; load calls print directly to keep the
    // SSID and key bytes exact.
    print(stream, text.toLocal8Bit());
}

QString entryTexts(const QList<NetworkChoices::Entry>& entries)
{
    QStringList texts;
    for (const auto& entry : entries)
        texts << entry.text;
    return texts.join(QStringLiteral(", "));
}

// The row whose text equals text, letter case ignored; -1 when none does.
int entryRow(const QList<NetworkChoices::Entry>& entries, const QString& text)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].text.compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// A key index as typed: 0, which the range check refuses, when not a number.
int keyIndexOf(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are trimmed, so " 2 " gives 2 and "x" gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The key of --key-file: its first line without the line end. Anything but
// blank lines after it means the file is not a key file.
std::optional<QByteArray> readKeyFile(const QString& path, std::FILE* in, std::FILE* err)
{
    using namespace WifiText;
    QFile file;
    // The path "-" reads from the given input stream instead of a file.
    const bool opened = path == QLatin1String("-") ? file.open(in, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    QByteArray bytes;
    if (opened)
        bytes = path == QLatin1String("-") ? file.readLine(MaxKeyFileBytes + 1) : file.read(MaxKeyFileBytes + 1);
    // This also catches a read that failed after the file opened.
    if (!opened || file.error() != QFileDevice::NoError) {
        printText(err, format(WithCause, {format(KeyFileUnreadable, {path}), file.errorString()}) + '\n');
        return std::nullopt;
    }
    const qsizetype end = bytes.indexOf('\n');
    QByteArray key = end < 0 ? bytes : bytes.left(end);
    const QByteArray rest = end < 0 ? QByteArray() : bytes.mid(end + 1);
    // Example: "secret\n\n" passes with the key "secret", while "secret\nmore\n" leaves "more"
    // after the first line and is refused.
    if (bytes.size() > MaxKeyFileBytes || !rest.trimmed().isEmpty()) {
        printText(err, format(KeyFileLines, {path}) + '\n');
        return std::nullopt;
    }
    // Only a CRLF line end is removed; other trailing spaces stay part of the key.
    if (key.endsWith('\r'))
        key.chop(1);
    return key;
}

struct Prepared {
    NetworkSettings values;
    QString key; // as written
};

// The settings of --save and --watch, checked and with the key converted;
// nothing, with the exit status set, when they cannot be written.
std::optional<Prepared> prepare(const TervoCfgCommandLine& line, Prompt& prompt, const BatchContext& context,
                                int& status)
{
    // Refused is the starting value, so every early return below that does not set Usage reports a
    // refusal.
    status = Refused;
    QString typedKey = line.key;
    if (line.keyFile) {
        const std::optional<QByteArray> key = readKeyFile(*line.keyFile, context.in, context.err);
        if (!key)
            return std::nullopt;
        // The key file's bytes replace any key typed on the line.
        typedKey = Text8::decode(*key);
    }
    // No drives are listed, because prepare only checks and converts values and never reads a
    // drive.
    const FixedDriveList noDrives({});
    NetworkSetup setup(line.role, noDrives, prompt);
    NetworkChoices& choices = setup.choices();
    choices.setAdHoc(line.adHoc);
    // The authentication, encryption and SSID options are dereferenced without a check, which
    // assumes the command line filled them for save and watch.
    const int authRow = entryRow(choices.authEntries(), *line.authentication);
    if (authRow < 0) {
        printText(context.err, QStringLiteral("Network Authentication \"%1\" is not one of: %2%3\n")
                                   .arg(*line.authentication, entryTexts(choices.authEntries()),
                                        line.adHoc ? QStringLiteral(" (ad hoc)") : QString()));
        status = Usage;
        return std::nullopt;
    }
    // Authentication is selected before the encryption entries are read, because the error below
    // names the encryption list for the chosen authentication.
    choices.selectAuthentication(authRow);
    const int encRow = entryRow(choices.encEntries(), *line.encryption);
    if (encRow < 0) {
        printText(context.err, QStringLiteral("Data Encryption \"%1\" is not one of: %2 (for %3)\n")
                                   .arg(*line.encryption, entryTexts(choices.encEntries()),
                                        choices.authenticationText()));
        status = Usage;
        return std::nullopt;
    }
    choices.selectEncryption(encRow);

    NetworkSettings& values = setup.values();
    values.ssid = *line.ssid;
    values.key = typedKey;
    // The key serves as its own confirmation, since batch mode never asks for it twice.
    values.confirmKey = typedKey;
    values.keyIndex = keyIndexOf(line.keyIndex);
    if (!setup.takeValues())
        return std::nullopt;
    // Asking for --save with a passphrase is the operator's yes to converting it.
    const std::optional<QString> key = ConvertKeyForSave(values, prompt, false);
    if (!key)
        return std::nullopt;
    return Prepared{values, *key};
}

int save(const TervoCfgCommandLine& line, Prompt& prompt, const BatchContext& context)
{
    // --any-folder skips the removable-drive check. When the context has no drive list, an empty
    // one is passed.
    if (!line.anyFolder) {
        const FixedDriveList none({});
        const QString refused =
            NotARemovableDriveReason(line.mountPoint, context.removableDrives ? *context.removableDrives : none);
        if (!refused.isEmpty()) {
            printText(context.err, refused + '\n');
            return Refused;
        }
    }
    // prepare sets status, so Refused here is only a starting value.
    int status = Refused;
    const std::optional<Prepared> prepared = prepare(line, prompt, context, status);
    if (!prepared)
        return status;
    return WriteSettingsFile(line.mountPoint, line.role, prepared->values, prepared->key, prompt) ? Done : Refused;
}

int watch(const TervoCfgCommandLine& line, Prompt& prompt, const BatchContext& context)
{
    int status = Refused;
    const std::optional<Prepared> prepared = prepare(line, prompt, context, status);
    if (!prepared)
        return status;
    // Checked after prepare, so mistakes in the arguments are reported first.
    if (!context.driveSource) {
        printText(context.err, QStringLiteral("No drive source\n"));
        return Refused;
    }
    // The source is declared before the writer, so it outlives the writer that uses it.
    const std::unique_ptr<RemovableDriveSource> source = context.driveSource();
    EveryStickWriter writer(*source, line.role, SettingsFileBytes(prepared->values, prepared->key),
                            FileApi::system());
    // Reports that succeeded go to stdout and failed ones to stderr.
    QObject::connect(&writer, &EveryStickWriter::reported, [&context](const QString& report, bool ok) {
        printText(ok ? context.out : context.err, report + '\n');
    });
    // Ctrl+C or another shutdown signal quits the event loop, which ends the exec call below.
    const ShutdownSignals shutdown([] { QCoreApplication::quit(); });
    QString error;
    if (!writer.start(error)) {
        printText(context.err, error + '\n');
        return Refused;
    }
    // Said once the drives are watched: from now on no stick is missed.
    printText(context.out, WifiText::text(WifiText::WatchWaiting) + QStringLiteral(" Ctrl+C ends.\n"));
    // Blocks here while sticks are written from the event loop.
    QCoreApplication::exec();
    printText(context.out, WifiText::format(WifiText::WatchCount, {QString::number(writer.written())}) + '\n');
    // A single failed stick makes the status 1, however many were written.
    return writer.failed() == 0 ? Done : Refused;
}

int load(const TervoCfgCommandLine& line, Prompt& prompt, std::FILE* out)
{
    // The mount point is the only drive offered, so readDrive reads exactly that folder.
    const FixedDriveList drives({line.mountPoint});
    NetworkSetup setup(line.role, drives, prompt);
    if (!setup.readDrive(line.mountPoint))
        return Refused;
    const NetworkSettings& values = setup.values();
    // SSID and key go out byte for byte, as the file holds them.
    print(out, "ssid=" + Text8::encode(values.ssid) + '\n');
    print(out, "auth=" + Text8::encode(values.authentication) + '\n');
    print(out, "encryption=" + Text8::encode(values.encryption) + '\n');
    print(out, "key=" + Text8::encode(values.key) + '\n');
    print(out, "index=" + QByteArray::number(values.keyIndex) + '\n');
    print(out, QByteArray("adhoc=") + (values.adHoc ? "yes" : "no") + '\n');
    return Done;
}

}

int RunBatchMode(const TervoCfgCommandLine& line, Prompt& prompt, const BatchContext& context)
{
    // A parse error from the command line takes precedence over any mode.
    if (!line.error.isEmpty()) {
        printText(context.err, line.error + QStringLiteral(" (see TervoCfg --help)\n"));
        return Usage;
    }
    switch (line.mode) {
    case TervoCfgCommandLine::Mode::Help: printText(context.out, TervoCfgCommandLine::HelpText()); return Done;
    case TervoCfgCommandLine::Mode::Version:
        printText(context.out, WifiText::text(WifiText::AboutText) + QLatin1Char('\n'));
        return Done;
    case TervoCfgCommandLine::Mode::Save: return save(line, prompt, context);
    case TervoCfgCommandLine::Mode::Watch: return watch(line, prompt, context);
    case TervoCfgCommandLine::Mode::Load: return load(line, prompt, context.out);
    // Dialog mode is not run here and, like any unmatched mode, ends with status 2.
    case TervoCfgCommandLine::Mode::Dialog: break;
    }
    return Usage;
}
