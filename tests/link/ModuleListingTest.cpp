#include "fcs/app/DiscoveryFinder.h"
#include "fcs/link/ModuleListingFeed.h"
#include "fcs/link/NxtDiscovery.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// One announcement, heard on 10.0.0.2 unless said otherwise.
struct Heard {
    Heard(QString name, QString mac, QString address, QString localAddress = QStringLiteral("10.0.0.2"),
          QString detail = {}, int state = 1)
        : name(std::move(name)), mac(std::move(mac)), address(std::move(address)),
          localAddress(std::move(localAddress)), detail(std::move(detail)), state(state)
    {
    }
    QString name;
    QString mac;
    QString address;
    QString localAddress;
    QString detail;
    int state;
};

std::unique_ptr<CNXTEntry> entryOf(const Heard& heard)
{
    auto entry = std::make_unique<CNXTEntry>();
    entry->name = heard.name;
    entry->mac = heard.mac;
    entry->address = heard.address;
    entry->localAddress = heard.localAddress;
    entry->detail = heard.detail;
    entry->teamNumber = AnnouncementParser::TeamNumberOf(heard.name);
    entry->state = heard.state;
    return entry;
}

DiscoveryOptions noListeners()
{
    DiscoveryOptions options;
    options.openListeners = false;
    return options;
}

struct ModuleListings : ::testing::Test {
    RecordingLog log;
    CNXTDiscovery discovery{log, noListeners()};
    DiscoveryFinder finder{discovery.Listings()};

    void hear(const Heard& heard) { discovery.MergeEntry(entryOf(heard)); }
    std::shared_ptr<const ModuleListing> latest() const { return discovery.Listings()->Latest(); }
};

// The finder answers from the listing, and the listing holds a change before
// anyone is told of it: an index the operator was shown is always there.
TEST_F(ModuleListings, LookupsSeeTheListAsPublished)
{
    int told = 0;
    discovery.Register([&](bool, int) { ++told; });
    QString name, address, detail;
    EXPECT_FALSE(finder.Lookup(0, name, address, detail)) << "nothing heard yet";

    hear({"NXT0042", "m1", "10.0.0.7", "10.0.0.2", "L:FCS 10.0.0.2"});
    hear({"JRV42", "m2", "10.0.0.8", "10.0.0.3"});
    hear({"NXT0043", "m3", "10.0.0.9", "10.0.0.2"});
    hear({"NXT0044", "m4", "10.0.0.10", "10.0.0.2", "", 0});
    EXPECT_EQ(told, 0) << "the change is told later, as a queued call";
    ASSERT_EQ(latest()->Count(), 4);

    for (int index = -1; index <= 4; ++index) {
        const bool listed = index >= 0 && index < 4;
        ASSERT_EQ(finder.Lookup(index, name, address, detail), listed) << index;
        QString module, local;
        ASSERT_EQ(finder.GetAddresses(index, module, local), listed) << index;
        if (!listed)
            continue;
        EXPECT_EQ(name, discovery.GetEntryName(index)) << index;
        EXPECT_EQ(address, discovery.GetEntryAddress(index)) << index;
        EXPECT_EQ(detail, discovery.GetEntry(index)->detail) << index;
        EXPECT_EQ(module, discovery.GetEntryAddress(index)) << index;
        EXPECT_EQ(local, discovery.GetEntryLocalAddress(index)) << index;
    }
    struct Case {
        const char* name;
        int index;
        bool multiple;
        QStringList addresses;
    };
    const Case cases[] = {
        {"42", -1, true, {"10.0.0.7", "10.0.0.8"}},
        {"43", 2, false, {"10.0.0.9"}},
        {"44", -1, false, {}}, // offline
        {"45", -1, false, {}},
    };
    for (const Case& c : cases) {
        bool multiple = !c.multiple;
        EXPECT_EQ(finder.FindByName(QString::fromLatin1(c.name), multiple), c.index) << c.name;
        EXPECT_EQ(multiple, c.multiple) << c.name;
        EXPECT_EQ(finder.AddressesFor(QString::fromLatin1(c.name)), c.addresses) << c.name;
    }
}

// Every change of the list is in the next listing; a listing already taken
// stays as it was.
TEST_F(ModuleListings, AChangeShowsInTheNextListing)
{
    hear({"NXT1", "mac-1", "10.0.0.7"});
    hear({"NXT2", "mac-2", "10.0.0.8"});
    struct Case {
        const char* what;
        std::function<void(CNXTDiscovery&)> change;
        std::function<bool(const ModuleListing&)> shows;
    };
    const Case cases[] = {
        {"added", [](CNXTDiscovery& d) { d.MergeEntry(entryOf({"NXT3", "mac-3", "10.0.0.9"})); },
         [](const ModuleListing& l) { return l.Count() == 3 && l.FindByName(QStringLiteral("3")) == 2; }},
        {"renamed", [](CNXTDiscovery& d) { d.MergeEntry(entryOf({"NXT11", "mac-1", "10.0.0.7"})); },
         [](const ModuleListing& l) {
             return l.Entry(0)->name == QLatin1String("NXT11") && l.FindByName(QStringLiteral("11")) == 0
                    && l.FindByName(QStringLiteral("1")) == -1;
         }},
        {"readdressed", [](CNXTDiscovery& d) { d.MergeEntry(entryOf({"NXT2", "mac-2", "10.0.0.80"})); },
         [](const ModuleListing& l) { return l.Entry(1)->address == QLatin1String("10.0.0.80"); }},
        {"held by a station", [](CNXTDiscovery& d) { d.MergeEntry(entryOf({"NXT2", "mac-2", "10.0.0.80", "10.0.0.2", "L:FCS", 4})); },
         [](const ModuleListing& l) { return l.Entry(1)->detail == QLatin1String("L:FCS") && l.Entry(1)->state == 4; }},
        {"offline", [](CNXTDiscovery& d) { d.MergeEntry(entryOf({"NXT3", "mac-3", "10.0.0.9", "10.0.0.2", "", 0})); },
         [](const ModuleListing& l) { return l.FindByName(QStringLiteral("3")) == -1; }},
        {"aged by a request", [](CNXTDiscovery& d) { d.Broadcast(); },
         [](const ModuleListing& l) { return l.Entry(0)->age == 1 && l.Entry(2)->age == 1; }},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<const ModuleListing> before = latest();
        std::vector<CNXTEntry> seen;
        for (int i = 0; i < before->Count(); ++i)
            seen.push_back(*before->Entry(i));
        c.change(discovery);
        const std::shared_ptr<const ModuleListing> after = latest();
        EXPECT_EQ(after->Sequence(), before->Sequence() + 1) << c.what;
        EXPECT_TRUE(c.shows(*after)) << c.what;
        EXPECT_FALSE(c.shows(*before)) << c.what << ": the earlier listing changed under its reader";
        ASSERT_EQ(before->Count(), static_cast<int>(seen.size())) << c.what;
        for (int i = 0; i < before->Count(); ++i)
            EXPECT_EQ(before->Entry(i)->name + before->Entry(i)->address + QString::number(before->Entry(i)->age),
                      seen[size_t(i)].name + seen[size_t(i)].address + QString::number(seen[size_t(i)].age))
                << c.what << " " << i;
    }
    // An announcement discovery keeps out of its list makes no listing.
    const quint64 sequence = latest()->Sequence();
    hear({"NXT2", "mac-2", "10.0.0.80", "192.168.1.2"});
    discovery.MergeEntry(nullptr);
    EXPECT_EQ(latest()->Sequence(), sequence);
}

// A position keeps the index it was given (the operator's Choose, or a match by
// name) and looks it up in whatever listing is latest: the index must name the
// same module there, whatever else was heard in between, or nothing.
TEST_F(ModuleListings, AnIndexNamesOneModuleInEveryLaterListing)
{
    const Heard steps[] = {
        {"NXT1", "mac-1", "10.0.0.7"},
        {"NXT2", "mac-2", "10.0.0.8"},
        {"NXT3", "", "10.0.0.9"},                  // no hardware address: told apart by name
        {"NXT2", "mac-9", "10.0.0.19"},            // another module with a known name
        {"NXT21", "mac-2", "10.0.0.8"},            // renamed
        {"NXT1", "mac-1", "10.0.0.77"},            // readdressed
        {"NXT3", "", "10.0.0.29"},                 // the one without an address, moved
        {"NXT4", "mac-4", "10.0.0.4"},
        {"NXT1", "mac-1", "10.0.0.77", "192.168.1.2"}, // heard on a farther interface: ignored
        {"NXT0", "mac-0", "10.0.0.3"},
    };
    std::vector<std::shared_ptr<const ModuleListing>> listings{latest()};
    for (const Heard& step : steps) {
        hear(step);
        discovery.Broadcast();
        listings.push_back(latest());
    }
    for (size_t n = 1; n < listings.size(); ++n) {
        const ModuleListing& earlier = *listings[n - 1];
        const ModuleListing& later = *listings[n];
        ASSERT_GE(later.Count(), earlier.Count()) << n;
        for (int i = 0; i < earlier.Count(); ++i)
            EXPECT_TRUE(ModuleListing::SameModule(*earlier.Entry(i), *later.Entry(i)))
                << "step " << n << ": index " << i << " was " << earlier.Entry(i)->name.toStdString() << " and is "
                << later.Entry(i)->name.toStdString();
    }
    // Chosen when it was NXT2 at 10.0.0.8: the renamed module, never the
    // other module that announced NXT2 later.
    QString name, address, detail;
    ASSERT_TRUE(finder.Lookup(1, name, address, detail));
    EXPECT_EQ(name, QStringLiteral("NXT21"));
    EXPECT_EQ(address, QStringLiteral("10.0.0.8"));
    ASSERT_TRUE(finder.Lookup(0, name, address, detail));
    EXPECT_EQ(address, QStringLiteral("10.0.0.77"));
    EXPECT_FALSE(finder.Lookup(latest()->Count(), name, address, detail));
}

// The tick asks for a refresh from the field loop's thread: the request goes
// out on the discovery's own thread, once for the requests made before it ran.
TEST_F(ModuleListings, RefreshAskedFromAnotherThreadRunsOnTheDiscoveryThread)
{
    hear({"NXT1", "mac-1", "10.0.0.7"});
    std::thread asker([this] {
        for (int i = 0; i < 5; ++i)
            finder.RequestRefresh();
    });
    asker.join();
    EXPECT_EQ(discovery.GetEntry(0)->age, 0) << "the asking thread sent the request itself";
    ASSERT_TRUE(pumpUntil([this] { return discovery.GetEntry(0)->age > 0; }, 2000));
    pumpFor(30);
    EXPECT_EQ(discovery.GetEntry(0)->age, 1) << "requests made before the first ran are one";
    EXPECT_EQ(latest()->Entry(0)->age, 1);

    // On the discovery's thread the request goes out at once, as it always did.
    finder.RequestRefresh();
    EXPECT_EQ(discovery.GetEntry(0)->age, 2);
}

// A reader left over after the discovery reads its last listing and asks nothing.
TEST(ModuleListingsAfterDiscovery, AReaderOutlivingTheDiscoveryKeepsItsLastListing)
{
    RecordingLog log;
    auto discovery = std::make_unique<CNXTDiscovery>(log, noListeners());
    DiscoveryFinder finder(discovery->Listings());
    discovery->MergeEntry(entryOf({"NXT1", "mac-1", "10.0.0.7"}));
    std::thread asker([&finder] { finder.RequestRefresh(); });
    asker.join();
    discovery.reset();
    pumpFor(30);
    finder.RequestRefresh();
    std::thread late([&finder] { finder.RequestRefresh(); });
    late.join();
    pumpFor(30);
    QString name, address, detail;
    ASSERT_TRUE(finder.Lookup(0, name, address, detail));
    EXPECT_EQ(name, QStringLiteral("NXT1"));
}

// A reader thread looks modules up while the UI thread changes the list: every
// answer is one module as it was announced at one time, and an index keeps
// its module. Module k is renamed NXT<1000 * generation + k> and moved to
// 10.0.<generation>.<k>, its detail naming the generation.
TEST_F(ModuleListings, AReaderThreadLooksUpWhileTheListChanges)
{
    constexpr int kModules = 6;
    constexpr int kGenerations = 60;
    auto heardAs = [](int k, int generation) {
        return Heard{QStringLiteral("NXT%1").arg(1000 * generation + k), QStringLiteral("mac-%1").arg(k),
                     QStringLiteral("10.0.%1.%2").arg(generation).arg(k), QStringLiteral("10.0.0.2"),
                     QString::number(generation)};
    };
    std::atomic<bool> done{false};
    std::atomic<int> faults{0};
    std::atomic<int> lookups{0};
    std::atomic<int> rounds{0};
    std::thread reader([&] {
        quint64 lastSequence = 0;
        int lastCount = 0;
        auto readRound = [&](int round) {
            rounds = round + 1;
            const std::shared_ptr<const ModuleListing> listing = discovery.Listings()->Latest();
            if (listing->Sequence() < lastSequence || listing->Count() < lastCount)
                ++faults;
            lastSequence = listing->Sequence();
            lastCount = listing->Count();
            const int k = round % kModules;
            QString name, address, detail;
            if (finder.Lookup(k, name, address, detail)) {
                const Heard expected = heardAs(k, detail.toInt());
                if (name != expected.name || address != expected.address)
                    ++faults;
                ++lookups;
            }
            bool multiple = false;
            const int found = finder.FindByName(QStringLiteral("NXT%1").arg(k), multiple);
            if (found >= 0 && found != k)
                ++faults;
            finder.AddressesFor(QString::number(k));
            if (round % 1000 == 0)
                finder.RequestRefresh();
        };
        // While the list changes, within a bound; then a few rounds over the complete list.
        int round = 0;
        for (; round < 200000 && !done.load(); ++round)
            readRound(round);
        for (const int last = round + 100; round < last; ++round)
            readRound(round);
    });
    // Both threads at work at once.
    for (int wait = 0; wait < 2000 && rounds.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int generation = 0; generation < kGenerations; ++generation) {
        for (int k = 0; k < kModules; ++k)
            hear(heardAs(k, generation));
        discovery.Broadcast();
        QCoreApplication::processEvents();
    }
    done = true;
    reader.join();
    pumpFor(10);
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(lookups.load(), 0);
    EXPECT_EQ(latest()->Count(), kModules);
}

}
