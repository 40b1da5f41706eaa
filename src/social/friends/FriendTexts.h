#pragma once

// The texts of the friends screen, exactly as players see them.

#include "net/records/WireConstants.h"

#include <QString>

namespace pavonex::social::FriendTexts {

inline const QString RequestSent = QStringLiteral("Gửi kết bạn thành công !");
inline const QString AlreadyFriends = QStringLiteral("Đã là bạn bè của nhau !");

// "Bạn đang mời người chơi " + name + " một trận đấu giao hữu.\n Hãy chọn loại cờ bạn muốn chơi !"
inline QString challengeDescription(const QString &friendName)
{
    return QStringLiteral("Bạn đang mời người chơi ") + friendName +
           QStringLiteral(" một trận đấu giao hữu.\n Hãy chọn loại cờ bạn muốn chơi !");
}

// A friend's status under his name.
inline QString statusOf(net::PlayerStatus status)
{
    switch (status) {
    case net::PlayerStatus::Offline:
        return QStringLiteral("Ngoại tuyến");
    case net::PlayerStatus::Waiting:
        return QStringLiteral("Đang rảnh");
    case net::PlayerStatus::Matchmaking:
        return QStringLiteral("Đang tìm trận");
    case net::PlayerStatus::Playing:
        return QStringLiteral("Đang chơi");
    case net::PlayerStatus::Watching:
        return QStringLiteral("Đang xem trận");
    }
    return {};
}

// Avatar pictures the rows can show ("avatars/0" to "avatars/15").
inline constexpr int kAvatarPictures = 16;

} // namespace pavonex::social::FriendTexts
