#include "fcs/app/ScheduleHandOver.h"

#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/ScheduleCopies.h"

ScheduleHandOver::ScheduleHandOver(CMatchArray& schedule, FieldSnapshotFeed& feed, Loaded loaded)
    : m_schedule(schedule), m_feed(feed), m_loaded(std::move(loaded))
{
}

void ScheduleHandOver::changed()
{
    const CurrentMatch current = CurrentMatchOf(m_schedule);
    if (current != m_handed) {
        m_handed = current;
        if (m_loaded)
            m_loaded(current);
    }
    publish();
}

void ScheduleHandOver::mark(const MatchMark& mark)
{
    // A mark changes no current match, so nothing is handed to the field: it
    // comes while the field is in its tick, which must not carry out a
    // command inside it.
    if (MarkMatch(m_schedule, mark))
        publish();
}

void ScheduleHandOver::recordActualTeams(const std::array<QString, 4>& teams)
{
    m_schedule.RecordActualTeams(m_schedule.GetCurrentIndex(), m_schedule.GetCurrentType(), teams[0], teams[1],
                                 QString(), teams[2], teams[3], QString());
    changed();
}

void ScheduleHandOver::publish()
{
    m_feed.publishMatches(MatchListOf(m_schedule));
}
