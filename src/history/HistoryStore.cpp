/*
 * Keeps finished matches in an SQLite table and falls back to a memory database when the file
 * cannot be used. The constructor picks the backing: openFile checks the file through
 * prepareSchema, sets a bad one aside and tries once more, or goes to memory. Reads and writes
 * then reach the database through the name in connection_, so changing that name switches the
 * whole store over. A failed insert on the file makes add copy what is still readable into memory
 * and insert again there.
 */
#include "history/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>

namespace pavonex::history {

Q_LOGGING_CATEGORY(lcHistory, "pavonex.history")

namespace {

// Not owned: whoever installs a store keeps it alive, and its destructor clears this pointer.
HistoryStore *installedStore = nullptr;

// SQLite's own result codes, as Qt's driver reports them in nativeErrorCode().
bool isLocked(const QSqlError &error)
{
    // 5 is SQLITE_BUSY and 6 is SQLITE_LOCKED. The difference matters to openFile, which leaves a
    // locked file where it is but sets other failing files aside.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

// The columns of a list row, then the two that only a whole record needs.
const char *const kSummaryColumns =
    "id, match_id, game_type, time_type, stake, red_id, black_id, red_name, black_name, viewer_id, "
    "watched, started, ended, end_type, draw_reason, winner_id, result, gold_change, elo_change, "
    "start_fen";

// Run at every open, so each statement must do no harm to a file that already has the table and
// index. AUTOINCREMENT never hands out an id twice, even after old rows are deleted, so a higher
// id always means a later insert; the list order and the trimming in insert both depend on that.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS matches ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, match_id INTEGER NOT NULL, game_type INTEGER NOT NULL,"
    " time_type INTEGER NOT NULL, stake INTEGER NOT NULL, red_id INTEGER NOT NULL,"
    " black_id INTEGER NOT NULL, red_name TEXT NOT NULL, black_name TEXT NOT NULL,"
    " viewer_id INTEGER NOT NULL, watched INTEGER NOT NULL, started INTEGER, ended INTEGER,"
    " end_type INTEGER NOT NULL, draw_reason INTEGER NOT NULL, winner_id INTEGER NOT NULL,"
    " result TEXT NOT NULL, gold_change INTEGER NOT NULL, elo_change INTEGER NOT NULL,"
    " start_fen TEXT NOT NULL, moves TEXT NOT NULL, review BLOB)",
    "CREATE INDEX IF NOT EXISTS matches_by_viewer ON matches (viewer_id, id)",
};

// Times are stored as milliseconds since the epoch, and an invalid time as NULL, which timeOf
// turns back into an invalid one.
QVariant timeValue(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch()) : QVariant(QMetaType(QMetaType::LongLong));
}

// A text column is never NULL: a text without value is kept as the empty text.
QVariant textValue(const QString &text)
{
    // Qt binds a null QString as SQL NULL, which the NOT NULL columns would refuse, failing the
    // whole insert.
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

QDateTime timeOf(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

// Reads by position, so the order here must stay that of kSummaryColumns, followed by moves and
// review. Pass whole only for a query that selects those two as well.
GameRecord recordFrom(const QSqlQuery &q, bool whole)
{
    GameRecord r;
    int i = 0;
    r.id = q.value(i++).toLongLong();
    r.matchId = q.value(i++).toLongLong();
    r.gameType = q.value(i++).toInt();
    r.timeType = q.value(i++).toInt();
    r.stake = q.value(i++).toLongLong();
    r.redId = q.value(i++).toLongLong();
    r.blackId = q.value(i++).toLongLong();
    r.redName = q.value(i++).toString();
    r.blackName = q.value(i++).toString();
    r.viewerId = q.value(i++).toLongLong();
    r.watched = q.value(i++).toBool();
    r.started = timeOf(q.value(i++));
    r.ended = timeOf(q.value(i++));
    r.endType = q.value(i++).toInt();
    r.drawReason = q.value(i++).toInt();
    r.winnerId = q.value(i++).toLongLong();
    r.result = q.value(i++).toString();
    r.goldChange = q.value(i++).toLongLong();
    r.eloChange = q.value(i++).toLongLong();
    r.startFen = q.value(i++).toString();
    if (whole) {
        const QString moves = q.value(i++).toString();
        // Skipping empty parts makes the empty text of a match without moves give no moves, rather
        // than one empty move.
        for (const QString &move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            r.moves.push_back(move.toStdString());
        r.review = q.value(i++).toByteArray();
    }
    return r;
}

// The counterpart of the split in recordFrom. The space is the separator, so a move must not
// contain one.
QString joinedMoves(const std::vector<std::string> &moves)
{
    QStringList texts;
    texts.reserve(int(moves.size()));
    for (const std::string &move : moves)
        texts.append(QString::fromStdString(move));
    return texts.join(QLatin1Char(' '));
}

// Connection names are shared by the whole process, and addDatabase replaces a connection whose
// name is already taken. A new number each time lets the file and memory connections exist side by
// side while matches are moved.
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("pavonex-history-%1").arg(++counter);
}

} // namespace

HistoryStore::HistoryStore(Options options) : options_(std::move(options))
{
    filePath_ = QDir(options_.folder).filePath(options_.fileName);
    // On failure openFile has already opened the memory database and set the backing.
    if (!openFile())
        return;
    backing_ = Backing::File;
}

HistoryStore::~HistoryStore()
{
    if (installedStore == this)
        installedStore = nullptr;
    {
        // The false keeps Qt from opening the connection just to close it. The inner block ends
        // the handle's life before removeDatabase, which needs the connection to have no users
        // left.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

// The fallback is built at the first call made while no store is installed, and then lives until
// the program ends. Installing a store later takes precedence over it.
HistoryStore &HistoryStore::instance()
{
    if (installedStore)
        return *installedStore;
    static HistoryStore fallback(Options{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)});
    return fallback;
}

void HistoryStore::setInstance(HistoryStore *store)
{
    installedStore = store;
}

void HistoryStore::installReviewKeeper()
{
    // The store is looked up at each call, so a store installed after this hook still gets the
    // reviews.
    GameRecordHooks::setReviewKeeper(
        [](std::int64_t id, const QByteArray &review) { instance().setReview(id, review); });
}

// Returns true only with a usable file open; every path that returns false has opened the memory
// database first.
bool HistoryStore::openFile()
{
    if (!QDir().mkpath(options_.folder)) {
        openMemory(QStringLiteral("the data folder %1 cannot be made").arg(options_.folder));
        return false;
    }
    if (!QFile::exists(filePath_))
        qCDebug(lcHistory).noquote() << "no history yet, starting" << filePath_;
    // A damaged or later file is set aside and a fresh one made, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        connection_ = nextConnectionName();
        QString problem;
        bool later = false;
        bool locked = false;
        {
            // The handle lives in this block alone, so it is gone when removeDatabase runs below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
            db.setDatabaseName(filePath_);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options_.busyTimeoutMs));
            if (!db.open()) {
                problem = db.lastError().text();
                locked = isLocked(db.lastError());
            } else if (prepareSchema(db, &problem, &later)) {
                return true;
            } else {
                // A failure inside prepareSchema belongs to its query, and the connection's own
                // last error need not show it. SQLite's message "database is locked" is therefore
                // looked for in the text too.
                locked = isLocked(db.lastError()) || problem.contains(QLatin1String("locked"));
            }
            // Closed before the file is set aside, since Windows does not rename a file that is
            // still open.
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
        if (locked) {
            openMemory(QStringLiteral("the history file %1 is locked by another client (%2)")
                           .arg(filePath_, problem));
            return false;
        }
        // The second failure was on a fresh file, so another round would not help.
        if (attempt == 1)
            break;
        qCCritical(lcHistory).noquote() << "history file set aside:" << filePath_ << problem;
        setAside(later ? QStringLiteral(".later") : QStringLiteral(".damaged"));
    }
    openMemory(QStringLiteral("the history file %1 cannot be used").arg(filePath_));
    return false;
}

// Checks run from the cheapest refusal to the final proof: pages, version, tables, version stamp,
// then a trial select of the columns used here. On false, problem holds the reason, and later is
// set only for a newer schema.
bool HistoryStore::prepareSchema(QSqlDatabase &db, QString *problem, bool *later)
{
    QSqlQuery q(db);
    // A file that is not a database, or one whose pages are damaged, fails here.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
        *problem = q.lastError().text();
        return false;
    }
    if (q.value(0).toString() != QLatin1String("ok")) {
        *problem = QStringLiteral("damaged: ") + q.value(0).toString();
        return false;
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        *problem = q.lastError().text();
        return false;
    }
    const int version = q.value(0).toInt();
    // Tested before anything is written, so a file from a newer client is set aside unchanged.
    if (version > kSchemaVersion) {
        *problem =
            QStringLiteral("schema version %1, this client reads up to %2").arg(version).arg(kSchemaVersion);
        *later = true;
        return false;
    }
    for (const char *statement : kSchema) {
        if (!q.exec(QLatin1String(statement))) {
            *problem = q.lastError().text();
            return false;
        }
    }
    if (version < kSchemaVersion && !q.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
        *problem = q.lastError().text();
        return false;
    }
    // A table of the right name but of another shape is as bad as a damaged file.
    if (!q.exec(QStringLiteral("SELECT %1, moves, review FROM matches LIMIT 1")
                    .arg(QLatin1String(kSummaryColumns)))) {
        *problem = q.lastError().text();
        return false;
    }
    return true;
}

void HistoryStore::setAside(const QString &suffix)
{
    const QString aside = filePath_ + suffix;
    // The side files must go along with the database: a journal left behind under the old name
    // could be replayed into the fresh file. With ".damaged", "history.sqlite-wal" becomes
    // "history.sqlite.damaged-wal", which still matches its database's new name.
    for (const QString &extra :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFile::exists(filePath_ + extra))
            continue;
        // QFile::rename does not overwrite, so the file set aside earlier under this suffix is
        // removed first; one per suffix is kept.
        QFile::remove(aside + extra);
        if (!QFile::rename(filePath_ + extra, aside + extra))
            QFile::remove(filePath_ + extra);
    }
}

// The memory database exists only as long as its connection. If it cannot be prepared either, the
// backing is still Memory, and later reads come back empty and writes report failure.
void HistoryStore::openMemory(const QString &why)
{
    qCCritical(lcHistory).noquote() << "history kept in memory for this session:" << why;
    connection_ = nextConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QStringLiteral(":memory:"));
    QString problem;
    bool later = false;
    if (!db.open() || !prepareSchema(db, &problem, &later))
        qCCritical(lcHistory).noquote() << "history in memory cannot start either:" << problem;
    backing_ = Backing::Memory;
}

void HistoryStore::moveToMemory(const QString &why)
{
    // Everything is read before openMemory changes connection_, as newest and find work through
    // it. The summaries give the ids, and find adds the moves and review; a match that cannot be
    // read is left out.
    std::vector<GameRecord> kept;
    for (const GameRecord &row : newest(0, 0, options_.keep))
        if (std::optional<GameRecord> whole = find(row.id))
            kept.push_back(*whole);
    // Remembered here because openMemory overwrites the name.
    const QString fileConnection = connection_;
    openMemory(why);
    QSqlDatabase::removeDatabase(fileConnection);
    // Oldest first, so the order of the list stays.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        insert(*it);
}

// Moves to memory at most once: afterwards the backing is Memory, so a second failure is logged
// and gives 0.
std::int64_t HistoryStore::add(const GameRecord &record)
{
    std::int64_t id = insert(record);
    if (id == 0 && backing_ == Backing::File) {
        moveToMemory(QStringLiteral("the history file %1 cannot be written").arg(filePath_));
        id = insert(record);
    }
    if (id == 0)
        qCCritical(lcHistory) << "match" << record.matchId << "could not be kept";
    return id;
}

std::int64_t HistoryStore::insert(const GameRecord &r)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO matches (match_id, game_type, time_type, stake, red_id, black_id, red_name,"
        " black_name, viewer_id, watched, started, ended, end_type, draw_reason, winner_id, result,"
        " gold_change, elo_change, start_fen, moves, review)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // One value per placeholder, in the order of the column list above; a new column needs a
    // change in all three places. The id is not among them, so SQLite assigns it.
    for (const QVariant &value :
         {QVariant(qint64(r.matchId)),
          QVariant(r.gameType),
          QVariant(r.timeType),
          QVariant(qint64(r.stake)),
          QVariant(qint64(r.redId)),
          QVariant(qint64(r.blackId)),
          textValue(r.redName),
          textValue(r.blackName),
          QVariant(qint64(r.viewerId)),
          QVariant(int(r.watched)),
          timeValue(r.started),
          timeValue(r.ended),
          QVariant(r.endType),
          QVariant(r.drawReason),
          QVariant(qint64(r.winnerId)),
          textValue(r.result),
          QVariant(qint64(r.goldChange)),
          QVariant(qint64(r.eloChange)),
          textValue(r.startFen),
          textValue(joinedMoves(r.moves)),
          r.review.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.review)})
        q.addBindValue(value);
    if (!q.exec()) {
        qCWarning(lcHistory).noquote() << "history write failed:" << q.lastError().text();
        return 0;
    }
    const std::int64_t id = q.lastInsertId().toLongLong();
    // LIMIT -1 means no limit, so the inner select skips the newest keep rows and yields all the
    // others. With keep at 500 and 501 rows, the one with the lowest id goes. The count spans all
    // viewers, and a failure here leaves the new match stored.
    QSqlQuery trim(db);
    trim.prepare(QStringLiteral("DELETE FROM matches WHERE id IN (SELECT id FROM matches ORDER BY id DESC "
                                "LIMIT -1 OFFSET ?)"));
    trim.addBindValue(options_.keep);
    if (!trim.exec())
        qCWarning(lcHistory).noquote() << "old matches not removed:" << trim.lastError().text();
    return id;
}

bool HistoryStore::setReview(std::int64_t id, const QByteArray &review)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("UPDATE matches SET review = ? WHERE id = ?"));
    q.addBindValue(review);
    q.addBindValue(qint64(id));
    if (!q.exec()) {
        qCWarning(lcHistory).noquote() << "review of match" << id << "not kept:" << q.lastError().text();
        return false;
    }
    // No row is affected when the match has already been trimmed away, and that gives false.
    return q.numRowsAffected() > 0;
}

bool HistoryStore::setChange(std::int64_t id, std::optional<std::int64_t> gold,
                             std::optional<std::int64_t> elo)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // A change that is not given is bound as NULL, and coalesce then keeps the stored value: gold
    // 50 without elo sets gold to 50 and leaves elo alone.
    q.prepare(QStringLiteral("UPDATE matches SET gold_change = coalesce(?, gold_change),"
                             " elo_change = coalesce(?, elo_change) WHERE id = ?"));
    q.addBindValue(gold ? QVariant(qint64(*gold)) : QVariant(QMetaType(QMetaType::LongLong)));
    q.addBindValue(elo ? QVariant(qint64(*elo)) : QVariant(QMetaType(QMetaType::LongLong)));
    q.addBindValue(qint64(id));
    if (!q.exec()) {
        qCWarning(lcHistory).noquote() << "change of match" << id << "not kept:" << q.lastError().text();
        return false;
    }
    return q.numRowsAffected() > 0;
}

std::vector<GameRecord> HistoryStore::newest(std::int64_t viewerId, int offset, int limit) const
{
    std::vector<GameRecord> rows;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
                  "SELECT %1 FROM matches WHERE (? = 0 OR viewer_id = ?) ORDER BY id DESC LIMIT ? OFFSET ?")
                  .arg(QLatin1String(kSummaryColumns)));
    // Bound twice, once for the test against 0 that turns the filter off and once for the
    // comparison.
    q.addBindValue(qint64(viewerId));
    q.addBindValue(qint64(viewerId));
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec()) {
        qCWarning(lcHistory).noquote() << "history not read:" << q.lastError().text();
        // A failed read looks like an empty history to the caller; only the log tells them apart.
        return rows;
    }
    while (q.next())
        rows.push_back(recordFrom(q, false));
    return rows;
}

std::optional<GameRecord> HistoryStore::find(std::int64_t id) const
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT %1, moves, review FROM matches WHERE id = ?")
                  .arg(QLatin1String(kSummaryColumns)));
    q.addBindValue(qint64(id));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return recordFrom(q, true);
}

int HistoryStore::count() const
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM matches")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

} // namespace pavonex::history
