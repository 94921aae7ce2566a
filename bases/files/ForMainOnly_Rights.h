#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

// The rights file of a data folder: per network user, five rights on the kinds of base of that
// folder. The program's windows honour them; the file-system permissions of the folder remain
// the real boundary.
namespace ForMainOnly {

inline const QString kRightsFileName = QStringLiteral("ZXRIGHTS.RGT");
inline constexpr int kRightsRecordSize = 75;
inline constexpr int kRightsUserWidth = 50;
inline constexpr int kRightWidth = 5;
// The editor writes at most this many users; the look-up reads no further.
inline constexpr int kMaxRightsRecords = 95;

// Positions of the rights in a record, in the order of the file.
enum RightsColumn { RightDiscounts, RightArticles, RightGroups, RightVirtual, RightAdmin, RightsColumns };

struct RightsRecord {
    QString user;                              // trimmed, upper case
    std::array<QString, RightsColumns> rights; // trimmed, upper case
};

// One record of 75 Windows-1252 bytes: the name upper-cased, padded or cut to 50, then each right
// upper-cased and padded or cut to 5, an empty right written as "RW".
QByteArray EncodeRightsRecord(const RightsRecord& record);
// The whole records of `bytes`, at most `maxRecords`; a partial last record is dropped.
std::vector<RightsRecord> DecodeRightsRecords(const QByteArray& bytes, int maxRecords = kMaxRightsRecords);

// The user's right on a kind of base of the folder ("DISCOUNTS", "ARTICLES", "GROUPS", "VIRTUAL"):
// "RW" when the folder is readable and holds no rights file; the first record of
// `NetworkUserName` otherwise; "RO" for a user absent from the file, for another kind, and
// whenever the folder cannot be listed or the file cannot be read.
QString GetDatabaseRights(const QString& folder, const QString& kind);

// Replaces the folder's rights file by these records in one rename, so that a look-up meanwhile
// reads the old file or the new one, never a missing or half-written one; no records deletes the
// file. Raises the file layer's error; on failure the old file stays as it was.
void SaveRightsFile(const QString& folder, const std::vector<RightsRecord>& records);

} // namespace ForMainOnly
