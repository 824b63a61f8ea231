#pragma once

#include <QString>

// Something wrong at a place in a file the program reads: 1-based line and
// column (in characters, after any byte-order mark).
struct FileProblem {
    int line = 0;
    int column = 0;
    QString text;
};

// "path, line L, column C" for messages.
QString FileLocation(const QString& path, int line, int column);
// The location of the problem followed by its text.
QString FormatFileProblem(const QString& path, const FileProblem& problem);
