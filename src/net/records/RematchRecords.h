#pragma once

// Our own: a rematch between the two players of a match that just ended, the same game and stake
// with the colours swapped ("REQUEST_REMATCH", "ANSWER_REMATCH", "CANCEL_REMATCH" and the
// notifications "NOTIFY_REMATCH_OFFER", "NOTIFY_REMATCH_END"). Announced by ClientConfig::Rematch.

#include "net/records/RecordFields.h"

#include <cstdint>

namespace pavonex::net {

// Sent with "REQUEST_REMATCH" (offer one) and "CANCEL_REMATCH" (the player left the result panel).
struct RematchRequestData
{
    std::int64_t MatchId = 0; // the match that ended
    RematchRequestData() = default;
    explicit RematchRequestData(std::int64_t matchId) : MatchId(matchId) {}
    PAVONEX_RECORD(RematchRequestData, MatchId)
};

// Sent with "ANSWER_REMATCH": the answer to the opponent's offer.
struct AnswerRematchData
{
    std::int64_t MatchId = 0;
    bool Accept = false;
    AnswerRematchData() = default;
    AnswerRematchData(std::int64_t matchId, bool accept) : MatchId(matchId), Accept(accept) {}
    PAVONEX_RECORD(AnswerRematchData, MatchId, Accept)
};

// `NotifyRematchData::Reason`: why a notice about an offer came.
struct RematchReason
{
    static constexpr std::int32_t OFFERED = 0;          // UserId offers a rematch
    static constexpr std::int32_t REFUSED = 1;          // UserId refused
    static constexpr std::int32_t LAPSED = 2;           // nobody answered in time
    static constexpr std::int32_t LEFT = 3;             // UserId left the result panel (or the server)
    static constexpr std::int32_t NOT_ENOUGH_MONEY = 4; // UserId lacks the stake's gold
};

// Received with "NOTIFY_REMATCH_OFFER" (Reason OFFERED) and "NOTIFY_REMATCH_END", and as the Data of
// a "NOT_ENOUGH_MONEY" answer to "REQUEST_REMATCH" or "ANSWER_REMATCH" (naming who lacks the gold).
struct NotifyRematchData
{
    std::int64_t MatchId = 0; // the match that ended
    std::int64_t UserId = 0;  // whom the reason is about; 0 for a lapse
    Text Name;                // that player's display name
    std::uint8_t GameType = 0;
    std::uint8_t TimeType = 0;
    std::int32_t Reason = 0; // RematchReason
    PAVONEX_RECORD(NotifyRematchData, MatchId, UserId, Name, GameType, TimeType, Reason)
};

} // namespace pavonex::net
