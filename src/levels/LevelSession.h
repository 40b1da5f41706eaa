#pragma once

// The level the ladder started, handed to the match screen that the ladder opens for it. The
// match screen takes it when it is made; a match screen made without one plays ordinary matches,
// unless it resumes the match of the level in play (after the hub reconnected in the middle of it).

#ifndef Q_MOC_RUN
#include "net/records/LevelRecords.h"
#endif

#include <optional>

namespace pavonex::levels {

struct LevelSession
{
    static std::optional<net::LevelPlayData> &pending()
    {
        static std::optional<net::LevelPlayData> play;
        return play;
    }
    static std::optional<net::LevelPlayData> take()
    {
        std::optional<net::LevelPlayData> play = std::move(pending());
        pending().reset();
        return play;
    }

    // The level on the board and the id of its match, until the attempt ends or is given up.
    struct InPlay
    {
        net::LevelPlayData play;
        std::int64_t matchId = 0;
    };
    static std::optional<InPlay> &inPlay()
    {
        static std::optional<InPlay> level;
        return level;
    }
    // The level whose match this is, when it is the one in play.
    static std::optional<net::LevelPlayData> resuming(std::int64_t matchId)
    {
        if (inPlay() && inPlay()->matchId == matchId)
            return inPlay()->play;
        return std::nullopt;
    }
};

} // namespace pavonex::levels
