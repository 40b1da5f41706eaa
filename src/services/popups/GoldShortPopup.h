#pragma once

// The refusal for lack of gold, with the ways forward under its message: the daily relief, the lucky
// wheel and the shop, each shown only when its caller gives it an action. OK closes as on any dialog
// popup. The wheel and shop buttons close the popup after their action; the relief button stays until
// its caller closes the popup (the claim waits for the server).

#include "services/popups/DialogPopup.h"

namespace pavonex::popups {

class GoldShortPopup : public DialogPopup
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ButtonElement *reliefBtn MEMBER reliefBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *wheelBtn MEMBER wheelBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *shopBtn MEMBER shopBtn CONSTANT)
    Q_PROPERTY(QString reliefLabel MEMBER reliefLabel NOTIFY waysChanged)
public:
    struct Ways
    {
        Action relief; // empty: no relief button
        Action wheel;
        Action shop;
        QString reliefLabel; // e.g. "NHẬN HỖ TRỢ 2.000"
    };

    explicit GoldShortPopup(ui::UiElement *parent = nullptr);

    void SetWays(Ways ways);

    ui::ButtonElement *const reliefBtn;
    ui::ButtonElement *const wheelBtn;
    ui::ButtonElement *const shopBtn;
    QString reliefLabel;

signals:
    void waysChanged();

private:
    Ways ways_;
};

} // namespace pavonex::popups
