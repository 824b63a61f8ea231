#pragma once

#include "fcs/link/ModuleDirectory.h"
#include "fcs/link/NxtEntry.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class LogSink;

// Where discovery listens and where its request goes. Left empty, it listens
// on every local IPv4 interface but 0.0.0.0 and 127.0.0.1 and broadcasts.
struct DiscoveryOptions {
    QStringList listenAddresses;
    QStringList requestTargets; // empty: 255.255.255.255
    quint16 port = 30303;
};

// Module discovery: one UDP listener per local interface, the "D" request and
// the list of the modules heard. Listener threads parse announcements and hand
// them to the UI thread as queued calls; the list changes only there, so its
// indexes are stable and readers on the UI thread need no lock.
class CNXTDiscovery : public ModuleDirectory {
public:
    // added is true for a new index, false for a replaced one.
    using ListChanged = std::function<void(bool added, int index)>;

    CNXTDiscovery(LogSink& log, DiscoveryOptions options = {});
    ~CNXTDiscovery() override;
    CNXTDiscovery(const CNXTDiscovery&) = delete;
    CNXTDiscovery& operator=(const CNXTDiscovery&) = delete;

    // The receiver of list changes; none clears it (shutdown).
    void Register(ListChanged listChanged);
    void Broadcast();
    // Runs on the UI thread for each parsed announcement; none reports a listener error.
    void MergeEntry(std::unique_ptr<CNXTEntry> entry);
    // Index of the single match, -1 when none, -2 when several.
    int FindByName(const QString& teamName) const;
    int GetEntryCount() const;
    const CNXTEntry* GetEntry(int index) const;
    QString GetEntryName(int index) const;
    QString GetEntryAddress(int index) const;
    QString GetEntryLocalAddress(int index) const;
    // Whether one of this PC's listeners has this local address.
    bool IsListenerAddress(const QString& address) const;

    // ModuleDirectory
    bool Lookup(int index, QString& name, QString& address, QString& detail) const override;

private:
    LogSink& m_log;
    DiscoveryOptions m_options;
    ListChanged m_listChanged;
    std::vector<std::unique_ptr<CNXTEntry>> m_entries;
};
