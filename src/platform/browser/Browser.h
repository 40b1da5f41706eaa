#pragma once

// Opens an address in the system's web browser. The desktop hands it to the desktop's URL
// handler; tests install a recording fake. Only web addresses (http, https) are opened: a link
// from outside that names a local file or a program scheme is refused with a log line.

#include <QString>
#include <QUrl>

namespace pavonex::platform {

class Browser
{
public:
    virtual ~Browser() = default;

    // The program's browser: the one installed with setInstance, else the desktop's.
    static Browser &instance();
    // nullptr goes back to the desktop's.
    static void setInstance(Browser *browser);

    // Checks the address and opens it; false (with a log line) for one that is not a web address
    // or when no browser opened it.
    bool OpenURL(const QString &address);

    static bool isWebAddress(const QUrl &url);

protected:
    // False when no browser could be asked.
    virtual bool open(const QUrl &url) = 0;
};

} // namespace pavonex::platform
