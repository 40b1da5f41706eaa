#pragma once

// The lobby's own fixed texts, spelled once (their odd blanks and control characters included).

#include <QString>

namespace pavonex::lobby {

struct LobbyTexts
{
    // A feature that is not there yet; the text begins with a blank.
    static inline const QString NotYetAvailable =
        QStringLiteral(" Tính năng chưa cập nhật. Vui lòng quay lại sau !");
    // The general error toast, with two group separators (U+001D) inside "xảy ra".
    static inline const QString GeneralError =
        QStringLiteral("Có lỗi xảy \u001d\u001dra, vui lòng thử lại sau !");
};

} // namespace pavonex::lobby
