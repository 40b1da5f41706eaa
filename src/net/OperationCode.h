/*
 * Holds the words of the wire protocol as compile-time strings, with two tables that tie a code to
 * the names of its records. Handlers such as RematchOffer and MissionPopup compare the text of an
 * envelope with these constants. A new exchange needs a constant, a row in the table of its
 * direction and a larger array size there. Too small a size does not compile, but too large a one
 * does and leaves a blank row at the end. Record names are plain text too, so the compiler does
 * not notice a misspelt one.
 */
#pragma once

// The names of every exchange with the game server, the result codes of its answers, and which payload
// record travels in `Data` with each code.

#include <array>
#include <string_view>

namespace pavonex::net {

// Operation codes: the `OperationCode` of request envelopes, of the "RESPONSE" that answers them, and of
// the server's "NOTIFY" pushes. Each constant is named like its value, except the two chat messages.
struct OperationCode
{
    // Requests.
    static constexpr std::string_view FIND_GAME = "FIND_GAME";
    // Listed without a record in either direction, like STOP_WATCH_MATCH and SURRENDER: the code
    // says it all.
    static constexpr std::string_view STOP_FIND_GAME = "STOP_FIND_GAME";
    // Its answer is the record of NOTIFY_MATCHMAKING_DONE, so a watched match is described in the
    // same form as one's own.
    static constexpr std::string_view WATCH_MATCH = "WATCH_MATCH";
    static constexpr std::string_view STOP_WATCH_MATCH = "STOP_WATCH_MATCH";
    static constexpr std::string_view GET_VALID_MOVES = "GET_VALID_MOVES";
    // Success brings no record. Moves are announced under a code of their own, NOTIFY_CHESS_MOVE,
    // as a StringMessageData.
    static constexpr std::string_view CHESS_MOVE = "CHESS_MOVE";
    static constexpr std::string_view SURRENDER = "SURRENDER";
    static constexpr std::string_view ASK_FOR_DRAW = "ASK_FOR_DRAW";
    // The answer travels in a record here, while NOTIFY_ANSWER_DRAW is listed without one.
    static constexpr std::string_view ANSWER_DRAW = "ANSWER_DRAW";
    static constexpr std::string_view GET_IMPORTANT_GAMES = "GET_IMPORTANT_GAMES";
    // Look at the result code before reading Data: success and INVALID share one record,
    // MAINTENANCE brings another.
    static constexpr std::string_view PLAY_WHEEL = "PLAY_WHEEL";
    static constexpr std::string_view LIST_FRIENDS = "LIST_FRIENDS";
    static constexpr std::string_view SEARCH_USER = "SEARCH_USER";
    static constexpr std::string_view REMOVE_FRIEND = "REMOVE_FRIEND";
    static constexpr std::string_view ADD_FRIEND = "ADD_FRIEND";
    static constexpr std::string_view ACCEPT_FRIEND = "ACCEPT_FRIEND";
    static constexpr std::string_view GET_LEADERBOARD = "GET_LEADERBOARD";
    static constexpr std::string_view GET_USER_PROFILE = "GET_USER_PROFILE";
    static constexpr std::string_view IAP_IOS = "IAP_IOS";
    // Goes out as a bare number, but comes in as NOTIFY_EMOJI with a record of its own,
    // NotifyEmojiData.
    static constexpr std::string_view SEND_EMOJI = "SEND_EMOJI";
    static constexpr std::string_view REQUEST_FRIENDLY_MATCH = "REQUEST_FRIENDLY_MATCH";
    static constexpr std::string_view ACCEPT_FRIENDLY_MATCH = "ACCEPT_FRIENDLY_MATCH";
    static constexpr std::string_view DAILY_COUNTER = "DAILY_COUNTER";
    // Here and in the two changes below, the answer has the same record type as the request.
    static constexpr std::string_view LINK_PLX_ID = "LINK_PLX_ID";
    static constexpr std::string_view CHANGE_AVATAR = "CHANGE_AVATAR";
    static constexpr std::string_view CHANGE_NAME = "CHANGE_NAME";
    // The digit is part of the value. XPOINT_EXCHANGE further down is a different code without a
    // row in the tables, and mixing up the two compiles.
    static constexpr std::string_view XPOINT_EXCHANGE2 = "XPOINT_EXCHANGE2";
    static constexpr std::string_view RENT_ITEM = "RENT_ITEM";
    static constexpr std::string_view SELECT_BOARD_THEME = "SELECT_BOARD_THEME";
    // The answer holds no balance; gold and gems have their own notifications.
    static constexpr std::string_view EXCHANGE_GEM_TO_GOLD = "EXCHANGE_GEM_TO_GOLD";

    // Notifications.
    static constexpr std::string_view NOTIFY_RETURN_TOKEN = "NOTIFY_RETURN_TOKEN";
    static constexpr std::string_view NOTIFY_UPDATE_PROFILE = "NOTIFY_UPDATE_PROFILE";
    static constexpr std::string_view NOTIFY_MATCHMAKING_START = "NOTIFY_MATCHMAKING_START";
    // Not tied to FIND_GAME alone: an accepted rematch arrives under this code as well.
    static constexpr std::string_view NOTIFY_MATCHMAKING_DONE = "NOTIFY_MATCHMAKING_DONE";
    static constexpr std::string_view NOTIFY_REQUEST_MATCH = "NOTIFY_REQUEST_MATCH";
    // Carries a StringMessageData, where the request it belongs with has a record of its own.
    static constexpr std::string_view NOTIFY_REJECT_MATCH = "NOTIFY_REJECT_MATCH";
    static constexpr std::string_view NOTIFY_ASK_FRIEND = "NOTIFY_ASK_FRIEND";
    static constexpr std::string_view NOTIFY_LOGIN_OTHER = "NOTIFY_LOGIN_OTHER";
    static constexpr std::string_view NOTIFY_CHESS_MOVE = "NOTIFY_CHESS_MOVE";
    // Between two of these the player panels count down by themselves.
    static constexpr std::string_view NOTIFY_UPDATE_CLOCK = "NOTIFY_UPDATE_CLOCK";
    static constexpr std::string_view NOTIFY_MATCH_END = "NOTIFY_MATCH_END";
    static constexpr std::string_view NOTIFY_FOUL = "NOTIFY_FOUL";
    // Comes with a number, whereas NOTIFY_REPEAT_THREAT below has nothing to read.
    static constexpr std::string_view NOTIFY_DRAW_WARNING = "NOTIFY_DRAW_WARNING";
    static constexpr std::string_view NOTIFY_REPEAT_THREAT = "NOTIFY_REPEAT_THREAT";
    static constexpr std::string_view NOTIFY_ASK_FOR_DRAW = "NOTIFY_ASK_FOR_DRAW";
    static constexpr std::string_view NOTIFY_ANSWER_DRAW = "NOTIFY_ANSWER_DRAW";
    static constexpr std::string_view NOTIFY_EMOJI = "NOTIFY_EMOJI";
    // Gold, gems and Elo share the record UpdateMoneyData, so the code alone tells which of the
    // three a message is about.
    static constexpr std::string_view NOTIFY_UPDATE_GOLD = "NOTIFY_UPDATE_GOLD";
    static constexpr std::string_view NOTIFY_UPDATE_GEM = "NOTIFY_UPDATE_GEM";
    static constexpr std::string_view NOTIFY_UPDATE_ELO = "NOTIFY_UPDATE_ELO";

    // Declared; the client never sends or handles them.
    static constexpr std::string_view CHAT_HISTORY = "CHAT_HISTORY";
    // The codes of this block have no row in either table, so a search there finds nothing for
    // them.
    static constexpr std::string_view JOIN_CHANNEL = "JOIN_CHANNEL";
    // Name and value differ: a search of the logs or the wire needs "CHANNEL_MESSAGE", without the
    // SEND_ of the constant. The same goes for the private message below.
    static constexpr std::string_view SEND_CHANNEL_MESSAGE = "CHANNEL_MESSAGE";
    static constexpr std::string_view SEND_PRIVATE_MESSAGE = "PRIVATE_MESSAGE";
    static constexpr std::string_view SUBSCRIBE_TO_MATCH = "SUBSCRIBE_TO_MATCH";
    static constexpr std::string_view XPOINT_EXCHANGE = "XPOINT_EXCHANGE";
    static constexpr std::string_view NOTIFY_CHANNEL_MESSAGE = "NOTIFY_CHANNEL_MESSAGE";
    static constexpr std::string_view NOTIFY_PRIVATE_MESSAGE = "NOTIFY_PRIVATE_MESSAGE";
    static constexpr std::string_view NOTIFY_MATCHMAKING_STOP = "NOTIFY_MATCHMAKING_STOP";
    static constexpr std::string_view NOTIFY_UPDATE_THEME = "NOTIFY_UPDATE_THEME";

    // Our own requests (each announced by a ClientConfig switch).
    static constexpr std::string_view CLAIM_RELIEF = "CLAIM_RELIEF";
    // The endgame levels (ClientConfig.Levels).
    static constexpr std::string_view LEVEL_LIST = "LEVEL_LIST";
    // Names the level by a number. LEVEL_RETRY sends none, yet both are answered with
    // LevelPlayData, so one reader can serve the two.
    static constexpr std::string_view LEVEL_START = "LEVEL_START";
    static constexpr std::string_view LEVEL_RETRY = "LEVEL_RETRY";
    static constexpr std::string_view LEVEL_HINT = "LEVEL_HINT";
    // A notification in the middle of requests: its row is in kNotificationPayloads.
    static constexpr std::string_view NOTIFY_LEVEL_END = "NOTIFY_LEVEL_END";
    // Answered with the same record that NOTIFY_MISSIONS pushes, which lets MissionPopup draw both
    // with ShowMissions.
    static constexpr std::string_view LIST_MISSIONS = "LIST_MISSIONS";
    // The number sent is the mission's id, and a success returns the mission as it stands after
    // the claim.
    static constexpr std::string_view CLAIM_MISSION = "CLAIM_MISSION";
    // Our own notifications.
    static constexpr std::string_view NOTIFY_MISSIONS = "NOTIFY_MISSIONS";
    // This and the next two are requests and have their rows in kRequestPayloads. Success does not
    // mean that the opponent agreed: RematchOffer goes on waiting after it.
    static constexpr std::string_view REQUEST_REMATCH = "REQUEST_REMATCH";
    // Carries the match id and a yes or no. Success has no record, so the sender has to remember
    // which of the two it sent.
    static constexpr std::string_view ANSWER_REMATCH = "ANSWER_REMATCH";
    // Sent on leaving the result panel. RematchOffer does not look at the answer.
    static constexpr std::string_view CANCEL_REMATCH = "CANCEL_REMATCH";
    // Our own notifications.
    static constexpr std::string_view NOTIFY_REMATCH_OFFER = "NOTIFY_REMATCH_OFFER";
    // Shares NotifyRematchData with the offer; here its Reason says how the offer ended.
    static constexpr std::string_view NOTIFY_REMATCH_END = "NOTIFY_REMATCH_END";
};

// Result codes: the `ErrorCode` of a "RESPONSE". "MAINTENANCE" may come with any operation.
struct ResultCode
{
    // The answer column of kRequestPayloads applies to this code.
    static constexpr std::string_view SUCCESS = "SUCCESS";
    // Neither RematchOffer nor MissionPopup tests for it by name; it ends in their last, general
    // branch.
    static constexpr std::string_view FAILED = "FAILED";
    // After a rematch request or answer, RematchOffer tries to read who lacks the gold from Data
    // and does without if nothing is there.
    static constexpr std::string_view NOT_ENOUGH_MONEY = "NOT_ENOUGH_MONEY";
    static constexpr std::string_view TOKEN_INVALID = "TOKEN_INVALID";
    // What was done depends on the operation: for REQUEST_REMATCH the offer was already made, for
    // CLAIM_MISSION the reward was already taken.
    static constexpr std::string_view ALREADY_DID = "ALREADY_DID";
    static constexpr std::string_view USER_EXISTED = "USER_EXISTED";
    // RematchOffer shows it as the opponent having left, but only for REQUEST_REMATCH.
    static constexpr std::string_view BUSY = "BUSY";
    static constexpr std::string_view ON_COOLDOWN = "ON_COOLDOWN";
    static constexpr std::string_view LIMIT_REACHED = "LIMIT_REACHED";
    static constexpr std::string_view LENGTH_INVALID = "LENGTH_INVALID";
    // For CLAIM_MISSION it is shown as a mission not finished yet.
    static constexpr std::string_view INVALID = "INVALID";
    // Since it is not bound to one operation, a handler needs a last branch for codes it does not
    // name.
    static constexpr std::string_view MAINTENANCE = "MAINTENANCE";
};

// Which record travels as `Data` with an operation code, by the record's name (its `recordName`, see
// net/records/Records.h). An empty name means `Data` is null or not read.
struct OperationPayload
{
    // The key of the row, found once in its table. It views a string literal, which lives as long
    // as the program, so copying a row is cheap and cannot dangle.
    std::string_view code;
    // Empty in every row of kNotificationPayloads, as the client sends nothing there.
    std::string_view request; // record sent with the request (requests only)
    // Has to equal the record's recordName letter for letter, because the link between the two is
    // text alone.
    std::string_view answer;  // record in the answer on success, or of the notification
};

// Every request: what it sends and what a successful "RESPONSE" carries. Other result codes carry nothing,
// except "PLAY_WHEEL": "INVALID" carries PlayWheelData and "MAINTENANCE" StringMessageData.
inline constexpr std::array<OperationPayload, 40> kRequestPayloads{{
    {OperationCode::FIND_GAME, "FindGameRequestData", ""},
    {OperationCode::STOP_FIND_GAME, "", ""},
    {OperationCode::WATCH_MATCH, "IntegerMessageData", "MatchmakingDoneData"},
    {OperationCode::STOP_WATCH_MATCH, "", ""},
    {OperationCode::GET_VALID_MOVES, "BoardPosition", "ValidMoves"},
    {OperationCode::CHESS_MOVE, "ChessMoveRequestData", ""},
    {OperationCode::SURRENDER, "", ""},
    {OperationCode::ASK_FOR_DRAW, "", ""},
    {OperationCode::ANSWER_DRAW, "AnswerForDrawRequestData", ""},
    {OperationCode::GET_IMPORTANT_GAMES, "", "GetImportantGamesData"},
    {OperationCode::PLAY_WHEEL, "IntegerMessageData", "PlayWheelData"},
    {OperationCode::LIST_FRIENDS, "", "ListFriendData"},
    {OperationCode::SEARCH_USER, "StringMessageData", "SearchUserData"},
    {OperationCode::REMOVE_FRIEND, "", ""},
    {OperationCode::ADD_FRIEND, "AddFriendRequestData", ""},
    {OperationCode::ACCEPT_FRIEND, "AcceptFriendData", ""},
    {OperationCode::GET_LEADERBOARD, "GetListMessageData", "GetLeaderboardData"},
    {OperationCode::GET_USER_PROFILE, "IntegerMessageData", "GetUserInfoData"},
    {OperationCode::IAP_IOS, "IosIapData", ""},
    {OperationCode::SEND_EMOJI, "IntegerMessageData", ""},
    {OperationCode::REQUEST_FRIENDLY_MATCH, "RequestMatchData", ""},
    {OperationCode::ACCEPT_FRIENDLY_MATCH, "AcceptFriendlyMatchData", ""},
    {OperationCode::DAILY_COUNTER, "StringMessageData", ""},
    {OperationCode::LINK_PLX_ID, "StringMessageData", "StringMessageData"},
    {OperationCode::CHANGE_AVATAR, "IntegerMessageData", "IntegerMessageData"},
    {OperationCode::CHANGE_NAME, "StringMessageData", "StringMessageData"},
    {OperationCode::XPOINT_EXCHANGE2, "XpointExchangeData", ""},
    {OperationCode::RENT_ITEM, "IntegerMessageData", "RentItemData"},
    {OperationCode::SELECT_BOARD_THEME, "IntegerMessageData", "IntegerMessageData"},
    {OperationCode::EXCHANGE_GEM_TO_GOLD, "IntegerMessageData", ""},
    {OperationCode::CLAIM_RELIEF, "", "ReliefData"},
    {OperationCode::LEVEL_LIST, "", "LevelListData"},
    {OperationCode::LEVEL_START, "IntegerMessageData", "LevelPlayData"},
    {OperationCode::LEVEL_RETRY, "", "LevelPlayData"},
    {OperationCode::LEVEL_HINT, "IntegerMessageData", "LevelHintData"},
    {OperationCode::LIST_MISSIONS, "", "ListMissionsData"},
    {OperationCode::CLAIM_MISSION, "IntegerMessageData", "ClaimMissionData"},
    {OperationCode::REQUEST_REMATCH, "RematchRequestData", ""},
    {OperationCode::ANSWER_REMATCH, "AnswerRematchData", ""},
    {OperationCode::CANCEL_REMATCH, "RematchRequestData", ""},
}};

// Every notification the client reads, with the record it carries.
inline constexpr std::array<OperationPayload, 24> kNotificationPayloads{{
    {OperationCode::NOTIFY_RETURN_TOKEN, "", "ReturnTokenData"},
    {OperationCode::NOTIFY_UPDATE_PROFILE, "", "NotifyUpdateProfile"},
    {OperationCode::NOTIFY_MATCHMAKING_START, "", ""},
    {OperationCode::NOTIFY_MATCHMAKING_DONE, "", "MatchmakingDoneData"},
    {OperationCode::NOTIFY_REQUEST_MATCH, "", "NotifyRequestMatchData"},
    {OperationCode::NOTIFY_REJECT_MATCH, "", "StringMessageData"},
    {OperationCode::NOTIFY_ASK_FRIEND, "", ""},
    {OperationCode::NOTIFY_LOGIN_OTHER, "", ""},
    {OperationCode::NOTIFY_CHESS_MOVE, "", "StringMessageData"},
    {OperationCode::NOTIFY_UPDATE_CLOCK, "", "NotifyUpdateClockInfo"},
    {OperationCode::NOTIFY_MATCH_END, "", "NotifyMatchEnd"},
    {OperationCode::NOTIFY_FOUL, "", "NotifyFoulData"},
    {OperationCode::NOTIFY_DRAW_WARNING, "", "IntegerMessageData"},
    {OperationCode::NOTIFY_REPEAT_THREAT, "", ""},
    {OperationCode::NOTIFY_ASK_FOR_DRAW, "", ""},
    {OperationCode::NOTIFY_ANSWER_DRAW, "", ""},
    {OperationCode::NOTIFY_EMOJI, "", "NotifyEmojiData"},
    {OperationCode::NOTIFY_UPDATE_GOLD, "", "UpdateMoneyData"},
    {OperationCode::NOTIFY_UPDATE_GEM, "", "UpdateMoneyData"},
    {OperationCode::NOTIFY_UPDATE_ELO, "", "UpdateMoneyData"},
    {OperationCode::NOTIFY_LEVEL_END, "", "LevelResultData"},
    {OperationCode::NOTIFY_MISSIONS, "", "ListMissionsData"},
    {OperationCode::NOTIFY_REMATCH_OFFER, "", "NotifyRematchData"},
    {OperationCode::NOTIFY_REMATCH_END, "", "NotifyRematchData"},
}};

} // namespace pavonex::net
