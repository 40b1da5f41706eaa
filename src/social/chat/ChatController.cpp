/*
 * Turns clicks into chat indexes for the server and draws the indexes that come back. Indexes 0 to
 * 9 are phrases and 100 to 118 are emoji. A phrase is first chosen and then sent with btnSend,
 * while an emoji button sends at once. Received indexes enter through the two Binding methods, one
 * for the history and one for the bubbles, and both end in drawReceived, which picks text or
 * picture and lets the item lay itself out.
 */
#include "social/chat/ChatController.h"

#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/LogCategories.h"

#include <QPointer>

#include <cmath>

namespace pavonex::social {

namespace {
// Set by the newest controller and cleared by QPointer when that controller is destroyed, so
// Instance() can return null.
QPointer<ChatController> liveChat;

// The position in this table is the index that is sent, so reordering it changes what other
// clients display. The constructor loop and GetChatString both count on ten entries.
const char *const kPhrases[] = {
    "Đánh đê bạn ơi!",
    "A! Con gà",
    "Mình xin chứ mình không cướp!",
    "Hay lắm bạn!",
    "Được đấy!",
    "Thua đi bạn ơi!",
    "Hòa nhé!",
    "Vui thôi đừng cáu nhé!",
    "Chơi hay nghỉ?",
    "Hết cờ rồi nghĩ làm cái gì!",
};
} // namespace

ChatIngameReceivedItem::ChatIngameReceivedItem(ui::UiElement *parent, CHAT_ITEM_TYPE kind)
    : ui::UiElement(parent), type(kind), text(new ui::TextElement(this, QStringLiteral("text"))),
      emoji(new ui::ImageElement(this, QStringLiteral("emoji"))),
      ownBg(new ui::ImageElement(this, QStringLiteral("ownBg"))),
      opponentBg(new ui::ImageElement(this, QStringLiteral("opponentBg")))
{
    setSize({TOTAL_WIDTH, kBubbleHeight});
    ownBg->setSize({TOTAL_WIDTH, kBubbleHeight});
    opponentBg->setSize({TOTAL_WIDTH, kBubbleHeight});
    emoji->setPosition({kEmojiX, 0});
    emoji->setSize({kBubbleHeight * 1.4, kBubbleHeight * 1.4});
}

// Both the text and the sprite are set whatever the kind, and only the matching one is made
// active. Sides are mirrored around the row's centre: the user's messages go right, the opponent's
// left.
void ChatIngameReceivedItem::SetItem(bool isOwner, bool isString, const QString &txt, const QString &sprite)
{
    isOwner_ = isOwner;
    text->setText(txt);
    text->setActive(isString);
    if (!sprite.isEmpty())
        emoji->setSource(sprite);
    emoji->setActive(!isString);
    ownBg->setActive(isOwner && isString);
    opponentBg->setActive(isString && !isOwner);
    if (isString) {
        // The width is estimated from the character count, not measured. Eight characters give 8 *
        // 18 + 100 = 244, and half the space left, (980 - 244) * 0.5 = 368, moves the bubble flush
        // with the right edge, or with the left at -368.
        const double width = double(txt.size()) * WIDTH_PER_CHARACTER + 100;
        for (ui::ImageElement *bg : {ownBg, opponentBg}) {
            bg->setSize({width, bg->size().height()});
            bg->setAnchoredPosition({(TOTAL_WIDTH - width) * (isOwner ? 0.5 : -0.5), 0});
        }
        text->setSize({width - 60, kBubbleHeight});
        // Both backgrounds were just given the same place, so ownBg's serves for the opponent's
        // text too.
        text->setAnchoredPosition(ownBg->anchoredPosition());
        text->setAlignment((isOwner ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    } else {
        // The absolute value makes the result independent of the side the emoji was on before: 400
        // for the user, -400 for the opponent.
        const double x = std::abs(emoji->position().x());
        emoji->setPosition({isOwner ? x : -x, 0});
    }
    // Bubbles beside the player panels use ownBg for both sides, overriding the choice above, and
    // start their own removal here.
    if (type == CHAT_ITEM_TYPE::OUT_LIST) {
        ownBg->setActive(isString);
        opponentBg->setActive(false);
        FadeOutChat();
    }
}

// Opacity falls by dt / TIME_TO_FADE each frame, clamped at 0, so the fade takes the same time at
// any frame rate. The removal delay is a separate literal 1, which has to match TIME_TO_FADE if
// that changes.
void ChatIngameReceivedItem::FadeOutChat()
{
    platform::ClockScope &scope = clockScope();
    scope.after(1, [this, &scope] {
        fading_ = true;
        scope.addFrameCallback(
            [this](double dt) { setOpacity(std::max(0.0, opacity() - dt / TIME_TO_FADE)); });
        scope.after(1, [this] { destroy(); });
    });
}

ChatController::ChatController(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("chat")),
      chatPanel(new ui::UiElement(this, QStringLiteral("chatPanel"))),
      chooseItemPanel(new ui::UiElement(chatPanel, QStringLiteral("chooseItemPanel"))),
      emojiPanel(new ui::UiElement(chooseItemPanel, QStringLiteral("emojiPanel"))),
      phrasePanel(new ui::UiElement(chooseItemPanel, QStringLiteral("phrasePanel"))),
      history(new ui::ListElement(chatPanel, QStringLiteral("history"))),
      ownAnchor(new ui::UiElement(this, QStringLiteral("ownAnchor"))),
      opponentAnchor(new ui::UiElement(this, QStringLiteral("opponentAnchor"))),
      btnSend(new ui::ButtonElement(phrasePanel, QStringLiteral("btnSend"))),
      btnClose(new ui::ButtonElement(chatPanel, QStringLiteral("btnClose"))),
      btnEmojiTab(new ui::ButtonElement(chooseItemPanel, QStringLiteral("btnEmojiTab"))),
      btnPhraseTab(new ui::ButtonElement(chooseItemPanel, QStringLiteral("btnPhraseTab")))
{
    liveChat = this;
    history->setTemplate([](ui::UiElement *parent) -> ui::UiElement * {
        return new ChatIngameReceivedItem(parent, ChatIngameReceivedItem::CHAT_ITEM_TYPE::IN_LIST);
    });
    for (int i = 0; i < 10; ++i) {
        auto *entry = new ui::ToggleElement(phrasePanel, QStringLiteral("phrase %1").arg(i));
        connect(entry, &ui::ButtonElement::clicked, this, [this, i] { ChoosePhrase(i); });
        // An entry shown again (the panel reopened) starts without its old highlight.
        connect(entry, &ui::UiElement::becameActive, entry, [entry] { entry->setIsOn(false); });
        phraseEntries.append(entry);
        phrases_.append(entry);
    }
    for (int i = 0; i < kEmojiCount; ++i) {
        auto *button = new ui::ButtonElement(emojiPanel, QStringLiteral("emoji %1").arg(i));
        // Emoji codes start at 100, clear of the phrase range; button 5 sends 105.
        connect(button, &ui::ButtonElement::clicked, this, [this, i] { SendChatMessageOrEmoji(100 + i); });
        emojiButtons.append(button);
        emojis_.append(button);
    }
    connect(btnSend, &ui::ButtonElement::clicked, this, &ChatController::OnClickSendChatButton);
    connect(btnClose, &ui::ButtonElement::clicked, this, &ChatController::OnClickCloseChatPanel);
    connect(btnEmojiTab, &ui::ButtonElement::clicked, this, &ChatController::OnClickOpenEmojiPanel);
    connect(btnPhraseTab, &ui::ButtonElement::clicked, this, &ChatController::OnClickOpenChooseChatPanel);
    chatPanel->setActive(false);
    chooseItemPanel->setActive(false);
    // Puts the two tabs into a consistent state, with the emoji tab showing. OpenChatPanel does
    // not touch the tabs, so the panel reopens on the one used last.
    OnClickOpenEmojiPanel();
}

ChatController::~ChatController() = default;

ChatController *ChatController::Instance()
{
    return liveChat.data();
}

QString ChatController::GetChatString(int index)
{
    if (index < 0 || index > 9)
        return QStringLiteral("KO RA DUOC GI !");
    return QString::fromUtf8(kPhrases[index]);
}

void ChatController::setCurrent(int index)
{
    if (currentMessageIndex == index)
        return;
    currentMessageIndex = index;
    emit currentMessageIndexChanged();
}

void ChatController::clearHighlights()
{
    for (ui::ToggleElement *entry : phraseEntries)
        entry->setIsOn(false);
}

void ChatController::OpenChatPanel()
{
    chatPanel->setActive(true);
    chooseItemPanel->setActive(true);
}

void ChatController::OnClickCloseChatPanel()
{
    chatPanel->setActive(false);
    chooseItemPanel->setActive(false);
}

void ChatController::OnClickOpenEmojiPanel()
{
    emojiPanel->setActive(true);
    phrasePanel->setActive(false);
    // -1 means that no phrase is chosen, which turns btnSend into a no-op.
    setCurrent(-1);
}

void ChatController::OnClickOpenChooseChatPanel()
{
    emojiPanel->setActive(false);
    phrasePanel->setActive(true);
    setCurrent(-1);
    clearHighlights();
}

// Clears before setting, so at most one entry is highlighted.
void ChatController::ChoosePhrase(int index)
{
    clearHighlights();
    if (index >= 0 && index < phraseEntries.size())
        phraseEntries[index]->setIsOn(true);
    setCurrent(index);
}

void ChatController::OnClickSendChatButton()
{
    // Lets only phrase indexes through: -1 is dropped, and emoji never pass this way.
    if (currentMessageIndex >= 0 && currentMessageIndex <= 99)
        SendChatMessageOrEmoji(currentMessageIndex);
}

// Without a link object the message is dropped silently.
void ChatController::SendChatMessageOrEmoji(int index)
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->SendEmojiAndMessage(net::IntegerMessageData(index));
}

void ChatController::BindingEmojiAndMessageInGame(bool isOwner, int index)
{
    auto *item = history->addItem<ChatIngameReceivedItem>();
    if (!item)
        return;
    item->type = ChatIngameReceivedItem::CHAT_ITEM_TYPE::IN_LIST;
    // The new row is already counted, so the first one is named "message 0".
    item->setObjectName(QStringLiteral("message %1").arg(history->count() - 1));
    drawReceived(item, isOwner, index);
}

void ChatController::BindingEmojiAndMessageOutGame(bool isOwner, int index)
{
    ui::UiElement *anchor = isOwner ? ownAnchor : opponentAnchor;
    ui::ObjectListModel &bubbles = isOwner ? ownBubbles_ : opponentBubbles_;
    // Removes the bubble still standing on that side, so a quick second message replaces the first
    // instead of covering it.
    if (!anchor->childElements().isEmpty())
        anchor->childElements().constFirst()->destroy();
    auto *item = new ChatIngameReceivedItem(anchor, ChatIngameReceivedItem::CHAT_ITEM_TYPE::OUT_LIST);
    item->setObjectName(QStringLiteral("bubble"));
    bubbles.append(item);
    drawReceived(item, isOwner, index);
}

void ChatController::drawReceived(ChatIngameReceivedItem *item, bool isOwner, int index)
{
    // Compared before any arithmetic on the index: the server may send any 32-bit value.
    if (index < 0 || index >= 100 + kEmojiCount)
        qCWarning(platform::lcSocial)
            << "a chat message index" << index << "names no phrase or emoji: drawn as the fallback phrase";
    // Index 105 draws "emoji/5". Index 42 draws the fallback phrase without a log line, because it
    // lies in the phrase range. The subtraction happens only once the index is known to be an
    // emoji; otherwise picture 0 is passed and stays hidden.
    const bool emoji = index >= 100 && index < 100 + kEmojiCount;
    item->SetItem(isOwner, !emoji, GetChatString(index), EmojiSprite(emoji ? index - 100 : 0));
}

} // namespace pavonex::social
