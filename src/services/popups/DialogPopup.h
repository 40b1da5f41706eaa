#pragma once

// A message with either one OK button or a yes and a cancel button, each running the caller's
// action and then closing the popup. Hiding the popup (or a parent of it) closes it without
// running anything; destroying its parent removes it the same way.

#include "platform/ui/Elements.h"

#include <functional>

namespace pavonex::popups {

// Which buttons a dialog popup shows.
enum class AskPopupType { OK = 0, YES_NO = 1 };

class DialogPopup : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ButtonElement *okBtn MEMBER okBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *yesBtn MEMBER yesBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *cancelBtn MEMBER cancelBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *descriptionText MEMBER descriptionText CONSTANT)
public:
    using Action = std::function<void()>;

    explicit DialogPopup(ui::UiElement *parent = nullptr);

    // Shows desc and the buttons of the type; stores each action that is given (an empty one
    // keeps the action stored before).
    void SetData(AskPopupType type, const QString &desc, Action onOkCallback = {}, Action onYesCallback = {},
                 Action onNoCallback = {});

    // The three buttons' handlers: run the stored action, if any, then destroy the popup (unless
    // the action already did, for example by changing screens).
    void OnOKButtonClick();
    void OnYesButtonClick();
    void OnCancelButtonClick();

    ui::ButtonElement *const okBtn;
    ui::ButtonElement *const yesBtn;
    ui::ButtonElement *const cancelBtn;
    ui::TextElement *const descriptionText;

    Action onOkClick;
    Action onYesClick;
    Action onNoClick;

private:
    void runAndClose(const Action &action);
};

} // namespace pavonex::popups
