#pragma once
#include <QString>

// The two passwords of a quotation (the file's and the environment's) are never stored in clear:
// the save keeps a salted one-way digest of the password, trimmed and in upper case, as a text
// that begins with kQuotationPasswordMarker and is longer than any typed password (at most 15
// characters). Files of older versions hold the plain text, which is still accepted.
namespace ForMainOnly {

inline constexpr int QuotationPasswordLength = 15;
inline const QString kQuotationPasswordMarker = QStringLiteral("PBKDF2-SHA256$");

bool IsProtectedQuotationPassword(const QString& stored);
// The stored form of a password: empty for no password, a protected value unchanged, else a new
// digest with a fresh random salt.
QString ProtectQuotationPassword(const QString& password);
// The comparison every password prompt uses: without regard to case or surrounding blanks,
// against a protected value or a plain value of an older file. An empty stored value matches
// only an empty (or blank) typed text.
bool QuotationPasswordMatches(const QString& stored, const QString& typed);

} // namespace ForMainOnly
