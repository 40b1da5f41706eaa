#pragma once

// Payloads that carry a single value.

#include "net/records/RecordFields.h"

#include <cstdint>
#include <utility>

namespace pavonex::net {

// A search text, move text, player name, identity hash, accepted name or message.
struct StringMessageData
{
    net::Text Text;
    StringMessageData() = default;
    explicit StringMessageData(net::Text text) : Text(std::move(text)) {}
    PAVONEX_RECORD(StringMessageData, Text)
};

// A match id, wheel mode, emoji index, avatar index, item position, theme id, user id or warning number.
struct IntegerMessageData
{
    std::int64_t Value = 0;
    IntegerMessageData() = default;
    explicit IntegerMessageData(std::int64_t value) : Value(value) {}
    PAVONEX_RECORD(IntegerMessageData, Value)
};

// A new balance or rating and its change.
struct UpdateMoneyData
{
    std::int64_t Value = 0;
    std::int64_t IncValue = 0;
    PAVONEX_RECORD(UpdateMoneyData, Value, IncValue)
};

} // namespace pavonex::net
