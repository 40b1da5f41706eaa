/*
 * Builds the wording out of static functions, which put their arguments into fixed Vietnamese
 * patterns, and shared constants for the sentences that never vary; nothing here checks the
 * numbers it is given.
 */
#pragma once

// The words of the endgame levels ("Vượt ải") on the ladder and on the match screen.

#include <QString>

#include <cstdint>

namespace pavonex::levels {

struct LevelTexts
{
    static QString LevelName(std::int32_t number) { return QStringLiteral("Ải %1").arg(number); }
    // "Ải 3: Chiếu bí 2 nước"
    static QString LevelTitle(std::int32_t number, const QString &title)
    {
        // An empty title gives the bare name, so level 3 reads "Ải 3" without a trailing colon.
        // The title goes in last, so a percent sign inside it is not taken for a placeholder.
        return title.isEmpty() ? LevelName(number) : QStringLiteral("Ải %1: %2").arg(number).arg(title);
    }
    static QString MovesAllowed(std::int32_t moves) { return QStringLiteral("%1 nước").arg(moves); }
    static QString MovesLeft(std::int32_t moves) { return QStringLiteral("Còn %1 nước").arg(moves); }
    static QString Locked(std::int32_t number)
    {
        // Names the level before the locked one: 5 gives "Ải 4". It makes sense from level 2 on,
        // since level 1 has none before it.
        return QStringLiteral("Hãy vượt qua Ải %1 trước!").arg(number - 1);
    }
    static QString Progress(std::int32_t cleared, std::int32_t total)
    {
        // The lowest placeholder is filled first, so cleared must come before total: 3 and 20 read
        // "3/20".
        return QStringLiteral("Đã vượt %1/%2 ải").arg(cleared).arg(total);
    }
    static QString FirstClearReward(std::int64_t gold)
    {
        // Plain digits without grouping: 1000 reads "+1000".
        return QStringLiteral("Lần đầu vượt mỗi ải: +%1 HUY CHƯƠNG").arg(gold);
    }
    static QString Reward(std::int64_t gold) { return QStringLiteral("+%1").arg(gold); }
    static QString MovesUsed(std::int32_t moves) { return QStringLiteral("Đã đi %1 nước").arg(moves); }
    // Inline statics let the header define these once for the whole program, however many sources
    // include it.
    static inline const QString Cleared = QStringLiteral("VƯỢT ẢI!");
    static inline const QString Failed = QStringLiteral("CHƯA QUA ẢI");
    static inline const QString FailedReason = QStringLiteral("Hết số nước đi cho phép.");
    static inline const QString HintQuestion =
        QStringLiteral("Xem gợi ý nước đi? Mỗi lần gợi ý mất 1 sao của ải này.");
    static inline const QString HintNoMore = QStringLiteral("Không thể gợi ý thêm: ải này còn 1 sao.");
    static inline const QString HintWait = QStringLiteral("Chờ đối phương đi xong đã.");
    static inline const QString Busy = QStringLiteral("Bạn đang ở trong một trận đấu.");
    static inline const QString LastLevel = QStringLiteral("Bạn đã vượt qua mọi ải!");
    static inline const QString ListFailed =
        QStringLiteral("Không tải được danh sách ải, vui lòng thử lại sau!");
    static inline const QString Failure = QStringLiteral("Có lỗi xảy ra, vui lòng thử lại sau!");
};

} // namespace pavonex::levels
