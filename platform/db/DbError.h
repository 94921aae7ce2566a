#pragma once
#include "platform/basic/Error.h"

#include <QString>
#include <cstdint>

// Failures of the database layer: the numbers the callers branch on, with the engine's French
// descriptions, plus what the layer knew when it failed (SQLite result codes, errno, the object).
namespace db {

namespace err {
inline constexpr int32_t InvalidArgument = 3001;
inline constexpr int32_t TooManyTransactions = 3003;
inline constexpr int32_t TableExists = 3010;
inline constexpr int32_t UpdateWithoutEdit = 3020;
inline constexpr int32_t NoCurrentRecord = 3021;
inline constexpr int32_t DuplicateKey = 3022;
inline constexpr int32_t FileNotFound = 3024;
inline constexpr int32_t DiskFull = 3026;
inline constexpr int32_t ReadOnly = 3027;
inline constexpr int32_t NoTransaction = 3034;
inline constexpr int32_t OutOfResources = 3035;
inline constexpr int32_t DiskOrNetwork = 3043;
inline constexpr int32_t InvalidPath = 3044;
inline constexpr int32_t FileInUse = 3045;
inline constexpr int32_t Corrupt = 3049;
inline constexpr int32_t CannotLock = 3050;
inline constexpr int32_t CannotOpenForWriting = 3051;
inline constexpr int32_t NullInIndex = 3058;
inline constexpr int32_t Cancelled = 3059;
inline constexpr int32_t NoSuchTable = 3078;
inline constexpr int32_t UnknownInsertField = 3127;
inline constexpr int32_t InvalidBookmark = 3159;
inline constexpr int32_t FieldTooSmall = 3163;
inline constexpr int32_t RecordDeleted = 3167;
inline constexpr int32_t DatabaseExists = 3204;
inline constexpr int32_t Locked = 3218;
inline constexpr int32_t NotAllowedForType = 3251;
inline constexpr int32_t LockedByUser = 3260;
inline constexpr int32_t ItemNotFound = 3265;
inline constexpr int32_t FieldInIndex = 3280;
inline constexpr int32_t RequiredNull = 3314;
inline constexpr int32_t ZeroLength = 3315;
inline constexpr int32_t NotADatabase = 3343;
inline constexpr int32_t NumericOverflow = 3349;
inline constexpr int32_t OpenedByOtherUser = 3356;
inline constexpr int32_t IndexExists = 3375;
inline constexpr int32_t ObjectClosed = 3420;
inline constexpr int32_t ConversionError = 3421;
inline constexpr int32_t NotAnIndex = 3800;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t InvalidUseOfNull = 94;
} // namespace err

// Sub-reasons that a caller may test besides the number.
inline const QString kLegacyEngineFile = QStringLiteral("legacy Jet file");
inline const QString kFileMoved = QStringLiteral("file moved");
inline const QString kLockLost = QStringLiteral("lock lost");

struct ErrorDetail {
    QString object;     // file, table, field or index concerned ("|" of the description)
    QString machine;    // "|1": holder's machine, or the table when two names are shown
    QString user;       // "|2": holder's user, or the index
    int sqliteCode = 0; // primary SQLite result code
    int extendedCode = 0;
    int sysErrno = 0;
    QString subReason;
};

class Error : public basic::Error {
public:
    Error(int32_t number, ErrorDetail detail);
    explicit Error(int32_t number, const QString& object = {});

    const QString& Object() const noexcept { return detail_.object; }
    int SqliteCode() const noexcept { return detail_.sqliteCode; }
    int ExtendedCode() const noexcept { return detail_.extendedCode; }
    int SysErrno() const noexcept { return detail_.sysErrno; }
    const QString& SubReason() const noexcept { return detail_.subReason; }

    // The same failure naming `object` in its place: a file named by the caller's own path rather
    // than the native one the layer opened.
    Error WithObject(const QString& object) const;

    // The engine's description of `number` with its placeholders filled.
    static QString DescriptionOf(int32_t number, const ErrorDetail& detail = {});

private:
    ErrorDetail detail_;
};

[[noreturn]] void Raise(int32_t number, const QString& object = {});
[[noreturn]] void Raise(int32_t number, ErrorDetail detail);

} // namespace db
