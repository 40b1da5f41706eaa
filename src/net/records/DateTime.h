#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavonex::net {

// A date-time as it travels in records: ISO 8601 date and time with optional fractional seconds and
// zone designator, e.g. "2024-05-01T12:30:45.1234567Z" or "2024-05-01T19:30:45+07:00".
// The client only copies these values between records; the fields keep what the text said (including
// whether a zone was given) so that writing a value back gives the same instant in the same form.
// The default value is the start of the calendar, "0001-01-01T00:00:00", as the server uses for
// "not set".
struct DateTime
{
    enum class Zone : std::uint8_t {
        Unspecified, // no designator: local time of whoever wrote it
        Utc,         // "Z"
        Offset,      // "+hh:mm" / "-hh:mm", see offsetMinutes
    };

    std::int32_t year = 1; // 0 to 9999
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t fraction = 0; // in units of 100 ns (0 to 9 999 999); finer digits are dropped when read
    Zone zone = Zone::Unspecified;
    std::int32_t offsetMinutes = 0; // east of UTC, only with Zone::Offset

    friend bool operator==(const DateTime &, const DateTime &) = default;

    // Reads "YYYY-MM-DD" 'T' "hh:mm:ss" [('.'|',') digits] ["Z" | ('+'|'-') hh[[:]mm]].
    // Returns no value when the text is not such a date-time or names a day or time that does not exist.
    static std::optional<DateTime> parse(std::string_view text);

    // Writes "YYYY-MM-DDThh:mm:ss", the fraction without trailing zeros when it is not zero, and the zone
    // ("Z" or "+hh:mm") when one is set.
    std::string toString() const;
    // Appends toString() to out without a temporary.
    void appendTo(std::string &out) const;

    // The instant in UTC of a point on the system clock, with 100 ns precision.
    static DateTime fromSystemTime(std::chrono::system_clock::time_point when);
    // The instant this value names; an unspecified zone is taken as UTC.
    std::chrono::system_clock::time_point toSystemTime() const;
};

} // namespace pavonex::net
