#pragma once

// Makes a QML engine ready for the client's views: the views' module "Pavonex" (theme singleton
// included) lives under qrc:/Pavonex, so the resource root must be an import path. Every engine
// that shows the client's views (the app, the view tests, benchmarks) calls this before loading;
// it also gives the engine the cache of rasterised art the views draw from.

#include <QQmlEngine>
#include <QString>

namespace pavonex::ui {

// The "art" image provider of our SVG pictures (quick/VectorArt.h).
void installVectorArt(QQmlEngine &engine);

inline void prepareViewEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    installVectorArt(engine);
}

} // namespace pavonex::ui
