#pragma once

// Every text a window shows, read the way a user reads it: no text cut with "…" or clipped at
// its box, no line broken inside a word or inside one of the game's fixed names ("CỜ TƯỚNG",
// "HUY CHƯƠNG", a rank title), no short label of three words or fewer spread over lines, and no
// character the interface's font has no glyph for (drawn as an empty box). textFaults() lists
// what it finds, one line per fault, naming the text's objectName path. Sizes are in the canvas
// units the views are drawn in; below leastPixelSize a text is too small to read, and so is a text
// drawn under leastWindowPixels pixels of the window, whatever the canvas's scale.

#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <functional>

namespace pavonex::testsupport {

// The names that are one word to a reader.
inline const QStringList &fixedNames()
{
    static const QStringList names{"CỜ TƯỚNG",  "CỜ ÚP",   "HUY CHƯƠNG", "KIM NGUYÊN BẢO", "TÂN BINH",
                                   "PHỔ THÔNG", "CAO THỦ", "TINH ANH",   "ĐẠI SƯ"};
    return names;
}

inline QString itemPath(const QQuickItem *item)
{
    QStringList parts;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty())
            parts.prepend(at->objectName());
    return parts.join('/');
}

inline bool shownInWindow(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() <= 0.01)
            return false;
    return true;
}

// The starts of the lines Qt lays the text out in at this width (the same layout the Text item
// draws).
inline QList<int> lineStarts(const QString &text, const QFont &font, qreal width, int wrapMode)
{
    QList<int> starts;
    QString laid = text;
    laid.replace('\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapMode(wrapMode));
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

// The window pixels one unit of the item's font is drawn at (the canvas's scale and every scale
// of the items above it).
inline qreal windowPixelsPerUnit(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, 0, 100)).height() / 100;
}

inline QStringList textFaults(QQuickWindow *window, int leastPixelSize = 30, qreal leastWindowPixels = 12)
{
    QStringList faults;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *at) {
        for (QQuickItem *child : at->childItems())
            visit(child);
        if (!at->inherits("QQuickText") || !shownInWindow(at))
            return;
        const QString text = at->property("text").toString();
        if (text.trimmed().isEmpty() || at->property("textFormat").toInt() == 1 /* RichText */)
            return;
        const QFont font = at->property("font").value<QFont>();
        const QString where = QStringLiteral("%1 \"%2\"").arg(itemPath(at), text);
        // Missing glyphs: the font itself must have each character.
        const QRawFont raw = QRawFont::fromFont(font);
        for (const QChar c : text) {
            if (c.isSpace() || c.category() == QChar::Other_Control || c.isSurrogate())
                continue;
            if (!raw.supportsCharacter(c)) {
                faults
                    << QStringLiteral("%1: no glyph for U+%2").arg(where).arg(c.unicode(), 4, 16, QChar('0'));
                break;
            }
        }
        for (int i = 0; i + 1 < text.size(); ++i)
            if (text.at(i).isHighSurrogate() &&
                !raw.supportsCharacter(QChar::surrogateToUcs4(text[i], text[i + 1])))
                faults << QStringLiteral("%1: no glyph for U+%2")
                              .arg(where)
                              .arg(QChar::surrogateToUcs4(text[i], text[i + 1]), 5, 16, QChar('0'));
        // Smaller than the type scale's least size is too small to read on a phone.
        if (font.pixelSize() > 0 && font.pixelSize() < leastPixelSize)
            faults << QStringLiteral("%1: %2 units high").arg(where).arg(font.pixelSize());
        const qreal drawnPixels = font.pixelSize() * windowPixelsPerUnit(at);
        if (font.pixelSize() > 0 && drawnPixels < leastWindowPixels - 0.01)
            faults << QStringLiteral("%1: %2 window pixels high").arg(where).arg(drawnPixels, 0, 'f', 1);
        if (at->property("truncated").toBool()) {
            faults << where + ": cut short";
            return;
        }
        const int wrapMode = at->property("wrapMode").toInt();
        const qreal width = at->width();
        const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
        // Drawn past the window or past a box that clips it: partly hidden.
        const qreal drawn = std::min<qreal>(width, at->property("contentWidth").toReal());
        const qreal left = at->property("horizontalAlignment").toInt() == Qt::AlignRight ? width - drawn
                           : at->property("horizontalAlignment").toInt() == Qt::AlignHCenter
                               ? (width - drawn) / 2
                               : 0;
        const QRectF box = at->mapRectToScene(QRectF(left, 0, std::max<qreal>(drawn, 1), at->height()));
        QRectF bounds(QPointF(0, 0), QSizeF(window->size()));
        bool clipped = false;
        QRectF clipBounds;
        for (const QQuickItem *up = at->parentItem(); up; up = up->parentItem())
            if (up->clip()) {
                const QRectF rect = up->mapRectToScene(up->boundingRect());
                clipBounds = clipped ? clipBounds & rect : rect;
                clipped = true;
            }
        if (clipped)
            bounds &= clipBounds;
        // A text that a clipping box (a list, a strip) has scrolled wholly out of sight is not
        // shown at all: it is read when scrolled to, not cut.
        if (clipped && !box.intersects(clipBounds))
            return;
        if (box.left() < bounds.left() - 1 || box.right() > bounds.right() + 1) {
            faults << where + ": drawn past its box's edge";
            return;
        }
        // A text that shrinks to fit its box is drawn smaller than its font says.
        const bool fitted = at->property("fontSizeMode").toInt() != 0;
        if (wrapMode == QTextOption::NoWrap) {
            if (fitted)
                return;
            if (natural > width + 1.5 && !text.contains('\n'))
                faults << QStringLiteral("%1: %2 wide in a box of %3").arg(where).arg(natural).arg(width);
            return;
        }
        const QList<int> starts = lineStarts(text, font, width, wrapMode);
        if (starts.size() < 2)
            return;
        if (text.split(' ', Qt::SkipEmptyParts).size() <= 3 && !text.contains('\n')) {
            faults << where + ": a short label spread over lines";
            return;
        }
        for (int s = 1; s < starts.size(); ++s) {
            const int at = starts[s];
            const QChar before = text.at(at - 1);
            if (!before.isSpace() && before != '-' && before != '/') {
                faults << where + ": a line breaks inside a word";
                break;
            }
            bool splitName = false;
            for (const QString &name : fixedNames())
                for (int from = text.indexOf(name); from >= 0; from = text.indexOf(name, from + 1))
                    splitName |= at > from && at < from + name.size();
            if (splitName) {
                faults << where + ": a line breaks inside a name";
                break;
            }
        }
    };
    visit(window->contentItem());
    return faults;
}

} // namespace pavonex::testsupport
