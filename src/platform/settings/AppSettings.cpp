/*
 * Builds the settings in layers, where each valid value overwrites what an earlier layer left:
 * defaults, one JSON file, the environment, the command line. One table drives the layers, the
 * help texts and the log lines, so a setting added there reaches them all. Values from outside
 * pass through apply(), which checks them and records the accepted keys; followHub() needs that
 * record and therefore runs last. The result takes effect for the program once setInstance()
 * copies it into the shared object that instance() returns.
 */
#include "platform/settings/AppSettings.h"

#include "platform/log/LogCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace pavonex::platform {

namespace {

// Selects the test in check() and the masking in isSecret(). A new kind needs its own case in
// check(), or its values are refused, and an entry in isSecret() if they must stay out of the log.
enum class Kind {
    HttpAddress, // http(s) with a host, path allowed
    BaseAddress, // http(s) with a host; trailing slashes are dropped
    PartnerNumber,
    PartnerKey,  // 12 printable ASCII characters, secret
    SigningSeed, // 64 hexadecimal digits, secret
    DevKey,      // 22 letters and digits
    ObjectName,
};

// Each row sets exactly one of text and number. The code tests number first and otherwise goes
// through text, so a row with neither would use a null member pointer.
struct Setting
{
    const char *jsonKey;
    const char *environment;
    const char *option;
    Kind kind;
    QString AppSettings::*text = nullptr;
    int AppSettings::*number = nullptr;
};

// The option names must start with two dashes, because commandLineOptions() cuts off two
// characters. The order of the rows is also the order of the help and of describe().
const Setting kSettings[] = {
    {"hubUrl", "PAVONEX_HUB_URL", "--hub", Kind::HttpAddress, &AppSettings::hubUrl},
    {"identityUrl", "PAVONEX_IDENTITY_URL", "--identity", Kind::BaseAddress,
     &AppSettings::identityProductionHost},
    {"identityDevUrl", "PAVONEX_IDENTITY_DEV_URL", "--identity-dev", Kind::BaseAddress,
     &AppSettings::identityDevHost},
    {"partnerNumber", "PAVONEX_PARTNER_NUMBER", "--partner-number", Kind::PartnerNumber, nullptr,
     &AppSettings::partnerNumber},
    {"partnerKey", "PAVONEX_PARTNER_KEY", "--partner-key", Kind::PartnerKey, &AppSettings::partnerKey},
    {"trackingUrl", "PAVONEX_TRACKING_URL", "--tracking", Kind::BaseAddress, &AppSettings::trackingBaseUrl},
    {"attributionKey", "PAVONEX_ATTRIBUTION_KEY", "--attribution-key", Kind::DevKey,
     &AppSettings::attributionDevKey},
    {"attributionReceiver", "PAVONEX_ATTRIBUTION_RECEIVER", "--attribution-receiver", Kind::ObjectName,
     &AppSettings::attributionReceiver},
    {"supportUrl", "PAVONEX_SUPPORT_URL", "--support", Kind::HttpAddress, &AppSettings::supportPageUrl},
    {"devStoreKey", "PAVONEX_DEV_STORE_KEY", "--dev-store-key", Kind::SigningSeed,
     &AppSettings::devStoreSeed},
};

bool isSecret(Kind kind)
{
    return kind == Kind::PartnerKey || kind == Kind::SigningSeed;
}

// The value as the setting keeps it, or the reason it is refused.
struct Checked
{
    // Empty when the value is refused; problem then holds the reason for the log.
    std::optional<QString> value;
    QString problem;
};

Checked check(Kind kind, QString value)
{
    switch (kind) {
    case Kind::HttpAddress:
    case Kind::BaseAddress: {
        if (kind == Kind::BaseAddress) {
            while (value.endsWith(QLatin1Char('/')))
                value.chop(1);
        }
        const QUrl url(value, QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.host().isEmpty())
            return {std::nullopt, QStringLiteral("not an http or https address")};
        if (kind == Kind::BaseAddress && !url.path().isEmpty())
            return {std::nullopt, QStringLiteral("a base address has no path")};
        return {value, {}};
    }
    case Kind::PartnerNumber: {
        bool ok = false;
        // A number too large for int clears ok and is refused like any other bad text. Converting
        // back to text normalises it: "008" becomes "8".
        const int number = value.toInt(&ok);
        if (!ok || number < 0)
            return {std::nullopt, QStringLiteral("not a whole number of zero or more")};
        return {QString::number(number), {}};
    }
    case Kind::PartnerKey: {
        // The range starts just after the space character, so a key with a space inside is
        // refused. Since $ also matches before a final newline, these patterns count on apply()
        // having trimmed the value.
        static const QRegularExpression printable(QStringLiteral("^[\\x21-\\x7e]{12}$"));
        if (!printable.match(value).hasMatch())
            return {std::nullopt, QStringLiteral("not 12 printable ASCII characters")};
        return {value, {}};
    }
    case Kind::SigningSeed: {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
        if (!hex.match(value).hasMatch())
            return {std::nullopt, QStringLiteral("not 64 hexadecimal digits")};
        // Lower case makes the same seed typed in either case end up as the same text.
        return {value.toLower(), {}};
    }
    case Kind::DevKey: {
        static const QRegularExpression alnum(QStringLiteral("^[A-Za-z0-9]{22}$"));
        if (!alnum.match(value).hasMatch())
            return {std::nullopt, QStringLiteral("not 22 letters and digits")};
        return {value, {}};
    }
    case Kind::ObjectName: {
        static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!name.match(value).hasMatch())
            return {std::nullopt, QStringLiteral("not a name of letters, digits and _")};
        return {value, {}};
    }
    }
    return {std::nullopt, QStringLiteral("unknown kind")};
}

// The settings given from outside (by their JSON keys), whatever the source.
using Given = QSet<QString>;

// A refused value changes nothing: the setting keeps what an earlier layer gave it. With a good
// hubUrl in the config file and a bad one in the environment, the file's stays.
void apply(AppSettings &settings, const Setting &setting, const QString &value, const QString &source,
           Given &given)
{
    const Checked checked = check(setting.kind, value.trimmed());
    if (!checked.value) {
        const QString shown = isSecret(setting.kind) ? QStringLiteral("(hidden)") : value;
        qCCritical(lcPlatform).noquote() << "Setting" << setting.jsonKey << "from" << source
                                         << "ignored:" << checked.problem << "-" << shown;
        return;
    }
    if (setting.number)
        settings.*setting.number = checked.value->toInt();
    else
        settings.*setting.text = *checked.value;
    // Recorded only after acceptance, so a refused identityUrl still counts as not given and
    // follows the hub.
    given.insert(QString::fromLatin1(setting.jsonKey));
}

// A hub given without the other addresses: the identity server, the tracking endpoint and the
// support page are on the hub's host too (the local server serves all four), unless given.
void followHub(AppSettings &settings, const Given &given)
{
    if (!given.contains(QStringLiteral("hubUrl")))
        return;
    const QUrl hub(settings.hubUrl);
    const QString base = hub.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                      QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
                             .toString();
    const struct
    {
        const char *key;
        QString AppSettings::*text;
        const char *path;
    } followers[] = {
        {"identityUrl", &AppSettings::identityProductionHost, ""},
        {"identityDevUrl", &AppSettings::identityDevHost, ""},
        {"trackingUrl", &AppSettings::trackingBaseUrl, ""},
        {"supportUrl", &AppSettings::supportPageUrl, "/support"},
    };
    for (const auto &follower : followers)
        if (!given.contains(QString::fromLatin1(follower.key)))
            settings.*follower.text = base + QLatin1String(follower.path);
}

// The required flag matters only for a missing file; one that exists but cannot be read or parsed
// is logged either way. No failure here stops the loading, the other layers still apply.
void applyConfigFile(AppSettings &settings, const QString &path, bool required, Given &given)
{
    QFile file(path);
    if (!file.exists()) {
        if (required)
            qCCritical(lcPlatform).noquote() << "Config file" << path << "not found";
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcPlatform).noquote() << "Config file" << path << "unreadable:" << file.errorString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON of another shape, such as an array, also ends here without a parse error, hence
    // the separate "wrong type" text.
    if (!document.isObject()) {
        qCCritical(lcPlatform).noquote()
            << "Config file" << path << "is not a JSON object:"
            << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("wrong type"));
        return;
    }
    const QJsonObject object = document.object();
    const QString source = QStringLiteral("config file ") + path;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Setting *setting = nullptr;
        for (const Setting &candidate : kSettings) {
            if (it.key() == QLatin1String(candidate.jsonKey))
                setting = &candidate;
        }
        if (!setting) {
            qCCritical(lcPlatform).noquote() << "Config file" << path << "has an unknown setting" << it.key();
            continue;
        }
        const QJsonValue value = it.value();
        if (value.isString())
            apply(settings, *setting, value.toString(), source, given);
        else if (value.isDouble() && setting->number && value.toDouble() == double(value.toInt()))
            apply(settings, *setting, QString::number(value.toInt()), source, given);
        else
            qCCritical(lcPlatform).noquote()
                << "Setting" << it.key() << "from" << source << "ignored: wrong JSON type";
    }
}

// The value of "--name VALUE" or "--name=VALUE"; the last one given wins.
std::optional<QString> optionValue(const QStringList &arguments, const QString &name)
{
    std::optional<QString> found;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == name) {
            // The increment consumes the value, so it is not examined as an option itself. A name
            // at the very end has no value and leaves an earlier find in place.
            if (i + 1 < arguments.size())
                found = arguments[++i];
            else
                qCCritical(lcPlatform).noquote() << "Option" << name << "needs a value";
        } else if (argument.startsWith(name + QLatin1Char('='))) {
            // Requiring "=" right after the name keeps "--identity-dev=URL" from matching
            // "--identity". Any later "=" stays part of the value.
            found = argument.mid(name.size() + 1);
        }
    }
    return found;
}

AppSettings &installed()
{
    static AppSettings settings;
    return settings;
}

} // namespace

AppSettings AppSettings::load(const QStringList &arguments, const QProcessEnvironment &environment,
                              const QString &defaultConfigFile)
{
    AppSettings settings;
    Given given;
    // A --config option rules out the default file even when the named one is missing or broken.
    if (const auto config = optionValue(arguments, QStringLiteral("--config")))
        applyConfigFile(settings, *config, true, given);
    else if (!defaultConfigFile.isEmpty())
        applyConfigFile(settings, defaultConfigFile, false, given);

    for (const Setting &setting : kSettings) {
        const QString name = QString::fromLatin1(setting.environment);
        // Tests for presence, not content: a variable set to an empty text is still checked,
        // refused and logged.
        if (environment.contains(name))
            apply(settings, setting, environment.value(name), QStringLiteral("environment ") + name, given);
    }
    for (const Setting &setting : kSettings) {
        const QString option = QString::fromLatin1(setting.option);
        if (const auto value = optionValue(arguments, option))
            apply(settings, setting, *value, QStringLiteral("option ") + option, given);
    }
    // Must come after all layers, since even the last one can still give an address that should
    // not follow the hub.
    followHub(settings, given);
    return settings;
}

AppSettings AppSettings::loadForThisProgram()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Needs the application object for the arguments, and its names set beforehand, as they shape
    // the config folder's path. An empty folder passes an empty path, which load() skips.
    return load(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(),
                folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("pavonex.json")));
}

const AppSettings &AppSettings::instance()
{
    return installed();
}

void AppSettings::setInstance(const AppSettings &settings)
{
    // Assigns into the same object, so references obtained earlier from instance() see the new
    // values. No lock is taken: install the settings before other threads read them.
    installed() = settings;
}

QList<AppSettings::Option> AppSettings::commandLineOptions()
{
    QList<Option> options;
    options.append(
        {QStringLiteral("config"), QStringLiteral("JSON file of settings (default: pavonex.json in "
                                                  "the app config folder).")});
    for (const Setting &setting : kSettings) {
        // Drops the leading dashes: "--hub" is listed as "hub".
        options.append({QString::fromLatin1(setting.option).mid(2),
                        QStringLiteral("Setting \"%1\" (environment %2).")
                            .arg(QLatin1String(setting.jsonKey), QLatin1String(setting.environment))});
    }
    return options;
}

QStringList AppSettings::describe() const
{
    QStringList lines;
    for (const Setting &setting : kSettings) {
        QString value;
        // Secrecy is tested before the value is read, so a secret never enters the returned lines.
        if (isSecret(setting.kind))
            value = QStringLiteral("(hidden)");
        else if (setting.number)
            value = QString::number(this->*setting.number);
        else
            value = this->*setting.text;
        lines.append(QString::fromLatin1(setting.jsonKey) + QStringLiteral(" = ") + value);
    }
    return lines;
}

} // namespace pavonex::platform
