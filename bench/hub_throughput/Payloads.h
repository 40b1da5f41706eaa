#pragma once

// Pushes of realistic content for the decode-and-dispatch section of the hub throughput
// benchmark. Every payload carries the push's sequence number in User.Gold (a balance that
// changes from push to push in the game as well), so a reader that decodes the record can check
// the order without a field that the game does not have.

#include <cstdint>
#include <string>

namespace pavonex::bench {

// "NOTIFY_UPDATE_PROFILE": the signed-in user's profile after a match (about 0.3 KB of Data).
std::string profilePayload(std::int64_t seq);

// A login answer (ReturnTokenData). With the small shape it is what a fresh guest gets (about
// 2 KB: user, a banner, the shop's prices); with the large one a returning
// player in a running match with a full inbox (about 18 KB).
enum class LoginShape { FreshGuest, ReturningPlayer };
std::string loginAnswerPayload(std::int64_t seq, LoginShape shape);

// The ServerMessage envelope, as the one argument of a "NOTIFY" invocation.
std::string notifyArgument(const std::string &operationCode, const std::string &payload);

} // namespace pavonex::bench
