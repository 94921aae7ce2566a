#pragma once
#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace basic {

// The one error type of the whole program: the number the original's runtime or engine used and a
// description. Callers branch on Number(); messages show Description().
class Error : public std::exception {
public:
    // An empty description takes the standard French text of the number.
    explicit Error(int32_t number, const QString& description = {});

    int32_t Number() const noexcept { return number_; }
    const QString& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // Standard description of a runtime, file or engine error number; "Erreur définie par
    // l'application ou par l'objet" for numbers without one.
    static QString DescriptionOf(int32_t number);

private:
    int32_t number_;
    QString description_;
    std::string what_;
};

[[noreturn]] void Raise(int32_t number, const QString& description = {});

// Error numbers used across the layers.
namespace err {
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t BadFileNameOrNumber = 52;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t BadFileMode = 54;
inline constexpr int32_t FileAlreadyOpen = 55;
inline constexpr int32_t DeviceIOError = 57;
inline constexpr int32_t FileAlreadyExists = 58;
inline constexpr int32_t DiskFull = 61;
inline constexpr int32_t InputPastEndOfFile = 62;
inline constexpr int32_t TooManyFiles = 67;
inline constexpr int32_t DeviceUnavailable = 68;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t DiskNotReady = 71;
inline constexpr int32_t RenameAcrossDrives = 74;
inline constexpr int32_t PathFileAccessError = 75;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t BadRecordLength = 59;
inline constexpr int32_t BadRecordNumber = 63;
inline constexpr int32_t BadFileName = 64;
inline constexpr int32_t ObjectNotSet = 91;
inline constexpr int32_t InvalidPatternString = 93;
inline constexpr int32_t InvalidUseOfNull = 94;
inline constexpr int32_t InvalidPropertyValue = 380;
inline constexpr int32_t CancelChosen = 32755;
} // namespace err

} // namespace basic
