/*
 * Reads and appends rows of the news and system_news tables through the Database it is given, with
 * outside values bound as parameters. The readers copy rows into protocol records in a fixed
 * order, and an empty table gives an empty list. The writers insert one row, return its id and
 * open no transaction, so a caller whose inserts must stand or fall together wraps them in one.
 */
#include "server/game/ContentStore.h"

namespace pavonex::server {

std::vector<net::DomainNews> ContentStore::news(const QString &bannerBaseUrl)
{
    auto q = m_db.query("SELECT banner, link FROM news ORDER BY position, id");
    std::vector<net::DomainNews> list;
    while (q.next()) {
        const QString banner = q.text(0);
        const bool absolute =
            banner.startsWith(QLatin1String("http://")) || banner.startsWith(QLatin1String("https://"));
        net::DomainNews news;
        news.Banner = (absolute ? banner : bannerBaseUrl + QLatin1Char('/') + banner).toStdString();
        // A NULL link leaves news.Link unset, which stays distinct from a stored empty text.
        if (const auto link = q.optionalText(1))
            news.Link = link->toStdString();
        list.push_back(std::move(news));
    }
    return list;
}

std::vector<net::DomainSystemNews> ContentStore::systemNews()
{
    auto q = m_db.query("SELECT id, title, description FROM system_news ORDER BY id");
    std::vector<net::DomainSystemNews> list;
    while (q.next()) {
        net::DomainSystemNews news;
        news.Id = std::int32_t(q.integer(0));
        news.Title = q.text(1).toStdString();
        news.Description = q.text(2).toStdString();
        list.push_back(std::move(news));
    }
    return list;
}

std::int64_t ContentStore::addNews(const QString &banner, const std::optional<QString> &link)
{
    // The new banner goes last: after positions 1, 2 and 5 it gets 6. On an empty table MAX is
    // NULL, so COALESCE gives 0 and the first banner gets 1.
    m_db.query("INSERT INTO news (position, banner, link)"
               " VALUES ((SELECT COALESCE(MAX(position), 0) + 1 FROM news), ?1, ?2)")
        .bindAll(banner, link)
        .run();
    return m_db.lastInsertId();
}

std::int64_t ContentStore::addSystemNews(const QString &title, const QString &description)
{
    m_db.query("INSERT INTO system_news (title, description) VALUES (?1, ?2)")
        .bindAll(title, description)
        .run();
    return m_db.lastInsertId();
}

} // namespace pavonex::server
