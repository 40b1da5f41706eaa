#pragma once

// The interface elements that screens and popups own: small observable objects that the C++
// logic reads and writes, and that the QML views bind to.
//
// The design in short:
//  - A controller (a screen, a popup) is itself an element and owns its elements as children.
//    The tree is the QObject tree: destroying an element destroys its children, and with them
//    everything they own (clock scopes, routines, tweens, listeners).
//  - Logic never touches QML. A view is a QML file that receives its element as the property
//    `element` and binds to its properties (`element.active`, `element.text.text`, ...); presses
//    call the element's handlers (`element.okBtn.click()`). Logic tests drive the elements alone.
//    Views declare it `property var element` (a var goes quiet when the element is destroyed
//    before its view) and guard their bindings (`element ? element.text.text : ""`).
//  - Named interface resources ("Toast", "DialogPopup", ...) are made by UiResources: a factory
//    that builds the controller and the URL of its view. Elements made that way are listed in
//    their parent's `popups` model; the generic ElementView.qml shows each of them, in creation
//    order (later ones on top), above the parent's own view, and recursively their popups.
//
// Geometry is in design units of the reference canvas (see SceneHost), x to the right and y
// upwards, as the screens describe it ("360 units above its anchor point"). An element is
// anchored at one point of its parent (for resources: the parent's centre) and `anchoredPosition`
// is its offset from there; there is no separate pivot, so the local `position` is the same
// offset under its other name. An element that fills its parent ignores the position and keeps
// the four edge offsets to the parent's edges instead. A zero size leaves the size to the view.
//
// Timed behaviour: clockScope() holds what the element started on the app's frame clock
// (routines, timers, tweens); it is stopped first when the element is destroyed.
//
// Activity: `active` is the element's own flag, `activeInHierarchy` whether it and all its
// parents are active (what is seen on screen). `becameActive()` / `becameInactive()` report the
// changes of the latter, for an element made under an inactive parent too, but not on
// destruction: destroying an element is not a deactivation.

#include <QColor>
#include <QList>
#include <QLoggingCategory>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include "platform/ui/ObjectListModel.h"

#include <memory>

// Kept out of the moc's sight: it cannot read the coroutine headers.
namespace pavonex::platform {
class ClockScope;
} // namespace pavonex::platform

namespace pavonex::ui {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

class UiElement : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool activeInHierarchy READ isActiveInHierarchy NOTIFY activeInHierarchyChanged)
    Q_PROPERTY(
        QPointF anchoredPosition READ anchoredPosition WRITE setAnchoredPosition NOTIFY geometryChanged)
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY geometryChanged)
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY geometryChanged)
    Q_PROPERTY(bool fillsParent READ fillsParent NOTIFY geometryChanged)
    Q_PROPERTY(qreal leftOffset READ leftOffset NOTIFY geometryChanged)
    Q_PROPERTY(qreal topOffset READ topOffset NOTIFY geometryChanged)
    Q_PROPERTY(qreal rightOffset READ rightOffset NOTIFY geometryChanged)
    Q_PROPERTY(qreal bottomOffset READ bottomOffset NOTIFY geometryChanged)
    Q_PROPERTY(qreal scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity NOTIFY colorChanged)
    Q_PROPERTY(QString resource READ resource CONSTANT)
    Q_PROPERTY(QUrl view READ view CONSTANT)
    Q_PROPERTY(QObject *popups READ popupsModel CONSTANT)

public:
    // Becomes a child of parent (last among its children); the name is the objectName, which
    // is also what views give their items, so view tests find them.
    explicit UiElement(UiElement *parent = nullptr, const QString &name = {});
    ~UiElement() override;

    // Destroys the element and its children now, without deactivating them first. Like
    // `delete this`: a caller running inside the element must not touch it afterwards.
    void destroy();

    UiElement *parentElement() const { return parent_; }
    const QList<UiElement *> &childElements() const { return children_; }
    // Position among the parent's child elements, 0 for an element without parent.
    int siblingIndex() const;
    // The first descendant with this name, depth first.
    UiElement *findElement(const QString &name) const;

    bool isActive() const { return active_; }
    void setActive(bool active);
    bool isActiveInHierarchy() const;

    QPointF anchoredPosition() const { return position_; }
    void setAnchoredPosition(QPointF position);
    QPointF position() const { return position_; }
    void setPosition(QPointF position) { setAnchoredPosition(position); }
    QSizeF size() const { return size_; }
    void setSize(QSizeF size);
    bool fillsParent() const { return fillsParent_; }
    QMarginsF edgeOffsets() const { return edgeOffsets_; }
    qreal leftOffset() const { return edgeOffsets_.left(); }
    qreal topOffset() const { return edgeOffsets_.top(); }
    qreal rightOffset() const { return edgeOffsets_.right(); }
    qreal bottomOffset() const { return edgeOffsets_.bottom(); }
    // Stretches the element over its parent, each edge the given distance inside the parent's.
    void fillParent(QMarginsF edgeOffsets = {});
    // Back to a point anchor with the given offset.
    void anchorAt(QPointF anchoredPosition);

    qreal scale() const { return scale_; }
    void setScale(qreal scale);

    // Colour including its opacity (the alpha); white and opaque at first.
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    qreal opacity() const { return color_.alphaF(); }
    void setOpacity(qreal opacity);

    // The named resource this element was made from ("Toast"), and the view that shows it;
    // empty for the elements a controller makes for itself.
    QString resource() const { return resource_; }
    QUrl view() const { return view_; }

    // What this element started on the app's frame clock; made on first use.
    platform::ClockScope &clockScope();

    // Child elements made from named resources, in creation order.
    ObjectListModel *popupsModel() { return &popups_; }
    QList<UiElement *> popups() const;

signals:
    void activeChanged(bool active);
    void activeInHierarchyChanged(bool active);
    void becameActive();
    void becameInactive();
    void geometryChanged();
    void scaleChanged();
    void colorChanged();
    void childElementsChanged();

private:
    friend class UiResources;
    void markAsResource(const QString &resource, const QUrl &view);
    void propagateActivity(bool nowActive, bool ownFlagChanged);
    void forgetChild(UiElement *child);

    std::unique_ptr<platform::ClockScope> clockScope_;
    UiElement *parent_ = nullptr;
    QList<UiElement *> children_;
    ObjectListModel popups_;
    bool tearingDown_ = false;
    bool active_ = true;
    QPointF position_;
    QSizeF size_;
    bool fillsParent_ = false;
    QMarginsF edgeOffsets_;
    qreal scale_ = 1;
    QColor color_{Qt::white};
    QString resource_;
    QUrl view_;
};

} // namespace pavonex::ui
