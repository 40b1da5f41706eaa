/*
 * Keeps an ordered list of distinct, non-null objects and tells views about each change to it.
 * Adding an object also connects to its destroyed signal, which leads back to remove(); remove()
 * and clear() undo that connection. Rows change between the begin and end calls of the Qt model,
 * and countChanged follows once the model is consistent again.
 */
#include "platform/ui/ObjectListModel.h"

namespace pavonex::ui {

ObjectListModel::ObjectListModel(QObject *parent) : QAbstractListModel(parent) {}

QObject *ObjectListModel::at(int row) const
{
    // A row out of range gives null, so callers may ask without checking.
    return row >= 0 && row < count() ? objects_[row] : nullptr;
}

int ObjectListModel::indexOf(const QObject *object) const
{
    return static_cast<int>(objects_.indexOf(object));
}

QList<QObject *> ObjectListModel::objects() const
{
    return objects_;
}

void ObjectListModel::append(QObject *object)
{
    if (!object || objects_.contains(object))
        return;
    beginInsertRows({}, count(), count());
    objects_.append(object);
    endInsertRows();
    // Compares the address only: by then the object is half destroyed.
    connect(object, &QObject::destroyed, this, [this, object] { remove(object); });
    emit countChanged();
}

void ObjectListModel::append(const QList<QObject *> &objects)
{
    QList<QObject *> fresh;
    for (QObject *object : objects) {
        // Skips nulls, objects already listed and repeats within the argument itself, since the
        // row range announced below must match what is really added.
        if (object && !objects_.contains(object) && !fresh.contains(object))
            fresh.append(object);
    }
    if (fresh.isEmpty())
        return;
    // The last row is inclusive: with 3 objects listed and 2 fresh ones, rows 3 to 4 are
    // announced.
    beginInsertRows({}, count(), count() + int(fresh.size()) - 1);
    objects_.append(fresh);
    endInsertRows();
    for (QObject *object : std::as_const(fresh))
        connect(object, &QObject::destroyed, this, [this, object] { remove(object); });
    emit countChanged();
}

void ObjectListModel::remove(QObject *object)
{
    const int row = indexOf(object);
    // An object that is not listed is ignored, without any signal.
    if (row < 0)
        return;
    // Without this, an object removed and appended again would hold two connections to the model.
    disconnect(object, nullptr, this, nullptr);
    beginRemoveRows({}, row, row);
    objects_.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void ObjectListModel::clear()
{
    if (objects_.isEmpty())
        return;
    beginResetModel();
    // The objects live on after a clear, so their connections to this model have to be cut here.
    for (QObject *object : std::as_const(objects_))
        disconnect(object, nullptr, this, nullptr);
    objects_.clear();
    endResetModel();
    emit countChanged();
}

int ObjectListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant ObjectListModel::data(const QModelIndex &index, int role) const
{
    if (role != ElementRole || !index.isValid() || index.row() >= count())
        return {};
    return QVariant::fromValue(objects_[index.row()]);
}

QHash<int, QByteArray> ObjectListModel::roleNames() const
{
    return {{ElementRole, "element"}};
}

} // namespace pavonex::ui
