#pragma once

// The signed-in user's records: the login answer and everything in it, profiles, and the identity
// server's answer.

#include "net/records/DateTime.h"
#include "net/records/MatchRecords.h"
#include "net/records/RecordFields.h"
#include "net/records/WireConstants.h"

#include <cstdint>

namespace pavonex::net {

struct DomainUser
{
    std::int64_t Id = 0;
    Text DisplayName;
    std::int64_t Gold = 0; // balance of "HUY CHƯƠNG"
    std::int64_t Gem = 0;
    std::int64_t Wheel = 0;
    std::int32_t AvatarId = 0;     // index into the avatar pictures
    std::int32_t BoardThemeId = 0; // 1 to 9; 0 for none
    Text Token;
    PlayerStatus Status = PlayerStatus::Waiting;
    std::int64_t Elo = 0;
    bool NewUser = false;
    PAVONEX_RECORD(DomainUser, Id, DisplayName, Gold, Gem, Wheel, AvatarId, BoardThemeId, Token, Status, Elo,
                   NewUser)
};

struct DomainUserStat
{
    std::int64_t HiElo = 0; // highest rating reached
    std::int32_t Win = 0;   // CoTuong results
    std::int32_t Lose = 0;
    std::int32_t Draw = 0;
    std::int32_t WinUp = 0; // CoUp results
    std::int32_t LoseUp = 0;
    std::int32_t DrawUp = 0;
    PAVONEX_RECORD(DomainUserStat, HiElo, Win, Lose, Draw, WinUp, LoseUp, DrawUp)
};

// A leaderboard row.
struct SimpleDomainUser
{
    std::int64_t Id = 0;
    Text DisplayName;
    std::int64_t Gold = 0;
    std::int64_t Elo = 0;
    PAVONEX_RECORD(SimpleDomainUser, Id, DisplayName, Gold, Elo)
};

struct OtherUserInfo
{
    std::int64_t FriendRequests = 0; // pending friend requests
    std::int64_t EloRanking = 0;
    std::int64_t GoldRanking = 0;
    PAVONEX_RECORD(OtherUserInfo, FriendRequests, EloRanking, GoldRanking)
};

// A lobby banner.
struct DomainNews
{
    Text Banner; // picture address
    Text Link;   // opened when the banner is tapped
    PAVONEX_RECORD(DomainNews, Banner, Link)
};

// An inbox message.
struct DomainSystemNews
{
    std::int32_t Id = 0;
    Text Title;
    Text Description;
    PAVONEX_RECORD(DomainSystemNews, Id, Title, Description)
};

// A rented board theme.
struct DomainUserItem
{
    std::int32_t ItemId = 0;
    DateTime ExpiredTime;
    DomainUserItem() = default;
    DomainUserItem(std::int32_t itemId, DateTime expiredTime) : ItemId(itemId), ExpiredTime(expiredTime) {}
    PAVONEX_RECORD(DomainUserItem, ItemId, ExpiredTime)
};

// One rental offer; three consecutive entries per board theme, one per rental length.
struct ItemPrice
{
    std::int32_t ItemId = 0;
    std::int32_t Price = 0;
    std::int32_t Day = 0;
    PAVONEX_RECORD(ItemPrice, ItemId, Price, Day)
};

// A partner-point exchange offer.
struct ExchangeXpItem
{
    std::int32_t Id = 0;
    std::int32_t XPoint = 0; // points paid
    std::int32_t Gold = 0;   // gold received
    std::int32_t Bonus = 0;  // extra gold
    PAVONEX_RECORD(ExchangeXpItem, Id, XPoint, Gold, Bonus)
};

// The server's switches; the defaults hold until the first login answer and for every key it leaves out.
struct ClientConfig
{
    std::int32_t WheelMode = 0;
    std::int32_t WheelPrice = 200;
    bool CTMode00 = true; // CoTuong stake levels open
    bool CTMode01 = true;
    bool CTMode02 = true;
    bool CTMode03 = true;
    bool CTMode04 = true;
    bool CUMode00 = true; // CoUp stake levels open
    bool CUMode01 = true;
    bool CUMode02 = true;
    bool CUMode03 = true;
    bool CUMode04 = true;
    bool isMaintenance = false;
    Text MaintenanceMessage = std::string();
    bool ShowMiniGame = true; // lucky wheel offered
    Array<ItemPrice> ItemPrices;
    bool IapOn = true; // store purchases offered
    Array<ExchangeXpItem> ExchangePrices;
    // Our own switches; their defaults are what a server without the feature means.
    std::int32_t WheelGemPrice = 0;  // gems a paid spin costs (in a mode paid in gems)
    std::int32_t WheelFreeLeft = -1; // the user's spins that cost nothing; -1: not told, nothing shown
    std::int64_t ReliefGold = 0;     // the daily relief ("CLAIM_RELIEF"); 0: not offered
    std::int64_t ReliefBelow = 0;    // the relief is for gold below this
    std::int32_t ReliefLeft = 0;     // the user's claims left today
    bool IsGuest = true;             // a play-now account with no identity linked (what logout warns of)
    // Gold paid for one gem by "EXCHANGE_GEM_TO_GOLD"; 0 when the server offers no such exchange.
    std::int64_t GemToGoldRate = 0;
    // The partner points of the identity account linked to the user; -1: not linked or not told.
    std::int64_t XPoints = -1;
    bool Levels = false;   // the endgame levels ("LEVEL_LIST", "LEVEL_START", ...)
    bool Missions = false; // the daily missions ("LIST_MISSIONS", "CLAIM_MISSION") offered
    bool Rematch = false;  // "REQUEST_REMATCH" and its answers are known
    PAVONEX_RECORD(ClientConfig, WheelMode, WheelPrice, CTMode00, CTMode01, CTMode02, CTMode03, CTMode04,
                   CUMode00, CUMode01, CUMode02, CUMode03, CUMode04, isMaintenance, MaintenanceMessage,
                   ShowMiniGame, ItemPrices, IapOn, ExchangePrices, WheelGemPrice, WheelFreeLeft, ReliefGold,
                   ReliefBelow, ReliefLeft, IsGuest, GemToGoldRate, XPoints, Levels, Missions, Rematch)
};

// The login answer ("NOTIFY_RETURN_TOKEN").
struct ReturnTokenData
{
    Nested<DomainUser> User;
    Array<DomainNews> News;
    Array<DomainSystemNews> SystemNews;
    Array<DomainUserItem> Items;
    Nested<DomainMatch> CurrentMatch; // the running match when the user is playing
    Nested<ClientConfig> Config;
    Nested<DomainUserStat> Stats;
    Nested<OtherUserInfo> OtherInfo;
    Text Token; // hub token for later "gtoken" logins
    Text PlxHash;
    PAVONEX_RECORD(ReturnTokenData, User, News, SystemNews, Items, CurrentMatch, Config, Stats, OtherInfo,
                   Token, PlxHash)
};

// "NOTIFY_UPDATE_PROFILE": replaces the three copies the link keeps.
struct NotifyUpdateProfile
{
    Nested<DomainUser> User;
    Nested<DomainUserStat> Stats;
    Nested<OtherUserInfo> OtherInfo;
    PAVONEX_RECORD(NotifyUpdateProfile, User, Stats, OtherInfo)
};

// Answer to "GET_USER_PROFILE".
struct GetUserInfoData
{
    Nested<DomainUser> User;
    Nested<DomainUserStat> Stats;
    PAVONEX_RECORD(GetUserInfoData, User, Stats)
};

// The identity server's answer (plain HTTP); its keys are lower-case.
struct XRegisterData
{
    Text status; // "success" when accepted
    std::int32_t error_code = 0;
    Text message;   // shown when not accepted
    Text user_hash; // the identity hash, stored as "PlxHash"
    PAVONEX_RECORD(XRegisterData, status, error_code, message, user_hash)
};

} // namespace pavonex::net
