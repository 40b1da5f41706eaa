/*
 * Keeps the server's switches as one JSON record in a row of server_settings, with a copy in
 * memory that answers the reads. The constructor fills the copy from the row, and setMaintenance
 * goes through setConfig, so each change reaches both.
 */
#include "server/game/ServerSwitches.h"

#include "net/records/RecordJson.h"
#include "server/game/ServerLog.h"

namespace pavonex::server {

namespace {

constexpr std::string_view kConfigKey = "client_config";

} // namespace

ServerSwitches::ServerSwitches(Database &db) : m_db(db)
{
    auto q = m_db.query("SELECT value FROM server_settings WHERE key = ?1");
    q.bind(1, kConfigKey);
    if (!q.next())
        return;
    std::string error;
    if (auto stored = net::readRecord<net::ClientConfig>(q.text(0).toStdString(), &error))
        m_config = std::move(*stored);
    else
        qCWarning(lcServer).noquote()
            << "stored switches do not read, using the defaults:" << QString::fromStdString(error);
}

void ServerSwitches::setConfig(const net::ClientConfig &config)
{
    // The row is written before m_config changes, so an exception from the write leaves the
    // switches in memory as they were.
    const std::string json = net::writeRecord(config);
    m_db.query("INSERT INTO server_settings (key, value) VALUES (?1, ?2)"
               " ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .bindAll(kConfigKey, std::string_view(json))
        .run();
    m_config = config;
}

QString ServerSwitches::maintenanceMessage() const
{
    return QString::fromStdString(m_config.MaintenanceMessage.value_or(std::string()));
}

void ServerSwitches::setMaintenance(bool on, const QString &message)
{
    // Starts from the current switches because setConfig replaces the whole record; a fresh one
    // would reset the others to defaults.
    net::ClientConfig config = m_config;
    config.isMaintenance = on;
    config.MaintenanceMessage = message.toStdString();
    setConfig(config);
    qCDebug(lcServer) << "maintenance" << (on ? "on" : "off");
}

} // namespace pavonex::server
