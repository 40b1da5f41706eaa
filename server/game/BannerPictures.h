#pragma once

// The lobby's news banner pictures, served by the server itself on its HTTP port under /banners/.
// They are files in <data dir>/banners/ (an operator may replace them); the ones the seeded news name
// are written at start when missing, from our own art (qrc:/assets/banners/N.svg): vector pictures,
// so the lobby draws them crisp at whatever size a window shows its banner strip.

#include "server/hub/HubServer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace pavonex::server {

inline constexpr int kSeededBannerCount = 3; // banner-1.svg ... banner-3.svg

// An RGB picture as a PNG file (8 bits per channel, no interlace). rgb holds width * height * 3 bytes.
QByteArray encodePng(int width, int height, const std::vector<std::uint8_t> &rgb);

// A plain PNG picture numbered n (1 based), a gradient with a pattern of its own, for tests that
// need a raster picture where a banner is fetched.
QByteArray drawBanner(int n);

// Writes the seeded banners that are missing in folder. False when one cannot be written.
bool ensureSeededBanners(const QString &folder);

// GET /banners/NAME answers the file NAME of folder; NAME is letters, digits, '-', '_' and
// one extension among png, jpg, svg. Anything else under /banners/ is 404.
HubServer::HttpHandler bannerRoute(const QString &folder);

} // namespace pavonex::server
