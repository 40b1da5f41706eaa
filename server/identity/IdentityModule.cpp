/*
 * Answers the identity requests of the game server's HTTP port and ties user hashes to accounts in
 * the database. An API request goes through route() to signature and name checks on the server's
 * thread. Password work is then handed to the hashing pool, and the closure it returns does the
 * throttling, writing and answering back on that thread. Facebook logins skip the pool, having no
 * password to hash. User hashes are derived from the account id and a key file, so install() must
 * load the key before a request or hub callback needs one.
 */
#include "server/identity/IdentityModule.h"

#include "server/lobby/LobbyModule.h"

#include "net/OperationCode.h"
#include "net/records/Records.h"
#include "server/game/Database.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/game/Tokens.h"
#include "server/identity/FacebookTestProvider.h"
#include "services/format/Utils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

namespace pavonex::server {

using net::OperationCode;

namespace {

// The answers' texts and codes.
struct Refusal
{
    // Sent to the client as error_code; identityAnswer() uses 0 for success, so refusals start at
    // 1.
    int code;
    // UTF-8 text, decoded in refuse(). It may hold one %1, which is filled only when refuse() gets
    // an argument.
    const char *message;
};
constexpr Refusal kBadRequest{1, "Yêu cầu không hợp lệ"};
constexpr Refusal kNameLength{2, "Tên đăng nhập phải dài từ 3 đến 20 ký tự"};
constexpr Refusal kNameCharacters{3, "Tên đăng nhập chỉ gồm chữ cái, chữ số, dấu chấm và dấu gạch dưới"};
constexpr Refusal kNameTaken{4, "Tên đăng nhập đã tồn tại"};
constexpr Refusal kNoPassword{5, "Vui lòng nhập mật khẩu"};
constexpr Refusal kNoConfirmation{6, "Vui lòng nhập xác nhận mật khẩu"};
constexpr Refusal kConfirmationDiffers{7, "Mật khẩu xác nhận không khớp"};
// The same answer serves a malformed name, an unknown name and a wrong password, so its text does
// not tell which of them it was.
constexpr Refusal kWrongLogin{8, "Sai tên đăng nhập hoặc mật khẩu"};
constexpr Refusal kSlowDown{9, "Bạn đã nhập sai nhiều lần, vui lòng thử lại sau %1 giây"};
constexpr Refusal kFacebookToken{10, "Phiên đăng nhập Facebook không hợp lệ hoặc đã hết hạn"};
constexpr Refusal kServerError{11, "Máy chủ đang bận, vui lòng thử lại sau"};
constexpr Refusal kTryAgain{12, "Đang có quá nhiều yêu cầu, vui lòng thử lại sau giây lát"};

// MD5 of the empty text: what a client sends for an empty field.
const QString kEmptyDigest = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

// Builds the JSON by hand, with every text passed through appendJsonString() for quoting. An empty
// userHash leaves the user_hash field out altogether, which is how refusals are sent.
HttpReply identityAnswer(const QString &status, int code, const QString &message,
                         const QString &userHash = {})
{
    std::string body = "{\"status\":";
    appendJsonString(body, status);
    body += ",\"error_code\":" + std::to_string(code) + ",\"message\":";
    appendJsonString(body, message);
    if (!userHash.isEmpty()) {
        body += ",\"user_hash\":";
        appendJsonString(body, userHash);
    }
    body += '}';
    return HttpReply::json(QByteArray::fromStdString(body));
}

HttpReply refuse(const Refusal &refusal, const QString &argument = {})
{
    QString message = QString::fromUtf8(refusal.message);
    // Only a refusal with a placeholder gets an argument: kSlowDown with "4" has its %1 replaced
    // by 4. The others skip arg(), which would warn about a missing placeholder.
    if (!argument.isEmpty())
        message = message.arg(argument);
    return identityAnswer(QStringLiteral("error"), refusal.code, message);
}

bool isDigest(const QString &text)
{
    // Lower case only: a digest written with A to F is refused. It is not folded, because the
    // digest's text is itself what gets signed and hashed.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(text).hasMatch();
}

bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // sides. The comparison itself takes a time that does not depend on where the texts differ.
    return x.size() == y.size() && sodium_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

// A name as kept: trimmed; and its key for uniqueness: case-folded.
QString nameKey(const QString &trimmed)
{
    // "Minh" and "MINH" both become "minh" and so count as one name, while accents stay, so "Lân"
    // and "Lan" are two. Lookups and inserts must both use this key, or the UNIQUE column no
    // longer guards the name.
    return trimmed.toCaseFolded();
}

std::optional<Refusal> checkName(const QString &trimmed)
{
    // Counts code points rather than UTF-16 units, so a letter outside the basic plane, stored as
    // two units, counts once towards the 3 to 20.
    const qsizetype length = trimmed.toUcs4().size();
    if (length < 3 || length > 20)
        return kNameLength;
    // The \p classes admit letters and digits of every script, Vietnamese ones included. Spaces
    // inside the name fail here, since trimming took only the outer ones.
    static const QRegularExpression allowed(QStringLiteral("^[\\p{L}\\p{N}._]+$"));
    if (!allowed.match(trimmed).hasMatch())
        return kNameCharacters;
    return std::nullopt;
}

// A peer address as one key: an IPv4 address the same however the socket reports it.
QString peerKey(const QHostAddress &peer)
{
    // toIPv4Address() also converts an IPv4 address mapped into IPv6, as a dual-stack socket
    // reports it. Without this, one peer could have two throttle entries and two shares of the
    // hashing pool.
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : peer.toString();
}

// A small page for the browser.
HttpReply page(const char *title, const char *text)
{
    // Title and text go into the markup unescaped, so pass fixed literals as route() does, not
    // anything taken from a request.
    HttpReply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body =
        QByteArray("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
        "</title></head><body style=\"font-family:sans-serif;max-width:520px;margin:40px auto\"><h1>" +
        title + "</h1><p>" + text + "</p></body></html>";
    return reply;
}

} // namespace

IdentityModule::IdentityModule() : IdentityModule(IdentityModuleOptions()) {}

// The later initialisers read m_options, not the parameter, which has been moved from by then.
// This relies on m_options being declared before m_throttle and m_hashing in the class.
IdentityModule::IdentityModule(IdentityModuleOptions options)
    : m_options(std::move(options)), m_throttle(m_options.throttle), m_hashing(m_options.hashingPool)
{
    // Zero means "not set". It is resolved here, before install() builds the unmatchable hash and
    // registration() copies the limits, so both use the same cost.
    if (m_options.opsLimit == 0)
        m_options.opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    if (m_options.memLimit == 0)
        m_options.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // The pool runs its results on the thread that created it. A module that makes its own pool
    // must therefore be constructed on the server's thread, where the accounts and the throttle
    // are used.
    if (!m_hashing)
        m_hashing = std::make_shared<HashingPool>(m_options.hashing);
}

// A shared pool can outlive the module and still hold results that captured this. Members are
// destroyed in reverse order, so m_alive, declared last, goes first and the weak pointers held by
// those results no longer lock.
IdentityModule::~IdentityModule()
{
    *m_alive = false;
}

// Returns true when a key was read or a new one was saved. After a failed save the new key stays
// in m_hashKey, so the module works on with it until the server stops.
bool IdentityModule::loadKey()
{
    const QString path = QDir(m_server->options().dataDir).filePath(QStringLiteral("identity.key"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        m_hashKey = file.readAll();
        // A file of any other length is not used, since the HMAC reads exactly this many bytes
        // from m_hashKey. Execution then falls through to making a new key, as it does when the
        // file cannot be opened.
        if (m_hashKey.size() == crypto_auth_hmacsha256_KEYBYTES)
            return true;
        qCCritical(lcServer) << "identity key file is damaged: a new key (earlier user hashes stop working)";
    }
    m_hashKey.resize(crypto_auth_hmacsha256_KEYBYTES);
    randombytes_buf(m_hashKey.data(), size_t(m_hashKey.size()));
    // QSaveFile writes to a temporary file and puts it in place at commit(). Setting the
    // permissions before that means the key does not appear under its final name with wider ones,
    // and a failed write leaves the old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(m_hashKey) != m_hashKey.size() ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.commit()) {
        qCCritical(lcServer) << "identity key not saved: user hashes will change at the next start";
        return false;
    }
    return true;
}

void IdentityModule::install(GameServer &server)
{
    // Comes first because loadKey() finds the data folder through m_server.
    m_server = &server;
    // Must precede loadKey() and unmatchableHash(), which draw random bytes. sodium_init() returns
    // 1 when the library was already started, so only a negative value is a failure.
    if (sodium_init() < 0)
        qCCritical(lcServer) << "libsodium did not start";
    loadKey();
    // Made once and kept: login() verifies against it whenever a name has no stored password.
    m_unmatchable = unmatchableHash(m_options.opsLimit, m_options.memLimit);
    // In SQLite a UNIQUE column accepts many NULLs, so Facebook accounts can all lack a name_key
    // and password accounts a facebook_id. hash_digest is nullable because it depends on the id,
    // which exists only after the insert. AUTOINCREMENT keeps the id of a deleted row from being
    // given out again, so a user hash cannot pass to a later account.
    server.database().migrate("identity", {"CREATE TABLE identity_accounts ("
                                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                           " name TEXT NOT NULL,"
                                           " name_key TEXT UNIQUE,"
                                           // Argon2id of the client's password digest.
                                           " password_hash TEXT,"
                                           " facebook_id TEXT UNIQUE,"
                                           // SHA-256 digest of the account's user hash.
                                           " hash_digest TEXT UNIQUE,"
                                           " created_at TEXT NOT NULL);"});
    m_facebook = std::make_unique<FacebookTestProvider>(
        server.database(), [&server] { return server.now(); }, m_options.facebookTokenSeconds);
    m_facebook->prepare();

    const std::weak_ptr<bool> alive = m_alive;
    // The handler's result says whether this module took the request. The answer itself may come
    // later, because login() and registration() copy the answer callback into the job they queue.
    server.hub().addDeferredHttpHandler([this, alive](const HttpRequest &request, const HttpAnswer &answer) {
        return alive.lock() && route(request, answer);
    });
    server.setIdentityCheck([this, alive](const QString &userHash) {
        return alive.lock() && accountOfHash(userHash).has_value();
    });
    // A game account made for a registered identity account is called by its user name (when the
    // lobby's name rules allow it and the name is free); Facebook accounts have no user name.
    server.onLinkedAccountCreated(
        [this, alive](std::int64_t userId, const QString &userHash) {
            if (!alive.lock())
                return;
            // A user hash that belongs to no identity account leaves the game account with the
            // name it was given.
            const auto account = accountOfHash(userHash);
            if (!account)
                return;
            // The name is a nicety: a database error here is logged and goes no further, so it
            // does not disturb the creation of the game account.
            try {
                auto found = m_server->database().query(
                    "SELECT name FROM identity_accounts WHERE id = ? AND name_key IS NOT NULL");
                found.bind(1, *account);
                if (found.next() && !LobbyModule::giveSignUpName(m_server->database(), userId, found.text(0)))
                    qCDebug(lcServer)
                        << "user" << userId
                        << "keeps its generated name: the registered one is taken or no display name";
            } catch (const DatabaseError &e) {
                qCWarning(lcServer) << "user" << userId << "keeps its generated name:" << e.what();
            }
        });
    server.dispatcher().registerHandler(OperationCode::LINK_PLX_ID,
                                        [this](const Request &request) { linkIdentity(request); });
}

QString IdentityModule::userHashOf(std::int64_t accountId) const
{
    // Account 42 signs the text "pavonex-identity:42", and the 32-byte MAC becomes 64 hex digits.
    // Changing the prefix, the id's format or the key changes every user hash, and the digests
    // already stored would no longer match. m_hashKey must be loaded before this is called.
    const QByteArray message = "pavonex-identity:" + QByteArray::number(qlonglong(accountId));
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char *>(message.constData()),
                           (unsigned long long)message.size(),
                           reinterpret_cast<const unsigned char *>(m_hashKey.constData()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(mac), sizeof(mac)).toHex());
}

std::optional<std::int64_t> IdentityModule::accountOfHash(const QString &userHash)
{
    // An empty hash means no identity at all, so it is answered without a query.
    if (userHash.isEmpty())
        return std::nullopt;
    auto found = m_server->database().query("SELECT id FROM identity_accounts WHERE hash_digest = ?");
    // The table holds only digests, so the hash given is digested the same way before the lookup.
    found.bind(1, secretDigest(userHash));
    if (!found.next())
        return std::nullopt;
    return found.integer(0);
}

// Returns true once the request is answered or its answer is on the way, false when the path is
// not handled here.
bool IdentityModule::route(const HttpRequest &request, const HttpAnswer &answer)
{
    const QString &path = request.path;
    if (path.startsWith(QLatin1String("/facebook-test/"))) {
        auto reply = m_facebook->route(request);
        if (reply)
            answer(*reply);
        // The test provider may not know the path either; then nothing was answered and the
        // request stays open to others.
        return reply.has_value();
    }
    if (path == QLatin1String("/forgot-password")) {
        answer(page("Quên mật khẩu", "Máy chủ thử nghiệm này không gửi thư. Hãy đăng ký một tài khoản mới, "
                                     "hoặc nhờ người quản trị máy chủ đặt lại mật khẩu."));
        return true;
    }
    if (path == QLatin1String("/support")) {
        answer(page("Hỗ trợ",
                    "Đây là máy chủ thử nghiệm chạy trên máy của bạn. Mọi dữ liệu nằm trong thư mục "
                    "dữ liệu của pavonex-server; khởi động lại máy chủ là đủ để thử lại từ đầu."));
        return true;
    }
    const bool api = path == QLatin1String("/api/api_game/login") ||
                     path == QLatin1String("/api/api_game/register") ||
                     path == QLatin1String("/api/api_user/fb_login");
    if (!api)
        return false;
    if (request.method != "GET") {
        answer(jsonError(QStringLiteral("GET only"), 405));
        return true;
    }
    // Covers only what runs before route() returns. The closures that come back from the pool run
    // later, outside this try, so registration() catches database errors again in its own.
    try {
        // "/api/api_user/fb_login" ends in "_login", not "/login", so it misses this test and
        // reaches the last branch.
        if (path.endsWith(QLatin1String("/login")))
            login(request, answer);
        else if (path.endsWith(QLatin1String("/register")))
            registration(request, answer);
        else
            answer(facebookLogin(request));
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "identity request failed:" << e.what();
        answer(refuse(kServerError));
    }
    return true;
}

std::optional<QStringList> IdentityModule::signedFields(const HttpRequest &request,
                                                        std::initializer_list<QStringView> names) const
{
    // A missing parameter becomes an empty text. An absent password then fails the digest check
    // below, while an absent name goes on to the caller's name check.
    QStringList fields;
    for (QStringView name : names)
        fields << request.queryValue(name).value_or(QString());
    const QString partner = request.queryValue(u"partner").value_or(QString());
    const QString timestamp = request.queryValue(u"timestamp").value_or(QString());
    const QString token = request.queryValue(u"token").value_or(QString());
    const GameServerOptions &options = m_server->options();
    bool okT = false;
    const int t = timestamp.toInt(&okT);
    // The timestamp must be written in its one plain form: "7" passes, but "007" and "+7" parse to
    // 7 and differ from number(7), so they are refused. The range is a plain bound; no clock is
    // consulted.
    if (partner != QString::number(options.partnerNumber) || !okT || t < 0 || t > 999 ||
        timestamp != QString::number(t))
        return std::nullopt;
    // Starts at 1 because field 0 is the name, which is free text and is checked by the caller.
    for (qsizetype i = 1; i < fields.size(); ++i)
        if (!isDigest(fields[i]))
            return std::nullopt;
    // Joined in the order of names with no separators, so callers must list the fields in the
    // client's signing order. The name goes in exactly as sent; trimming it before this point
    // would break the token of a name with outer spaces.
    if (!sameSecret(token, format::Utils::CreateMD5(fields.join(QString()) + partner + timestamp +
                                                    options.partnerKey)))
        return std::nullopt;
    return fields;
}

void IdentityModule::login(const HttpRequest &request, const HttpAnswer &answer)
{
    const auto fields = signedFields(request, {u"username", u"password"});
    if (!fields) {
        qCWarning(lcServer) << "identity login refused: partner or token wrong";
        answer(refuse(kBadRequest));
        return;
    }
    const QString &username = fields->at(0);
    const QString trimmed = username.trimmed();
    // Registration applies the same checkName(), so no account can have such a name. It is
    // answered like any failed login, without using a worker.
    if (const auto problem = checkName(trimmed)) {
        answer(refuse(kWrongLogin));
        return;
    }
    const QString key = nameKey(trimmed);
    const QString peer = peerKey(request.peer);
    // Asked before the database and the pool, so an attempt inside the wait costs no Argon2 run.
    if (const qint64 wait = m_throttle.waitLeft(peer, key, m_server->now()); wait > 0) {
        qCWarning(lcServer) << "identity login of a peer that failed for the name: wait" << wait << "s";
        answer(refuse(kSlowDown, QString::number(wait)));
        return;
    }
    auto found =
        m_server->database().query("SELECT id, password_hash FROM identity_accounts WHERE name_key = ?");
    found.bind(1, key);
    std::int64_t accountId = 0;
    // Stays in place when the name is unknown or its password_hash is NULL. The request then still
    // goes through a full check, which fails, so the accountId of 0 is not used for an answer.
    QByteArray stored = m_unmatchable;
    if (found.next() && !found.isNull(1)) {
        accountId = found.integer(0);
        stored = found.text(1).toLatin1();
    }
    const QByteArray digest = fields->at(1).toLatin1();
    const std::weak_ptr<bool> alive = m_alive;
    // Runs on a worker, so it may use only the captured copies. The throttle, the key and the
    // answer callback belong to the server's thread and are left to the closure it returns.
    const bool taken = m_hashing->submit(peer, [=, this]() -> std::function<void()> {
        // The salt and the cost limits are read from the stored text itself, so accounts hashed
        // under earlier limits still verify after the options change.
        const bool matches = crypto_pwhash_str_verify(stored.constData(), digest.constData(),
                                                      (unsigned long long)digest.size()) == 0;
        return [=, this] {
            // The module went while the check was queued or running; its members must not be
            // touched, and nothing is answered.
            if (!alive.lock())
                return;
            if (!matches) {
                const int failures = m_throttle.failed(peer, key, m_server->now());
                qCDebug(lcServer) << "identity login failed (" << failures
                                  << "in a row for the peer and name)";
                answer(refuse(kWrongLogin));
                return;
            }
            m_throttle.succeeded(peer, key);
            qCDebug(lcServer) << "identity login of account" << accountId;
            answer(identityAnswer(QStringLiteral("success"), 0, QStringLiteral("Đăng nhập thành công"),
                                  userHashOf(accountId)));
        };
    });
    // The job was dropped unrun, so this attempt does not count as a failure in the throttle. The
    // answer callback is still usable here because the job held its own copy.
    if (!taken) {
        qCWarning(lcServer) << "identity login not taken: the password checks are full";
        answer(refuse(kTryAgain));
    }
}

void IdentityModule::registration(const HttpRequest &request, const HttpAnswer &answer)
{
    const auto fields = signedFields(request, {u"username", u"password", u"confirm_password"});
    if (!fields) {
        qCWarning(lcServer) << "identity registration refused: partner or token wrong";
        answer(refuse(kBadRequest));
        return;
    }
    const QString &username = fields->at(0);
    const QString &password = fields->at(1);
    const QString &confirmation = fields->at(2);
    const QString trimmed = username.trimmed();
    // The first problem found is the one reported, in the order name, password, confirmation,
    // mismatch, name taken. Each later test runs only while there is none, so the database is
    // asked last.
    std::optional<Refusal> problem = checkName(trimmed);
    // The client sends digests, so an empty field arrives as the MD5 of the empty text and not as
    // an empty string.
    if (!problem && password == kEmptyDigest)
        problem = kNoPassword;
    if (!problem && confirmation == kEmptyDigest)
        problem = kNoConfirmation;
    if (!problem && !sameSecret(password, confirmation))
        problem = kConfirmationDiffers;
    if (!problem) {
        // Spares a worker the hashing for a name already known to be taken. It does not reserve
        // the name, which is why createAccount() looks again.
        auto taken = m_server->database().query("SELECT 1 FROM identity_accounts WHERE name_key = ?");
        taken.bind(1, nameKey(trimmed));
        if (taken.next())
            problem = kNameTaken;
    }
    if (problem) {
        answer(refuse(*problem));
        return;
    }
    const QByteArray digest = password.toLatin1();
    // The limits are copied to locals so that the worker does not read m_options through this.
    const unsigned long long opsLimit = m_options.opsLimit;
    const std::size_t memLimit = m_options.memLimit;
    const std::weak_ptr<bool> alive = m_alive;
    // Queued as NewHash, which gets fewer places than a login check. With 4 workers, a queue of 16
    // and 4 places kept, a registration is turned away once 4 + 16 - 4 = 16 jobs are in the pool,
    // while checks are taken up to 20.
    const bool taken = m_hashing->submit(
        peerKey(request.peer),
        [=, this]() -> std::function<void()> {
            char stored[crypto_pwhash_STRBYTES];
            const bool hashed = crypto_pwhash_str(stored, digest.constData(),
                                                  (unsigned long long)digest.size(), opsLimit, memLimit) == 0;
            // An empty array carries the failure to the server's thread; a successful hash is a
            // non-empty text, so the two cannot be confused.
            const QByteArray hash = hashed ? QByteArray(stored) : QByteArray();
            sodium_memzero(stored, sizeof(stored));
            return [=, this] {
                if (!alive.lock())
                    return;
                if (hash.isEmpty()) {
                    qCCritical(lcServer) << "password hashing ran out of memory";
                    answer(refuse(kServerError));
                    return;
                }
                // route() has long returned by now, so its catch cannot turn a database error into
                // an answer.
                try {
                    answer(createAccount(trimmed, hash));
                } catch (const DatabaseError &e) {
                    qCCritical(lcServer) << "identity registration failed:" << e.what();
                    answer(refuse(kServerError));
                }
            };
        },
        HashingPool::Kind::NewHash);
    if (!taken) {
        qCWarning(lcServer) << "identity registration not taken: the password hashing is full";
        answer(refuse(kTryAgain));
    }
}

// Runs on the server's thread after the hashing. The name must already be trimmed and checked, as
// registration() has done.
HttpReply IdentityModule::createAccount(const QString &name, const QByteArray &passwordHash)
{
    Database &db = m_server->database();
    const QString key = nameKey(name);
    // Another registration of the name may have ended while this one was hashed.
    auto taken = db.query("SELECT 1 FROM identity_accounts WHERE name_key = ?");
    taken.bind(1, key);
    if (taken.next())
        return refuse(kNameTaken);
    // The user hash depends on the id, so the row is inserted first and its digest filled in
    // afterwards. One transaction keeps an account without a digest, which accountOfHash() could
    // not find, from being left behind.
    const std::int64_t accountId = db.transaction([&] {
        db.query(
              "INSERT INTO identity_accounts (name, name_key, password_hash, created_at) VALUES (?, ?, ?, ?)")
            .bindAll(name, key, QString::fromLatin1(passwordHash),
                     m_server->now().toString(Qt::ISODateWithMs))
            .run();
        const std::int64_t id = db.lastInsertId();
        db.query("UPDATE identity_accounts SET hash_digest = ? WHERE id = ?")
            .bindAll(secretDigest(userHashOf(id)), id)
            .run();
        return id;
    });
    qCDebug(lcServer) << "identity account" << accountId << "registered";
    return identityAnswer(QStringLiteral("success"), 0, QStringLiteral("Đăng ký thành công"),
                          userHashOf(accountId));
}

// Unlike the signed requests, this one carries no MD5 token. The partner number is compared and
// the access token alone establishes who is logging in.
HttpReply IdentityModule::facebookLogin(const HttpRequest &request)
{
    const QString partner = request.queryValue(u"partner").value_or(QString());
    if (partner != QString::number(m_server->options().partnerNumber))
        return refuse(kBadRequest);
    const std::optional<QString> facebookId =
        m_facebook->userOfToken(request.queryValue(u"access_token").value_or(QString()));
    if (!facebookId) {
        qCWarning(lcServer) << "facebook login refused: token not issued here or expired";
        return refuse(kFacebookToken);
    }
    Database &db = m_server->database();
    // Finds the account or makes it, in one transaction, so the first login creates the row and
    // later ones return the same id and thus the same user hash.
    const std::int64_t accountId = db.transaction([&] {
        auto found = db.query("SELECT id FROM identity_accounts WHERE facebook_id = ?");
        found.bind(1, *facebookId);
        if (found.next())
            return found.integer(0);
        // name_key and password_hash stay NULL, so login() cannot find this row even when someone
        // types its "fb_" name. That name is not reserved either: a password account may carry the
        // same text.
        db.query("INSERT INTO identity_accounts (name, facebook_id, created_at) VALUES (?, ?, ?)")
            .bindAll(QStringLiteral("fb_") + *facebookId, *facebookId,
                     m_server->now().toString(Qt::ISODateWithMs))
            .run();
        const std::int64_t id = db.lastInsertId();
        db.query("UPDATE identity_accounts SET hash_digest = ? WHERE id = ?")
            .bindAll(secretDigest(userHashOf(id)), id)
            .run();
        return id;
    });
    qCDebug(lcServer) << "facebook login of identity account" << accountId;
    return identityAnswer(QStringLiteral("success"), 0, QStringLiteral("Đăng nhập thành công"),
                          userHashOf(accountId));
}

void IdentityModule::linkIdentity(const Request &request)
{
    std::string error;
    // A request without data and one whose record cannot be read both end as an empty hash, and so
    // as FAILED.
    const auto payload =
        request.data() ? net::readRecord<net::StringMessageData>(*request.data(), &error) : std::nullopt;
    const QString hash = payload ? QString::fromStdString(payload->Text.value_or(std::string())) : QString();
    if (hash.isEmpty() || !accountOfHash(hash)) {
        request.respond(net::ResultCode::FAILED);
        return;
    }
    const QString digest = secretDigest(hash);
    Database &db = m_server->database();
    // The checks and the update share one transaction, so the link is written on the state that
    // was checked. The return type is spelled out so that every branch yields a string_view of a
    // result code.
    const std::string_view result = db.transaction([&]() -> std::string_view {
        {
            auto own = db.query("SELECT identity_hash FROM users WHERE id = ?");
            own.bind(1, request.userId());
            if (!own.next())
                return net::ResultCode::FAILED;
            // Tested before the search for other owners: a game account that is already linked
            // gets USER_EXISTED even when it sends the hash it is linked to.
            if (!own.isNull(0))
                return net::ResultCode::USER_EXISTED;
        }
        {
            auto other = db.query("SELECT id FROM users WHERE identity_hash = ?");
            other.bind(1, digest);
            if (other.next())
                return net::ResultCode::ALREADY_DID;
        }
        // The users table also keeps the digest, not the hash, so it can be compared directly with
        // hash_digest.
        db.query("UPDATE users SET identity_hash = ? WHERE id = ?").bindAll(digest, request.userId()).run();
        return net::ResultCode::SUCCESS;
    });
    qCDebug(lcServer).noquote() << "LINK_PLX_ID of user" << request.userId() << "->"
                                << QString::fromLatin1(result.data(), qsizetype(result.size()));
    // The hash goes back to the client only when the link was made; the other results carry no
    // text.
    if (result == net::ResultCode::SUCCESS) {
        net::StringMessageData text;
        text.Text = hash.toStdString();
        request.respond(result, text);
    } else {
        request.respond(result);
    }
}

} // namespace pavonex::server
