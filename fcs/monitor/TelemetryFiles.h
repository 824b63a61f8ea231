#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

// The telemetry folder as the field monitor serves it: read-only, and only
// the match reports and CSV files lying directly in it. A name with a path
// in it, a hidden file, a link or anything else is not found.
class TelemetryFiles {
public:
    // Larger files are not served (a CSV is capped well below it).
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    explicit TelemetryFiles(QString folder) : m_folder(std::move(folder)) {}

    // An open file, read as it is sent: a request never holds a whole file in memory.
    struct File {
        QByteArray type;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
    };

    // The newest report's file name; empty when there is none.
    QString LatestReport() const;
    // The file a request names; none when it is not one to serve.
    std::optional<File> Open(const QString& name) const;
    // A report's or CSV's own name: letters, digits, "_", "." and "-", not
    // starting with a dot, ending in ".html" or ".csv".
    static bool IsServableName(const QString& name);

private:
    QString m_folder;
};
