// The settings panel on a real session: the switches as stored, logout from the lobby and from
// the match screen with what each deletes, the rules viewer and panels, and linking a guest from
// the link popup against the local server.

#include "account/settings/SettingPanel.h"
#include "account_Support.h"

#include "account/identity/IdentityClient.h"
#include "net/OperationCode.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/LogSink.h"
#include "services/popups/Extension.h"

#include <gtest/gtest.h>

using namespace pavonex;
using pavonex::testing::AccountServer;
using pavonex::testing::LinkEnvironment;
using pavonex::testing::toastTexts;
using pavonex::testing::waitFor;

namespace {

// Runs the settings panel in a client connected to a game server in the same process. SetUp starts
// both for every test, playNow logs a guest in, and openSettings puts the panel on whichever scene
// is active. The tests then press the panel's own buttons and compare the stored keys, the active
// screen and the toasts; logOut goes through the confirmation dialog for them. Login and linking
// are answered later by the server, so those steps wait, while presses handled in the client are
// checked at once. The restart test stands apart from the fixture, because it needs two clients in
// turn on one data folder.
class Settings : public ::testing::Test
{
protected:
    // A fatal failure in here makes gtest skip the test body, so the bodies use env without
    // checking it. The hub address has to be set before an entry screen opens and logs in.
    void SetUp() override
    {
        platform::LogSink::install();
        ASSERT_TRUE(server.started);
        env = std::make_unique<LinkEnvironment>();
        env->useHub(server.game->hubUrl());
    }

    // A guest in the lobby.
    void playNow()
    {
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on and
        // fails again at its next check.
        account::LoginScene *scene = env->openEntryScreen();
        ASSERT_TRUE(scene && scene->btnPlaynow->click());
        ASSERT_TRUE(env->waitForScreen("HomeScene"));
    }
    account::SettingPanel *openSettings()
    {
        // The cast gives null when the popup shown is not a SettingPanel. Taking the active scene
        // lets the same call serve the lobby and the match screen.
        return qobject_cast<account::SettingPanel *>(popups::Extension::ShowSetting(env->host.activeScene()));
    }
    // Presses yes on the logout question, which warns a guest that the account cannot come back.
    void logOut(account::SettingPanel *panel,
                const QString &question = account::SettingPanel::kLogoutQuestion)
    {
        ASSERT_TRUE(panel->btnLogout->click());
        const QString expected = question;
        popups::DialogPopup *dialogShown = nullptr;
        // With no break, the loop ends on the last dialog listed, so an earlier dialog still in
        // the list is not the one answered.
        for (ui::UiElement *popup : panel->popups())
            if (auto *dialog = qobject_cast<popups::DialogPopup *>(popup))
                dialogShown = dialog;
        ASSERT_TRUE(dialogShown);
        EXPECT_EQ(dialogShown->descriptionText->text(), expected);
        ASSERT_TRUE(dialogShown->yesBtn->click());
    }

    // Members are destroyed in reverse order: env, the client, goes first, while the server it is
    // connected to still runs.
    AccountServer server;
    std::unique_ptr<LinkEnvironment> env;
};

TEST_F(Settings, SwitchesShowWhatIsStoredAndStoreWhatIsPressed)
{
    playNow();
    struct Case
    {
        std::optional<int> sound, music; // stored before opening; nothing: absent
        bool soundOn, musicOn;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false}, // absent keys read as off, and stay absent
        {1, 0, true, false},
        {0, 1, false, true},
        {2, 1, false, true}, // only 1 is on
    };
    for (const Case &c : cases) {
        // The store outlives a pass of the loop, so both keys go first; otherwise the values of
        // the row before would stand in for an absent key.
        env->store().DeleteKey("KEY_SOUND");
        env->store().DeleteKey("KEY_BG_MUSIC");
        if (c.sound)
            env->store().SetInt("KEY_SOUND", *c.sound);
        if (c.music)
            env->store().SetInt("KEY_BG_MUSIC", *c.music);
        account::SettingPanel *panel = openSettings();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->sound->isOn(), c.soundOn);
        EXPECT_EQ(panel->background->isOn(), c.musicOn);
        EXPECT_EQ(env->store().HasKey("KEY_SOUND"), c.sound.has_value());
        panel->Close();
    }
    // The last row left sound at 2 and music at 1, which show as off and on. One press each
    // therefore stores 1 for sound and 0 for music, and a second press brings sound to 0.
    account::SettingPanel *panel = openSettings();
    ASSERT_TRUE(panel->sound->click());
    ASSERT_TRUE(panel->background->click());
    EXPECT_EQ(env->store().GetInt("KEY_SOUND"), 1);
    EXPECT_EQ(env->store().GetInt("KEY_BG_MUSIC"), 0);
    ASSERT_TRUE(panel->sound->click());
    EXPECT_EQ(env->store().GetInt("KEY_SOUND"), 0);
    // The panel goes when closed.
    QPointer<account::SettingPanel> alive(panel);
    ASSERT_TRUE(panel->btnClose->click());
    // A QPointer turns null when its object is destroyed. Nothing waits here, so the panel must be
    // gone by the time the click returns.
    EXPECT_FALSE(alive);
}

TEST_F(Settings, LogoutFromTheLobbyForgetsTheGuest)
{
    playNow();
    env->store().SetString("PlxHash", "linked-hash");
    env->store().SetString("UserHash", "linked-hash");
    env->store().SetInt("first_run_tracking", 1);
    env->store().SetInt("first_run_dlink", 1);
    env->store().SetInt("KEY_SOUND", 1);
    // The guest's question is expected although PlxHash is stored: a hash in the store is not
    // enough to get the wording for a linked account.
    logOut(openSettings());
    // Not waited for: the yes click has to have changed the screen before it returns.
    ASSERT_EQ(env->screenName(), QLatin1String("LoginScene"));
    // HubToken was stored by the guest login, not planted above. It has to go, since an entry
    // screen that finds one logs the same user in without a press.
    for (const char *gone : {"HubToken", "PlxHash"})
        EXPECT_FALSE(env->store().HasKey(gone)) << gone;
    for (const char *kept : {"UserHash", "first_run_tracking", "first_run_dlink", "KEY_SOUND"})
        EXPECT_TRUE(env->store().HasKey(kept)) << kept;
    // The entry screen waits for a button.
    auto *scene = qobject_cast<account::LoginScene *>(env->host.activeScene());
    ASSERT_TRUE(scene);
    EXPECT_FALSE(scene->loading->isActive());
    EXPECT_TRUE(scene->startPanel->isActive());
}

TEST_F(Settings, LogoutFromTheMatchScreenLogsStraightBackIn)
{
    playNow();
    const std::int64_t user = env->controller()->User.Id;
    const QString token = env->store().GetString("HubToken");
    // Loads the scene by name with no match behind it; the active scene is what the logout goes
    // by.
    env->host.load("PlayChessScene");
    logOut(openSettings());
    // Nobody presses the play button this time. HomeScene comes from a login that starts by
    // itself, and the equal id shows it is the same account and not a new guest.
    ASSERT_TRUE(env->waitForScreen("HomeScene"));
    EXPECT_EQ(env->controller()->User.Id, user);
    EXPECT_FALSE(token.isEmpty());
}

TEST_F(Settings, NoSaysNoAndTheRulesViewerSwitchesTabs)
{
    playNow();
    account::SettingPanel *panel = openSettings();
    ASSERT_TRUE(panel->btnLogout->click());
    popups::DialogPopup *question = qobject_cast<popups::DialogPopup *>(panel->popups().last());
    ASSERT_TRUE(question && question->cancelBtn->click());
    // Checked right after the press: refusing must leave both the screen and the token as they
    // were.
    EXPECT_EQ(env->screenName(), QLatin1String("HomeScene"));
    EXPECT_TRUE(env->store().HasKey("HubToken"));

    account::Setting_Luatchoi *rules = panel->setting_luatchoi;
    EXPECT_FALSE(rules->isActive());
    ASSERT_TRUE(panel->btnTutorial->click());
    EXPECT_TRUE(rules->isActive());
    EXPECT_TRUE(rules->txtCoTuong->isActive() && rules->segmentCoTuong->isActive());
    // The && above demands that text and segment are both on, and the || inside EXPECT_FALSE that
    // both are off, so a tab switched by half fails.
    EXPECT_FALSE(rules->txtCoUp->isActive() || rules->segmentCoUp->isActive());
    ASSERT_TRUE(rules->btnCoUp->click());
    EXPECT_TRUE(rules->txtCoUp->isActive() && rules->segmentCoUp->isActive());
    EXPECT_FALSE(rules->txtCoTuong->isActive() || rules->segmentCoTuong->isActive());
    EXPECT_TRUE(rules->txtCoUp->text().contains(QStringLiteral("úp")));
    ASSERT_TRUE(rules->btnClose->click());
    // Closing hides the viewer and does not destroy it, which is why rules can still be read here.
    EXPECT_FALSE(rules->isActive());

    ASSERT_TRUE(panel->btnTerm->click());
    EXPECT_TRUE(panel->chinhsach->isActive());
    ASSERT_TRUE(panel->btnCloseTerm->click());
    EXPECT_FALSE(panel->chinhsach->isActive());

    ASSERT_TRUE(panel->btnSupport->click());
    // The server fixture's browser records the addresses it is asked to open. With its opens flag
    // off, the press has to end in a toast instead.
    ASSERT_EQ(server.browser.opened.size(), 1u);
    EXPECT_EQ(server.browser.opened.back(), QUrl(platform::AppSettings::instance().supportPageUrl));
    EXPECT_TRUE(toastTexts(panel).isEmpty());
    server.browser.opens = false;
    ASSERT_TRUE(panel->btnSupport->click());
    EXPECT_EQ(toastTexts(panel), QStringList{"Không mở được trình duyệt, vui lòng thử lại sau"});
    server.browser.opens = true;
}

TEST_F(Settings, RulesPanelsRememberOnlyWhenTicked)
{
    playNow();
    struct Case
    {
        const char *resource;
        const char *key;
        bool ticked;
    };
    // Order matters: the unticked rows come first because a ticked row stores its key for good,
    // and an unticked row after it would then find the key.
    const Case cases[] = {{"LuatChoiCoTuong", "luatchoicotuong", false},
                          {"LuatChoiCoUp", "luatchoicoup", false},
                          {"LuatChoiCoTuong", "luatchoicotuong", true},
                          {"LuatChoiCoUp", "luatchoicoup", true}};
    for (const Case &c : cases) {
        ui::UiElement *made = QString(c.resource) == u"LuatChoiCoUp"
                                  ? popups::Extension::ShowLuatChoiCoUp(env->host.activeScene())
                                  : popups::Extension::ShowLuatChoiCoTuong(env->host.activeScene());
        auto *panel = qobject_cast<account::LuatChoiPanel *>(made);
        ASSERT_TRUE(panel) << c.resource;
        // The box is pressed in the ticked rows alone, so it has to start unticked each time the
        // panel opens.
        if (c.ticked)
            panel->remember->click();
        QPointer<account::LuatChoiPanel> alive(panel);
        panel->btnClose->click();
        EXPECT_FALSE(alive);
        EXPECT_EQ(env->store().HasKey(c.key), c.ticked) << c.resource;
    }
}

TEST_F(Settings, TheLinkPopupLinksTheGuestOrSaysWhy)
{
    playNow();
    account::SettingPanel *panel = openSettings();
    ASSERT_TRUE(panel->btnLinkAccount->click());
    EXPECT_TRUE(panel->linkAccountPopup->isActive());
    EXPECT_TRUE(panel->username->text().isEmpty());
    // Empty fields: their toasts, nothing sent, the popup stays.
    ASSERT_TRUE(panel->btnLinkConfirm->click());
    // Both fields are empty, yet the list holds one toast: the check stops at the user name.
    EXPECT_EQ(toastTexts(panel), QStringList{account::kToastNoUserName});
    panel->username->setText("nobody_known");
    ASSERT_TRUE(panel->btnLinkConfirm->click());
    EXPECT_EQ(toastTexts(panel).last(), account::kToastNoPassword);
    EXPECT_TRUE(panel->linkAccountPopup->isActive());

    // A wrong password: the server's message, and the popup closes.
    panel->password->setText("pw");
    ASSERT_TRUE(panel->btnLinkConfirm->click());
    // The closing popup is the sign that the answer has come, so its toast must already be there
    // on the next line.
    ASSERT_TRUE(waitFor([&] { return !panel->linkAccountPopup->isActive(); }, 15000));
    EXPECT_EQ(toastTexts(panel).last(), QStringLiteral("Sai tên đăng nhập hoặc mật khẩu"));

    // An identity account made through the API alone, then linked here: the server answers SUCCESS.
    bool registered = false;
    // The request runs as a routine on the panel's clock and writes to registered by reference, so
    // the test waits for it before going on. A user hash in the outcome marks success.
    panel->clockScope().start(account::runIdentityRequest(
        account::IdentityRequests().registrationUrl("linkable", "pw", "pw"),
        [&registered](const account::IdentityOutcome &o) { registered = !o.userHash.isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return registered; }, 15000));
    std::optional<net::ServerMessage> answer;
    // Subscribed before the link is sent, so its answer cannot slip by; messages with other
    // operation codes are passed over.
    env->controller()->OnServerResponse.subscribe([&](const net::ServerMessage &m) {
        if (m.OperationCode == net::OperationCode::LINK_PLX_ID)
            answer = m;
    });
    // The wrong password closed the popup, so it is opened again before the fields are filled.
    panel->OpenLinkAccountPopup();
    panel->username->setText("linkable");
    panel->password->setText("pw");
    panel->LinkAccount();
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }, 15000));
    EXPECT_EQ(answer->ErrorCode, net::ResultCode::SUCCESS);
    EXPECT_FALSE(panel->linkAccountPopup->isActive());
    // Linked, the account can be logged into again: logout no longer warns as for a guest.
    logOut(panel, account::SettingPanel::kLogoutQuestionLinked);
}

} // namespace

namespace {

TEST(SettingsAcrossRuns, TheSwitchesSurviveARestart)
{
    platform::LogSink::install();
    AccountServer server;
    ASSERT_TRUE(server.started);
    // Declared outside the loop, so the folder outlasts each client and hands the second run what
    // the first one stored.
    QTemporaryDir phone;
    for (int run = 0; run < 2; ++run) {
        LinkEnvironment env(phone.path());
        env.useHub(server.game->hubUrl());
        account::LoginScene *scene = env.openEntryScreen();
        ASSERT_TRUE(scene);
        // Opened straight on the entry screen: the switches need no login.
        auto *panel = qobject_cast<account::SettingPanel *>(popups::Extension::ShowSetting(scene));
        ASSERT_TRUE(panel);
        if (run == 0) {
            env.store().SetInt("KEY_SOUND", 1);
            env.store().SetInt("KEY_BG_MUSIC", 1);
            // The keys were written after the panel had opened, so it has to read them again
            // before the press.
            panel->showSwitches();
            ASSERT_TRUE(panel->sound->click()); // off
            EXPECT_TRUE(panel->background->isOn());
        } else {
            EXPECT_FALSE(panel->sound->isOn());
            // Music is the telling switch: an absent key reads as off, so sound being off would
            // also pass with an empty store.
            EXPECT_TRUE(panel->background->isOn());
        }
    }
}

} // namespace
