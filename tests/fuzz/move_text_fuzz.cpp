// The 11-character move text of a "NOTIFY_CHESS_MOVE" push.
//
// Property: a text that reads gives a move whose own text reads as the same move.

#include "FuzzSupport.h"

#include "match/notation/MoveInfo.h"

using namespace pavonex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto move = match::MoveInfo::Parse(text);
    if (!move)
        return 0;
    const std::string written = move->ToString();
    FUZZ_CHECK(written.size() == 11);
    const auto again = match::MoveInfo::Parse(written);
    FUZZ_CHECK(again && *again == *move);
    return 0;
}
