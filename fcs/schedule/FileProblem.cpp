/*
 * Builds the location text of file messages from a string table entry, and puts it before a
 * FileProblem's text with a colon.
 */
#include "fcs/schedule/FileProblem.h"

#include "fcs/resources/StringTable.h"

#include <QDir>

namespace {
constexpr int kFileLocation = 4145;
}

QString FileLocation(const QString& path, int line, int column)
{
    // The path is shown with the platform's own separators.
    return FormatMessage(kFileLocation, {QDir::toNativeSeparators(path), line, column});
}

QString FormatFileProblem(const QString& path, const FileProblem& problem)
{
    return FileLocation(path, problem.line, problem.column) + QStringLiteral(": ") + problem.text;
}
