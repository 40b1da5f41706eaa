#pragma once

// The history of finished matches: one SQLite file in the client's data folder (Qt SQL, QSQLITE),
// the newest matches kept, each with every move and its review once analysed.
//
// Bad files never stop the client. A file from a later schema version is set aside as
// "<name>.later", a damaged one as "<name>.damaged", each with an error log line, and the history
// starts empty. A file that another running client holds locked is left alone (it is that
// client's history, not a bad one) and this session keeps its matches in memory. Whenever the
// file cannot be written, the store carries on in memory, so no match of the running session is
// lost; the next start tries the file again.

#include "history/GameRecord.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pavonex::history {

class HistoryStore
{
public:
    static constexpr int kSchemaVersion = 1;

    struct Options
    {
        QString folder; // the client's data folder; created when missing
        QString fileName = QStringLiteral("history.sqlite");
        int keep = 500;          // the newest matches kept; older ones are removed
        int busyTimeoutMs = 250; // how long a locked file is waited for before going on in memory
    };

    // Where the history lives now.
    enum class Backing { File, Memory };

    explicit HistoryStore(Options options);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // The store the program uses: the installed one, else one in the app data folder.
    static HistoryStore &instance();
    static void setInstance(HistoryStore *store);
    // Lets GameRecordHooks::keepReview reach the store the program uses.
    static void installReviewKeeper();

    // Keeps a finished match and gives its id (never 0); the record's own id is ignored.
    std::int64_t add(const GameRecord &record);
    // The review of a kept match; false when no such match is kept.
    bool setReview(std::int64_t id, const QByteArray &review);
    // The gold and rating change the server booked after the end notice.
    bool setChange(std::int64_t id, std::optional<std::int64_t> gold, std::optional<std::int64_t> elo);

    // Kept matches of one viewer (0: every viewer), newest first, from the offset-th on, at most
    // limit of them. Without moves and review (a list row needs neither): see find().
    std::vector<GameRecord> newest(std::int64_t viewerId, int offset, int limit) const;
    // One kept match with its moves and review.
    std::optional<GameRecord> find(std::int64_t id) const;
    int count() const;

    Backing backing() const { return backing_; }
    QString filePath() const { return filePath_; }

private:
    bool openFile();
    void openMemory(const QString &why);
    bool prepareSchema(QSqlDatabase &db, QString *problem, bool *later);
    void setAside(const QString &suffix);
    std::int64_t insert(const GameRecord &record);
    // Carries on in memory after a failed write, with the matches the file still gives.
    void moveToMemory(const QString &why);

    Options options_;
    QString filePath_;
    QString connection_;
    Backing backing_ = Backing::Memory;
};

} // namespace pavonex::history
