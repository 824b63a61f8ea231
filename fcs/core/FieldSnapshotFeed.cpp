#include "fcs/core/FieldSnapshotFeed.h"

FieldSnapshotFeed::FieldSnapshotFeed(QObject* parent)
    : QObject(parent),
      m_field(std::make_shared<const FieldSnapshot>()),
      m_matches(std::make_shared<const MatchListSnapshot>())
{
}

std::shared_ptr<const FieldSnapshot> FieldSnapshotFeed::latest() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_field;
}

std::shared_ptr<const MatchListSnapshot> FieldSnapshotFeed::latestMatches() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_matches;
}

// One writer each (the field its snapshots, the window the list): the
// comparison with the latest runs outside the lock, the swap inside it.
bool FieldSnapshotFeed::publish(FieldSnapshot snapshot)
{
    const std::shared_ptr<const FieldSnapshot> previous = latest();
    if (previous->sameFieldAs(snapshot))
        return false;
    snapshot.sequence = previous->sequence + 1;
    auto next = std::make_shared<const FieldSnapshot>(std::move(snapshot));
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_field.swap(next);
    }
    // The one replaced is let go outside the lock.
    next.reset();
    emit published();
    return true;
}

bool FieldSnapshotFeed::publishMatches(MatchListSnapshot matches)
{
    const std::shared_ptr<const MatchListSnapshot> previous = latestMatches();
    if (previous->sameListAs(matches))
        return false;
    matches.sequence = previous->sequence + 1;
    auto next = std::make_shared<const MatchListSnapshot>(std::move(matches));
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_matches.swap(next);
    }
    next.reset();
    emit matchesPublished();
    return true;
}
