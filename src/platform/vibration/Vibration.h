#pragma once

// Handset vibration. The match screen vibrates once at the start of a game and once per turn
// when the local player's time runs low. Phones buzz; the desktop has no motor, so its stand-in
// writes a log line and reports the buzz, which the window shows as a short shake of its content.
// Tests install a recording fake through setInstance.

#include <QObject>

namespace pavonex::platform {

class Vibration : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Vibration() override = default;

    // The vibration the program uses: the installed one, else the desktop stand-in.
    static Vibration &instance();
    // Installs another (nullptr: back to the desktop stand-in). Not owned.
    static void setInstance(Vibration *vibration);

    // One short buzz of the handset.
    virtual void Vibrate();

signals:
    // Every buzz, for views that show it (the desktop shake).
    void vibrated();
};

} // namespace pavonex::platform
