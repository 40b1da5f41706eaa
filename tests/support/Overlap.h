#pragma once

// Controls a finger must tell apart: none of the named items may cover part of another. Items
// are found by objectName path ("PlayChessScene/btnDraw"), only where shown; one that is not
// shown is no fault here (the tests that need it say so). overlapFaults() lists each pair that
// overlaps by more than a pixel both ways, with where they are in the window.

#include "support/TextFit.h"
#include "support/ViewWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace pavonex::testsupport {

// The first shown item along a path of objectNames, each found anywhere under the one before.
inline QQuickItem *findShown(QQuickItem *root, const QString &path)
{
    return findPath(root, path, [](QQuickItem *item) { return shownInWindow(item); });
}

inline QStringList overlapFaults(QQuickWindow *window, const QStringList &paths)
{
    QStringList faults;
    QList<QPair<QString, QRectF>> shown;
    for (const QString &path : paths)
        if (QQuickItem *item = findShown(window->contentItem(), path))
            shown.append({path, windowRect(item)});
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRectF common = shown[i].second.intersected(shown[j].second);
            if (common.width() > 1 && common.height() > 1)
                faults << QStringLiteral("%1 and %2 overlap by %3x%4 px")
                              .arg(shown[i].first, shown[j].first)
                              .arg(common.width())
                              .arg(common.height());
        }
    return faults;
}

} // namespace pavonex::testsupport
