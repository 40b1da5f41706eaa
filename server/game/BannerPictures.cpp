/*
 * Serves picture files from one folder over HTTP, fills that folder with built-in SVG art, and
 * encodes RGB pixels as PNG. ensureSeededBanners copies missing art from the program's resources
 * to disk; the handler made by bannerRoute opens the file anew on each request, so a replaced
 * picture shows without a restart. The two meet only in the folder passed to each. Separately,
 * drawBanner computes pixels and hands them to encodePng, which builds the PNG chunk by chunk.
 */
#include "server/game/BannerPictures.h"

#include "server/game/ServerLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <array>
#include <cmath>

namespace pavonex::server {

namespace {

constexpr int kBannerWidth = 480;
constexpr int kBannerHeight = 200;

// The CRC-32 that PNG requires, taken a byte at a time through a table built on the first call.
// The all-ones start and the final inversion belong to the definition; without them decoders
// reject the chunk.
std::uint32_t crc32(const QByteArray &bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ std::uint8_t(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Each cast keeps the low eight bits, so 480 becomes 00 00 01 E0.
void appendBigEndian(QByteArray &out, std::uint32_t value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

// The length counts data alone, while the checksum covers the type and the data. type must hold at
// least four characters.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    appendBigEndian(png, std::uint32_t(data.size()));
    QByteArray typed(type, 4);
    typed.append(data);
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}

// Channels run from 0 to 255 and stay fractional, so repeated mixing rounds only once, when the
// pixel is stored.
struct Rgb
{
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

} // namespace

// The size of rgb is not checked against width and height: a shorter vector would be read past its
// end.
QByteArray encodePng(int width, int height, const std::vector<std::uint8_t> &rgb)
{
    QByteArray header;
    appendBigEndian(header, std::uint32_t(width));
    appendBigEndian(header, std::uint32_t(height));
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0)); // RGB8

    QByteArray scanlines;
    // Each row is one filter byte plus its pixels: 480 by 200 takes 200 * 1441 = 288200 bytes.
    scanlines.reserve(qsizetype(height) * (1 + width * 3));
    for (int y = 0; y < height; ++y) {
        scanlines.append(char(0)); // no filter
        scanlines.append(reinterpret_cast<const char *>(rgb.data()) + std::size_t(y) * width * 3, width * 3);
    }
    // qCompress gives a zlib stream behind a 4-byte length of its own.
    const QByteArray zlib = qCompress(scanlines, 9).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

// n must be at least 1, since it picks the palette by (n - 1) % 3: 4 reuses the first one.
QByteArray drawBanner(int n)
{
    // Red and gold of the board, jade and ivory, ink and sky: one pair per banner.
    static const std::array<std::pair<Rgb, Rgb>, 3> palettes{{
        {{178, 34, 34}, {240, 190, 60}},
        {{20, 110, 90}, {235, 225, 200}},
        {{30, 40, 80}, {110, 170, 230}},
    }};
    const auto &[from, to] = palettes[std::size_t((n - 1) % int(palettes.size()))];
    std::vector<std::uint8_t> rgb(std::size_t(kBannerWidth) * kBannerHeight * 3);
    const double cx = kBannerWidth * 0.75, cy = kBannerHeight * 0.5, radius = kBannerHeight * 0.32;
    for (int y = 0; y < kBannerHeight; ++y) {
        for (int x = 0; x < kBannerWidth; ++x) {
            const double t = (double(x) / kBannerWidth + double(y) / kBannerHeight) / 2;
            Rgb colour = mix(from, to, t);
            // A round piece with a ring, and n stripes on the left.
            const double d = std::hypot(x - cx, y - cy);
            if (d < radius)
                colour = mix(colour, {250, 240, 215}, 0.85);
            // Drawn after the disc so that it shows on top: with radius 64 the ring covers
            // distances between 48.2 and 54.2.
            if (std::abs(d - radius * 0.8) < 3)
                colour = from;
            // With n = 2, x runs from 31 to 77 and the stripes fall on 31-41 and 54-65.
            if (x > 30 && x < 30 + n * 24 && (x - 30) % 24 < 12 && y > 40 && y < kBannerHeight - 40)
                colour = mix(colour, {255, 255, 255}, 0.7);
            std::uint8_t *pixel = &rgb[(std::size_t(y) * kBannerWidth + x) * 3];
            pixel[0] = std::uint8_t(std::lround(colour.r));
            pixel[1] = std::uint8_t(std::lround(colour.g));
            pixel[2] = std::uint8_t(std::lround(colour.b));
        }
    }
    return encodePng(kBannerWidth, kBannerHeight, rgb);
}

bool ensureSeededBanners(const QString &folder)
{
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    for (int n = 1; n <= kSeededBannerCount; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("banner-%1.svg").arg(n));
        // Whatever already bears the name is kept, so an operator's replacement survives restarts.
        if (QFile::exists(path))
            continue;
        QFile art(QStringLiteral(":/assets/banners/%1.svg").arg(n));
        if (!art.open(QIODevice::ReadOnly)) {
            qCCritical(lcServer).noquote() << "the banner art" << art.fileName() << "is not in this build";
            return false;
        }
        // The final name appears only at commit, with its permissions already set. A half-written
        // file there would pass the exists check at the next start and never be repaired.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(art.readAll()) < 0 ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit()) {
            qCCritical(lcServer).noquote() << "cannot write the banner" << path << ":" << file.errorString();
            return false;
        }
    }
    return true;
}

// The handler keeps its own copy of folder, as it outlives this call. It returns nullopt for paths
// outside its prefix.
HubServer::HttpHandler bannerRoute(const QString &folder)
{
    return [folder](const HttpRequest &request) -> std::optional<HttpReply> {
        static const QString prefix = QStringLiteral("/banners/");
        if (!request.path.startsWith(prefix))
            return std::nullopt;
        // Checked before the name, so a POST gets 405 even for a picture that does not exist.
        if (request.method != "GET") {
            HttpReply reply = HttpReply::text(405, "Method Not Allowed");
            reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET")));
            return reply;
        }
        // A slash or a second dot does not match, so "../x.png" gets 404 before the disk is
        // touched; so does "A.PNG", as case counts.
        static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_-]+\\.(png|jpg|svg)$"));
        const QString name = request.path.mid(prefix.size());
        const auto match = safeName.match(name);
        if (!match.hasMatch())
            return HttpReply::text(404, "Not Found");
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return HttpReply::text(404, "Not Found");
        HttpReply reply;
        const QString extension = match.captured(1);
        reply.contentType = extension == u"png"   ? "image/png"
                            : extension == u"jpg" ? "image/jpeg"
                                                  : "image/svg+xml";
        reply.body = file.readAll();
        return reply;
    };
}

} // namespace pavonex::server
