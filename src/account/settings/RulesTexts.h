#pragma once

// The texts the settings panel shows: the rules of both games as this service plays them, and the
// terms of use.

#include <QString>

namespace pavonex::account {

QString rulesCoTuong();
QString rulesCoUp();
QString termsText();

} // namespace pavonex::account
