#pragma once

// Gives a button the click sound: every press of it plays ButtonClick on the live sound manager
// (nothing while the sound switch is off). The player lives as a child of its button.

#include <QObject>

namespace pavonex::ui {
class ButtonElement;
}

namespace pavonex::sound {

class ButtonSoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit ButtonSoundPlayer(ui::ButtonElement *button);

    // Attaches a player to the button unless it already has one; returns the button's player.
    static ButtonSoundPlayer *attach(ui::ButtonElement *button);
};

} // namespace pavonex::sound
