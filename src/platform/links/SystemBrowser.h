#pragma once

// Opening an address in the system's web browser (forgot-password page, support page, the
// Facebook test sign-in page). The program's one opener is installed here; tests install one
// that records the addresses. Without one, the desktop's default browser is asked.

#include <QUrl>

namespace pavonex::platform {

class SystemBrowser
{
public:
    virtual ~SystemBrowser() = default;
    // False when no browser could be asked.
    virtual bool open(const QUrl &url) = 0;

    static SystemBrowser &instance();
    static void setInstance(SystemBrowser *browser);
};

} // namespace pavonex::platform
