#pragma once

// The element kinds a screen is made of, beyond a plain panel (UiElement): text, picture,
// button, toggle and input field. Their colour and opacity are the base element's.

#include "platform/ui/UiElement.h"

namespace pavonex::ui {

class TextElement : public UiElement
{
    Q_OBJECT
    // Views draw the shown form: some of the system's texts carry control characters (U+001D in
    // a few server texts), which a font draws as boxes. The element keeps the text as given.
    Q_PROPERTY(QString text READ shownText WRITE setText NOTIFY textChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
public:
    using UiElement::UiElement;

    QString text() const { return text_; }
    void setText(const QString &text);
    // The text as drawn: without control characters, line breaks and tabs kept.
    QString shownText() const { return ShownText(text_); }
    static QString ShownText(const QString &text);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

signals:
    void textChanged();
    void alignmentChanged();

private:
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

class ImageElement : public UiElement
{
    Q_OBJECT
    // The picture's name (a sprite or asset name such as "kingRed"); views resolve it to a file.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // Share of the picture drawn, 0..1, for rings and bars that empty over time.
    Q_PROPERTY(qreal fillAmount READ fillAmount WRITE setFillAmount NOTIFY fillAmountChanged)
public:
    using UiElement::UiElement;

    QString source() const { return source_; }
    void setSource(const QString &source);
    qreal fillAmount() const { return fillAmount_; }
    void setFillAmount(qreal amount);

signals:
    void sourceChanged();
    void fillAmountChanged();

private:
    QString source_;
    qreal fillAmount_ = 1;
};

class ButtonElement : public UiElement
{
    Q_OBJECT
    Q_PROPERTY(bool interactable READ isInteractable WRITE setInteractable NOTIFY interactableChanged)
public:
    using UiElement::UiElement;

    bool isInteractable() const { return interactable_; }
    void setInteractable(bool interactable);

    // Whether a press is heard as the shared click of all buttons; a board cell answers with the
    // sounds of the move instead.
    bool hasClickSound() const { return clickSound_; }
    void setClickSound(bool on) { clickSound_ = on; }

    // A press, as the view reports it and as tests make it: when the button is interactable and
    // shown, reports the press to ButtonPresses and emits clicked(); returns whether it did.
    Q_INVOKABLE bool click();

signals:
    void interactableChanged();
    void clicked();

protected:
    // What the press does to the button itself, before clicked() is reported.
    virtual void pressed() {}

private:
    bool interactable_ = true;
    bool clickSound_ = true;
};

// Every press of every button of the program, in one place: for what all buttons share (the
// click sound) without each screen wiring it to each of its buttons. Reported before the
// button's own clicked(), whose listeners may destroy the button.
class ButtonPresses : public QObject
{
    Q_OBJECT
public:
    static ButtonPresses &instance();

signals:
    void pressed(pavonex::ui::ButtonElement *button);
};

class ToggleElement : public ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
public:
    using ButtonElement::ButtonElement;

    bool isOn() const { return isOn_; }
    // Reports isOnChanged only on a change, whether set by code or by a press.
    void setIsOn(bool on);

signals:
    void isOnChanged(bool on);

protected:
    void pressed() override { setIsOn(!isOn_); }

private:
    bool isOn_ = false;
};

class InputFieldElement : public UiElement
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
    Q_PROPERTY(int contentKind READ contentKindValue NOTIFY contentKindChanged)
public:
    // What the field holds, for the keyboard and the echo mode; views read it as an integer.
    enum class ContentKind { Standard = 0, Password = 1, Email = 2, Number = 3 };
    Q_ENUM(ContentKind)

    using UiElement::UiElement;

    QString text() const { return text_; }
    // Set by code or by the view as the user types.
    Q_INVOKABLE void setText(const QString &text);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString &placeholder);
    ContentKind contentKind() const { return contentKind_; }
    int contentKindValue() const { return static_cast<int>(contentKind_); }
    void setContentKind(ContentKind kind);

signals:
    void textChanged();
    void placeholderChanged();
    void contentKindChanged();

private:
    QString text_;
    QString placeholder_;
    ContentKind contentKind_ = ContentKind::Standard;
};

} // namespace pavonex::ui
