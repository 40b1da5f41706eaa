/*
 * Fills the inbox from the system messages held by the SignalR link and records which ones were
 * read. Each row compares its message id with the list in GameStateManager, which all rows share,
 * and shows itself as read or unread. Pressing the toggle or the view button ends in the same
 * marking step, which adds the id to that list and emits markedRead; the popup passes this signal
 * on. The popup builds its rows once, on the first showing that finds messages, and shows one
 * message's full text in its detail panel.
 */
#include "social/inbox/InboxItem.h"

#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"

namespace pavonex::inbox {

namespace {

QString text(const net::Text &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// The stored list holds ids as decimal strings, so the number is converted before the lookup; id
// 12 is found as "12".
bool isRead(std::int32_t id)
{
    return net::GameStateManager::Instance().ListIdAlreadyRead().contains(QString::number(id));
}

} // namespace

InboxItem::InboxItem(ui::UiElement *parent)
    : ui::UiElement(parent), readToggle(new ui::ToggleElement(this, QStringLiteral("readToggle"))),
      toggleImage(new ui::ImageElement(readToggle, QStringLiteral("toggleImage"))),
      title(new ui::TextElement(this, QStringLiteral("title"))),
      sender(new ui::TextElement(this, QStringLiteral("sender"))),
      btnView(new ui::ButtonElement(this, QStringLiteral("btnView")))
{
    connect(readToggle, &ui::ToggleElement::isOnChanged, this, &InboxItem::OnToggleValueChange);
    connect(btnView, &ui::ButtonElement::clicked, this, &InboxItem::OnBtnViewClicked);
}

void InboxItem::setDomainSystemNews(const net::DomainSystemNews &news)
{
    // Kept first because both press handlers work from news_, not from the shown texts.
    news_ = news;
    setObjectName(QStringLiteral("message %1").arg(news.Id));
    const bool unread = !isRead(news.Id);
    readToggle->setInteractable(unread);
    toggleImage->setSource(unread ? unReadSprite : readSprite);
    title->setText(text(news.Title));
    const QString description = text(news.Description);
    // A description of exactly 45 characters is shown whole; one of 46 becomes its first 45 plus
    // "...", 48 in all. The full text stays in news_ for the detail panel.
    sender->setText(description.size() > kPreviewLength
                        ? description.left(kPreviewLength) + QStringLiteral("...")
                        : description);
}

void InboxItem::showRead()
{
    readToggle->setInteractable(false);
    toggleImage->setSource(readSprite);
}

void InboxItem::OnToggleValueChange()
{
    net::GameStateManager &state = net::GameStateManager::Instance();
    const QString id = QString::number(news_.Id);
    QStringList ids = state.ListIdAlreadyRead();
    // The check keeps an id from being listed twice, since viewing an already read message comes
    // through here too. In that case nothing is stored, but markedRead is still emitted.
    if (!ids.contains(id)) {
        ids.append(id);
        state.SetListIdAlreadyRead(ids);
    }
    showRead();
    emit markedRead();
}

void InboxItem::OnBtnViewClicked()
{
    // The listener gets the message before it is marked, so the detail panel is filled before the
    // unread count is redone.
    emit OnBtnViewClickEvent(news_);
    OnToggleValueChange();
}

MessagePopup::MessagePopup(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("messagePopup")),
      content(new ui::ListElement(this, QStringLiteral("content"))),
      detailPanel(new ui::UiElement(this, QStringLiteral("detailPanel"))),
      detailTitle(new ui::TextElement(detailPanel, QStringLiteral("detailTitle"))),
      detailText(new ui::TextElement(detailPanel, QStringLiteral("detailText"))),
      btnCloseDetail(new ui::ButtonElement(detailPanel, QStringLiteral("btnCloseDetail"))),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack"))),
      emptyText(new ui::TextElement(this, QStringLiteral("emptyText")))
{
    setActive(false);
    detailPanel->setActive(false);
    emptyText->setText(QStringLiteral("Chưa có thư nào"));
    content->setTemplate<InboxItem>();
    connect(this, &ui::UiElement::becameActive, this, &MessagePopup::build);
    connect(btnCloseDetail, &ui::ButtonElement::clicked, this, &MessagePopup::OnBtnCloseMsgDetail);
    connect(btnBack, &ui::ButtonElement::clicked, this, &MessagePopup::OnBtnBackClicked);
}

void MessagePopup::build()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // Runs on every showing. While there is no link or no message, isInit stays false, so the
    // empty text appears and the next showing tries again. Once rows exist, later showings only
    // keep the empty text hidden and add no duplicates.
    if (isInit || !link || link->DomainSystemNews.empty()) {
        emptyText->setActive(!isInit);
        return;
    }
    isInit = true;
    emptyText->setActive(false);
    for (const net::DomainSystemNews &news : link->DomainSystemNews) {
        auto *row = content->addItem<InboxItem>();
        row->setScale(1);
        row->setDomainSystemNews(news);
        connect(row, &InboxItem::OnBtnViewClickEvent, this, &MessagePopup::OnBtnViewClick);
        connect(row, &InboxItem::markedRead, this, &MessagePopup::markedRead);
    }
}

void MessagePopup::OnBtnViewClick(const net::DomainSystemNews &news)
{
    detailTitle->setText(text(news.Title));
    detailText->setText(text(news.Description));
    detailPanel->setActive(true);
}

void MessagePopup::OnBtnCloseMsgDetail()
{
    detailPanel->setActive(false);
}

void MessagePopup::OnBtnBackClicked()
{
    // Hiding leaves the rows and isInit in place for the next showing.
    setActive(false);
}

} // namespace pavonex::inbox
