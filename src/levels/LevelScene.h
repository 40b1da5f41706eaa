#pragma once

// The ladder of the endgame levels ("Vượt ải"), a screen of its own opened from the lobby when
// the server offers the levels: every level with its number, title, moves allowed and best stars,
// the next one open and the rest locked. A tap on an open level asks the server to start it and
// opens the match screen on its answer; a tap on a locked one says which level to clear first.

#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/link/ServerMessageEvent.h"
#include "net/records/LevelRecords.h"
#endif
#include "platform/scenes/IScene.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"
#include "services/feedback/RotateForever.h"

namespace pavonex::levels {

// One rung of the ladder; the tap on it is the level's.
class LevelItem : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(int number READ number NOTIFY bound)
    Q_PROPERTY(int stars READ stars NOTIFY bound)
    Q_PROPERTY(bool open READ isOpen NOTIFY bound)
    Q_PROPERTY(pavonex::ui::TextElement *titleText MEMBER titleText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *movesText MEMBER movesText CONSTANT)
public:
    explicit LevelItem(ui::UiElement *parent = nullptr);

    void BindingData(const net::LevelInfo &info);

    int number() const { return info_.Number; }
    int stars() const { return info_.Stars; }
    bool isOpen() const { return info_.Open; }
    const net::LevelInfo &info() const { return info_; }

    ui::TextElement *const titleText;
    ui::TextElement *const movesText;

signals:
    void bound();

private:
    net::LevelInfo info_;
};

class LevelScene : public scenes::IScene
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *levelList MEMBER levelList CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *progressText MEMBER progressText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *rewardText MEMBER rewardText CONSTANT)
    Q_PROPERTY(pavonex::feedback::RotateForever *spinner MEMBER spinner CONSTANT)
public:
    explicit LevelScene(ui::UiElement *parent = nullptr);

    void Start() override;

    void OnServerResponse(const net::ServerMessage &message);
    void OnBtnBackClicked();
    void OnLevelClicked(LevelItem *item);

    LevelItem *itemOf(int number) const;

    ui::ButtonElement *const btnBack;
    ui::ListElement *const levelList;
    ui::TextElement *const progressText;
    ui::TextElement *const rewardText;
    feedback::RotateForever *const spinner; // while the list or a level's start is asked for

private:
    void onList(const net::ServerMessage &message);
    void onStart(const net::ServerMessage &message);
    void toast(const QString &text);

    net::ServerMessageEvent::Subscription responseSubscription_;
    bool starting_ = false;
    int startingNumber_ = 0;
};

} // namespace pavonex::levels
