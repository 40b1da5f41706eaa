/*
 * Forwards the program-wide button press signal to the sound manager, which is also this object's
 * parent, so the connection cannot outlast the manager's destruction.
 */
#include "services/sound/ButtonSoundPlayer.h"

#include "platform/ui/Elements.h"
#include "services/sound/SoundsManager.h"

namespace pavonex::sound {

ButtonSoundPlayer::ButtonSoundPlayer(SoundsManager &manager) : QObject(&manager), manager_(manager)
{
    connect(&ui::ButtonPresses::instance(), &ui::ButtonPresses::pressed, this, &ButtonSoundPlayer::onPressed);
}

void ButtonSoundPlayer::onPressed(ui::ButtonElement *button)
{
    if (button->hasClickSound())
        manager_.ButtonClick();
}

} // namespace pavonex::sound
