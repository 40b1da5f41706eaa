/*
 * Signs dev store purchases with Ed25519 through libsodium and checks the resulting receipts. The
 * signing side derives a key pair from a seed and signs the compact JSON bytes; the checking side
 * decodes those same bytes and verifies them before parsing, so it never has to rebuild the JSON.
 * Each signing, checking or key-making call first asks sodiumReady(). Failures come back as empty
 * results or a ReceiptError.
 */
#include "platform/store/DevReceipt.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

namespace pavonex::store {

namespace {

// Shared by signing and checking. The URL-safe alphabet contains no dot, so the encoded parts
// cannot upset the split at the dots.
constexpr QByteArray::Base64Options kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
const QString kPrefix = QStringLiteral("pvx1");
const QString kStoreName = QStringLiteral("DevStore");

bool sodiumReady()
{
    // sodium_init() returns 1 when the library was already initialized, so only a negative result
    // is a failure. The static keeps the answer after the first call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The count is of decoded bytes, so 32 asks for a text of exactly 64 characters.
std::optional<QByteArray> fromHex(const QString &hex, qsizetype bytes)
{
    if (hex.size() != bytes * 2)
        return std::nullopt;
    for (const QChar c : hex)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

std::optional<QByteArray> fromBase64Url(QStringView text)
{
    // Without the abort option Qt skips foreign characters, and many different texts would decode
    // to the same bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

std::optional<DevStoreKeys> DevStoreKeys::fromSeedHex(const QString &seedHex)
{
    const auto seed = fromHex(seedHex, crypto_sign_SEEDBYTES);
    if (!seed || !sodiumReady())
        return std::nullopt;
    DevStoreKeys keys;
    // libsodium writes into these buffers without knowing their size, so they must have their full
    // length first.
    keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
                             reinterpret_cast<unsigned char *>(keys.secretKey.data()),
                             reinterpret_cast<const unsigned char *>(seed->constData()));
    return keys;
}

std::optional<QByteArray> devStorePublicKeyFromHex(const QString &hex)
{
    return fromHex(hex, crypto_sign_PUBLICKEYBYTES);
}

// Returns an empty string when libsodium is not ready or the secret key has the wrong size.
QString signDevReceipt(const DevPurchase &purchase, const DevStoreKeys &keys)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("Store"), kStoreName);
    payload.insert(QStringLiteral("ProductId"), purchase.productId);
    payload.insert(QStringLiteral("PurchaseId"), purchase.purchaseId);
    payload.insert(QStringLiteral("PurchasedAt"), purchase.purchasedAt);
    // The signature covers exactly these bytes, and the same bytes go into the receipt.
    // Serializing the payload a second time would risk a mismatch.
    const QByteArray bytes = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    QByteArray signature(crypto_sign_BYTES, '\0');
    if (!sodiumReady() || keys.secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(bytes.constData()),
                         std::size_t(bytes.size()),
                         reinterpret_cast<const unsigned char *>(keys.secretKey.constData()));
    return kPrefix + u'.' + QString::fromLatin1(bytes.toBase64(kBase64)) + u'.' +
           QString::fromLatin1(signature.toBase64(kBase64));
}

VerifiedReceipt verifyDevReceipt(const QString &receipt, const QByteArray &publicKey)
{
    VerifiedReceipt result;
    // A new result says None, so it is set to a refusal first; each early return then refuses, and
    // only the end of the function restores None.
    result.error = ReceiptError::Malformed;
    const QStringList parts = receipt.split(u'.');
    // A public key of the wrong size and a failed libsodium start are reported as Malformed too.
    if (parts.size() != 3 || parts[0] != kPrefix || publicKey.size() != crypto_sign_PUBLICKEYBYTES ||
        !sodiumReady())
        return result;
    const auto payload = fromBase64Url(parts[1]);
    const auto signature = fromBase64Url(parts[2]);
    // The verify call takes no signature length and reads a fixed number of bytes, so the size
    // must be checked here.
    if (!payload || !signature || payload->isEmpty() || signature->size() != crypto_sign_BYTES)
        return result;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature->constData()),
                                    reinterpret_cast<const unsigned char *>(payload->constData()),
                                    std::size_t(payload->size()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0) {
        result.error = ReceiptError::BadSignature;
        return result;
    }
    // Signed by the store: a payload that still does not read is the store's fault, not a forgery.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return result;
    const QJsonObject object = document.object();
    // A missing field or one that is not a string reads as empty, which the tests below refuse for
    // all but PurchasedAt.
    const auto text = [&](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    if (text("Store") != kStoreName)
        return result;
    DevPurchase purchase{text("ProductId"), text("PurchaseId"), text("PurchasedAt")};
    if (purchase.productId.isEmpty() || purchase.purchaseId.isEmpty() || purchase.purchaseId.size() > 128)
        return result;
    result.error = ReceiptError::None;
    result.purchase = std::move(purchase);
    return result;
}

} // namespace pavonex::store
