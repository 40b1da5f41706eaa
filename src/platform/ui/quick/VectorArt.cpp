/*
 * Renders SVG files from the program's resources to images of a given pixel size and keeps them in
 * one process-wide store, so a picture is drawn once for as long as it stays within the byte
 * budget. Requests from the QML engine reach the provider, which settles the size and asks the
 * store; views can also hand over a list beforehand, which several threads render together. The
 * images, their order of use and the byte total change together under one mutex, while rendering
 * runs outside it.
 */
#include "VectorArt.h"

#include <QImageReader>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QSemaphore>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace pavonex::ui {

Q_LOGGING_CATEGORY(lcVectorArt, "pavonex.art")

namespace {

// The size is part of the key, so one file at two sizes makes two entries: "a.svg" at 40 by 30
// becomes "a.svg@40x30".
QString keyOf(const QString &name, QSize size)
{
    return QStringLiteral("%1@%2x%3").arg(name).arg(size.width()).arg(size.height());
}

// Only our own pictures: a relative name of an SVG file under the assets, never a way out of them.
bool isArtName(const QString &name)
{
    return name.endsWith(QLatin1String(".svg")) && !name.startsWith(QLatin1Char('/')) &&
           !name.contains(QLatin1String(".."));
}

} // namespace

VectorArtCache &VectorArtCache::instance()
{
    static VectorArtCache cache;
    return cache;
}

QImage VectorArtCache::rasterise(const QString &name, QSize size)
{
    if (!isArtName(name) || size.isEmpty())
        return {};
    // The same reader Qt Quick uses for an SVG file with a source size, so the picture is the
    // one an Image of the file would show.
    QImageReader reader(QStringLiteral(":/assets/") + name);
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        qCWarning(lcVectorArt) << "no picture" << name << reader.errorString();
    return image;
}

void VectorArtCache::keep(const QString &key, const QImage &image)
{
    QMutexLocker lock(&mutex_);
    // Two threads may have rendered the same picture, as no lock is held meanwhile. The later one
    // is dropped; adding it would list the key twice and count its bytes twice.
    if (images_.contains(key))
        return;
    images_.insert(key, image);
    useOrder_.append(key);
    bytes_ += image.sizeInBytes();
    // The new entry is last in the order, so stopping at one entry keeps a picture that is over
    // the budget by itself.
    while (bytes_ > kBudgetBytes && useOrder_.size() > 1) {
        const QString oldest = useOrder_.takeFirst();
        bytes_ -= images_.take(oldest).sizeInBytes();
    }
}

QImage VectorArtCache::picture(const QString &name, QSize size)
{
    const QString key = keyOf(name, size);
    {
        QMutexLocker lock(&mutex_);
        const auto found = images_.constFind(key);
        if (found != images_.constEnd()) {
            // A hit moves the key to the back, away from the end that keep() drops from.
            useOrder_.removeOne(key);
            useOrder_.append(key);
            return *found;
        }
    }
    // Rendered without the lock, so other threads can read the cache meanwhile. A null image is
    // not stored, so a name that fails is tried again at the next request.
    const QImage image = rasterise(name, size);
    if (!image.isNull())
        keep(key, image);
    return image;
}

void VectorArtCache::prepare(const QList<std::pair<QString, QSize>> &wanted)
{
    QList<std::pair<QString, QSize>> missing;
    for (const auto &[name, size] : wanted) {
        // contains() leaves the order of use alone, so listing a picture that is already kept does
        // not renew it.
        if (!contains(name, size) && !missing.contains(std::pair{name, size}))
            missing.append({name, size});
    }
    if (missing.isEmpty())
        return;
    // Biggest first: the board takes longest, so it starts at once and the small ones fill in
    // beside it. This thread takes its share too, so nothing waits for a busy pool alone.
    std::sort(missing.begin(), missing.end(), [](const auto &a, const auto &b) {
        return qint64(a.second.width()) * a.second.height() > qint64(b.second.width()) * b.second.height();
    });
    // The copies of work share this counter, and each increment hands out an index once, so no
    // entry is rendered by two of them.
    auto next = std::make_shared<std::atomic<qsizetype>>(0);
    auto work = [this, missing, next] {
        for (qsizetype i = (*next)++; i < missing.size(); i = (*next)++) {
            const QImage image = rasterise(missing[i].first, missing[i].second);
            if (!image.isNull())
                keep(keyOf(missing[i].first, missing[i].second), image);
        }
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    // One helper fewer than pictures, as the calling thread works too: 5 pictures and a pool of 8
    // give 4 helpers.
    const int helpers = int(std::min<qsizetype>(missing.size() - 1, pool->maxThreadCount()));
    auto done = std::make_shared<QSemaphore>(0);
    int started = 0;
    for (int i = 0; i < helpers; ++i) {
        // tryStart refuses instead of queueing when the pool has no free thread, so only helpers
        // that really began are counted and waited for.
        if (pool->tryStart([work, done] {
                work();
                done->release();
            }))
            ++started;
    }
    work();
    // work() returns once every entry is handed out, but a helper may still be rendering its last
    // one.
    done->acquire(started);
}

bool VectorArtCache::contains(const QString &name, QSize size) const
{
    QMutexLocker lock(&mutex_);
    return images_.contains(keyOf(name, size));
}

qsizetype VectorArtCache::bytes() const
{
    QMutexLocker lock(&mutex_);
    return bytes_;
}

void VectorArtCache::clear()
{
    QMutexLocker lock(&mutex_);
    images_.clear();
    useOrder_.clear();
    bytes_ = 0;
}

VectorArtProvider::VectorArtProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage VectorArtProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // A missing width or height follows the picture's own shape, as for an Image of the file.
    QSize wanted = requestedSize;
    // With a picture of 200 by 100 and only a width of 50 asked for, the height becomes 100 * 50 /
    // 200 = 25. A file that cannot be read leaves the size empty, which ends in a null image.
    if (wanted.width() <= 0 || wanted.height() <= 0) {
        const QSize own = isArtName(id) ? QImageReader(QStringLiteral(":/assets/") + id).size() : QSize();
        if (own.isEmpty())
            wanted = own;
        else if (wanted.width() > 0)
            wanted =
                QSize(wanted.width(), qMax(1, qRound(double(own.height()) * wanted.width() / own.width())));
        else if (wanted.height() > 0)
            wanted =
                QSize(qMax(1, qRound(double(own.width()) * wanted.height() / own.height())), wanted.height());
        else
            wanted = own;
    }
    const QImage image = VectorArtCache::instance().picture(id, wanted);
    if (size)
        *size = image.size();
    return image;
}

void VectorArt::prepare(const QVariantList &wanted)
{
    QList<std::pair<QString, QSize>> list;
    for (const QVariant &entry : wanted) {
        const QVariantMap map = entry.toMap();
        const QSize size = map.value(QStringLiteral("size")).toSize();
        const QString name = map.value(QStringLiteral("name")).toString();
        if (!name.isEmpty() && !size.isEmpty())
            list.append({name, size});
    }
    VectorArtCache::instance().prepare(list);
}

void installVectorArt(QQmlEngine &engine)
{
    // The engine takes ownership of the provider.
    engine.addImageProvider(QStringLiteral("art"), new VectorArtProvider);
}

} // namespace pavonex::ui
