/*
 * Sends requests to open an address through one replaceable object and falls back to the desktop's
 * handler when none is installed. The installed pointer is not owned, so it must stay valid until
 * replaced; setting null brings the fallback back.
 */
#include "platform/links/SystemBrowser.h"

#include "platform/log/LogCategories.h"

#include <QDesktopServices>

namespace pavonex::platform {

namespace {

class DesktopBrowser : public SystemBrowser
{
public:
    bool open(const QUrl &url) override
    {
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened)
            qCCritical(lcPlatform).noquote() << "No browser opened" << url.toString(QUrl::RemoveQuery);
        return opened;
    }
};

SystemBrowser *installed = nullptr;

} // namespace

SystemBrowser &SystemBrowser::instance()
{
    if (!installed) {
        static DesktopBrowser desktop;
        installed = &desktop;
    }
    return *installed;
}

void SystemBrowser::setInstance(SystemBrowser *browser)
{
    installed = browser;
}

} // namespace pavonex::platform
