#pragma once

// A way of playing on the match screen other than a match found, resumed, accepted or watched
// from the lobby (the endgame levels): it starts the screen instead of the search, takes the back
// button, may draw its own start position, and shows its own result instead of the game-over
// panel. The screen asks the factory for one when it is made; without a factory, or when the
// factory gives none, the screen plays an ordinary match.

#include "platform/ui/UiElement.h"

#include <functional>

namespace pavonex::match {

class PlayChessScene;

class MatchMode : public ui::UiElement
{
    Q_OBJECT
public:
    using ui::UiElement::UiElement;

    // Instead of the search for a game.
    virtual void Start() = 0;
    // Instead of the leave question.
    virtual void OnBack() = 0;
    // The screen built a fresh board for the game that began (a resumed one's recorded moves are
    // replayed on it next).
    virtual void OnGameStarted() {}

    using Factory = std::function<MatchMode *(PlayChessScene &scene)>;
    static void SetFactory(Factory factory);
    static MatchMode *Make(PlayChessScene &scene);
};

} // namespace pavonex::match
