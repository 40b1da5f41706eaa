/*
 * Reduces a display name to a search key by splitting off its accents, dropping them and folding
 * case last, so "Đặng" becomes "dang".
 */
#include "server/social/NameFolding.h"

namespace pavonex::server {

QString foldName(const QString &name)
{
    // Decomposition must come first: a precomposed accented letter carries no separate mark for
    // the loop to drop.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        // The Vietnamese d with stroke has no decomposition of its own.
        if (c == QChar(0x0111) || c == QChar(0x0110)) {
            folded.append(QLatin1Char('d'));
            continue;
        }
        folded.append(c);
    }
    return folded.toCaseFolded();
}

} // namespace pavonex::server
