// How fast the client turns hub pushes into records, against the bare parse of the same bytes.
//
//   push:  a ~300-byte ServerMessage and then its payload (NotifyRequestMatchData), as every push is decoded
//   login: a ~18 KB ReturnTokenData (the login answer with news, inbox, a running match and the shop)
//   write: a request envelope with its payload, as every request is encoded
//
// Usage: bench_records_decode [seconds per case, default 1]

#include "net/records/RecordJson.h"

#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pavonex::net;
using Clock = std::chrono::steady_clock;

namespace {

volatile std::size_t gSink = 0;

// Runs `body` repeatedly for about `seconds` and returns runs per second.
template <class Body>
double runsPerSecond(double seconds, Body &&body)
{
    std::size_t runs = 0;
    const auto start = Clock::now();
    const auto budget = std::chrono::duration<double>(seconds);
    auto elapsed = Clock::duration::zero();
    do {
        for (int i = 0; i < 1000; ++i)
            body();
        runs += 1000;
        elapsed = Clock::now() - start;
    } while (elapsed < budget);
    return runs / std::chrono::duration<double>(elapsed).count();
}

std::string pushMessage()
{
    NotifyRequestMatchData challenge;
    challenge.Friend =
        DomainFriend(1'000'000'077, FriendStatus::ACCEPTED, "Tướng Quân", 98'765'432, 1'234, 12);
    challenge.Friend->OnlineStatus = PlayerStatus::Waiting;
    challenge.GameType = GameTypes::CO_TUONG;
    challenge.TimeType = TimeType::CAO_THU;
    ServerMessage message;
    message.OperationCode = "NOTIFY_REQUEST_MATCH";
    message.Data = writeRecord(challenge);
    return writeRecord(message);
}

std::string loginAnswer()
{
    ReturnTokenData login;
    DomainUser user;
    user.Id = 1'000'000'042;
    user.DisplayName = "Kỳ Thủ Đất Việt";
    user.Gold = 123'456'789;
    user.Gem = 420;
    user.AvatarId = 7;
    user.BoardThemeId = 3;
    user.Token = "0f8fad5b-d9cb-469f-a165-70867728950e";
    user.Status = PlayerStatus::Playing;
    user.Elo = 1650;
    login.User = user;
    login.News.emplace();
    for (int i = 0; i < 8; ++i)
        login.News->push_back({"http://127.0.0.1:50001/images/banner-" + std::to_string(i) + ".png",
                               "http://127.0.0.1:50001/news/" + std::to_string(i)});
    login.SystemNews.emplace();
    for (int i = 0; i < 48; ++i)
        login.SystemNews->push_back({i + 1, "Thông báo bảo trì máy chủ số " + std::to_string(i),
                                     "Hệ thống sẽ bảo trì từ 2 giờ đến 4 giờ sáng. Mong các kỳ thủ thông cảm "
                                     "và tiếp tục ủng hộ CỜ TƯỚNG, CỜ ÚP."});
    login.Items.emplace();
    for (int i = 1; i <= 9; ++i)
        login.Items->emplace_back(i, *DateTime::parse("2024-06-30T23:59:59.1234567+07:00"));
    DomainMatch match;
    match.Id = 7'300'000'123'456;
    match.Player1Id = 1'000'000'042;
    match.Player2Id = 1'000'000'077;
    match.Player1Name = "Kỳ Thủ Đất Việt";
    match.Player2Name = "Tướng Quân";
    match.CreateDate = *DateTime::parse("2024-05-01T12:30:45.25Z");
    match.RedPlayerId = 1'000'000'042;
    match.MoveRecord.emplace();
    for (int i = 0; i < 200; ++i)
        match.MoveRecord->push_back("0" + std::to_string(i % 9) + "9" + std::to_string(i % 9) + "8R0000000");
    match.TotalRedTime = 512'345.5;
    match.TotalBlackTime = 498'765.25;
    match.TurnTimeRemaining = 25'000;
    match.GameType = 1;
    match.TimeType = 2;
    login.CurrentMatch = match;
    ClientConfig config;
    config.ItemPrices.emplace();
    for (int theme = 1; theme <= 9; ++theme)
        for (int days : {1, 7, 30})
            config.ItemPrices->push_back({theme, theme * days * 100, days});
    config.ExchangePrices.emplace();
    for (int i = 0; i < 6; ++i)
        config.ExchangePrices->push_back({i, (i + 1) * 100, (i + 1) * 10'000, i * 500});
    login.Config = config;
    login.Stats = DomainUserStat{1700, 120, 80, 15, 30, 25, 4};
    login.OtherInfo = OtherUserInfo{3, 1500, 2700};
    login.Token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMDAwMDAwMDQyIn0.c2lnbmF0dXJl";
    login.PlxHash = "9e107d9d372bb6826bd81d3542a419d6";
    return writeRecord(login);
}

double bareParsesPerSecond(double seconds, const std::string &json)
{
    simdjson::dom::parser parser;
    return runsPerSecond(seconds, [&] {
        simdjson::dom::element root;
        if (!parser.parse(json.data(), json.size()).get(root))
            gSink = gSink + root.is_object();
    });
}

void report(const char *name, std::size_t bytes, double perSecond, double anchor)
{
    std::printf("%-6s %6zu bytes  %12.0f /s  %8.1f MB/s  %.2fx the bare parse (%0.f /s)\n", name, bytes,
                perSecond, perSecond * bytes / 1e6, perSecond / anchor, anchor);
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;

    const std::string push = pushMessage();
    const std::string pushPayload = *readServerMessage(push)->Data;
    const double pushDecodes = runsPerSecond(seconds, [&] {
        const std::optional<ServerMessage> message = readServerMessage(push);
        const std::optional<NotifyRequestMatchData> challenge = readPayload<NotifyRequestMatchData>(*message);
        gSink = gSink + static_cast<std::size_t>(challenge->Friend->FriendId);
    });
    // The anchor for a push is the two bare parses it needs: the envelope, then its payload.
    const double pushAnchor =
        1.0 / (1.0 / bareParsesPerSecond(seconds, push) + 1.0 / bareParsesPerSecond(seconds, pushPayload));
    report("push", push.size(), pushDecodes, pushAnchor);

    const std::string login = loginAnswer();
    const double loginDecodes = runsPerSecond(seconds, [&] {
        const std::optional<ReturnTokenData> record = readRecord<ReturnTokenData>(login);
        gSink = gSink + record->CurrentMatch->MoveRecord->size();
    });
    report("login", login.size(), loginDecodes, bareParsesPerSecond(seconds, login));

    ChessMoveRequestData move(1, 9, 2, 7);
    std::size_t requestBytes = 0;
    const double writes = runsPerSecond(seconds, [&] {
        const std::string text = writeRecord(makeRequest("CHESS_MOVE", move));
        requestBytes = text.size();
        gSink = gSink + text.size();
    });
    std::printf("%-6s %6zu bytes  %12.0f /s\n", "write", requestBytes, writes);
    return 0;
}
