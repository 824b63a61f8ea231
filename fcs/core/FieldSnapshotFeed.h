#pragma once

#include "fcs/core/FieldSnapshot.h"
#include "fcs/core/MatchListSnapshot.h"

#include <QObject>
#include <atomic>
#include <memory>

// Where the field's state is published and read. One writer publishes
// immutable snapshots of each kind (the field its own, the window the
// schedule's list); any number of readers on any thread take the latest
// without locking the writer out, and hear of new ones through the signals
// (queued across threads).
class FieldSnapshotFeed : public QObject {
    Q_OBJECT

public:
    explicit FieldSnapshotFeed(QObject* parent = nullptr);

    std::shared_ptr<const FieldSnapshot> latest() const { return m_field.load(); }
    std::shared_ptr<const MatchListSnapshot> latestMatches() const { return m_matches.load(); }

    // Publishes the snapshot unless it shows the same field as the latest
    // one; it is numbered on the way. True when it was published.
    bool publish(FieldSnapshot snapshot);
    bool publishMatches(MatchListSnapshot matches);

signals:
    void published();
    void matchesPublished();

private:
    std::atomic<std::shared_ptr<const FieldSnapshot>> m_field;
    std::atomic<std::shared_ptr<const MatchListSnapshot>> m_matches;
};
