/*
 * Builds list items from the template and keeps them in step with the model that views read. The
 * list owns the items as child elements, while the model only refers to them and drops an item
 * when it is destroyed. Growing, shrinking and clearing all rest on that link.
 */
#include "platform/ui/ListElement.h"

#include <algorithm>

namespace pavonex::ui {

ListElement::ListElement(UiElement *parent, const QString &name) : UiElement(parent, name)
{
    connect(&items_, &ObjectListModel::countChanged, this, &ListElement::countChanged);
}

ListElement::~ListElement()
{
    // Empties the model while the list is still whole, so countChanged is emitted before the base
    // class takes down the children.
    items_.clear();
}

UiElement *ListElement::addItem()
{
    if (!template_) {
        qCWarning(lcUi) << "list" << objectName() << "has no item template";
        return nullptr;
    }
    UiElement *item = template_(this);
    if (!item)
        return nullptr;
    // An item with another parent would not be destroyed with the list, so it is refused.
    if (item->parentElement() != this) {
        qCWarning(lcUi) << "item template of list" << objectName() << "made an item outside the list";
        item->destroy();
        return nullptr;
    }
    items_.append(item);
    return item;
}

QList<UiElement *> ListElement::items() const
{
    QList<UiElement *> list;
    for (QObject *object : items_.objects())
        list.append(static_cast<UiElement *>(object));
    return list;
}

bool ListElement::resize(int wanted)
{
    wanted = std::max(wanted, 0);
    // Ends because destroying an item also takes it out of the model, which lowers count(). From 5
    // items to 3, rows 4 and 3 go, in that order.
    while (count() > wanted)
        itemAt(count() - 1)->destroy();
    if (count() == wanted)
        return true;
    if (!template_) {
        qCWarning(lcUi) << "list" << objectName() << "has no item template";
        return false;
    }
    QList<QObject *> made;
    made.reserve(wanted - count());
    for (int i = count(); i < wanted; ++i) {
        UiElement *item = template_(this);
        if (!item || item->parentElement() != this) {
            qCWarning(lcUi) << "item template of list" << objectName() << "made no item inside the list";
            if (item)
                item->destroy();
            break;
        }
        made.append(item);
    }
    // After a failed template the items made so far are still added, and the result is false.
    items_.append(made);
    return count() == wanted;
}

void ListElement::clear()
{
    // Copied first, since the model is emptied before the items are destroyed: views get one reset
    // rather than a removal per item.
    const QList<UiElement *> doomed = items();
    items_.clear();
    for (UiElement *item : doomed)
        item->destroy();
}

} // namespace pavonex::ui
