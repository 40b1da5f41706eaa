#pragma once

// A short white text on a background that fades in over 0.4 s, stays, fades out over 0.4 s
// from 3 s on and destroys itself when the text's fade ends, 3.4 s after Show. The fades run on
// the frame clock; destroying the toast (or its parent) earlier stops them.

#include "platform/ui/Elements.h"

namespace pavonex::popups {

class Toast : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *text MEMBER text CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *bg MEMBER bg CONSTANT)
public:
    static constexpr double kFadeSeconds = 0.4;
    static constexpr double kShownSeconds = 3.0; // from the start to the start of the fade out

    explicit Toast(ui::UiElement *parent = nullptr);

    void Show(const QString &message);

    ui::TextElement *const text;
    ui::ImageElement *const bg;
    int slot = 0; // which of its parent's toast places it stands in, from the first down
};

} // namespace pavonex::popups
