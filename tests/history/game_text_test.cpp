// Game texts: a match written as PGN reads back as the same match, texts of other programs'
// habits are read, bad texts are refused with their line, and fairy-stockfish plays our exported
// moves to the same final position as our rules.

#include "history/GameText.h"
#include "history/GameTextTransfer.h"

#include "tests/history/history_Support.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pavonex;
using history::GameRecord;

namespace {

// A refused export is only a non-fatal failure here: the caller still gets the text, perhaps
// empty, and goes on.
QString exported(const GameRecord &r)
{
    const history::GameTextResult written = history::writeGameText(r);
    EXPECT_TRUE(written.error.isEmpty()) << written.error.toStdString();
    return written.text;
}

// The engine's move form: ranks 1..10 from Red's side where ICCS counts 0..9.
QString engineMove(const QString &iccs)
{
    // Takes one digit per rank, so the input must be ICCS: "h2e2" becomes "h3e3", and "h9g7"
    // becomes "h10g8" with a two-digit rank.
    return iccs.at(0) + QString::number(iccs.mid(1, 1).toInt() + 1) + iccs.at(2) +
           QString::number(iccs.mid(3, 1).toInt() + 1);
}

// An ICCS cell ("h2") on our board.
net::ChessCoordinate cellOf(const QString &iccs)
{
    // The file letter counts from 'a' and the rank is turned over, because our rows count down
    // towards Red: "h2" gives (7, 7), "h9" gives (7, 0) and Red's back rank "a0" gives (0, 9).
    return net::ChessCoordinate(std::int8_t(iccs.at(0).unicode() - 'a'),
                                std::int8_t(9 - iccs.mid(1, 1).toInt()));
}

// The board and side-to-move fields of a FEN.
QString placement(const QString &fen)
{
    // Keeps the first two space-separated fields, so "3ak4/... b - - 0 1" becomes "3ak4/... b".
    // The move counters stay out of the comparison.
    return fen.section(' ', 0, 1);
}

struct RoundTrip
{
    // Becomes part of the test's name through the generator at the end of the instantiation, so it
    // must be unique and hold only letters, digits or underscores.
    const char *name;
    // Builds the record inside the running test, not while the parameters are being registered.
    std::function<GameRecord()> make;
};

class GameTextRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

TEST_P(GameTextRoundTrip, TheTextReadsBackAsTheSameMatch)
{
    const GameRecord r = GetParam().make();
    const QString text = exported(r);
    EXPECT_TRUE(text.contains("[Variant \"xiangqi\"]"));
    // The start is written out even for a match from the usual position, whose startFen is empty.
    // The startFen check further down then requires the reader to turn that standard FEN back into
    // an empty one.
    EXPECT_TRUE(
        text.contains("[FEN \"" + (r.startFen.isEmpty() ? history::xiangqiStartFen() : r.startFen) + "\"]"));
    // The limit counts QString units, not UTF-8 bytes, so an accented letter does not weigh more
    // than a plain one.
    for (const QString &line : text.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();

    const history::ImportResult back = history::readGameText(text.toUtf8());
    // Must be fatal: the checks below dereference the record.
    ASSERT_TRUE(back.record) << back.error.toStdString();
    EXPECT_EQ(back.record->moves, r.moves);
    EXPECT_EQ(back.record->redName, r.redName);
    EXPECT_EQ(back.record->blackName, r.blackName);
    EXPECT_EQ(back.record->result, r.result);
    EXPECT_EQ(back.record->startFen, r.startFen);
    // The start time must survive too, including the invalid QDateTime of the last case. The end
    // time is not compared.
    EXPECT_EQ(back.record->started, r.started);
    EXPECT_EQ(back.record->gameType, 1);
    EXPECT_EQ(back.record->matchId, 0) << "an imported game is no server match";
}

INSTANTIATE_TEST_SUITE_P(
    Games, GameTextRoundTrip,
    ::testing::Values(RoundTrip{"AFinishedMatch", [] { return testsupport::sampleRecord(61); }},
                      RoundTrip{"NoMoveYet", [] { return testsupport::sampleRecord(0); }},
                      RoundTrip{"ADrawWithNamesThatNeedEscapes",
                                [] {
                                    GameRecord r = testsupport::sampleRecord(8);
                                    // Quotes and backslashes have a meaning inside a quoted tag
                                    // value, and the brackets in the other name are the ones that
                                    // enclose a tag. Each must come back as part of the name.
                                    r.redName = QStringLiteral("Hứa \"Ngân\" \\ Xuyên");
                                    r.blackName = QStringLiteral("[Liễu] Đại Hoa");
                                    r.result = QStringLiteral("1/2-1/2");
                                    return r;
                                }},
                      RoundTrip{"FromAPositionWithBlackToMove",
                                [] {
                                    GameRecord r = testsupport::sampleRecord(0);
                                    // Black moves first here, so the reader has to take the side
                                    // to move from the FEN tag; replaying from Red's turn would
                                    // refuse the first move.
                                    r.startFen =
                                        QStringLiteral("3ak4/4a4/9/9/9/9/9/4C4/4A4/3AK1R2 b - - 0 1");
                                    r.moves = testsupport::playedGame(
                                        *rules::Position::fromFen(r.startFen.toStdString()), 9);
                                    r.result = QStringLiteral("*");
                                    // A match without a known start time must not gain one on the
                                    // way through the text.
                                    r.started = QDateTime();
                                    r.ended = QDateTime();
                                    return r;
                                }}),
    [](const ::testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST(GameText, ReadsTheFormsOtherProgramsWrite)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        std::vector<QString> moves; // in ICCS
        QString result;
    };
    // Only the main line may come back: "b9c7" and "b0c2" stand inside a variation and are missing
    // from the expected moves, as are the comments, "$1" and the "!" and "?" marks. The result may
    // come from the closing token alone, as with "1-0" in the text without tags, and is "*" when
    // the text gives none.
    const std::vector<Case> cases{
        {"UpperCaseWithDashes", "[Event \"x\"]\n1. H2-E2 H9-G7 2. H0-G2 *", {"h2e2", "h9g7", "h0g2"}, "*"},
        {"CommentsVariationsAndGlyphs",
         "[Result \"0-1\"]\n1. h2e2 {central cannon} h9g7 (1... b9c7 2. b0c2) 2. h0g2! $1 i9h9?! ; a line "
         "comment\n0-1",
         {"h2e2", "h9g7", "h0g2", "i9h9"},
         "0-1"},
        {"MovesAloneOnOneLineWithNumbersStuckToThem",
         "1.h2e2 h9g7 2.h0g2 1-0",
         {"h2e2", "h9g7", "h0g2"},
         "1-0"},
        {"RedTagAndAWrongCaseVariant",
         "[Variant \"XiangQi\"][Red \"A\"][Black \"B\"] 1. c3c4",
         {"c3c4"},
         "*"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const history::ImportResult back = history::readGameText(c.text);
        ASSERT_TRUE(back.record) << back.error.toStdString();
        // The record keeps moves in its own form, so they are turned back into ICCS before
        // comparing.
        std::vector<QString> moves;
        for (const std::string &move : back.record->moves)
            moves.push_back(history::iccsOf(move));
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(back.record->result, c.result);
    }
    const history::ImportResult named =
        history::readGameText("[Variant \"xiangqi\"][Red \"A\"][Black \"B\"] 1. c3c4");
    ASSERT_TRUE(named.record);
    EXPECT_EQ(named.record->redName, "A");
    EXPECT_EQ(named.record->blackName, "B");
}

TEST(GameText, TextsThatAreNoGameOrHoldABadMoveAreRefusedWithTheirLine)
{
    // Starts with a valid tag and grows until it just passes the reader's own limit, so size is
    // what gets it refused. The expected message names 256 KB literally and has to follow if the
    // limit changes.
    QByteArray huge = "[Variant \"xiangqi\"]\n";
    while (huge.size() <= history::kMaxGameTextBytes)
        huge += "{ a long comment that makes the text grow past the limit } ";
    struct Case
    {
        const char *name;
        QByteArray text;
        // Only the beginning of the expected message; the reader may add detail after it.
        const char *line;
    };
    // Two refusals are kept apart: a move that reads but breaks the rules ("không hợp lệ"), and
    // one that cannot be read ("không đọc được"), such as file "j" when files end at "i". Moves
    // are counted singly for each side, so Black's reply in "1. h2e2 h9h5" is number 2. The binary
    // case passes its length of 16 because the literal holds zero bytes that would otherwise cut
    // it short.
    const std::vector<Case> cases{
        {"Empty", "", "Đây không phải một ván cờ tướng."},
        {"Prose", "Chào bạn, hẹn gặp lại ở sàn đấu!", "Đây không phải một ván cờ tướng."},
        {"BinaryBytes", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16),
         "Đây không phải một ván cờ tướng."},
        {"TooLong", huge, "Văn bản quá dài (hơn 256 KB), không phải một ván cờ."},
        {"AnotherVariant", "[Variant \"chess\"]\n1. e2e4 e7e5", "Ván cờ này không phải cờ tướng (chess)."},
        {"AHorseMovingLikeAChariot", "1. h2e2 h9h5", "Nước đi thứ 2 không hợp lệ: h9h5"},
        {"BlackMovingFirst", "1. h7e7", "Nước đi thứ 1 không hợp lệ: h7e7"},
        {"AMoveOffTheBoard", "[Event \"x\"] 1. h2e2 j9g7", "Nước đi thứ 2 không đọc được: j9g7"},
        {"WxfNotation", "[Event \"x\"] 1. C2.5 H8+7", "Nước đi thứ 1 không đọc được: C2.5"},
        {"AStartWithoutBlacksGeneral", "[FEN \"9/9/9/9/9/9/9/9/9/4K4 w - - 0 1\"]",
         "Thế cờ ban đầu không hợp lệ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const history::ImportResult back = history::readGameText(c.text);
        EXPECT_FALSE(back.record);
        EXPECT_TRUE(back.error.startsWith(QString::fromUtf8(c.line))) << back.error.toStdString();
    }
}

TEST(GameText, AFaceDownMatchHasNoStandardText)
{
    // Does not go through exported(), which expects every write to succeed.
    GameRecord r = testsupport::sampleRecord(0);
    r.gameType = 0;
    r.moves = {"R0906RNFFFF"};
    const history::GameTextResult written = history::writeGameText(r);
    EXPECT_TRUE(written.text.isEmpty());
    EXPECT_EQ(written.error, QStringLiteral("Ván CỜ ÚP không có dạng văn bản cờ chuẩn để xuất."));
}

TEST(GameText, TheClipboardAndAFileCarryTheTextBothWays)
{
    const GameRecord r = testsupport::sampleRecord(12);
    EXPECT_EQ(history::copyGameText(r), QStringLiteral("Đã chép ván cờ."));
    // Looks at the clipboard itself, so a fault in copying shows apart from one in pasting.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("[Variant \"xiangqi\"]"));
    const history::ImportResult pasted = history::pasteGameText();
    ASSERT_TRUE(pasted.record) << pasted.error.toStdString();
    EXPECT_EQ(pasted.record->moves, r.moves);

    QTemporaryDir dir;
    QString saved;
    // The message goes on after this prefix, so only its start is compared; the path comes back
    // through the last argument.
    EXPECT_TRUE(history::saveGameText(r, dir.path(), &saved).startsWith(QStringLiteral("Đã lưu ván cờ: ")));
    EXPECT_TRUE(saved.endsWith(".pgn"));
    const history::ImportResult opened = history::openGameTextFile(saved);
    ASSERT_TRUE(opened.record) << opened.error.toStdString();
    EXPECT_EQ(opened.record->moves, r.moves);

    QFile big(QDir(dir.path()).filePath("big.pgn"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(3 * 1024 * 1024, ' '));
    // Closing flushes the 3 MiB of spaces, so the reader meets the file at its full size.
    big.close();
    EXPECT_FALSE(history::openGameTextFile(big.fileName()).record);
    EXPECT_EQ(history::openGameTextFile(QDir(dir.path()).filePath("none.pgn")).error,
              QStringLiteral("Không mở được tệp ván cờ."));

    // An empty clipboard has its own message, different from the one for text that is no game.
    QGuiApplication::clipboard()->setText(QString());
    EXPECT_EQ(history::pasteGameText().error, QStringLiteral("Chưa có ván cờ nào được chép."));
}

// The engine has no PGN reader: it is given the text's start and moves the way it reads a game,
// and must take every move (it stops at the first it refuses) to reach our final position.
TEST(GameText, FairyStockfishPlaysTheExportedMovesToTheSameFinalPosition)
{
    const QString engine = QStringLiteral("/usr/games/fairy-stockfish");
    if (!QFile::exists(engine))
        GTEST_SKIP() << "fairy-stockfish is not installed";
    for (const char *start : {"", "3ak4/4a4/9/9/9/9/9/4C4/4A4/3AK1R2 b - - 0 1"}) {
        SCOPED_TRACE(start);
        GameRecord r = testsupport::sampleRecord(0);
        r.startFen = QString::fromLatin1(start);
        // Serves twice: as the start for playedGame, then as the board the loop below advances to
        // our final position. It must still stand at the start when that loop begins.
        rules::Position position =
            r.startFen.isEmpty() ? rules::Position::xiangqiStart() : *rules::Position::fromFen(start);
        r.moves = testsupport::playedGame(position, 80);
        // The generated game may end before 80 moves; this floor keeps the comparison from passing
        // on an almost unplayed one.
        ASSERT_GE(r.moves.size(), 9u);
        // The moves come from the text after reading it back, so the engine checks the writer and
        // the reader together.
        const history::ImportResult back = history::readGameText(exported(r).toUtf8());
        ASSERT_TRUE(back.record);

        QStringList moves;
        for (const std::string &move : back.record->moves) {
            const QString iccs = history::iccsOf(move);
            moves.append(engineMove(iccs));
            // "h2e2" splits into the cells "h2" and "e2". Each move must be accepted by our rules,
            // or the final positions would not be comparable.
            ASSERT_TRUE(
                rules::playMove(position, *rules::moveBetween(cellOf(iccs.left(2)), cellOf(iccs.mid(2)))));
        }
        const QString fen = r.startFen.isEmpty() ? history::xiangqiStartFen() : r.startFen;

        QProcess process;
        process.start(engine, {});
        ASSERT_TRUE(process.waitForStarted());
        // The variant has to be set before the position is sent, or the engine would read the FEN
        // as ordinary chess.
        process.write("uci\nsetoption name UCI_Variant value xiangqi\n");
        // "d" prints the board with its "Fen: " line, and "quit" lets the process end so that the
        // wait below returns.
        process.write(
            QStringLiteral("position fen %1 moves %2\nd\nquit\n").arg(fen, moves.join(' ')).toUtf8());
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QString engineFen;
        for (const QString &line : output.split('\n'))
            if (line.startsWith("Fen: "))
                engineFen = line.mid(5).trimmed();
        ASSERT_FALSE(engineFen.isEmpty()) << output.toStdString();
        // Had the engine stopped at a refused move, its board would show an earlier position and
        // differ here.
        EXPECT_EQ(placement(engineFen), placement(QString::fromStdString(position.fen())));
    }
}

} // namespace
