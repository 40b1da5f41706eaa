#pragma once

// Drives the frame clock from a Quick window's frames: each frame ticks the clock by the real
// time since the last, and the driver asks the window for the next frame only while something on
// the clock needs every frame; otherwise nothing is drawn and no CPU is spent until a wait ends
// or something is scheduled.

#include "platform/clock/FrameDriver.h"

#include <QQuickWindow>

#include <memory>

namespace pavonex::app {

inline std::unique_ptr<platform::FrameDriver>
driveClockFromWindow(QQuickWindow *window, platform::FrameClock &clock,
                     platform::FrameDriver::RealTime realTime = {})
{
    auto driver = std::make_unique<platform::FrameDriver>(
        clock, [window] { window->update(); }, std::move(realTime));
    QObject::connect(window, &QQuickWindow::afterAnimating, driver.get(), &platform::FrameDriver::frame);
    return driver;
}

} // namespace pavonex::app
