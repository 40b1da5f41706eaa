#pragma once

// The lobby's side of the server: renaming ("CHANGE_NAME"), the avatar choice ("CHANGE_AVATAR") and
// control routes that let tests and demos add news banners and inbox messages and move balances.
//
// Renaming. The name is put in Unicode normalisation form C and trimmed. It is refused with
//   "INVALID"        when blank, or holding a control, format (such as a right-to-left override),
//                    line or paragraph separator character, a blank other than the plain space, a
//                    character that draws as nothing (Hangul fillers, the blank Braille pattern,
//                    variation selectors), a compatibility form that passes for another letter
//                    (fullwidth "Ｇｕｅｓｔ"), or more than three marks stacked on one letter;
//   "LENGTH_INVALID" when longer than 12 characters (code points after normalisation);
//   "USER_EXISTED"   when another user has the same name, compared without regard to Unicode case or
//                    normalisation ("Hòa" typed with a combining accent is "HÒA"); the bots' and the
//                    generated guest names count like any other;
//   "LIMIT_REACHED"  when the user has used up the renames the server allows (renameLimit);
// else the name is stored, answered "SUCCESS" with the accepted name, and the user's records follow
// in "NOTIFY_UPDATE_PROFILE". Nothing changes on a refusal.
//
// Avatar: "CHANGE_AVATAR" with a Value from 0 to kAvatarCount - 1 is stored and answered "SUCCESS"
// with the value (then "NOTIFY_UPDATE_PROFILE"); any other value is answered "FAILED".
//
// Control routes (with the control option, loopback peers only):
//   GET  /control-lobby/news                      the news of login answers, with their ids
//   POST /control-lobby/news                      body {"Banner":"file or address","Link":"address"}: adds
//   one POST /control-lobby/news/remove?id=N          removes one POST /control-lobby/inbox body
//   {"Title":"…","Description":"…"}: adds a system message POST /control-lobby/balance/gold?id=N&delta=D
//   moves the gold by D (not below 0), pushes NOTIFY_UPDATE_GOLD POST /control-lobby/balance/gem?id=N&delta=D
//   the same for gems with NOTIFY_UPDATE_GEM

#include "server/game/Database.h"
#include "server/game/GameModule.h"

#include <QString>

#include <cstdint>

namespace pavonex::server {

struct LobbyOptions
{
    int renameLimit = 3; // renames per account
};

class LobbyModule : public GameModule
{
public:
    static constexpr int kMaxNameLength = 12;

    explicit LobbyModule(LobbyOptions options = {}) : m_options(options) {}
    void install(GameServer &server) override;

    // The form a name is compared in: normalised (NFC) and case folded.
    static QString nameKey(const QString &name);
    // The result code of a proposed name before it is compared with the others; empty when it passes.
    static std::string checkName(const QString &normalised);
    // Names a new account by the name it registered with, when that passes the rules of a rename and
    // no one else has it (the rename count is not touched); false leaves the generated name.
    static bool giveSignUpName(Database &db, std::int64_t userId, const QString &name);

private:
    LobbyOptions m_options;
};

} // namespace pavonex::server
