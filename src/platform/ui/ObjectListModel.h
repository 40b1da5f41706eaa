#pragma once

// A list model of QObjects for QML (Repeater, ListView): one role, "element", holding the object.
// The list does not own the objects; an object destroyed while listed leaves the list by itself.

#include <QAbstractListModel>
#include <QList>

namespace pavonex::ui {

class ObjectListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ElementRole = Qt::UserRole + 1 };

    explicit ObjectListModel(QObject *parent = nullptr);

    int count() const { return static_cast<int>(objects_.size()); }
    QObject *at(int row) const;
    int indexOf(const QObject *object) const;
    QList<QObject *> objects() const;

    void append(QObject *object);
    // All of them as one insertion: a view makes its items for them in one pass.
    void append(const QList<QObject *> &objects);
    void remove(QObject *object);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<QObject *> objects_;
};

} // namespace pavonex::ui
