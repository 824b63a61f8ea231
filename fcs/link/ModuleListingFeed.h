#pragma once

#include "fcs/link/ModuleListing.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class QThread;

// Where the discovery hands its listing to readers on any thread, and where
// they ask it for a new request. The discovery publishes on its own thread;
// a reader takes the latest listing without waiting on the discovery (the
// lock is held for a pointer copy only). Shared by the discovery and its
// readers: one that outlives the discovery keeps reading its last listing,
// and its requests go nowhere.
class ModuleListingFeed {
public:
    ModuleListingFeed();
    ModuleListingFeed(const ModuleListingFeed&) = delete;
    ModuleListingFeed& operator=(const ModuleListingFeed&) = delete;

    std::shared_ptr<const ModuleListing> Latest() const;
    // The discovery's thread only. Numbers the listing on the way.
    std::shared_ptr<const ModuleListing> Publish(std::vector<CNXTEntry> modules);

    // Called by the discovery on its own thread: refresh sends its request,
    // run on that thread; a request from another thread is a queued call to
    // receiver. Detach before receiver goes: then no call is on its way in.
    void Attach(QObject* receiver, std::function<void()> refresh);
    void Detach();

    // Asks for a new request. On the discovery's thread it goes out at once;
    // from any other thread it is carried out later on the discovery's, the
    // caller never waiting for it, and requests made before it runs are one.
    void RequestRefresh();

private:
    void RunRefresh();

    mutable std::mutex m_listingLock;
    std::shared_ptr<const ModuleListing> m_latest;

    std::mutex m_refreshLock;
    QObject* m_receiver = nullptr;
    QThread* m_home = nullptr;
    std::function<void()> m_refresh;
    std::atomic<bool> m_refreshQueued{false};
};
