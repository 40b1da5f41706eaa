#pragma once

// Keeps the keyboard inside a popup while it shows. Put one inside the popup's item: while
// `active`, the first control of that item (the trap's parent) takes the keyboard when the player
// is using one (the last press was a key), and Tab and
// Shift+Tab go round that item's controls only instead of reaching the screen behind the dim.
// When the popup closes the keyboard goes back to where it was, if that control still shows.
// Popups over popups nest: the one opened last holds the keyboard. A panel that leaves the
// screen's bars usable beside it takes the keyboard when it opens but lets Tab go on
// (`holdsTab: false`).

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace pavonex::ui {

class FocusTrap : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool holdsTab MEMBER holdsTab_ NOTIFY holdsTabChanged)
    // The control that takes the keyboard when the popup opens, when not its first one.
    Q_PROPERTY(QQuickItem *first MEMBER first_ NOTIFY firstChanged)

public:
    explicit FocusTrap(QQuickItem *parent = nullptr);
    ~FocusTrap() override;

    bool active() const { return active_; }
    void setActive(bool active);

    // The control after (or before) `from` in the Tab order among the scope's controls, going round;
    // the first (or last) when `from` is outside the scope. Null when the scope has none.
    QQuickItem *nextInside(QQuickItem *from, bool forward) const;

signals:
    void activeChanged();
    void holdsTabChanged();
    void firstChanged();

protected:
    void componentComplete() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QQuickItem *scope() const { return parentItem(); }
    bool inside(const QQuickItem *item) const;
    void engage();
    void release();
    // Gives the keyboard to the scope's first control unless one of them has it already.
    bool takeKeyboard();

    bool active_ = false;
    bool engaged_ = false;
    bool holdsTab_ = true;
    QPointer<QQuickItem> first_;
    QPointer<QQuickItem> before_;
    QPointer<QQuickWindow> window_;
};

} // namespace pavonex::ui
