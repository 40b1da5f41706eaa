/*
 * Checks how GameStateManager keeps its public flags and its list of ids. The list has two homes:
 * a copy inside the manager and a comma-joined string in the PreferenceStore under
 * Constant::MESSAGE_READ. A read goes to the store while the copy is empty, and a set changes
 * both. The fixture gives each test a store in its own temporary directory. The test of the
 * process-wide Instance() has to put back what it changed.
 */
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"
#include "platform/log/LogSink.h"
#include "platform/prefs/PreferenceStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pavonex::net;
using pavonex::platform::LogLevel;
using pavonex::platform::LogSink;
using pavonex::platform::PreferenceStore;

namespace {

class GameStateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogSink::install();
        store = std::make_unique<PreferenceStore>(PreferenceStore::Options{dir.path(), false});
    }

    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first: a store saves its values when it ends, and
    // the directory must still exist then.
    std::unique_ptr<PreferenceStore> store;
};

TEST_F(GameStateManagerTest, StartsWithNoGameChosenAndEveryFlagDown)
{
    GameStateManager state(store.get());
    EXPECT_FALSE(state.IsRedPlayer);
    EXPECT_FALSE(state.IsYourTurn);
    EXPECT_FALSE(state.IsGameOver);
    EXPECT_EQ(state.PlayerStatus, PlayerStatus::Waiting);
    EXPECT_EQ(state.GameType, GameTypes::NORMAL);
    EXPECT_EQ(state.TimeType, 0);
    EXPECT_FALSE(state.IsResume);
    EXPECT_FALSE(state.IsChallenger);
    EXPECT_FALSE(state.MatchInfo.has_value());
    EXPECT_FALSE(state.IsWatcher);
    EXPECT_FALSE(state.SimpleDomainMatchInfo.has_value());
    EXPECT_FALSE(state.IsReconnect);
    EXPECT_TRUE(state.ListIdAlreadyRead().isEmpty());
}

TEST_F(GameStateManagerTest, ReadsTheStoredListSplitAtEveryComma)
{
    struct Case
    {
        const char *stored;
        QStringList expected;
    };
    for (const Case &c :
         {Case{"12,15,,20", {"12", "15", "", "20"}}, Case{"7", {"7"}}, Case{",", {"", ""}}, Case{"", {}}}) {
        store->SetString(Constant::MESSAGE_READ, c.stored);
        // Each case needs a new manager, since one that already holds a non-empty list would not
        // read the store again. Empty parts are kept, so "," gives two empty entries, yet an empty
        // string gives an empty list and not one empty entry.
        GameStateManager state(store.get());
        EXPECT_EQ(state.ListIdAlreadyRead(), c.expected) << c.stored;
    }
}

TEST_F(GameStateManagerTest, SettingTheListStoresItJoinedAndLogsAnErrorLine)
{
    GameStateManager state(store.get());
    // Taken just before the call, so that only log lines written from here on can satisfy the
    // check below.
    const auto mark = LogSink::sequence();
    state.SetListIdAlreadyRead({"3", "9", "11"});
    EXPECT_EQ(store->GetString(Constant::MESSAGE_READ), "3,9,11");
    EXPECT_TRUE(LogSink::containsSince(mark, "Set ListIdAlreadyRead", LogLevel::Error));
    EXPECT_EQ(state.ListIdAlreadyRead(), (QStringList{"3", "9", "11"}));

    state.SetListIdAlreadyRead({});
    EXPECT_TRUE(store->HasKey(Constant::MESSAGE_READ));
    // The default "absent" would come back if the key had been removed, so this tells a stored
    // empty string from a missing key.
    EXPECT_EQ(store->GetString(Constant::MESSAGE_READ, "absent"), "");
    EXPECT_TRUE(state.ListIdAlreadyRead().isEmpty());
}

TEST_F(GameStateManagerTest, ListInMemoryHidesLaterStoreChangesUntilItIsEmpty)
{
    GameStateManager state(store.get());
    // Written after the manager was built, yet the next read sees it: the store is read on demand,
    // not in the constructor.
    store->SetString(Constant::MESSAGE_READ, "1,2");
    EXPECT_EQ(state.ListIdAlreadyRead(), (QStringList{"1", "2"}));
    store->SetString(Constant::MESSAGE_READ, "5");
    EXPECT_EQ(state.ListIdAlreadyRead(), (QStringList{"1", "2"}));

    state.SetListIdAlreadyRead({});
    store->SetString(Constant::MESSAGE_READ, "8,9");
    EXPECT_EQ(state.ListIdAlreadyRead(), (QStringList{"8", "9"})) << "an empty list reads the store again";
}

TEST_F(GameStateManagerTest, ListSurvivesARestartThroughTheStore)
{
    {
        GameStateManager state(store.get());
        state.SetListIdAlreadyRead({"40", "41"});
        store.reset(); // the orderly end of the program saves it
    }
    store = std::make_unique<PreferenceStore>(PreferenceStore::Options{dir.path(), false});
    GameStateManager state(store.get());
    EXPECT_EQ(state.ListIdAlreadyRead(), (QStringList{"40", "41"}));
}

TEST_F(GameStateManagerTest, InstanceIsTheSameObjectForTheWholeRun)
{
    PreferenceStore::setInstance(store.get());
    GameStateManager &first = GameStateManager::Instance();
    first.IsReconnect = true;
    first.GameType = GameTypes::CO_UP;
    GameStateManager &again = GameStateManager::Instance();
    EXPECT_EQ(&first, &again);
    EXPECT_TRUE(again.IsReconnect);
    EXPECT_EQ(again.GameType, GameTypes::CO_UP);
    again.SetListIdAlreadyRead({"x"});
    EXPECT_EQ(store->GetString(Constant::MESSAGE_READ), "x") << "it uses the program's store";
    // The instance outlives this test, so its members go back to their defaults. The list is
    // cleared before the store is withdrawn, because the setter writes to that store.
    first.IsReconnect = false;
    first.GameType = GameTypes::NORMAL;
    first.SetListIdAlreadyRead({});
    PreferenceStore::setInstance(nullptr);
}

TEST(Constant, KeyNamesAreTheStoredNames)
{
    EXPECT_EQ(Constant::KEY_DONE_SHOW_TUTORIAL, "KEY_DONE_SHOW_TUTORIAL");
    EXPECT_EQ(Constant::KEY_BG_MUSIC, "KEY_BG_MUSIC");
    EXPECT_EQ(Constant::KEY_SOUND, "KEY_SOUND");
    EXPECT_EQ(Constant::TutorialKey(3), "KEY_DONE_SHOW_TUTORIAL3");
    for (const QString &credential : {Constant::HUB_TOKEN, Constant::PLX_HASH, Constant::USER_HASH})
        EXPECT_TRUE(PreferenceStore::isCredentialKey(credential)) << credential.toStdString();
    EXPECT_FALSE(PreferenceStore::isCredentialKey(Constant::MESSAGE_READ));
}

} // namespace
