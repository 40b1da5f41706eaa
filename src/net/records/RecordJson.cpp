/*
 * Turns JSON text or an already parsed element into a record, and a record back into JSON text, by
 * walking the compile-time field list that each record type supplies. On the way in, readRecord
 * picks a parser, readWith parses, and readFrom starts a recursion in which readObject matches
 * keys and readValue converts each value by its C++ type. The first failure stops that recursion;
 * its reason is set at the bottom and the path is added as the calls return. On the way out,
 * writeObject and writeValue call each other in the same manner and append to one string. Parsed
 * elements point into their parser, so values are copied into the record before that parser is
 * used again.
 */
#include "net/records/RecordJson.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace pavonex::net {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Collects the names in the order of recordFields(), so one index means the same field in this
// array and in the field tuple. readObject depends on that when it matches by name and then stores
// through the member pointer at the same index.
template <class R>
constexpr auto fieldNames()
{
    return std::apply(
        [](auto... field) { return std::array<std::string_view, sizeof...(field)>{field.name...}; },
        R::recordFields());
}

// Folds only the ASCII letters and does not consult the locale, so "matchId" equals "MatchId",
// while bytes outside A-Z and a-z must be identical.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Where and why a read failed. The path is built from the inside out while the failure unwinds.
struct Failure
{
    std::string path;
    std::string reason;

    void enterField(std::string_view name) { prepend(name); }
    void enterIndex(std::size_t index) { prepend('[' + std::to_string(index) + ']'); }

private:
    // Field names are joined by '.', an index sticks to the field before it: "Items[0].ExpiredTime".
    void prepend(std::string_view segment)
    {
        // The dot is added only when the existing path starts with a name. For a bad ExpiredTime
        // in Items[0], the path grows from "ExpiredTime" to "[0].ExpiredTime", and then to
        // "Items[0].ExpiredTime" with no dot before the bracket.
        if (!path.empty() && path.front() != '[')
            path.insert(0, 1, '.');
        path.insert(0, segment);
    }
};

std::string_view typeName(element_type type)
{
    switch (type) {
    case element_type::ARRAY:
        return "an array";
    case element_type::OBJECT:
        return "an object";
    case element_type::INT64:
    case element_type::UINT64:
        return "an integer";
    case element_type::DOUBLE:
        return "a number with a fraction or exponent";
    case element_type::STRING:
        return "a string";
    case element_type::BOOL:
        return "a boolean";
    case element_type::NULL_VALUE:
        return "null";
    }
    return "an unknown value";
}

// Returns false in every case, so that a caller can record the reason and fail in one return
// statement. The path is left alone, since the callers further out add it.
bool wrongType(const element &value, std::string_view expected, Failure &failure)
{
    failure.reason = "expected ";
    failure.reason += expected;
    failure.reason += ", got ";
    failure.reason += typeName(value.type());
    return false;
}

// Reads through int64_t and then narrows to T, so the range test happens on the wide value before
// anything is lost. For a uint8_t field, 255 is stored, while 256 and -1 are refused and leave
// `out` untouched.
template <class T>
bool readInteger(const element &value, T &out, Failure &failure)
{
    std::int64_t number = 0;
    switch (value.type()) {
    case element_type::INT64:
        // The type was tested by the switch, so the unchecked accessor cannot meet an error here.
        // The other value_unsafe calls in the readers rely on a type test in the same way.
        number = value.get_int64().value_unsafe();
        break;
    // simdjson reports this type only for integers above the int64_t maximum, which `number` could
    // not hold.
    case element_type::UINT64:
        failure.reason = "integer out of range";
        return false;
    default:
        return wrongType(value, "an integer", failure);
    }
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
        failure.reason = "integer " + std::to_string(number) + " out of range";
        return false;
    }
    out = static_cast<T>(number);
    return true;
}

template <class R>
bool readObject(const element &value, R &out, Failure &failure);

// Chooses the conversion at compile time from the member's type. The order of the branches
// matters: bool is itself an integral type, so it has to be caught before the integral branch, or
// true and false would be refused as non-integers.
template <class T>
bool readValue(const element &value, T &out, Failure &failure)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (value.type() != element_type::BOOL)
            return wrongType(value, "true or false", failure);
        out = value.get_bool().value_unsafe();
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> number{};
        if (!readInteger(value, number, failure))
            return false;
        // Only the range of the underlying type has been checked, so a number without a named
        // enumerator is kept as it is.
        out = static_cast<T>(number);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return readInteger(value, out, failure);
    } else if constexpr (std::is_same_v<T, double>) {
        // JSON has a single number type, but simdjson separates integers from the rest. All three
        // forms are accepted because writeDouble emits 600000.0 as 600000, which comes back here
        // as INT64.
        switch (value.type()) {
        case element_type::INT64:
            out = static_cast<double>(value.get_int64().value_unsafe());
            return true;
        case element_type::UINT64:
            out = static_cast<double>(value.get_uint64().value_unsafe());
            return true;
        case element_type::DOUBLE:
            out = value.get_double().value_unsafe();
            return true;
        default:
            return wrongType(value, "a number", failure);
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (value.type() != element_type::STRING)
            return wrongType(value, "a string", failure);
        out.assign(value.get_string().value_unsafe());
        return true;
    } else if constexpr (std::is_same_v<T, DateTime>) {
        if (value.type() != element_type::STRING)
            return wrongType(value, "an ISO 8601 date-time string", failure);
        const std::string_view text = value.get_string().value_unsafe();
        const std::optional<DateTime> parsed = DateTime::parse(text);
        if (!parsed) {
            // The quoted text is cut to 40 bytes, so a long bad value cannot swell the error
            // message.
            failure.reason = "not an ISO 8601 date-time: \"" + std::string(text.substr(0, 40)) + '"';
            return false;
        }
        out = *parsed;
        return true;
    } else if constexpr (IsOptional<T>::value) {
        // Creates the inner value first so that the recursive call can fill it in place. Null does
        // not get this far: readField and the array loop both deal with it before calling
        // readValue.
        out.emplace();
        return readValue(value, *out, failure);
    } else if constexpr (IsVector<T>::value) {
        simdjson::dom::array array;
        if (value.get_array().get(array))
            return wrongType(value, "an array", failure);
        // The array replaces the contents, so elements a record holds by default do not stay in
        // front of those read.
        out.clear();
        out.reserve(array.size());
        std::size_t index = 0;
        for (const element item : array) {
            auto &slot = out.emplace_back();
            // A null element keeps its place as a default element: positions in arrays carry meaning.
            if (!item.is_null() && !readValue(item, slot, failure)) {
                failure.enterIndex(index);
                return false;
            }
            ++index;
        }
        return true;
    } else {
        static_assert(WireRecord<T>, "unsupported member type in a wire record");
        return readObject(value, out, failure);
    }
}

// Works in two passes. The first walks the JSON members and notes which value belongs to which
// field; the second converts the chosen values. Converting only afterwards means that a value
// later displaced by a better or newer key is not converted and cannot fail the record.
template <class R>
bool readObject(const element &value, R &out, Failure &failure)
{
    simdjson::dom::object object;
    if (value.get_object().get(object))
        return wrongType(value, "an object", failure);
    static constexpr auto names = fieldNames<R>();
    constexpr std::size_t count = names.size();

    // A default element refers to no document, so chosen[i] may be read only when found[i] is set.
    // `exact` remembers that the full name was seen, which protects the value from keys that
    // differ in case.
    std::array<element, count> chosen{};
    std::array<bool, count> found{};
    std::array<bool, count> exact{};
    // Keys usually come in declared order, so the field after the last match is tried first.
    std::size_t expected = 0;
    for (const simdjson::dom::key_value_pair member : object) {
        const std::string_view key = member.key;
        std::size_t index = count;
        // With names MatchId and Accept, the keys in that order hit at index 0 and then 1 without
        // a search. After the last field `expected` equals `count`, so the bound must be tested
        // before the array is indexed. An unknown key leaves `expected` where it was.
        if (expected < count && names[expected] == key) {
            index = expected;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (names[i] == key) {
                    index = i;
                    break;
                }
            }
        }
        if (index < count) {
            chosen[index] = member.value;
            found[index] = exact[index] = true;
            expected = index + 1;
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            // A field already matched exactly is passed over, so "matchid" after "MatchId" changes
            // nothing. In the opposite order the exact branch above overwrites the earlier value.
            if (!exact[i] && equalsIgnoringCase(names[i], key)) {
                chosen[i] = member.value;
                found[i] = true;
                break;
            }
        }
    }

    static constexpr auto fields = R::recordFields();
    // Takes the index as a type because std::get and the member's type need it at compile time.
    // True means "carry on", which covers absent and null fields as well as converted ones.
    auto readField = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
        if (!found[I])
            return true;
        auto &target = out.*(std::get<I>(fields).member);
        if (chosen[I].is_null()) {
            if constexpr (IsOptional<std::remove_reference_t<decltype(target)>>::value)
                target.reset();
            return true;
        }
        if (readValue(chosen[I], target, failure))
            return true;
        failure.enterField(names[I]);
        return false;
    };
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        // The && fold runs in declared order and stops at the first false. The error therefore
        // names the first bad field as declared, even if another one comes earlier in the text.
        return (readField(std::integral_constant<std::size_t, I>{}) && ...);
    }
    (std::make_index_sequence<count>{});
}

// Inputs larger than this are parsed with a parser of their own, so that one huge message does not leave
// its buffers behind in the thread's reusable parser.
constexpr std::size_t kReusableParserLimit = 1 << 20;

// One parser per thread, shared by every record type: it keeps its buffers between messages.
simdjson::dom::parser &reusableParser()
{
    // Being thread-local, it needs no lock. Each parse reuses the buffers and invalidates elements
    // from the previous one, so an element taken from this parser must not be held across another
    // readRecord on text in the same thread.
    thread_local simdjson::dom::parser parser;
    return parser;
}

// Fields may already be filled when a later one fails, so the partial record stays local and is
// dropped. The error joins record name, path and reason, as in ".MatchId: expected an integer, got
// a string" after the name. A failure at the root has an empty path and gets no dot.
template <class R>
std::optional<R> readFrom(const element &root, std::string *error)
{
    R record;
    Failure failure;
    if (readObject(root, record, failure))
        return record;
    if (error) {
        *error = std::string(R::recordName);
        if (!failure.path.empty())
            *error += (failure.path.front() == '[' ? "" : ".") + failure.path;
        *error += ": " + failure.reason;
    }
    return std::nullopt;
}

template <class R>
std::optional<R> readWith(simdjson::dom::parser &parser, std::string_view json, std::string *error)
{
    element root;
    // With its default arguments, parse copies the text when it lacks the padding simdjson needs,
    // so callers may pass a view with no spare bytes or terminator after it.
    if (const auto code = parser.parse(json.data(), json.size()).get(root)) {
        if (error)
            *error = std::string(R::recordName) + ": not JSON: " + simdjson::error_message(code);
        return std::nullopt;
    }
    return readFrom<R>(root, error);
}

// --- writing ---

void appendUtf8Replacement(std::string &out)
{
    out += "\xEF\xBF\xBD";
}

// Length of the valid UTF-8 sequence starting at text[pos], or 0 when it is not one.
std::size_t validSequenceLength(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, since a sequence cut off at the end of the
    // text would otherwise be read past its end.
    if (pos + length > text.size())
        return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF)
            return 0;
    }
    return length;
}

void appendEscapedChar(std::string &out, unsigned char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
}

// The parameter is unsigned on purpose: as a signed char, a UTF-8 byte from 0x80 up would be
// negative and pass for a control character.
bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

void writeString(std::string &out, std::string_view text)
{
    out += '"';
    // Valid text is copied in whole runs between escapes. For a"b, the run "a" is appended, then
    // the escaped quote, and runStart moves to 2 so that the final append adds "b".
    if (simdjson::validate_utf8(text.data(), text.size())) {
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (needsEscape(c)) {
                out.append(text.data() + runStart, i - runStart);
                appendEscapedChar(out, c);
                runStart = i + 1;
            }
        }
        out.append(text.data() + runStart, text.size() - runStart);
    } else {
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t length = validSequenceLength(text, i);
            if (length == 0) {
                appendUtf8Replacement(out);
                // Advances one byte only, so that a valid character right after a broken one is
                // still found. Each rejected byte yields its own U+FFFD: ED A0 80 becomes three of
                // them.
                ++i;
            } else if (length == 1 && needsEscape(static_cast<unsigned char>(text[i]))) {
                appendEscapedChar(out, static_cast<unsigned char>(text[i]));
                ++i;
            } else {
                out.append(text.data() + i, length);
                i += length;
            }
        }
    }
    out += '"';
}

void writeInteger(std::string &out, std::int64_t number)
{
    // The longest int64_t text has 20 characters including the sign, so to_chars cannot run out of
    // room and its error code is not examined.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

// The shortest text that reads back as the same double, in the plain notation readers expect for clock
// values (600000, not 6e+05). Whole numbers from 2^53 up are written with an exponent: as plain digits
// they would read as integers, and past the 64-bit range many readers (ours included) refuse them.
// Scientific notation also for magnitudes below 1e-7.
void writeDouble(std::string &out, double number)
{
    if (!std::isfinite(number)) {
        out += "null"; // JSON has no infinities or NaN
        return;
    }
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53: every double beyond is a whole number
    const double magnitude = std::fabs(number);
    // The magnitude limit also keeps the cast to int64_t within range.
    if (number == std::trunc(number) && magnitude < kExactIntegers) {
        writeInteger(out, static_cast<std::int64_t>(number));
        return;
    }
    char buffer[400];
    const auto format = magnitude >= 1e-7 && magnitude < kExactIntegers ? std::chars_format::fixed
                                                                        : std::chars_format::scientific;
    // Without a precision argument, to_chars yields the shortest digits that round-trip: 0.5 is
    // written as 0.5, and 2^53 as 9.007199254740992e+15.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, format);
    out.append(buffer, result.ptr);
}

template <class R>
void writeObject(std::string &out, const R &record);

// Mirrors the branches of readValue, so a type added to one needs its counterpart in the other.
// Bool again comes before the integral branch, or it would be written as 1 or 0.
template <class T>
void writeValue(std::string &out, const T &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        writeInteger(out, static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value)));
    } else if constexpr (std::is_integral_v<T>) {
        writeInteger(out, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_same_v<T, double>) {
        writeDouble(out, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writeString(out, value);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        out += '"';
        // The text goes between the quotes without passing through writeString, so appendTo must
        // not produce characters that need escaping.
        value.appendTo(out);
        out += '"';
    } else if constexpr (IsOptional<T>::value) {
        if (value)
            writeValue(out, *value);
        else
            out += "null";
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto &item : value) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, item);
        }
        out += ']';
    } else {
        static_assert(WireRecord<T>, "unsupported member type in a wire record");
        writeObject(out, value);
    }
}

template <class R>
void writeObject(std::string &out, const R &record)
{
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto &...field) {
            ((out += first ? "\"" : ",\"", first = false, out += field.name,
              out += "\":", writeValue(out, record.*(field.member))),
             ...);
        },
        R::recordFields());
    out += '}';
}

} // namespace

template <class R>
std::optional<R> readRecord(std::string_view json, std::string *error)
{
    // Exactly 1048576 bytes still goes to the shared parser. The local parser may die on return
    // because the record holds its own copies.
    if (json.size() > kReusableParserLimit) {
        simdjson::dom::parser parser;
        return readWith<R>(parser, json, error);
    }
    return readWith<R>(reusableParser(), json, error);
}

template <class R>
std::optional<R> readRecord(const simdjson::dom::element &value, std::string *error)
{
    return readFrom<R>(value, error);
}

template <class R>
std::string writeRecord(const R &record)
{
    std::string out;
    out.reserve(128);
    writeObject(out, record);
    return out;
}

// The templates are defined in this source file, so other files can link only to the versions
// instantiated here. A record absent from the list still compiles at the call but fails at link
// time. The expansion has to follow the definitions above.
#define PAVONEX_INSTANTIATE_RECORD_JSON(R)                                                                   \
    template std::optional<R> readRecord<R>(std::string_view, std::string *);                                \
    template std::optional<R> readRecord<R>(const simdjson::dom::element &, std::string *);                  \
    template std::string writeRecord<R>(const R &);
PAVONEX_WIRE_RECORDS(PAVONEX_INSTANTIATE_RECORD_JSON)
#undef PAVONEX_INSTANTIATE_RECORD_JSON

} // namespace pavonex::net
