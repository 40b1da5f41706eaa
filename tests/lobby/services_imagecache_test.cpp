// The remote image cache against the real server's banner pictures over loopback: a picture is
// fetched once and kept under the SHA-1 of its address, an answer that is missing, not a picture
// or too large is never written to the cache and does not stop the queue, and a later run shows
// the cached file without the network.

#include "server/game/BannerPictures.h"
#include "server/game/GameServer.h"
#include "services/imagecache/ImageManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pavonex;
using imagecache::ImageManager;

namespace {

class ImageCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server::GameServerOptions options;
        options.dataDir = serverDir.path();
        options.port = 0;
        server = std::make_unique<server::GameServer>(options);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        const QString banners = serverDir.filePath("banners");
        writeFile(banners + "/good.png", server::drawBanner(1));
        writeFile(banners + "/fake.png", "<html>not a picture</html>");
        writeFile(banners + "/large.png", server::drawBanner(2) + QByteArray(64 * 1024, 'x'));
        // Cut short: the check reads the picture whole, also where it reads it small.
        writeFile(banners + "/cut.png", server::drawBanner(1).chopped(200));
        QFile seeded(banners + "/banner-1.svg");
        ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
        const QByteArray vector = seeded.readAll();
        writeFile(banners + "/cut.svg", vector.left(vector.size() / 2));
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString url(const QString &name) const { return server->baseUrl() + "/banners/" + name; }
    // Shows each address on its own element and waits until the queue is empty.
    std::vector<std::unique_ptr<ui::ImageElement>> show(ImageManager &images, const QStringList &urls)
    {
        std::vector<std::unique_ptr<ui::ImageElement>> shown;
        int done = 0;
        QObject::connect(&images, &ImageManager::entryDone, [&done](const QString &, bool) { ++done; });
        for (const QString &address : urls) {
            shown.push_back(std::make_unique<ui::ImageElement>());
            images.ShowImage(shown.back().get(), address);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return done >= urls.size() && images.idle(); }, 10000));
        QObject::disconnect(&images, &ImageManager::entryDone, nullptr, nullptr);
        return shown;
    }

    QTemporaryDir serverDir;
    QTemporaryDir clientDir;
    std::unique_ptr<server::GameServer> server;
};

} // namespace

TEST_F(ImageCache, OnlyWholePicturesAreCachedAndTheQueueGoesOn)
{
    ImageManager images(ImageManager::Options{clientDir.path(), nullptr, 32 * 1024});
    const QStringList urls = {url("good.png"), url("fake.png"),  url("missing.png"), url("large.png"),
                              url("good.png"), "not an address", url("GOOD.png"),    url("banner-1.svg"),
                              url("cut.png"),  url("cut.svg")};
    const auto shown = show(images, urls);
    struct Expect
    {
        bool shown;
        bool cached;
    };
    const std::vector<Expect> expected = {{true, true},   {false, false}, {false, false}, {false, false},
                                          {true, true},   {false, false}, {false, false}, {true, true},
                                          {false, false}, {false, false}};
    for (int i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i].toStdString());
        EXPECT_EQ(!shown[i]->source().isEmpty(), expected[i].shown);
        EXPECT_EQ(QFile::exists(images.cachePath(urls[i])), expected[i].cached);
    }
    EXPECT_EQ(shown[0]->source(), QUrl::fromLocalFile(images.cachePath(url("good.png"))).toString());
    EXPECT_EQ(shown[4]->source(), shown[0]->source());
    // The same address twice is fetched once; letter case makes another address (here one the
    // server does not have: its files are named in lower case).
    EXPECT_EQ(images.downloads(), 8);
    // Nothing half written is left beside the cache files.
    QStringList files = QDir(images.cacheFolder()).entryList(QDir::Files);
    files.sort();
    QStringList kept{ImageManager::Hash(url("good.png")), ImageManager::Hash(url("banner-1.svg"))};
    kept.sort();
    EXPECT_EQ(files, kept);
    EXPECT_EQ(ImageManager::Hash("abc"), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

TEST_F(ImageCache, ALaterRunShowsTheCachedFileWithoutTheNetwork)
{
    const QString address = url("good.png");
    {
        ImageManager first(ImageManager::Options{clientDir.path(), nullptr, 1 << 20});
        show(first, {address});
    }
    server->stop();
    ImageManager second(ImageManager::Options{clientDir.path(), nullptr, 1 << 20});
    const auto shown = show(second, {address});
    EXPECT_FALSE(shown[0]->source().isEmpty());
    EXPECT_EQ(second.downloads(), 0);
    // A cache file spoilt by something else is fetched again, and nothing is shown meanwhile.
    writeFile(second.cachePath(url("other.png")), "garbage");
    ImageManager third(ImageManager::Options{clientDir.path(), nullptr, 1 << 20});
    const auto spoilt = show(third, {url("other.png")});
    EXPECT_TRUE(spoilt[0]->source().isEmpty());
    EXPECT_FALSE(QFile::exists(third.cachePath(url("other.png"))));
}

TEST_F(ImageCache, AnElementGoneBeforeItsTurnIsSkippedButThePictureIsCached)
{
    ImageManager images(ImageManager::Options{clientDir.path(), nullptr, 1 << 20});
    auto gone = std::make_unique<ui::ImageElement>();
    images.ShowImage(gone.get(), url("good.png"));
    gone.reset();
    const auto shown = show(images, {url("good.png")});
    EXPECT_FALSE(shown[0]->source().isEmpty());
    EXPECT_EQ(images.downloads(), 1);
}
