#pragma once

// One row of the lobby's highlighted running matches: the game, the stake level and the two
// players; pressing it opens the match screen as a watcher of that match.

#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/MatchRecords.h"
#endif
#include "platform/ui/Elements.h"

namespace pavonex::lobby {

class HighlightMatchItem : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *chessTypeText MEMBER chessTypeText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *rankText MEMBER rankText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *playerText MEMBER playerText CONSTANT)
    Q_PROPERTY(int gameType READ gameTypeValue NOTIFY bound)
public:
    explicit HighlightMatchItem(ui::UiElement *parent = nullptr);

    void BindingData(const net::SimpleDomainMatch &match);
    void OnClickButtonHighlightMatch();

    ui::TextElement *const chessTypeText;
    ui::TextElement *const rankText;
    ui::TextElement *const playerText;
    net::SimpleDomainMatch simpleDomainMatch;

    int gameTypeValue() const { return simpleDomainMatch.GameType; }

signals:
    void bound();
};

} // namespace pavonex::lobby
