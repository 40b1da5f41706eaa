// The client's settings from a config file and the command line, as a user or a packager writes
// them. The input's first line holds up to eight command-line arguments separated by tabs; the
// rest is the config file, given with --config.
//
// Property: a partner key that the input names only once never shows in a log line or in the
// settings' description, whatever else is wrong with the input.

#include "FuzzSupport.h"

#include "platform/settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pavonex;
using platform::AppSettings;

namespace {

QStringList g_logLines;

QString configPath()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/pavonex-fuzz-settings-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/pavonex-fuzz-settings-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    return QDir(dir.path()).filePath(QStringLiteral("pavonex.json"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool captured = [] {
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &line) { g_logLines.append(line); });
        return true;
    }();
    (void)captured;
    g_logLines.clear();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArray argumentLine = newline < 0 ? bytes : bytes.left(newline);
    const QByteArray config = newline < 0 ? QByteArray() : bytes.mid(newline + 1);

    const QString path = configPath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(config) == config.size());
    }
    QStringList arguments{QStringLiteral("pavonex"), QStringLiteral("--config"), path};
    for (const QByteArray &argument : argumentLine.split('\t').mid(0, 8))
        arguments.append(QString::fromUtf8(argument));

    const AppSettings settings = AppSettings::load(arguments, QProcessEnvironment(), QString());
    const QStringList description = settings.describe();

    const QString key = settings.partnerKey;
    const QByteArray keyBytes = key.toUtf8();
    if (key != AppSettings().partnerKey && key.size() >= 8 && bytes.count(keyBytes) == 1) {
        for (const QString &line : std::as_const(g_logLines))
            FUZZ_CHECK(!line.contains(key));
        for (const QString &line : description)
            FUZZ_CHECK(!line.contains(key));
    }
    return 0;
}
