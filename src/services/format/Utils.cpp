/*
 * Number texts come from integer arithmetic and digit strings, with no floating point and no
 * locale, so the same input reads the same on every device. The short form cuts the number to
 * three significant digits first, and only then picks its suffix. Titles come from descending
 * thresholds or from tables indexed by the code. Negative numbers are handled through a wider or
 * unsigned magnitude where negating the least value would overflow.
 */
#include "services/format/Utils.h"

#include <QCryptographicHash>
#include <QList>

#include <array>

namespace pavonex::format {

namespace {

// Digits of a non-negative number, grouped in threes with the given separator.
QString grouped(std::uint64_t magnitude, QChar separator)
{
    QString digits = QString::number(magnitude);
    // Runs from right to left, so an insertion never shifts a position still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping at 0 avoids a leading separator.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return digits;
}

// value / unit with at most two decimals and no trailing zeros ("0.##"). The value has three
// significant digits and is at least one unit, so two decimals always hold it exactly.
QString scaled(std::int64_t value, std::int64_t unit)
{
    QString text = QString::number(value / unit);
    // For 1050 with unit 1000 the remainder 50 divided by 10 gives 5, which must be padded to "05"
    // to read 1.05 and not 1.5.
    const std::int64_t hundredths = (value % unit) / (unit / 100);
    if (hundredths != 0) {
        QString decimals = QStringLiteral("%1").arg(hundredths, 2, 10, QChar(u'0'));
        // One chop is enough because the hundredths are not 0 here: 1500 gives "50", then "5", so
        // 1.5.
        if (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    return text;
}

} // namespace

QString Utils::FormatNumber(std::int64_t num)
{
    if (num > 0) {
        // Keep three significant digits: p = 10^(digits - 3), at least 1.
        std::int64_t p = 1;
        // 1234567 takes four steps down to 123, so p is 10000 and num becomes 1230000, shown as
        // 1.23M. Cutting before the suffix is chosen keeps 999999 at 999K.
        for (std::int64_t rest = num; rest >= 1000; rest /= 10)
            p *= 10;
        num = num / p * p;
    }
    if (num >= 1'000'000'000)
        return scaled(num, 1'000'000'000) + u'B';
    if (num >= 1'000'000)
        return scaled(num, 1'000'000) + u'M';
    if (num >= 1000)
        return scaled(num, 1000) + u'K';
    // Negative numbers skip the shortening: -1234567 gives -1,234,567. The unsigned subtraction
    // also holds for the least int64.
    if (num < 0)
        return u'-' + grouped(0 - static_cast<std::uint64_t>(num), u',');
    return grouped(static_cast<std::uint64_t>(num), u',');
}

QString Utils::FormatNumberInt(std::int32_t number)
{
    // Widened because the least int32 has no positive counterpart in 32 bits.
    const std::int64_t wide = number;
    const QString digits = QStringLiteral("%1").arg(wide < 0 ? -wide : wide, 3, 10, QChar(u'0'));
    return wide < 0 ? u'-' + digits : digits;
}

QString Utils::Grouped(std::int64_t number)
{
    // Through the unsigned magnitude, so the least int64 has one too.
    const std::uint64_t magnitude = number < 0 ? 0 - std::uint64_t(number) : std::uint64_t(number);
    QString digits = QString::number(magnitude);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return number < 0 ? u'-' + digits : digits;
}

QString Utils::GetMoneyFont(std::int32_t money)
{
    if (money < 1000)
        return QString::number(money);
    if (money < 1'000'000)
        return QString::number(money / 1000) + u'.' + FormatNumberInt(money % 1000);
    // Inner groups need their zeros: 1005020 gives "005.020" here and "1.005.020" in the end.
    const QString thousands =
        FormatNumberInt(money % 1'000'000 / 1000) + u'.' + FormatNumberInt(money % 1000);
    if (money < 1'000'000'000)
        return QString::number(money / 1'000'000) + u'.' + thousands;
    return QString::number(money / 1'000'000'000) + u'.' +
           FormatNumberInt(money % 1'000'000'000 / 1'000'000) + u'.' + thousands;
}

QString Utils::GetTitleFromElo(std::int64_t elo)
{
    // Tested from the top down, so each limit belongs to the higher title: 2000 is TINH ANH, 1999
    // is CAO THỦ.
    if (elo >= 2400)
        return QStringLiteral("ĐẠI SƯ");
    if (elo >= 2000)
        return QStringLiteral("TINH ANH");
    if (elo >= 1600)
        return QStringLiteral("CAO THỦ");
    if (elo >= 1200)
        return QStringLiteral("PHỔ THÔNG");
    return QStringLiteral("TÂN BINH");
}

QString Utils::GetTitleFromGameTimeType(std::int32_t type)
{
    static const std::array<const char16_t *, 5> titles = {u"TÂN BINH", u"PHỔ THÔNG", u"CAO THỦ", u"TINH ANH",
                                                           u"ĐẠI SƯ"};
    // The check comes before the cast to size_t, which would turn a negative type into a huge
    // index.
    if (type < 0 || type >= static_cast<std::int32_t>(titles.size()))
        return {};
    return QString::fromUtf16(titles[static_cast<std::size_t>(type)]);
}

QString Utils::GetTitleFromGameType(std::int32_t type)
{
    static const std::array<const char16_t *, 3> titles = {u"CỜ ÚP", u"CỜ TƯỚNG", u"BÌNH THƯỜNG"};
    if (type < 0 || type >= static_cast<std::int32_t>(titles.size()))
        return {};
    return QString::fromUtf16(titles[static_cast<std::size_t>(type)]);
}

QString Utils::CreateMD5(const QString &input)
{
    QByteArray ascii;
    ascii.reserve(input.size());
    // Going through UCS-4 makes a character outside the basic plane one '?', where its two UTF-16
    // halves would give two.
    for (const char32_t c : input.toUcs4())
        ascii.append(c < 0x80 ? char(c) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex());
}

} // namespace pavonex::format
