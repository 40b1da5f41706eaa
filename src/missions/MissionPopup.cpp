/*
 * Shows the daily missions and carries a claim from the tap to the server's answer. Being shown
 * subscribes to the server and asks for the list; being hidden drops the subscriptions and the
 * pending claim. Lists, asked for or pushed, go through ShowMissions, which updates the rows in
 * place or rebuilds them. A row's tap reaches claim() by a signal with the mission's id, and
 * m_claiming lets one claim run at a time until OnServerResponse clears it. Progress and payment
 * are the server's: the rows show what it last sent.
 */
#include "missions/MissionPopup.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "platform/log/LogCategories.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace pavonex::missions {

using net::OperationCode;
using net::ResultCode;

namespace {
// The lobby's general error text.
const QString kGeneralError = QStringLiteral("Có lỗi xảy \u001d\u001dra, vui lòng thử lại sau !");

// What one step of a mission's count is, by the mission's kind; a kind this client does not know
// counts in "lần" (times), which reads right for any of them.
QString stepWord(const std::string &kind)
{
    // Matched by prefix, first hit wins: a kind that begins with "win_" counts in "ván", whatever
    // follows the underscore.
    static const std::pair<std::string_view, const char16_t *> words[] = {
        {"play_", u"ván"},           {"win_", u"ván"}, {"clear_level", u"ải"}, {"spin_wheel", u"lượt quay"},
        {"send_emoji", u"biểu cảm"},
    };
    for (const auto &[prefix, word] : words)
        if (kind.starts_with(prefix))
            return QString::fromUtf16(word);
    return QStringLiteral("lần");
}
} // namespace

QString MissionTexts::Paid(std::int64_t gold)
{
    return QStringLiteral("Bạn đã nhận được %1 HUY CHƯƠNG !").arg(format::Utils::Grouped(gold));
}

QString MissionTexts::Left(const net::DomainMission &mission)
{
    // Progress below zero counts as none, and the result is at least 1. Target 3 with progress 1
    // leaves 2; with progress 5 the difference is -2 and the text says 1.
    const std::int32_t left = std::max(1, mission.Target - std::max(0, mission.Progress));
    return QStringLiteral("Còn %1 %2 nữa là xong nhiệm vụ !")
        .arg(left)
        .arg(stepWord(mission.Kind.value_or(std::string())));
}

MissionItem::MissionItem(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("mission")),
      btnClaim(new ui::ButtonElement(this, QStringLiteral("btnClaim")))
{
    // The id is read at the tap, not when the row is built, so a row given another mission sends
    // the right one.
    connect(btnClaim, &ui::ButtonElement::clicked, this, [this] { emit claimClicked(m_mission.Id); });
}

void MissionItem::SetMission(const net::DomainMission &mission)
{
    // Stored first, because claimed() below reads it. The single changed() at the end refreshes
    // all the bound properties together.
    m_mission = mission;
    // Not done yet still takes a tap: the panel answers it with what is left.
    btnClaim->setInteractable(!claimed());
    emit changed();
}

QString MissionItem::title() const
{
    return QString::fromStdString(m_mission.Title.value_or(std::string()));
}

QString MissionItem::progressText() const
{
    // At least 1, so a target of zero cannot give "0/0" here or a division by zero in progress().
    // Progress 7 of 5 reads "5/5".
    const std::int32_t target = std::max<std::int32_t>(1, m_mission.Target);
    return QStringLiteral("%1/%2").arg(std::clamp(m_mission.Progress, 0, target)).arg(target);
}

qreal MissionItem::progress() const
{
    const std::int32_t target = std::max<std::int32_t>(1, m_mission.Target);
    // In the range 0 to 1 for the bar. The conversion comes before the division, so 1 of 4 gives
    // 0.25 and not 0.
    return qreal(std::clamp(m_mission.Progress, 0, target)) / target;
}

QString MissionItem::rewardText() const
{
    return QStringLiteral("+%1").arg(format::Utils::Grouped(m_mission.Reward));
}

QString MissionItem::claimLabel() const
{
    return claimed() ? MissionTexts::Claimed : MissionTexts::Claim;
}

MissionPopup::MissionPopup(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("missionPopup")),
      missionList(new ui::ListElement(this, QStringLiteral("missionList"))),
      btnClose(new ui::ButtonElement(this, QStringLiteral("btnClose"))),
      emptyText(new ui::TextElement(this, QStringLiteral("emptyText")))
{
    fillParent();
    missionList->setTemplate<MissionItem>();
    // Set once; ShowMissions just switches whether it is seen.
    emptyText->setText(MissionTexts::Empty);
    // Only hides the popup; the cleanup follows from becameInactive.
    connect(btnClose, &ui::ButtonElement::clicked, this, [this] { setActive(false); });
    connect(this, &ui::UiElement::becameActive, this, [this] { becameVisible(); });
    connect(this, &ui::UiElement::becameInactive, this, [this] { becameHidden(); });
}

MissionPopup::~MissionPopup() = default;

void MissionPopup::becameVisible()
{
    net::SignalRController *link = net::SignalRController::Instance();
    if (!link)
        return;
    // Both subscriptions stand before the list is asked for, so its answer finds a listener.
    m_responses = net::ServerMessageEvent::Subscription(
        link->OnServerResponse, [this](const net::ServerMessage &message) { OnServerResponse(message); });
    m_notifies = net::ServerMessageEvent::Subscription(
        link->OnServerNotify, [this](const net::ServerMessage &message) { OnServerNotify(message); });
    link->ListMissions();
}

void MissionPopup::becameHidden()
{
    m_responses.reset();
    m_notifies.reset();
    // The answer to a running claim is no longer heard once the popup is hidden. Left set, it
    // would make claim() turn down each tap after the next opening.
    m_claiming.reset();
}

// Null when the mission is not in the list now, as after a push with other missions; callers check
// for it.
MissionItem *MissionPopup::rowOf(std::int64_t missionId) const
{
    for (ui::UiElement *item : missionList->items())
        if (auto *row = qobject_cast<MissionItem *>(item); row && row->mission().Id == missionId)
            return row;
    return nullptr;
}

void MissionPopup::ShowMissions(const net::ListMissionsData &list)
{
    // A list without the field counts as an empty one.
    const std::vector<net::DomainMission> missions =
        list.Missions.value_or(std::vector<net::DomainMission>());
    // The same missions in the same order (a push of progress): the rows change in place.
    bool same = int(missions.size()) == missionList->count();
    // Runs only when the counts agree, so the index fits both lists, and stops at the first
    // difference. Rows 1, 2, 3 against a list 2, 1, 3 are rebuilt; the same ids in the same order
    // are kept.
    for (int i = 0; same && i < missionList->count(); ++i)
        same =
            qobject_cast<MissionItem *>(missionList->itemAt(i))->mission().Id == missions[std::size_t(i)].Id;
    if (!same) {
        missionList->clear();
        for (std::size_t i = 0; i < missions.size(); ++i)
            if (MissionItem *row = missionList->addItem<MissionItem>()) {
                row->setObjectName(QStringLiteral("mission %1").arg(i));
                // Connected only where a row is created. Rows that stay keep their one connection,
                // so a tap is reported once.
                connect(row, &MissionItem::claimClicked, this, &MissionPopup::claim);
            }
    }
    for (std::size_t i = 0; i < missions.size(); ++i)
        qobject_cast<MissionItem *>(missionList->itemAt(int(i)))->SetMission(missions[i]);
    // SetMission has just made each unclaimed button tappable again, so the one whose claim is
    // still running is switched off once more.
    if (m_claiming)
        if (MissionItem *row = rowOf(*m_claiming))
            row->btnClaim->setInteractable(false);
    emptyText->setActive(missions.empty());
}

void MissionPopup::claim(std::int64_t missionId)
{
    net::SignalRController *link = net::SignalRController::Instance();
    MissionItem *row = rowOf(missionId);
    // One claim at a time for the whole panel: while one waits for its answer, taps on the other
    // rows are ignored as well.
    if (!link || !row || m_claiming || row->claimed())
        return;
    // Decided from the last list received, without asking the server.
    if (!row->done()) {
        toast(MissionTexts::Left(row->mission()));
        return;
    }
    m_claiming = missionId;
    row->btnClaim->setInteractable(false);
    link->ClaimMission(net::IntegerMessageData(missionId));
}

void MissionPopup::toast(const QString &text)
{
    popups::Extension::ShowToast(parentElement() ? parentElement() : this, text);
}

void MissionPopup::OnServerResponse(const net::ServerMessage &message)
{
    const std::string operation = message.OperationCode.value_or(std::string());
    const std::string code = message.ErrorCode.value_or(std::string());
    if (operation == OperationCode::LIST_MISSIONS) {
        // A failed request leaves the rows as they are.
        if (code != ResultCode::SUCCESS)
            return;
        if (const auto list = net::readPayload<net::ListMissionsData>(message))
            ShowMissions(*list);
        else
            qCWarning(platform::lcLobby) << "LIST_MISSIONS: dropped a list that does not read";
        return;
    }
    if (operation != OperationCode::CLAIM_MISSION)
        return;
    // Cleared on any result, so the next claim can start. The old value tells whether this panel
    // was waiting, and on failure that decides whether the list is asked for again; its SetMission
    // calls then set the buttons.
    const std::optional<std::int64_t> claimed = std::exchange(m_claiming, std::nullopt);
    if (code == ResultCode::SUCCESS) {
        const auto data = net::readPayload<net::ClaimMissionData>(message);
        if (data && data->Mission) {
            // The row may have gone with a newer list; the toast about the payment appears all the
            // same.
            if (MissionItem *row = rowOf(data->Mission->Id))
                row->SetMission(*data->Mission);
            toast(MissionTexts::Paid(data->Mission->Reward));
        }
        return;
    }
    if (code == ResultCode::INVALID)
        toast(MissionTexts::NotDone);
    else if (code == ResultCode::ALREADY_DID)
        toast(MissionTexts::AlreadyClaimed);
    else
        toast(kGeneralError);
    // What the server holds now decides the buttons again.
    if (claimed)
        if (net::SignalRController *link = net::SignalRController::Instance())
            link->ListMissions();
}

// A push does not end a running claim: m_claiming stays, and ShowMissions keeps that button off.
// One that does not read is dropped and the rows stand.
void MissionPopup::OnServerNotify(const net::ServerMessage &message)
{
    if (message.OperationCode.value_or(std::string()) != OperationCode::NOTIFY_MISSIONS)
        return;
    if (const auto list = net::readPayload<net::ListMissionsData>(message))
        ShowMissions(*list);
}

} // namespace pavonex::missions
