#pragma once

// Game texts to and from the places a player keeps them: the clipboard and files. Each gives the
// line to show the player (what was done, or why not). The history list and the replay screen
// call these for their copy, save and paste buttons.

#include "history/GameText.h"

namespace pavonex::history {

// Copies the match's game text to the clipboard.
QString copyGameText(const GameRecord &record);

// Saves the match's game text as a .pgn file in the folder (empty: the user's documents folder,
// under "Pavonex"); savedPath gets the file's path when it was saved.
QString saveGameText(const GameRecord &record, const QString &folder = {}, QString *savedPath = nullptr);

// A game text from the clipboard, or from a file (refused unread when over the size limit).
ImportResult pasteGameText();
ImportResult openGameTextFile(const QString &path);

} // namespace pavonex::history
