/*
 * Builds the JSON texts that the benchmark pushes, out of fixed sample content. profilePayload and
 * loginAnswerPayload each fill a record, take the account part from signedInUser and serialize the
 * result; notifyArgument then wraps such a text in the message envelope. No state is kept between
 * calls, so for a given kind and shape of payload only the gold balance differs from one push to
 * the next.
 */
#include "Payloads.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"

namespace pavonex::bench {

using namespace pavonex::net;

namespace {

DomainUser signedInUser(std::int64_t seq, bool playing)
{
    DomainUser user;
    user.Id = 1'000'000'042;
    user.DisplayName = "Kỳ Thủ Phố Núi";
    user.Gold = seq;
    user.Gem = 35;
    user.Wheel = 2;
    user.AvatarId = 11;
    user.BoardThemeId = 4;
    user.Token = "5b1f0c9e-3a47-4e8d-9c21-7d6f2b8a0e13";
    user.Status = playing ? PlayerStatus::Playing : PlayerStatus::Waiting;
    user.Elo = 1487;
    return user;
}

// Prices come from formulas, giving 27 theme offers and 6 exchange tiers. Theme 2 for 7 days costs
// 50 * 2 * 7 = 700, and tier 3 becomes {3, 750, 75000, 2000}.
ClientConfig shopConfig()
{
    ClientConfig config;
    config.WheelMode = 1;
    config.ItemPrices.emplace();
    for (int theme = 1; theme <= 9; ++theme) {
        const int daysOffered[] = {1, 7, 30};
        for (int days : daysOffered)
            config.ItemPrices->push_back({theme, 50 * theme * days, days});
    }
    config.ExchangePrices.emplace();
    for (int tier = 1; tier <= 6; ++tier)
        config.ExchangePrices->push_back({tier, tier * 250, tier * 25'000, (tier - 1) * 1'000});
    return config;
}

// movesPlayed sets the length of the move record and, by its parity, whose turn it is: 160 moves
// give TurnIndex 0.
DomainMatch runningMatch(int movesPlayed)
{
    DomainMatch match;
    match.Id = 7'300'000'654'321;
    match.Player1Id = 1'000'000'042;
    match.Player2Id = 1'000'000'913;
    match.Player1Name = "Kỳ Thủ Phố Núi";
    match.Player2Name = "Pháo Đầu Lão Luyện";
    match.Player1Avatar = 11;
    match.Player2Avatar = 3;
    match.Player1Board = 4;
    match.Player2Board = 1;
    match.CreateDate = *DateTime::parse("2024-09-02T20:15:07.5+07:00");
    match.RedPlayerId = 1'000'000'913;
    match.TurnIndex = movesPlayed % 2;
    match.MoveRecord.emplace();
    for (int i = 0; i < movesPlayed; ++i) {
        // 11-character move texts: from, to, the piece, then the capture and check flags.
        const char pieces[] = "RHEAKCP";
        // Each coordinate is reduced to a single digit, which keeps the text at 4 + 1 + 6
        // characters. For i = 12 the result is 3767, then C, then 000000; the squares follow
        // arithmetic, not legal play.
        std::string move = std::to_string(i % 9) + std::to_string(9 - i % 10) + std::to_string((i + 3) % 9) +
                           std::to_string((i + 5) % 10);
        move += pieces[i % 7];
        move += (i % 11 == 0) ? "100000" : "000000";
        match.MoveRecord->push_back(move);
    }
    match.TotalRedTime = 431'250.5;
    match.TotalBlackTime = 402'875.25;
    match.TurnTimeRemaining = 18'500;
    match.GameType = 1;
    match.TimeType = 1;
    match.GoldCost = 5'000;
    return match;
}

} // namespace

std::string profilePayload(std::int64_t seq)
{
    NotifyUpdateProfile profile;
    profile.User = signedInUser(seq, false);
    profile.Stats = DomainUserStat{1532, 214, 187, 23, 41, 38, 6};
    profile.OtherInfo = OtherUserInfo{2, 1'843, 2'517};
    return writeRecord(profile);
}

std::string loginAnswerPayload(std::int64_t seq, LoginShape shape)
{
    // This flag alone separates the shapes: it raises the banners from 1 to 8 and adds the inbox,
    // the items and the running match.
    const bool returning = shape == LoginShape::ReturningPlayer;
    ReturnTokenData login;
    login.User = signedInUser(seq, returning);
    login.News.emplace();
    for (int i = 1; i <= (returning ? 8 : 1); ++i)
        login.News->push_back({"http://127.0.0.1:50001/banners/" + std::to_string(i) + ".png",
                               "http://127.0.0.1:50001/tin-tuc/" + std::to_string(i)});
    // Set for both shapes, so a fresh guest's record holds an empty list here instead of no list.
    login.SystemNews.emplace();
    if (returning) {
        login.SystemNews->push_back({1, "Chào mừng kỳ thủ mới",
                                     "Chúc bạn có những ván CỜ TƯỚNG và CỜ ÚP thật hay. Nhận ngay 1000 huy "
                                     "chương khi chơi ván đầu tiên."});
        // Starts at 2 because the welcome text above is entry 1, which makes 50 entries in all.
        for (int i = 2; i <= 50; ++i)
            login.SystemNews->push_back(
                {i, "Giải đấu cuối tuần lần thứ " + std::to_string(i),
                 "Giải đấu CỜ ÚP mở đăng ký từ 19 giờ thứ Bảy. Top 10 kỳ thủ nhận thưởng huy chương và khung "
                 "bàn cờ độc quyền trong 7 ngày."});
        // The date text supplies the leading zero of the day, so theme numbers must stay single
        // digits: theme 9 gives 2024-10-09.
        login.Items.emplace();
        for (int theme = 1; theme <= 9; ++theme)
            login.Items->emplace_back(
                theme, *DateTime::parse("2024-10-0" + std::to_string(theme) + "T23:59:59.9990000+07:00"));
        // Goes with the Playing status that signedInUser set for this shape.
        login.CurrentMatch = runningMatch(160);
        login.PlxHash = "3c59dc048e8850243be8079a5c74d079";
    }
    login.Config = shopConfig();
    login.Stats = returning ? DomainUserStat{1532, 214, 187, 23, 41, 38, 6} : DomainUserStat{};
    login.OtherInfo = OtherUserInfo{returning ? 2 : 0, 1'843, 2'517};
    login.Token = "eyJhbGciOiJIUzI1NiJ9.eyJ1aWQiOiIxMDAwMDAwMDQyIiwiZXhwIjoxNzI1MjgwMDAwfQ.q3d2aW5n";
    return writeRecord(login);
}

// The payload goes into Data as text, not as a nested object, so a reader decodes the envelope
// first and then Data.
std::string notifyArgument(const std::string &operationCode, const std::string &payload)
{
    ServerMessage message;
    message.OperationCode = operationCode;
    message.Data = payload;
    message.ErrorCode = std::string(ResultCode::SUCCESS);
    return writeRecord(message);
}

} // namespace pavonex::bench
