/*
 * Writes log messages to standard error, one line each. The handler passes a message on to be
 * escaped character by character, and Qt's pattern is applied only afterwards, so the text the
 * pattern adds is not escaped. Nothing is kept between calls.
 */
#include "server/game/ServerLog.h"

#include <cstdio>
#include <cstdlib>

namespace pavonex::server {

Q_LOGGING_CATEGORY(lcServer, "pavonex.server")

namespace {

bool needsEscape(char32_t c)
{
    // The backslash is escaped too, so that a typed backslash and n (written as two backslashes
    // and n) cannot be taken for a line feed.
    if (c == U'\\')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return c != U' ';
    default:
        return false;
    }
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = serverLogLine(type, context, message).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    // A fatal message ends the process only after the flush, so its line is out first.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString escapeLogText(const QString &message)
{
    QString escaped;
    escaped.reserve(message.size());
    for (const char32_t c : message.toUcs4()) {
        if (!needsEscape(c)) {
            escaped.append(QString::fromUcs4(&c, 1));
            continue;
        }
        switch (c) {
        case U'\\':
            escaped.append(QLatin1String("\\\\"));
            break;
        case U'\n':
            escaped.append(QLatin1String("\\n"));
            break;
        case U'\r':
            escaped.append(QLatin1String("\\r"));
            break;
        case U'\t':
            escaped.append(QLatin1String("\\t"));
            break;
        default:
            if (c < 0x100)
                escaped.append(QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0')));
            else if (c < 0x10000)
                escaped.append(QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')));
            else
                escaped.append(QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0')));
        }
    }
    return escaped;
}

QString serverLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    return qFormatLogMessage(type, context, escapeLogText(message));
}

void installServerLog()
{
    qInstallMessageHandler(writeLine);
}

} // namespace pavonex::server
