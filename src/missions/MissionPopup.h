#pragma once

// The daily missions panel of the lobby ("MissionPopup"), offered when the server says
// ClientConfig.Missions: today's missions one under the other, each with its title, a progress bar,
// the gold it pays and a claim button ("NHẬN", "ĐÃ NHẬN" after). The server counts the progress and
// pays; the panel asks for the list when it opens, redraws on every list the server pushes, and sends
// a claim for a tapped button of a mission done (once, until the answer). The button of a mission not
// done yet is dimmed but answers a tap with what is left to do, so a player who tries it learns why
// nothing is paid. The balance on the info bar follows the server's gold push.

// Qt first: the moc, reading this header as C++17, then skips the C++20 parts of the records.
#include <QObject>

#include "net/link/ServerMessageEvent.h"
#include "net/records/Records.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

#include <QString>

#include <optional>

namespace pavonex::missions {

// The texts of the panel's answers.
struct MissionTexts
{
    static inline const QString Title = QStringLiteral("NHIỆM VỤ HẰNG NGÀY");
    static inline const QString Resets = QStringLiteral("Nhiệm vụ mới mỗi ngày lúc 0 giờ");
    static inline const QString Claim = QStringLiteral("NHẬN");
    static inline const QString Claimed = QStringLiteral("ĐÃ NHẬN");
    static inline const QString NotDone = QStringLiteral("Nhiệm vụ chưa hoàn thành !");
    static inline const QString AlreadyClaimed = QStringLiteral("Bạn đã nhận thưởng nhiệm vụ này rồi !");
    static inline const QString Empty = QStringLiteral("Đang tải nhiệm vụ...");
    // "Bạn đã nhận được 1.500 HUY CHƯƠNG !"
    static QString Paid(std::int64_t gold);
    // What a mission not done yet still asks for: "Còn 2 ván nữa là xong nhiệm vụ !"
    static QString Left(const net::DomainMission &mission);
};

// One mission's row.
class MissionItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(QString rewardText READ rewardText NOTIFY changed)
    Q_PROPERTY(QString claimLabel READ claimLabel NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(bool claimed READ claimed NOTIFY changed)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClaim MEMBER btnClaim CONSTANT)
public:
    explicit MissionItem(ui::UiElement *parent);
    void SetMission(const net::DomainMission &mission);
    const net::DomainMission &mission() const { return m_mission; }

    QString title() const;
    QString progressText() const;
    qreal progress() const;
    QString rewardText() const;
    QString claimLabel() const;
    bool done() const { return m_mission.Progress >= m_mission.Target; }
    bool claimed() const { return m_mission.Claimed; }

    ui::ButtonElement *const btnClaim;

signals:
    void changed();
    void claimClicked(std::int64_t missionId);

private:
    net::DomainMission m_mission;
};

class MissionPopup : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ListElement *missionList MEMBER missionList CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString resetsText READ resetsText CONSTANT)
public:
    explicit MissionPopup(ui::UiElement *parent);
    ~MissionPopup() override;

    // Redraws the rows from a list of the server's.
    void ShowMissions(const net::ListMissionsData &list);
    void OnServerResponse(const net::ServerMessage &message);
    void OnServerNotify(const net::ServerMessage &message);

    QString title() const { return MissionTexts::Title; }
    QString resetsText() const { return MissionTexts::Resets; }

    ui::ListElement *const missionList;
    ui::ButtonElement *const btnClose;
    ui::TextElement *const emptyText;

private:
    void becameVisible();
    void becameHidden();
    void claim(std::int64_t missionId);
    MissionItem *rowOf(std::int64_t missionId) const;
    void toast(const QString &text);

    std::optional<std::int64_t> m_claiming; // the mission whose claim awaits its answer
    net::ServerMessageEvent::Subscription m_responses;
    net::ServerMessageEvent::Subscription m_notifies;
};

} // namespace pavonex::missions
