/*
 * Parses an address, lets only web addresses through and passes them to the installed browser, or
 * to the desktop's when none is set. OpenURL checks before it calls the virtual open, so a
 * replacement gets from it only addresses that passed isWebAddress.
 */
#include "platform/browser/Browser.h"

#include "platform/log/LogCategories.h"

#include <QDesktopServices>

namespace pavonex::platform {

namespace {

class DesktopBrowser final : public Browser
{
protected:
    bool open(const QUrl &url) override
    {
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened)
            qCCritical(lcPlatform).noquote() << "the browser did not open" << url.toDisplayString();
        return opened;
    }
};

Browser *installed = nullptr;

} // namespace

Browser &Browser::instance()
{
    static DesktopBrowser desktop;
    return installed ? *installed : desktop;
}

void Browser::setInstance(Browser *browser)
{
    // Not owned: the installed object must outlive its use here.
    installed = browser;
}

bool Browser::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool Browser::OpenURL(const QString &address)
{
    // StrictMode makes malformed text an invalid URL instead of repairing it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(url)) {
        qCCritical(lcPlatform).noquote() << "not a web address, not opened:" << address.left(200);
        return false;
    }
    return open(url);
}

} // namespace pavonex::platform
