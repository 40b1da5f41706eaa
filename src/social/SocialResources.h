#pragma once

// Registers the lobby popups of the social feature: "FriendPopup" (the friends screen) and
// "TopPlayerPopup" (the leaderboard). The app and the tests that need them call it once at start.

namespace pavonex::social {

void registerSocialResources();

} // namespace pavonex::social
