#pragma once

// One place of the leaderboard: a rank picture for the first places (a number for the others), the
// player's name and his rating or gold, on alternating backgrounds. A press asks for the player's
// profile through the leaderboard screen that made the row.

#include "platform/ui/Elements.h"
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/Records.h"
#endif

#include <QStringList>

namespace pavonex::social {

class TopPlayerController;

class TopPlayerItem : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *background MEMBER background CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *rankImage MEMBER rankImage CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *rankText MEMBER rankText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *nameText MEMBER nameText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *valueText MEMBER valueText CONSTANT)
    // The signed-in player's own row, marked so the player finds it at a glance.
    Q_PROPERTY(bool isMe READ isMe NOTIFY isMeChanged)
public:
    // The background picture names.
    static inline const QString oddBG = QStringLiteral("leaderboard/rowOdd");
    static inline const QString evenBG = QStringLiteral("leaderboard/rowEven");

    explicit TopPlayerItem(ui::UiElement *parent = nullptr);

    void setScreen(TopPlayerController *screen) { screen_ = screen; }
    // The rank pictures, one per top place that gets one.
    const QStringList &listIndexSprite() const { return listIndexSprite_; }

    void BindingData(const net::SimpleDomainUser &user, bool isCoTuong, int index);
    void OnClickButton();
    const net::SimpleDomainUser &user() const { return user_; }
    bool isMe() const { return isMe_; }

    ui::ImageElement *const background;
    ui::ImageElement *const rankImage;
    ui::TextElement *const rankText;
    ui::TextElement *const nameText;
    ui::TextElement *const valueText;

signals:
    void isMeChanged();

private:
    QStringList listIndexSprite_;
    bool isMe_ = false;
    net::SimpleDomainUser user_;
    TopPlayerController *screen_ = nullptr;
};

} // namespace pavonex::social
