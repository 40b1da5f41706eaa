// The account ways in against the real local server over loopback: the field checks of both
// panels, registration and login of the same user, the server's refusals as toasts, the Facebook
// way through the desktop layer and the test provider, the linking of a guest with its three
// refusals, tracking reports, and network faults from a scripted HTTP peer.

#include "account/tracking/Tracking.h"
#include "account_Support.h"

#include "account/identity/IdentityClient.h"
#include "economy/EconomyResources.h"
#include "net/OperationCode.h"
#include "platform/clock/FrameClock.h"
#include "platform/facebook/DesktopFacebookLogin.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/settings/AppSettings.h"
#include "platform/store/DevStore.h"
#include "server/game/Database.h"
#include "services/format/Utils.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pavonex;
using pavonex::testing::AccountServer;
using pavonex::testing::LinkEnvironment;
using pavonex::testing::toastTexts;
using pavonex::testing::waitFor;

namespace {

// Googletest builds a new fixture object for each test, so each starts with a fresh server on a
// free port and an empty data folder. The AccountServer member has pointed the client settings at
// that server before SetUp runs, and its destructor puts the earlier settings back.
class AccountLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::LogSink::install();
        ASSERT_TRUE(server.started) << server.game->errorString().toStdString();
        // Taken last, so that count() leaves out the lines written by earlier tests and by the
        // server's own start.
        mark = platform::LogSink::sequence();
    }

    // Gives a client that talks to the fixture's server. Two clients started one after the other
    // on the same folder stand for two runs of one phone, because the second finds what the first
    // stored. The platform kind matters to the tracking tests, where a phone reports its
    // installation and a desktop does not.
    std::unique_ptr<LinkEnvironment> startClient(const QString &folder = {},
                                                 platform::PlatformKind kind = platform::PlatformKind::Other)
    {
        auto env = std::make_unique<LinkEnvironment>(folder, kind);
        env->useHub(server.game->hubUrl());
        return env;
    }

    // The entry screen, with the login panel open.
    account::LoginScene *openLoginPanel(LinkEnvironment &env)
    {
        account::LoginScene *scene = env.openEntryScreen();
        if (scene && scene->btnPLXID->click())
            return scene;
        // Null covers both an entry screen that did not open and a button that refused the click,
        // so callers have to check the result before using a panel.
        return nullptr;
    }

    // Registers through the registration panel and waits for the lobby.
    std::int64_t registerUser(const QString &name, const QString &password)
    {
        // The client lives just as long as this call. When it returns, the new user remains on the
        // server alone, which lets a test log in from a client that has never seen the account.
        auto env = startClient();
        account::LoginScene *scene = openLoginPanel(*env);
        EXPECT_TRUE(scene && scene->loginPanel->btnRegister->click());
        account::RegisterPanel &panel = *scene->registerPanel;
        panel.username->setText(name);
        panel.password->setText(password);
        panel.confirmPassword->setText(password);
        EXPECT_TRUE(panel.btnRegister->click());
        // The streamed text is evaluated only if the wait failed. In that case the entry screen
        // has not been replaced and the panel can still be read for the toast that explains the
        // failure.
        EXPECT_TRUE(env->waitForScreen("HomeScene", 15000)) << toastTexts(&panel).join('|').toStdString();
        return env->controller()->User.Id;
    }

    // Counts lines that contain the text anywhere, with regard to case. Tests use it for events
    // that leave no trace on the screen, and for proving that something did not happen.
    int count(const QString &text) const { return platform::LogSink::linesSince(mark).filter(text).size(); }

    // As a fixture member it outlives the clients, which are locals of the test bodies, so a
    // client is gone before its server stops.
    AccountServer server;
    std::uint64_t mark = 0;
};

// The store purchases start with the entry screen, before any lobby or shop exists.
TEST_F(AccountLogin, TheEntryScreenStartsTheStorePurchases)
{
    QTemporaryDir storeDir;
    economy::registerEconomyResources();
    // The manager is reached through static functions and may survive from an earlier test. It is
    // dropped first so that the entry screen has to make a new one with the store installed below.
    economy::IAPManager::Discard();
    int made = 0;
    economy::IAPManager::InstallStore([&]() -> std::unique_ptr<store::StoreService> {
        ++made;
        // The callback answers false for whatever product it is asked about, so no purchase can be
        // approved during the test.
        return std::make_unique<store::DevStore>(
            platform::AppSettings::instance().devStoreSeed, storeDir.path(),
            [](const store::StoreProduct &, std::function<void(bool)> answer) { answer(false); });
    });
    auto env = startClient();
    ASSERT_TRUE(env->openEntryScreen());
    // Exactly one store was made, and it was made by opening the entry screen, since nothing else
    // has run since the factory was installed.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(economy::IAPManager::Instance().controller());
    // The factory refers to made and storeDir, which are locals of this test. It has to be
    // replaced before they go, or a later entry screen would call it with dangling references.
    economy::IAPManager::Discard();
    economy::IAPManager::InstallStore({});
    account::LoginScene::setStoreStarter({});
}

TEST_F(AccountLogin, CheckEmptyStopsAtTheFirstEmptyFieldInOrder)
{
    struct Case
    {
        QString user, password, confirmation;
        QString loginToast, registerToast; // empty: nothing missing
    };
    // Both panels are checked with the same input, in the order name, password, confirmation. With
    // all three empty only the name is reported. With "lan" and "pw" but no confirmation, the
    // login panel has nothing to complain about while the registration panel asks for the
    // confirmation.
    const Case cases[] = {
        {"", "", "", account::kToastNoUserName, account::kToastNoUserName},
        {"", "pw", "pw", account::kToastNoUserName, account::kToastNoUserName},
        {"lan", "", "", account::kToastNoPassword, account::kToastNoPassword},
        {"lan", "", "pw", account::kToastNoPassword, account::kToastNoPassword},
        {"lan", "pw", "", "", account::kToastNoConfirmation},
        {" ", "   ", "  ", "", ""}, // blanks count as filled
    };
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene);
    for (const Case &c : cases) {
        account::LoginPanel &login = *scene->loginPanel;
        account::RegisterPanel &reg = *scene->registerPanel;
        login.username->setText(c.user);
        login.password->setText(c.password);
        reg.username->setText(c.user);
        reg.password->setText(c.password);
        reg.confirmPassword->setText(c.confirmation);
        // Toasts of earlier rows can still be under the panels, so the counts are taken before the
        // check and mid() then cuts out what this row added.
        const qsizetype loginToasts = toastTexts(&login).size();
        const qsizetype registerToasts = toastTexts(&reg).size();
        // CheckEmpty answers true when something is missing, the opposite of a "valid" flag, hence
        // the negated isEmpty().
        EXPECT_EQ(login.CheckEmpty(), !c.loginToast.isEmpty());
        EXPECT_EQ(reg.CheckEmpty(), !c.registerToast.isEmpty());
        const QStringList shownLogin = toastTexts(&login).mid(loginToasts);
        const QStringList shownRegister = toastTexts(&reg).mid(registerToasts);
        EXPECT_EQ(shownLogin, c.loginToast.isEmpty() ? QStringList() : QStringList{c.loginToast});
        EXPECT_EQ(shownRegister, c.registerToast.isEmpty() ? QStringList() : QStringList{c.registerToast});
    }
    // A missing field sends nothing.
    scene->loginPanel->username->setText({});
    // The password still holds the blanks of the last row, which count as filled, so the empty
    // name alone has to stop the login.
    scene->loginPanel->OnBtnLoginClicked();
    // An identity request is answered asynchronously. The short wait runs the event loop, so a
    // request sent by mistake would have time to be answered and logged before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(count("Identity answer"), 0);
}

TEST_F(AccountLogin, RegisteredUserLogsInAgainAsTheSameGameUser)
{
    // The id comes from a client that no longer exists. Getting the same id below from a second
    // client shows that the server ties the game user to the identity account and not to the
    // device.
    const std::int64_t registered = registerUser(QStringLiteral("Lan_01"), QStringLiteral("bí mật 1"));
    ASSERT_GT(registered, 0);

    auto env = startClient();
    account::LoginScene *scene = openLoginPanel(*env);
    ASSERT_TRUE(scene);
    EXPECT_FALSE(scene->startPanel->isActive());
    account::LoginPanel &panel = *scene->loginPanel;
    // Names are trimmed and compared without regard to case.
    panel.username->setText(QStringLiteral("  lan_01 "));
    panel.password->setText(QStringLiteral("bí mật 1"));
    ASSERT_TRUE(panel.btnLogin->click());
    ASSERT_TRUE(env->waitForScreen("HomeScene", 15000)) << toastTexts(&panel).join('|').toStdString();
    EXPECT_EQ(env->controller()->User.Id, registered);
    // A login by name keeps the identity hash under two keys, and both have to hold the same
    // value. The next test shows that registration writes neither.
    const QString hash = env->store().GetString("PlxHash");
    EXPECT_FALSE(hash.isEmpty());
    EXPECT_EQ(env->store().GetString("UserHash"), hash);
}

// Registration reaches the lobby just as a login does but must leave no hash behind. Both keys are
// checked, because a login writes both.
TEST_F(AccountLogin, RegistrationStoresNoHash)
{
    auto env = startClient();
    account::LoginScene *scene = openLoginPanel(*env);
    ASSERT_TRUE(scene && scene->loginPanel->btnRegister->click());
    EXPECT_FALSE(scene->loginPanel->isActive());
    account::RegisterPanel &panel = *scene->registerPanel;
    panel.username->setText(QStringLiteral("Minh.99"));
    panel.password->setText(QStringLiteral("x"));
    panel.confirmPassword->setText(QStringLiteral("x"));
    ASSERT_TRUE(panel.btnRegister->click());
    ASSERT_TRUE(env->waitForScreen("HomeScene", 15000));
    EXPECT_FALSE(env->store().HasKey("PlxHash"));
    EXPECT_FALSE(env->store().HasKey("UserHash"));
}

TEST_F(AccountLogin, ServerRefusalsAreItsOwnMessagesOnThePanel)
{
    // Takes the name first, so that the first row can collide with it. That row spells it HOA_22,
    // which shows that the check for a taken name ignores case.
    registerUser(QStringLiteral("Hoa_22"), QStringLiteral("right"));
    struct Case
    {
        bool registration;
        QString user, password, confirmation;
        QString message;
    };
    // The length rows sit just outside the range of 3 to 20: "ab" has 2 characters and
    // "way_too_long_a_name_x" has 21. A wrong password and an unknown name give the same message,
    // so the answer does not tell whether a name is registered.
    const Case cases[] = {
        {true, "HOA_22", "a", "a", "Tên đăng nhập đã tồn tại"},
        {true, "newcomer", "a", "b", "Mật khẩu xác nhận không khớp"},
        {true, "ab", "a", "a", "Tên đăng nhập phải dài từ 3 đến 20 ký tự"},
        {true, "way_too_long_a_name_x", "a", "a", "Tên đăng nhập phải dài từ 3 đến 20 ký tự"},
        {true, "bad name!", "a", "a", "Tên đăng nhập chỉ gồm chữ cái, chữ số, dấu chấm và dấu gạch dưới"},
        {false, "Hoa_22", "wrong", "", "Sai tên đăng nhập hoặc mật khẩu"},
        {false, "nobody_here", "right", "", "Sai tên đăng nhập hoặc mật khẩu"},
    };
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene);
    for (const Case &c : cases) {
        // The two panels are different types, and the conditional operator needs one common type,
        // so both are cast to the base whose popups toastTexts reads.
        ui::UiElement *panel = c.registration ? static_cast<ui::UiElement *>(scene->registerPanel)
                                              : static_cast<ui::UiElement *>(scene->loginPanel);
        const qsizetype before = toastTexts(panel).size();
        if (c.registration) {
            scene->registerPanel->username->setText(c.user);
            scene->registerPanel->password->setText(c.password);
            scene->registerPanel->confirmPassword->setText(c.confirmation);
            // The handler is called directly, so the row does not depend on which panel is open.
            // The panel's own check for empty fields still runs before anything is sent.
            scene->registerPanel->OnBtnRegisterClicked();
        } else {
            scene->loginPanel->username->setText(c.user);
            scene->loginPanel->password->setText(c.password);
            scene->loginPanel->OnBtnLoginClicked();
        }
        ASSERT_TRUE(waitFor([&] { return toastTexts(panel).size() > before; }, 15000))
            << c.user.toStdString();
        // Comparing the whole tail, not just its last entry, also catches a refusal that is shown
        // twice.
        EXPECT_EQ(toastTexts(panel).mid(before), QStringList{c.message}) << c.user.toStdString();
    }
    // Empty fields that only another client would send (the panel's own check stops them first).
    const std::pair<QUrl, QString> raw[] = {
        {account::IdentityRequests().registrationUrl("newbie", "a", ""), "Vui lòng nhập xác nhận mật khẩu"},
        {account::IdentityRequests().registrationUrl("newbie", "", ""), "Vui lòng nhập mật khẩu"},
    };
    for (const auto &[url, message] : raw) {
        const qsizetype before = toastTexts(scene->registerPanel).size();
        // DoLogin takes a finished address and so goes round the panel's check for empty fields.
        // With both password and confirmation empty, the server names the password, the same order
        // as the panel uses.
        scene->registerPanel->DoLogin(url);
        ASSERT_TRUE(waitFor([&] { return toastTexts(scene->registerPanel).size() > before; }, 15000));
        EXPECT_EQ(toastTexts(scene->registerPanel).last(), message);
    }
    // After all these refusals the client is still on the entry screen and has stored no hash.
    EXPECT_EQ(env->screenName(), QLatin1String("LoginScene"));
    EXPECT_FALSE(env->store().HasKey("PlxHash"));
}

TEST_F(AccountLogin, RepeatedFailuresForANameAreSlowedDown)
{
    // The server reads its time through a reference to this variable, so the test can move the
    // clock without sleeping. It is declared before the server because it has to outlive it.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // A second server beside the fixture's own. Its constructor saves the settings now in force
    // and points the client at itself, so identity requests go here. The clients below are made
    // without startClient(), which would connect them to the hub of the fixture's server.
    AccountServer timed([&now](server::GameServerOptions &o) { o.clock = [&now] { return now; }; });
    ASSERT_TRUE(timed.started);
    auto env = std::make_unique<LinkEnvironment>();
    env->useHub(timed.game->hubUrl());
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene);
    account::RegisterPanel &reg = *scene->registerPanel;
    reg.username->setText(QStringLiteral("slow_one"));
    reg.password->setText(QStringLiteral("right"));
    reg.confirmPassword->setText(QStringLiteral("right"));
    reg.OnBtnRegisterClicked();
    ASSERT_TRUE(env->waitForScreen("HomeScene", 15000));

    env = std::make_unique<LinkEnvironment>();
    env->useHub(timed.game->hubUrl());
    scene = env->openEntryScreen();
    account::LoginPanel &panel = *scene->loginPanel;
    // Makes one login and gives back what the player sees: "in" for the lobby, otherwise the
    // newest toast. Counting the toasts beforehand keeps a repeated message from being taken for
    // the answer to this attempt.
    auto attempt = [&](const QString &password) {
        const qsizetype before = toastTexts(&panel).size();
        panel.username->setText(QStringLiteral("SLOW_one"));
        panel.password->setText(password);
        panel.OnBtnLoginClicked();
        // The screen first: once the lobby is in, the entry screen and its panel are gone.
        waitFor([&] { return env->screenName() == u"HomeScene" || toastTexts(&panel).size() > before; },
                15000);
        if (env->screenName() == u"HomeScene")
            return QStringLiteral("in");
        const QStringList toasts = toastTexts(&panel);
        // No answer in time (a loaded machine): say so rather than read a toast that is not there.
        return toasts.size() > before ? toasts.last() : QStringLiteral("(no answer)");
    };
    // These three failures are each checked and answered as a wrong password. The third one starts
    // the first wait of 1 second.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(attempt(QStringLiteral("wrong")), QStringLiteral("Sai tên đăng nhập hoặc mật khẩu"));
    // The right password inside the wait is refused unchecked.
    EXPECT_EQ(attempt(QStringLiteral("right")),
              QStringLiteral("Bạn đã nhập sai nhiều lần, vui lòng thử lại sau 1 giây"));
    // Exactly 1 second ends the first wait, so the boundary itself counts as over. The refused
    // right password did not extend it: the next attempt is checked again, and being wrong it
    // raises the wait from 1 to 2 seconds. Moving on by exactly 2 then lets the right password in.
    now = now.addSecs(1);
    EXPECT_EQ(attempt(QStringLiteral("wrong")), QStringLiteral("Sai tên đăng nhập hoặc mật khẩu"));
    EXPECT_EQ(attempt(QStringLiteral("right")),
              QStringLiteral("Bạn đã nhập sai nhiều lần, vui lòng thử lại sau 2 giây"));
    now = now.addSecs(2);
    EXPECT_EQ(attempt(QStringLiteral("right")), QLatin1String("in"));
}

TEST_F(AccountLogin, ATokenMadeWithAnotherPartnerKeyIsRefused)
{
    // The running server does not take over this change, as the refusal below shows. The fixture's
    // destructor restores the settings saved before the test, so the other key does not reach
    // later tests.
    platform::AppSettings settings = platform::AppSettings::instance();
    settings.partnerKey = QStringLiteral("otherkey1234");
    platform::AppSettings::setInstance(settings);
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    account::LoginPanel &panel = *scene->loginPanel;
    panel.username->setText(QStringLiteral("anyone"));
    panel.password->setText(QStringLiteral("pw"));
    panel.OnBtnLoginClicked();
    ASSERT_TRUE(waitFor([&] { return !toastTexts(&panel).isEmpty(); }, 15000));
    // The name "anyone" was never registered, yet the answer is not the one for a wrong name or
    // password. The request's token is therefore judged before the account is looked up.
    EXPECT_EQ(toastTexts(&panel), QStringList{QStringLiteral("Yêu cầu không hợp lệ")});
}

TEST_F(AccountLogin, ForgotPasswordOpensTheIdentityPageInTheBrowser)
{
    auto env = startClient();
    account::LoginScene *scene = openLoginPanel(*env);
    ASSERT_TRUE(scene && scene->loginPanel->btnForgotPassword->click());
    // The recording browser notes the address before it answers, so a request counts here even
    // when it is told to fail.
    ASSERT_EQ(server.browser.opened.size(), 1u);
    EXPECT_EQ(server.browser.opened.front(), QUrl(server.game->baseUrl() + "/forgot-password"));
    EXPECT_TRUE(toastTexts(scene->loginPanel).isEmpty());
    // No browser on the phone: the player is told instead of nothing happening.
    server.browser.opens = false;
    ASSERT_TRUE(scene->loginPanel->btnForgotPassword->click());
    // The list holds exactly one toast, so the first click, which did open the browser, added
    // none.
    EXPECT_EQ(toastTexts(scene->loginPanel), QStringList{"Không mở được trình duyệt, vui lòng thử lại sau"});
    server.browser.opens = true;
    // Back goes to the start panel; back from registration to the login panel.
    ASSERT_TRUE(scene->loginPanel->btnBack->click());
    EXPECT_TRUE(scene->startPanel->isActive());
    EXPECT_FALSE(scene->loginPanel->isActive());
    scene->OnBtnPLXIDClicked();
    scene->loginPanel->OnBtnRegisterClicked();
    ASSERT_TRUE(scene->registerPanel->btnBack->click());
    EXPECT_TRUE(scene->loginPanel->isActive());
    EXPECT_FALSE(scene->registerPanel->isActive());
}

// ---- Facebook through the desktop layer and the local test provider.

class FacebookLogin : public AccountLogin
{
protected:
    // Sets the provider's address and the browser itself, so a test has to choose only the user.
    // With a user named in the options the sign-in finishes without an answer from the browser;
    // without one it waits for the loopback.
    void use(platform::DesktopFacebookLogin::Options options)
    {
        options.providerBase = server.game->baseUrl();
        options.browser = &server.browser;
        layer = std::make_unique<platform::DesktopFacebookLogin>(options);
        // The layer is handed over as a plain pointer while the fixture keeps ownership. TearDown
        // has to clear the pointer before the fixture's members are destroyed.
        platform::FacebookLogin::setInstance(layer.get());
    }
    // Googletest runs this even when a failed ASSERT has ended the test body early, and before the
    // fixture's destructor, so no pointer to a destroyed layer is left behind.
    void TearDown() override { platform::FacebookLogin::setInstance(nullptr); }

    // A browser that follows the sign-in page's link of a test user (or Huỷ) to the loopback.
    void browserChooses(const QString &choice)
    {
        // The choice is captured by value because the callback runs later, when the login opens
        // the page, and by then this function has returned.
        server.browser.onOpen = [this, choice](const QUrl &page) {
            QUrlQuery query(page);
            QUrl next(server.game->baseUrl() +
                      (choice.isEmpty() ? "/facebook-test/cancel" : "/facebook-test/authorize"));
            QUrlQuery forward;
            if (!choice.isEmpty())
                forward.addQueryItem("user", choice);
            // The return address is itself a URL and has to travel as one query value. It is read
            // fully decoded and encoded again once, so that ':' becomes %3A and '/' becomes %2F
            // and cannot be mixed up with the outer address.
            forward.addQueryItem("redirect_uri", QUrl::toPercentEncoding(query.queryItemValue(
                                                     "redirect_uri", QUrl::FullyDecoded)));
            // Handed back unchanged, as OAuth requires, so that the layer can match the answer to
            // the sign-in it started.
            forward.addQueryItem("state", query.queryItemValue("state"));
            next.setQuery(forward);
            QNetworkReply *reply = network.get(QNetworkRequest(next));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        };
    }

    QNetworkAccessManager network;
    std::unique_ptr<platform::DesktopFacebookLogin> layer;
};

TEST_F(FacebookLogin, ATestUserSignsInAndComesBackAsTheSameUser)
{
    use({{}, QStringLiteral("Lan"), nullptr});
    std::int64_t first = 0;
    // Each visit uses a new client with nothing stored, so the equal ids can come only from the
    // server recognising the same Facebook user.
    for (int visit = 0; visit < 2; ++visit) {
        auto env = startClient();
        account::LoginScene *scene = env->openEntryScreen();
        ASSERT_TRUE(scene && scene->btnFacebook->click());
        // A quick login may have passed the loading state before the first look, so the lobby
        // counts as well. The screen name is tested first because the entry screen, and loading
        // with it, is gone once the lobby is in.
        ASSERT_TRUE(waitFor([&] { return env->screenName() == u"HomeScene" || scene->loading->isActive(); }));
        ASSERT_TRUE(env->waitForScreen("HomeScene"));
        if (visit == 0)
            first = env->controller()->User.Id;
        else
            EXPECT_EQ(env->controller()->User.Id, first);
        EXPECT_FALSE(env->store().HasKey("PlxHash"));
        EXPECT_FALSE(env->store().HasKey("UserHash"));
    }
    EXPECT_GT(first, 0);
}

TEST_F(FacebookLogin, TheBrowserSignInAnswersOnTheLoopback)
{
    use({});
    browserChooses(QStringLiteral("Minh"));
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene && scene->btnFacebook->click());
    // Checked right after the click without a wait: the page has to be opened within the click
    // itself.
    ASSERT_EQ(server.browser.opened.size(), 1u);
    EXPECT_TRUE(server.browser.opened.front().toString().startsWith(server.game->baseUrl() +
                                                                    "/facebook-test/sign-in?"));
    ASSERT_TRUE(env->waitForScreen("HomeScene"));
}

TEST_F(FacebookLogin, NoBrowserForTheSignInPageIsToldOnTheEntryScreen)
{
    use({});
    server.browser.opens = false;
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene && scene->btnFacebook->click());
    ASSERT_TRUE(waitFor([&] { return !toastTexts(scene).isEmpty(); }));
    EXPECT_EQ(toastTexts(scene), QStringList{"Không mở được trình duyệt, vui lòng thử lại sau"});
    // A sign-in that could not even start must not leave the loading cover over the entry screen.
    EXPECT_FALSE(scene->loading->isActive());
    EXPECT_EQ(env->screenName(), QLatin1String("LoginScene"));
    server.browser.opens = true;
}

TEST_F(FacebookLogin, CancelLeavesTheScreenAsItWas)
{
    use({});
    browserChooses(QString());
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene && scene->btnFacebook->click());
    // A cancelled sign-in shows the player nothing, so the log line is the one sign that the
    // answer has come back. Without waiting for it the checks below would pass before anything had
    // happened.
    ASSERT_TRUE(waitFor([&] { return count("User cancelled login") == 1; }));
    EXPECT_FALSE(scene->loading->isActive());
    EXPECT_TRUE(scene->startPanel->isActive());
    EXPECT_TRUE(toastTexts(scene).isEmpty());
}

TEST_F(FacebookLogin, ATokenNotIssuedByTheProviderIsRefused)
{
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    scene->DoLogin(account::IdentityRequests().facebookExchangeUrl(QStringLiteral("made-up-token")));
    // The button's path is skipped here, so the cover is put up by hand. The last check of the
    // test then proves that a refusal takes it down again.
    scene->loading->setActive(true);
    ASSERT_TRUE(waitFor([&] { return !toastTexts(scene).isEmpty(); }));
    EXPECT_EQ(toastTexts(scene),
              QStringList{QStringLiteral("Phiên đăng nhập Facebook không hợp lệ hoặc đã hết hạn")});
    EXPECT_FALSE(scene->loading->isActive());
}

TEST_F(FacebookLogin, AnExpiredTokenIsRefused)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    AccountServer timed([&now](server::GameServerOptions &o) { o.clock = [&now] { return now; }; });
    ASSERT_TRUE(timed.started);
    // Signs in at the server with the movable clock, not at the fixture's own. With a test user
    // named, no browser is needed and a null one will do.
    platform::DesktopFacebookLogin direct({timed.game->baseUrl(), QStringLiteral("Hoa"), nullptr});
    platform::FacebookLogin::setInstance(&direct);
    bool done = false;
    direct.LogInWithReadPermissions({"public_profile"},
                                    [&](const platform::FacebookLoginResult &) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(direct.IsLoggedIn());
    // The token was issued at the old time. Moving on by 3600 seconds takes it to the end of its
    // life, with the boundary itself already counting as expired.
    now = now.addSecs(3600);
    auto env = std::make_unique<LinkEnvironment>();
    env->useHub(timed.game->hubUrl());
    account::LoginScene *scene = env->openEntryScreen();
    // Called directly instead of clicking the button, because a click would sign in again and
    // fetch a fresh token that the server would accept.
    scene->AuthCallback({});
    ASSERT_TRUE(waitFor([&] { return !toastTexts(scene).isEmpty(); }));
    EXPECT_EQ(toastTexts(scene),
              QStringList{QStringLiteral("Phiên đăng nhập Facebook không hợp lệ hoặc đã hết hạn")});
    platform::FacebookLogin::setInstance(nullptr);
}

// ---- Network faults, from a peer that answers what it is told to.

QByteArray httpAnswer(int status, const QByteArray &extraHeaders, const QByteArray &body);

// A bare HTTP server that gives one fixed answer to whatever it is asked, apart from the path
// /moved, the target of the redirect row. With an empty answer it accepts the connection and stays
// silent.
class ScriptedHttpPeer
{
public:
    explicit ScriptedHttpPeer(QByteArray answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting connections, and the test
            // below sends two requests to each peer, so the queue is emptied each time.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    if (!head.contains("\r\n\r\n") || answer_.isEmpty())
                        return; // silence: the client's time-out
                    // A redirect on the same host lands here.
                    socket->write(head.startsWith("GET /moved ")
                                      ? httpAnswer(200, {}, R"({"status":"error","message":"đã chuyển"})")
                                      : answer_);
                    // Qt closes the socket only after the written bytes have gone out, so the
                    // answer is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QByteArray answer_;
    QTcpServer server_;
};

// Builds a complete answer whose Content-Length is counted from the body, so a row cannot fail
// merely through a wrong length. Extra headers must be empty or end in CRLF: "Location:
// /moved\r\n" with an empty body gives that header followed by "Content-Length: 0".
QByteArray httpAnswer(int status, const QByteArray &extraHeaders, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(AccountLogin, NetworkFaultsAreToastsAndStoreNothing)
{
    // A client with its own limits replaces the usual one for the whole test. Here 1 << 20 is
    // 1,048,576, while the oversized row sends 2 << 20, that is 2,097,152 blanks, twice as much.
    platform::HttpClient quick(platform::HttpClient::Options{500, 1 << 20});
    platform::HttpClient::setInstance(&quick);
    QTcpServer closed;
    // Listening and closing again yields a port number on which nothing listens any more, so that
    // a connection to it is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case
    {
        const char *name;
        QByteArray answer; // empty: never answers
        QString toast;
        bool useClosedPort = false;
    };
    // The HTTP status outranks the body: the row with status 500 carries a success record with a
    // hash and still counts as a server error. A success without a hash is treated like an
    // unreadable answer. A redirect is followed on the same host only; there the message of /moved
    // appears, while another host ends as a connection failure.
    const Case cases[] = {
        {"not JSON", httpAnswer(200, {}, "<html>hello</html>"),
         QStringLiteral("Máy chủ trả lời không hợp lệ, vui lòng thử lại sau")},
        {"JSON but no record", httpAnswer(200, {}, "[1,2]"),
         QStringLiteral("Máy chủ trả lời không hợp lệ, vui lòng thử lại sau")},
        {"success without hash", httpAnswer(200, {}, R"({"status":"success","error_code":0,"message":"ok"})"),
         QStringLiteral("Máy chủ trả lời không hợp lệ, vui lòng thử lại sau")},
        {"HTTP error", httpAnswer(500, {}, R"({"status":"success","user_hash":"h"})"),
         QStringLiteral("Máy chủ tài khoản đang lỗi (mã 500), vui lòng thử lại sau")},
        {"redirect to another host", httpAnswer(302, "Location: http://192.0.2.1/steal\r\n", {}),
         QStringLiteral("Không kết nối được máy chủ tài khoản, vui lòng kiểm tra mạng rồi thử lại")},
        {"redirect on the same host is followed", httpAnswer(302, "Location: /moved\r\n", {}),
         QStringLiteral("đã chuyển")},
        {"oversized answer", httpAnswer(200, {}, QByteArray(2 << 20, ' ')),
         QStringLiteral("Không kết nối được máy chủ tài khoản, vui lòng kiểm tra mạng rồi thử lại")},
        // No answer at all: the player is told in Vietnamese, the HTTP client's text goes to the log.
        {"time-out",
         {},
         QStringLiteral("Không kết nối được máy chủ tài khoản, vui lòng kiểm tra mạng rồi thử lại")},
        {"connection refused",
         {},
         QStringLiteral("Không kết nối được máy chủ tài khoản, vui lòng kiểm tra mạng rồi thử lại"),
         true},
    };
    for (const Case &c : cases) {
        ScriptedHttpPeer peer(c.answer);
        const QString base =
            c.useClosedPort ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort) : peer.base();
        // A new client for each row starts without toasts and without stored keys, so whole lists
        // can be compared and a hash kept by one row cannot hide in the next.
        auto env = startClient();
        account::LoginScene *scene = env->openEntryScreen();
        // The address is passed in here rather than taken from the settings, so the identity
        // requests alone go to the scripted peer while the hub stays the real local server.
        const account::IdentityRequests requests({base, 8, QStringLiteral("pavonexlocal")});
        // Each fault is met on both ways in, through the login panel and through the entry
        // screen's Facebook exchange, and each has to show the toast in its own place. The wait
        // below therefore needs both.
        scene->loginPanel->DoLogin(requests.loginUrl(QStringLiteral("lan"), QStringLiteral("secret1"), 5));
        scene->loading->setActive(true);
        scene->DoLogin(requests.facebookExchangeUrl(QStringLiteral("tok")));
        ASSERT_TRUE(waitFor(
            [&] { return !toastTexts(scene).isEmpty() && !toastTexts(scene->loginPanel).isEmpty(); }, 10000))
            << c.name;
        EXPECT_EQ(toastTexts(scene->loginPanel), QStringList{c.toast}) << c.name;
        EXPECT_EQ(toastTexts(scene), QStringList{c.toast}) << c.name;
        EXPECT_FALSE(scene->loading->isActive()) << c.name;
        EXPECT_FALSE(env->store().HasKey("PlxHash")) << c.name;
        EXPECT_EQ(env->screenName(), QLatin1String("LoginScene")) << c.name;
    }
    // The instance is a plain pointer to the local client above, so it has to be taken out before
    // that client is destroyed.
    platform::HttpClient::setInstance(nullptr);
}

TEST_F(AccountLogin, TheTrackingEndpointRecordsOnlyWellFormedReports)
{
    QNetworkAccessManager network;
    auto get = [&](const QString &query) {
        QNetworkReply *reply =
            network.get(QNetworkRequest(QUrl(server.game->baseUrl() + "/api/tracking/app?" + query)));
        waitFor([reply] { return reply->isFinished(); });
        // Without any HTTP answer the attribute is empty and toInt() gives 0, which matches
        // neither 200 nor 400, so a failed connection cannot pass for a refusal.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    struct Case
    {
        QString query;
        int status;
    };
    // An unknown event, a missing app_code, a revenue that is no number and a campaign of 300
    // characters are refused. An empty uid is accepted. The last row carries SQL in its uid and is
    // accepted as ordinary text.
    const Case cases[] = {
        {"uid=1&app_code=PAVONEX&event=LOGIN&device_id=d&revenue=0&os=0&utm_campaign=c&utm_source=s", 200},
        {"uid=&app_code=PAVONEX&event=INSTALL&device_id=d&revenue=0&os=1&utm_campaign=&utm_source=", 200},
        {"uid=1&app_code=PAVONEX&event=HACK&device_id=d", 400},
        {"uid=1&event=LOGIN", 400},
        {"uid=1&app_code=PAVONEX&event=PAYMENT&revenue=lots", 400},
        {"app_code=PAVONEX&event=LOGIN&utm_campaign=" + QString(300, 'x'), 400},
        {"app_code=PAVONEX&event=LOGIN&uid=1%27%3B%20DROP%20TABLE%20tracking_reports%3B--", 200},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get(c.query), c.status) << c.query.toStdString();
    auto rows = server.game->database().query("SELECT COUNT(*), MAX(uid) FROM tracking_reports");
    ASSERT_TRUE(rows.next());
    // Three of the seven rows were answered with 200, and exactly those three are stored. The
    // largest uid in text order is the one with the SQL, because "1" is a prefix of it; it came
    // back letter for letter and the table still exists.
    EXPECT_EQ(rows.integer(0), 3);
    EXPECT_EQ(rows.text(1), QStringLiteral("1'; DROP TABLE tracking_reports;--"));
}

// ---- Linking a game account to an identity account.

TEST_F(AccountLogin, LinkingAGuestAndTheThreeRefusals)
{
    // Two identity accounts, by the API itself.
    auto identityHash = [&](const QString &name) {
        // Declared before the clock scope, so it is destroyed after it: the callback writes into
        // this variable and must not outlive it. If no hash comes in time the result is empty.
        QString hash;
        platform::ClockScope scope;
        scope.start(account::runIdentityRequest(
            account::IdentityRequests().registrationUrl(name, QStringLiteral("pw"), QStringLiteral("pw")),
            [&hash](const account::IdentityOutcome &o) { hash = o.userHash; }));
        waitFor([&] { return !hash.isEmpty(); }, 15000);
        return hash;
    };
    const QString hashA = identityHash(QStringLiteral("link_a"));
    const QString hashB = identityHash(QStringLiteral("link_b"));
    ASSERT_FALSE(hashA.isEmpty());
    ASSERT_NE(hashA, hashB);

    auto linkAs = [&](LinkEnvironment &env, const QString &hash) {
        std::optional<net::ServerMessage> answer;
        // Subscribed before the request is sent, so the answer cannot slip past. The filter on the
        // operation code is needed because other server messages arrive through the same event.
        // When time runs out the optional stays empty.
        auto subscription = net::ServerMessageEvent::Subscription(
            env.controller()->OnServerResponse, [&](const net::ServerMessage &m) {
                if (m.OperationCode == net::OperationCode::LINK_PLX_ID)
                    answer = m;
            });
        env.controller()->LinkPlexonID(net::StringMessageData(hash.toStdString()));
        waitFor([&] { return answer.has_value(); });
        return answer;
    };
    // Plays as a guest and gives the client back, which keeps the session open for the link
    // requests that follow.
    auto guest = [&] {
        auto env = startClient();
        account::LoginScene *scene = env->openEntryScreen();
        scene->btnPlaynow->click();
        EXPECT_TRUE(env->waitForScreen("HomeScene"));
        return env;
    };

    auto first = guest();
    const auto linked = linkAs(*first, hashA);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->ErrorCode, net::ResultCode::SUCCESS);
    const auto text = net::readPayload<net::StringMessageData>(*linked);
    ASSERT_TRUE(text && text->Text);
    EXPECT_EQ(QString::fromStdString(*text->Text), hashA);
    // A guest takes one identity at most: this one already has the first, so the second is refused
    // with USER_EXISTED although nobody has claimed it.
    EXPECT_EQ(linkAs(*first, hashB)->ErrorCode, net::ResultCode::USER_EXISTED);
    const std::int64_t guestId = first->controller()->User.Id;

    auto second = guest();
    // The opposite conflict: this guest is free, but the identity belongs to the first guest,
    // which gives ALREADY_DID. A hash that belongs to no account gives FAILED.
    EXPECT_EQ(linkAs(*second, hashA)->ErrorCode, net::ResultCode::ALREADY_DID);
    EXPECT_EQ(linkAs(*second, QStringLiteral("not-an-account"))->ErrorCode, net::ResultCode::FAILED);

    // The linked identity now logs in as the guest it was linked to.
    second->controller()->PLXIDLogin(hashA);
    // Before this login the second client had its own guest id. Its user changing to the first
    // guest's id proves that the link leads to that game account and does not create another one.
    ASSERT_TRUE(waitFor([&] { return second->controller()->User.Id == guestId; }));
}

// ---- Tracking reports as the server records them.

TEST_F(AccountLogin, InstallLoginsAndTheFirstLinkReachTheTrackingEndpoint)
{
    // Reads straight from the server's table in the order of arrival, so the test sees what was
    // recorded and not merely what the client believes it sent.
    auto reports = [&](const char *event) {
        std::vector<std::pair<QString, QString>> rows; // uid, campaign
        auto q = server.game->database().query(
            "SELECT uid, utm_campaign FROM tracking_reports WHERE event = ? ORDER BY id");
        q.bind(1, event);
        while (q.next())
            rows.push_back({q.text(0), q.text(1)});
        return rows;
    };
    // The folder belongs to the test and not to a client, so what the first run stores is found by
    // the second.
    QTemporaryDir phone;
    auto env = startClient(phone.path(), platform::PlatformKind::Android);
    // Starts from the present defaults and replaces the login tracker alone, so the other
    // connection options keep their values.
    net::SignalRController::Options options = net::SignalRController::defaultOptions();
    options.loginTracker = account::trackingLoginTracker();
    net::SignalRController::setDefaultOptions(options);

    account::LoginScene *scene = env->openEntryScreen();
    // Moves the frame clock just past the delay by hand, so the report falls due without waiting
    // in real time. It still travels over HTTP, hence the wait that follows.
    platform::FrameClock::main().tick(account::LoginScene::kInstallReportDelay + 0.1);
    ASSERT_TRUE(waitFor([&] { return reports("INSTALL").size() == 1; }));
    EXPECT_EQ(reports("INSTALL")[0].second, QString()); // before any link
    EXPECT_EQ(env->store().GetInt(account::kFirstRunTrackingKey), 1);

    // A link arrives, then two logins: both carry its campaign; a later link changes nothing.
    account::OnDynamicLink(env->store(), platform::PlatformKind::Android,
                           QStringLiteral("pavonex://open?utm_campaign=tet&utm_source=zalo&partner=p7"));
    account::OnDynamicLink(env->store(), platform::PlatformKind::Android,
                           QStringLiteral("pavonex://open?utm_campaign=later"));
    scene->btnPlaynow->click();
    ASSERT_TRUE(env->waitForScreen("HomeScene"));
    const QString uid = QString::number(env->controller()->User.Id);
    // A second login of the same user in the same session. With the guest login before it, that
    // makes the two LOGIN reports expected next.
    env->controller()->TokenLogin();
    ASSERT_TRUE(waitFor([&] { return reports("LOGIN").size() == 2; }));
    for (const auto &[who, campaign] : reports("LOGIN")) {
        EXPECT_EQ(who, uid);
        EXPECT_EQ(campaign, QLatin1String("tet"));
    }

    // The next start: no second install report.
    env.reset();
    auto again = startClient(phone.path(), platform::PlatformKind::Android);
    again->openEntryScreen();
    platform::FrameClock::main().tick(account::LoginScene::kInstallReportDelay + 0.1);
    QTest::qWait(100);
    EXPECT_EQ(reports("INSTALL").size(), 1u);
    // Shows that the second run did reach its check and decided against a report. An unchanged
    // count alone would also fit a check that never ran.
    EXPECT_GE(count("Not first run"), 1);
}

TEST_F(AccountLogin, ALoginWithinTwoSecondsCancelsTheInstallCheckOfThisRun)
{
    QTemporaryDir phone;
    auto env = startClient(phone.path(), platform::PlatformKind::Android);
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene && scene->btnPlaynow->click());
    ASSERT_TRUE(env->waitForScreen("HomeScene"));
    // The clock passes the delay only after the lobby is in, so an install check still pending
    // would fire now and be seen below.
    platform::FrameClock::main().tick(account::LoginScene::kInstallReportDelay + 0.1);
    QTest::qWait(100);
    // The mark stays unset as well, so the skipped check does not count as a first run that has
    // been dealt with.
    EXPECT_FALSE(env->store().HasKey(account::kFirstRunTrackingKey));
    auto rows =
        server.game->database().query("SELECT COUNT(*) FROM tracking_reports WHERE event = 'INSTALL'");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer(0), 0);
}

TEST_F(AccountLogin, ADesktopMarksTheFirstRunAndSendsNothing)
{
    auto env = startClient();
    env->openEntryScreen();
    platform::FrameClock::main().tick(account::LoginScene::kInstallReportDelay + 0.1);
    QTest::qWait(100);
    // The desktop stores the same mark as a phone does, though no report goes out. The log is
    // searched for the posting itself, so even an attempt that failed would be noticed.
    EXPECT_EQ(env->store().GetInt(account::kFirstRunTrackingKey), 1);
    EXPECT_EQ(count("Post tracking"), 0);
}

// ---- Everything a whole account session wrote, searched for the secrets it handled.

TEST_F(AccountLogin, NoSecretInTheLogOrAnyFileOfClientAndServer)
{
    const QString password = QStringLiteral("Mật-khẩu-bí-mật-77");
    // The password is looked for in plain form and as its MD5, and the partner key is included
    // too. The tokens and the hash are added as the sessions below produce them.
    QStringList secrets{password, format::Utils::CreateMD5(password), QStringLiteral("pavonexlocal")};
    QTemporaryDir clientDir;
    {
        // Each session runs in its own block, so its client is gone before the next one opens the
        // same folder and before the files are read.
        auto env = startClient(clientDir.path());
        account::LoginScene *scene = openLoginPanel(*env);
        scene->loginPanel->OnBtnRegisterClicked();
        scene->registerPanel->username->setText(QStringLiteral("secret_keeper"));
        scene->registerPanel->password->setText(password);
        scene->registerPanel->confirmPassword->setText(password);
        scene->registerPanel->OnBtnRegisterClicked();
        ASSERT_TRUE(env->waitForScreen("HomeScene", 15000));
        secrets << env->store().GetString("HubToken");
    }
    {
        auto env = startClient(clientDir.path());
        // Dropped so that the stored session is not used and the client really logs in by name,
        // which also yields a new hub token for the search.
        env->store().DeleteKey("HubToken");
        account::LoginScene *scene = openLoginPanel(*env);
        scene->loginPanel->username->setText(QStringLiteral("secret_keeper"));
        scene->loginPanel->password->setText(password);
        scene->loginPanel->OnBtnLoginClicked();
        ASSERT_TRUE(env->waitForScreen("HomeScene", 15000));
        secrets << env->store().GetString("PlxHash") << env->store().GetString("HubToken");
        // Writes the store out at once, so the hash and the token are in the file that the search
        // reads.
        env->store().Save();
    }
    {
        platform::DesktopFacebookLogin layer({server.game->baseUrl(), QStringLiteral("Lan"), nullptr});
        platform::FacebookLogin::setInstance(&layer);
        auto env = startClient(clientDir.path());
        env->store().DeleteKey("HubToken");
        account::LoginScene *scene = env->openEntryScreen();
        scene->OnBtnFacebookClicked();
        ASSERT_TRUE(env->waitForScreen("HomeScene"));
        secrets << layer.CurrentAccessToken()->TokenString << env->store().GetString("HubToken");
        env->store().Save();
        // The layer is a local of this block, so its pointer is withdrawn before the block ends.
        platform::FacebookLogin::setInstance(nullptr);
    }
    // An empty string is contained in any text and would fail the search for the wrong reason.
    // Removed here, a value that was never obtained shows up in the count below instead.
    secrets.removeAll(QString());
    secrets.removeDuplicates();
    // Three known from the start, the first session's hub token, the hash and token of the second,
    // and the Facebook token and hub token of the third: 3 + 1 + 2 + 2 = 8. Fewer would mean that
    // a value was missing or repeated and the search would prove less.
    ASSERT_EQ(secrets.size(), 8);
    const QStringList log = platform::LogSink::linesSince(mark);
    // Guards against an empty pass: with hardly any log there would be nothing to find a secret
    // in.
    ASSERT_GT(log.size(), 20);
    server.game->stop(); // the database's log folded into its file
    for (const QString &secret : secrets) {
        EXPECT_TRUE(log.filter(secret).isEmpty())
            << "in the log: " << log.filter(secret).join('\n').toStdString();
        for (const QString &folder : {clientDir.path(), server.dir.path()}) {
            QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                // Read as raw bytes and compared with the UTF-8 form, so binary files such as the
                // database are covered as well, and the accented letters of the password match as
                // they would be stored.
                const QByteArray bytes = file.readAll();
                EXPECT_FALSE(bytes.contains(secret.toUtf8())) << file.fileName().toStdString();
            }
        }
    }
}

} // namespace
