#pragma once

// Our SVG art (qrc:/assets/) rasterised at the size it is drawn, kept for the run. The pictures of
// a board theme at one window size are the same in every match, so they are made once: ahead and
// side by side on the thread pool (prepare), or on first use; a later match finds them made.
// The views ask for them as "image://art/<name>.svg" with their source size; a name that is not
// one of our pictures gives no image, and the view shows its stand-in.

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace pavonex::ui {

class VectorArtCache
{
public:
    // Pictures beyond this many bytes make room by dropping the longest unused.
    static constexpr qsizetype kBudgetBytes = 12 * 1024 * 1024;

    static VectorArtCache &instance();

    // The picture at this size in pixels, made now if it is not kept; null for a name that is not
    // one of our pictures (or an empty size).
    QImage picture(const QString &name, QSize size);
    // Makes every picture of the list that is not kept yet, all at once on the thread pool (and
    // this thread); returns when they are kept.
    void prepare(const QList<std::pair<QString, QSize>> &wanted);

    bool contains(const QString &name, QSize size) const;
    qsizetype bytes() const;
    void clear();

private:
    static QImage rasterise(const QString &name, QSize size);
    void keep(const QString &key, const QImage &image);

    mutable QMutex mutex_;
    QHash<QString, QImage> images_;
    QList<QString> useOrder_; // least recently used first
    qsizetype bytes_ = 0;
};

// "image://art/<name>.svg": a picture of the cache at the requested size.
class VectorArtProvider : public QQuickImageProvider
{
public:
    VectorArtProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// The cache for the views: VectorArt.prepare([{name: "quanco/1/kingRed.svg", size: Qt.size(40, 40)}, ...]).
class VectorArt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void prepare(const QVariantList &wanted);
};

// Gives the engine the "art" image provider.
void installVectorArt(QQmlEngine &engine);

} // namespace pavonex::ui
