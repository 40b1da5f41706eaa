/*
 * Shows toasts, ask dialogs and whole-screen panels under a bare parent element and checks their
 * place, look, buttons, actions and how they end. Fades are checked at exact moments without
 * waiting, since a test ticks the main frame clock itself through advance(). That clock and the
 * resource registry are shared by the whole test program, so a test that replaces or adds a
 * resource takes it out again, and popups still open go with the fixture's parent element. Where a
 * test watches a popup disappear it holds it in a QPointer, which turns null on destruction.
 */
#include "services/popups/Extension.h"

#include "net/records/UserRecords.h"
#include "platform/clock/FrameClock.h"
#include "platform/ui/UiResources.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pavonex;
using popups::DialogPopup;
using popups::Extension;
using popups::kToastFirst;
using popups::kToastStep;
using popups::Toast;
using ui::UiElement;

namespace {

// A screen-like parent on the app's clock, which only these tests move.
class PopupsTest : public ::testing::Test
{
protected:
    // Ticks frames of 0.02 s with a shorter last one where needed: advance(0.45) is 22 ticks of
    // 0.02 and one of 0.01. The 1e-9 limit keeps the rounding left by the subtractions from
    // becoming one more tiny tick. Zero or less ticks nothing.
    void advance(double seconds)
    {
        constexpr double frame = 1.0 / 50;
        for (double left = seconds; left > 1e-9; left -= frame)
            clock().tick(std::min(frame, left));
    }
    static platform::FrameClock &clock() { return platform::FrameClock::main(); }

    // Held by pointer so that a test can destroy the parent early with reset() while its popups
    // are still showing.
    std::unique_ptr<UiElement> screen = std::make_unique<UiElement>(nullptr, "screen");
};

TEST_F(PopupsTest, AToastFadesInStaysFadesOutAndGoesAtThreePointFourSeconds)
{
    QPointer<Toast> toast = Extension::ShowToast(screen.get(), "Không đủ tiền");
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->parentElement(), screen.get());
    EXPECT_EQ(toast->resource(), "Toast");
    EXPECT_FALSE(toast->fillsParent());
    EXPECT_EQ(toast->anchoredPosition(), QPointF(0, kToastFirst));
    EXPECT_EQ(toast->scale(), 1.0);
    EXPECT_EQ(toast->text->text(), "Không đủ tiền");

    struct Moment
    {
        double at; // seconds since Show
        // The two bounds are equal where the opacity has settled and far apart in the middle of a
        // fade, so the exact curve of the fade is left open.
        double low, high;
    };
    // Kept in ascending order, since the loop advances by the difference from the moment before.
    // 0.2 s falls in the fade in, 0.45 and 2.95 s lie at either end of the full stay, and 3.2 s
    // falls in the fade out.
    const std::vector<Moment> moments = {
        {0.0, 0.0, 0.0}, {0.2, 0.05, 0.95}, {0.45, 1.0, 1.0}, {2.95, 1.0, 1.0}, {3.2, 0.05, 0.95},
    };
    double now = 0;
    for (const auto &m : moments) {
        advance(m.at - now);
        now = m.at;
        ASSERT_TRUE(toast) << m.at;
        // Background and text each carry their own opacity, so both are checked. The casts give
        // the list a single element type.
        for (const UiElement *part :
             {static_cast<UiElement *>(toast->bg), static_cast<UiElement *>(toast->text)}) {
            EXPECT_GE(part->opacity(), m.low - 1e-3) << part->objectName().toStdString() << " at " << m.at;
            EXPECT_LE(part->opacity(), m.high + 1e-3) << part->objectName().toStdString() << " at " << m.at;
        }
    }
    // now is 3.2 here, so this stops at 3.38, just short of 3.4; the 0.04 after it ends at 3.42,
    // just past it.
    advance(3.38 - now);
    EXPECT_TRUE(toast);
    advance(0.04);
    EXPECT_FALSE(toast);
    EXPECT_TRUE(screen->childElements().isEmpty());
    EXPECT_TRUE(clock().idle());
}

TEST_F(PopupsTest, AToastIsDrawnWhiteWhateverColourTheResourceGivesIt)
{
    // Replaces the usual toast resource with one whose parts are red and half-transparent blue, so
    // the white checked below cannot come from the resource.
    ui::UiResources::add("Toast", ui::UiResources::viewIn("services/popups", "Toast"), [](UiElement *parent) {
        auto *toast = new Toast(parent);
        toast->text->setColor(Qt::red);
        toast->bg->setColor(QColor(0, 0, 255, 128));
        return toast;
    });
    Toast *toast = Extension::ShowToast(screen.get(), "x");
    ui::UiResources::remove("Toast"); // the next show registers the usual one again
    ASSERT_TRUE(toast);
    // One second lies after the fade in and before the fade out, so the toast is still alive when
    // its colours are read.
    advance(1);
    EXPECT_EQ(toast->text->color(), QColor(Qt::white));
    // QColor compares alpha too, so this also checks that the 128 has become fully opaque.
    EXPECT_EQ(toast->bg->color(), QColor(Qt::white));
    screen.reset();
}

TEST_F(PopupsTest, ToastsShownTogetherStandOneAboveTheOtherAndAFreedPlaceIsTakenAgain)
{
    QPointer<Toast> first = Extension::ShowToast(screen.get(), "một");
    advance(1);
    QPointer<Toast> second = Extension::ShowToast(screen.get(), "hai");
    // The first toast is 1 s old when the loop starts. Nine steps of 0.25 s bring it to 3.25, and
    // the last step is cut to 0.1, which leaves it 3.35 s old, just before it goes. Checking both
    // toasts at each step catches one that ends early.
    for (double t = 1.0; t < 3.35; t += 0.25) {
        ASSERT_TRUE(first && second) << t;
        advance(std::min(0.25, 3.35 - t));
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->anchoredPosition(), QPointF(0, kToastFirst));
    // Places are counted from kToastFirst by subtracting kToastStep, so the second toast has the
    // smaller y.
    EXPECT_EQ(second->anchoredPosition(), QPointF(0, kToastFirst - kToastStep));
    EXPECT_EQ(screen->popups(), (QList<UiElement *>{first.data(), second.data()}));
    advance(0.2); // 3.45 s after the first
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    // Each toast runs on its own time: this one began a second later and is still at full opacity
    // when the first has gone.
    EXPECT_EQ(second->text->opacity(), 1.0);
    // The first place is free again; the second toast keeps its own.
    QPointer<Toast> third = Extension::ShowToast(screen.get(), "ba");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->anchoredPosition(), QPointF(0, kToastFirst));
    EXPECT_EQ(second->anchoredPosition(), QPointF(0, kToastFirst - kToastStep));
    // A toast of another parent stands in that parent's own first place.
    UiElement other(screen.get(), "other");
    // Places are counted per parent, so it does not matter that the screen's own first place is
    // taken by the third toast.
    EXPECT_EQ(Extension::ShowToast(&other, "bốn")->anchoredPosition(), QPointF(0, kToastFirst));
    advance(1.0);
    EXPECT_FALSE(second);
}

TEST_F(PopupsTest, DestroyingTheParentRemovesItsToastsAndStopsTheirFades)
{
    QPointer<Toast> toast = Extension::ShowToast(screen.get(), "x");
    advance(1);
    // At 1 s the fade out is still to come, so its pending clock work has to go with the toast.
    // The later advance reaches 4 s, beyond the toast's whole life, where a callback left behind
    // would run on a destroyed element.
    screen.reset();
    EXPECT_FALSE(toast);
    EXPECT_TRUE(clock().idle());
    advance(3); // nothing left to fire
}

TEST_F(PopupsTest, NothingIsShownWithoutAParent)
{
    // A null parent gives a null result, which callers have to allow for, and nothing is started
    // on the clock.
    EXPECT_EQ(Extension::ShowToast(nullptr, "x"), nullptr);
    EXPECT_EQ(Extension::ShowAskPopup(nullptr, Extension::ASK_POPUP_TYPE::OK, "x"), nullptr);
    EXPECT_EQ(Extension::ShowSetting(nullptr), nullptr);
    EXPECT_TRUE(clock().idle());
}

struct ButtonsCase
{
    Extension::ASK_POPUP_TYPE type;
    bool ok, yes, cancel;
};

TEST_F(PopupsTest, EachTypeShowsOnlyItsButtons)
{
    for (const auto &c : {ButtonsCase{Extension::ASK_POPUP_TYPE::OK, true, false, false},
                          ButtonsCase{Extension::ASK_POPUP_TYPE::YES_NO, false, true, true}}) {
        DialogPopup *popup = Extension::ShowAskPopup(screen.get(), c.type, "Bạn có chắc?");
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->fillsParent());
        EXPECT_EQ(popup->edgeOffsets(), QMarginsF());
        EXPECT_EQ(popup->position(), QPointF());
        EXPECT_EQ(popup->scale(), 1.0);
        EXPECT_EQ(popup->descriptionText->text(), "Bạn có chắc?");
        EXPECT_EQ(popup->okBtn->isActiveInHierarchy(), c.ok);
        EXPECT_EQ(popup->yesBtn->isActiveInHierarchy(), c.yes);
        EXPECT_EQ(popup->cancelBtn->isActiveInHierarchy(), c.cancel);
        // A hidden button cannot be pressed.
        ui::ButtonElement *hidden = c.ok ? popup->yesBtn : popup->okBtn;
        // The button tried is Yes for the OK type and OK for the YES_NO type. The false result of
        // click() tells that the press was not taken.
        EXPECT_FALSE(hidden->click());
        popup->destroy();
    }
}

// Which button is pressed, which actions were given, what runs.
struct PressCase
{
    const char *name;
    Extension::ASK_POPUP_TYPE type;
    // An action that is not given is passed as an empty Action, and its button must still close
    // the popup.
    bool giveOk, giveYes, giveNo;
    // Points to the button member of the class, not to a button, so the table can name buttons
    // before any popup exists.
    ui::ButtonElement *const DialogPopup::*button;
    int okRuns, yesRuns, noRuns;
};

TEST_F(PopupsTest, APressRunsItsActionIfAnyThenClosesThePopup)
{
    const std::vector<PressCase> cases = {
        {"ok with action", Extension::ASK_POPUP_TYPE::OK, true, false, false, &DialogPopup::okBtn, 1, 0, 0},
        {"ok without action", Extension::ASK_POPUP_TYPE::OK, false, false, false, &DialogPopup::okBtn, 0, 0,
         0},
        {"yes", Extension::ASK_POPUP_TYPE::YES_NO, false, true, true, &DialogPopup::yesBtn, 0, 1, 0},
        {"cancel", Extension::ASK_POPUP_TYPE::YES_NO, false, true, true, &DialogPopup::cancelBtn, 0, 0, 1},
        {"cancel given only yes", Extension::ASK_POPUP_TYPE::YES_NO, false, true, false,
         &DialogPopup::cancelBtn, 0, 0, 0},
    };
    for (const auto &c : cases) {
        int ok = 0, yes = 0, no = 0;
        // Makes an action that adds one to the counter it is handed. It holds the counter by
        // reference, so the counters must stay in scope until the press has been made.
        auto count = [](int &n) { return [&n] { ++n; }; };
        QPointer<DialogPopup> popup = Extension::ShowAskPopup(
            screen.get(), c.type, "?", c.giveOk ? count(ok) : Extension::Action{},
            c.giveYes ? count(yes) : Extension::Action{}, c.giveNo ? count(no) : Extension::Action{});
        ASSERT_TRUE(popup) << c.name;
        // The parentheses around the member access are needed because -> binds tighter than .*.
        // The popup closes within click(), so the pointer is already null on the next line without
        // any tick of the clock.
        EXPECT_TRUE(((*popup).*(c.button))->click()) << c.name;
        EXPECT_FALSE(popup) << c.name;
        EXPECT_EQ(ok, c.okRuns) << c.name;
        EXPECT_EQ(yes, c.yesRuns) << c.name;
        EXPECT_EQ(no, c.noRuns) << c.name;
        EXPECT_TRUE(screen->childElements().isEmpty()) << c.name;
    }
}

TEST_F(PopupsTest, SetDataKeepsTheActionsItIsNotGiven)
{
    int first = 0, second = 0;
    // The arguments after the text are the OK, Yes and No actions in that order, so {} leaves OK
    // empty and the counter for first becomes the Yes action.
    QPointer<DialogPopup> popup =
        Extension::ShowAskPopup(screen.get(), Extension::ASK_POPUP_TYPE::YES_NO, "a", {}, [&] { ++first; });
    // Hands over a new OK action only. Yes therefore still runs the action from the show call, and
    // second stays 0 because OK is never pressed.
    popup->SetData(Extension::ASK_POPUP_TYPE::YES_NO, "b", [&] { ++second; });
    EXPECT_EQ(popup->descriptionText->text(), "b");
    popup->yesBtn->click();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(PopupsTest, TheActionRunsBeforeThePopupGoesAndMayOpenAnother)
{
    // Declared ahead of the action, which reads it by reference: it is filled when ShowAskPopup
    // returns, before the press runs the action.
    QPointer<DialogPopup> popup;
    bool aliveDuringAction = false;
    QPointer<DialogPopup> next;
    popup = Extension::ShowAskPopup(screen.get(), Extension::ASK_POPUP_TYPE::OK, "first", [&] {
        aliveDuringAction = !popup.isNull();
        next = Extension::ShowAskPopup(screen.get(), Extension::ASK_POPUP_TYPE::OK, "second");
    });
    popup->okBtn->click();
    EXPECT_TRUE(aliveDuringAction);
    EXPECT_FALSE(popup);
    ASSERT_TRUE(next);
    // Closing takes down the popup that was pressed, not the newest one in the parent's list.
    EXPECT_EQ(screen->popups(), (QList<UiElement *>{next.data()}));
}

TEST_F(PopupsTest, AnActionThatDestroysTheParentEndsCleanly)
{
    QPointer<DialogPopup> popup =
        Extension::ShowAskPopup(screen.get(), Extension::ASK_POPUP_TYPE::OK, "x", [this] { screen.reset(); });
    // The action destroys the popup through its parent while the popup's own press is still
    // running, so whatever follows the action in that press must not touch the popup again.
    popup->okBtn->click();
    EXPECT_FALSE(popup);
    EXPECT_FALSE(screen);
}

TEST_F(PopupsTest, BecomingInactiveClosesThePopupWithoutRunningAnything)
{
    auto *panel = new UiElement(screen.get(), "panel");
    int runs = 0;
    const auto count = [&runs] { ++runs; };
    // The counter is given for all three buttons, so an action run by the closing would show
    // whichever it was.
    QPointer<DialogPopup> underPanel =
        Extension::ShowAskPopup(panel, Extension::ASK_POPUP_TYPE::YES_NO, "x", count, count, count);
    QPointer<DialogPopup> hiddenItself =
        Extension::ShowAskPopup(screen.get(), Extension::ASK_POPUP_TYPE::OK, "y", count, count, count);
    QPointer<DialogPopup> destroyedParent =
        Extension::ShowAskPopup(panel, Extension::ASK_POPUP_TYPE::OK, "z", count, count, count);
    hiddenItself->setActive(false);
    EXPECT_FALSE(hiddenItself);
    // Making an ancestor inactive is enough: both popups under the panel close though neither was
    // switched off itself. The panel stays alive, and the last check reads its children.
    panel->setActive(false);
    EXPECT_FALSE(underPanel);
    EXPECT_FALSE(destroyedParent);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(panel->childElements().isEmpty());
}

TEST_F(PopupsTest, EveryCallMakesAFreshPopupStackedInCreationOrder)
{
    DialogPopup *a = Extension::ShowAskPopup(screen.get(), Extension::ASK_POPUP_TYPE::OK, "a");
    Toast *t = Extension::ShowToast(screen.get(), "t");
    DialogPopup *b = Extension::ShowAskPopup(screen.get(), Extension::ASK_POPUP_TYPE::OK, "a");
    // The same type and text twice still gives two popups, and toasts and dialogs share one list
    // in the order they were made.
    EXPECT_NE(a, b);
    EXPECT_EQ(screen->popups(), (QList<UiElement *>{a, t, b}));
    EXPECT_EQ(a->descriptionText->text(), "a");
    screen.reset();
}

// Stand-in for the profile popup that another folder builds: records what it was given.
class RecordingProfile : public UiElement, public popups::IProfilePopup
{
public:
    using UiElement::UiElement;
    void SetUser(const net::DomainUser &user) override { calls.push_back("user " + std::to_string(user.Id)); }
    void SetStats(const net::DomainUserStat &stats) override
    {
        calls.push_back("stats " + std::to_string(stats.HiElo));
    }
    // One list for both setters, so that their order can be checked as well as their values.
    std::vector<std::string> calls;
};

class FillingPopupsTest : public PopupsTest
{
protected:
    // Registrations outlast a test, so all four names are removed each time, whether or not this
    // test added them. One left behind would break the check that showing an unregistered panel
    // gives null.
    void TearDown() override
    {
        for (const char *name : {"ProfilePopup", "Setting", "LuatChoiCoTuong", "LuatChoiCoUp"})
            ui::UiResources::remove(name);
    }
};

TEST_F(FillingPopupsTest, WholeScreenPanelsFillTheParentOnceTheirFolderRegistersThem)
{
    using Show = UiElement *(*)(UiElement *);
    const std::vector<std::pair<const char *, Show>> panels = {
        {"Setting", &Extension::ShowSetting},
        {"LuatChoiCoTuong", &Extension::ShowLuatChoiCoTuong},
        {"LuatChoiCoUp", &Extension::ShowLuatChoiCoUp},
    };
    for (const auto &[name, show] : panels) {
        // Nothing is registered under this name yet, and the show function answers with null.
        EXPECT_EQ(show(screen.get()), nullptr) << name;
        ui::UiResources::add<UiElement>(name, {});
        UiElement *first = show(screen.get());
        UiElement *second = show(screen.get());
        ASSERT_TRUE(first && second) << name;
        EXPECT_NE(first, second);
        EXPECT_EQ(first->resource(), name);
        EXPECT_TRUE(first->fillsParent());
        EXPECT_EQ(first->edgeOffsets(), QMarginsF());
        EXPECT_EQ(first->scale(), 1.0);
    }
}

TEST_F(FillingPopupsTest, TheProfileGetsTheUserThenTheStats)
{
    ui::UiResources::add<RecordingProfile>("ProfilePopup", {});
    net::DomainUser user;
    user.Id = 42;
    net::DomainUserStat stats;
    stats.HiElo = 1800;
    auto *profile = dynamic_cast<RecordingProfile *>(Extension::ShowProfile(screen.get(), user, stats));
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->fillsParent());
    EXPECT_EQ(profile->calls, (std::vector<std::string>{"user 42", "stats 1800"}));

    // A resource that is no profile is shown but not filled.
    ui::UiResources::add<UiElement>("ProfilePopup", {});
    // The second registration replaces the first under the same name, and the plain element it
    // makes does not implement IProfilePopup.
    EXPECT_NE(Extension::ShowProfile(screen.get(), user, stats), nullptr);
}

} // namespace
