/*
 * Creates popups by resource name under a given parent. The toast, ask popup and gold popup calls
 * go straight through makeUnder, while the whole-screen panels reach it through showFilling.
 * makeUnder checks the parent, registers the three resources built here, instantiates the popup
 * and sets its scale. The public calls then place the popup and hand over its content, stopping
 * early when the result is null. No state is kept here between calls: a free toast place is worked
 * out from the toasts found under the parent.
 */
#include "services/popups/Extension.h"

#include "platform/ui/UiResources.h"

namespace pavonex::popups {

namespace {

const QString kToast = QStringLiteral("Toast");
const QString kDialogPopup = QStringLiteral("DialogPopup");
const QString kGoldShortPopup = QStringLiteral("GoldShortPopup");
const QString kFolder = QStringLiteral("services/popups");

// Registration runs on each call, before the lookup, so callers need no start-up step; addIfAbsent
// leaves a name that is already taken alone. Callers must handle null, which also comes back when
// instantiate yields nothing.
template <typename Popup>
Popup *makeUnder(const QString &resource, ui::UiElement *parent)
{
    if (!parent) {
        qCCritical(ui::lcUi) << "no parent element for" << resource;
        return nullptr;
    }
    Extension::RegisterResources();
    auto *popup = ui::UiResources::instantiate<Popup>(resource, parent);
    if (popup)
        popup->setScale(1);
    return popup;
}

} // namespace

void Extension::RegisterResources()
{
    ui::UiResources::addIfAbsent(kToast, ui::UiResources::viewIn(kFolder, kToast),
                                 [](ui::UiElement *parent) { return new Toast(parent); });
    ui::UiResources::addIfAbsent(kDialogPopup, ui::UiResources::viewIn(kFolder, kDialogPopup),
                                 [](ui::UiElement *parent) { return new DialogPopup(parent); });
    ui::UiResources::addIfAbsent(kGoldShortPopup, ui::UiResources::viewIn(kFolder, kGoldShortPopup),
                                 [](ui::UiElement *parent) { return new GoldShortPopup(parent); });
}

Toast *Extension::ShowToast(ui::UiElement *parent, const QString &message)
{
    // The slots the parent's living toasts stand in, before the new one joins them.
    QList<int> taken;
    // Must run before makeUnder: the new toast starts with slot 0, and finding itself in the list
    // would push it down for no reason. A null parent is left for makeUnder to report.
    if (parent)
        for (ui::UiElement *popup : parent->popups())
            if (auto *shown = qobject_cast<Toast *>(popup))
                taken.append(shown->slot);
    Toast *toast = makeUnder<Toast>(kToast, parent);
    if (!toast)
        return nullptr;
    // A toast shown while others still are stands in the first free place below them, so each
    // stays readable.
    while (taken.contains(toast->slot))
        ++toast->slot;
    // With slots 0 and 2 taken, the new toast gets slot 1 and stands at 360 - 1 * 200 = 160,
    // between its neighbours at 360 and -40.
    toast->anchorAt({0, kToastFirst - toast->slot * kToastStep});
    toast->Show(message);
    return toast;
}

DialogPopup *Extension::ShowAskPopup(ui::UiElement *parent, ASK_POPUP_TYPE type, const QString &desc,
                                     Action okCallback, Action yesCallback, Action noCallback)
{
    DialogPopup *popup = makeUnder<DialogPopup>(kDialogPopup, parent);
    if (!popup)
        return nullptr;
    popup->fillParent();
    popup->SetData(type, desc, std::move(okCallback), std::move(yesCallback), std::move(noCallback));
    return popup;
}

GoldShortPopup *Extension::ShowGoldShortPopup(ui::UiElement *parent, const QString &desc, Action okCallback,
                                              GoldShortPopup::Ways ways)
{
    GoldShortPopup *popup = makeUnder<GoldShortPopup>(kGoldShortPopup, parent);
    if (!popup)
        return nullptr;
    popup->fillParent();
    popup->SetData(AskPopupType::OK, desc, std::move(okCallback));
    popup->SetWays(std::move(ways));
    return popup;
}

ui::UiElement *Extension::showFilling(const QString &resource, ui::UiElement *parent)
{
    // Asks only for the base element type, because these panels are registered elsewhere and their
    // classes are unknown here.
    ui::UiElement *popup = makeUnder<ui::UiElement>(resource, parent);
    if (popup)
        popup->fillParent();
    return popup;
}

ui::UiElement *Extension::ShowProfile(ui::UiElement *parent, const net::DomainUser &user,
                                      const net::DomainUserStat &stats)
{
    ui::UiElement *popup = showFilling(QStringLiteral("ProfilePopup"), parent);
    // IProfilePopup is not derived from UiElement, so a static cast cannot reach it. A null popup
    // gives a null profile, hence the separate test of popup below: only a popup of the wrong kind
    // is logged here, and it is still returned, unfilled.
    auto *profile = dynamic_cast<IProfilePopup *>(popup);
    if (popup && !profile)
        qCCritical(ui::lcUi) << "the ProfilePopup resource cannot be filled with a profile";
    if (profile) {
        profile->SetUser(user);
        profile->SetStats(stats);
    }
    return popup;
}

ui::UiElement *Extension::ShowSetting(ui::UiElement *parent)
{
    return showFilling(QStringLiteral("Setting"), parent);
}

ui::UiElement *Extension::ShowLuatChoiCoTuong(ui::UiElement *parent)
{
    return showFilling(QStringLiteral("LuatChoiCoTuong"), parent);
}

ui::UiElement *Extension::ShowLuatChoiCoUp(ui::UiElement *parent)
{
    return showFilling(QStringLiteral("LuatChoiCoUp"), parent);
}

} // namespace pavonex::popups
