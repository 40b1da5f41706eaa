/*
 * Checks the element tree that screens are built from: visibility, ownership, colour and
 * placement, then buttons, toggles, lists and the resource registry. An element has its own switch
 * and also depends on the switches above it; the activity signals and button presses follow the
 * combined state. A parent owns its children and destroy() takes effect at once, so tests that
 * destroy elements watch them through QPointers.
 */
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"
#include "platform/ui/UiResources.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace pavonex::ui;

namespace {

// root > panel > {button, hiddenChild > grandchild}
struct Tree
{
    // Only the root is held; the other pointers are owned by their parents and dangle once a test
    // destroys the element or its parent, so such tests keep a QPointer.
    std::unique_ptr<UiElement> root = std::make_unique<UiElement>(nullptr, "root");
    UiElement *panel = new UiElement(root.get(), "panel");
    ButtonElement *button = new ButtonElement(panel, "button");
    UiElement *hiddenChild = new UiElement(panel, "hiddenChild");
    UiElement *grandchild = new UiElement(hiddenChild, "grandchild");

    Tree() { hiddenChild->setActive(false); }
};

TEST(UiElement, HidingAParentReportsOnlyTheDescendantsThatWereShown)
{
    Tree tree;
    QSignalSpy panelOff(tree.panel, &UiElement::becameInactive);
    QSignalSpy buttonOff(tree.button, &UiElement::becameInactive);
    QSignalSpy hiddenOff(tree.hiddenChild, &UiElement::becameInactive);
    QSignalSpy grandOff(tree.grandchild, &UiElement::becameInactive);
    QSignalSpy buttonOn(tree.button, &UiElement::becameActive);

    // The signals tell of changes in the combined state. The button goes from shown to hidden and
    // reports once; the hidden child and its own child were hidden already and report nothing.
    tree.root->setActive(false);
    EXPECT_EQ(panelOff.count(), 1);
    EXPECT_EQ(buttonOff.count(), 1);
    EXPECT_EQ(hiddenOff.count(), 0);
    EXPECT_EQ(grandOff.count(), 0);
    EXPECT_TRUE(tree.button->isActive());
    EXPECT_FALSE(tree.button->isActiveInHierarchy());

    // Hiding an element under a hidden parent changes nothing that is seen.
    tree.button->setActive(false);
    tree.button->setActive(true);
    EXPECT_EQ(buttonOff.count(), 1);
    EXPECT_EQ(buttonOn.count(), 0);

    tree.root->setActive(true);
    EXPECT_EQ(buttonOn.count(), 1);
    // Showing the root does not touch the switch of hiddenChild, so the part below it stays
    // hidden.
    EXPECT_FALSE(tree.grandchild->isActiveInHierarchy());
    tree.hiddenChild->setActive(true);
    EXPECT_TRUE(tree.grandchild->isActiveInHierarchy());
}

TEST(UiElement, MadeUnderAHiddenParentStartsInactiveWithoutReport)
{
    Tree tree;
    auto *late = new UiElement(tree.grandchild);
    EXPECT_TRUE(late->isActive());
    EXPECT_FALSE(late->isActiveInHierarchy());
}

TEST(UiElement, AHandlerThatDestroysElementsWhileHidingEndsTheWalkSafely)
{
    Tree tree;
    QPointer<UiElement> button(tree.button);
    QPointer<UiElement> hidden(tree.hiddenChild);
    // The first child destroys its sibling and itself when it becomes inactive.
    QObject::connect(tree.button, &UiElement::becameInactive, tree.button, [&tree] {
        // The sibling comes after the button among the panel's children, so it is destroyed while
        // the walk may still have it ahead. A walk over plain pointers collected at the start
        // would then use a destroyed element.
        tree.hiddenChild->destroy();
        tree.button->destroy();
    });
    tree.panel->setActive(false);
    EXPECT_TRUE(button.isNull());
    EXPECT_TRUE(hidden.isNull());
    EXPECT_TRUE(tree.panel->childElements().isEmpty());
}

TEST(UiElement, DestroyingAParentDestroysItsChildrenWithoutDeactivating)
{
    Tree tree;
    QPointer<UiElement> grandchild(tree.grandchild);
    QPointer<UiElement> button(tree.button);
    QSignalSpy buttonOff(tree.button, &UiElement::becameInactive);
    tree.panel->destroy();
    EXPECT_TRUE(grandchild.isNull());
    EXPECT_TRUE(button.isNull());
    // Destruction is not reported as hiding, so a listener to becameInactive does not learn of it.
    EXPECT_EQ(buttonOff.count(), 0);
    EXPECT_TRUE(tree.root->childElements().isEmpty());
}

TEST(UiElement, ChildrenKeepCreationOrderAndNames)
{
    Tree tree;
    EXPECT_EQ(tree.panel->childElements(), (QList<UiElement *>{tree.button, tree.hiddenChild}));
    EXPECT_EQ(tree.hiddenChild->siblingIndex(), 1);
    EXPECT_EQ(tree.root->findElement("grandchild"), tree.grandchild);
    EXPECT_EQ(tree.root->findElement("nothing"), nullptr);
    tree.button->destroy();
    EXPECT_EQ(tree.hiddenChild->siblingIndex(), 0);
}

TEST(UiElement, OpacityIsTheColoursAlphaClamped)
{
    UiElement element;
    EXPECT_EQ(element.color(), QColor(Qt::white));
    element.setColor(QColor(10, 20, 30));
    element.setOpacity(0.5);
    // rgb() leaves out the alpha, so this shows that setting the opacity changed nothing else in
    // the colour.
    EXPECT_EQ(element.color().rgb(), QColor(10, 20, 30).rgb());
    EXPECT_NEAR(element.opacity(), 0.5, 1e-3);
    element.setOpacity(7);
    EXPECT_EQ(element.opacity(), 1.0);
    element.setOpacity(-1);
    EXPECT_EQ(element.opacity(), 0.0);
}

TEST(UiElement, FillingAndAnchoringReplaceEachOther)
{
    UiElement element;
    element.setAnchoredPosition({3, 4});
    // Filling clears the position (3, 4), and anchoring below clears the margins, so neither mode
    // leaves its values behind in the other.
    element.fillParent({1, 2, 3, 4});
    EXPECT_TRUE(element.fillsParent());
    EXPECT_EQ(element.position(), QPointF());
    EXPECT_EQ(element.edgeOffsets(), QMarginsF(1, 2, 3, 4));
    element.anchorAt({0, 360});
    EXPECT_FALSE(element.fillsParent());
    EXPECT_EQ(element.edgeOffsets(), QMarginsF());
    EXPECT_EQ(element.anchoredPosition(), QPointF(0, 360));
}

TEST(ButtonElement, PressesCountOnlyWhenInteractableAndShown)
{
    Tree tree;
    QSignalSpy clicks(tree.button, &ButtonElement::clicked);
    EXPECT_TRUE(tree.button->click());
    tree.button->setInteractable(false);
    EXPECT_FALSE(tree.button->click());
    tree.button->setInteractable(true);
    tree.root->setActive(false);
    EXPECT_FALSE(tree.button->click());
    // Of the presses so far only the first counted: the second met the interactable switch, the
    // third a hidden root.
    EXPECT_EQ(clicks.count(), 1);

    auto *hiddenButton = new ButtonElement(tree.grandchild);
    QSignalSpy hiddenClicks(hiddenButton, &ButtonElement::clicked);
    EXPECT_FALSE(hiddenButton->click());
    EXPECT_EQ(hiddenClicks.count(), 0);
}

TEST(ButtonElement, AListenerMayDestroyTheButton)
{
    auto *button = new ButtonElement;
    QPointer<ButtonElement> alive(button);
    QObject::connect(button, &ButtonElement::clicked, [button] { button->destroy(); });
    // click() still reports success after its listener destroyed the button, so it cannot use the
    // button's members once the signal has been sent.
    EXPECT_TRUE(button->click());
    EXPECT_TRUE(alive.isNull());
}

TEST(ToggleElement, APressFlipsTheSwitchBeforeReportingIt)
{
    ToggleElement toggle;
    QSignalSpy changes(&toggle, &ToggleElement::isOnChanged);
    bool seenInClick = false;
    QObject::connect(&toggle, &ButtonElement::clicked, [&] { seenInClick = toggle.isOn(); });
    toggle.click();
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(seenInClick);
    toggle.setIsOn(true); // no change, no report
    toggle.click();
    EXPECT_FALSE(toggle.isOn());
    // Two reports: on from the first press and off from the second. The setIsOn(true) in between
    // found the switch on already.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toBool(), false);
}

TEST(ListElement, ItemsComeFromTheTemplateInOrderAndLeaveWhenDestroyed)
{
    UiElement screen;
    auto *list = new ListElement(&screen, "rows");
    EXPECT_EQ(list->addItem(), nullptr); // no template yet

    list->setTemplate<TextElement>();
    auto *first = list->addItem<TextElement>();
    auto *second = list->addItem<TextElement>();
    auto *third = list->addItem<TextElement>();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(list->items(), (QList<UiElement *>{first, second, third}));
    EXPECT_EQ(first->parentElement(), list);

    // Watched only from here, after the three additions: destroying one item gives one report and
    // clearing the other two gives one more, so the count ends at 2.
    QSignalSpy counts(list, &ListElement::countChanged);
    second->destroy();
    EXPECT_EQ(list->items(), (QList<UiElement *>{first, third}));
    const QModelIndex row1 = list->itemsModel()->index(1);
    EXPECT_EQ(list->itemsModel()->data(row1, ObjectListModel::ElementRole).value<QObject *>(), third);

    QPointer<UiElement> watched(first);
    list->clear();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(counts.count(), 2);
    // Items are not popups of the list.
    EXPECT_TRUE(list->popups().isEmpty());
}

TEST(ListElement, ATemplateThatMakesItsItemElsewhereIsRefused)
{
    UiElement screen;
    UiElement elsewhere;
    // Declared after its parent, so it is destroyed first; otherwise the parent would delete an
    // object that lives on the stack.
    ListElement list(&screen);
    list.setTemplate([&elsewhere](UiElement *) { return new UiElement(&elsewhere); });
    EXPECT_EQ(list.addItem(), nullptr);
    // The refused item is destroyed, not left with the other parent.
    EXPECT_TRUE(elsewhere.childElements().isEmpty());
}

// The registry outlives each test, so the names are taken out again; addIfAbsent below depends on
// its name being free.
class UiResourcesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        UiResources::remove("TestPanel");
        UiResources::remove("TestText");
    }
};

TEST_F(UiResourcesTest, InstancesAreNamedListedAsPopupsAndCarryTheirView)
{
    const QUrl view = UiResources::viewIn("tests", "TestPanel");
    EXPECT_EQ(view, QUrl("qrc:/Pavonex/tests/TestPanel.qml"));
    UiResources::add<UiElement>("TestPanel", view);
    UiElement screen;
    // Made directly, it is a child but no popup, while the two made from the registry appear in
    // both lists.
    auto *plain = new UiElement(&screen, "plain");
    UiElement *first = UiResources::instantiate("TestPanel", &screen);
    UiElement *second = UiResources::instantiate("TestPanel", &screen);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->objectName(), "TestPanel");
    EXPECT_EQ(first->resource(), "TestPanel");
    EXPECT_EQ(first->view(), view);
    EXPECT_EQ(screen.childElements(), (QList<UiElement *>{plain, first, second}));
    EXPECT_EQ(screen.popups(), (QList<UiElement *>{first, second}));
    first->destroy();
    EXPECT_EQ(screen.popups(), (QList<UiElement *>{second}));
}

TEST_F(UiResourcesTest, UnknownNamesAndWrongTypesLeaveNothingBehind)
{
    UiElement screen;
    EXPECT_EQ(UiResources::instantiate("NoSuchResource", &screen), nullptr);
    UiResources::add<UiElement>("TestPanel", {});
    // The maker gives a plain element, not a TextElement, so the element is destroyed again and
    // null returned.
    EXPECT_EQ(UiResources::instantiate<TextElement>("TestPanel", &screen), nullptr);
    EXPECT_TRUE(screen.childElements().isEmpty());
    EXPECT_TRUE(UiResources::addIfAbsent("TestText", {}, [](UiElement *p) { return new TextElement(p); }));
    // The second maker is turned down and the first kept, which is why the name still gives a
    // TextElement afterwards.
    EXPECT_FALSE(UiResources::addIfAbsent("TestText", {}, [](UiElement *p) { return new UiElement(p); }));
    EXPECT_NE(UiResources::instantiate<TextElement>("TestText", &screen), nullptr);
}

} // namespace
