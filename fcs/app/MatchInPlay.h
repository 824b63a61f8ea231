#pragma once

#include "fcs/core/CurrentMatch.h"
#include "fcs/core/MatchMark.h"

#include <functional>

// The match the field plays, as the window handed it over. The schedule is
// the window's: the field holds a copy of its current match, and what it
// records of a match once it is over goes back to the window as a mark. A
// mark names the match that was loaded when the match started, so it lands
// there even when the operator has loaded the next one meanwhile.
class MatchInPlay {
public:
    using Marked = std::function<void(const MatchMark&)>;

    explicit MatchInPlay(Marked marked) : m_marked(std::move(marked)) {}

    // The window's current match, handed over whenever it changes.
    void load(const CurrentMatch& match) { m_loaded = match; }
    const CurrentMatch& loaded() const { return m_loaded; }
    // A match starts: it plays the match loaded now until it is over.
    void start() { m_started = m_loaded; }
    // The match a mark is for: while a match runs, the one it was started
    // for; between matches, the loaded one.
    const CurrentMatch& marked(bool matchRunning) const { return matchRunning ? m_started : m_loaded; }
    // Hands the mark to the window when that match is in the schedule.
    void mark(bool matchRunning, MatchMark::Status status) const;

private:
    Marked m_marked;
    CurrentMatch m_loaded;
    CurrentMatch m_started;
};
