#pragma once

// A feature of the game server (matches, friends, shop, wheel, leaderboards, ...) in its own folder
// server/<feature>/. GameServer::start installs every module once the database is open and before
// the hub listens: the module migrates its tables (Database::migrate with its own module name),
// registers its request handlers (Dispatcher::registerHandler), HTTP routes (HubServer::addHttpHandler),
// login answer hooks, and follows users coming and going (onUserConnected, onUserDisconnected).
//
// The modules of the real server are listed in one place: installFeatureModules (FeatureModules.h).

namespace pavonex::server {

class GameServer;

class GameModule
{
public:
    virtual ~GameModule() = default;
    virtual void install(GameServer &server) = 0;
    // The server is stopping: keep what must survive to the next start. Runs before the database
    // closes.
    virtual void stopping() {}
};

} // namespace pavonex::server
