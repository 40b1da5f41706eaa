#pragma once

// Secrets handed to clients (hub tokens) and how the server keeps them: only the SHA-256 digest of a
// secret is stored, and lookups compare digests.

#include <QString>

namespace pavonex::server {

// 32 bytes from the system's secure random source, as 64 lower-case hexadecimal digits (safe in a URL
// query without encoding).
QString newSecretToken();

// Lower-case hexadecimal SHA-256 digest of the UTF-8 bytes of a secret.
QString secretDigest(const QString &secret);

} // namespace pavonex::server
