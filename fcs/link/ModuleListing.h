#pragma once

#include "fcs/link/NxtEntry.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// The modules discovery had heard at one moment, as a plain value. The
// discovery makes one after every change of its list and never changes it
// afterwards, so any thread may read it.
//
// An index names the same module in every listing of one discovery: the
// list only grows, and an entry is replaced in place only by an announcement
// of the same module (SameModule). A position that keeps an index from an
// older listing therefore finds its module, renamed or readdressed, in a
// later one, and never another module.
class ModuleListing {
public:
    // Requests a module may miss before it counts as gone.
    static constexpr int kGoneAfterRequests = 2;

    ModuleListing() = default;
    ModuleListing(std::vector<CNXTEntry> modules, quint64 sequence);

    // Counts the listings of one discovery: a later one has a higher number.
    quint64 Sequence() const { return m_sequence; }
    int Count() const { return static_cast<int>(m_modules.size()); }
    // Null when the index names no module.
    const CNXTEntry* Entry(int index) const;

    // Index of the single match, -1 when none, -2 when several. Modules
    // still heard are preferred to those not heard for a few requests.
    int FindByName(const QString& teamName) const;
    // The addresses of the modules FindByName weighs for the name, each once
    // and in address order: those still heard, or the quiet ones when none is.
    QStringList CandidateAddresses(const QString& teamName) const;

    // Whether an announcement comes from the module of an entry: the hardware
    // address tells modules apart; only where one of them has none does the name.
    static bool SameModule(const CNXTEntry& a, const CNXTEntry& b);

private:
    // The entries announcing a team name, heard lately or gone quiet.
    void Candidates(const QString& teamName, std::vector<int>& live, std::vector<int>& stale) const;

    std::vector<CNXTEntry> m_modules;
    quint64 m_sequence = 0;
};
