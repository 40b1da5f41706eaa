#pragma once

// The match screen's refusal for lack of gold, with the ways forward: the daily relief when the
// server offers it and the player may still claim it today, the lucky wheel when it is offered, and
// the shop. The wheel and the shop send the player to the lobby, which opens them; the relief claims
// the gold ("CLAIM_RELIEF") and, once granted, says how much and sends the player to the lobby to play
// again. Against a server without the relief the popup has no relief button.

#include "platform/ui/UiElement.h"
#include "services/popups/GoldShortPopup.h"

#include <QString>

#include <functional>

namespace pavonex::match {

// loadScene: how the screen changes scenes (the match screen's own, which leaves the match first).
popups::GoldShortPopup *showGoldShortOffer(ui::UiElement *parent, const QString &text,
                                           std::function<void(const QString &scene)> loadScene);

} // namespace pavonex::match
