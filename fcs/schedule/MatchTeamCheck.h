#pragma once

#include "fcs/schedule/MatchRecordReader.h"

#include <QString>
#include <QStringList>
#include <optional>

// A team cell of a match-file record that is not a team number, with the
// column (counted from 1) where it stands on the file's line.
struct BadTeamCell {
    int column = 0;
    QString text;
};

// The first team cell of a data record, as ReadMatchRecord gave it, that is
// neither empty (no team in that place) nor a team number.
std::optional<BadTeamCell> FindBadTeamCell(const QStringList& record, RecordKind kind);

// The message for a refused team cell: file, line, column and the text.
QString BadTeamCellMessage(const QString& path, qsizetype line, const BadTeamCell& cell);
