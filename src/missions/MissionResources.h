#pragma once

// Registers the lobby's daily missions panel ("MissionPopup") with its view. Inline, so that the app
// and the tests that call it link the panel whatever the order of the libraries.

#include "missions/MissionPopup.h"
#include "platform/ui/UiResources.h"

namespace pavonex::missions {

inline void registerMissionResources()
{
    using ui::UiResources;
    UiResources::add<MissionPopup>(
        QStringLiteral("MissionPopup"),
        UiResources::viewIn(QStringLiteral("missions"), QStringLiteral("MissionPopup")));
}

} // namespace pavonex::missions
