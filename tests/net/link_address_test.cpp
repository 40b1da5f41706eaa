/*
 * Checks the address a login connects to, first as a pure function from parts to text, then
 * through the controller that gathers those parts. The table cases compare whole strings, so key
 * order and escaping count as much as the values. The controller cases change the stored
 * preferences and the client state between logins and read back the last address, with no server
 * needed. The remaining cases cover what the controller reads at its start, its token and link
 * queries, and how a new controller takes over from the running one.
 */
#include "net/link/HubAddress.h"
#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/device/Device.h"
#include "platform/prefs/PreferenceStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pavonex;
using net::HubAddressParts;
using net::LoginForm;
using platform::PlatformKind;

namespace {

// No connection is made to this address: buildHubAddress only puts text together.
const QString kHub = QStringLiteral("http://127.0.0.1:50001/main");

struct AddressCase
{
    const char *name;
    // Filled by position: hub, login form, token or hash, platform, whether this is a reconnect,
    // campaign, channel.
    HubAddressParts parts;
    QString expected;
};

class HubAddressTable : public ::testing::TestWithParam<AddressCase>
{};

// The order is login key, p, rc, code, c, channel, version. An unknown platform, a first
// connection, an empty campaign and an empty channel each drop their key, while code stays even
// without a value.
TEST_P(HubAddressTable, BuildsTheQueryInItsFixedOrder)
{
    EXPECT_EQ(net::buildHubAddress(GetParam().parts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HubAddressTable,
    ::testing::Values(
        AddressCase{"FirstGuestOnAndroid",
                    {kHub, LoginForm::Anon, {}, PlatformKind::Android, false, {}, {}},
                    kHub + "?anon=anon&p=android&code=&version=9"},
        AddressCase{"GuestOnDesktopHasNoPlatform",
                    {kHub, LoginForm::Anon, {}, PlatformKind::Other, false, {}, {}},
                    kHub + "?anon=anon&code=&version=9"},
        AddressCase{"TokenAfterTheLobbyCarriesRcBeforeCode",
                    {kHub, LoginForm::Token, "tok123", PlatformKind::Android, true, {}, {}},
                    kHub + "?gtoken=tok123&p=android&rc=true&code=&version=9"},
        AddressCase{"IdentityHashOnIos",
                    {kHub, LoginForm::PlxId, "abcdef0123", PlatformKind::IOS, false, {}, {}},
                    kHub + "?token=abcdef0123&p=ios&code=&version=9"},
        AddressCase{"CampaignThenChannel",
                    {kHub, LoginForm::Anon, {}, PlatformKind::Android, false, "spring", "fb"},
                    kHub + "?anon=anon&p=android&code=&c=spring&channel=fb&version=9"},
        AddressCase{"ChannelWithoutCampaign",
                    {kHub, LoginForm::Anon, {}, PlatformKind::IOS, true, {}, "zalo"},
                    kHub + "?anon=anon&p=ios&rc=true&code=&channel=zalo&version=9"},
        AddressCase{"EmptyStoredTokenStillSendsTheKey",
                    {kHub, LoginForm::Token, {}, PlatformKind::Other, false, {}, {}},
                    kHub + "?gtoken=&code=&version=9"},
        // Values can never add a query key or be read back differently ('+' as a blank).
        AddressCase{"ValuesCannotInjectKeys",
                    {kHub, LoginForm::Token, "a+b/c=", PlatformKind::Other, false, "x&token=evil", "a b"},
                    kHub + "?gtoken=a%2Bb%2Fc%3D&code=&c=x%26token%3Devil&channel=a%20b&version=9"}),
    [](const auto &info) { return std::string(info.param.name); });

// The controller builds its addresses from the stored token, the device, the client state and
// the attribution preferences, read afresh at every login.
class ControllerAddress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        state.IsReconnect = false;
        controller = net::SignalRController::Create(options());
    }
    // The options hold plain pointers to the fixture's members, so a controller made from them
    // must be gone before the fixture is.
    net::SignalRController::Options options()
    {
        net::SignalRController::Options options;
        // Nothing listens on port 1: the attempts fail, which these cases do not look at.
        options.hubUrl = QStringLiteral("http://127.0.0.1:1/main");
        options.preferences = &store;
        options.device = &device;
        options.attribution = &attribution;
        options.gameState = &state;
        options.watchInput = false;
        return options;
    }
    // TearDown runs before the members are destroyed, so the controller is discarded while the
    // objects it points to still exist.
    void TearDown() override { net::SignalRController::Discard(); }

    // The order of these members matters: the store works in the directory, and attribution and
    // state are built on the store. Destruction runs the other way round, so each goes before what
    // it uses.
    QTemporaryDir dir;
    platform::PreferenceStore store{platform::PreferenceStore::Options{dir.path(), false}};
    platform::Device device{platform::Device::Options{dir.path(), PlatformKind::Android}};
    platform::InstallAttribution attribution{store};
    net::GameStateManager state{&store};
    net::SignalRController *controller = nullptr;
};

// One controller serves three logins while the store and state change around it. A value cached
// when it was created would show up as a missing rc, c or channel in the later addresses.
TEST_F(ControllerAddress, EachLoginUsesItsFormAndTheStateOfThisRun)
{
    store.SetString("HubToken", "stored-token");
    controller->AnonLogin();
    EXPECT_EQ(controller->lastHubAddress(), "http://127.0.0.1:1/main?anon=anon&p=android&code=&version=9");

    state.IsReconnect = true;
    controller->TokenLogin();
    EXPECT_EQ(controller->lastHubAddress(),
              "http://127.0.0.1:1/main?gtoken=stored-token&p=android&rc=true&code=&version=9");

    // IsReconnect is still true from the step above, so rc stays. The stored token is also still
    // there, but the address must carry the hash that was passed in.
    store.SetString(platform::InstallAttribution::kCampaignKey, "tet");
    store.SetString(platform::InstallAttribution::kChannelKey, "ads");
    controller->PLXIDLogin("hash42");
    EXPECT_EQ(controller->lastHubAddress(),
              "http://127.0.0.1:1/main?token=hash42&p=android&rc=true&code=&c=tet&channel=ads&version=9");
    EXPECT_EQ(controller->attributionCampaign, "tet");
    EXPECT_EQ(controller->attributionChannel, "ads");
}

TEST_F(ControllerAddress, AStartReadsTheAttributionDataAndStartsTheSdk)
{
    // The campaign has to be stored before Create, since the start is what reads it. This second
    // controller replaces the one from SetUp, which was made with an empty store.
    store.SetString(platform::InstallAttribution::kCampaignKey, "summer");
    controller = net::SignalRController::Create(options());
    EXPECT_EQ(controller->attributionCampaign, "summer");
    EXPECT_EQ(controller->attributionChannel, "");
    EXPECT_TRUE(attribution.isConfigured());
    EXPECT_TRUE(attribution.isStarted());
    EXPECT_EQ(attribution.appId(), "com.plx.pavonex");
}

TEST_F(ControllerAddress, HubTokenAvailableOnlyForATokenWithContent)
{
    struct Case
    {
        // No value means the key is absent, which is a different case from a stored empty text.
        // Blanks alone do not count as a token, but blanks around one do no harm.
        std::optional<QString> stored;
        bool available;
    };
    const Case cases[] = {{std::nullopt, false}, {"", false}, {"   ", false},
                          {" \t\n", false},      {"t", true}, {" tok ", true}};
    // The cases share one store, so the absent case has to delete the key and not merely leave it
    // unset.
    for (const Case &c : cases) {
        if (c.stored)
            store.SetString("HubToken", *c.stored);
        else
            store.DeleteKey("HubToken");
        EXPECT_EQ(controller->HubTokenAvailable(), c.available)
            << (c.stored ? c.stored->toStdString() : "absent");
    }
}

TEST_F(ControllerAddress, LinkCampaignAndSourceAreTheStoredTextsOrEmpty)
{
    EXPECT_EQ(controller->LinkCampaign(), "");
    EXPECT_EQ(controller->LinkSource(), "");
    store.SetString("ventra_utm_campaign", "c1");
    store.SetString("ventra_utm_source", "s1");
    EXPECT_EQ(controller->LinkCampaign(), "c1");
    EXPECT_EQ(controller->LinkSource(), "s1");
}

TEST_F(ControllerAddress, ANewControllerReplacesTheRunningOne)
{
    controller->AnonLogin();
    // A QPointer turns null when its object is deleted, so both old objects can be asked about
    // after the replacement.
    QPointer<net::SignalRController> old(controller);
    QPointer<hub::HubConnection> oldConnection(controller->connection());
    // Values other than the defaults, so that state carried over into the new controller would be
    // seen.
    controller->User.Id = 7;
    controller->reconnectTime = 2;
    auto *fresh = net::SignalRController::Create(options());
    EXPECT_EQ(net::SignalRController::Instance(), fresh);
    EXPECT_EQ(fresh->User.Id, 0);
    EXPECT_EQ(fresh->reconnectTime, 0);
    EXPECT_EQ(fresh->connection(), nullptr);
    EXPECT_TRUE(fresh->ClientConfig.CTMode00);
    EXPECT_EQ(fresh->ClientConfig.WheelPrice, 200);
    // The old connection is closed at once, but it must still exist here for its state to be read.
    // The old controller itself goes with the deferred deletes sent below, so this check has to
    // come before them.
    ASSERT_TRUE(oldConnection);
    EXPECT_EQ(oldConnection->state(), hub::HubConnection::State::Closed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
}

} // namespace
