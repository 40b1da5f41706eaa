/*
 * A request id is split into a colour and a path, and opaquePicture() decodes that file, scales it
 * while reading and fills the colour in behind it. Every failure is logged and gives a null image.
 * The functions keep no state between requests.
 */
#include "OpaquePicture.h"

#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QQmlEngine>

namespace pavonex::imagecache {

Q_LOGGING_CATEGORY(lcOpaquePicture, "pavonex.pictures")

QImage opaquePicture(const QString &path, QSize requested, const QColor &background)
{
    QImageReader reader(path);
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty()) {
        qCWarning(lcOpaquePicture).noquote() << "not a picture:" << path << reader.errorString();
        return {};
    }
    const bool vector = reader.format() == "svg" || reader.format() == "svgz";
    QSize wanted = own;
    // Only the requested width counts: 980 x 380 asked at 490 becomes 490 x 190. A width of 0 or
    // less keeps the own size, and qMax keeps very flat pictures at least one pixel high.
    if (requested.width() > 0 && (vector || requested.width() < own.width()))
        wanted =
            QSize(requested.width(), qMax(1, qRound(double(own.height()) * requested.width() / own.width())));
    if (wanted != own)
        reader.setScaledSize(wanted);
    QImage picture = reader.read();
    if (picture.isNull()) {
        qCWarning(lcOpaquePicture).noquote() << "not a picture:" << path << reader.errorString();
        return {};
    }
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    // Drawn onto the colour in place, so no second picture of this size is made.
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends the painter before the picture is moved from below.
        QPainter painter(&picture);
        // DestinationOver puts the colour behind the existing pixels; the default mode would cover
        // them.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(picture.rect(), background);
    }
    // Over an opaque background every pixel is now opaque, so dropping the alpha channel loses
    // nothing.
    return std::move(picture).convertToFormat(QImage::Format_RGB32);
}

OpaquePictureProvider::OpaquePictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage OpaquePictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // "<rrggbb>/<path>": the colour, then the file's absolute path without its leading slash.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    // "102030/home/a.svg" gives the colour #102030 and the path /home/a.svg.
    const QColor background(QLatin1Char('#') + id.left(slash));
    const QString path = QLatin1Char('/') + id.mid(slash + 1);
    QImage picture;
    // Catches a missing slash (-1) and an empty colour (0).
    if (slash <= 0 || !background.isValid())
        qCWarning(lcOpaquePicture).noquote()
            << "an opaque picture needs <rrggbb>/<path>, not" << id.left(200);
    else
        picture = opaquePicture(path, requestedSize, background);
    if (size)
        *size = picture.size();
    return picture;
}

void installOpaquePictures(QQmlEngine &engine)
{
    // The engine takes ownership of the provider.
    engine.addImageProvider(QStringLiteral("opaque"), new OpaquePictureProvider);
}

} // namespace pavonex::imagecache
