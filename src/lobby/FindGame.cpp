#include "lobby/FindGame.h"

#include "platform/clock/FrameClock.h"

namespace pavonex::lobby {

FindGame::FindGame(ui::UiElement *parent, const QString &name) : ui::UiElement(parent, name)
{
    // A square of the four game pieces around the centre, red and black in turn.
    static const std::array<QPointF, 4> corners{QPointF(-90, 90), QPointF(90, 90), QPointF(90, -90),
                                                QPointF(-90, -90)};
    static const std::array<const char *, 4> pictures{"quanco/kingRed", "quanco/kingBlack",
                                                      "quanco/knightRed", "quanco/knightBlack"};
    for (int i = 0; i < 4; ++i) {
        imgs[i] = new ui::ImageElement(this, QStringLiteral("img%1").arg(i + 1));
        imgs[i]->setSource(QString::fromLatin1(pictures[i]));
        imgs[i]->setPosition(corners[i]);
    }
    connect(this, &ui::UiElement::becameInactive, this, &FindGame::stopLaps);
    connect(this, &ui::UiElement::becameActive, this, &FindGame::Start);
}

void FindGame::stopLaps()
{
    clockScope().stopAll();
}

void FindGame::Start()
{
    stopLaps();
    for (int i = 0; i < 4; ++i)
        pos[i] = imgs[i]->position();
    // Each segment takes a quarter of the lap; the easing shapes each segment, so the pictures
    // pause a little on every corner. The whole lap loops from the picture's own position.
    const double segment = moveSpeed / 4;
    platform::ClockScope &scope = clockScope();
    for (int i = 0; i < 4; ++i) {
        const QPointer<ui::ImageElement> img(imgs[i]);
        platform::Sequence lap = scope.sequence();
        for (int step = 1; step <= 4; ++step) {
            const QPointF from = pos[(i + step - 1) % 4];
            const QPointF to = pos[(i + step) % 4];
            platform::TweenHandle move = scope.tween(from, to, segment, [img](QPointF p) {
                if (img)
                    img->setPosition(p);
            });
            move.setEase(effect);
            lap.append(move);
        }
        lap.setLoops(-1, platform::LoopType::Restart);
    }
}

} // namespace pavonex::lobby
