/*
 * Shows a message by starting two opacity tweens for the background and two for the text, all on
 * the toast's own clock scope; the last text tween also ends the toast.
 */
#include "services/popups/Toast.h"

#include "platform/clock/FrameClock.h"

namespace pavonex::popups {

Toast::Toast(ui::UiElement *parent)
    : ui::UiElement(parent), text(new ui::TextElement(this, QStringLiteral("text"))),
      bg(new ui::ImageElement(this, QStringLiteral("bg")))
{}

void Toast::Show(const QString &message)
{
    text->setText(message);
    // White whatever the design gave them; only the opacity moves.
    QColor clear(Qt::white);
    clear.setAlphaF(0);
    for (ui::UiElement *part : {static_cast<ui::UiElement *>(bg), static_cast<ui::UiElement *>(text)}) {
        part->setColor(clear);
        const auto setOpacity = [part](float opacity) { part->setOpacity(opacity); };
        clockScope().tween(0.f, 1.f, kFadeSeconds, setOpacity);
        // Both tweens are started in the same pass, and the delay keeps them apart: 0 to 0.4 s,
        // then 3.0 to 3.4 s.
        auto fadeOut = clockScope().tween(1.f, 0.f, kFadeSeconds, setOpacity).setDelay(kShownSeconds);
        // Hooked to one part only, so destroy() is called once although two fades end.
        if (part == text)
            fadeOut.onComplete([this] { destroy(); });
    }
}

} // namespace pavonex::popups
