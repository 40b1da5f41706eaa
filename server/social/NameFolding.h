#pragma once

// Display names as the player search compares them: without letter case and without accents, so
// "dũng", "DUNG" and "Dung" are the same name to a searcher typing on any keyboard.

#include <QString>

namespace pavonex::server {

// Compatibility decomposition, combining marks dropped, "đ"/"Đ" taken as "d", then case folded.
QString foldName(const QString &name);

} // namespace pavonex::server
