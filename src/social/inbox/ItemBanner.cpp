/*
 * Keeps the news given to the banner, asks the image cache to load its picture into the image
 * element, and hands the same news to the listener on a press.
 */
#include "social/inbox/ItemBanner.h"

#include "platform/log/LogCategories.h"
#include "services/imagecache/ImageManager.h"

namespace pavonex::inbox {

ItemBanner::ItemBanner(ui::UiElement *parent)
    : ui::ButtonElement(parent), image(new ui::ImageElement(this, QStringLiteral("image")))
{
    connect(this, &ui::ButtonElement::clicked, this, &ItemBanner::ClickBanner);
}

void ItemBanner::SetBanner(const net::DomainNews &news)
{
    // Stored before the picture check, so a banner without a picture still reports its news when
    // pressed.
    info_ = news;
    if (!news.Banner || news.Banner->empty()) {
        qCWarning(platform::lcSocial) << "a news banner without picture; its banner stays plain";
        return;
    }
    imagecache::ImageManager::instance().ShowImage(image, QString::fromStdString(*news.Banner));
}

void ItemBanner::ClickBanner()
{
    if (info_ && OnClickBannerEvent)
        OnClickBannerEvent(*info_);
}

} // namespace pavonex::inbox
