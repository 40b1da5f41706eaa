#pragma once

// In-match chat: ten canned phrases and a set of emoji, each one small index. Sending draws
// nothing; every client draws what the server relays ("NOTIFY_EMOJI"), twice: in the panel's
// history and as a short-lived bubble beside the sender's player panel (1 s shown, then a 1 s
// fade, on the frame clock). No free text is ever typed or sent.

#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

namespace pavonex::social {

// One drawn message: in the history (IN_LIST) or beside a player panel (OUT_LIST).
class ChatIngameReceivedItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *text MEMBER text CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *emoji MEMBER emoji CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *ownBg MEMBER ownBg CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *opponentBg MEMBER opponentBg CONSTANT)
    Q_PROPERTY(bool isOwner READ isOwner CONSTANT)
public:
    enum class CHAT_ITEM_TYPE { IN_LIST = 0, OUT_LIST = 1 };
    static constexpr double TOTAL_WIDTH = 980;
    static constexpr double WIDTH_PER_CHARACTER = 18;
    static constexpr double TIME_TO_FADE = 1;
    static constexpr double kBubbleHeight = 110;
    static constexpr double kEmojiX = 400; // the emoji's place in the template, from the row's centre

    explicit ChatIngameReceivedItem(ui::UiElement *parent, CHAT_ITEM_TYPE type = CHAT_ITEM_TYPE::IN_LIST);

    void SetItem(bool isOwner, bool isString, const QString &txt, const QString &sprite);
    bool isOwner() const { return isOwner_; }
    bool fading() const { return fading_; }
    CHAT_ITEM_TYPE type = CHAT_ITEM_TYPE::IN_LIST;

    ui::TextElement *const text;
    ui::ImageElement *const emoji;
    ui::ImageElement *const ownBg;
    ui::ImageElement *const opponentBg;

private:
    void FadeOutChat();

    bool isOwner_ = false;
    bool fading_ = false;
};

class ChatController : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::UiElement *chatPanel MEMBER chatPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *chooseItemPanel MEMBER chooseItemPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *emojiPanel MEMBER emojiPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *phrasePanel MEMBER phrasePanel CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *history MEMBER history CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *ownAnchor MEMBER ownAnchor CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *opponentAnchor MEMBER opponentAnchor CONSTANT)
    Q_PROPERTY(QObject *ownBubbles READ ownBubbles CONSTANT)
    Q_PROPERTY(QObject *opponentBubbles READ opponentBubbles CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSend MEMBER btnSend CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnEmojiTab MEMBER btnEmojiTab CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPhraseTab MEMBER btnPhraseTab CONSTANT)
    Q_PROPERTY(QObject *phrases READ phrasesModel CONSTANT)
    Q_PROPERTY(QObject *emojis READ emojisModel CONSTANT)
    Q_PROPERTY(int currentMessageIndex READ currentMessageIndexValue NOTIFY currentMessageIndexChanged)
public:
    static constexpr int kEmojiCount = 19;

    explicit ChatController(ui::UiElement *parent);
    ~ChatController() override;

    static ChatController *Instance();
    // The canned phrase of an index; "KO RA DUOC GI !" outside 0..9.
    static QString GetChatString(int index);
    static QString EmojiSprite(int number) { return QStringLiteral("emoji/%1").arg(number); }

    void OpenChatPanel();
    Q_INVOKABLE void OnClickCloseChatPanel();
    Q_INVOKABLE QString phraseText(int index) const { return GetChatString(index); }
    void OnClickOpenEmojiPanel();
    void OnClickOpenChooseChatPanel();
    void OnClickSendChatButton();
    void SendChatMessageOrEmoji(int index);
    void ChoosePhrase(int index);
    void BindingEmojiAndMessageInGame(bool isOwner, int index);
    void BindingEmojiAndMessageOutGame(bool isOwner, int index);

    int currentMessageIndex = -1;
    int currentMessageIndexValue() const { return currentMessageIndex; }

    ui::UiElement *const chatPanel;
    ui::UiElement *const chooseItemPanel;
    ui::UiElement *const emojiPanel;
    ui::UiElement *const phrasePanel;
    ui::ListElement *const history;
    ui::UiElement *const ownAnchor;
    ui::UiElement *const opponentAnchor;
    ui::ButtonElement *const btnSend;
    ui::ButtonElement *const btnClose;
    ui::ButtonElement *const btnEmojiTab;
    ui::ButtonElement *const btnPhraseTab;
    QList<ui::ToggleElement *> phraseEntries; // highlight = isOn
    QList<ui::ButtonElement *> emojiButtons;

    ui::ObjectListModel *phrasesModel() { return &phrases_; }
    ui::ObjectListModel *emojisModel() { return &emojis_; }
    ui::ObjectListModel *ownBubbles() { return &ownBubbles_; }
    ui::ObjectListModel *opponentBubbles() { return &opponentBubbles_; }

signals:
    void currentMessageIndexChanged();

private:
    void setCurrent(int index);
    void clearHighlights();
    // Lays out a received message: a phrase below 100 (the fallback text outside 0..9), an emoji
    // picture from 100 on. An index that is neither (below 0, or past the last picture) comes from
    // outside and is drawn as the fallback phrase, with a log line.
    void drawReceived(ChatIngameReceivedItem *item, bool isOwner, int index);

    ui::ObjectListModel phrases_;
    ui::ObjectListModel emojis_;
    ui::ObjectListModel ownBubbles_;
    ui::ObjectListModel opponentBubbles_;
};

} // namespace pavonex::social
