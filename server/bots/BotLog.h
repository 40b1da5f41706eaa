#pragma once

#include <QLoggingCategory>

// Server bots: engine start, deaths and fallbacks, moves that had to be replaced.
Q_DECLARE_LOGGING_CATEGORY(lcBots) // "pavonex.server.bots"
