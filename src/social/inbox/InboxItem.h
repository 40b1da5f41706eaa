#pragma once

// The inbox of the lobby: the login's system messages as rows with a read mark, one message's
// full text, and the ids of the messages read on this device (kept in "MessageRead"), from which
// the bottom bar counts the unread ones.

#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/UserRecords.h"
#endif
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

namespace pavonex::inbox {

// One message row: a read toggle that can be pressed only while the message is unread, its
// picture, the title and a preview.
class InboxItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ToggleElement *readToggle MEMBER readToggle CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *toggleImage MEMBER toggleImage CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *title MEMBER title CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *sender MEMBER sender CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnView MEMBER btnView CONSTANT)
public:
    static constexpr int kPreviewLength = 45;
    static inline const QString readSprite = QStringLiteral("inbox/read");
    static inline const QString unReadSprite = QStringLiteral("inbox/unread");

    explicit InboxItem(ui::UiElement *parent = nullptr);

    const net::DomainSystemNews &domainSystemNews() const { return news_; }
    void setDomainSystemNews(const net::DomainSystemNews &news);

    void OnToggleValueChange();
    void OnBtnViewClicked();

    ui::ToggleElement *const readToggle;
    ui::ImageElement *const toggleImage;
    ui::TextElement *const title;
    ui::TextElement *const sender;
    ui::ButtonElement *const btnView;

signals:
    void OnBtnViewClickEvent(const pavonex::net::DomainSystemNews &news);
    // A message was marked read: the bottom bar recounts.
    void markedRead();

private:
    void showRead();
    net::DomainSystemNews news_;
};

class MessagePopup : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ListElement *content MEMBER content CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *detailPanel MEMBER detailPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *detailTitle MEMBER detailTitle CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *detailText MEMBER detailText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCloseDetail MEMBER btnCloseDetail CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *emptyText MEMBER emptyText CONSTANT)
public:
    explicit MessagePopup(ui::UiElement *parent = nullptr);

    bool isInit = false;

    void OnBtnViewClick(const net::DomainSystemNews &news);
    void OnBtnCloseMsgDetail();
    void OnBtnBackClicked();

    ui::ListElement *const content;
    ui::UiElement *const detailPanel;
    ui::TextElement *const detailTitle;
    ui::TextElement *const detailText;
    ui::ButtonElement *const btnCloseDetail;
    ui::ButtonElement *const btnBack;
    ui::TextElement *const emptyText;

signals:
    void markedRead();

private:
    void build();
};

} // namespace pavonex::inbox
