/*
 * Each request becomes an entry in a queue, and processing_ lets one entry at a time through.
 * Process() answers from memory or passes the entry to Load(), which tries the cache file and
 * falls back to Download(); a stored download returns to Load() to be shown. Each path through
 * Load() and Download() has to end in finish(), which frees the queue and schedules the next
 * entry. A path that skipped it would leave all later pictures waiting.
 */
#include "services/imagecache/ImageManager.h"

#include "platform/log/LogCategories.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace pavonex::imagecache {

using platform::lcServices;

namespace {

// Not owned: whoever installs a manager also deletes it, and the destructor clears this pointer.
ImageManager *installed = nullptr;

// Whether the bytes are a picture: read whole, but made no wider than this. A vector picture is
// then rasterised small, not at its own size (a banner of 980 x 380 is 1.5 MB of pixels, which
// stayed in the client's heap after the check).
constexpr int kCheckWidth = 64;

bool decodes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A reader that cannot tell the size beforehand gives an invalid one, and the picture is then
    // decoded unscaled.
    const QSize own = reader.size();
    // Only the width limits the result: 980 x 380 becomes 64 x 24. A flat 1000 x 3 would round to
    // height 0, which expandedTo lifts to 1.
    if (own.isValid() && own.width() > kCheckWidth)
        reader.setScaledSize(
            own.scaled(kCheckWidth, own.height(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return !reader.read().isNull();
}

} // namespace

ImageManager::ImageManager() : ImageManager(Options()) {}

// network_ reads options_, so options_ must stay declared before it in the class.
ImageManager::ImageManager(Options options)
    : options_(std::move(options)),
      network_(options_.network ? options_.network : new QNetworkAccessManager(this))
{
    if (options_.dataFolder.isEmpty())
        options_.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

ImageManager::~ImageManager()
{
    if (installed == this)
        installed = nullptr;
}

ImageManager &ImageManager::instance()
{
    if (installed)
        return *installed;
    // Never deleted, and made only if nothing is installed when it is first asked for.
    static ImageManager *fallback = new ImageManager();
    return *fallback;
}

void ImageManager::setInstance(ImageManager *manager)
{
    installed = manager;
}

QString ImageManager::Hash(const QString &input)
{
    return QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString ImageManager::cacheFolder() const
{
    return options_.dataFolder + QStringLiteral("/images/");
}

QString ImageManager::cachePath(const QString &url) const
{
    return cacheFolder() + Hash(url);
}

void ImageManager::ShowImage(ui::ImageElement *img, const QString &url)
{
    // Neither QFile nor QSaveFile creates missing folders.
    QDir().mkpath(cacheFolder());
    entries_.enqueue(Entry{url, img, cachePath(url)});
    Process();
}

void ImageManager::Process()
{
    while (!entries_.isEmpty()) {
        // The entry in progress calls Process() again through finish(), so a request arriving
        // meanwhile only has to be queued.
        if (processing_)
            return;
        processing_ = true;
        const Entry entry = entries_.dequeue();
        const auto cached = caches_.constFind(entry.url);
        if (cached == caches_.constEnd()) {
            // May still be waiting for the network on return, so the loop stops here and
            // processing_ stays set.
            Load(entry, false);
            return;
        }
        // The QPointer is null if the element was destroyed while its entry waited.
        if (entry.image)
            entry.image->setSource(*cached);
        processing_ = false;
        emit entryDone(entry.url, true);
    }
    processing_ = false;
}

// afterDownload separates the two visits: on the first, a missing file leads to Download(); on the
// second, it ends the entry, so the two methods cannot call each other endlessly.
void ImageManager::Load(const Entry &entry, bool afterDownload)
{
    QFile file(entry.path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (afterDownload) {
            qCCritical(lcServices).noquote() << "image cache: the stored picture is gone:" << entry.path;
            finish(entry, {});
        } else {
            Download(entry);
        }
        return;
    }
    // A download was checked before it was written: its file is not read and checked again.
    if (!afterDownload) {
        // A file over the limit is not read; its empty bytes fail the check below, so it is
        // removed and fetched again like a damaged one.
        const QByteArray bytes = file.size() <= options_.maxBytes ? file.readAll() : QByteArray();
        file.close();
        if (!decodes(bytes)) {
            qCCritical(lcServices).noquote() << "image cache: the cache file of" << entry.url.left(200)
                                             << "is not a picture; fetched again";
            QFile::remove(entry.path);
            Download(entry);
            return;
        }
    }
    const QString picture = QUrl::fromLocalFile(entry.path).toString();
    if (!caches_.contains(entry.url))
        caches_.insert(entry.url, picture);
    finish(entry, picture);
}

void ImageManager::finish(const Entry &entry, const QString &picture)
{
    // If the element is gone the picture still stays cached, but the entry is reported as not
    // shown.
    if (!picture.isEmpty() && entry.image) {
        entry.image->setSource(picture);
        qCDebug(lcServices).noquote() << "image cache: shown" << entry.url.left(200);
    }
    processing_ = false;
    emit entryDone(entry.url, !picture.isEmpty() && entry.image);
    // Served from the event loop, not from inside the reply's own report.
    QTimer::singleShot(0, this, &ImageManager::Process);
}

void ImageManager::Download(const Entry &entry)
{
    const QUrl url(entry.url);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qCCritical(lcServices).noquote() << "image cache: not a web address:" << entry.url.left(200);
        finish(entry, {});
        return;
    }
    // Counts requests sent, including those that fail later; a refused address is not counted.
    ++downloads_;
    QNetworkRequest request(url);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network_->get(request);
    // Shared by both handlers, which outlive this call.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply, tooLarge](qint64 received, qint64) {
        // The flag is set before abort(), which can run the finished handler at once; that handler
        // must already see why the reply ended. An answer of exactly maxBytes passes.
        if (received > options_.maxBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, entry, tooLarge] {
        // Deleted later because the reply is still emitting this signal.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = *tooLarge ? QByteArray() : reply->readAll();
        if (*tooLarge) {
            qCCritical(lcServices).noquote()
                << "image cache: answer over" << options_.maxBytes << "bytes from" << entry.url.left(200);
            finish(entry, {});
            return;
        }
        if (reply->error() != QNetworkReply::NoError || status >= 300 || bytes.isEmpty()) {
            qCCritical(lcServices).noquote()
                << "image cache: no picture from" << entry.url.left(200) << status << reply->errorString();
            finish(entry, {});
            return;
        }
        if (!decodes(bytes)) {
            qCCritical(lcServices).noquote()
                << "image cache: the answer of" << entry.url.left(200) << "is not a picture; not kept";
            finish(entry, {});
            return;
        }
        // Returning before commit() discards the temporary file, so a short write leaves nothing
        // at entry.path.
        QSaveFile file(entry.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            qCCritical(lcServices).noquote() << "image cache: cannot write" << entry.path;
            finish(entry, {});
            return;
        }
        Load(entry, true);
    });
}

} // namespace pavonex::imagecache
