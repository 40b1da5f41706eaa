/*
 * Gives three buttons one shared way of closing, so the click handlers differ only in the stored
 * action they hand to runAndClose. The constructor makes the child elements and connects them;
 * SetData then picks the visible buttons and stores the callbacks that a later click runs. A click
 * and a loss of the active state both lead to destroy().
 */
#include "services/popups/DialogPopup.h"

#include <QPointer>

namespace pavonex::popups {

DialogPopup::DialogPopup(ui::UiElement *parent)
    : ui::UiElement(parent), okBtn(new ui::ButtonElement(this, QStringLiteral("okBtn"))),
      yesBtn(new ui::ButtonElement(this, QStringLiteral("yesBtn"))),
      cancelBtn(new ui::ButtonElement(this, QStringLiteral("cancelBtn"))),
      descriptionText(new ui::TextElement(this, QStringLiteral("descriptionText")))
{
    connect(okBtn, &ui::ButtonElement::clicked, this, &DialogPopup::OnOKButtonClick);
    connect(yesBtn, &ui::ButtonElement::clicked, this, &DialogPopup::OnYesButtonClick);
    connect(cancelBtn, &ui::ButtonElement::clicked, this, &DialogPopup::OnCancelButtonClick);
    connect(this, &ui::UiElement::becameInactive, this, &ui::UiElement::destroy);
}

void DialogPopup::SetData(AskPopupType type, const QString &desc, Action onOkCallback, Action onYesCallback,
                          Action onNoCallback)
{
    descriptionText->setText(desc);
    okBtn->setActive(type == AskPopupType::OK);
    yesBtn->setActive(type == AskPopupType::YES_NO);
    cancelBtn->setActive(type == AskPopupType::YES_NO);
    if (onOkCallback)
        onOkClick = std::move(onOkCallback);
    if (onYesCallback)
        onYesClick = std::move(onYesCallback);
    if (onNoCallback)
        onNoClick = std::move(onNoCallback);
}

void DialogPopup::OnOKButtonClick()
{
    runAndClose(onOkClick);
}

void DialogPopup::OnYesButtonClick()
{
    runAndClose(onYesClick);
}

void DialogPopup::OnCancelButtonClick()
{
    runAndClose(onNoClick);
}

void DialogPopup::runAndClose(const Action &action)
{
    // The QPointer turns null when the action deletes this popup, so self is tested after the call
    // and no member of a deleted object is touched. With an empty action the popup simply closes.
    QPointer<DialogPopup> self(this);
    if (action) {
        const Action keep = action; // the action may destroy this popup, and itself with it
        keep();
    }
    if (self)
        destroy();
}

} // namespace pavonex::popups
