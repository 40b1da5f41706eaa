// The account views offscreen in the real window: the entry screen's login and registration
// panels and the settings panel with its rules viewer and link popup, typed into and pressed by
// objectName through the window like a user would, with screenshots at a phone, a tall and a
// wide shape for a look (PAVONEX_SCREENSHOT_DIR, else <temp>/pavonex-views).

#include "account/settings/SettingPanel.h"
#include "integration/link_Environment.h"
#include "platform/clock/FrameClock.h"
#include "platform/ui/ViewEngine.h"
#include "services/popups/Extension.h"
#include "support/Overlap.h"
#include "support/ViewWindow.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace pavonex;

namespace {

class AccountViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<pavonex::testing::LinkEnvironment>();
        env->useHub(QStringLiteral("http://127.0.0.1:9/main")); // nothing logs in here
        scene = env->openEntryScreen();
        ASSERT_TRUE(scene);
        window = testsupport::openRootWindow(engine, env->host);
        ASSERT_TRUE(window);
    }

    void settle()
    {
        for (int i = 0; i < 25; ++i)
            platform::FrameClock::main().tick(0.02);
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    // The shown item with this objectName, the last in drawing order (the top one).
    QQuickItem *item(const QString &name) const
    {
        const QList<QQuickItem *> shown = testsupport::itemsNamed(window->contentItem(), name, true);
        return shown.isEmpty() ? nullptr : shown.constLast();
    }
    void tap(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        testsupport::tapCentre(window, target);
        settle();
    }
    void shootAllShapes(const QString &name)
    {
        for (const QSize shape : {QSize(405, 720), QSize(360, 800), QSize(600, 800)}) {
            window->resize(shape);
            settle();
            const QString shot = name + "-" + testsupport::shapeName(shape);
            EXPECT_TRUE(testsupport::saveScreenshot(window, shot)) << shot.toStdString();
        }
        window->resize(405, 720);
        settle();
    }

    std::unique_ptr<pavonex::testing::LinkEnvironment> env;
    account::LoginScene *scene = nullptr;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

TEST_F(AccountViews, LoginAndRegistrationPanelsThroughTheWindow)
{
    settle();
    shootAllShapes("entry");
    tap("btnPLXID");
    ASSERT_TRUE(scene->loginPanel->isActive());
    // Typing goes into the field under the finger; the password is echoed as dots.
    tap("username");
    for (const char c : QByteArray("lan_01"))
        QTest::keyClick(window, c);
    EXPECT_EQ(scene->loginPanel->username->text(), QLatin1String("lan_01"));
    tap("btnLogin"); // no password: its toast, and nothing sent
    EXPECT_EQ(scene->loginPanel->popups().size(), 1);
    shootAllShapes("login-panel");
    tap("btnRegister");
    ASSERT_TRUE(scene->registerPanel->isActive());
    shootAllShapes("register-panel");
    tap("btnBack");
    EXPECT_TRUE(scene->loginPanel->isActive());
}

TEST_F(AccountViews, SettingsPanelThroughTheWindow)
{
    env->store().SetInt("KEY_SOUND", 1);
    env->store().SetInt("KEY_BG_MUSIC", 0);
    auto *panel = qobject_cast<account::SettingPanel *>(popups::Extension::ShowSetting(scene));
    ASSERT_TRUE(panel);
    settle();
    EXPECT_TRUE(panel->sound->isOn());
    EXPECT_FALSE(panel->background->isOn());
    // Each switch reads whole at every shape: its label stops short of the track, however long
    // ("Đi trước khi chờ đối thủ"), and the state word stands clear of the knob, on and off.
    for (const QSize shape : {QSize(405, 720), QSize(360, 800), QSize(960, 540)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(shape.width()).arg(shape.height()).toStdString());
        window->resize(shape);
        settle();
        int switches = 0;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *at) {
            for (QQuickItem *child : at->childItems()) {
                if (child->objectName() == "switchLabel" && testsupport::shownInWindow(child)) {
                    ++switches;
                    QQuickItem *rowItem = child->parentItem();
                    QQuickItem *knob = testsupport::findShown(rowItem, "switchKnob");
                    QQuickItem *state = testsupport::findShown(rowItem, "switchState");
                    ASSERT_TRUE(knob && state);
                    const QRectF label = testsupport::windowRect(child);
                    const qreal drawnEnd = label.left() + child->property("contentWidth").toReal() *
                                                              label.width() / child->width();
                    EXPECT_LE(drawnEnd, testsupport::windowRect(knob->parentItem()).left())
                        << child->property("text").toString().toStdString();
                    EXPECT_FALSE(testsupport::windowRect(state).intersects(testsupport::windowRect(knob)))
                        << child->property("text").toString().toStdString() << ": "
                        << state->property("text").toString().toStdString() << " under the knob";
                }
                visit(child);
            }
        };
        visit(window->contentItem());
        EXPECT_GE(switches, 2);
        for (const QString &fault : testsupport::textFaults(window))
            ADD_FAILURE() << fault.toStdString();
    }
    window->resize(405, 720);
    settle();
    shootAllShapes("settings");
    tap("background");
    EXPECT_EQ(env->store().GetInt("KEY_BG_MUSIC"), 1);
    tap("btnTutorial");
    ASSERT_TRUE(panel->setting_luatchoi->isActive());
    tap("btnCoUp");
    EXPECT_TRUE(panel->setting_luatchoi->txtCoUp->isActive());
    shootAllShapes("settings-rules");
    tap("btnClose");
    EXPECT_FALSE(panel->setting_luatchoi->isActive());
    tap("btnLinkAccount");
    ASSERT_TRUE(panel->linkAccountPopup->isActive());
    shootAllShapes("settings-link");
    tap("btnLinkClose");
    tap("btnLogout");
    shootAllShapes("settings-logout");
}

} // namespace
