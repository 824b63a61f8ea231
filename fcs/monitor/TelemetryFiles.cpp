/*
 * Decides which names in the telemetry folder may be served and opens them for sending in pieces.
 * IsServableName is the one name filter used by both LatestReport and Open; Open adds checks on
 * the file itself.
 */
#include "fcs/monitor/TelemetryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

bool TelemetryFiles::IsServableName(const QString& name)
{
    // The first character may not be a dot, so "report.html" matches while ".hidden.html" and
    // "a/b.csv" do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]*\\.(html|csv)$"));
    return pattern.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

QString TelemetryFiles::LatestReport() const
{
    if (m_folder.isEmpty())
        return {};
    const QFileInfoList reports =
        QDir(m_folder).entryInfoList({QStringLiteral("*.html")}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo& report : reports)
        if (IsServableName(report.fileName()))
            return report.fileName();
    return {};
}

std::optional<TelemetryFiles::File> TelemetryFiles::Open(const QString& name) const
{
    if (m_folder.isEmpty() || !IsServableName(name))
        return std::nullopt;
    const QDir folder(m_folder);
    const QFileInfo info(folder.filePath(name));
    // Only a plain file of the folder itself: a link could lead anywhere.
    if (!info.isFile() || info.isSymLink() || info.size() > kMaxBytes
        || info.canonicalFilePath() != QDir(folder.canonicalPath()).filePath(name))
        return std::nullopt;
    File out;
    out.file = std::make_unique<QFile>(info.filePath());
    // Unbuffered: the pieces read are the only copy of the file in memory.
    if (!out.file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // The size is checked again on the opened file, since it may have changed after the first
    // check.
    out.size = out.file->size();
    if (out.size > kMaxBytes)
        return std::nullopt;
    out.type = name.endsWith(QLatin1String(".csv")) ? "text/csv; charset=utf-8" : "text/html; charset=utf-8";
    return out;
}
