#pragma once

// A list container whose items are made from a template: rows of highlighted matches, friends,
// leaderboard places. Each item is a child element of the list (destroyed with it) and the items
// are offered to QML as the model `items` (role "element"), in the order they were added.

#include "platform/ui/UiElement.h"

#include <functional>

namespace pavonex::ui {

class ListElement : public UiElement
{
    Q_OBJECT
    Q_PROPERTY(QObject *items READ itemsModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // Makes one item under the given parent (the list).
    using Template = std::function<UiElement *(UiElement *parent)>;

    explicit ListElement(UiElement *parent = nullptr, const QString &name = {});
    ~ListElement() override;

    void setTemplate(Template itemTemplate) { template_ = std::move(itemTemplate); }
    // An item template of one element type, built with (parent).
    template <typename Item>
    void setTemplate()
    {
        template_ = [](UiElement *parent) -> UiElement * { return new Item(parent); };
    }

    // A new item from the template, appended; null when the list has no template.
    UiElement *addItem();
    template <typename Item>
    Item *addItem()
    {
        return qobject_cast<Item *>(addItem());
    }

    int count() const { return items_.count(); }
    UiElement *itemAt(int index) const { return static_cast<UiElement *>(items_.at(index)); }
    QList<UiElement *> items() const;
    // Destroys every item (an item destroyed on its own leaves the list by itself).
    void clear();
    // Keeps the first `count` items, making the missing ones in one insertion (one model change for
    // its views, not one per item) or destroying those past it; false when items were missing and
    // the list has no template that makes them.
    bool resize(int count);

    ObjectListModel *itemsModel() { return &items_; }

signals:
    void countChanged();

private:
    Template template_;
    ObjectListModel items_;
};

} // namespace pavonex::ui
