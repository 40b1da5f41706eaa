#pragma once

// Receipts of the desktop dev store: what the store signs when it delivers a purchase, and how the
// game server checks it.
//
// A receipt is the text "pvx1." + base64url(payload) + "." + base64url(signature), the payload being
// the JSON object {"Store":"DevStore","ProductId":ID,"PurchaseId":ID,"PurchasedAt":ISO-8601} and the
// signature the Ed25519 detached signature of the payload bytes. The signing key is a setting of the
// client (its 32-byte seed in hexadecimal); the server holds the matching public key. Keys never reach
// a log: only their public half is ever printed.

#include <QByteArray>
#include <QString>

#include <optional>

namespace pavonex::store {

struct DevPurchase
{
    QString productId;  // the store's product id
    QString purchaseId; // unique per purchase
    QString purchasedAt;
};

// An Ed25519 key pair made from a 32-byte seed given as 64 hexadecimal digits; no value for a seed
// that is not such a text.
struct DevStoreKeys
{
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes (seed and public key), as libsodium keeps it
    static std::optional<DevStoreKeys> fromSeedHex(const QString &seedHex);
};

// The receipt of a purchase signed with the key pair.
QString signDevReceipt(const DevPurchase &purchase, const DevStoreKeys &keys);

// Why a receipt is refused.
enum class ReceiptError {
    None,
    Malformed, // not three parts, not base64url, wrong sizes, payload not the expected object
    BadSignature,
};

struct VerifiedReceipt
{
    ReceiptError error = ReceiptError::None;
    DevPurchase purchase; // set when error is None
};

// Checks the signature with a 32-byte public key, then reads the payload.
VerifiedReceipt verifyDevReceipt(const QString &receipt, const QByteArray &publicKey);

// A public key from 64 hexadecimal digits (no value otherwise).
std::optional<QByteArray> devStorePublicKeyFromHex(const QString &hex);

// The seed of the dev store key that the client's settings and the server's public key default to. A
// development key only: it signs receipts for gems of the local server and nothing else.
inline constexpr const char *kDefaultDevStoreSeedHex =
    "6b1f0c3e9a5d4f27b8e2c1d09a7f6e5d4c3b2a1908f7e6d5c4b3a29180f7e6d5";

} // namespace pavonex::store
