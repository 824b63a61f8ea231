#pragma once

#include "fcs/link/AnnouncementParser.h"
#include "fcs/link/ModuleListing.h"
#include "fcs/link/NxtEntry.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class DiscoveryListener;
class LogSink;
class ModuleListingFeed;
class QObject;

// Where discovery listens and where its request goes. Left empty, it listens
// on every local IPv4 interface but 0.0.0.0 and 127.0.0.1 and broadcasts.
struct DiscoveryOptions {
    QStringList listenAddresses;
    QStringList requestTargets; // empty: 255.255.255.255
    quint16 port = 30303;
    // False: no listener at all, only the list that MergeEntry is given.
    bool openListeners = true;
    // A listener that could not have the port tries again this often.
    int portRetryMs = 5000;
};

// Module discovery: one UDP listener per local interface, the "D" request and
// the list of the modules heard. Listener threads parse announcements and hand
// them to the UI thread as queued calls; the list changes only there, so its
// indexes are stable and readers on the UI thread need no lock. Readers on
// other threads read the listing published after every change (Listings()).
// Build and destroy it on the UI thread; destruction joins every listener
// thread and drops the calls still queued for it.
class CNXTDiscovery {
public:
    // added is true for a new index, false for a replaced one.
    using ListChanged = std::function<void(bool added, int index)>;

    CNXTDiscovery(LogSink& log, DiscoveryOptions options = {});
    ~CNXTDiscovery();
    CNXTDiscovery(const CNXTDiscovery&) = delete;
    CNXTDiscovery& operator=(const CNXTDiscovery&) = delete;

    // The receiver of list changes, called later on the UI thread (a queued
    // call, as the change happened); none clears it (shutdown).
    void Register(ListChanged listChanged);
    void Broadcast();
    // Runs on the UI thread for each parsed announcement; none reports a listener error.
    void MergeEntry(std::unique_ptr<CNXTEntry> entry);
    // Requests a module may miss before it counts as gone.
    static constexpr int kGoneAfterRequests = ModuleListing::kGoneAfterRequests;

    // The list as readers on any thread see it: a new listing after every
    // change, published before the change is told to the receiver.
    const std::shared_ptr<ModuleListingFeed>& Listings() const { return m_listings; }

    // Index of the single match, -1 when none, -2 when several. Modules
    // still heard are preferred to those not heard for a few requests.
    int FindByName(const QString& teamName) const;
    // The addresses of the modules FindByName weighs for the name, each once
    // and in address order: those still heard, or the quiet ones when none is.
    QStringList CandidateAddresses(const QString& teamName) const;
    int GetEntryCount() const;
    const CNXTEntry* GetEntry(int index) const;
    QString GetEntryName(int index) const;
    QString GetEntryAddress(int index) const;
    QString GetEntryLocalAddress(int index) const;
    // Whether one of this PC's listeners has this local address.
    bool IsListenerAddress(const QString& address) const;

    // Datagrams the listeners shed under a flood, since the start.
    int DroppedDatagrams() const;
    // What keeps discovery from hearing the modules, for the operator;
    // empty while nothing does.
    QString Problem() const { return m_problem; }
    // Called on the UI thread when Problem changes.
    void OnProblemChanged(std::function<void(const QString&)> changed) { m_problemChanged = std::move(changed); }

    // The listeners, in the order they were made.
    int GetListenerCount() const;
    QString GetListenerAddress(int index) const;
    // The port a listener is bound to (30303, or an ephemeral one when that
    // was taken); 0 when its socket could not be opened.
    quint16 GetListenerPort(int index) const;

    // The module's announced name, its address and its detail text; false
    // when the index names no module.
    bool Lookup(int index, QString& name, QString& address, QString& detail) const;

private:
    void CreateListeners();
    void AddListener(const QString& address);
    void PostListChanged(bool added, int index);
    void PublishListing();
    // Rebinds listeners that had to take another port than the discovery port.
    void RetryBusyPorts();
    // The listeners' addresses whose socket had to take another port;
    // binding is set when one has no socket yet.
    QStringList BusyListeners(bool* binding) const;
    void SetBusy(const QStringList& busy);
    void CheckPortsSoon(int triesLeft = 10);

    LogSink& m_log;
    DiscoveryOptions m_options;
    ListChanged m_listChanged;
    std::vector<std::unique_ptr<CNXTEntry>> m_entries;
    std::shared_ptr<ModuleListingFeed> m_listings;
    // Lives on the UI thread; queued calls go to it and die with it.
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<AnnouncementParser> m_parser;
    std::vector<std::unique_ptr<DiscoveryListener>> m_listeners;
    int m_droppedLogged = 0;
    QString m_problem;
    std::function<void(const QString&)> m_problemChanged;
};
