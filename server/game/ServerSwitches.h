#pragma once

// The server's switches that every login answer carries (`ClientConfig`: open stake levels, the
// wheel, store purchases, maintenance), kept in the database so they survive a restart.

#include "net/records/Records.h"
#include "server/game/Database.h"

#include <QString>

namespace pavonex::server {

class ServerSwitches
{
public:
    // Loads the stored switches; the record's defaults when none are stored or they do not read.
    explicit ServerSwitches(Database &db);

    const net::ClientConfig &config() const { return m_config; }
    void setConfig(const net::ClientConfig &config);

    bool maintenance() const { return m_config.isMaintenance; }
    QString maintenanceMessage() const;
    void setMaintenance(bool on, const QString &message);

private:
    Database &m_db;
    net::ClientConfig m_config;
};

} // namespace pavonex::server
