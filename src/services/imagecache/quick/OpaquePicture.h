#pragma once

// "image://opaque/<rrggbb>/<local path>": a picture file (a cached banner) made at the size the
// view asks for and laid on a solid colour, so the picture the view gets has no alpha channel.
// The software scene graph then knows nothing under it shows through and paints nothing beneath
// it on the frames of a slide; a picture with alpha (an SVG with rounded corners) has the lobby's
// background, grid and card painted under it on every such frame. An SVG is rasterised at the
// asked size (crisp at any window); a raster picture is only ever made smaller. Runs on the
// view's image loading thread when the Image is asynchronous.

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

class QQmlEngine;

namespace pavonex::imagecache {

// The picture of the file at path, width given (the height follows the picture's shape; an empty
// size keeps the picture's own), on background. Null when the file is not a picture.
QImage opaquePicture(const QString &path, QSize requested, const QColor &background);

class OpaquePictureProvider : public QQuickImageProvider
{
public:
    OpaquePictureProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Gives the engine the "opaque" image provider.
void installOpaquePictures(QQmlEngine &engine);

} // namespace pavonex::imagecache
