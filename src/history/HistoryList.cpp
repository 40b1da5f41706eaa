/*
 * Shows a viewer's kept matches page by page and turns taps into replay, copy, save and paste.
 * Opening the list stores the viewer and reloads; a page is read from HistoryStore as summary
 * records and bound to rows, and the number of rows already shown is the offset of the next read.
 * The tap handlers carry just the match id and fetch the whole record again, because summaries
 * have no moves. A pasted game is stored first, then the list is reloaded and the match opened by
 * its new id.
 */
#include "history/HistoryList.h"

#include "history/GameTextTransfer.h"
#include "history/HistoryStore.h"
#include "match/notation/MatchEnums.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"

#include <QLoggingCategory>

namespace pavonex::history {

// The category is defined in HistoryStore.cpp, in this same namespace; declared in another one it
// would not link.
Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace {

// Groups the digits of the magnitude and puts the sign in front: -1500 is grouped as 1500 and then
// gets "-". Zero gets no sign.
QString signedNumber(std::int64_t amount)
{
    const QString digits = format::Utils::Grouped(amount < 0 ? -amount : amount);
    return (amount > 0 ? QStringLiteral("+") : amount < 0 ? QStringLiteral("-") : QString()) + digits;
}

} // namespace

HistoryRow::HistoryRow(ui::UiElement *parent)
    : ui::ButtonElement(parent, QStringLiteral("historyRow")),
      opponentText(new ui::TextElement(this, QStringLiteral("opponentText"))),
      gameText(new ui::TextElement(this, QStringLiteral("gameText"))),
      resultText(new ui::TextElement(this, QStringLiteral("resultText"))),
      changeText(new ui::TextElement(this, QStringLiteral("changeText"))),
      dateText(new ui::TextElement(this, QStringLiteral("dateText"))),
      btnCopy(new ui::ButtonElement(this, QStringLiteral("btnCopy"))),
      btnSave(new ui::ButtonElement(this, QStringLiteral("btnSave")))
{}

void HistoryRow::Bind(const GameRecord &r, std::int64_t viewerId)
{
    recordId_ = r.id;
    setObjectName(QStringLiteral("historyRow%1").arg(r.id));
    // The viewer counts as a player only when one of the two ids is theirs. Viewer 0 is ruled out
    // first, since a side without an id could also be 0.
    const bool played = !r.watched && viewerId != 0 && (viewerId == r.redId || viewerId == r.blackId);
    if (played)
        opponentText->setText(viewerId == r.redId ? r.blackName : r.redName);
    else
        opponentText->setText(r.redName + QStringLiteral(" – ") + r.blackName);
    gameText->setText(r.gameType == std::int32_t(match::EGameKind::CoUp) ? QStringLiteral("CỜ ÚP")
                                                                         : QStringLiteral("CỜ TƯỚNG"));
    const bool draw = r.result == QLatin1String("1/2-1/2");
    const bool decided = r.result == QLatin1String("1-0") || r.result == QLatin1String("0-1");
    int outcome = Neither;
    QString result;
    if (draw) {
        result = QStringLiteral("HOÀ");
    } else if (played && decided) {
        const bool redWon = r.result == QLatin1String("1-0");
        // True when the viewer's side and the winning side agree. For black with "0-1" both
        // comparisons are false, so they are equal and the outcome is Won; for red with "0-1" they
        // differ and it is Lost.
        outcome = (viewerId == r.redId) == redWon ? Won : Lost;
        result = outcome == Won ? QStringLiteral("THẮNG") : QStringLiteral("THUA");
    } else if (decided) {
        result = r.result == QLatin1String("1-0") ? QStringLiteral("ĐỎ THẮNG") : QStringLiteral("ĐEN THẮNG");
    } else {
        // A match the server stopped with no winner, or a game text that does not say.
        result = r.matchId != 0 ? QStringLiteral("HỦY") : QStringLiteral("—");
    }
    resultText->setText(result);
    // The signal goes out only on a real change, so binding a row again to a match with the same
    // outcome does not notify the view.
    if (outcome_ != outcome) {
        outcome_ = outcome;
        emit outcomeChanged();
    }
    QStringList change;
    if (played && r.goldChange != 0)
        change.append(signedNumber(r.goldChange) + QStringLiteral(" HUY CHƯƠNG"));
    if (played && r.eloChange != 0)
        change.append(signedNumber(r.eloChange) + QStringLiteral(" ELO"));
    changeText->setText(change.join(QStringLiteral(" · ")));
    dateText->setText(r.ended.isValid() ? r.ended.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                        : QString());
    // Only CỜ TƯỚNG has a standard game text.
    const bool hasText = r.gameType == std::int32_t(match::EGameKind::CoTuong);
    btnCopy->setActive(hasText);
    btnSave->setActive(hasText);
}

HistoryList::HistoryList(ui::UiElement *parent, const QString &name)
    : ui::UiElement(parent, name), rows(new ui::ListElement(this, QStringLiteral("rows"))),
      emptyText(new ui::TextElement(this, QStringLiteral("emptyText"))),
      btnClose(new ui::ButtonElement(this, QStringLiteral("btnCloseHistory"))),
      btnPaste(new ui::ButtonElement(this, QStringLiteral("btnPasteGame")))
{
    setActive(false);
    rows->setTemplate<HistoryRow>();
    emptyText->setText(QStringLiteral("Chưa có ván cờ nào."));
    connect(btnClose, &ui::ButtonElement::clicked, this, &HistoryList::Close);
    connect(btnPaste, &ui::ButtonElement::clicked, this, &HistoryList::OnBtnPasteClicked);
}

void HistoryList::Open(std::int64_t viewerId)
{
    viewerId_ = viewerId;
    reload();
    setActive(true);
}

void HistoryList::Close()
{
    setActive(false);
    rows->clear();
}

void HistoryList::reload()
{
    // The rows go first, because LoadMore takes its offset from their count.
    rows->clear();
    more_ = true;
    LoadMore();
}

void HistoryList::LoadMore()
{
    if (!more_)
        return;
    // One more than a page tells whether another page follows.
    std::vector<GameRecord> page = HistoryStore::instance().newest(viewerId_, rows->count(), kPageRows + 1);
    // With 20 matches the first read asks for 13 and gets 13, so 12 are shown and the extra one is
    // dropped. The second read starts at offset 12, gets that one again with the rest, 8 in all,
    // and ends the paging.
    more_ = int(page.size()) > kPageRows;
    if (more_)
        page.pop_back();
    for (const GameRecord &record : page) {
        auto *row = rows->addItem<HistoryRow>();
        row->Bind(record, viewerId_);
        // The handlers copy the id; the record itself is gone once this page vector is destroyed.
        const std::int64_t id = record.id;
        connect(row, &ui::ButtonElement::clicked, this, [this, id] { openRow(id); });
        connect(row->btnCopy, &ui::ButtonElement::clicked, this, [this, id] { copyRow(id); });
        connect(row->btnSave, &ui::ButtonElement::clicked, this, [this, id] { saveRow(id); });
    }
    emptyText->setActive(rows->count() == 0);
}

void HistoryList::openRow(std::int64_t id)
{
    // The match may have been removed from the store since its row was made; then the tap does
    // nothing.
    std::optional<GameRecord> record = HistoryStore::instance().find(id);
    if (!record)
        return;
    if (!GameRecordHooks::openReplay(*record))
        toast(QStringLiteral(" Tính năng chưa cập nhật. Vui lòng quay lại sau !"));
}

void HistoryList::copyRow(std::int64_t id)
{
    if (std::optional<GameRecord> record = HistoryStore::instance().find(id))
        toast(copyGameText(*record));
}

void HistoryList::saveRow(std::int64_t id)
{
    if (std::optional<GameRecord> record = HistoryStore::instance().find(id))
        toast(saveGameText(*record));
}

void HistoryList::OnBtnPasteClicked()
{
    ImportResult imported = pasteGameText();
    if (!imported.record) {
        qCDebug(lcHistory).noquote() << "pasted text refused:" << imported.error;
        toast(imported.error);
        return;
    }
    // The imported match is filed under the list's viewer, otherwise the filter in the reload
    // below would leave it out.
    imported.record->viewerId = viewerId_;
    const std::int64_t id = HistoryStore::instance().add(*imported.record);
    reload();
    // An id of 0 means the match was not stored, so there is nothing to open.
    if (id != 0)
        openRow(id);
}

void HistoryList::toast(const QString &text)
{
    popups::Extension::ShowToast(this, text);
}

} // namespace pavonex::history
