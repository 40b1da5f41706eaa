/*
 * Keeps the element tree, reports activity down it and holds the geometry and colour that views
 * bind to. An element joins its parent's children_ on construction and leaves through
 * forgetChild() on destruction, while one made from a named resource also enters the parent's
 * popups_ model. setActive() changes one flag, and propagateActivity() carries the effect to the
 * descendants whose visibility it alters.
 */
#include "platform/ui/UiElement.h"

#include "platform/clock/FrameClock.h"

#include <QPointer>

namespace pavonex::ui {

Q_LOGGING_CATEGORY(lcUi, "pavonex.ui")

UiElement::UiElement(UiElement *parent, const QString &name) : QObject(parent), parent_(parent)
{
    // Named before the parent reports the new child, so a listener can already find it by name;
    // the derived constructor has not run yet at that point.
    setObjectName(name);
    if (parent_) {
        parent_->children_.append(this);
        emit parent_->childElementsChanged();
    }
}

UiElement::~UiElement()
{
    // Timed work stops first, then the children go, while this is still an element they can
    // report to; the views of the popups are released in one go.
    clockScope_.reset();
    // Makes forgetChild() return at once for the children deleted below, and keeps
    // markAsResource() from adding popups.
    tearingDown_ = true;
    popups_.clear();
    // Children are deleted here, newest first, because ~QObject would do it only after children_
    // and popups_ are gone, and each child's destructor still calls forgetChild() on its parent.
    while (!children_.isEmpty())
        delete children_.takeLast();
    if (parent_)
        parent_->forgetChild(this);
}

platform::ClockScope &UiElement::clockScope()
{
    if (!clockScope_)
        clockScope_ = std::make_unique<platform::ClockScope>();
    return *clockScope_;
}

void UiElement::destroy()
{
    delete this;
}

void UiElement::forgetChild(UiElement *child)
{
    children_.removeOne(child);
    if (tearingDown_)
        return;
    popups_.remove(child);
    emit childElementsChanged();
}

int UiElement::siblingIndex() const
{
    return parent_ ? static_cast<int>(parent_->children_.indexOf(this)) : 0;
}

UiElement *UiElement::findElement(const QString &name) const
{
    // A match inside an earlier child wins over a later sibling: with children A (holding X) and
    // X, the X inside A is returned.
    for (UiElement *child : children_) {
        if (child->objectName() == name)
            return child;
        if (UiElement *found = child->findElement(name))
            return found;
    }
    return nullptr;
}

bool UiElement::isActiveInHierarchy() const
{
    for (const UiElement *element = this; element; element = element->parent_) {
        if (!element->active_)
            return false;
    }
    return true;
}

void UiElement::setActive(bool active)
{
    if (active_ == active)
        return;
    // Under an inactive parent activeInHierarchy is false before and after, so only the flag's own
    // change is reported.
    const bool parentsActive = !parent_ || parent_->isActiveInHierarchy();
    active_ = active;
    emit activeChanged(active);
    if (parentsActive)
        propagateActivity(active, true);
}

// Reports a change of activeInHierarchy to this element and to the descendants it reaches.
// Handlers may destroy elements or switch activity again; both end the walk where they apply.
void UiElement::propagateActivity(bool nowActive, bool ownFlagChanged)
{
    // ownFlagChanged is true just for the element setActive() was called on: when a screen is
    // hidden its flag is already false, yet it must still report and pass the change on.
    if (!ownFlagChanged && !active_)
        return; // inactive by itself: neither it nor its children see a change
    QPointer<UiElement> self(this);
    emit activeInHierarchyChanged(nowActive);
    if (self)
        emit nowActive ? becameActive() : becameInactive();
    // If a becameActive handler calls setActive(false), that nested call has done its own walk, so
    // going on here would report an outdated state.
    if (!self || isActiveInHierarchy() != nowActive)
        return;
    // A guarded copy, since handlers may add or delete children during the walk.
    QList<QPointer<UiElement>> children;
    children.reserve(children_.size());
    for (UiElement *child : std::as_const(children_))
        children.append(child);
    for (const auto &child : children) {
        if (!self || isActiveInHierarchy() != nowActive)
            return;
        if (child && child->parent_ == this)
            child->propagateActivity(nowActive, false);
    }
}

void UiElement::setAnchoredPosition(QPointF position)
{
    if (position_ == position)
        return;
    position_ = position;
    emit geometryChanged();
}

void UiElement::setSize(QSizeF size)
{
    if (size_ == size)
        return;
    size_ = size;
    emit geometryChanged();
}

void UiElement::fillParent(QMarginsF edgeOffsets)
{
    fillsParent_ = true;
    edgeOffsets_ = edgeOffsets;
    position_ = {};
    emit geometryChanged();
}

void UiElement::anchorAt(QPointF anchoredPosition)
{
    fillsParent_ = false;
    edgeOffsets_ = {};
    position_ = anchoredPosition;
    emit geometryChanged();
}

void UiElement::setScale(qreal scale)
{
    if (scale_ == scale)
        return;
    scale_ = scale;
    emit scaleChanged();
}

void UiElement::setColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
}

void UiElement::setOpacity(qreal opacity)
{
    // Opacity lives in the colour's alpha, so a later setColor() replaces it too.
    QColor color = color_;
    color.setAlphaF(static_cast<float>(qBound<qreal>(0, opacity, 1)));
    setColor(color);
}

QList<UiElement *> UiElement::popups() const
{
    QList<UiElement *> list;
    for (QObject *object : popups_.objects())
        list.append(static_cast<UiElement *>(object));
    return list;
}

void UiElement::markAsResource(const QString &resource, const QUrl &view)
{
    // Set before the append, because a view created by that insertion reads both, and neither
    // property has a change signal.
    resource_ = resource;
    view_ = view;
    if (parent_ && !parent_->tearingDown_)
        parent_->popups_.append(this);
}

} // namespace pavonex::ui
