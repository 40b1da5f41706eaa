#pragma once

// The tray of pieces a player has captured, beside the player's panel. Equal pieces share one
// entry with a count badge. In the face-down game, a face-down piece the local player took shows
// its true face, half transparent; one the opponent took (and every face-down capture a watcher
// sees) shows face down, and all of those share one entry.

#include "match/board/ResourceLoader.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

namespace pavonex::match {

struct CapturedChessInfo
{
    PieceRole role = PieceRole::None;
    PieceColor color = PieceColor::None; // the captured piece's colour
    bool isHidden = false;               // face down when captured
    CapturedChessInfo() = default;
    CapturedChessInfo(PieceRole r, PieceColor c, bool hidden) : role(r), color(c), isHidden(hidden) {}
};

class CapturedChess : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *image MEMBER image CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *bgNumber MEMBER bgNumber CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *number MEMBER number CONSTANT)
public:
    explicit CapturedChess(ui::UiElement *parent);

    const CapturedChessInfo &capturedChessInfo() const { return info_; }
    // Stores the info and draws the entry's picture.
    void setCapturedChessInfo(const CapturedChessInfo &info);
    void IncreaseNumber();
    void SetAlpha();

    ui::ImageElement *const image;
    ui::UiElement *const bgNumber;
    ui::TextElement *const number;
    int current = 1;

private:
    CapturedChessInfo info_;
};

class CapturedItems : public ui::ListElement
{
    Q_OBJECT
public:
    CapturedItems(ui::UiElement *parent, const QString &name);

    void InsertChessItem(const CapturedChessInfo &info);
    void Clear() { clear(); }
    CapturedChess *entry(int index) const { return qobject_cast<CapturedChess *>(itemAt(index)); }
};

} // namespace pavonex::match
