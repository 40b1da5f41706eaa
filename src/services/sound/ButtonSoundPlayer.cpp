/*
 * Forwards a button's clicked signal to the sound manager that is live at that moment, with a
 * child lookup in attach to avoid a second player.
 */
#include "services/sound/ButtonSoundPlayer.h"

#include "platform/ui/Elements.h"
#include "services/sound/SoundsManager.h"

namespace pavonex::sound {

ButtonSoundPlayer::ButtonSoundPlayer(ui::ButtonElement *button) : QObject(button)
{
    connect(button, &ui::ButtonElement::clicked, this, [] { SoundsManager::instance().ButtonClick(); });
}

ButtonSoundPlayer *ButtonSoundPlayer::attach(ui::ButtonElement *button)
{
    // Only direct children count, so a player of a nested button is not mistaken for this one's.
    if (auto *existing = button->findChild<ButtonSoundPlayer *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ButtonSoundPlayer(button);
}

} // namespace pavonex::sound
