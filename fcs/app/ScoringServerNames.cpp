/*
 * Builds the scoring server's remote file names, and the local name of a team logo, from
 * string-table pieces. Any part that comes from outside must pass IsPlainName, or the builder
 * returns an empty name. inFolder handles the common "folder/name.extension" shape. Telemetry
 * builds its own name with a literal folder and checks both the identity and the whole file name.
 */
#include "fcs/app/ScoringServerNames.h"

#include "fcs/resources/StringTable.h"

namespace {
// String-table ids for the folders, extensions and fixed name parts used below.
constexpr int kMatchesTxt = 399;
constexpr int kIcons = 400;
constexpr int kDebugLogDir = 412;
constexpr int kMatchLogDir = 413;
constexpr int kLogExtension = 414;
constexpr int kPngExtension = 181;
constexpr int kCsvExtension = 266;
constexpr int kJrvMatch = 267;

QString inFolder(int folderId, const QString& name, int extensionId)
{
    // Only name is checked, never the extension text. For example, name "../x" fails the check and
    // the result is empty rather than a path outside the folder.
    const QString file = name + QLatin1Char('.') + Str(extensionId);
    if (!ScoringServerNames::IsPlainName(name))
        return QString();
    return Str(folderId) + QLatin1Char('/') + file;
}
}

namespace ScoringServerNames {

QString MatchList()
{
    return Str(kMatchesTxt);
}

QString MatchLog(const QString& fcsIdentity)
{
    // The identity is checked as part of the joined "<identity>_<piece>" name, so a separator
    // anywhere in the identity empties the result.
    return inFolder(kMatchLogDir, QStringLiteral("%1_%2").arg(fcsIdentity, Str(kJrvMatch)), kCsvExtension);
}

QString DebugLog(const QString& matchLogName)
{
    return inFolder(kDebugLogDir, matchLogName, kLogExtension);
}

QString Telemetry(const QString& fcsIdentity, const QString& csvBaseName)
{
    const QString file = QStringLiteral("%1_%2.%3").arg(fcsIdentity, csvBaseName, Str(kCsvExtension));
    // An empty csvBaseName is refused explicitly because "<identity>_.csv" would still pass
    // IsPlainName. The identity is checked on its own as well as inside the whole file name.
    if (csvBaseName.isEmpty() || !IsPlainName(fcsIdentity) || !IsPlainName(file))
        return QString();
    return QStringLiteral("telemetry/") + file;
}

QString TeamLogo(const QString& team)
{
    return inFolder(kIcons, team, kPngExtension);
}

QString TeamLogoFile(const QString& team)
{
    // The logo name has no folder part. It is checked the same way, so an empty or "." team yields
    // an empty name.
    return IsPlainName(team) ? team + QLatin1Char('.') + Str(kPngExtension) : QString();
}

bool IsPlainName(const QString& name)
{
    // The exact names "." and ".." are refused; longer names made of dots pass.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

}
