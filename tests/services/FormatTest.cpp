/*
 * Compares number formatting and title lookup with tables of expected texts. The number tests pass
 * their table and one formatting function to a shared helper, and the title tests loop over their
 * own values. The rows sit mostly at the edges, such as band limits, unit changes and the extremes
 * of the integer types.
 */
#include "services/format/Utils.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using pavonex::format::Utils;

namespace {

template <typename Number>
struct Case
{
    Number input;
    const char *expected;
};

// The explicit type argument at each call must equal the parameter type of the formatting
// function, because a function pointer does not convert its arguments.
template <typename Number>
void expectAll(const std::vector<Case<Number>> &cases, QString (*format)(Number))
{
    // The failing input is printed, since a loop over rows does not otherwise show which one
    // broke.
    for (const auto &c : cases)
        EXPECT_EQ(format(c.input).toStdString(), c.expected) << c.input;
}

TEST(FormatNumber, KeepsThreeSignificantDigitsTruncated)
{
    // Digits after the third are cut, not rounded: 1999 gives 1.99K and 999999 stays 999K.
    // Trailing zeros go, so 1001 gives 1K. B is the largest unit, so 1234567890123 becomes 1230B.
    // Negative numbers are not shortened and group with a comma.
    expectAll<std::int64_t>(
        {
            {0, "0"},
            {7, "7"},
            {999, "999"},
            {1000, "1K"},
            {1050, "1.05K"},
            {1999, "1.99K"},
            {1001, "1K"},
            {12345, "12.3K"},
            {100000, "100K"},
            {999999, "999K"},
            {1000000, "1M"},
            {1234567, "1.23M"},
            {10500000, "10.5M"},
            {2500000000, "2.5B"},
            {1000000000, "1B"},
            {999999999999, "999B"},
            {1234567890123, "1230B"},
            {std::numeric_limits<std::int64_t>::max(), "9220000000B"},
            {-5, "-5"},
            {-1500, "-1,500"},
        },
        &Utils::FormatNumber);
}

TEST(GetMoneyFont, GroupsInThreesWithDots)
{
    // Zeros inside a group must stay: 1005 is "1.005", not "1.5".
    expectAll<std::int32_t>(
        {
            {0, "0"},
            {999, "999"},
            {1000, "1.000"},
            {1005, "1.005"},
            {45678, "45.678"},
            {1000000, "1.000.000"},
            {1234567, "1.234.567"},
            {20030405, "20.030.405"},
            {2000000005, "2.000.000.005"},
            {std::numeric_limits<std::int32_t>::max(), "2.147.483.647"},
        },
        &Utils::GetMoneyFont);
}

TEST(Grouped, GroupsAnyWholeNumberInThreesWithDots)
{
    // The sign is not part of a group, so -999 gets no dot. The smallest value has no positive
    // counterpart in 64 bits, so simply negating it would overflow.
    expectAll<std::int64_t>(
        {
            {0, "0"},
            {999, "999"},
            {1000, "1.000"},
            {2000, "2.000"},
            {1234567, "1.234.567"},
            {-1500, "-1.500"},
            {-999, "-999"},
            {5000000000, "5.000.000.000"},
            {std::numeric_limits<std::int64_t>::min(), "-9.223.372.036.854.775.808"},
        },
        &Utils::Grouped);
}

TEST(FormatNumberInt, PadsToThreeDigits)
{
    // The width counts digits without the sign, so -5 becomes "-005", and longer numbers are not
    // cut.
    expectAll<std::int32_t>({{0, "000"}, {5, "005"}, {45, "045"}, {123, "123"}, {1234, "1234"}, {-5, "-005"}},
                            &Utils::FormatNumberInt);
}

TEST(Titles, EloBandsMeetAtTheirLowerBound)
{
    // Each band includes its lower bound: 1199 is still the first title and 1200 the second. The
    // lowest band also takes negative ratings, and the top one has no upper end.
    const std::vector<std::pair<std::int64_t, QString>> cases = {
        {-100, "TÂN BINH"},  {0, "TÂN BINH"},   {1199, "TÂN BINH"}, {1200, "PHỔ THÔNG"},
        {1599, "PHỔ THÔNG"}, {1600, "CAO THỦ"}, {1999, "CAO THỦ"},  {2000, "TINH ANH"},
        {2399, "TINH ANH"},  {2400, "ĐẠI SƯ"},  {100000, "ĐẠI SƯ"},
    };
    for (const auto &[elo, title] : cases)
        EXPECT_EQ(Utils::GetTitleFromElo(elo), title) << elo;
}

TEST(Titles, StakeLevelsAndGameKindsOutsideTheirSetsAreEmpty)
{
    const QStringList stakes = {"TÂN BINH", "PHỔ THÔNG", "CAO THỦ", "TINH ANH", "ĐẠI SƯ"};
    // The position in the list is the level, so 0 to 4 have titles and 5 is the first value
    // outside.
    for (int level = 0; level < stakes.size(); ++level)
        EXPECT_EQ(Utils::GetTitleFromGameTimeType(level), stakes[level]);
    for (int level : {5, -1, 100, std::numeric_limits<std::int32_t>::min()})
        EXPECT_TRUE(Utils::GetTitleFromGameTimeType(level).isEmpty()) << level;

    EXPECT_EQ(Utils::GetTitleFromGameType(0), QString("CỜ ÚP"));
    EXPECT_EQ(Utils::GetTitleFromGameType(1), QString("CỜ TƯỚNG"));
    EXPECT_EQ(Utils::GetTitleFromGameType(2), QString("BÌNH THƯỜNG"));
    // These are the nearest values on either side of the known kinds 0 to 2.
    for (int kind : {3, -1})
        EXPECT_TRUE(Utils::GetTitleFromGameType(kind).isEmpty()) << kind;
}

} // namespace
