#pragma once

// Gives every button of the program the click sound: each press of a button that has one plays
// ButtonClick on the sound manager (nothing while the sound switch is off). The live sound
// manager keeps one for as long as it lives, so no screen attaches anything to its buttons.

#include <QObject>

namespace pavonex::ui {
class ButtonElement;
}

namespace pavonex::sound {

class SoundsManager;

class ButtonSoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit ButtonSoundPlayer(SoundsManager &manager);

private:
    void onPressed(ui::ButtonElement *button);

    SoundsManager &manager_;
};

} // namespace pavonex::sound
