#pragma once

// The report of a completed hub login to the tracking endpoint. The link only says what to
// report; who sends it is plugged in (the tracking client of the account subsystem). Until one
// is plugged in, the report is only logged.

#include <QString>

#include <functional>

namespace pavonex::net {

class SignalRController;

struct TrackingReport
{
    QString app;    // "PAVONEX"
    QString action; // "LOGIN"
    QString uid;    // the user's id in decimal
    qint64 revenue = 0;
    QString did; // the device's unique identifier
    QString campaign;
    QString source;
};

// Started without waiting for it; it may run a routine on the controller's clock scope.
using LoginTracker = std::function<void(SignalRController &controller, const TrackingReport &report)>;

} // namespace pavonex::net
