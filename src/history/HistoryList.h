#pragma once

// The "LỊCH SỬ" list: one's finished matches, newest first, a row each (opponent, game, result,
// gold and rating change, date). A row's tap opens the match in the replay screen; its two small
// buttons copy the game text and save it to a file; the list's paste button reads a copied game
// text into the history and opens it. The list reads one page of rows at a time, so a long
// history opens as fast as a short one.

#include "history/GameRecord.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

namespace pavonex::history {

class HistoryList;

class HistoryRow : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *opponentText MEMBER opponentText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *gameText MEMBER gameText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *resultText MEMBER resultText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *changeText MEMBER changeText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *dateText MEMBER dateText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCopy MEMBER btnCopy CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSave MEMBER btnSave CONSTANT)
    Q_PROPERTY(int outcome READ outcome NOTIFY outcomeChanged)
public:
    // From the viewer's side: 1 won, -1 lost, 0 neither (a draw, a watched or imported match).
    enum Outcome { Lost = -1, Neither = 0, Won = 1 };

    explicit HistoryRow(ui::UiElement *parent = nullptr);

    // The row's texts for a match as its viewer sees it.
    void Bind(const GameRecord &record, std::int64_t viewerId);
    std::int64_t recordId() const { return recordId_; }
    int outcome() const { return outcome_; }

    ui::TextElement *const opponentText;
    ui::TextElement *const gameText;
    ui::TextElement *const resultText;
    ui::TextElement *const changeText;
    ui::TextElement *const dateText;
    ui::ButtonElement *const btnCopy;
    ui::ButtonElement *const btnSave;

signals:
    void outcomeChanged();

private:
    std::int64_t recordId_ = 0;
    int outcome_ = Neither;
};

class HistoryList : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ListElement *rows MEMBER rows CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPaste MEMBER btnPaste CONSTANT)
public:
    static constexpr int kPageRows = 12; // a little more than a phone screen shows

    explicit HistoryList(ui::UiElement *parent = nullptr,
                         const QString &name = QStringLiteral("historyList"));

    // Shows the list of this viewer's matches from the newest.
    void Open(std::int64_t viewerId);
    void Close();
    // The next page of older matches, when there are more; the view asks near the end.
    Q_INVOKABLE void LoadMore();
    void OnBtnPasteClicked();

    ui::ListElement *const rows;
    ui::TextElement *const emptyText;
    ui::ButtonElement *const btnClose;
    ui::ButtonElement *const btnPaste;

private:
    void reload();
    void openRow(std::int64_t id);
    void copyRow(std::int64_t id);
    void saveRow(std::int64_t id);
    void toast(const QString &text);

    std::int64_t viewerId_ = 0;
    bool more_ = false;
};

} // namespace pavonex::history
