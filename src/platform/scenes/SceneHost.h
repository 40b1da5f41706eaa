#pragma once

// Loads screens by name and keeps exactly one alive. Screens are named interface resources
// (UiResources): registerScene() adds the controller type and its view, load() destroys the
// current screen with everything it owns, then makes the named one, reports it, and starts it.
//
// The host also knows the window's size and the design canvas every view is laid out on: a
// reference of 1080 x 1920 units scaled to the window's height when height / width <= 1.7 and
// to its width otherwise, so the canvas keeps the reference height or width and grows in the
// other direction.

#include "platform/scenes/IScene.h"
#include "platform/ui/UiResources.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

namespace pavonex::scenes {

Q_DECLARE_LOGGING_CATEGORY(lcScenes)

class SceneHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *activeScene READ activeSceneObject NOTIFY activeSceneChanged)
    Q_PROPERTY(QString activeSceneName READ activeSceneName NOTIFY activeSceneChanged)
    Q_PROPERTY(QSizeF screenSize READ screenSize WRITE setScreenSize NOTIFY screenSizeChanged)
    Q_PROPERTY(QSizeF canvasSize READ canvasSize NOTIFY screenSizeChanged)
    Q_PROPERTY(qreal canvasScale READ canvasScale NOTIFY screenSizeChanged)
public:
    static constexpr qreal referenceWidth = 1080;
    static constexpr qreal referenceHeight = 1920;

    explicit SceneHost(QObject *parent = nullptr);
    ~SceneHost() override;

    // The live host (the last one made that still exists), or null.
    static SceneHost *instance();

    template <typename Scene>
    static void registerScene(const QString &name, const QUrl &view)
    {
        ui::UiResources::add<Scene>(name, view);
    }

    // Destroys the current screen, then makes, reports and starts the named one. An unknown name
    // logs an error and keeps the current screen. Called while a screen is being made or torn
    // down, the load is carried out once that is over. Returns the new screen, or null when it
    // is not (or no longer, because its start loaded another) the active one.
    IScene *load(const QString &name);

    // The one live screen, or null before the first load.
    IScene *activeScene() const { return active_; }
    QObject *activeSceneObject() const { return active_; }
    QString activeSceneName() const { return active_ ? active_->resource() : QString(); }

    QSizeF screenSize() const { return screenSize_; }
    void setScreenSize(QSizeF size);
    // height / width of the window.
    qreal screenRatio() const;
    bool scalesToHeight() const { return screenRatio() <= 1.7; }
    QSizeF canvasSize() const;
    qreal canvasScale() const;

signals:
    void activeSceneChanged(pavonex::scenes::IScene *scene);
    void screenSizeChanged();

private:
    QPointer<IScene> active_;
    bool switching_ = false;
    QSizeF screenSize_{405, 720};
};

} // namespace pavonex::scenes
