// The cache of rasterised art: what it gives is what an Image of the SVG file would show, names
// outside our pictures give nothing (the views then draw their stand-ins), and a prepared set is
// found made.

#include "platform/ui/quick/VectorArt.h"

#include <QImageReader>

#include <gtest/gtest.h>

using pavonex::ui::VectorArtCache;
using pavonex::ui::VectorArtProvider;

namespace {

// Gives the reference picture for the comparisons by reading the resource directly, without the
// cache. The size is set before reading, so the SVG is rendered at that size instead of being
// scaled afterwards.
QImage decoded(const QString &name, QSize size)
{
    QImageReader reader(":/assets/" + name);
    reader.setScaledSize(size);
    return reader.read();
}

} // namespace

TEST(VectorArtTest, PicturesAreTheFilesDecodedAtTheRequestedSize)
{
    // The cache is one instance shared by the tests, so it is emptied to have these pictures made
    // here.
    VectorArtCache::instance().clear();
    VectorArtProvider provider;
    struct Case
    {
        const char *name;
        QSize size;
    };
    for (const Case &c : {Case{"quanco/1/kingRed.svg", {37, 37}}, Case{"boards/3.svg", {360, 400}},
                          Case{"marks/cursor.svg", {41, 41}}}) {
        // Starts out invalid, so a match shows that the provider filled it in.
        QSize reported;
        const QImage image = provider.requestImage(c.name, &reported, c.size);
        EXPECT_EQ(reported, c.size) << c.name;
        EXPECT_EQ(image, decoded(c.name, c.size)) << c.name;
    }
}

TEST(VectorArtTest, NamesOutsideOurPicturesGiveNoImage)
{
    VectorArtProvider provider;
    // The names cover a missing piece, a path climbing out of the folder, an absolute path and an
    // existing picture's name with another extension.
    for (const char *name :
         {"quanco/1/noSuchPiece.svg", "../main.qml", "/etc/passwd", "quanco/1/kingRed.png", ""}) {
        // Starts non-empty, so the check below shows that the provider reset it.
        QSize reported(1, 1);
        EXPECT_TRUE(provider.requestImage(name, &reported, {40, 40}).isNull()) << name;
        EXPECT_TRUE(reported.isEmpty()) << name;
    }
}

TEST(VectorArtTest, APreparedSetIsKeptAndServedWithoutBeingMadeAgain)
{
    VectorArtCache &cache = VectorArtCache::instance();
    cache.clear();
    // The red pawn is listed twice on purpose: five entries, but four distinct pictures.
    const QList<std::pair<QString, QSize>> set = {{"boards/1.svg", {300, 330}},
                                                  {"quanco/0/pawnRed.svg", {33, 33}},
                                                  {"quanco/0/pawnBlack.svg", {33, 33}},
                                                  {"quanco/0/do-8.svg", {33, 33}},
                                                  {"quanco/0/pawnRed.svg", {33, 33}}};
    cache.prepare(set);
    for (const auto &[name, size] : set)
        EXPECT_TRUE(cache.contains(name, size)) << name.toStdString();
    const qsizetype kept = cache.bytes();
    // Four bytes a pixel, with the repeated pawn counted once: (99000 + 3267) * 4 = 409068.
    EXPECT_EQ(kept, (300 * 330 + 3 * 33 * 33) * 4);
    EXPECT_EQ(cache.picture("quanco/0/pawnRed.svg", {33, 33}), decoded("quanco/0/pawnRed.svg", {33, 33}));
    // An unchanged total shows that serving the picture stored no second copy.
    EXPECT_EQ(cache.bytes(), kept);
    // Another size is another picture.
    EXPECT_FALSE(cache.contains("quanco/0/pawnRed.svg", {34, 34}));
}
