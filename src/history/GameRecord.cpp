/*
 * Holds one replay opener and one review keeper for the whole program; setting either replaces the
 * earlier function, and the open and keep calls answer false while theirs is empty.
 */
#include "history/GameRecord.h"

#include <QLoggingCategory>

namespace pavonex::history {

Q_LOGGING_CATEGORY(lcGameRecord, "pavonex.history")

namespace {
// Built on the first call, so a setter may run during static initialization in whatever order
// files start.
GameRecordHooks::Opener &opener()
{
    static GameRecordHooks::Opener value;
    return value;
}
GameRecordHooks::ReviewKeeper &keeper()
{
    static GameRecordHooks::ReviewKeeper value;
    return value;
}
} // namespace

void GameRecordHooks::setReplayOpener(Opener value)
{
    opener() = std::move(value);
}

bool GameRecordHooks::openReplay(const GameRecord &record)
{
    if (!opener()) {
        qCWarning(lcGameRecord) << "no replay screen to open match" << record.matchId;
        return false;
    }
    opener()(record);
    return true;
}

void GameRecordHooks::setReviewKeeper(ReviewKeeper value)
{
    keeper() = std::move(value);
}

bool GameRecordHooks::keepReview(std::int64_t id, const QByteArray &review)
{
    if (id == 0 || !keeper())
        return false;
    keeper()(id, review);
    return true;
}

} // namespace pavonex::history
