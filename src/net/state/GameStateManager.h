#pragma once

// The flags that one screen sets and the next one reads: the chosen game and stake, whether the
// match screen is to start, resume, accept a challenge or watch, whose turn it is, and the ids
// of the inbox messages already read. One instance lives for the whole run; its start values
// apply once per run.

#include "net/records/MatchRecords.h"
#include "net/records/WireConstants.h"

#include <QStringList>

#include <cstdint>
#include <optional>

namespace pavonex::platform {
class PreferenceStore;
}

namespace pavonex::net {

class GameStateManager
{
public:
    // store: where "MessageRead" is kept; nullptr means the program's preference store.
    explicit GameStateManager(platform::PreferenceStore *store = nullptr);
    GameStateManager(const GameStateManager &) = delete;
    GameStateManager &operator=(const GameStateManager &) = delete;

    // The one live instance: made at the first call, kept for the rest of the run.
    static GameStateManager &Instance();

    bool IsRedPlayer = false;
    bool IsYourTurn = false;
    bool IsGameOver = false; // declared for completeness; nothing reads or sets it
    ::pavonex::net::PlayerStatus PlayerStatus = ::pavonex::net::PlayerStatus::Waiting;
    std::uint8_t GameType = std::uint8_t(GameTypes::NORMAL); // no game chosen
    std::uint8_t TimeType = 0;
    bool IsResume = false;
    bool IsChallenger = false;
    std::optional<DomainMatch> MatchInfo;
    bool IsWatcher = false;
    std::optional<SimpleDomainMatch> SimpleDomainMatchInfo;
    // Set for good once the home or the match screen has started: later hub logins say so.
    bool IsReconnect = false;
    // A lobby feature that the next lobby opens when it starts ("MinigamePopup", "ShopPopup"); the
    // lobby clears it. Set by a screen that sends the player there, such as a refusal for lack of gold.
    QString LobbyOpens;

    // The ids kept in memory; when there are none, read afresh from "MessageRead".
    QStringList ListIdAlreadyRead();
    // Keeps the list and stores it joined with "," under "MessageRead" (not flushed).
    void SetListIdAlreadyRead(const QStringList &ids);

private:
    platform::PreferenceStore &store() const;

    platform::PreferenceStore *store_;
    QStringList listIdAlreadyRead_;
};

} // namespace pavonex::net
