#pragma once

// Chooses a wire record type at run time: calls f(std::type_identity<R>{}) for the record R of an
// index into WireRecords, or of a record name.

#include "net/records/Records.h"

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace pavonex::fuzz {

inline constexpr std::size_t kRecordTypeCount = std::tuple_size_v<net::WireRecords>;

template <class F>
void withRecordType(std::size_t index, F &&f)
{
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (void)((index == I ? (f(std::type_identity<std::tuple_element_t<I, net::WireRecords>>{}), true)
                           : false) ||
               ...);
    }
    (std::make_index_sequence<kRecordTypeCount>{});
}

// False when no record has that name.
template <class F>
bool withRecordNamed(std::string_view name, F &&f)
{
    bool found = false;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (void)((std::tuple_element_t<I, net::WireRecords>::recordName == name
                    ? (f(std::type_identity<std::tuple_element_t<I, net::WireRecords>>{}), found = true)
                    : false) ||
               ...);
    }
    (std::make_index_sequence<kRecordTypeCount>{});
    return found;
}

} // namespace pavonex::fuzz
