#pragma once

// Piece art by name. A piece picture is named after its role and colour ("kingRed", "pawnBlack",
// the face-down "do-8" and "xanh-8") inside the folder of the current piece set, and a cell reads
// the piece's identity back from that name, so the names are fixed. The folder follows the
// signed-in user's board theme, or the watched match's board while watching.

#include "match/notation/MatchEnums.h"

#include <QString>

namespace pavonex::match {

// A picture: its folder ("quanco/", "quanco/1/") and its name; the view finds the file
// qrc:/assets/<folder><name>.svg from path().
struct Sprite
{
    QString folder;
    QString name;
    QString path() const { return folder + name; }
    bool operator==(const Sprite &) const = default;
};

class ResourceLoader
{
public:
    static Sprite LoadSprite(const QString &path);
    // "quanco/" for themes outside 1..9, else "quanco/<(t - 1) / 3>/".
    static QString FolderLoad();
    static QString FolderForTheme(int theme);
    // The role word and "Red" or "Black" (any colour but Red); empty for None.
    static QString GetPieceName(PieceRole pieceRole, PieceColor pieceColor);
    // The face-up art, or the face-down art of the colour when the role is None.
    static Sprite LoadChessItem(PieceRole pieceRole, PieceColor pieceColor);

    static Sprite QuanUpDo() { return named("do-8"); }
    static Sprite QuanUpDen() { return named("xanh-8"); }
    static Sprite PawnRed() { return named("pawnRed"); }
    static Sprite PawnBlack() { return named("pawnBlack"); }
    static Sprite RookRed() { return named("rookRed"); }
    static Sprite RookBlack() { return named("rookBlack"); }
    static Sprite KnightRed() { return named("knightRed"); }
    static Sprite KnightBlack() { return named("knightBlack"); }
    static Sprite BishopRed() { return named("bishopRed"); }
    static Sprite BishopBlack() { return named("bishopBlack"); }
    static Sprite GuardRed() { return named("guardRed"); }
    static Sprite GuardBlack() { return named("guardBlack"); }
    static Sprite CannonRed() { return named("cannonRed"); }
    static Sprite CannonBlack() { return named("cannonBlack"); }
    static Sprite KingRed() { return named("kingRed"); }
    static Sprite KingBlack() { return named("kingBlack"); }

    // The colour and role a picture name stands for (None where it says nothing).
    static PieceColor ColorOfName(const QString &spriteName);
    static PieceRole RoleOfName(const QString &spriteName);

private:
    static Sprite named(const char *name) { return {FolderLoad(), QString::fromLatin1(name)}; }
};

} // namespace pavonex::match
