// The first dynamic link of an installation: how its query is split and stored, that only the
// first link counts, that a desktop only marks it, and that a second launch hands its link to the
// running client over the local channel.

#include "account/tracking/Tracking.h"
#include "platform/device/Device.h"
#include "platform/links/DynamicLinks.h"
#include "platform/links/LinkChannel.h"
#include "platform/prefs/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace pavonex;

namespace {

// What the store should hold after a link. An empty optional means the key is absent, which
// differs from a key stored with an empty value.
struct Stored
{
    std::optional<QString> campaign, source, partner;
};

class FirstLink : public ::testing::Test
{
protected:
    // A store remembers that it has seen a link, so each case needs a new one. The folder is kept
    // in the fixture because QTemporaryDir deletes its directory when destroyed, and the store
    // must go first.
    std::unique_ptr<platform::PreferenceStore> freshStore()
    {
        folders.push_back(std::make_unique<QTemporaryDir>());
        return std::make_unique<platform::PreferenceStore>(
            platform::PreferenceStore::Options{folders.back()->path(), false});
    }
    // HasKey decides between absent and empty, so "utm_campaign=" and a link without that key give
    // different results.
    static std::optional<QString> value(platform::PreferenceStore &store, const QString &key)
    {
        return store.HasKey(key) ? std::optional<QString>(store.GetString(key)) : std::nullopt;
    }
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
};

TEST_F(FirstLink, QueryPairsAreStoredAsTheyCome)
{
    struct Case
    {
        const char *name;
        QString link;
        Stored stored;
    };
    const QString longValue(300, QLatin1Char('x'));
    // Expected values are listed as campaign, source, partner. For "utm_campaign=a=b" the pair
    // splits at each '=', the second piece "a" is kept and "b" is lost. In the control character
    // row, U+0001, the direction mark U+200E and the newline vanish, and the letters close up to
    // "abcd".
    const Case cases[] = {
        {"all three", "pavonex://open?utm_campaign=tet&utm_source=zalo&partner=p7", {"tet", "zalo", "p7"}},
        {"second = drops the rest", "pavonex://open?utm_campaign=a=b", {"a", {}, {}}},
        {"no percent-decoding", "pavonex://open?utm_campaign=spring%20sale", {"spring%20sale", {}, {}}},
        {"unknown keys ignored", "pavonex://open?utm_medium=x&ref=y&utm_source=fb", {{}, "fb", {}}},
        {"pair without = skipped", "pavonex://open?utm_campaign&utm_source=s", {{}, "s", {}}},
        {"keys compared exactly", "pavonex://open?UTM_CAMPAIGN=x&utm_campaign =y", {{}, {}, {}}},
        {"a repeated key overwrites", "pavonex://open?partner=1&partner=2", {{}, {}, "2"}},
        {"empty value", "pavonex://open?utm_campaign=", {"", {}, {}}},
        {"no query", "pavonex://open", {{}, {}, {}}},
        {"fragment is not query", "pavonex://open?utm_source=web#partner=evil", {{}, "web", {}}},
        {"control characters dropped",
         QStringLiteral("pavonex://open?utm_campaign=a\u0001b\u200Ec\nd"),
         {"abcd", {}, {}}},
        {"oversized value cut",
         "pavonex://open?utm_source=" + longValue,
         {{}, QString(account::kMaxLinkValueLength, QLatin1Char('x')), {}}},
        {"oversized link not read",
         "pavonex://open?utm_campaign=big&x=" + QString(5000, QLatin1Char('y')),
         {{}, {}, {}}},
    };
    for (const Case &c : cases) {
        auto store = freshStore();
        account::OnDynamicLink(*store, platform::PlatformKind::Android, c.link);
        // The mark is set in every row, even when the link has no query or is too long to read:
        // such a link still uses up the one chance.
        EXPECT_EQ(store->GetInt(account::kFirstRunLinkKey), 1) << c.name;
        EXPECT_EQ(value(*store, account::kLinkCampaignKey), c.stored.campaign) << c.name;
        EXPECT_EQ(value(*store, account::kLinkSourceKey), c.stored.source) << c.name;
        EXPECT_EQ(value(*store, account::kLinkPartnerKey), c.stored.partner) << c.name;
    }
}

TEST_F(FirstLink, OnlyTheFirstLinkCountsAndADesktopOnlyMarksIt)
{
    auto phone = freshStore();
    // The first link carries nothing, yet it closes the door: the campaign "late" that follows
    // must not be stored.
    account::OnDynamicLink(*phone, platform::PlatformKind::IOS, "pavonex://open");
    account::OnDynamicLink(*phone, platform::PlatformKind::IOS, "pavonex://open?utm_campaign=late");
    EXPECT_FALSE(phone->HasKey(account::kLinkCampaignKey));

    auto desktop = freshStore();
    // With PlatformKind::Other the mark is set but the query is left alone, although the same link
    // would store a campaign on a phone.
    account::OnDynamicLink(*desktop, platform::PlatformKind::Other, "pavonex://open?utm_campaign=c");
    EXPECT_EQ(desktop->GetInt(account::kFirstRunLinkKey), 1);
    EXPECT_FALSE(desktop->HasKey(account::kLinkCampaignKey));
}

TEST(DynamicLinkService, OnlyAppLinksAreDeliveredAndEarlyOnesWait)
{
    platform::DynamicLinks &links = platform::DynamicLinks::instance();
    // The service is one shared instance, so a handler left from elsewhere is removed first.
    // Without a handler, an accepted link is held back.
    links.setHandler({});
    QStringList received;
    // True means accepted, not yet handled: no handler is set at this point.
    EXPECT_TRUE(links.deliver("pavonex://open?utm_campaign=early"));
    for (const char *foreign :
         {"https://evil.example/?utm_campaign=x", "javascript:alert(1)", "file:///etc/passwd", ""})
        EXPECT_FALSE(links.deliver(foreign)) << foreign;
    // The prefix has 10 characters, so this link is 10 over the limit and is refused despite its
    // proper scheme.
    EXPECT_FALSE(links.deliver("pavonex://" + QString(platform::DynamicLinks::kMaxLinkLength, 'a')));
    // Setting a handler passes on the waiting link within the call, as the next check runs without
    // an event loop. The refused links must not turn up here.
    links.setHandler([&received](const QString &link) { received << link; });
    EXPECT_EQ(received, QStringList{"pavonex://open?utm_campaign=early"});
    // The scheme is matched without regard to case, so this one reaches the handler directly as
    // the second link.
    links.deliver("PAVONEX://open?x=1");
    EXPECT_EQ(received.size(), 2);
    links.setHandler({});
}

TEST(LinkChannel, ASecondLaunchHandsItsLinkToTheRunningClient)
{
    QTemporaryDir folder;
    // Both channels take their name from the same folder, which is how two launches on one data
    // folder find each other. A temporary folder keeps the name apart from a client in real use.
    const QString name = platform::LinkChannel::nameFor(folder.path());
    platform::LinkChannel second(name);
    EXPECT_FALSE(second.handOver("pavonex://open?utm_campaign=none", 200)); // nobody runs yet

    platform::LinkChannel running(name);
    ASSERT_TRUE(running.listen());
    QStringList received;
    platform::DynamicLinks::instance().setHandler([&received](const QString &link) { received << link; });
    // A successful handover means the link was passed on, not that it was handled. The running
    // side receives it through the event loop, which the wait below keeps turning.
    ASSERT_TRUE(second.handOver("pavonex://open?utm_campaign=handed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QStringList{"pavonex://open?utm_campaign=handed"});
    // What is not an app link is dropped on arrival too.
    ASSERT_TRUE(second.handOver("http://elsewhere/?utm_campaign=x"));
    // Sending a valid link after the foreign one avoids waiting for something that must not
    // happen. Had the foreign link been delivered, it would be the second entry and the last one
    // could not be this link when the count reaches two.
    ASSERT_TRUE(second.handOver("pavonex://open?second=1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ(received.last(), QLatin1String("pavonex://open?second=1"));
    // The handler refers to the local list, and the service outlives this test.
    platform::DynamicLinks::instance().setHandler({});
}

} // namespace
