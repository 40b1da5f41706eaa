#pragma once

// The dynamic-link service as this machine delivers links: from the command line
// ("pavonex pavonex://open?utm_campaign=...") and from a second launch, which hands its link to
// the running client through a local socket (LinkChannel) instead of opening a second window.
//
// Only links of the app's own scheme ("pavonex") are delivered; anything else is dropped with a
// log line. A link is text to be read, never an address to open or a command to run.
//
// Links that arrive before anybody listens (the command line's, at start) wait, a few at most,
// for the handler the entry screen installs once the dependency check reports "available".

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace pavonex::platform {

class DynamicLinks : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxWaiting = 8;
    static constexpr qsizetype kMaxLinkLength = 8192;

    static DynamicLinks &instance();

    // The dependency check: reports its status ("available") once, later, on this thread.
    void checkDependencies(std::function<void(const QString &status)> done);

    // The receiver of links; links waiting for one are handed to it now. An empty handler stops
    // delivery (links wait again).
    void setHandler(std::function<void(const QString &link)> handler);

    // A link from outside (command line, second launch): delivered or kept waiting when it is of
    // the app's scheme, else dropped. Returns whether it was taken.
    bool deliver(const QString &link);

    // Whether an argument looks like a link for this service (the app's scheme).
    static bool isAppLink(const QString &text);

    QStringList waiting() const { return waiting_; }

private:
    std::function<void(const QString &)> handler_;
    QStringList waiting_;
};

} // namespace pavonex::platform
