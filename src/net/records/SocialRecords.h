#pragma once

// Records of friends, challenges, leaderboards, the shop, store purchases and the lucky wheel.

#include "net/records/DateTime.h"
#include "net/records/RecordFields.h"
#include "net/records/UserRecords.h"
#include "net/records/WireConstants.h"

#include <cstdint>
#include <utility>

namespace pavonex::net {

struct DomainFriend
{
    std::int64_t FriendId = 0;
    std::uint8_t Status = 0; // FriendStatus
    Text FriendName;
    std::int64_t FriendGold = 0;
    std::int64_t FriendGem = 0;
    std::int32_t FriendAvatar = 0;
    PlayerStatus OnlineStatus = PlayerStatus::Waiting;
    std::int64_t StatusMatchId = 0;
    Text StatusMatchPlayer1;
    Text StatusMatchPlayer2;
    DomainFriend() = default;
    DomainFriend(std::int64_t friendId, std::uint8_t status, Text friendName, std::int64_t friendGold,
                 std::int64_t friendGem, std::int32_t friendAvatar)
        : FriendId(friendId), Status(status), FriendName(std::move(friendName)), FriendGold(friendGold),
          FriendGem(friendGem), FriendAvatar(friendAvatar)
    {}
    PAVONEX_RECORD(DomainFriend, FriendId, Status, FriendName, FriendGold, FriendGem, FriendAvatar,
                   OnlineStatus, StatusMatchId, StatusMatchPlayer1, StatusMatchPlayer2)
};

// Answer to "LIST_FRIENDS".
struct ListFriendData
{
    Array<DomainFriend> Friends;
    PAVONEX_RECORD(ListFriendData, Friends)
};

// Answer to "SEARCH_USER".
struct SearchUserData
{
    Array<DomainUser> Users;
    PAVONEX_RECORD(SearchUserData, Users)
};

// Sent with "ADD_FRIEND": the name of the user asked.
struct AddFriendRequestData
{
    net::Text Text;
    AddFriendRequestData() = default;
    explicit AddFriendRequestData(net::Text text) : Text(std::move(text)) {}
    PAVONEX_RECORD(AddFriendRequestData, Text)
};

// Sent with "ACCEPT_FRIEND"; Accept false rejects.
struct AcceptFriendData
{
    std::int64_t FriendId = 0;
    bool Accept = false;
    AcceptFriendData() = default;
    AcceptFriendData(std::int64_t friendId, bool accept) : FriendId(friendId), Accept(accept) {}
    PAVONEX_RECORD(AcceptFriendData, FriendId, Accept)
};

// Sent with "REQUEST_FRIENDLY_MATCH".
struct RequestMatchData
{
    std::int64_t FriendId = 0;
    std::uint8_t GameType = 0;
    std::uint8_t TimeType = 0;
    PAVONEX_RECORD(RequestMatchData, FriendId, GameType, TimeType)
};

// "NOTIFY_REQUEST_MATCH": a friend's challenge.
struct NotifyRequestMatchData
{
    Nested<DomainFriend> Friend; // the challenger
    std::uint8_t GameType = 0;
    std::uint8_t TimeType = 0;
    PAVONEX_RECORD(NotifyRequestMatchData, Friend, GameType, TimeType)
};

// Sent with "ACCEPT_FRIENDLY_MATCH"; game and stake copied from the challenge.
struct AcceptFriendlyMatchData
{
    std::int64_t FriendId = 0;
    bool Accept = false;
    std::uint8_t GameType = 0;
    std::uint8_t TimeType = 0;
    PAVONEX_RECORD(AcceptFriendlyMatchData, FriendId, Accept, GameType, TimeType)
};

// Sent with "GET_LEADERBOARD".
struct GetListMessageData
{
    std::uint8_t Type = 0; // LeaderboardTypes
    std::int32_t Page = 0;
    std::int32_t ItemPerPage = 0;
    GetListMessageData() = default;
    GetListMessageData(std::uint8_t type, std::int32_t page, std::int32_t itemPerPage)
        : Type(type), Page(page), ItemPerPage(itemPerPage)
    {}
    PAVONEX_RECORD(GetListMessageData, Type, Page, ItemPerPage)
};

// Answer to "GET_LEADERBOARD".
struct GetLeaderboardData
{
    std::uint8_t Type = 0;
    std::int32_t Page = 0;
    std::int32_t ItemPerPage = 0;
    Array<SimpleDomainUser> List;
    PAVONEX_RECORD(GetLeaderboardData, Type, Page, ItemPerPage, List)
};

// Sent with "IAP_IOS".
struct IosIapData
{
    Text ProductId;
    Text Receipt; // the store receipt
    IosIapData() = default;
    IosIapData(Text productId, Text receipt) : ProductId(std::move(productId)), Receipt(std::move(receipt)) {}
    PAVONEX_RECORD(IosIapData, ProductId, Receipt)
};

// Sent with "XPOINT_EXCHANGE2".
struct XpointExchangeData
{
    std::int32_t ProductIdx = 0; // 0-based position in ClientConfig::ExchangePrices
    Text Hash;                   // the stored "PlxHash"
    XpointExchangeData() = default;
    XpointExchangeData(std::int32_t productIdx, Text hash) : ProductIdx(productIdx), Hash(std::move(hash)) {}
    PAVONEX_RECORD(XpointExchangeData, ProductIdx, Hash)
};

// Answer to "RENT_ITEM".
struct RentItemData
{
    std::int32_t ItemId = 0;
    DateTime ExpiredTime;
    PAVONEX_RECORD(RentItemData, ItemId, ExpiredTime)
};

// Answer to "PLAY_WHEEL", also carried by its "INVALID" result.
struct PlayWheelData
{
    std::int32_t Mode = 0; // the wheel mode the server expects
    std::int64_t HistoryId = 0;
    std::int64_t Gold = 0; // gold balance after the spin
    Text Prize;            // a PrizeName value
    // Our own: the spins left that cost nothing (the day's free spins and extra turns won); -1 from a
    // server that does not tell.
    std::int32_t FreeLeft = -1;
    PAVONEX_RECORD(PlayWheelData, Mode, HistoryId, Gold, Prize, FreeLeft)
};

// Our own: the answer to "CLAIM_RELIEF", the daily gold for a player who cannot pay the smallest stake.
struct ReliefData
{
    std::int64_t Gold = 0; // gold granted
    std::int32_t Left = 0; // claims left today
    PAVONEX_RECORD(ReliefData, Gold, Left)
};

} // namespace pavonex::net
