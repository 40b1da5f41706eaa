/*
 * Counts SetupUserInfo calls so tests can see requested info bar redraws.
 */
#include "economy_Client.h"

namespace pavonex::testing {

void TestLobby::SetupUserInfo()
{
    ++infoBarRedraws;
}

} // namespace pavonex::testing
