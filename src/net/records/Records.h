/*
 * Gathers the record headers and keeps one list of their types as a macro that applies another
 * macro to each entry. RecordJson.cpp expands the list into explicit instantiations of the reader
 * and writer, and the code below expands it into a tuple type, so a single new entry reaches both.
 * The names are unqualified, so the list must be expanded where pavonex::net is in scope. List
 * each type once: a repeated entry would ask for the same explicit instantiation twice. The order
 * fixes the positions in WireRecords, and every line of the list except the last needs its
 * continuation backslash.
 */
#pragma once

// Every wire record, and the list of them that the JSON reader and writer are built for.

#include "net/records/Envelopes.h"
#include "net/records/LevelRecords.h"
#include "net/records/MatchRecords.h"
#include "net/records/MissionRecords.h"
#include "net/records/RematchRecords.h"
#include "net/records/SocialRecords.h"
#include "net/records/UserRecords.h"
#include "net/records/ValueRecords.h"
#include "net/records/WireConstants.h"

#include <tuple>

// Applies X to every record type. A record added to the headers above must be added here so that
// readRecord and writeRecord exist for it.
#define PAVONEX_WIRE_RECORDS(X)                                                                              \
    X(ClientRequest)                                                                                         \
    X(ServerMessage)                                                                                         \
    X(StringMessageData)                                                                                     \
    X(IntegerMessageData)                                                                                    \
    X(UpdateMoneyData)                                                                                       \
    X(ReturnTokenData)                                                                                       \
    X(DomainUser)                                                                                            \
    X(DomainUserStat)                                                                                        \
    X(SimpleDomainUser)                                                                                      \
    X(OtherUserInfo)                                                                                         \
    X(NotifyUpdateProfile)                                                                                   \
    X(GetUserInfoData)                                                                                       \
    X(DomainNews)                                                                                            \
    X(DomainSystemNews)                                                                                      \
    X(DomainUserItem)                                                                                        \
    X(ClientConfig)                                                                                          \
    X(ItemPrice)                                                                                             \
    X(ExchangeXpItem)                                                                                        \
    X(XRegisterData)                                                                                         \
    X(FindGameRequestData)                                                                                   \
    X(MatchmakingDoneData)                                                                                   \
    X(DomainMatch)                                                                                           \
    X(SimpleDomainMatch)                                                                                     \
    X(GetImportantGamesData)                                                                                 \
    X(BoardPosition)                                                                                         \
    X(ValidMoves)                                                                                            \
    X(ChessMoveRequestData)                                                                                  \
    X(AnswerForDrawRequestData)                                                                              \
    X(NotifyFoulData)                                                                                        \
    X(NotifyMatchEnd)                                                                                        \
    X(NotifyUpdateClockInfo)                                                                                 \
    X(NotifyUpdateClockData)                                                                                 \
    X(NotifyEmojiData)                                                                                       \
    X(ChessCoordinate)                                                                                       \
    X(ListFriendData)                                                                                        \
    X(SearchUserData)                                                                                        \
    X(DomainFriend)                                                                                          \
    X(AddFriendRequestData)                                                                                  \
    X(AcceptFriendData)                                                                                      \
    X(RequestMatchData)                                                                                      \
    X(NotifyRequestMatchData)                                                                                \
    X(AcceptFriendlyMatchData)                                                                               \
    X(GetListMessageData)                                                                                    \
    X(GetLeaderboardData)                                                                                    \
    X(IosIapData)                                                                                            \
    X(XpointExchangeData)                                                                                    \
    X(RentItemData)                                                                                          \
    X(PlayWheelData)                                                                                         \
    X(ReliefData)                                                                                            \
    X(LevelInfo)                                                                                             \
    X(LevelListData)                                                                                         \
    X(LevelPlayData)                                                                                         \
    X(LevelHintData)                                                                                         \
    X(LevelResultData)                                                                                       \
    X(DomainMission)                                                                                         \
    X(ListMissionsData)                                                                                      \
    X(ClaimMissionData)                                                                                      \
    X(RematchRequestData)                                                                                    \
    X(AnswerRematchData)                                                                                     \
    X(NotifyRematchData)

namespace pavonex::net {

// Expands each entry to an empty-braced one-element tuple with a trailing comma; the final
// std::tuple<>{} takes the place after the last comma and adds no element. For entries A and B,
// tuple_cat receives tuple<A>{}, tuple<B>{}, tuple<>{} and its type is tuple<A, B>. Inside
// decltype nothing is evaluated, so no record is constructed, but the expression must still be
// valid: every record needs a default constructor. One that declares other constructors must
// therefore declare that one too, as RematchRequestData does. readFrom has the same need when it
// creates its empty record.
#define PAVONEX_RECORD_AS_TUPLE(R) std::tuple<R>{},
// Every record type, as std::tuple<ClientRequest, ServerMessage, ...> (for generic code and tests).
using WireRecords = decltype(std::tuple_cat(PAVONEX_WIRE_RECORDS(PAVONEX_RECORD_AS_TUPLE) std::tuple<>{}));
#undef PAVONEX_RECORD_AS_TUPLE

} // namespace pavonex::net
