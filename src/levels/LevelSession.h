#pragma once

// The level the ladder started, handed to the match screen that the ladder opens for it. The
// match screen takes it when it is made; a match screen made without one plays ordinary matches.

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
};

} // namespace pavonex::levels
