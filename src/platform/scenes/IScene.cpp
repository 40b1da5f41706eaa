/*
 * Supplies the screen itself as the parent for its popups.
 */
#include "platform/scenes/IScene.h"

namespace pavonex::scenes {

ui::UiElement *IScene::popupParent()
{
    return this;
}

} // namespace pavonex::scenes
