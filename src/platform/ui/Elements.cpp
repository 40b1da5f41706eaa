/*
 * Gives text, picture, button, toggle and input elements their state changes and handles a button
 * press. The setters compare first, then store and signal, so writing back the same value ends
 * there instead of circling through bindings. A press goes from click() to the element's own
 * reaction, then to the shared ButtonPresses, then to the button's listeners.
 */
#include "platform/ui/Elements.h"

#include <QPointer>

#include <algorithm>

namespace pavonex::ui {

void TextElement::setText(const QString &text)
{
    if (text_ == text)
        return;
    text_ = text;
    emit textChanged();
}

QString TextElement::ShownText(const QString &text)
{
    // Tests for control characters other than line feed and tab, so "a\r\nb" is shown as "a\nb".
    auto hidden = [](QChar c) { return c.category() == QChar::Other_Control && c != u'\n' && c != u'\t'; };
    if (std::none_of(text.begin(), text.end(), hidden))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text)
        if (!hidden(c))
            shown.append(c);
    return shown;
}

void TextElement::setAlignment(Qt::Alignment alignment)
{
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    emit alignmentChanged();
}

void ImageElement::setSource(const QString &source)
{
    if (source_ == source)
        return;
    source_ = source;
    emit sourceChanged();
}

void ImageElement::setFillAmount(qreal amount)
{
    // Clamped before the comparison, so 1.5 on a full picture counts as 1 and signals nothing.
    amount = qBound<qreal>(0, amount, 1);
    if (fillAmount_ == amount)
        return;
    fillAmount_ = amount;
    emit fillAmountChanged();
}

void ButtonElement::setInteractable(bool interactable)
{
    if (interactable_ == interactable)
        return;
    interactable_ = interactable;
    emit interactableChanged();
}

bool ButtonElement::click()
{
    if (!interactable_ || !isActiveInHierarchy())
        return false;
    // Listeners run during pressed() (a toggle emits isOnChanged there) and during the shared
    // report, and may destroy the button; the guarded pointer turns null then and the remaining
    // steps are skipped.
    QPointer<ButtonElement> self(this);
    pressed();
    if (self)
        emit ButtonPresses::instance().pressed(this);
    if (self)
        emit clicked(); // a listener may destroy the button: nothing touches it after this
    // Also true when a listener destroyed the button on the way: the press did take place.
    return true;
}

ButtonPresses &ButtonPresses::instance()
{
    static ButtonPresses presses;
    return presses;
}

void ToggleElement::setIsOn(bool on)
{
    if (isOn_ == on)
        return;
    isOn_ = on;
    emit isOnChanged(on);
}

void InputFieldElement::setText(const QString &text)
{
    if (text_ == text)
        return;
    text_ = text;
    emit textChanged();
}

void InputFieldElement::setPlaceholder(const QString &placeholder)
{
    if (placeholder_ == placeholder)
        return;
    placeholder_ = placeholder;
    emit placeholderChanged();
}

void InputFieldElement::setContentKind(ContentKind kind)
{
    if (contentKind_ == kind)
        return;
    contentKind_ = kind;
    emit contentKindChanged();
}

} // namespace pavonex::ui
