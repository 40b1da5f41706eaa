/*
 * Adds a captured piece to the tray by scanning the entries for an equal one: a hit raises that
 * entry's badge, a miss appends an entry and draws its picture. Which pieces count as equal and
 * which picture is drawn both depend on whose turn it is and on whether the client watches, read
 * from the shared game state during the insertion. A piece must therefore be inserted while the
 * turn still belongs to the side that took it.
 */
#include "match/panels/CapturedItems.h"

#include "net/state/GameStateManager.h"

namespace pavonex::match {

namespace {

// The local player took the piece (it is the local player's turn) and the client is not watching.
bool capturedByMe()
{
    const net::GameStateManager &state = net::GameStateManager::Instance();
    return state.IsYourTurn && !state.IsWatcher;
}

} // namespace

CapturedChess::CapturedChess(ui::UiElement *parent)
    : ui::UiElement(parent), image(new ui::ImageElement(this, QStringLiteral("image"))),
      bgNumber(new ui::UiElement(this, QStringLiteral("bgNumber"))),
      number(new ui::TextElement(bgNumber, QStringLiteral("number")))
{
    bgNumber->setActive(false);
    number->setText(QStringLiteral("1"));
}

void CapturedChess::setCapturedChessInfo(const CapturedChessInfo &info)
{
    info_ = info;
    setObjectName(QStringLiteral("%1%2")
                      .arg(ResourceLoader::GetPieceName(info.role, info.color))
                      .arg(info.isHidden ? "-hidden" : ""));
    if (!capturedByMe() && info.isHidden)
        image->setSource(
            (info.color == PieceColor::Black ? ResourceLoader::QuanUpDen() : ResourceLoader::QuanUpDo())
                .path());
    else
        image->setSource(ResourceLoader::LoadChessItem(info.role, info.color).path());
}

void CapturedChess::IncreaseNumber()
{
    // The badge stays hidden for a single piece; the first duplicate shows it with 2, because
    // `current` starts at 1.
    bgNumber->setActive(true);
    ++current;
    number->setText(QString::number(current));
}

void CapturedChess::SetAlpha()
{
    image->setColor(QColor(255, 255, 255, 120));
}

CapturedItems::CapturedItems(ui::UiElement *parent, const QString &name) : ui::ListElement(parent, name)
{
    setTemplate<CapturedChess>();
}

void CapturedItems::InsertChessItem(const CapturedChessInfo &n)
{
    const bool mine = capturedByMe();
    for (int i = 0; i < count(); ++i) {
        CapturedChess *e = entry(i);
        if (!e)
            continue;
        const CapturedChessInfo &info = e->capturedChessInfo();
        // For the local player, a hidden and an open piece of one role stay apart. Otherwise
        // hidden pieces merge whatever their role, so two hidden pieces of different roles give
        // one entry with 2.
        const bool matches =
            mine ? info.role == n.role && info.isHidden == n.isHidden
                 : (info.isHidden && n.isHidden) || (!info.isHidden && !n.isHidden && info.role == n.role);
        if (matches) {
            e->IncreaseNumber();
            return;
        }
    }
    auto *e = addItem<CapturedChess>();
    if (!e)
        return;
    e->setScale(1);
    e->setCapturedChessInfo(n);
    if (mine && n.isHidden)
        e->SetAlpha();
}

} // namespace pavonex::match
