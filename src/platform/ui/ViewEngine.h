#pragma once

// Makes a QML engine ready for the client's views: the views' module "Pavonex" (theme singleton
// included) lives under qrc:/Pavonex, so the resource root must be an import path. Every engine
// that shows the client's views (the app, the view tests, benchmarks) calls this before loading.

#include <QQmlEngine>
#include <QString>

namespace pavonex::ui {

inline void prepareViewEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace pavonex::ui
