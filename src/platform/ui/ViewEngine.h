#pragma once

// Makes a QML engine ready for the client's views: the views' module "Pavonex" (theme singleton
// included) lives under qrc:/Pavonex, so the resource root must be an import path. Every engine
// that shows the client's views (the app, the view tests, benchmarks) calls this before loading;
// it also gives the engine the cache of rasterised art the views draw from, and the opaque
// pictures of cached files (the lobby's banners).

#include <QQmlEngine>
#include <QString>

namespace pavonex::ui {

// The "art" image provider of our SVG pictures (quick/VectorArt.h).
void installVectorArt(QQmlEngine &engine);

} // namespace pavonex::ui

namespace pavonex::imagecache {

// The "opaque" image provider of picture files (services/imagecache/quick/OpaquePicture.h).
void installOpaquePictures(QQmlEngine &engine);

} // namespace pavonex::imagecache

namespace pavonex::ui {

inline void prepareViewEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    installVectorArt(engine);
    imagecache::installOpaquePictures(engine);
}

} // namespace pavonex::ui
