/*
 * Serves players' name and avatar changes, and HTTP control routes that edit news, the inbox and
 * balances. A wanted name is composed and trimmed, checked for characters and length, then folded
 * into a key that user_names keeps unique. Sign-up and rename share that path, and both test the
 * key and write the name inside one transaction. Changing users.display_name fires a trigger that
 * clears the key, so the key is written after the name. Install must create the tables and
 * triggers before it fills in missing keys and registers the handlers. Clients are told of a
 * change once its database work is done.
 */
#include "server/lobby/LobbyModule.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "server/game/GameConstants.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/hub/ControlSurface.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>
#include <vector>

namespace pavonex::server {

namespace {

using net::OperationCode;
using net::ResultCode;

// Letters may carry this many combining marks (Vietnamese needs two, as in "ệ"); more stack into a
// smear over the neighbouring text.
constexpr int kMaxMarksPerLetter = 3;

// Judges one code point by its Unicode category first, then by a list of invisible ones whose
// category alone would let them through. It takes whole code points, so the caller converts from
// UTF-16 first; otherwise each half of a surrogate pair would be refused as Other_Surrogate.
bool forbiddenCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
        return true;
    // Blanks other than the plain space look like it or like nothing.
    case QChar::Separator_Space:
        // A no-break or ideographic space is refused here, so two names can't differ only in which
        // blank they use.
        return c != U' ';
    default:
        break;
    }
    // Letters and symbols that draw as nothing: the Hangul fillers, the blank Braille pattern, the
    // grapheme joiner, the Khmer inherent vowels, the Mongolian and other variation selectors.
    return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800 || c == 0x034F ||
           c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// Covers the three Unicode mark categories, so enclosing marks count towards the limit in
// stackedMarks as well as accents above and below.
bool isMark(char32_t c)
{
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Marks without a letter under them, or too many under one letter, counted in the decomposed form.
bool stackedMarks(const QString &normalised)
{
    // Counts the marks since the last character that isn't one. "ệ" decomposes into e and two
    // marks, so the count reaches 2 and passes; a fourth mark on one letter makes it 4, over the
    // limit of 3.
    int marks = 0;
    bool afterLetter = false;
    // Composed letters hide their marks inside one code point, so counting has to be done on the
    // decomposed form.
    for (const uint c : normalised.normalized(QString::NormalizationForm_D).toUcs4()) {
        if (!isMark(char32_t(c))) {
            marks = 0;
            afterLetter = true;
            continue;
        }
        // A mark before the first base character is refused at once. The flag stays set
        // afterwards, and a space counts as a base like any other non-mark.
        if (!afterLetter || ++marks > kMaxMarksPerLetter)
            return true;
    }
    return false;
}

// Every user's name in its compare form. A user's key is emptied when his name changes (a trigger)
// and set again here; a key another user already holds stays empty: names stored before names were
// compared this way may fold alike, and the earlier user keeps the key. The later one keeps his name,
// which nobody else can take, since its key is held.
void refreshNameKeys(Database &db, bool reportClashes)
{
    // Cheap way out for the usual case, helped by the partial index on rows without a key. A row
    // that lost a clash stays NULL, so while one exists the pass below runs on each call and gives
    // that user the key once its holder has let it go.
    if (!db.query("SELECT 1 FROM user_names WHERE name_key IS NULL LIMIT 1").next())
        return;
    db.transaction([&] {
        auto unkeyed =
            db.query("SELECT n.user_id, u.display_name FROM user_names n"
                     " JOIN users u ON u.id = n.user_id WHERE n.name_key IS NULL ORDER BY n.user_id");
        // The rows are read out completely before any update, because the updates change the very
        // column the query selects on.
        std::vector<std::pair<std::int64_t, QString>> names;
        while (unkeyed.next())
            names.emplace_back(unkeyed.integer(0), unkeyed.text(1));
        for (const auto &[id, name] : names) {
            // OR IGNORE turns a clash with the unique key into no change at all. As the rows come
            // in order of user_id, the lowest id among several unkeyed users with the same fold
            // gets the key.
            db.query("UPDATE OR IGNORE user_names SET name_key = ?2 WHERE user_id = ?1")
                .bindAll(id, LobbyModule::nameKey(name))
                .run();
            // Zero changed rows means the key was already held. Only install asks for the report,
            // so the repeated passes from nameTaken don't log the same clash again.
            if (reportClashes && db.changes() == 0)
                qCWarning(lcServer) << "the name of user" << id
                                    << "folds like an earlier user's name:" << name
                                    << "- he keeps it, and the earlier user keeps the key";
        }
    });
}

// Whether another user than userId holds the name's compare form key (every user's key is
// brought up to date first).
bool nameTaken(Database &db, const QString &key, std::int64_t userId)
{
    // A user renamed elsewhere has an empty key until this runs, and an empty key matches nothing
    // in the query below, so his name would look free.
    refreshNameKeys(db, false);
    auto taken = db.query("SELECT 1 FROM user_names WHERE name_key = ?1 AND user_id <> ?2");
    // Leaving out the user himself lets him change only the case or accent encoding of his own
    // name.
    taken.bindAll(key, userId);
    return taken.next();
}

// Reads the record, stats and rankings afresh, so it must be called after the change is written or
// the client gets the old values.
void sendProfile(GameServer &server, std::int64_t userId)
{
    net::NotifyUpdateProfile profile;
    profile.User = server.userRecord(userId);
    profile.Stats = server.users().stats(userId);
    profile.OtherInfo = server.users().rankings(userId);
    server.notifyUser(userId, OperationCode::NOTIFY_UPDATE_PROFILE, profile);
}

// A missing parameter, text that isn't a number and a number beyond 64 bits all give nothing. Zero
// and negative numbers pass, which the balance delta needs.
std::optional<std::int64_t> integerParameter(const HttpRequest &request, QStringView key)
{
    bool ok = false;
    const qint64 value = request.queryValue(key).value_or(QString()).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

HttpReply ok()
{
    return HttpReply::json("{\"ok\":true}");
}

// A control body's text field, or empty; nothing when the body is not a JSON object.
std::optional<QJsonObject> bodyObject(const HttpRequest &request)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    // A JSON array can parse without error too, so the object test is needed besides the parser's
    // result.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// An unset text becomes an empty string, which checkName then answers with INVALID like a blank
// name.
QString text(const net::Text &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

HttpReply listNews(GameServer &server)
{
    auto q = server.database().query("SELECT id, banner, link FROM news ORDER BY position, id");
    std::string body = "[";
    while (q.next()) {
        // The body starts as "[" with length 1, so only the first item finds it no longer than
        // that and goes without a comma.
        if (body.size() > 1)
            body += ',';
        body += "{\"Id\":" + std::to_string(q.integer(0)) + ",\"Banner\":";
        appendJsonString(body, q.text(1));
        body += ",\"Link\":";
        // A row whose link is NULL in the database is sent as a JSON null, apart from an empty
        // string.
        if (const auto link = q.optionalText(2))
            appendJsonString(body, *link);
        else
            body += "null";
        body += '}';
    }
    body += ']';
    return HttpReply::json(QByteArray::fromStdString(body));
}

HttpReply addNews(GameServer &server, const HttpRequest &request)
{
    const auto news = bodyObject(request);
    if (!news)
        return jsonError(QStringLiteral("the body wants {\"Banner\":…,\"Link\":…}"), 400);
    // toString gives an empty string for a missing field or one that isn't text, so those cases
    // end in the same refusal as a blank one.
    const QString banner = news->value(u"Banner").toString().trimmed();
    const QString link = news->value(u"Link").toString().trimmed();
    // A banner without picture or link would show nothing or open nothing.
    if (banner.isEmpty() || link.isEmpty())
        return jsonError(QStringLiteral("a news item needs a Banner and a Link"), 400);
    const std::int64_t id = server.content().addNews(banner, link);
    return HttpReply::json(QByteArray::fromStdString("{\"Id\":" + std::to_string(id) + "}"));
}

HttpReply removeNews(GameServer &server, const HttpRequest &request)
{
    const auto id = integerParameter(request, u"id");
    if (!id)
        return jsonError(QStringLiteral("id wants a news id"), 400);
    server.database().query("DELETE FROM news WHERE id = ?1").bindAll(*id).run();
    // The count belongs to the statement just run, so no other write may come between the delete
    // and this test.
    if (server.database().changes() == 0)
        return jsonError(QStringLiteral("no such news"), 404);
    return ok();
}

HttpReply addInbox(GameServer &server, const HttpRequest &request)
{
    const auto message = bodyObject(request);
    const QString title = message ? message->value(u"Title").toString() : QString();
    const QString description = message ? message->value(u"Description").toString() : QString();
    // Trimming serves only this test; the title and description are stored with their blanks as
    // sent. A body that isn't an object leaves both empty and is refused here too.
    if (title.trimmed().isEmpty() || description.trimmed().isEmpty())
        return jsonError(QStringLiteral("the body wants {\"Title\":…,\"Description\":…}"), 400);
    const std::int64_t id = server.content().addSystemNews(title, description);
    return HttpReply::json(QByteArray::fromStdString("{\"Id\":" + std::to_string(id) + "}"));
}

// Adds a signed delta to one user's gold or gem, notifies him and returns the same record to the
// caller. The balance is read and written in one transaction, so the reported difference matches
// what was stored.
HttpReply moveBalance(GameServer &server, const HttpRequest &request, bool gold)
{
    const auto userId = integerParameter(request, u"id");
    const auto delta = integerParameter(request, u"delta");
    if (!userId || !delta)
        return jsonError(QStringLiteral("id and delta want integers"), 400);
    // The transaction below reads the balance row without testing that there is one, so an unknown
    // id has to be turned away first.
    if (!server.users().exists(*userId))
        return jsonError(QStringLiteral("no such user"), 404);
    Database &db = server.database();
    net::UpdateMoneyData money = db.transaction([&] {
        auto q = gold ? db.query("SELECT gold FROM users WHERE id = ?1")
                      : db.query("SELECT gem FROM users WHERE id = ?1");
        q.bindAll(*userId);
        q.next();
        const std::int64_t before = q.integer(0);
        // A balance stops at zero rather than going negative.
        const std::int64_t after = std::max<std::int64_t>(0, before + *delta);
        if (gold)
            db.query("UPDATE users SET gold = ?2 WHERE id = ?1").bindAll(*userId, after).run();
        else
            db.query("UPDATE users SET gem = ?2 WHERE id = ?1").bindAll(*userId, after).run();
        net::UpdateMoneyData change;
        change.Value = after;
        // The change really made, which may be smaller than asked: with 100 held and a delta of
        // -250, the new value is 0 and this is -100.
        change.IncValue = after - before;
        return change;
    });
    server.notifyUser(*userId, gold ? OperationCode::NOTIFY_UPDATE_GOLD : OperationCode::NOTIFY_UPDATE_GEM,
                      money);
    return HttpReply::json(QByteArray::fromStdString(net::writeRecord(money)));
}

// Builds one handler for all the lobby's control paths. It holds the server by reference, so the
// server must outlive the handler.
HubServer::HttpHandler lobbyControlRoutes(GameServer &server)
{
    return [&server](const HttpRequest &request) -> std::optional<HttpReply> {
        const QString &path = request.path;
        const bool news = path == u"/control-lobby/news" || path == u"/control-lobby/news/remove";
        const bool inbox = path == u"/control-lobby/inbox";
        const bool balance = path == u"/control-lobby/balance/gold" || path == u"/control-lobby/balance/gem";
        // Giving nothing means the path isn't one of these, which differs from refusing it; it
        // must be decided before any check that answers with an error.
        if (!news && !inbox && !balance)
            return std::nullopt;
        // Comes before the method and the body are looked at, so a refused request reaches neither
        // the database nor the 405 answers.
        if (auto refused = refuseRemoteControl(request))
            return refused;
        const bool get = request.method == "GET";
        const bool post = request.method == "POST";
        try {
            if (path == u"/control-lobby/news")
                return get    ? listNews(server)
                       : post ? addNews(server, request)
                              : jsonError(QStringLiteral("use GET or POST"), 405);
            if (!post)
                return jsonError(QStringLiteral("use POST"), 405);
            if (path == u"/control-lobby/news/remove")
                return removeNews(server, request);
            if (inbox)
                return addInbox(server, request);
            // Only the two balance paths are left by now, so one comparison is enough to pick gold
            // or gem.
            return moveBalance(server, request, path == u"/control-lobby/balance/gold");
        } catch (const DatabaseError &e) {
            // Database failures from any of the routes end here as a 500 reply instead of leaving
            // the handler as an exception.
            return jsonError(QStringLiteral("database: %1").arg(QString::fromUtf8(e.what())), 500);
        }
    };
}

} // namespace

// Two names count as the same when their keys are equal: "NGỌC" and "Ngọc" both give "ngọc".
// Folding can leave a sequence that is no longer composed, hence the second normalisation. The key
// is for comparing only; the name shown keeps its case.
QString LobbyModule::nameKey(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

// Returns an empty string for an acceptable name, otherwise the result code to send. The name must
// already be in composed form: a decomposed one would differ from its compatibility form and be
// refused as INVALID. Content is tested before length, so a name that is both bad and too long
// gets INVALID.
std::string LobbyModule::checkName(const QString &normalised)
{
    if (normalised.trimmed().isEmpty())
        return std::string(ResultCode::INVALID);
    const QList<uint> points = normalised.toUcs4();
    for (uint c : points)
        if (forbiddenCharacter(char32_t(c)))
            return std::string(ResultCode::INVALID);
    // Compatibility forms (fullwidth "Ｇｕｅｓｔ", ligatures, superscripts) pass for the letters they
    // stand for.
    if (normalised.normalized(QString::NormalizationForm_KC) != normalised || stackedMarks(normalised))
        return std::string(ResultCode::INVALID);
    // Length is counted in code points, so a composed "ệ" is one, and so is a character that takes
    // two UTF-16 units.
    if (points.size() > kMaxNameLength)
        return std::string(ResultCode::LENGTH_INVALID);
    return {};
}

// Tries to give a user the name wanted at sign-up and reports whether it was stored. A refused
// name, a key held by another user or an update that changes no row all give false.
bool LobbyModule::giveSignUpName(Database &db, std::int64_t userId, const QString &wanted)
{
    const QString name = wanted.normalized(QString::NormalizationForm_C).trimmed();
    if (!checkName(name).empty())
        return false;
    return db.transaction([&] {
        const QString key = nameKey(name);
        if (nameTaken(db, key, userId))
            return false;
        // OR IGNORE makes a conflict with the users table's own constraints show up as zero
        // changed rows instead of an error. The trigger on display_name clears the key at this
        // point, so the key has to be stored after it.
        db.query("UPDATE OR IGNORE users SET display_name = ?2 WHERE id = ?1").bindAll(userId, name).run();
        if (db.changes() != 1)
            return false;
        // The compare form is kept like a rename's, without counting as one.
        db.query("INSERT INTO user_names (user_id, name_key, renames) VALUES (?1, ?2, 0)"
                 " ON CONFLICT (user_id) DO UPDATE SET name_key = ?2")
            .bindAll(userId, key)
            .run();
        return true;
    });
}

// Registers the handlers with references to the server, so it must outlive them. Running it twice
// on one server would register them twice.
void LobbyModule::install(GameServer &server)
{
    Database &db = server.database();
    db.migrate("lobby",
               {
                   // Version 1: the compare form of every name chosen by a rename, and how many
                   // renames each user made.
                   "CREATE TABLE user_names ("
                   " user_id INTEGER PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,"
                   " name_key TEXT NOT NULL UNIQUE,"
                   " renames INTEGER NOT NULL DEFAULT 0);",
                   // Version 2: every user has a row, the bots and the generated names too, since
                   // the users table compares without case in ASCII only. The keys are computed by
                   // the server (refreshNameKeys); an empty one is still to be computed.
                   "CREATE TABLE user_names_keyed ("
                   " user_id INTEGER PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,"
                   " name_key TEXT UNIQUE,"
                   " renames INTEGER NOT NULL DEFAULT 0);"
                   "INSERT INTO user_names_keyed (user_id, renames) SELECT u.id,"
                   " COALESCE((SELECT n.renames FROM user_names n WHERE n.user_id = u.id), 0) FROM users u;"
                   "DROP TABLE user_names;"
                   "ALTER TABLE user_names_keyed RENAME TO user_names;"
                   "CREATE INDEX user_names_unkeyed ON user_names (user_id) WHERE name_key IS NULL;"
                   "CREATE TRIGGER user_names_new AFTER INSERT ON users BEGIN"
                   " INSERT OR IGNORE INTO user_names (user_id) VALUES (new.id); END;"
                   "CREATE TRIGGER user_names_renamed AFTER UPDATE OF display_name ON users BEGIN"
                   " UPDATE user_names SET name_key = NULL WHERE user_id = new.id; END;",
               });
    // Migration to version 2 leaves each key empty, so they are computed before any handler can
    // compare names. This is the pass that logs clashes.
    refreshNameKeys(db, true);

    // Copied so that the handler carries the number itself and doesn't reach back into the module.
    const int limit = m_options.renameLimit;
    server.dispatcher().registerHandler<net::StringMessageData>(
        OperationCode::CHANGE_NAME,
        [&server, limit](const Request &request, const net::StringMessageData &data) {
            const QString name = text(data.Text).normalized(QString::NormalizationForm_C).trimmed();
            if (const std::string refused = checkName(name); !refused.empty()) {
                request.respond(refused);
                return;
            }
            const QString key = nameKey(name);
            const std::int64_t userId = request.userId();
            Database &db = server.database();
            // Uniqueness, the rename count and both writes form one transaction, which returns the
            // result code. The taken test comes first, so a user who has used up his renames still
            // hears USER_EXISTED for a name held by another.
            const std::string outcome = db.transaction([&]() -> std::string {
                if (nameTaken(db, key, userId))
                    return std::string(ResultCode::USER_EXISTED);
                auto count = db.query("SELECT renames FROM user_names WHERE user_id = ?1");
                count.bindAll(userId);
                const std::int64_t renames = count.next() ? count.integer(0) : 0;
                // With a limit of 1, a user at 0 passes and is stored as 1, and his next try finds
                // 1 >= 1 and is refused. A limit of 0 refuses every rename.
                if (renames >= limit)
                    return std::string(ResultCode::LIMIT_REACHED);
                db.query("UPDATE users SET display_name = ?2 WHERE id = ?1").bindAll(userId, name).run();
                // Must follow the update of users, whose trigger would otherwise empty the key
                // just written. A user with no row starts at one rename; an existing row is raised
                // by one, even when only the case of the name changed.
                db.query("INSERT INTO user_names (user_id, name_key, renames) VALUES (?1, ?2, 1)"
                         " ON CONFLICT (user_id) DO UPDATE SET name_key = ?2, renames = renames + 1")
                    .bindAll(userId, key)
                    .run();
                return std::string(ResultCode::SUCCESS);
            });
            if (outcome != ResultCode::SUCCESS) {
                request.respond(outcome);
                return;
            }
            // Sends back the composed and trimmed name, which may differ from what the client
            // typed. The answer goes out before the profile notification.
            request.respond(ResultCode::SUCCESS, net::StringMessageData(name.toStdString()));
            sendProfile(server, userId);
        });

    server.dispatcher().registerHandler<net::IntegerMessageData>(
        OperationCode::CHANGE_AVATAR, [&server](const Request &request, const net::IntegerMessageData &data) {
            // Valid avatars run from 0 to kAvatarCount - 1; anything else is refused before the
            // database is touched.
            if (data.Value < 0 || data.Value >= kAvatarCount) {
                request.respond(ResultCode::FAILED);
                return;
            }
            server.database()
                .query("UPDATE users SET avatar_id = ?2 WHERE id = ?1")
                .bindAll(request.userId(), data.Value)
                .run();
            request.respond(ResultCode::SUCCESS, net::IntegerMessageData(data.Value));
            sendProfile(server, request.userId());
        });

    // Without the control option the routes are not added at all, so the hub gets no lobby handler
    // for those paths.
    if (server.options().control)
        server.hub().addHttpHandler(lobbyControlRoutes(server));
}

} // namespace pavonex::server
