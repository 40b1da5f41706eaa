// Date-times as the records carry them: which texts are accepted, how they are written back, and the
// conversion from and to the system clock.

#include "net/records/DateTime.h"

#include <gtest/gtest.h>

using namespace pavonex::net;
using namespace std::chrono;

TEST(RecordsDateTime, AcceptedTextsAndHowTheyAreWrittenBack)
{
    struct Case
    {
        const char *text;
        const char *written;
    };
    // Fractions keep at most seven digits, in steps of 100 ns. Further digits are cut, not
    // rounded: .123456789 is written as .1234567. Trailing zeros go, so .500 becomes .5 and .000
    // vanishes. Short offsets are written in full, but +00:00 is not turned into Z.
    const Case cases[] = {
        {"2024-05-01T12:30:45", "2024-05-01T12:30:45"},
        {"2024-05-01T12:30:45Z", "2024-05-01T12:30:45Z"},
        {"2024-05-01t12:30:45z", "2024-05-01T12:30:45Z"},
        {"2024-05-01T12:30:45.5Z", "2024-05-01T12:30:45.5Z"},
        {"2024-05-01T12:30:45.500Z", "2024-05-01T12:30:45.5Z"},
        {"2024-05-01T12:30:45,25", "2024-05-01T12:30:45.25"},
        {"2024-05-01T12:30:45.1234567+07:00", "2024-05-01T12:30:45.1234567+07:00"},
        {"2024-05-01T12:30:45.123456789-03:30", "2024-05-01T12:30:45.1234567-03:30"},
        {"2024-05-01T12:30:45.0000001Z", "2024-05-01T12:30:45.0000001Z"},
        {"2024-05-01T12:30:45.000Z", "2024-05-01T12:30:45Z"},
        {"2024-05-01T12:30:45+0700", "2024-05-01T12:30:45+07:00"},
        {"2024-05-01T12:30:45-05", "2024-05-01T12:30:45-05:00"},
        {"2024-05-01T12:30:45+00:00", "2024-05-01T12:30:45+00:00"},
        {"2024-02-29T23:59:59", "2024-02-29T23:59:59"},
        {"2000-02-29T00:00:00", "2000-02-29T00:00:00"},
        {"0001-01-01T00:00:00", "0001-01-01T00:00:00"},
        {"9999-12-31T23:59:59.9999999Z", "9999-12-31T23:59:59.9999999Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DateTime> parsed = DateTime::parse(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->toString(), c.written);
        // Writing must lose nothing that parsing kept, so the written text has to parse to an
        // equal value.
        EXPECT_EQ(DateTime::parse(parsed->toString()), parsed);
    }
    EXPECT_EQ(DateTime{}.toString(), "0001-01-01T00:00:00");
}

TEST(RecordsDateTime, RejectedTexts)
{
    // Fields have a fixed width and nothing is trimmed, so one blank at either end is enough to
    // refuse a text. Days follow the calendar: 1900 was no leap year, while 2000 is among the
    // accepted cases. Second 60, hour 24 and an offset of 24 hours or 60 minutes are out of range.
    const char *cases[] = {
        "",
        "2024-05-01",
        "2024-05-01T",
        "2024-05-01T12:30",
        "2024-05-01 12:30:45",
        "2024/05/01T12:30:45",
        "24-05-01T12:30:45",
        "2024-5-1T12:30:45",
        "2024-00-01T12:30:45",
        "2024-13-01T12:30:45",
        "2024-04-31T12:30:45",
        "2023-02-29T12:30:45",
        "1900-02-29T12:30:45",
        "2024-05-00T12:30:45",
        "2024-05-01T24:00:00",
        "2024-05-01T12:60:00",
        "2024-05-01T12:30:60",
        "2024-05-01T12:30:45.",
        "2024-05-01T12:30:45.Z",
        "2024-05-01T12:30:45ZZ",
        "2024-05-01T12:30:45Z ",
        " 2024-05-01T12:30:45",
        "2024-05-01T12:30:45+7:00",
        "2024-05-01T12:30:45+07:",
        "2024-05-01T12:30:45+07:60",
        "2024-05-01T12:30:45+24:00",
        "2024-05-01T12:30:45 +07:00",
        "2024-05-01T12:30:45UTC",
        "2024-05-01T1a:30:45",
        "+2024-05-01T12:30:45",
        "yesterday",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateTime::parse(text));
    }
}

TEST(RecordsDateTime, SystemClockConversion)
{
    const auto instant = sys_days{2024y / May / 1} + 12h + 30min + 45s + 500ms;
    const DateTime utc = DateTime::fromSystemTime(instant);
    EXPECT_EQ(utc.toString(), "2024-05-01T12:30:45.5Z");
    EXPECT_EQ(utc.toSystemTime(), instant);

    // The same instant written in another zone, and a zone that moves the date.
    EXPECT_EQ(DateTime::parse("2024-05-01T19:30:45.5+07:00")->toSystemTime(), instant);
    // A negative offset is added to reach UTC: 23:00:45.5 on 30 April plus 13:30 gives 12:30:45.5
    // on 1 May.
    EXPECT_EQ(DateTime::parse("2024-04-30T23:00:45.5-13:30")->toSystemTime(), instant);
    // No zone is taken as UTC.
    EXPECT_EQ(DateTime::parse("2024-05-01T12:30:45.5")->toSystemTime(), instant);

    // This lies one second before the epoch, so its count is negative. Splitting it into day and
    // time has to round down, or the date would come out as 1 January 1970.
    const auto beforeEpoch = sys_days{1969y / December / 31} + 23h + 59min + 59s;
    EXPECT_EQ(DateTime::fromSystemTime(beforeEpoch).toString(), "1969-12-31T23:59:59Z");
    // Adding the single missing step of 100 ns must land exactly on the new year, which shows that
    // the seventh digit survives the conversion.
    EXPECT_EQ(DateTime::parse("2024-12-31T23:59:59.9999999Z")->toSystemTime() + 100ns,
              sys_days{2025y / January / 1});
}
