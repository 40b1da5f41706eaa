#pragma once

// Makes the popups every screen shows: toasts, dialog popups, and the whole-screen panels made
// from named resources (profile, settings, the two rules panels). Each call makes a fresh
// instance as the last child of the given parent and never reuses or closes earlier ones; with
// no parent nothing is made (an error is logged) and null is returned.
//
// "Toast", "DialogPopup" and "GoldShortPopup" are registered here. "ProfilePopup", "Setting",
// "LuatChoiCoTuong" and "LuatChoiCoUp" are registered by the folders that build them (UiResources::add);
// until then showing one logs an error and returns null. A "ProfilePopup" controller implements IProfilePopup
// so ShowProfile can fill it.

#include "services/popups/DialogPopup.h"
#include "services/popups/GoldShortPopup.h"
#include "services/popups/Toast.h"

namespace pavonex::net {
struct DomainUser;
struct DomainUserStat;
} // namespace pavonex::net

namespace pavonex::popups {

// What ShowProfile needs of the profile popup: the user first, then the stats (which draws the
// first tab from the user).
class IProfilePopup
{
public:
    virtual ~IProfilePopup() = default;
    virtual void SetUser(const net::DomainUser &user) = 0;
    virtual void SetStats(const net::DomainUserStat &stats) = 0;
};

// Where toasts stand: the first kToastFirst units above the parent's centre, each further living
// toast kToastStep units lower, so toasts shown together never lie on one another.
inline constexpr qreal kToastFirst = 360;
inline constexpr qreal kToastStep = 200;

class Extension
{
public:
    using ASK_POPUP_TYPE = AskPopupType;
    using Action = DialogPopup::Action;

    // Adds "Toast" and "DialogPopup" unless something else was registered under those names.
    static void RegisterResources();

    // Anchored 360 units above the parent's centre, scale 1, then Toast::Show(message).
    static Toast *ShowToast(ui::UiElement *parent, const QString &message);
    // Fills the parent, scale 1, then DialogPopup::SetData.
    static DialogPopup *ShowAskPopup(ui::UiElement *parent, ASK_POPUP_TYPE type, const QString &desc,
                                     Action okCallback = {}, Action yesCallback = {}, Action noCallback = {});
    // The OK popup of a refusal for lack of gold, with the ways forward that have an action.
    static GoldShortPopup *ShowGoldShortPopup(ui::UiElement *parent, const QString &desc, Action okCallback,
                                              GoldShortPopup::Ways ways);
    // "ProfilePopup" filling the parent, scale 1; then SetUser, then SetStats.
    static ui::UiElement *ShowProfile(ui::UiElement *parent, const net::DomainUser &user,
                                      const net::DomainUserStat &stats);
    // "Setting" filling the parent, scale 1; the panel runs by itself.
    static ui::UiElement *ShowSetting(ui::UiElement *parent);
    static ui::UiElement *ShowLuatChoiCoTuong(ui::UiElement *parent);
    static ui::UiElement *ShowLuatChoiCoUp(ui::UiElement *parent);

private:
    static ui::UiElement *showFilling(const QString &resource, ui::UiElement *parent);
};

} // namespace pavonex::popups
