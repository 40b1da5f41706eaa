/*
 * Takes a snapshot of the window's Quick items and answers questions about it by path, by item and
 * by point. The constructor numbers the whole window in drawing order, finds the screen's item,
 * lets visit turn named items into nodes and then works out where each node's subtree ends; the
 * last two steps depend on those numbers. Paths and numbers stay as they were at construction,
 * while text, visibility, rectangles and hit tests are read from the live items at each call. A
 * caller therefore builds a new tree once the screen may have changed, as Finger does for each
 * tap.
 */
#include "app/automation/ElementTree.h"

#include "platform/ui/Elements.h"
#include "platform/ui/UiElement.h"

#include <QQuickWindow>
#include <QUrl>

#include <algorithm>

namespace pavonex::app::automation {

namespace {

// Children in the order they are drawn: by z, ties in child order.
QList<QQuickItem *> paintOrder(QQuickItem *item)
{
    QList<QQuickItem *> children = item->childItems();
    // Stability matters: children A, B, C with z 0, 1, 0 must come out as A, C, B. If A and C
    // could swap, paint numbers, the "[1]" suffixes in paths and hit tests would differ from what
    // is drawn.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    return children;
}

// Gives null for a null object, a missing property or a value that is not a UiElement, so callers
// can pass parentItem() without checking it first.
ui::UiElement *elementProperty(const QObject *object)
{
    if (!object)
        return nullptr;
    const QVariant value = object->property("element");
    if (!value.isValid())
        return nullptr;
    return qobject_cast<ui::UiElement *>(value.value<QObject *>());
}

bool isTextItem(const QQuickItem *item)
{
    // Matched by class name because Qt keeps these item classes in private headers; inherits also
    // accepts types derived from them.
    return item->inherits("QQuickText");
}

bool isInputItem(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

QString pictureName(const QString &source)
{
    if (source.isEmpty())
        return {};
    const QString file = QUrl(source).fileName();
    const QString name = file.isEmpty() ? source : file;
    const qsizetype dot = name.lastIndexOf(u'.');
    // "qrc:/a/king.png" gives "king". A dot in first place is not taken as an extension, so such a
    // name stays whole instead of becoming empty.
    return dot > 0 ? name.left(dot) : name;
}

QString stars(const QString &text)
{
    return QString(text.size(), u'*');
}

bool isPasswordInput(const QQuickItem *item)
{
    // TextInput.Normal is 0; every other echo mode hides what is typed.
    const QVariant echo = item->property("echoMode");
    // An item without an echoMode property gives an invalid value and counts as plain text.
    return echo.isValid() && echo.toInt() != 0;
}

QString kindOf(const ui::UiElement *element, const QQuickItem *item)
{
    // The element decides before the item does, and the first cast that fits wins, so a class
    // derived from another one in this chain has to be tested before its base.
    if (element) {
        if (qobject_cast<const ui::ToggleElement *>(element))
            return QStringLiteral("toggle");
        if (qobject_cast<const ui::ButtonElement *>(element))
            return QStringLiteral("button");
        if (qobject_cast<const ui::InputFieldElement *>(element))
            return QStringLiteral("input");
        if (qobject_cast<const ui::TextElement *>(element))
            return QStringLiteral("text");
        if (qobject_cast<const ui::ImageElement *>(element))
            return QStringLiteral("image");
        // An element with a resource is a popup when it hangs under another element and a screen
        // when it has no parent.
        if (!element->resource().isEmpty())
            return element->parentElement() ? QStringLiteral("popup") : QStringLiteral("screen");
        return QStringLiteral("panel");
    }
    if (isInputItem(item))
        return QStringLiteral("input");
    if (isTextItem(item))
        return QStringLiteral("text");
    if (item->inherits("QQuickImage") || item->inherits("QQuickAnimatedImage"))
        return QStringLiteral("image");
    if (item->inherits("QQuickMouseArea"))
        return QStringLiteral("button");
    return QStringLiteral("item");
}

void collectTexts(QQuickItem *item, QStringList &texts, bool top)
{
    // The top flag lets the starting item through although it has a name; without it, ownTexts
    // would return nothing for a named node.
    if (!top && !item->objectName().isEmpty())
        return; // a named item speaks for itself
    // Testing the item's own opacity is enough here, because the walk stops at a transparent item
    // and does not reach its descendants.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (isTextItem(item) || isInputItem(item)) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            texts.append(isPasswordInput(item) ? stars(text) : text);
    }
    for (QQuickItem *child : paintOrder(item))
        collectTexts(child, texts, false);
}

// The picture an unnamed item inside shows (a piece drawn by a picture inside its cell), if any.
QString innerPicture(QQuickItem *item, bool top)
{
    if (!top && !item->objectName().isEmpty())
        return {};
    if (!item->isVisible())
        return {};
    // The starting item's own picture is skipped because describe has already looked there. Below
    // it the search goes depth first in child order and the first picture found wins.
    if (!top) {
        if (const QVariant own = item->property("picture"); own.isValid() && !own.toString().isEmpty())
            return own.toString();
        if (item->inherits("QQuickImage") || item->inherits("QQuickAnimatedImage")) {
            const QString source = item->property("source").toUrl().toString();
            if (!source.isEmpty())
                return source;
        }
    }
    for (QQuickItem *child : item->childItems())
        if (QString found = innerPicture(child, false); !found.isEmpty())
            return found;
    return {};
}

QJsonObject rectJson(const QRectF &rect)
{
    // Rounds to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    auto round1 = [](qreal v) { return qRound(v * 10) / 10.0; };
    return {{QStringLiteral("x"), round1(rect.x())},
            {QStringLiteral("y"), round1(rect.y())},
            {QStringLiteral("width"), round1(rect.width())},
            {QStringLiteral("height"), round1(rect.height())}};
}

} // namespace

QStringList ownTexts(QQuickItem *item)
{
    QStringList texts;
    if (item)
        collectTexts(item, texts, true);
    return texts;
}

ElementTree::ElementTree(QQuickWindow *window, ui::UiElement *screen) : window_(window)
{
    if (!window)
        return;
    // Drawing order over the whole window, for hit tests and "covered" checks.
    int index = 0;
    // An item gets its number before its children, so a subtree fills one unbroken range: parent
    // 0, first child 1, its child 2, second child 3. The covered check in Finger relies on this.
    std::function<void(QQuickItem *)> number = [&](QQuickItem *item) {
        paintIndex_.insert(item, index++);
        for (QQuickItem *child : paintOrder(item))
            number(child);
    };
    number(window->contentItem());

    // Without a screen there are no nodes, but the numbering is done, so hitTest and paintIndexOf
    // still work.
    if (!screen || screen->objectName().isEmpty())
        return;
    // The screen's item: the frame its element view draws, named after the screen.
    std::function<QQuickItem *(QQuickItem *)> findScreen = [&](QQuickItem *item) -> QQuickItem * {
        // The name alone could match some other item, so the parent must also expose this very
        // screen as its element.
        if (item->objectName() == screen->objectName() && elementProperty(item->parentItem()) == screen)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findScreen(child))
                return found;
        return nullptr;
    };
    screenItem_ = findScreen(window->contentItem());
    if (!screenItem_)
        return;
    QHash<QString, int> names;
    visit(screenItem_, QString(), nullptr, names);
    // Nodes made by the visit carry their item; fill in where each subtree ends.
    for (Node &node : nodes_) {
        // Starts at the node's own number, so a leaf ends at itself; a node numbered 5 with
        // descendants 6 to 9 gets 9.
        int end = node.paintIndex;
        std::function<void(QQuickItem *)> last = [&](QQuickItem *item) {
            end = std::max(end, paintIndex_.value(item, end));
            for (QQuickItem *child : item->childItems())
                last(child);
        };
        last(node.item);
        node.subtreeEnd = end;
    }
}

// Walks in drawing order and adds a node for each named item. An unnamed item hands its parent's
// path, element and name counter on unchanged, so named items below it are counted together with
// those of the nearest named ancestor.
void ElementTree::visit(QQuickItem *item, const QString &parentPath, ui::UiElement *parentElement,
                        QHash<QString, int> &names)
{
    QString path = parentPath;
    ui::UiElement *element = parentElement;
    QHash<QString, int> ownNames;
    QHash<QString, int> *childNames = &names;
    if (!item->objectName().isEmpty()) {
        const QString name = item->objectName();
        // Three siblings called "card" become "card", "card[1]" and "card[2]".
        const int seen = names.value(name, 0);
        names.insert(name, seen + 1);
        const QString step = seen == 0 ? name : QStringLiteral("%1[%2]").arg(name).arg(seen);
        path = parentPath.isEmpty() ? step : parentPath + u'/' + step;

        ui::UiElement *own = elementProperty(item);
        if (!own) {
            ui::UiElement *viewElement = elementProperty(item->parentItem());
            if (viewElement && viewElement->objectName() == name)
                own = viewElement;
        }
        // The last resort is a search by name below the nearest ancestor's element. When that
        // fails too, the node has no element, but its children go on searching from the
        // ancestor's.
        if (!own && parentElement)
            own = parentElement->findElement(name);
        element = own ? own : parentElement;

        Node node;
        node.path = path;
        node.name = name;
        node.item = item;
        node.element = own;
        node.paintIndex = paintIndex_.value(item, 0);
        // Stores an index rather than a pointer, since nodes_ may move its contents as it grows.
        nodeIndexOfItem_.insert(item, int(nodes_.size()));
        nodes_.append(node);
        childNames = &ownNames;
    }
    for (QQuickItem *child : paintOrder(item))
        visit(child, path, element, *childNames);
}

// The pointer returned here points into nodes_ and must not outlive the tree.
const Node *ElementTree::find(const QString &path) const
{
    for (const Node &node : nodes_)
        if (node.path == path)
            return &node;
    return nullptr;
}

const Node *ElementTree::nodeOf(QQuickItem *item) const
{
    for (; item; item = item->parentItem()) {
        const auto it = nodeIndexOfItem_.constFind(item);
        if (it != nodeIndexOfItem_.constEnd())
            return &nodes_[*it];
    }
    return nullptr;
}

QRectF ElementTree::windowRect(const Node &node) const
{
    if (!node.item)
        return {};
    // The mapping includes scale and rotation, so a turned item yields its bounding box.
    return node.item->mapRectToScene(QRectF(0, 0, node.item->width(), node.item->height()));
}

bool ElementTree::isShown(const Node &node) const
{
    // The small threshold treats an item as hidden once it has all but faded out: 0.1 inside 0.05
    // gives 0.005.
    if (!node.item || !node.item->isVisible() || effectiveOpacity(node.item) <= 0.01)
        return false;
    const QRectF rect = windowRect(node);
    const QRectF window(0, 0, window_->width(), window_->height());
    // Overlapping the window in part is enough. Being covered by another item is not considered
    // here; Finger checks that with hitTest.
    return rect.width() > 0 && rect.height() > 0 && rect.intersects(window);
}

// The node's item must still exist, as it is read directly.
QJsonObject ElementTree::describe(const Node &node) const
{
    QQuickItem *item = node.item;
    const ui::UiElement *element = node.element;
    QJsonObject out;
    out.insert(QStringLiteral("path"), node.path);
    out.insert(QStringLiteral("kind"), kindOf(element, item));
    out.insert(QStringLiteral("visible"), isShown(node));
    out.insert(QStringLiteral("active"), element ? element->isActiveInHierarchy() : item->isVisible());

    // Either source can mark a password: the item's echo mode or, below, the content kind of the
    // controller's field.
    bool password = isPasswordInput(item);
    QString text;
    bool hasText = false;
    if (const auto *field = qobject_cast<const ui::InputFieldElement *>(element)) {
        password = password || field->contentKind() == ui::InputFieldElement::ContentKind::Password;
        text = field->text();
        hasText = true;
    } else if (const auto *label = qobject_cast<const ui::TextElement *>(element)) {
        text = label->text();
        hasText = true;
    } else if (isTextItem(item) || isInputItem(item)) {
        text = item->property("text").toString();
        hasText = true;
    }
    const QStringList texts = ownTexts(item);
    // A node with no text of its own takes the first text drawn inside it, so a named panel around
    // an unnamed "Play" label reports "Play".
    if (!hasText && !texts.isEmpty()) {
        text = texts.first();
        hasText = true;
    }
    if (hasText)
        out.insert(QStringLiteral("text"), password ? stars(text) : text);
    if (!texts.isEmpty()) {
        QJsonArray list;
        // Entries that ownTexts has already starred keep their length and stay the same when
        // starred again.
        for (const QString &t : texts)
            list.append(password ? stars(t) : t);
        out.insert(QStringLiteral("texts"), list);
    }

    bool enabled = item->isEnabled();
    if (const auto *button = qobject_cast<const ui::ButtonElement *>(element))
        enabled = enabled && button->isInteractable();
    out.insert(QStringLiteral("enabled"), enabled);
    if (const auto *toggle = qobject_cast<const ui::ToggleElement *>(element))
        out.insert(QStringLiteral("checked"), toggle->isOn());
    else if (const QVariant checked = item->property("checked"); checked.isValid())
        out.insert(QStringLiteral("checked"), checked.toBool());

    QString picture;
    if (const auto *image = qobject_cast<const ui::ImageElement *>(element))
        picture = image->source();
    // Each later source is tried while the picture is still empty: the element, the item's picture
    // property, its image source, then a picture inside it.
    if (picture.isEmpty()) {
        if (const QVariant own = item->property("picture"); own.isValid())
            picture = own.toString();
    }
    if (picture.isEmpty() && (item->inherits("QQuickImage") || item->inherits("QQuickAnimatedImage")))
        picture = pictureName(item->property("source").toUrl().toString());
    if (picture.isEmpty())
        picture = innerPicture(item, true);
    if (!picture.isEmpty())
        out.insert(QStringLiteral("picture"), pictureName(picture));
    out.insert(QStringLiteral("rect"), rectJson(windowRect(node)));
    return out;
}

bool ElementTree::describeSubtree(const QString &path, QJsonArray &out) const
{
    bool found = path.isEmpty();
    for (const Node &node : nodes_) {
        // The added slash keeps "grid/4" from also matching "grid/40". An empty path lists all
        // nodes and counts as found even when there are none.
        if (path.isEmpty() || node.path == path || node.path.startsWith(path + u'/')) {
            found = true;
            out.append(describe(node));
        }
    }
    return found;
}

QQuickItem *ElementTree::hitTestIn(QQuickItem *item, QPointF scenePoint) const
{
    // A disabled item drops out with its whole subtree, so the press goes on to what lies beneath.
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    // Children may reach outside a parent that does not clip, so the point rules out a subtree
    // early just when clipping is on.
    if (item->clip() && !item->contains(local))
        return nullptr;
    const QList<QQuickItem *> children = paintOrder(item);
    // Last drawn is topmost, hence the reverse order; the item itself comes after its children.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QQuickItem *hit = hitTestIn(*it, scenePoint))
            return hit;
    }
    if ((item->acceptedMouseButtons() & Qt::LeftButton) && item->contains(local))
        return item;
    return nullptr;
}

QQuickItem *ElementTree::hitTest(QPointF point) const
{
    return window_ ? hitTestIn(window_->contentItem(), point) : nullptr;
}

int ElementTree::paintIndexOf(QQuickItem *item) const
{
    // Gives -1 for an item that was not in the window when the tree was built.
    return paintIndex_.value(item, -1);
}

bool ElementTree::showsText(const QString &text) const
{
    for (const Node &node : nodes_) {
        if (!isShown(node))
            continue;
        // Searching the described form means a password can be matched by its stars but not by its
        // characters.
        const QJsonObject described = describe(node);
        if (described.value(QStringLiteral("text")).toString().contains(text))
            return true;
        for (const auto value : described.value(QStringLiteral("texts")).toArray())
            if (value.toString().contains(text))
                return true;
    }
    return false;
}

} // namespace pavonex::app::automation
