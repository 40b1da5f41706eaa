/*
 * Saves a window's place and size as text in the preferences and brings them back at a later
 * start. restore() collects the usable areas of the screens and applies what place() decides;
 * remember() writes the current geometry. place() works on plain values only, so its decisions
 * need no window. Size and position are decided separately, and either may stay unset, which
 * leaves the window's own value alone.
 */
#include "platform/ui/WindowPlacement.h"

#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWindow>

namespace pavonex::platform {

std::optional<QRect> WindowPlacement::parse(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Spaces around a number are accepted. Negative x and y are too, as on a screen left of
        // the main one; only width and height must be positive.
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

QString WindowPlacement::format(const QRect &geometry)
{
    // Must stay in the order parse() reads: x, y, width, height.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height());
}

WindowPlacement::Placement WindowPlacement::place(const QString &stored, std::optional<QSize> forcedSize,
                                                  QSize least, const QList<QRect> &screens)
{
    Placement placement;
    // Set first, so a forced size holds even when nothing usable is stored.
    placement.size = forcedSize;
    if (stored.isEmpty())
        return placement;
    const std::optional<QRect> remembered = parse(stored);
    if (!remembered) {
        qCWarning(lcApp) << "The remembered window geometry is not x,y,width,height; the default is used";
        return placement;
    }
    QSize most;
    for (const QRect &screen : screens)
        most = most.expandedTo(screen.size());
    QSize size = remembered->size().expandedTo(least);
    // The minimum wins over a smaller screen. With a minimum of 400x300 and one 1920x1080 screen,
    // a stored 3000x200 becomes 3000x300, then 1920x300. Without screens there is no upper limit.
    if (!most.isEmpty())
        size = size.boundedTo(most.expandedTo(least));
    if (size != remembered->size())
        qCWarning(lcApp) << "The remembered window size" << remembered->size() << "is brought to" << size;
    if (!placement.size)
        placement.size = size;
    // Uses the size the window will really get, forced or remembered. At 100,100 with 800x600 the
    // middle is 500,400, and the place is kept only if a screen contains that point.
    const QPoint middle =
        remembered->topLeft() + QPoint(placement.size->width() / 2, placement.size->height() / 2);
    for (const QRect &screen : screens)
        if (screen.contains(middle)) {
            placement.position = remembered->topLeft();
            return placement;
        }
    qCWarning(lcApp) << "No screen shows the remembered window place" << remembered->topLeft()
                     << "; the window opens where the desktop puts it";
    return placement;
}

void WindowPlacement::restore(QWindow *window, const PreferenceStore &store, std::optional<QSize> forcedSize)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const Placement placement = place(store.GetString(kKey), forcedSize, window->minimumSize(), screens);
    if (placement.size)
        window->resize(*placement.size);
    if (placement.position)
        window->setPosition(*placement.position);
}

void WindowPlacement::remember(const QWindow *window, PreferenceStore &store)
{
    const QRect geometry(window->position(), window->size());
    // A window without an area is not saved, as parse() would reject the text and the last good
    // geometry would be lost.
    if (geometry.isEmpty())
        return;
    store.SetString(kKey, format(geometry));
    store.Save();
}

} // namespace pavonex::platform
