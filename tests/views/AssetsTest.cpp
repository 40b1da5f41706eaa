// The pictures and sounds compiled into the app: every name the views load is there, every
// picture draws something, and the two sides of each piece set are told apart by colour. The
// contact sheets of pieces, boards, avatars and the small pictures are saved for a look
// (PAVONEX_SCREENSHOT_DIR, else <temp>/pavonex-views).

#include "support/ViewWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds resource names from the two constant lists below and checks the pictures behind them at
// three depths: the name exists, the SVG renders to enough pixels, and those pixels have the right
// colour. pieceNames supplies the file names, render turns one into a transparent-backed image,
// and coverage and redness reduce that image to a share the tests compare with a threshold.
// startingBoard and saveSheet compose many pictures into one image for the eye, where the only
// check is that saving succeeds. The tests share nothing but the constant lists, so they can run
// in any order.
const QStringList PieceSets = {"quanco", "quanco/0", "quanco/1", "quanco/2"};
const QStringList Roles = {"king", "guard", "bishop", "knight", "rook", "cannon", "pawn"};

// Eight names for one colour: the seven roles with the colour appended, such as "kingRed", then
// the face-down piece. The order is the same for both colours, so index i in the red list and in
// the black one is the same piece, which the colour test relies on.
QStringList pieceNames(const QString &color)
{
    QStringList names;
    for (const QString &role : Roles)
        names << role + color;
    // The face-down picture does not follow the role and colour pattern, so its name is chosen
    // here; a colour other than "Red" gets the black side's.
    names << (color == "Red" ? "do-8" : "xanh-8");
    return names;
}

// Draws the SVG stretched over the whole of size; a null image means it could not be parsed.
QImage render(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill coverage and redness would
    // count leftover pixels as drawn.
    image.fill(Qt::transparent);
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

// Share of the picture's pixels that are drawn (not transparent).
double coverage(const QImage &image)
{
    qsizetype drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 16 ? 1 : 0;
    return double(drawn) / (image.width() * image.height());
}

// Share of the drawn pixels that are plainly red.
double redness(const QImage &image)
{
    // Pixels under alpha 200 are left out of both counts, so soft edges and faint shadows do not
    // dilute the share. Red must exceed 140 and be over 1.8 times both green and blue: (200, 100,
    // 100) counts since 200 > 180, while (150, 90, 20) does not since 150 < 162.
    qsizetype drawn = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() < 200)
                continue;
            ++drawn;
            red += (c.red() > 140 && c.red() > c.green() * 1.8 && c.red() > c.blue() * 1.8) ? 1 : 0;
        }
    // With no solid pixel the share is 0 rather than a division by zero.
    return drawn ? double(red) / drawn : 0;
}

// Pictures in rows of `columns`, each fitted into a cell of `cell` pixels on a felt background.
void saveSheet(const QString &name, const QStringList &paths, int columns, QSize cell)
{
    const int gap = 8;
    // Rounds up so a part-filled last row still gets its space: 64 pieces in 16 columns make 4
    // rows, 65 would make 5.
    const int rows = int((paths.size() + columns - 1) / columns);
    // One gap before each cell and one after the last: 16 columns of 96 pixels give 16 * 104 + 8 =
    // 1672 across.
    QImage sheet(columns * (cell.width() + gap) + gap, rows * (cell.height() + gap) + gap,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x5d, 0x6b, 0x57));
    QPainter painter(&sheet);
    for (int i = 0; i < paths.size(); ++i) {
        QSvgRenderer svg(paths[i]);
        // Keeps the picture's own proportions; one narrower or flatter than its cell sits at the
        // cell's top left, not centred.
        const QSizeF size = QSizeF(svg.defaultSize()).scaled(cell, Qt::KeepAspectRatio);
        const QPointF at(gap + (i % columns) * (cell.width() + gap),
                         gap + (i / columns) * (cell.height() + gap));
        svg.render(&painter, QRectF(at, size));
    }
    // Painting has to finish before the image is saved.
    painter.end();
    const QString path = pavonex::testsupport::screenshotPath(name);
    EXPECT_TRUE(sheet.save(path)) << path.toStdString();
}

TEST(Assets, EveryNameTheViewsLoadIsCompiledIn)
{
    // The list is written out by hand instead of read from the resources, so a file that is
    // dropped or renamed fails here under its own name.
    QStringList expected;
    for (const QString &set : PieceSets)
        for (const char *color : {"Red", "Black"})
            for (const QString &name : pieceNames(color))
                expected << set + "/" + name + ".svg";
    for (int theme = 0; theme <= 9; ++theme)
        expected << QString("boards/%1.svg").arg(theme);
    for (int avatar = 0; avatar < 12; ++avatar)
        expected << QString("avatars/%1.svg").arg(avatar);
    expected << "avatars/default.svg"
             << "emoji/0.svg";
    for (const char *mark : {"selected", "cursor", "capture", "lastMove", "highlight"})
        expected << QString("marks/%1.svg").arg(mark);
    for (const char *effect : {"batdau", "chieutuong", "anquan", "hoa", "thang", "thua", "sansang"})
        expected << QString("effects/%1.svg").arg(effect);
    for (const char *clip : {"AnQuan", "BatDau", "ChienThang", "ChieuTuong", "DiQuan", "Hoa", "Thua",
                             "ButtonClick", "LowTimeTick", "Music"})
        expected << QString("sounds/%1.wav").arg(clip);
    for (const QString &name : expected)
        EXPECT_TRUE(QFile::exists(":/assets/" + name)) << name.toStdString();
}

TEST(Assets, EveryPictureLoadsAndDrawsSomething)
{
    int pictures = 0;
    // Walks what is really compiled in, so a new picture is checked without being added to a list.
    QDirIterator it(":/assets", {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // drawn as outlines only: a picture that asks for a font looks different elsewhere
        EXPECT_FALSE(text.contains("<text")) << "text element";
        EXPECT_LT(text.size(), 24 * 1024) << "large picture";
        QSvgRenderer svg(text);
        ASSERT_TRUE(svg.isValid());
        EXPECT_FALSE(svg.defaultSize().isEmpty());
        const QImage image = render(path, QSize(48, 48));
        ASSERT_FALSE(image.isNull());
        // At 48 by 48 there are 2304 pixels, so at least 70 must be visibly drawn.
        EXPECT_GT(coverage(image), 0.03);
        ++pictures;
    }
    // If the walk found no files, the loop's checks would never run and the test would pass
    // without this.
    EXPECT_GT(pictures, 0);
}

TEST(Assets, RedAndBlackPiecesOfEverySetAreToldApartByColour)
{
    for (const QString &set : PieceSets) {
        const QStringList red = pieceNames("Red");
        const QStringList black = pieceNames("Black");
        for (int i = 0; i < red.size(); ++i) {
            SCOPED_TRACE((set + "/" + red[i]).toStdString());
            // at the size of a cell on a phone
            const double redShare = redness(render(":/assets/" + set + "/" + red[i] + ".svg", {40, 40}));
            const double blackShare = redness(render(":/assets/" + set + "/" + black[i] + ".svg", {40, 40}));
            // The gap between the two limits leaves room for a little red in a black piece, yet
            // keeps the sides clearly apart.
            EXPECT_GT(redShare, 0.08);
            EXPECT_LT(blackShare, 0.02);
        }
    }
}

// A board of the given theme with the starting position in the theme's piece set, as wide as a
// phone screen (405 pixels), pieces at 0.9 of a cell like the match screen draws them.
QImage startingBoard(int theme, bool faceDown)
{
    // Themes share piece sets in threes: 1 to 3 use quanco/0, 4 to 6 quanco/1, 7 to 9 quanco/2.
    // Theme 0 falls back to the plain quanco folder.
    const QString set = theme >= 1 && theme <= 9 ? QString("quanco/%1").arg((theme - 1) / 3) : "quanco";
    const double cell = 45;
    QImage image(int(cell * 9), int(cell * 10), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    QSvgRenderer(QString(":/assets/boards/%1.svg").arg(theme)).render(&painter);
    const QStringList back = {"rook",  "knight", "bishop", "guard", "king",
                              "guard", "bishop", "knight", "rook"};
    // File counts from the left and rank from the top, both from 0. The 0.05 offset centres a
    // piece of 0.9 cell, and kings stay face up even when faceDown is set.
    auto put = [&](int file, int rank, const QString &role, const QString &color) {
        const bool down = faceDown && role != "king";
        const QString name = down ? (color == "Red" ? "do-8" : "xanh-8") : role + color;
        const QRectF box((file + 0.05) * cell, (rank + 0.05) * cell, cell * 0.9, cell * 0.9);
        QSvgRenderer(":/assets/" + set + "/" + name + ".svg").render(&painter, box);
    };
    for (int file = 0; file < 9; ++file) {
        put(file, 0, back[file], "Black");
        put(file, 9, back[file], "Red");
    }
    for (int file : {1, 7}) {
        put(file, 2, "cannon", "Black");
        put(file, 7, "cannon", "Red");
    }
    for (int file = 0; file < 9; file += 2) {
        put(file, 3, "pawn", "Black");
        put(file, 6, "pawn", "Red");
    }
    return image;
}

TEST(Assets, ContactSheets)
{
    // The themes are picked so that each of the four piece sets appears on a board. The first pair
    // names its type so that the bare braces after it can convert to it.
    for (const auto &[theme, faceDown] : {std::pair{0, false}, {2, false}, {5, false}, {8, true}, {9, false}})
        EXPECT_TRUE(startingBoard(theme, faceDown)
                        .save(pavonex::testsupport::screenshotPath(QString("assets-board-%1").arg(theme))));

    QStringList pieces;
    for (const QString &set : PieceSets)
        for (const char *color : {"Red", "Black"})
            for (const QString &name : pieceNames(color))
                pieces << ":/assets/" + set + "/" + name + ".svg";
    saveSheet("assets-pieces-96", pieces, 16, {96, 96});
    saveSheet("assets-pieces-40", pieces, 16, {40, 40});

    QStringList boards;
    for (int theme = 0; theme <= 9; ++theme)
        boards << QString(":/assets/boards/%1.svg").arg(theme);
    saveSheet("assets-boards", boards, 5, {270, 300});

    QStringList small;
    QStringList avatars;
    for (const QString folder : {"avatars", "emoji", "marks"}) {
        QStringList names = QDir(":/assets/" + folder).entryList({"*.svg"}, QDir::Files);
        // Shorter names first, so numbered files sort by value: "2.svg" comes before "10.svg",
        // which plain text order would reverse.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const QString &name : names)
            (folder == "avatars" ? avatars : small) << ":/assets/" + folder + "/" + name;
    }
    saveSheet("assets-avatars", avatars, 9, {96, 96});
    saveSheet("assets-emoji-marks", small, 12, {72, 72});
    QStringList effects;
    for (const QString &name : QDir(":/assets/effects").entryList({"*.svg"}, QDir::Files))
        effects << ":/assets/effects/" + name;
    saveSheet("assets-effects", effects, 4, {300, 100});
}

} // namespace
