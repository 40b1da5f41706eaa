#pragma once

// What every user is shown at login: the lobby's news banners and the inbox's system messages.

#include "net/records/Records.h"
#include "server/game/Database.h"

#include <QString>

#include <vector>

namespace pavonex::server {

class ContentStore
{
public:
    explicit ContentStore(Database &db) : m_db(db) {}

    // The banners in order. A banner kept as a file name becomes bannerBaseUrl + "/" + the name; a
    // full address ("http://", "https://") is given as it is.
    std::vector<net::DomainNews> news(const QString &bannerBaseUrl);
    std::vector<net::DomainSystemNews> systemNews();

    std::int64_t addNews(const QString &banner, const std::optional<QString> &link);
    std::int64_t addSystemNews(const QString &title, const QString &description);

private:
    Database &m_db;
};

} // namespace pavonex::server
