/*
 * Maps a piece and a theme to the folder and name of its picture, and a picture name back to the
 * piece. The folder is worked out at each load, so a theme change shows in pictures loaded
 * afterwards and not in sprites already made. The words GetPieceName writes are the ones
 * RoleOfName and ColorOfName look for, so both sides must change together.
 */
#include "match/board/ResourceLoader.h"

#include "match/PlayChessScene.h"
#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"

namespace pavonex::match {

Sprite ResourceLoader::LoadSprite(const QString &path)
{
    // "quanco/1/kingRed" splits after index 8 into "quanco/1/" and "kingRed". With no slash the
    // index is -1, so the folder is empty and the whole text is the name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path.left(slash + 1), path.mid(slash + 1)};
}

QString ResourceLoader::FolderForTheme(int theme)
{
    // Integer division groups the themes in threes: 1 to 3 give folder 0, 4 to 6 give 1, 7 to 9
    // give 2.
    if (theme >= 1 && theme <= 9)
        return QStringLiteral("quanco/%1/").arg((theme - 1) / 3);
    return QStringLiteral("quanco/");
}

QString ResourceLoader::FolderLoad()
{
    int theme = 0;
    if (net::SignalRController *link = net::SignalRController::Instance())
        theme = link->User.BoardThemeId;
    if (net::GameStateManager::Instance().IsWatcher) {
        // Without a scene the user's own theme stays in use.
        if (PlayChessScene *scene = PlayChessScene::Instance())
            theme = scene->watchBoardId;
    }
    return FolderForTheme(theme);
}

QString ResourceLoader::GetPieceName(PieceRole pieceRole, PieceColor pieceColor)
{
    const char *word = nullptr;
    switch (pieceRole) {
    case PieceRole::General:
        word = "king";
        break;
    case PieceRole::Advisor:
        word = "guard";
        break;
    case PieceRole::Elephant:
        word = "bishop";
        break;
    case PieceRole::Horse:
        word = "knight";
        break;
    case PieceRole::Chariot:
        word = "rook";
        break;
    case PieceRole::Cannon:
        word = "cannon";
        break;
    case PieceRole::Pawn:
        word = "pawn";
        break;
    default:
        // The empty name tells LoadChessItem to use face-down art.
        return {};
    }
    return QString::fromLatin1(word) +
           (pieceColor == PieceColor::Red ? QStringLiteral("Red") : QStringLiteral("Black"));
}

Sprite ResourceLoader::LoadChessItem(PieceRole pieceRole, PieceColor pieceColor)
{
    const QString name = GetPieceName(pieceRole, pieceColor);
    if (name.isEmpty())
        return pieceColor == PieceColor::Black ? QuanUpDen() : QuanUpDo();
    return {FolderLoad(), name};
}

PieceColor ResourceLoader::ColorOfName(const QString &spriteName)
{
    if (spriteName.contains(QLatin1String("Red")) || spriteName.contains(QLatin1String("do")))
        return PieceColor::Red;
    if (spriteName.contains(QLatin1String("Black")) || spriteName.contains(QLatin1String("xanh")))
        return PieceColor::Black;
    return PieceColor::None;
}

PieceRole ResourceLoader::RoleOfName(const QString &spriteName)
{
    // No word is part of another, so the order is free. Face-down names hold none of them and give
    // None.
    static const std::pair<const char *, PieceRole> words[] = {
        {"guard", PieceRole::Advisor},   {"cannon", PieceRole::Cannon}, {"rook", PieceRole::Chariot},
        {"bishop", PieceRole::Elephant}, {"king", PieceRole::General},  {"knight", PieceRole::Horse},
        {"pawn", PieceRole::Pawn},
    };
    for (const auto &[word, role] : words) {
        if (spriteName.contains(QLatin1String(word)))
            return role;
    }
    return PieceRole::None;
}

} // namespace pavonex::match
