/*
 * Carries game texts between records and the clipboard or a file. Copying and saving first have
 * writeGameText build the whole text and touch the clipboard or disk only when it succeeds;
 * pasting and opening fetch the text and leave its checking to readGameText. Copying and saving
 * return the line to show the player, whether it worked or not.
 */
#include "history/GameTextTransfer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace pavonex::history {

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace {

// The clipboard needs a QGuiApplication; under a plain QCoreApplication, or before one exists,
// this gives null and callers must check.
QClipboard *clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                         : nullptr;
}

// A file name of the date and the two players, in letters any file system takes.
QString fileNameOf(const GameRecord &record)
{
    // Without the Unicode option \w takes ASCII letters, digits and the underscore only. A whole
    // run of other characters becomes one underscore: "A / B" gives A_B.
    static const QRegularExpression unsafe(QStringLiteral(R"([^\w\-]+)"));
    const QDateTime when = record.started.isValid() ? record.started : record.ended;
    // A record with no date at all takes the current time, so the name still starts with one.
    QString name = (when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime())
                       .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (const QString &player : {record.redName, record.blackName}) {
        QString safe = player;
        safe.replace(unsafe, QStringLiteral("_"));
        if (!safe.isEmpty())
            name += QLatin1Char('-') + safe.left(24);
    }
    return name + QStringLiteral(".pgn");
}

} // namespace

QString copyGameText(const GameRecord &record)
{
    const GameTextResult written = writeGameText(record);
    if (written.text.isEmpty())
        return written.error;
    QClipboard *board = clipboard();
    if (!board)
        return QStringLiteral("Không chép được ván cờ.");
    board->setText(written.text);
    return QStringLiteral("Đã chép ván cờ.");
}

QString saveGameText(const GameRecord &record, const QString &folder, QString *savedPath)
{
    const GameTextResult written = writeGameText(record);
    if (written.text.isEmpty())
        return written.error;
    const QString where = folder.isEmpty()
                              ? QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                    .filePath(QStringLiteral("Pavonex"))
                              : folder;
    const QString path = QDir(where).filePath(fileNameOf(record));
    QSaveFile file(path);
    // The order matters: the folder must exist before the file opens. QSaveFile writes to a
    // temporary file until commit, so a failed save leaves an earlier file of that name as it was.
    if (!QDir().mkpath(where) || !file.open(QIODevice::WriteOnly) || file.write(written.text.toUtf8()) < 0 ||
        !file.commit()) {
        qCWarning(lcHistory).noquote() << "game text not saved to" << path << file.errorString();
        return QStringLiteral("Không lưu được ván cờ.");
    }
    // Set only after a successful commit; a caller that does not need the path may pass null.
    if (savedPath)
        *savedPath = path;
    return QStringLiteral("Đã lưu ván cờ: %1").arg(QFileInfo(path).fileName());
}

ImportResult pasteGameText()
{
    QClipboard *board = clipboard();
    const QString text = board ? board->text() : QString();
    if (text.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("Chưa có ván cờ nào được chép.")};
    return readGameText(text.toUtf8());
}

ImportResult openGameTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("Không mở được tệp ván cờ.")};
    // One byte past the limit is enough to be refused as too long; the rest is never read.
    return readGameText(file.read(kMaxGameTextBytes + 1));
}

} // namespace pavonex::history
