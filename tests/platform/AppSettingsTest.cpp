/*
 * Checks how AppSettings::load combines built-in defaults, a JSON config file, environment
 * variables and command line options, and what it does with values it refuses. Arguments,
 * environment and file path are passed in, so the tests do not depend on the machine's own
 * settings. Refusals show in two places: the setting keeps its earlier value, and an error line
 * reaches LogSink. The fixture marks a position in the log so that a test looks at lines written
 * after it.
 */
#include "platform/settings/AppSettings.h"
#include "platform/log/LogSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pavonex::platform;

namespace {

// Gives each test its own temporary directory for config files and its own starting point in the
// log.
class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink has to be in place before load runs, or the lines the tests look for would not
        // be captured. The mark is taken last, so lines from earlier tests do not count.
        LogSink::install();
        logMark = LogSink::sequence();
    }

    // Writes to the same file name each time, so a second call in one test replaces the first
    // content. The QFile goes out of scope on return, which flushes and closes it before the
    // caller passes the path to load.
    QString writeConfig(const QByteArray &json)
    {
        const QString path = QDir(dir.path()).filePath("pavonex.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(json);
        return path;
    }

    // Matches error lines alone; the same text logged at a lower level does not count.
    bool errorLogged(const QString &text) const
    {
        return LogSink::containsSince(logMark, text, LogLevel::Error);
    }

    QTemporaryDir dir;
    std::uint64_t logMark = 0;
};

TEST_F(AppSettingsTest, DefaultsPointAtTheLocalServer)
{
    const AppSettings settings = AppSettings::load({"pavonex"}, QProcessEnvironment(), QString());
    EXPECT_EQ(settings.hubUrl, "http://127.0.0.1:50001/main");
    EXPECT_EQ(settings.identityHost(), "http://127.0.0.1:50001");
    EXPECT_EQ(settings.identityHost(), settings.identityProductionHost);
    EXPECT_EQ(settings.partnerNumber, 8);
    // For the two keys just the length is checked, so their default values can change without
    // touching this test.
    EXPECT_EQ(settings.partnerKey.size(), 12);
    EXPECT_EQ(settings.attributionDevKey.size(), 22);
    EXPECT_EQ(settings.trackingBaseUrl, "http://127.0.0.1:50001");
    EXPECT_TRUE(settings.supportPageUrl.startsWith("http://127.0.0.1:50001/"));
}

// The file, the environment and the command line override in increasing priority.
TEST_F(AppSettingsTest, LaterSourcesOverrideEarlierOnes)
{
    // Each setting is given by a different number of sources, so each step of the order is seen:
    // hubUrl by the file alone, trackingUrl also by the environment, the other two by all three.
    // partnerNumber goes from 9 to 10 to 11. The arguments use both spellings, "--name value" and
    // "--name=value".
    const QString config = writeConfig(R"({"hubUrl": "http://file:1/main", "trackingUrl": "http://file:2",
                                          "supportUrl": "http://file:3/help", "partnerNumber": 9})");
    QProcessEnvironment environment;
    environment.insert("PAVONEX_TRACKING_URL", "http://env:2");
    environment.insert("PAVONEX_SUPPORT_URL", "http://env:3/help");
    environment.insert("PAVONEX_PARTNER_NUMBER", "10");
    const QStringList arguments{"pavonex", "--support", "http://cli:3/help", "--partner-number=11"};

    const AppSettings settings = AppSettings::load(arguments, environment, config);
    EXPECT_EQ(settings.hubUrl, "http://file:1/main");
    EXPECT_EQ(settings.trackingBaseUrl, "http://env:2");
    EXPECT_EQ(settings.supportPageUrl, "http://cli:3/help");
    EXPECT_EQ(settings.partnerNumber, 11);
}

TEST_F(AppSettingsTest, TheOtherAddressesFollowAGivenHubUnlessGiven)
{
    // Each row names the options given and the three addresses expected from them. The followers
    // take the hub's scheme, host and port but not its /main path, and support adds /support.
    const struct
    {
        QStringList arguments;
        const char *identity, *tracking, *support;
    } cases[] = {
        // Only the hub: everything on its host and port.
        {{"pavonex", "--hub", "http://10.0.0.7:6000/main"},
         "http://10.0.0.7:6000",
         "http://10.0.0.7:6000",
         "http://10.0.0.7:6000/support"},
        // What is given stays.
        {{"pavonex", "--hub=http://10.0.0.7:6000/main", "--identity", "https://id.example", "--support",
          "https://help.example/page"},
         "https://id.example",
         "http://10.0.0.7:6000",
         "https://help.example/page"},
        // No hub given: the defaults.
        {{"pavonex", "--tracking", "http://track:9"},
         "http://127.0.0.1:50001",
         "http://track:9",
         "http://127.0.0.1:50001/support"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const AppSettings settings = AppSettings::load(c.arguments, {}, QString());
        EXPECT_EQ(settings.identityHost(), c.identity);
        EXPECT_EQ(settings.trackingBaseUrl, c.tracking);
        EXPECT_EQ(settings.supportPageUrl, c.support);
    }
    // A hub from the environment counts as given too.
    QProcessEnvironment environment;
    environment.insert("PAVONEX_HUB_URL", "http://hub.lan:50001/main");
    EXPECT_EQ(AppSettings::load({"pavonex"}, environment, QString()).identityHost(), "http://hub.lan:50001");
}

TEST_F(AppSettingsTest, ConfigOptionReplacesTheDefaultConfigFile)
{
    // Passed as the default file below. Its hubUrl must not show up in the result, which proves
    // that --config replaces this file and does not merge with it.
    const QString defaultFile = writeConfig(R"({"hubUrl": "http://default-file:1/main"})");
    const QString other = QDir(dir.path()).filePath("other.json");
    QFile file(other);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"identityUrl": "https://id.example/"})");
    // Closed by hand because the QFile is still in scope when load reads the file, and buffered
    // text might not be on disk yet.
    file.close();

    const AppSettings settings = AppSettings::load({"pavonex", "--config", other}, {}, defaultFile);
    EXPECT_EQ(settings.hubUrl, "http://127.0.0.1:50001/main");
    EXPECT_EQ(settings.identityHost(), "https://id.example") << "a base address keeps no trailing slash";
}

// One option with a value that load must refuse. The name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct RefusedCase
{
    const char *name;
    const char *option;
    const char *value;
};

// Combines the log helpers of the fixture with a RefusedCase parameter, so each refused value runs
// as a test of its own.
class RefusedValue : public AppSettingsTest, public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(RefusedValue, KeepsTheEarlierValueAndLogsAnError)
{
    // Nothing but the defaults comes before the command line here, so a refused option must leave
    // them standing. Comparing with a fresh object avoids repeating their values.
    const AppSettings defaults;
    const AppSettings settings =
        AppSettings::load({"pavonex", GetParam().option, GetParam().value}, {}, QString());
    EXPECT_EQ(settings.hubUrl, defaults.hubUrl);
    EXPECT_EQ(settings.identityHost(), defaults.identityHost());
    EXPECT_EQ(settings.partnerNumber, defaults.partnerNumber);
    EXPECT_EQ(settings.partnerKey, defaults.partnerKey);
    EXPECT_EQ(settings.attributionDevKey, defaults.attributionDevKey);
    EXPECT_EQ(settings.attributionReceiver, defaults.attributionReceiver);
    EXPECT_TRUE(errorLogged("ignored"));
}

// Each value breaks one rule where possible: the key with a symbol has the right length of 22, and
// the one that is too long has 23 valid letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedValue,
    ::testing::Values(RefusedCase{"HubNotHttp", "--hub", "ftp://host/main"},
                      RefusedCase{"HubWithoutHost", "--hub", "http:///main"},
                      RefusedCase{"IdentityWithPath", "--identity", "http://id.example/api"},
                      RefusedCase{"PartnerNumberText", "--partner-number", "eight"},
                      RefusedCase{"PartnerNumberNegative", "--partner-number", "-1"},
                      RefusedCase{"PartnerKeyShort", "--partner-key", "short"},
                      RefusedCase{"PartnerKeyNotAscii", "--partner-key", "ệệệệệệệệệệệệ"},
                      RefusedCase{"DevKeyWithSymbol", "--attribution-key", "abcdefghijklmnopqrstu!"},
                      RefusedCase{"DevKeyTooLong", "--attribution-key", "abcdefghijklmnopqrstuvw"},
                      RefusedCase{"ReceiverWithSpace", "--attribution-receiver", "Signal R"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppSettingsTest, BrokenConfigFilesAreReportedAndSkipped)
{
    // Three kinds of damage: text that is not JSON, valid JSON that is not an object, and an
    // object with a number where text is expected plus an unknown name.
    for (const QByteArray &json : {QByteArray("{not json"), QByteArray("[1, 2]"),
                                   QByteArray(R"({"hubUrl": 5, "noSuchSetting": "x"})")}) {
        // Marked anew for each file, otherwise the error from the previous one would satisfy the
        // check.
        logMark = LogSink::sequence();
        const AppSettings settings = AppSettings::load({"pavonex"}, {}, writeConfig(json));
        EXPECT_EQ(settings.hubUrl, AppSettings().hubUrl) << json.toStdString();
        EXPECT_TRUE(errorLogged("Config file") || errorLogged("wrong JSON type")) << json.toStdString();
    }
    logMark = LogSink::sequence();
    AppSettings::load({"pavonex", "--config", QDir(dir.path()).filePath("missing.json")}, {}, QString());
    EXPECT_TRUE(errorLogged("not found"));
}

TEST_F(AppSettingsTest, ThePartnerKeyNeverReachesTheLog)
{
    const QString validSecret = "Zq8#rT2!mW4x";
    const QString invalidSecret = "leaky-secret-value";
    QProcessEnvironment environment;
    // Refused for its length, 18 characters instead of 12. It comes from the environment, so the
    // valid key on the command line is still applied afterwards.
    environment.insert("PAVONEX_PARTNER_KEY", invalidSecret);
    const AppSettings settings = AppSettings::load(
        {"pavonex", "--partner-key", validSecret, "--partner-number", "x"}, environment, QString());
    EXPECT_EQ(settings.partnerKey, validSecret);
    // The error names the setting, which is enough to find the mistake without showing the refused
    // value.
    EXPECT_TRUE(errorLogged("partnerKey"));
    const QStringList described = settings.describe();
    EXPECT_TRUE(described.contains("partnerKey = (hidden)"));
    EXPECT_TRUE(described.contains("hubUrl = http://127.0.0.1:50001/main"));
    EXPECT_FALSE(LogSink::containsSince(logMark, validSecret));
    EXPECT_FALSE(LogSink::containsSince(logMark, invalidSecret));
}

TEST_F(AppSettingsTest, InstalledSettingsAreWhatEveryoneReads)
{
    AppSettings settings;
    settings.hubUrl = "http://127.0.0.1:4567/main";
    AppSettings::setInstance(settings);
    EXPECT_EQ(AppSettings::instance().hubUrl, "http://127.0.0.1:4567/main");
    // The instance is shared by the whole process, so the defaults are put back for the tests that
    // run later.
    AppSettings::setInstance(AppSettings());
}

} // namespace
