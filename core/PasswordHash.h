#pragma once

#include <QString>

// Passwords are kept only as Argon2id hashes (libsodium's crypto_pwhash_str format).
namespace vireo {

QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);

} // namespace vireo
