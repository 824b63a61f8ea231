#include "fcs/link/ModuleListingFeed.h"

#include "platform/UiQueue.h"

#include <QThread>

ModuleListingFeed::ModuleListingFeed() : m_latest(std::make_shared<const ModuleListing>()) {}

std::shared_ptr<const ModuleListing> ModuleListingFeed::Latest() const
{
    const std::lock_guard lock(m_listingLock);
    return m_latest;
}

std::shared_ptr<const ModuleListing> ModuleListingFeed::Publish(std::vector<CNXTEntry> modules)
{
    // Only the discovery's thread publishes, so the number read here is still
    // the latest when the new listing replaces it.
    auto listing = std::make_shared<const ModuleListing>(std::move(modules), Latest()->Sequence() + 1);
    const std::lock_guard lock(m_listingLock);
    m_latest = listing;
    return listing;
}

void ModuleListingFeed::Attach(QObject* receiver, std::function<void()> refresh)
{
    const std::lock_guard lock(m_refreshLock);
    m_receiver = receiver;
    m_home = QThread::currentThread();
    m_refresh = std::move(refresh);
}

void ModuleListingFeed::Detach()
{
    // Waits for a request being queued on another thread, so none reaches
    // the receiver once it is gone.
    const std::lock_guard lock(m_refreshLock);
    m_receiver = nullptr;
    m_refresh = nullptr;
}

void ModuleListingFeed::RequestRefresh()
{
    QThread* home = nullptr;
    {
        const std::lock_guard lock(m_refreshLock);
        home = m_home;
    }
    if (home == QThread::currentThread()) {
        // The discovery lives on this thread, so it cannot go during the call;
        // the request runs outside the lock, which a reader never waits on for long.
        RunRefresh();
        return;
    }
    if (m_refreshQueued.exchange(true))
        return;
    const std::lock_guard lock(m_refreshLock);
    if (m_receiver)
        postToUi(m_receiver, [this] {
            // The receiver dies with the discovery, which holds the feed: this
            // runs only while both are there.
            m_refreshQueued = false;
            RunRefresh();
        });
}

void ModuleListingFeed::RunRefresh()
{
    std::function<void()> refresh;
    {
        const std::lock_guard lock(m_refreshLock);
        refresh = m_refresh;
    }
    if (refresh)
        refresh();
}
