#pragma once

// One news banner of the lobby: its picture (through the remote image cache) and, on a press,
// its news reported to the listener (the lobby opens the link).

#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/UserRecords.h"
#endif
#include "platform/ui/Elements.h"

#include <optional>

namespace pavonex::inbox {

class ItemBanner : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *image MEMBER image CONSTANT)
public:
    explicit ItemBanner(ui::UiElement *parent = nullptr);

    void SetBanner(const net::DomainNews &news);
    void ClickBanner();
    // The listener of presses; a banner without news or without one ignores presses.
    std::function<void(const net::DomainNews &)> OnClickBannerEvent;

    const std::optional<net::DomainNews> &info() const { return info_; }

    ui::ImageElement *const image;

private:
    std::optional<net::DomainNews> info_;
};

} // namespace pavonex::inbox
