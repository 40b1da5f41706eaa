/*
 * Swaps the active screen and converts the window size to canvas units. load() tears down the old
 * screen and builds the new one with switching_ set, so a nested load is queued instead of run,
 * and then announces and starts the result. The canvas values are not stored but computed from
 * screenSize_ on each call.
 */
#include "platform/scenes/SceneHost.h"

#include <QMetaObject>

namespace pavonex::scenes {

Q_LOGGING_CATEGORY(lcScenes, "pavonex.scenes")

namespace {
QPointer<SceneHost> liveHost;
}

SceneHost::SceneHost(QObject *parent) : QObject(parent)
{
    liveHost = this;
}

SceneHost::~SceneHost()
{
    // A load() made during this teardown is only queued to the host, and Qt drops queued calls to
    // a destroyed object.
    switching_ = true;
    if (active_)
        active_->destroy();
}

SceneHost *SceneHost::instance()
{
    return liveHost.data();
}

IScene *SceneHost::load(const QString &name)
{
    if (!ui::UiResources::contains(name)) {
        qCCritical(lcScenes) << "no screen named" << name;
        return nullptr;
    }
    if (switching_) {
        qCDebug(lcScenes) << "load of" << name << "deferred until the current switch is over";
        QMetaObject::invokeMethod(
            this, [this, name] { load(name); }, Qt::QueuedConnection);
        return nullptr;
    }
    qCDebug(lcScenes) << "load screen" << name;
    switching_ = true;
    if (active_)
        active_->destroy();
    IScene *scene = ui::UiResources::instantiate<IScene>(name, nullptr);
    if (scene) {
        // Held by the host as a QObject too, so QML never takes a screen for one of its own.
        scene->QObject::setParent(this);
        scene->fillParent();
    }
    active_ = scene;
    switching_ = false;
    emit activeSceneChanged(scene);
    if (!scene)
        return nullptr;
    QPointer<IScene> started(scene);
    scene->Start();
    return started && started == active_ ? scene : nullptr;
}

void SceneHost::setScreenSize(QSizeF size)
{
    // Refusing empty sizes keeps screenRatio() and canvasScale() from dividing by zero.
    if (size == screenSize_ || size.isEmpty())
        return;
    screenSize_ = size;
    emit screenSizeChanged();
}

qreal SceneHost::screenRatio() const
{
    return screenSize_.height() / screenSize_.width();
}

qreal SceneHost::canvasScale() const
{
    // At 405 x 720 the ratio is about 1.78, above 1.7, so the scale is 405 / 1080 = 0.375 and the
    // canvas is 1080 x 1920.
    return scalesToHeight() ? screenSize_.height() / referenceHeight : screenSize_.width() / referenceWidth;
}

QSizeF SceneHost::canvasSize() const
{
    return screenSize_ / canvasScale();
}

} // namespace pavonex::scenes
