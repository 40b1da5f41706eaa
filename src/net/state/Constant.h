#pragma once

// The names of the stored preferences. The first three are the named keys of the sound and
// tutorial settings, each equal to its own name; the rest are every other key the program
// stores or reads, so that no key is spelled twice.

#include "platform/attribution/InstallAttribution.h"

#include <QString>

namespace pavonex::net {

struct Constant
{
    static inline const QString KEY_DONE_SHOW_TUTORIAL = QStringLiteral("KEY_DONE_SHOW_TUTORIAL");
    static inline const QString KEY_BG_MUSIC = QStringLiteral("KEY_BG_MUSIC");
    static inline const QString KEY_SOUND = QStringLiteral("KEY_SOUND");

    // Credentials, stored encrypted.
    static inline const QString HUB_TOKEN = QStringLiteral("HubToken");
    static inline const QString PLX_HASH = QStringLiteral("PlxHash");
    static inline const QString USER_HASH = QStringLiteral("UserHash");

    static inline const QString MESSAGE_READ = QStringLiteral("MessageRead");
    static inline const QString LUAT_CHOI_CO_TUONG = QStringLiteral("luatchoicotuong");
    static inline const QString LUAT_CHOI_CO_UP = QStringLiteral("luatchoicoup");
    static inline const QString FIRST_RUN_TRACKING = QStringLiteral("first_run_tracking");
    static inline const QString FIRST_RUN_DLINK = QStringLiteral("first_run_dlink");
    static inline const QString VENTRA_UTM_CAMPAIGN = QStringLiteral("ventra_utm_campaign");
    static inline const QString VENTRA_UTM_SOURCE = QStringLiteral("ventra_utm_source");
    static inline const QString VENTRA_PARTNER = QStringLiteral("ventra_partner");
    // Integer 1: the match screen's move list in the coordinate form ("Mã h9-g7") instead of
    // the Vietnamese notation ("M2.3"); written by the settings panel.
    static inline const QString KEY_MOVE_COORDINATES = QStringLiteral("KEY_MOVE_COORDINATES");
    // Integer 1: while the opponent thinks the player may choose a move ahead (premove).
    static inline const QString KEY_PREMOVE = QStringLiteral("KEY_PREMOVE");
    // Integer 1: a move's destination takes a second tap before the move is sent.
    static inline const QString KEY_CONFIRM_MOVE = QStringLiteral("KEY_CONFIRM_MOVE");
    // Written by the install-attribution side, read when a hub address is built.
    static inline const QString CAMPAIGN = platform::InstallAttribution::kCampaignKey;
    static inline const QString ATTRIBUTION_CHANNEL = platform::InstallAttribution::kChannelKey;

    // "KEY_DONE_SHOW_TUTORIAL" followed by the stake level (0 to 4), shared by both games.
    static QString TutorialKey(int timeType) { return KEY_DONE_SHOW_TUTORIAL + QString::number(timeType); }
};

} // namespace pavonex::net
