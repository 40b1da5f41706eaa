#pragma once

// The full-screen effects of a match: the start, a check, a capture by the local player, a draw,
// a win and a loss. The match screen asks by number; the controller turns the number into the
// named trigger of its animation and plays it once. The effect is shown for its length on the
// frame clock (so what is on screen is known to the logic and to tests); the view draws the
// animation of the trigger while it is shown.

#include "platform/ui/Elements.h"

namespace pavonex::match {

enum class ChessEffect : std::int32_t {
    StartGame = 0,
    CheckMaster = 1,
    Captured = 2,
    Draw = 3,
    YouWin = 4,
    YouLose = 5,
    Prepared = 6,
};

// A one-shot animation: shown when started, hidden when it completes.
class AnimatedEffect : public ui::UiElement
{
    Q_OBJECT
    // The animation played, "active".
    Q_PROPERTY(QString animationName READ activeName CONSTANT)
    Q_PROPERTY(int playCount READ playCount NOTIFY started)
public:
    AnimatedEffect(ui::UiElement *parent, const QString &name, double length);

    QString activeName() const { return QStringLiteral("active"); }
    int playCount() const { return plays_; }
    double length() const { return length_; }

    void StartAnimation();

signals:
    void started();
    void completed();

private:
    double length_;
    int plays_ = 0;
    std::uint64_t completion_ = 0;
};

class EffectController : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(QString lastTrigger READ lastTrigger NOTIFY triggered)
public:
    explicit EffectController(ui::UiElement *parent);

    static EffectController *Instance();
    // The trigger of an effect number; empty outside the table.
    static QString TriggerOf(int chessEffect);

    void ShowEffect(int chessEffect);
    void ShowEffect(ChessEffect effect) { ShowEffect(int(effect)); }

    AnimatedEffect *effect(const QString &trigger) const;
    // The same for views.
    Q_INVOKABLE QObject *effectObject(const QString &trigger) const { return effect(trigger); }
    QString lastTrigger() const { return lastTrigger_; }
    // Every trigger fired, in order (what the screen showed).
    const QStringList &history() const { return history_; }

signals:
    void triggered(const QString &trigger);

private:
    QString lastTrigger_;
    QStringList history_;
};

} // namespace pavonex::match
