#pragma once

// The tracking endpoint of the local server, on the hub's HTTP port:
//
//   GET /api/tracking/app?uid&app_code&event&device_id&revenue&os&utm_campaign&utm_source
//       records the report with its time; {"status":"success"}. A report without app_code, with an
//       event other than INSTALL, LOGIN or PAYMENT, or with a value longer than 256 characters is
//       refused (400) and not recorded. Reports older than GameServerOptions::trackingReportLifetime
//       go at every storage sweep; an address past its storage-write limit gets 429.
//   GET /control-tracking/reports[?event=E]   (control option, loopback only) every recorded report, oldest
//       first: [{"at","uid","app_code","event","device_id","revenue","os","utm_campaign","utm_source"},…]

#include "server/game/GameModule.h"

#include <memory>

namespace pavonex::server {

class TrackingModule : public GameModule
{
public:
    ~TrackingModule() override;
    void install(GameServer &server) override;

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pavonex::server
