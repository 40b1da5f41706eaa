#pragma once

#include "server/rules/Board.h"

#include <cctype>
#include <string>

namespace pavonex::rules {

// A move between two cells given as (file, rank), rank 9 being Red's back rank.
inline Move mv(int fx, int fy, int tx, int ty)
{
    return Move(squareAt(fx, fy), squareAt(tx, ty));
}

// A readable case text as a test name: every character but letters and digits becomes '_'.
inline std::string caseName(std::string text)
{
    for (char &ch : text) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return text;
}

} // namespace pavonex::rules
