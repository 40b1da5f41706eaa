/*
 * Makes random secrets and the digests they are looked up by.
 */
#include "server/game/Tokens.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace pavonex::server {

QString newSecretToken()
{
    // 8 words of 4 bytes give 32 bytes, hence 64 digits.
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toHex());
}

QString secretDigest(const QString &secret)
{
    // The same secret gives the same digest each time, which lookups by equality rely on.
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace pavonex::server
