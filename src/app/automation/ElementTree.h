#pragma once

// What the automation surface sees of the window: the live screen's interface elements as the
// player sees them, read from the Qt Quick items that show them.
//
// A node is a Quick item with an objectName (views name each item after the element it shows);
// its path is the chain of named items from the screen, "PlayChessScene/grid/4 - 9". Items
// without a name are transparent: their named descendants hang on the nearest named ancestor.
// Two named siblings of one name are told apart as "name[1]", "name[2]", ... in drawing order
// (the first keeps the bare name). The controller element behind a node is the item's `element`
// property (or, for the frame an element view draws, its parent's), else the element of that name
// below the nearest ancestor's element; kind, text, active, enabled, checked and picture come from
// it when there is one, else from the item itself.
//
// A password field's text is given as stars, never as its text.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>

class QQuickWindow;

namespace pavonex::ui {
class UiElement;
}

namespace pavonex::app::automation {

struct Node
{
    QString path;
    QString name;
    QPointer<QQuickItem> item;
    QPointer<ui::UiElement> element;
    int paintIndex = 0; // position in drawing order over the whole window
    int subtreeEnd = 0; // paintIndex of the last item drawn inside this one
};

class ElementTree
{
public:
    // Reads the window's items now; the screen's item is the named item of the active screen.
    ElementTree(QQuickWindow *window, ui::UiElement *screen);

    bool hasScreen() const { return screenItem_ != nullptr; }
    const QList<Node> &nodes() const { return nodes_; }
    const Node *find(const QString &path) const;
    // The node of an item: the item's own, else its nearest named ancestor's; null outside.
    const Node *nodeOf(QQuickItem *item) const;

    // The node as JSON: path, kind, visible, active, text, texts, enabled, checked, picture, rect.
    QJsonObject describe(const Node &node) const;
    // Every node, or the node at path and its descendants; false when the path names nothing.
    bool describeSubtree(const QString &path, QJsonArray &out) const;

    // Seen on screen: shown, not fully transparent, with some area inside the window.
    bool isShown(const Node &node) const;
    QRectF windowRect(const Node &node) const;

    // The topmost item under a window point that takes a mouse press, as a finger's press would
    // be delivered; null when nothing takes it.
    QQuickItem *hitTest(QPointF point) const;
    int paintIndexOf(QQuickItem *item) const;

    // True when some shown text on screen (an element's text or any shown Text item) contains it.
    bool showsText(const QString &text) const;

private:
    void visit(QQuickItem *item, const QString &parentPath, ui::UiElement *parentElement,
               QHash<QString, int> &names);
    QQuickItem *hitTestIn(QQuickItem *item, QPointF scenePoint) const;

    QQuickWindow *window_;
    QQuickItem *screenItem_ = nullptr;
    QList<Node> nodes_;
    QHash<QQuickItem *, int> nodeIndexOfItem_;
    QHash<QQuickItem *, int> paintIndex_;
};

// The items under a node's item that draw text, unnamed ones only (a named one is its own node).
QStringList ownTexts(QQuickItem *item);

} // namespace pavonex::app::automation
