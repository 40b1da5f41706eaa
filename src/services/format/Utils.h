#pragma once

// Texts of numbers and titles shown in the lobby, the profiles and the shop: short balances
// ("1.05K"), balances grouped in threes ("1.234.567") and the Vietnamese titles of ratings,
// stake levels and game kinds. Pure functions of their argument.
//
// The stake levels and game kinds arrive as the plain integers of the wire records (this library
// sits below the one that declares their named constants):
//   stake level (TimeType): 0 TÂN BINH, 1 PHỔ THÔNG, 2 CAO THỦ, 3 TINH ANH, 4 ĐẠI SƯ
//   game kind (GameTypes):  0 CỜ ÚP (CO_UP), 1 CỜ TƯỚNG (CO_TUONG), 2 BÌNH THƯỜNG (NORMAL)

#include <QString>

#include <cstdint>

namespace pavonex::format {

class Utils
{
public:
    // Three significant digits (truncated, never rounded up), then "B", "M" or "K" with at most
    // two decimals ("." as the decimal point); below 1000 the number itself ("," groups).
    static QString FormatNumber(std::int64_t num);
    // Grouped in threes with "." whatever the device's settings: 1234567 -> "1.234.567".
    static QString GetMoneyFont(std::int32_t money);
    // Any whole number grouped in threes with "." (the Vietnamese grouping every other number of
    // ours is written in): 2000 -> "2.000", -1500 -> "-1.500".
    static QString Grouped(std::int64_t number);
    // At least three digits, zero-padded: 5 -> "005".
    static QString FormatNumberInt(std::int32_t number);

    // MD5 of the text's ASCII bytes as 32 lower-case hexadecimal digits; every character outside
    // ASCII counts as the byte '?' (0x3F). For the identity-server requests.
    static QString CreateMD5(const QString &input);

    static QString GetTitleFromElo(std::int64_t elo);
    // Stake level 0..4; any other value gives the empty text.
    static QString GetTitleFromGameTimeType(std::int32_t type);
    // Game kind 0..2; any other value gives the empty text.
    static QString GetTitleFromGameType(std::int32_t type);
};

} // namespace pavonex::format
