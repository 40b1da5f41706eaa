#pragma once

// The history record of a match that has just ended on the match screen, from what the screen
// holds: the match it started (or resumed, or watched), the end notice, and every move it drew.

#include "history/GameRecord.h"
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/Records.h"
#endif

namespace pavonex::history {

// viewerId: the signed-in player; watched: they watched and did not play. The change is what the
// end notice says the viewer won or lost (none for a watcher or a match the viewer did not play).
GameRecord recordOf(const net::DomainMatch &match, const net::NotifyMatchEnd &end,
                    const std::vector<std::string> &moves, std::int64_t viewerId, bool watched,
                    const QDateTime &endedAt = QDateTime::currentDateTimeUtc());

// Keeps the record in the program's history and gives its id (0 when it could not be kept).
std::int64_t keepFinishedMatch(const GameRecord &record);

// Opens a kept match in the replay screen; false (after a log line) when there is none to open.
bool openKeptMatch(std::int64_t id);

} // namespace pavonex::history
