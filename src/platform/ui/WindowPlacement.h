#pragma once

// The window's size and place on the desktop, kept across runs in the preference store under
// "WindowGeometry" as "x,y,width,height" in screen pixels. A size given for this run (--size)
// takes the place of the remembered one. What was stored is checked before it is used: a text
// that does not read as four numbers, a size under the window's least or over the screens', or a
// place no screen shows any more is dropped with a log line, and the window keeps its default.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWindow;

namespace pavonex::platform {

class PreferenceStore;

class WindowPlacement
{
public:
    static inline const QString kKey = QStringLiteral("WindowGeometry");

    // "x,y,width,height", or nothing when the text is not four integers with a positive size.
    static std::optional<QRect> parse(const QString &text);
    static QString format(const QRect &geometry);

    // Where the window goes given what was stored: the remembered geometry with its size raised
    // to the window's least and lowered to what the screens hold; its place only when some screen
    // (of `screens`) shows the window's middle. `forcedSize` replaces the size.
    struct Placement
    {
        std::optional<QSize> size;
        std::optional<QPoint> position;
    };
    static Placement place(const QString &stored, std::optional<QSize> forcedSize, QSize least,
                           const QList<QRect> &screens);

    // Applies the stored geometry (or forcedSize) to the window.
    static void restore(QWindow *window, const PreferenceStore &store, std::optional<QSize> forcedSize);
    // Stores the window's geometry now.
    static void remember(const QWindow *window, PreferenceStore &store);
};

} // namespace pavonex::platform
