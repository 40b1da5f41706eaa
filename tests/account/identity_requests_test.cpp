// The identity requests as the identity server must receive them: MD5 digests of known inputs,
// the login and registration tokens, and whole addresses with their percent-encoded values, for
// the edge cases a server would reject (t written "0", non-ASCII names, blank passwords).

#include "account/identity/IdentityClient.h"
#include "account/tracking/Tracking.h"
#include "platform/device/Device.h"
#include "services/format/Utils.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pavonex;
using account::IdentityRequests;
using account::IdentitySettings;

namespace {

// Host, partner 8 and key are fixed here because the expected addresses spell out the first two
// and the expected tokens are constants computed in advance. Changing one of these values means
// working out the expectations below again.
IdentityRequests localRequests()
{
    return IdentityRequests(
        IdentitySettings{QStringLiteral("https://id.example.test"), 8, QStringLiteral("pavonexlocal")});
}

// The digest is compared as text, so its 32 hexadecimal digits must be lower case. A character
// outside ASCII counts as one '?' before hashing, which makes "Lành" and "L?nh" share a digest.
TEST(IdentityDigests, KnownInputsGiveKnownDigests)
{
    struct Case
    {
        QString input;
        const char *digest;
    };
    const Case cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("   "), "628631f07321b22d8c176c200c855e1b"},       // blanks hashed unchanged
        {QStringLiteral("L\u00e0nh"), "16b7e9951de82b49866a62fc78b9313a"}, // = MD5("L?nh")
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "d1457b72c3fb323a2671125aef3eab5d"}, // one character, one '?'
    };
    for (const Case &c : cases)
        EXPECT_EQ(format::Utils::CreateMD5(c.input), QLatin1String(c.digest)) << c.input.toStdString();
}

// The token methods take passwords already digested, while the name goes in as typed, neither
// hashed nor percent-encoded beforehand. The address tests below expect these same three tokens,
// so a failure there alone points at how the address is built.
TEST(IdentityTokens, TokensOverRawNameDigestsPartnerTimeAndKey)
{
    const IdentityRequests requests = localRequests();
    const QString pw = QStringLiteral("e5e86212b9af265ceaa0d65f329d0f32");   // MD5("secret1")
    const QString conf = QStringLiteral("e55bdaf8f88d2e7ecf3e5e87a5d1de16"); // MD5("secret2")
    // Time 0 is a real value here and must enter the token as a time, not count as "no time
    // given".
    EXPECT_EQ(requests.loginToken(QStringLiteral("lan"), pw, 0),
              QLatin1String("cbb625eb9ffd51d33d4082418d1bef79"));
    EXPECT_EQ(requests.loginToken(QStringLiteral("L\u00e0nh"), pw, 999),
              QLatin1String("c0f129efca8cde3db228ff192f017f4b"));
    // The two password digests differ on purpose: with equal ones, a token that used the first
    // twice would still match.
    EXPECT_EQ(requests.registrationToken(QStringLiteral("lan"), pw, conf, 7),
              QLatin1String("ed18761311144a9591bb5e732c0f53cb"));
}

// Each address with a time gets it as an argument (0, 999 or 7), so the result doesn't depend on
// the clock. The plain passwords go in and their MD5 digests come out in the query.
TEST(IdentityAddresses, EveryRequestAsTheServerReadsIt)
{
    const IdentityRequests requests = localRequests();
    struct Case
    {
        QUrl url;
        const char *expected;
    };
    // In the Facebook row, "a&b=c d+e" must become a%26b%3Dc%20d%2Be. The plus needs its own code,
    // %2B, because form decoding reads a bare plus as a space.
    const Case cases[] = {
        {requests.loginUrl(QStringLiteral("lan"), QStringLiteral("secret1"), 0),
         "https://id.example.test/api/api_game/login?username=lan&password=e5e86212b9af265ceaa0d65f329d0f32"
         "&partner=8&timestamp=0&token=cbb625eb9ffd51d33d4082418d1bef79"},
        // Sent as typed (UTF-8, percent-encoded), hashed with '?' in place of the non-ASCII letter.
        {requests.loginUrl(QStringLiteral("L\u00e0nh"), QStringLiteral("secret1"), 999),
         "https://id.example.test/api/api_game/"
         "login?username=L%C3%A0nh&password=e5e86212b9af265ceaa0d65f329d0f32"
         "&partner=8&timestamp=999&token=c0f129efca8cde3db228ff192f017f4b"},
        {requests.registrationUrl(QStringLiteral("lan"), QStringLiteral("secret1"), QStringLiteral("secret2"),
                                  7),
         "https://id.example.test/api/api_game/"
         "register?username=lan&password=e5e86212b9af265ceaa0d65f329d0f32"
         "&confirm_password=e55bdaf8f88d2e7ecf3e5e87a5d1de16&partner=8&timestamp=7"
         "&token=ed18761311144a9591bb5e732c0f53cb"},
        // Characters that mean something in a query are encoded, so they cannot add keys.
        {requests.facebookExchangeUrl(QStringLiteral("a&b=c d+e")),
         "https://id.example.test/api/api_user/fb_login?access_token=a%26b%3Dc%20d%2Be&partner=8"},
        {requests.forgotPasswordUrl(), "https://id.example.test/forgot-password"},
    };
    // Comparing the encoded bytes also fixes the order of the keys and the exact escapes. QUrl's
    // default text form would show %20 as a space and hide a difference.
    for (const Case &c : cases)
        EXPECT_EQ(c.url.toEncoded(), QByteArray(c.expected));
}

TEST(IdentityAddresses, OneMillisecondReadingGoesIntoQueryAndToken)
{
    int reads = 0;
    // The source returns 0 at each call, so the values alone can't reveal a second reading; the
    // counter does. Two readings on a real clock could put different times into timestamp and
    // token.
    IdentityRequests::setMillisecondSource([&reads] {
        ++reads;
        return 0;
    });
    const QUrl url = localRequests().loginUrl(QStringLiteral("lan"), QStringLiteral("secret1"));
    // The source is static and its lambda refers to the local counter, so it is taken out before
    // the test returns and later requests don't call into a dead frame.
    IdentityRequests::setMillisecondSource({});
    EXPECT_EQ(reads, 1);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("timestamp")), QLatin1String("0"));
    // The same token as for an explicit time of 0, so both ways of giving the time lead to one
    // result.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("token")),
              QLatin1String("cbb625eb9ffd51d33d4082418d1bef79"));
}

// The arguments come in another order than the query keys: the user "42" is the fourth argument
// but the first key, uid. The campaign holds a space, '&' and '=', which must stay inside
// utm_campaign.
TEST(TrackingAddresses, ReportCarriesEveryValueEncoded)
{
    EXPECT_EQ(account::trackingUrl(QStringLiteral("http://t.example.test"), QStringLiteral("PAVONEX"),
                                   QStringLiteral("LOGIN"), QStringLiteral("42"), 23000,
                                   QStringLiteral("dev-1"),
                                   account::trackingPlatformCode(platform::PlatformKind::IOS),
                                   QStringLiteral("spring sale&x=1"), QStringLiteral("zalo"))
                  .toEncoded(),
              QByteArray(
                  "http://t.example.test/api/tracking/app?uid=42&app_code=PAVONEX&event=LOGIN&device_id=dev-1"
                  "&revenue=23000&os=2&utm_campaign=spring%20sale%26x%3D1&utm_source=zalo"));
    EXPECT_EQ(account::trackingPlatformCode(platform::PlatformKind::Android), 1);
    EXPECT_EQ(account::trackingPlatformCode(platform::PlatformKind::Other), 0);
}

} // namespace
