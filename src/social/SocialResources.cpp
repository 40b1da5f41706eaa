/*
 * Ties two popup names to their controller classes and view folders, so that UiResources can build
 * each from its name; TopPlayerController goes by the name of its view, TopPlayerPopup.
 */
#include "social/SocialResources.h"

#include "platform/ui/UiResources.h"
#include "social/friends/FriendPopup.h"
#include "social/leaderboard/TopPlayerController.h"

namespace pavonex::social {

void registerSocialResources()
{
    ui::UiResources::add<FriendPopup>(
        QStringLiteral("FriendPopup"),
        ui::UiResources::viewIn(QStringLiteral("social/friends"), QStringLiteral("FriendPopup")));
    ui::UiResources::add<TopPlayerController>(
        QStringLiteral("TopPlayerPopup"),
        ui::UiResources::viewIn(QStringLiteral("social/leaderboard"), QStringLiteral("TopPlayerPopup")));
}

} // namespace pavonex::social
