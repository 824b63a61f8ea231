#include "fcs/core/FieldSnapshotFeed.h"

FieldSnapshotFeed::FieldSnapshotFeed(QObject* parent)
    : QObject(parent),
      m_field(std::make_shared<const FieldSnapshot>()),
      m_matches(std::make_shared<const MatchListSnapshot>())
{
}

bool FieldSnapshotFeed::publish(FieldSnapshot snapshot)
{
    const std::shared_ptr<const FieldSnapshot> previous = m_field.load();
    if (previous->sameFieldAs(snapshot))
        return false;
    snapshot.sequence = previous->sequence + 1;
    m_field.store(std::make_shared<const FieldSnapshot>(std::move(snapshot)));
    emit published();
    return true;
}

bool FieldSnapshotFeed::publishMatches(MatchListSnapshot matches)
{
    const std::shared_ptr<const MatchListSnapshot> previous = m_matches.load();
    if (previous->sameListAs(matches))
        return false;
    matches.sequence = previous->sequence + 1;
    m_matches.store(std::make_shared<const MatchListSnapshot>(std::move(matches)));
    emit matchesPublished();
    return true;
}
