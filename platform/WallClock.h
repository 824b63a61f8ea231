#pragma once

#include <QDateTime>

// Calendar time of day, for stamps and file names. Tests hand in a fixed one.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() const = 0;
    // Whole seconds since the epoch: cheaper than now(), which converts to local time.
    virtual qint64 secondsSinceEpoch() const { return now().toSecsSinceEpoch(); }
};

class SystemWallClock : public WallClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 secondsSinceEpoch() const override { return QDateTime::currentSecsSinceEpoch(); }
};
