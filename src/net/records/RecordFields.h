#pragma once

// How a wire record declares its fields, once, for the generic JSON reader and writer (RecordJson.h).
//
//     struct BoardPosition {
//         std::int32_t X = 0;
//         std::int32_t Y = 0;
//         PAVONEX_RECORD(BoardPosition, X, Y)
//     };
//
// PAVONEX_RECORD gives the record its name (for error texts), its field list in declared order, with each
// JSON key spelled exactly like the member, and memberwise equality.
//
// Member types and their JSON form:
//   bool                        true / false
//   std::int64_t, std::int32_t  integer number, range-checked on reading
//   std::uint8_t (byte)         integer number 0 to 255
//   std::int8_t (sbyte)         integer number -128 to 127
//   double                      number, with or without a fraction
//   enum (e.g. PlayerStatus)    its underlying integer; values outside the named members pass unchanged
//   Text                        string, or null for no value
//   DateTime                    ISO 8601 string (null keeps the default)
//   Nested<Record>              nested object, or null for no value
//   Array<Element>              array of records or of std::string, or null for no value; a null element
//                               reads as a default element so that positions in the array are kept

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace pavonex::net {

// Shorthands for the member types that may hold no value.
using Text = std::optional<std::string>;
template <class Element>
using Array = std::optional<std::vector<Element>>;
template <class Record>
using Nested = std::optional<Record>;

// Which member types may hold no value, and which are arrays (for generic code over records).
template <class T>
struct IsOptional : std::false_type
{};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type
{};
template <class T>
struct IsVector : std::false_type
{};
template <class T>
struct IsVector<std::vector<T>> : std::true_type
{};

template <class Record, class Member>
struct RecordField
{
    std::string_view name;
    Member Record::*member;
};

template <class T>
concept WireRecord = requires
{
    {
        T::recordName
        } -> std::convertible_to<std::string_view>;
    T::recordFields();
};

template <class Record>
constexpr std::size_t recordFieldCount()
{
    return std::tuple_size_v<decltype(Record::recordFields())>;
}

} // namespace pavonex::net

// Applies a macro to each of up to 256 arguments (C++20 __VA_OPT__ recursion).
#define PAVONEX_PP_PARENS ()
#define PAVONEX_PP_EXPAND(...)                                                                               \
    PAVONEX_PP_EXPAND4(PAVONEX_PP_EXPAND4(PAVONEX_PP_EXPAND4(PAVONEX_PP_EXPAND4(__VA_ARGS__))))
#define PAVONEX_PP_EXPAND4(...)                                                                              \
    PAVONEX_PP_EXPAND3(PAVONEX_PP_EXPAND3(PAVONEX_PP_EXPAND3(PAVONEX_PP_EXPAND3(__VA_ARGS__))))
#define PAVONEX_PP_EXPAND3(...)                                                                              \
    PAVONEX_PP_EXPAND2(PAVONEX_PP_EXPAND2(PAVONEX_PP_EXPAND2(PAVONEX_PP_EXPAND2(__VA_ARGS__))))
#define PAVONEX_PP_EXPAND2(...)                                                                              \
    PAVONEX_PP_EXPAND1(PAVONEX_PP_EXPAND1(PAVONEX_PP_EXPAND1(PAVONEX_PP_EXPAND1(__VA_ARGS__))))
#define PAVONEX_PP_EXPAND1(...) __VA_ARGS__
#define PAVONEX_PP_FOR_EACH(macro, arg, ...)                                                                 \
    __VA_OPT__(PAVONEX_PP_EXPAND(PAVONEX_PP_FOR_EACH_HELPER(macro, arg, __VA_ARGS__)))
#define PAVONEX_PP_FOR_EACH_HELPER(macro, arg, first, ...)                                                   \
    macro(arg, first) __VA_OPT__(PAVONEX_PP_FOR_EACH_AGAIN PAVONEX_PP_PARENS(macro, arg, __VA_ARGS__))
#define PAVONEX_PP_FOR_EACH_AGAIN() PAVONEX_PP_FOR_EACH_HELPER

#define PAVONEX_RECORD_FIELD(Type, member) ::pavonex::net::RecordField{#member, &Type::member},

#define PAVONEX_RECORD(Type, ...)                                                                            \
    static constexpr std::string_view recordName = #Type;                                                    \
    static constexpr auto recordFields()                                                                     \
    {                                                                                                        \
        return std::tuple{PAVONEX_PP_FOR_EACH(PAVONEX_RECORD_FIELD, Type, __VA_ARGS__)};                     \
    }                                                                                                        \
    friend bool operator==(const Type &, const Type &) = default;
