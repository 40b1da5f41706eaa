/*
 * Converts timestamps between ISO 8601 style text, calendar fields and system_clock time points.
 * parse() reads the text from left to right with one shared position, then checks the ranges, so a
 * returned value is a real calendar date. Fractions are held in ticks of 100 ns, which gives seven
 * decimal places. Text output keeps the zone as given, while toSystemTime() applies the offset and
 * fromSystemTime() produces UTC.
 */
#include "net/records/DateTime.h"

namespace pavonex::net {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>; // 100 ns

// Reads exactly `count` decimal digits at `pos`, advancing it.
bool readDigits(std::string_view text, std::size_t &pos, int count, std::int32_t &value)
{
    // The length is checked before any character is read. pos moves only on success, but value may
    // already hold part of the number after a failure.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// On a mismatch pos stays where it is, which lets parse() use this for an optional character too.
bool expect(std::string_view text, std::size_t &pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

bool isLeapYear(std::int32_t year)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t daysInMonth(std::int32_t year, std::int32_t month)
{
    static constexpr std::int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, as it indexes the table; parse() tests it before calling.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

void appendPadded(std::string &out, std::int32_t value, int width)
{
    // Digits are filled from the right, so 7 at width 2 gives "07". value must not be negative and
    // width at most 8; digits beyond the width are lost.
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

} // namespace

std::optional<DateTime> DateTime::parse(std::string_view text)
{
    DateTime t;
    std::size_t pos = 0;
    if (!readDigits(text, pos, 4, t.year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, t.month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, t.day))
        return std::nullopt;
    if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't'))
        return std::nullopt;
    ++pos;
    if (!readDigits(text, pos, 2, t.hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, t.minute) ||
        !expect(text, pos, ':') || !readDigits(text, pos, 2, t.second))
        return std::nullopt;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        const std::size_t first = pos;
        // The first decimal is worth 1,000,000 ticks: ".25" gives 2,000,000 + 500,000. After seven
        // digits scale is 0, so further ones are accepted but cut off.
        std::int32_t scale = 1'000'000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            t.fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A separator without digits after it is refused.
        if (pos == first)
            return std::nullopt;
    }
    if (pos < text.size()) {
        const char z = text[pos++];
        if (z == 'Z' || z == 'z') {
            t.zone = Zone::Utc;
        } else if (z == '+' || z == '-') {
            std::int32_t hours = 0;
            std::int32_t minutes = 0;
            if (!readDigits(text, pos, 2, hours))
                return std::nullopt;
            if (pos < text.size()) {
                // The result is ignored on purpose: "+07", "+0700" and "+07:00" are all accepted.
                expect(text, pos, ':');
                if (!readDigits(text, pos, 2, minutes))
                    return std::nullopt;
            }
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            t.zone = Zone::Offset;
            // "-05:30" gives -(5 * 60 + 30) = -330.
            t.offsetMinutes = (z == '-' ? -1 : 1) * (hours * 60 + minutes);
        } else {
            return std::nullopt;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    // Month is tested before daysInMonth() uses it. A leap second (60) is refused.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

void DateTime::appendTo(std::string &out) const
{
    appendPadded(out, year, 4);
    out += '-';
    appendPadded(out, month, 2);
    out += '-';
    appendPadded(out, day, 2);
    out += 'T';
    appendPadded(out, hour, 2);
    out += ':';
    appendPadded(out, minute, 2);
    out += ':';
    appendPadded(out, second, 2);
    if (fraction != 0) {
        out += '.';
        std::int32_t digits = fraction;
        int width = 7;
        // Trailing zeros are dropped and the width shrinks with them: 50,000 ticks become 5 at
        // width 3, written ".005". The loop ends because fraction is not 0.
        while (digits % 10 == 0) {
            digits /= 10;
            --width;
        }
        appendPadded(out, digits, width);
    }
    switch (zone) {
    case Zone::Unspecified:
        break;
    case Zone::Utc:
        out += 'Z';
        break;
    case Zone::Offset: {
        // The sign is written separately so that division and remainder stay positive: -330 gives
        // "-05:30".
        const std::int32_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
        out += offsetMinutes < 0 ? '-' : '+';
        appendPadded(out, magnitude / 60, 2);
        out += ':';
        appendPadded(out, magnitude % 60, 2);
        break;
    }
    }
}

std::string DateTime::toString() const
{
    std::string out;
    // The longest form has 33 characters: 19 for date and time, 8 for the fraction, 6 for the
    // offset.
    out.reserve(33);
    appendTo(out);
    return out;
}

DateTime DateTime::fromSystemTime(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto ticks = time_point_cast<Ticks>(when);
    // floor rounds down before 1970 too, so the time of day is never negative: one second before
    // the epoch gives 1969-12-31 23:59:59.
    const auto dayStart = floor<days>(ticks);
    const year_month_day date{dayStart};
    const hh_mm_ss clock{ticks - dayStart};
    DateTime t;
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.hour = static_cast<std::int32_t>(clock.hours().count());
    t.minute = static_cast<std::int32_t>(clock.minutes().count());
    t.second = static_cast<std::int32_t>(clock.seconds().count());
    t.fraction = static_cast<std::int32_t>(clock.subseconds().count());
    t.zone = Zone::Utc;
    return t;
}

std::chrono::system_clock::time_point DateTime::toSystemTime() const
{
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    const auto local = date + hours{hour} + minutes{minute} + seconds{second} + Ticks{fraction};
    // Local time is ahead of UTC by the offset, so 10:00+07:00 becomes 03:00. A time without a
    // zone is taken as UTC.
    const auto utc = zone == Zone::Offset ? local - minutes{offsetMinutes} : local;
    return time_point_cast<system_clock::duration>(utc);
}

} // namespace pavonex::net
