#pragma once

#include "fcs/core/FieldSnapshot.h"
#include "fcs/core/MatchListSnapshot.h"

#include <QObject>
#include <memory>
#include <mutex>

// Where the field's state is published and read. One writer publishes
// immutable snapshots of each kind (the field its own, the window the
// schedule's list); any number of readers on any thread take the latest
// (a lock held for a pointer copy, never while a snapshot is made), and hear
// of new ones through the signals (queued across threads).
class FieldSnapshotFeed : public QObject {
    Q_OBJECT

public:
    explicit FieldSnapshotFeed(QObject* parent = nullptr);

    std::shared_ptr<const FieldSnapshot> latest() const;
    std::shared_ptr<const MatchListSnapshot> latestMatches() const;

    // Publishes the snapshot unless it shows the same field as the latest
    // one; it is numbered on the way. True when it was published.
    bool publish(FieldSnapshot snapshot);
    bool publishMatches(MatchListSnapshot matches);

signals:
    void published();
    void matchesPublished();

private:
    // Held for a pointer copy only. (The standard library's atomic shared
    // pointer here unlocks a load without ordering it before the next store:
    // the thread checker rightly calls that a race.)
    mutable std::mutex m_lock;
    std::shared_ptr<const FieldSnapshot> m_field;
    std::shared_ptr<const MatchListSnapshot> m_matches;
};
