#pragma once

// Opening an address in the system's web browser (forgot-password page, support page, the
// Facebook test sign-in page). The program's one opener is installed here; tests install one
// that records the addresses. Without one, the desktop's default browser is asked.

#include <QString>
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

    // What a screen toasts when no browser opened its page.
    static QString notOpenedText()
    {
        return QStringLiteral("Không mở được trình duyệt, vui lòng thử lại sau");
    }
};

} // namespace pavonex::platform
