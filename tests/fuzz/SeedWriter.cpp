// Writes the seed inputs of the fuzz targets with the project's own writers, so the seeds look like
// what the other end really sends. Run it again when a record or message form changes:
//
//   fuzz_seed_writer tests/fuzz/corpus
//
// Every file is rewritten; files of other names in the corpus folders are left alone.

#include "FuzzSupport.h"
#include "RecordTypes.h"

#include "match/notation/MoveInfo.h"
#include "net/OperationCode.h"
#include "net/link/HubAddress.h"
#include "net/records/RecordJson.h"
#include "platform/hub/HubProtocol.h"
#include "platform/prefs/PreferenceStore.h"
#include "server/rules/Position.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace pavonex;

namespace {

// Turns sample records, messages, positions and settings into seed files, one function for each
// target's folder. Those functions build the bytes, mostly with the project's writers and in
// places by hand, and pass them to writeSeed, which puts them under g_root. main sets g_root
// before it calls them; beyond that they share no state, so their order is free. Records get their
// contents from filled, and withChoice puts in front the byte that a target takes as its choices.
// A run that cannot write a seed ends with exit code 1.
std::filesystem::path g_root;

// The target is the folder name and the name is the file in it. Two seeds of one target with the
// same name overwrite each other, so names must differ within a folder.
void writeSeed(const std::string &target, const std::string &name, std::string_view bytes)
{
    const auto folder = g_root / target;
    std::filesystem::create_directories(folder);
    // Binary mode keeps bytes such as line ends and zeros exactly as given, and truncation removes
    // the tail of a longer seed from an earlier run.
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this test catches it together
    // with a write that reports failure.
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).string().c_str());
        std::exit(1);
    }
}

std::string withChoice(char choice, std::string_view text)
{
    // Parentheses matter here: they select the constructor for one copy of choice, so a choice of
    // 0 still gives a string of length 1 that starts with a zero byte.
    std::string out(1, choice);
    out.append(text);
    return out;
}

// A record with every field holding a value: texts with Vietnamese letters and characters that need
// escaping, numbers that are not defaults, one element in every array, nested records filled in.
template <class T>
void fill(T &value, int depth);

// Walks the tuple from recordFields() and fills each field through its member pointer. fill and
// fillRecord call each other, which is why fill is declared ahead of this function. Only this step
// raises depth, so depth counts nested records, not optionals or arrays.
template <class R>
void fillRecord(R &record, int depth)
{
    std::apply([&](auto... field) { (fill(record.*(field.member), depth + 1), ...); }, R::recordFields());
}

// Picks the value by the field's type at compile time. A type that matches no earlier branch is
// taken as a nested record and must have recordFields(), or the build fails.
template <class T>
void fill(T &value, int depth)
{
    if constexpr (std::is_same_v<T, bool>) {
        value = true;
    } else if constexpr (std::is_enum_v<T>) {
        value = static_cast<T>(1);
    } else if constexpr (std::is_integral_v<T>) {
        // Depends on depth, so numbers at different levels can be told apart: a field of the
        // outermost record is filled at depth 1 and gets 8, one in a record nested in it gets 9.
        value = static_cast<T>(7 + depth);
    } else if constexpr (std::is_same_v<T, double>) {
        value = 1.25;
    } else if constexpr (std::is_same_v<T, std::string>) {
        // A hex escape takes in every hex digit that follows, so a letter from A to F directly
        // after one of these bytes would change the byte. The quotes and the line end make the
        // JSON writer escape them.
        value = "C\xe1\xbb\x9c T\xc6\xaf\xe1\xbb\x9aNG \"1\"\n";
    } else if constexpr (std::is_same_v<T, net::DateTime>) {
        // The parse result is dereferenced without a test, so this text must stay one that
        // DateTime accepts.
        value = *net::DateTime::parse("2024-05-01T19:30:45.1234567+07:00");
    } else if constexpr (net::IsOptional<T>::value) {
        value.emplace();
        fill(*value, depth);
    } else if constexpr (net::IsVector<T>::value) {
        // Arrays get two elements at depths 1 and 2 and stay empty from depth 3 on. That limit
        // ends the recursion for a record that holds an array of its own type.
        value.resize(depth < 3 ? 2 : 0);
        for (auto &element : value)
            fill(element, depth);
    } else {
        fillRecord(value, depth);
    }
}

template <class R>
R filled()
{
    R record;
    fillRecord(record, 0);
    return record;
}

// Writes one seed for each index into WireRecords, with that index as the choice byte. The byte
// depends on the order of WireRecords, so after a record is inserted or moved the old seeds name
// other types until this runs again.
void wireRecords()
{
    for (std::size_t i = 0; i < fuzz::kRecordTypeCount; ++i) {
        fuzz::withRecordType(i, [&]<class R>(std::type_identity<R>) {
            writeSeed("wire_record", std::string(R::recordName) + ".json",
                      withChoice(static_cast<char>(i), net::writeRecord(filled<R>())));
        });
    }
    // Keys in another case and order, unknown keys, nulls.
    const std::size_t domainUser = [] {
        // Stays 0 when no record is called DomainUser, and the loose seed would then carry the
        // index of the first record type.
        std::size_t index = 0;
        for (std::size_t i = 0; i < fuzz::kRecordTypeCount; ++i)
            fuzz::withRecordType(i, [&]<class R>(std::type_identity<R>) {
                if (R::recordName == "DomainUser")
                    index = i;
            });
        return index;
    }();
    writeSeed(
        "wire_record", "DomainUser-loose.json",
        withChoice(
            static_cast<char>(domainUser),
            R"({"elo":1200,"ID":5,"displayName":null,"Extra":[1,{"a":2}],"Status":3,"NewUser":false})"));
}

// Builds replies and notifications from the payload tables, so a new table entry gets a seed
// without a change here. An entry's answer is a record name that is looked up at run time.
void serverMessages()
{
    // Data is itself the JSON text of a record, carried as a string, so the outer writeRecord
    // escapes it a second time. An absent data or a null errorCode leaves that field unset.
    const auto envelope = [](std::string_view code, std::optional<std::string> data, const char *errorCode) {
        net::ServerMessage message;
        message.OperationCode = std::string(code);
        message.Data = std::move(data);
        if (errorCode)
            message.ErrorCode = std::string(errorCode);
        return net::writeRecord(message);
    };
    for (const auto &entry : net::kNotificationPayloads) {
        std::optional<std::string> data;
        // The lookup's result is not used: when no record has that name, data stays empty and the
        // message goes out without a payload.
        fuzz::withRecordNamed(entry.answer,
                              [&]<class R>(std::type_identity<R>) { data = net::writeRecord(filled<R>()); });
        writeSeed("server_message", std::string(entry.code) + ".json", envelope(entry.code, data, nullptr));
    }
    for (const auto &entry : net::kRequestPayloads) {
        // Requests whose table entry names no answer get no SUCCESS seed.
        if (entry.answer.empty())
            continue;
        std::optional<std::string> data;
        fuzz::withRecordNamed(entry.answer,
                              [&]<class R>(std::type_identity<R>) { data = net::writeRecord(filled<R>()); });
        writeSeed("server_message", std::string(entry.code) + "-SUCCESS.json",
                  envelope(entry.code, data, "SUCCESS"));
    }
    writeSeed("server_message", "FIND_GAME-MAINTENANCE.json",
              envelope("FIND_GAME", std::nullopt, "MAINTENANCE"));
    net::StringMessageData move;
    move.Text = "R7967HNFFFF";
    writeSeed("server_message", "NOTIFY_CHESS_MOVE-real.json",
              envelope("NOTIFY_CHESS_MOVE", net::writeRecord(move), nullptr));
}

// The choice byte follows client_request_fuzz: 0x40 seats the player in a match, 0x80 makes it the
// face-down game, and the low six bits move the match clock by half seconds. FIND_GAME-real uses
// 6, which is 3 seconds and so past the 2 seconds after which that server lets a bot join.
void clientRequests()
{
    for (const auto &entry : net::kRequestPayloads) {
        // Starts as a request without payload and is replaced below only if entry.request names a
        // known record.
        net::ClientRequest request = net::makeRequest(entry.code);
        fuzz::withRecordNamed(entry.request, [&]<class R>(std::type_identity<R>) {
            request = net::makeRequest(entry.code, filled<R>());
        });
        // Match requests are sent from inside a match; the others from the lobby.
        const bool inMatch = entry.code == "GET_VALID_MOVES" || entry.code == "CHESS_MOVE" ||
                             entry.code == "SURRENDER" || entry.code == "ASK_FOR_DRAW" ||
                             entry.code == "ANSWER_DRAW" || entry.code == "SEND_EMOJI";
        writeSeed("client_request", std::string(entry.code) + ".json",
                  withChoice(inMatch ? 0x40 : 0, net::writeRecord(request)));
    }
    // Payloads that name the other players the fuzz server has (ids 2 to 4) and real game choices.
    // A search that a bot answers after the wait, and a first move of Red's cannon in a match.
    writeSeed("client_request", "FIND_GAME-real.json",
              withChoice(6, net::writeRecord(net::makeRequest("FIND_GAME", net::FindGameRequestData(1, 2)))));
    // 0x41 seats the player and then moves the clock by one half second, 500 ms, after the move
    // was dispatched.
    writeSeed("client_request", "CHESS_MOVE-real.json",
              withChoice(0x41, net::writeRecord(
                                   net::makeRequest("CHESS_MOVE", net::ChessMoveRequestData(1, 7, 4, 7)))));
    net::BoardPosition tapped;
    tapped.X = 1;
    tapped.Y = 9;
    // 0xC0 sets both match bits and leaves the clock still. The game kind counts only when the
    // player is in no match yet; a match left by an earlier input is kept.
    writeSeed("client_request", "GET_VALID_MOVES-face-down.json",
              withChoice(char(0xC0), net::writeRecord(net::makeRequest("GET_VALID_MOVES", tapped))));
    net::IntegerMessageData profile;
    profile.Value = 2;
    writeSeed("client_request", "GET_USER_PROFILE-real.json",
              withChoice(0, net::writeRecord(net::makeRequest("GET_USER_PROFILE", profile))));
    net::RequestMatchData challenge = filled<net::RequestMatchData>();
    // The filler would leave 8 here (7 plus depth 1), an id that none of the fuzz server's four
    // users has.
    challenge.FriendId = 3;
    writeSeed("client_request", "REQUEST_FRIENDLY_MATCH-real.json",
              withChoice(0, net::writeRecord(net::makeRequest("REQUEST_FRIENDLY_MATCH", challenge))));
    // The first level, started from the lobby, and a hint for it (played on after a start of an
    // earlier input, since the fuzz server lives across inputs).
    writeSeed("client_request", "LEVEL_START-real.json",
              withChoice(0, net::writeRecord(net::makeRequest("LEVEL_START", net::IntegerMessageData(1)))));
    // Choice 2 moves the match clock by one second and seats nobody, so the hint relies on a level
    // that is already running.
    writeSeed("client_request", "LEVEL_HINT-real.json",
              withChoice(2, net::writeRecord(net::makeRequest("LEVEL_HINT", net::IntegerMessageData(1)))));
    // The player's first missions of the day are numbered from 1; a surrender in a match counts one.
    writeSeed("client_request", "CLAIM_MISSION-real.json",
              withChoice(0, net::writeRecord(net::makeRequest("CLAIM_MISSION", net::IntegerMessageData(1)))));
    writeSeed("client_request", "SURRENDER-counts.json",
              withChoice(0x40, net::writeRecord(net::makeRequest("SURRENDER"))));
    // A rematch of the first match (once a surrender ended it) and an answer to one.
    writeSeed(
        "client_request", "REQUEST_REMATCH-real.json",
        withChoice(0, net::writeRecord(net::makeRequest("REQUEST_REMATCH", net::RematchRequestData(1)))));
    writeSeed(
        "client_request", "ANSWER_REMATCH-real.json",
        withChoice(0, net::writeRecord(net::makeRequest("ANSWER_REMATCH", net::AnswerRematchData(1, true)))));
    // Takes the path of an operation code that is in no table.
    writeSeed("client_request", "unknown-code.json",
              withChoice(0, net::writeRecord(net::makeRequest("NO_SUCH_OPERATION"))));
}

// Nests the layers as on the wire: a payload record is text inside a message record, and that
// message's text is an argument of a hub invocation.
void hubMessages()
{
    net::ServerMessage push;
    push.OperationCode = "NOTIFY_UPDATE_GOLD";
    net::UpdateMoneyData gold = filled<net::UpdateMoneyData>();
    push.Data = net::writeRecord(gold);
    const std::string argument = net::writeRecord(push);
    net::ClientRequest request = net::makeRequest("GET_VALID_MOVES", filled<net::BoardPosition>());
    const std::string requestArgument = net::writeRecord(request);

    writeSeed("hub_message", "notify.bin", withChoice(0, hub::writeInvocation("NOTIFY", {argument})));
    writeSeed("hub_message", "request-split.bin",
              withChoice(7, hub::writeInvocation("ClientRequest", {requestArgument}, "12")));
    // Joins five hub records in one buffer, so a reader has to split them at the separators. The
    // three completions carry different invocation ids.
    std::string several;
    hub::appendPing(several);
    hub::appendCompletionVoid(several, "12");
    hub::appendCompletionResult(several, "13", R"({"a":[1,2.5,"x"],"b":null})");
    hub::appendCompletionError(several, "14", "Invocation failed \u00e9");
    hub::appendInvocation(several, "RESPONSE", std::vector<std::string_view>{argument, "1", "null"});
    writeSeed("hub_message", "several.bin", withChoice(0, several));
    // The same bytes as several.bin under another choice byte. The cast is needed because 0x81
    // does not fit a signed char.
    writeSeed("hub_message", "bytewise-small-limit.bin", withChoice(char(0x81), several));
    writeSeed("hub_message", "close.bin", withChoice(3, hub::writeClose("Server is shutting down", true)));
    // Written by hand, so each record needs its separator added as a character: a raw string
    // literal does not process escapes, and \x1e inside one would stay four plain characters.
    writeSeed(
        "hub_message", "stream-and-sequence.bin",
        withChoice(0, std::string(R"({"type":2,"invocationId":"4","item":{"x":[]}})") + '\x1e' +
                          R"({"type":4,"invocationId":"5","target":"S","arguments":[],"streamIds":["a"]})" +
                          '\x1e' + R"({"type":8,"sequenceId":3})" + '\x1e' +
                          R"({"type":5,"invocationId":"5"})" + '\x1e' + R"({"type":42,"x":1})" + '\x1e'));
}

// The writers end each handshake with the separator, which is taken off here;
// withoutRecordSeparator aborts the run if it is missing. The last seed is literal text that never
// had one.
void handshakes()
{
    writeSeed("hub_handshake", "request.json", fuzz::withoutRecordSeparator(hub::writeHandshakeRequest()));
    writeSeed("hub_handshake", "response.json", fuzz::withoutRecordSeparator(hub::writeHandshakeResponse()));
    writeSeed("hub_handshake", "response-error.json",
              fuzz::withoutRecordSeparator(
                  hub::writeHandshakeResponse("Requested protocol 'messagepack' is not available.")));
    writeSeed("hub_handshake", "response-extra.json", R"({"minorVersion":0,"error":null,"x":[{}]})");
}

// Changes one MoveInfo step by step, so later texts keep what was set before: the mate text still
// has the black side, the hidden captured chariot and the check.
void moveTexts()
{
    using match::MoveInfo;
    using match::PieceColor;
    using match::PieceRole;
    MoveInfo move;
    move.FromCoord = net::ChessCoordinate(7, 9);
    move.ToCoord = net::ChessCoordinate(6, 7);
    move.MovedRole = PieceRole::Horse;
    writeSeed("move_text", "horse.txt", move.ToString());
    move.Color = PieceColor::Black;
    move.CapturedRole = PieceRole::Chariot;
    move.IsCapturedHidden = true;
    move.IsCheck = true;
    writeSeed("move_text", "capture-hidden-check.txt", move.ToString());
    move.MovedRole = PieceRole::None;
    move.IsCheckMated = true;
    move.IsLockCheckmated = true;
    writeSeed("move_text", "face-down-mate.txt", move.ToString());
    // Cuts the longest text to its first 8 characters, and below to 10, for input that stops
    // partway through a move.
    writeSeed("move_text", "short.txt", move.ToString().substr(0, 8));
    writeSeed("move_text", "ten.txt", move.ToString().substr(0, 10));
}

// Positions come from play by the rules code and from hand-written text. Moves are picked by their
// place in the legal move list, not at random, so the choice follows only from the generator's
// order.
void fens()
{
    using rules::Position;
    Position start = Position::xiangqiStart();
    writeSeed("fen", "start.fen", start.fen());
    rules::MoveList moves;
    start.generateLegalMoves(moves);
    // Half the size is a valid index for any list that is not empty; a list of one gives index 0.
    start.makeMove(moves[moves.size() / 2]);
    // The first list belongs to the position before the move, so legal moves are generated again
    // for the other side.
    start.generateLegalMoves(moves);
    start.makeMove(moves[moves.size() / 3]);
    writeSeed("fen", "two-moves.fen", start.fen());
    writeSeed("fen", "face-down-start.fen", Position::coUpStart(7).fen());
    // Black to move has no way out: the chariots hold the king's file, and a step sideways to the
    // middle file would face the red king with nothing between them.
    writeSeed("fen", "mate.fen", "3k5/9/9/9/9/9/9/9/3R5/3RK4 b");
    // Holds 17 red chariots where a real set has two, so the piece count goes far beyond normal
    // play.
    writeSeed("fen", "crowded.fen", "RRRkRRRRR/RRRRRRRRR/9/9/9/9/9/9/9/4K4 b - - 0 1");
    writeSeed("fen", "endgame.fen", "3akab2/9/4b4/p1p1C1p1p/9/2P6/P3P1P1P/4B4/4A4/2BAK4 r");
}

// These heads are literal text, so they can also hold forms that a well-behaved client would not
// send.
void httpHeads()
{
    writeSeed("http_request", "negotiate.http",
              "POST /main/negotiate?negotiateVersion=1 HTTP/1.1\r\nHost: 127.0.0.1:50001\r\n"
              "Content-Length: 0\r\nX-Requested-With: XMLHttpRequest\r\n\r\n");
    writeSeed(
        "http_request", "upgrade.http",
        "GET /main?id=Yq0Z-3x&gtoken=a%2Bb%3D%3D&p=android&rc=true&code=&c=sum%C6%A1r&version=9 HTTP/1.1\r\n"
        "Host: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // Uses bare line feeds, a lower-case header name without a space after the colon, and an
    // escaped space in the path.
    writeSeed("http_request", "banner.http", "GET /banners/b%C3%A0n%201.png HTTP/1.0\nhost:x\n\n");
    // Only a query string: it has an empty value, both spellings of a space, an empty pair, a pair
    // without a name and a name without a value.
    writeSeed("http_request", "query.txt", "anon=anon&p=ios&code=&channel=a+b%20c&version=9&&=x&novalue");
}

void loginQueries()
{
    // Lets the client's own address builder do the escaping and keeps only what follows the
    // question mark. The channel is set only together with a campaign.
    const auto query = [](net::LoginForm form, const QString &credential, platform::PlatformKind kind,
                          bool reconnect, const QString &campaign) {
        net::HubAddressParts parts;
        parts.hubUrl = QStringLiteral("http://127.0.0.1:50001/main");
        parts.form = form;
        parts.credential = credential;
        parts.platform = kind;
        parts.reconnect = reconnect;
        parts.campaign = campaign;
        parts.channel = campaign.isEmpty() ? QString() : QStringLiteral("facebook ads");
        const QString address = net::buildHubAddress(parts);
        // Without a question mark indexOf gives -1, the start becomes 0 and the whole address
        // would be kept.
        return address.mid(address.indexOf(QLatin1Char('?')) + 1).toStdString();
    };
    writeSeed("login_query", "anon.txt",
              query(net::LoginForm::Anon, {}, platform::PlatformKind::Android, false, {}));
    // The plus, slash and equals signs in the credential, and the accented letter and space in the
    // campaign, are characters that need care in a query.
    writeSeed("login_query", "gtoken.txt",
              query(net::LoginForm::Token, QStringLiteral("eyJ0eXAi.b+/=="), platform::PlatformKind::IOS,
                    true, QStringLiteral("t\u1ebft 2024")));
    writeSeed("login_query", "token.txt",
              query(net::LoginForm::PlxId, QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99"),
                    platform::PlatformKind::Other, false, {}));
}

void appSettings()
{
    // The leading line end leaves the argument line empty, so the settings come from the config
    // part alone. Its partner key appears once and has at least 8 characters, as the target's log
    // check requires.
    writeSeed("app_settings", "config.txt",
              "\n{\"hubUrl\": \"http://127.0.0.1:6000/main\", \"partnerNumber\": 8, \"partnerKey\": "
              "\"k3y-of-the-partner\", \"supportUrl\": \"https://example.com/help\"}");
    // Tabs separate the arguments, and both spellings are used, a value after an equals sign and a
    // value as the next argument. They make six, within the eight that the target reads.
    writeSeed(
        "app_settings", "options.txt",
        "--hub\thttp://127.0.0.1:7000/main\t--partner-number=12\t--partner-key\tanother-partner-key\t"
        "--identity=http://localhost:9000\n{\"trackingUrl\": \"http://127.0.0.1:50001\", \"attributionKey\": "
        "\"AttrKey\", \"attributionReceiver\": \"SignalRController\"}");
    // Gives an option with no value after it, and config values of the wrong JSON type or with
    // another URL scheme.
    writeSeed("app_settings", "wrong-types.txt",
              "--tracking\n{\"hubUrl\": 5, \"partnerNumber\": \"8\", \"identityUrl\": \"ftp://x/\", \"x\": "
              "[null]}");
}

// Has a real PreferenceStore save a few entries in a temporary folder, then cuts seeds out of the
// file it wrote. The folder goes away when the function returns, so the bytes are read before
// that.
void preferenceFiles()
{
    QTemporaryDir dir;
    QByteArray key;
    // Fixed key bytes 1 to 32, the same in every run.
    for (int i = 1; i <= 32; ++i)
        key.append(char(i));
    QFile keyFile(QDir(dir.path()).filePath(QStringLiteral("preferences.dat.key")));
    if (!keyFile.open(QIODevice::WriteOnly) || keyFile.write(key) != key.size())
        std::exit(1);
    // Closing flushes the key to disk before the store is opened on the same folder.
    keyFile.close();
    QFile::setPermissions(keyFile.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    platform::PreferenceStore::Options options;
    options.folder = dir.path();
    options.useSystemKeychain = false;
    {
        // The store lives only in this block, so it is saved and destroyed before its file is
        // read.
        platform::PreferenceStore store(options);
        store.SetString(QStringLiteral("HubToken"), QStringLiteral("eyJhbGciOi.fuzz-seed-token"));
        store.SetInt(QStringLiteral("UserHash"), 12345);
        store.SetInt(QStringLiteral("SoundOn"), 1);
        store.SetString(QStringLiteral("Language"), QStringLiteral("vi"));
        store.SetString(QStringLiteral("MessageRead"), QStringLiteral("1,2,3"));
        store.Save();
    }
    QFile file(QDir(dir.path()).filePath(QStringLiteral("preferences.dat")));
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray bytes = file.readAll();
    // The entries part, between the 12-byte header and the 32-byte checksum.
    const QByteArray payload = bytes.mid(12, bytes.size() - 12 - 32);
    writeSeed("preference_file", "entries.bin",
              withChoice(0, std::string_view(payload.constData(), payload.size())));
    writeSeed("preference_file", "whole-file.bin",
              withChoice(1, std::string_view(bytes.constData(), bytes.size())));
    // The length is given because a view made from the literal alone would end at the first zero
    // byte and be empty. The first of the five bytes stands where the other seeds have their
    // choice.
    writeSeed("preference_file", "empty-store.bin", std::string_view("\0\0\0\0\0", 5));
}

} // namespace

// Needs exactly one argument, the corpus folder, which may not exist yet since writeSeed creates
// it. Wrong usage returns 2, apart from the 1 of a failed write.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    wireRecords();
    serverMessages();
    clientRequests();
    hubMessages();
    handshakes();
    moveTexts();
    fens();
    httpHeads();
    loginQueries();
    appSettings();
    preferenceFiles();
    return 0;
}
