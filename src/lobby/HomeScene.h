#pragma once

// The lobby "HomeScene". For now a plain screen that says where the user is; the lobby's
// features are added to it.

#include "platform/scenes/IScene.h"
#include "platform/ui/Elements.h"

namespace pavonex::lobby {

class HomeScene : public scenes::IScene
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *titleText MEMBER titleText CONSTANT)
public:
    explicit HomeScene(ui::UiElement *parent = nullptr);

    // Every later hub login of this run announces itself as a reconnection.
    void Start() override;

    ui::TextElement *const titleText;
};

} // namespace pavonex::lobby
