#include "FocusTrap.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace pavonex::ui {

namespace {

// The traps that hold the keyboard, the last opened at the back: only it answers Tab.
std::vector<FocusTrap *> &engagedTraps()
{
    static std::vector<FocusTrap *> traps;
    return traps;
}

// Whether the player's last press was a key (not a finger or a mouse): a popup opened by a tap
// leaves the keyboard where it was, so no focus ring shows to a player who does not use one;
// Tab still enters the popup.
class LastInput : public QObject
{
public:
    static bool wasKey()
    {
        static LastInput *watch = [] {
            auto *made = new LastInput(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        return watch->key_;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            key_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            key_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
    bool key_ = false;
};

// The focus chain of a whole window is a few hundred items at most; a walk that long has gone
// wrong somewhere and stops.
constexpr int kLongestChain = 4000;

} // namespace

// Watching from the application's start, so the press that opens the first popup counts.
static void watchLastInput()
{
    LastInput::wasKey();
}
Q_COREAPP_STARTUP_FUNCTION(watchLastInput)

FocusTrap::FocusTrap(QQuickItem *parent) : QQuickItem(parent) {}

FocusTrap::~FocusTrap()
{
    release();
}

void FocusTrap::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    if (isComponentComplete())
        active ? engage() : release();
    emit activeChanged();
}

void FocusTrap::componentComplete()
{
    QQuickItem::componentComplete();
    if (active_)
        engage();
}

bool FocusTrap::inside(const QQuickItem *item) const
{
    const QQuickItem *const owner = scope();
    return owner && item && (item == owner || owner->isAncestorOf(item));
}

QQuickItem *FocusTrap::nextInside(QQuickItem *from, bool forward) const
{
    QQuickItem *const owner = scope();
    if (!owner)
        return nullptr;
    QQuickItem *const start = inside(from) ? from : owner;
    QQuickItem *item = start;
    QQuickItem *firstSeen = nullptr;
    for (int i = 0; i < kLongestChain; ++i) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == start || item == firstSeen)
            break; // round the whole chain
        if (!firstSeen)
            firstSeen = item;
        if (item != owner && inside(item) && item->activeFocusOnTab())
            return item;
    }
    return nullptr;
}

bool FocusTrap::takeKeyboard()
{
    QQuickWindow *const shown = window();
    if (!shown)
        return false;
    if (inside(shown->activeFocusItem()) && shown->activeFocusItem() != scope())
        return true;
    QQuickItem *first = first_ && first_->isVisible() && first_->isEnabled() ? first_.data() : nullptr;
    if (!first)
        first = nextInside(nullptr, true);
    if (!first)
        return false;
    first->forceActiveFocus(Qt::PopupFocusReason);
    return true;
}

void FocusTrap::engage()
{
    if (engaged_ || !window())
        return;
    engaged_ = true;
    window_ = window();
    QQuickItem *const focused = window_->activeFocusItem();
    before_ = inside(focused) ? nullptr : focused;
    window_->installEventFilter(this);
    engagedTraps().push_back(this);
    // The popup's controls may show a moment after the popup (made on its first show, or shown
    // by their own elements): try once more when those have settled.
    if (!LastInput::wasKey())
        return;
    if (!takeKeyboard())
        QTimer::singleShot(0, this, [this] {
            if (engaged_)
                takeKeyboard();
        });
}

void FocusTrap::release()
{
    if (!engaged_)
        return;
    engaged_ = false;
    auto &traps = engagedTraps();
    traps.erase(std::remove(traps.begin(), traps.end(), this), traps.end());
    if (window_)
        window_->removeEventFilter(this);
    // Back to where the keyboard was, when that still shows and nothing else took it meanwhile.
    const bool heldInside = window_ && (!window_->activeFocusItem() || inside(window_->activeFocusItem()));
    if (heldInside && before_ && before_->isVisible() && before_->isEnabled())
        before_->forceActiveFocus(Qt::PopupFocusReason);
    before_ = nullptr;
    window_ = nullptr;
}

bool FocusTrap::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !holdsTab_ || engagedTraps().empty() ||
        engagedTraps().back() != this)
        return QQuickItem::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool backwards = key->key() == Qt::Key_Backtab ||
                           (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!backwards && key->key() != Qt::Key_Tab)
        return false;
    if (QQuickItem *next = nextInside(window_ ? window_->activeFocusItem() : nullptr, !backwards))
        next->forceActiveFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true; // the screen behind the popup never gets the keyboard
}

} // namespace pavonex::ui
