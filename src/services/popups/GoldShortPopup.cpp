/*
 * Wires three optional buttons to the actions held in ways_, which SetWays replaces as a whole.
 * The handlers read ways_ at the moment of the click, so they are connected once and follow later
 * SetWays calls.
 */
#include "services/popups/GoldShortPopup.h"

#include <QPointer>

namespace pavonex::popups {

GoldShortPopup::GoldShortPopup(ui::UiElement *parent)
    : DialogPopup(parent), reliefBtn(new ui::ButtonElement(this, QStringLiteral("reliefBtn"))),
      wheelBtn(new ui::ButtonElement(this, QStringLiteral("wheelBtn"))),
      shopBtn(new ui::ButtonElement(this, QStringLiteral("shopBtn")))
{
    // Hides all three buttons until a caller supplies actions.
    SetWays({});
    connect(reliefBtn, &ui::ButtonElement::clicked, this, [this] {
        if (ways_.relief) {
            // Runs a copy, since the action may call SetWays or close the popup and so replace the
            // stored one while it runs.
            const Action keep = ways_.relief;
            keep();
        }
    });
    const auto leave = [this](Action GoldShortPopup::Ways::*way) {
        return [this, way] {
            QPointer<GoldShortPopup> self(this);
            const Action keep = ways_.*way;
            if (keep)
                keep();
            // The action itself may have destroyed the popup.
            if (self)
                destroy();
        };
    };
    connect(wheelBtn, &ui::ButtonElement::clicked, this, leave(&Ways::wheel));
    connect(shopBtn, &ui::ButtonElement::clicked, this, leave(&Ways::shop));
}

void GoldShortPopup::SetWays(Ways ways)
{
    ways_ = std::move(ways);
    reliefBtn->setActive(bool(ways_.relief));
    reliefBtn->setInteractable(true);
    wheelBtn->setActive(bool(ways_.wheel));
    shopBtn->setActive(bool(ways_.shop));
    reliefLabel = ways_.reliefLabel.isEmpty() ? QStringLiteral("NHẬN HỖ TRỢ") : ways_.reliefLabel;
    emit waysChanged();
}

} // namespace pavonex::popups
