// Cached picture files made opaque at the size a view asks for: a vector picture rasterised at
// that width, a raster one only ever made smaller, transparent parts laid on the given colour,
// and no alpha channel left, so the scene graph paints nothing under them.

#include "services/imagecache/quick/OpaquePicture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pavonex::imagecache {
namespace {

// A 200 x 100 card with rounded corners: its corners are transparent.
constexpr const char *kRoundedCard =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100" width="200" height="100">)"
    R"(<rect x="0" y="0" width="200" height="100" rx="30" fill="#204080"/></svg>)";

const QColor kFrame("#c9a46a");

class OpaquePicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        write("card.svg", kRoundedCard);
        QImage plain(300, 150, QImage::Format_RGB32);
        plain.fill(QColor("#b3261e"));
        plain.save(dir.filePath("plain.png"), "PNG");
        QImage clear(40, 20, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        clear.save(dir.filePath("clear.png"), "PNG");
        write("notes.txt", "not a picture");
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(OpaquePicture, MadeAtTheAskedWidthWithNoAlphaLeft)
{
    struct Case
    {
        const char *file;
        int askedWidth;
        QSize size;    // empty: no picture
        QColor corner; // pixel (1, 1)
        QColor centre;
    };
    const Case cases[] = {
        // A vector picture is drawn at the width asked, larger or smaller than its own.
        {"card.svg", 400, QSize(400, 200), kFrame, QColor("#204080")},
        {"card.svg", 90, QSize(90, 45), kFrame, QColor("#204080")},
        {"card.svg", 0, QSize(200, 100), kFrame, QColor("#204080")},
        // A raster picture is made smaller, never larger.
        {"plain.png", 100, QSize(100, 50), QColor("#b3261e"), QColor("#b3261e")},
        {"plain.png", 600, QSize(300, 150), QColor("#b3261e"), QColor("#b3261e")},
        {"clear.png", 40, QSize(40, 20), kFrame, kFrame},
        {"notes.txt", 100, QSize(), {}, {}},
        {"missing.png", 100, QSize(), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.askedWidth));
        const QImage picture = opaquePicture(dir.filePath(c.file), QSize(c.askedWidth, 0), kFrame);
        if (c.size.isEmpty()) {
            EXPECT_TRUE(picture.isNull());
            continue;
        }
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_FALSE(picture.hasAlphaChannel());
        EXPECT_EQ(picture.pixelColor(1, 1), c.corner);
        EXPECT_EQ(picture.pixelColor(c.size.width() / 2, c.size.height() / 2), c.centre);
    }
}

// The view names the colour and the file's absolute path: "image://opaque/<rrggbb>/<path>".
TEST_F(OpaquePicture, TheProviderReadsTheColourAndThePathFromTheName)
{
    OpaquePictureProvider provider;
    const QString path = dir.filePath("card.svg").mid(1); // without its leading slash
    QSize size;
    const QImage picture = provider.requestImage("c9a46a/" + path, &size, QSize(100, 0));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(size, QSize(100, 50));
    EXPECT_EQ(picture.pixelColor(0, 0), kFrame);
    for (const QString &wrong : {path, "nocolour/" + path, "c9a46a/" + path + ".gone"}) {
        SCOPED_TRACE(wrong.toStdString());
        EXPECT_TRUE(provider.requestImage(wrong, &size, QSize(100, 0)).isNull());
        EXPECT_TRUE(size.isEmpty());
    }
}

} // namespace
} // namespace pavonex::imagecache
