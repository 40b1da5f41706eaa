#pragma once

// The base of the screen controllers ("LoginScene", "HomeScene", "PlayChessScene"). A screen is
// the root element of everything it shows and owns: its elements, the popups made under it and,
// through its clockScope(), the routines, timers and tweens it started. SceneHost keeps exactly
// one screen alive; loading another destroys this one with all of that.

#include "platform/ui/UiElement.h"

namespace pavonex::scenes {

class IScene : public ui::UiElement
{
    Q_OBJECT
public:
    using ui::UiElement::UiElement;

    // The element under which popups of this screen are placed: the screen itself, whose view
    // shows its popups above everything else on it.
    ui::UiElement *popupParent();

    // Runs once, right after the screen became the active one (its "when the screen starts").
    virtual void Start() {}
};

} // namespace pavonex::scenes
