#include "fcs/link/NxtDiscovery.h"

#include "fcs/app/LogSink.h"
#include "fcs/link/DiscoveryListener.h"
#include "fcs/link/ModuleListingFeed.h"
#include "fcs/link/SocketAddress.h"
#include "fcs/link/SocketEndpoint.h"
#include "platform/LocalInterfaces.h"
#include "platform/UiQueue.h"

#include <QObject>
#include <QTimer>
#include <algorithm>

namespace {
const QString kBroadcastAddress = QStringLiteral("255.255.255.255");
constexpr int kFirstPortCheckMs = 300;

qsizetype commonPrefix(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}
}

CNXTDiscovery::CNXTDiscovery(LogSink& log, DiscoveryOptions options)
    : m_log(log),
      m_options(std::move(options)),
      m_listings(std::make_shared<ModuleListingFeed>()),
      m_receiver(std::make_unique<QObject>())
{
    m_listings->Attach(m_receiver.get(), [this] { Broadcast(); });
    if (m_options.openListeners)
        CreateListeners();
    else
        m_parser = std::make_unique<AnnouncementParser>();
    if (m_options.openListeners && m_options.port != 0) {
        auto* retry = new QTimer(m_receiver.get());
        QObject::connect(retry, &QTimer::timeout, m_receiver.get(), [this] { RetryBusyPorts(); });
        retry->start(m_options.portRetryMs);
        // A port found taken is told as soon as it is known, not at the first retry.
        CheckPortsSoon();
    }
}

QStringList CNXTDiscovery::BusyListeners(bool* binding) const
{
    QStringList busy;
    for (const auto& listener : m_listeners) {
        const quint16 bound = listener->boundPort();
        if (bound != 0 && bound != m_options.port)
            busy << listener->localAddress();
        if (bound == 0 && binding)
            *binding = true;
    }
    return busy;
}

void CNXTDiscovery::RetryBusyPorts()
{
    const QStringList busy = BusyListeners(nullptr);
    for (auto& listener : m_listeners) {
        if (!busy.contains(listener->localAddress()))
            continue;
        // Taken by another program: heard only when asked. Try for it again.
        listener->Stop();
        listener->Start(m_options.port);
    }
    if (!busy.isEmpty())
        CheckPortsSoon();
}

void CNXTDiscovery::CheckPortsSoon(int triesLeft)
{
    // The listeners bind on their own threads; what they got is known
    // shortly. A listener still binding leaves a told problem standing.
    QTimer::singleShot(std::min(m_options.portRetryMs, kFirstPortCheckMs), m_receiver.get(), [this, triesLeft] {
        bool binding = false;
        const QStringList busy = BusyListeners(&binding);
        if (binding && busy.isEmpty() && !m_problem.isEmpty() && triesLeft > 0)
            CheckPortsSoon(triesLeft - 1);
        else
            SetBusy(busy);
    });
}

void CNXTDiscovery::SetBusy(const QStringList& busy)
{
    QString problem;
    if (!busy.isEmpty())
        problem = QStringLiteral("Discovery port %1 is in use by another program on %2: modules are heard "
                                 "only when asked; trying again every %3 s")
                      .arg(m_options.port)
                      .arg(busy.join(QStringLiteral(", ")))
                      .arg(m_options.portRetryMs / 1000.0);
    if (problem == m_problem)
        return;
    m_problem = problem;
    m_log.LogEvent(-1, problem.isEmpty() ? QStringLiteral("Discovery port %1 bound").arg(m_options.port) : problem);
    if (m_problemChanged)
        m_problemChanged(m_problem);
}

CNXTDiscovery::~CNXTDiscovery()
{
    m_listChanged = nullptr;
    // A reader still holding the listings asks nothing of this discovery any more.
    m_listings->Detach();
    // Every thread ends before the list and the receiver go; the receiver
    // takes the calls still queued for it along.
    for (auto& listener : m_listeners)
        listener->Stop();
    m_listeners.clear();
    m_receiver.reset();
    m_entries.clear();
}

void CNXTDiscovery::CreateListeners()
{
    QStringList addresses = m_options.listenAddresses;
    if (addresses.isEmpty()) {
        for (const LocalInterface& item : LocalInterfaces::List()) {
            if (item.address == QLatin1String("0.0.0.0") || item.address == QLatin1String("127.0.0.1"))
                continue;
            if (!addresses.contains(item.address))
                addresses << item.address;
        }
    }
    // The listener addresses are fixed before any thread starts, so the
    // threads read them without a lock.
    m_parser = std::make_unique<AnnouncementParser>(addresses);
    for (const QString& address : addresses)
        AddListener(address);
}

void CNXTDiscovery::AddListener(const QString& address)
{
    m_log.LogEvent(-1, QStringLiteral("Start Listener: Local address: ") + address);
    int options = SocketEndpoint::kBroadcast;
    // On an interface's own address the socket binds to the interface, so it
    // hears the modules' broadcasts too; other addresses (loopback) bind as given.
    const LocalInterface owner = LocalInterfaces::Owner(address);
    if (!owner.name.isEmpty() && !owner.loopback)
        options |= SocketEndpoint::kInterfaceWide;

    QObject* receiver = m_receiver.get();
    auto deliver = [this, receiver](std::unique_ptr<CNXTEntry> entry) {
        // Ownership rides with the call; a dropped call frees the entry.
        auto parcel = std::make_shared<std::unique_ptr<CNXTEntry>>(std::move(entry));
        postToUi(receiver, [this, parcel] { MergeEntry(std::move(*parcel)); });
    };
    auto listener = std::make_unique<DiscoveryListener>(address, *m_parser, deliver, options);
    listener->Start(m_options.port);
    m_listeners.push_back(std::move(listener));
}

void CNXTDiscovery::Register(ListChanged listChanged)
{
    m_listChanged = std::move(listChanged);
}

int CNXTDiscovery::DroppedDatagrams() const
{
    int dropped = 0;
    for (const auto& listener : m_listeners)
        dropped += listener->dropped();
    return dropped;
}

void CNXTDiscovery::Broadcast()
{
    for (auto& entry : m_entries)
        ++entry->age;
    if (const int dropped = DroppedDatagrams(); dropped != m_droppedLogged) {
        m_log.LogEvent(-1, QStringLiteral("Discovery flood: %1 datagrams dropped").arg(dropped - m_droppedLogged));
        m_droppedLogged = dropped;
    }
    const QStringList targets =
        m_options.requestTargets.isEmpty() ? QStringList{kBroadcastAddress} : m_options.requestTargets;
    static const QByteArray request("D");
    for (const QString& target : targets) {
        sockaddr_in to{};
        SocketAddress::BuildAddress(QString::number(m_options.port), to, target);
        for (auto& listener : m_listeners)
            listener->Send(request, to);
    }
    // The entries aged: a module may now count as gone.
    PublishListing();
}

void CNXTDiscovery::PublishListing()
{
    std::vector<CNXTEntry> modules;
    modules.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        modules.push_back(*entry);
    m_listings->Publish(std::move(modules));
}

void CNXTDiscovery::PostListChanged(bool added, int index)
{
    postToUi(m_receiver.get(), [this, added, index] {
        if (m_listChanged)
            m_listChanged(added, index);
    });
}

void CNXTDiscovery::MergeEntry(std::unique_ptr<CNXTEntry> entry)
{
    if (!entry) {
        m_log.LogEvent(-1, QStringLiteral("****ERROR: Null Entry passed"));
        return;
    }
    m_log.LogEvent(-1, QStringLiteral("Found %1 (%2) at %3 %4%5%6")
                           .arg(entry->name, entry->mac, entry->address, entry->localAddress,
                                entry->nullInterface ? QStringLiteral(" (NULL Iface)") : QString(),
                                entry->state == 6 ? QStringLiteral(" [FROZEN]") : QString()));
    // An entry is replaced in place, never moved or removed, so an index names
    // one module for good. Two modules announcing one brick name are two
    // entries: which of them is the robot is not discovery's guess.
    int found = -1;
    for (int i = 0; i < GetEntryCount(); ++i) {
        if (ModuleListing::SameModule(*m_entries[static_cast<size_t>(i)], *entry)) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        for (const auto& other : m_entries)
            if (other->name == entry->name)
                m_log.LogEvent(-1, QStringLiteral("Name %1 announced from %2 (%3) and %4 (%5)")
                                       .arg(entry->name, other->address, other->mac, entry->address,
                                            entry->mac));
    }
    if (found < 0) {
        m_entries.push_back(std::move(entry));
        // Whoever hears of the change finds it in the listing already.
        PublishListing();
        PostListChanged(true, GetEntryCount() - 1);
        return;
    }
    std::unique_ptr<CNXTEntry>& old = m_entries[static_cast<size_t>(found)];
    // Heard on two interfaces: keep the one whose address shares the longer
    // prefix with the module's.
    if (old->localAddress != entry->localAddress
        && commonPrefix(entry->address, entry->localAddress)
               < commonPrefix(old->address, old->localAddress)) {
        m_log.LogEvent(-1, QStringLiteral("Ignoring New Entry"));
        return;
    }
    old = std::move(entry);
    PublishListing();
    PostListChanged(false, found);
}

int CNXTDiscovery::FindByName(const QString& teamName) const
{
    return m_listings->Latest()->FindByName(teamName);
}

QStringList CNXTDiscovery::CandidateAddresses(const QString& teamName) const
{
    return m_listings->Latest()->CandidateAddresses(teamName);
}

int CNXTDiscovery::GetEntryCount() const { return static_cast<int>(m_entries.size()); }

const CNXTEntry* CNXTDiscovery::GetEntry(int index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

QString CNXTDiscovery::GetEntryName(int index) const
{
    const CNXTEntry* entry = GetEntry(index);
    return entry ? entry->name : QString();
}

QString CNXTDiscovery::GetEntryAddress(int index) const
{
    const CNXTEntry* entry = GetEntry(index);
    return entry ? entry->address : QString();
}

QString CNXTDiscovery::GetEntryLocalAddress(int index) const
{
    const CNXTEntry* entry = GetEntry(index);
    return entry ? entry->localAddress : QString();
}

bool CNXTDiscovery::IsListenerAddress(const QString& address) const
{
    for (const auto& listener : m_listeners)
        if (listener->localAddress() == address)
            return true;
    return false;
}

int CNXTDiscovery::GetListenerCount() const { return static_cast<int>(m_listeners.size()); }

QString CNXTDiscovery::GetListenerAddress(int index) const
{
    if (index < 0 || index >= GetListenerCount())
        return {};
    return m_listeners[static_cast<size_t>(index)]->localAddress();
}

quint16 CNXTDiscovery::GetListenerPort(int index) const
{
    if (index < 0 || index >= GetListenerCount())
        return 0;
    return m_listeners[static_cast<size_t>(index)]->boundPort();
}

bool CNXTDiscovery::Lookup(int index, QString& name, QString& address, QString& detail) const
{
    const CNXTEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    name = entry->name;
    address = entry->address;
    detail = entry->detail;
    return true;
}
