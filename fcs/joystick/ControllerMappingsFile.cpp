/*
 * Reads the controller mapping file from the folder of the settings file and hands each line to
 * the joystick manager, returning one summary line for the log.
 */
#include "fcs/joystick/ControllerMappingsFile.h"

#include "fcs/joystick/JoystickMgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace ControllerMappingsFile {

namespace {

// A hand-edited file may be far longer than any mapping file needs to be.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

}

QString PathBeside(const QString& settingsFile)
{
    if (settingsFile.isEmpty())
        return QString();
    return QFileInfo(settingsFile).dir().filePath(QString::fromLatin1(kFileName));
}

QString Load(CJoystickMgr& manager, const QString& settingsFile)
{
    const QString path = PathBeside(settingsFile);
    // A missing file is not an error: the empty result means nothing is logged.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Controller mappings in %1 not read: %2").arg(path, file.errorString());
    if (file.size() > kMaxBytes)
        return QStringLiteral("Controller mappings in %1 not read: larger than %2 bytes").arg(path).arg(kMaxBytes);

    // The mapping text goes to SDL as the bytes it is: names are UTF-8.
    const QList<QByteArray> lines = file.readAll().split('\n');
    int added = 0;
    QStringList refused;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also drops the carriage return that Windows line ends leave on each line.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        switch (manager.AddMapping(line)) {
        case JoystickDevices::MappingResult::Added: ++added; break;
        // Mappings for another platform are neither counted nor reported.
        case JoystickDevices::MappingResult::OtherPlatform: break;
        case JoystickDevices::MappingResult::Refused: refused << QString::number(i + 1); break;
        }
    }
    QString said = QStringLiteral("Controller mappings: %1 read from %2").arg(added).arg(path);
    if (!refused.isEmpty())
        said += QStringLiteral("; not understood: line %1").arg(refused.join(QStringLiteral(", ")));
    return said;
}

}
