#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

class QWidget;

// Process-wide values that the system-information routines of Wendrix keep up to date.

// The Windows temporary folder as the system gives it (ending with "\"); refreshed by every call
// of Wendrix::GetSystemDirectory.
inline QString TempFolder;
// True when the Windows major version is 3 or 4; set by every call of Wendrix::GetWindowsFamily.
inline bool WindowsIs3Or4 = false;
// Twips, set by Wendrix::MeasureCaptionAndToolbars.
inline int32_t CaptionHeight = 0;
inline int32_t ToolbarHeight = 0;
inline int32_t ToolbarWidth = 0;

// The general routines that every window of both programs calls. The settings-file routines of
// the module live in WendrixSettings.h.
namespace Wendrix {

// --- Placing windows (twips). The larger of 10 and the centred position; error 6 beyond the
// 16-bit range goes to the caller.
int16_t GetCenteredTop(double areaTop, double areaHeight, double windowHeight);
int16_t GetCenteredLeft(double areaLeft, double areaWidth, double windowWidth);

// Waits while pending events and timers run, without spinning; returns early when the clock
// passes midnight.
void WaitSeconds(float seconds);

template <class T> void SwapValues(T& a, T& b) {
    using std::swap;
    swap(a, b);
}

// --- Paths (Windows paths, "\" separators).
// First ordinary file matching the path or pattern; "" when none, and never a failure.
QString SafeDir(const QString& pathOrPattern);
// Up to and including the last "\"; "" for a blank path or one without "\".
QString GetDirectoryOfPath(const QString& path);
// The trimmed text (at most 128 characters) after the last "\"; "" for a blank path or one
// without "\".
QString GetFileNameOfPath(const QString& path);
// Checks a typed or chosen path and completes it with `extension` (upper case, with its dot);
// shows the invalid-drive warning and answers false when the path's drive cannot be selected.
bool ValidateFilePath(QString& path, const QString& extension);

// --- Numbers.
// Replaces the regional decimal separator by "." in the caller's text, then reads its leading
// number (0 when none).
double LocalTextToDouble(QString& text);
// Rounds with a nudge of 1e-8 away from zero, so exact halves go away from zero; decimals above 7
// count as 7, negative decimals round to tens, hundreds...
double RoundValue(double value, int decimals);
// The same, lowering the caller's count to 7 first.
double RoundValue(double value, int16_t& decimals);
// Spreadsheet column letters: 1 "A", 26 "Z", 27 "AA", 702 "ZZ".
QString GetColumnLetters(int column);
// Level of a 16-character task index (groups before the first "00", 8 when none); a wrong length
// shows two boxes and gives 0.
int16_t GetIndexLevel(const QString& index);

// --- Texts typed by the user, before they are stored.
QString QuotesToApostrophes(const QString& text);
// Changes the caller's value itself and returns it as text (a Null value stays Null and gives "").
QString QuotesToApostrophesVar(QString& text);
QString QuotesToApostrophesVar(QVariant& value);

// --- Long database fields and files.
// Field type codes of the database engine that the copies tell apart.
inline constexpr int16_t kLongBinaryFieldType = 11;
inline constexpr int16_t kMemoFieldType = 12;

// What the copies need of a database field: its type, its stored size (characters of a text memo,
// bytes otherwise), reading a chunk and appending a chunk (the first append after the record is
// opened for editing replaces the previous content, as the database layer does it).
class LongField {
public:
    virtual ~LongField() = default;
    virtual int16_t Type() const = 0;
    virtual int64_t FieldSize() const = 0;
    // A QByteArray, or a QString for a memo that holds text.
    virtual QVariant GetChunk(int64_t offset, int64_t count) const = 0;
    virtual void AppendChunk(const QVariant& data) = 0;
};

// Any field object with those four members (the database layer's field) seen as a LongField.
template <class F> class LongFieldOf final : public LongField {
public:
    explicit LongFieldOf(F& field) : field_(field) {}
    int16_t Type() const override { return static_cast<int16_t>(field_.Type()); }
    int64_t FieldSize() const override { return static_cast<int64_t>(field_.FieldSize()); }
    QVariant GetChunk(int64_t offset, int64_t count) const override { return field_.GetChunk(offset, count); }
    void AppendChunk(const QVariant& data) override {
        if constexpr (std::is_const_v<F>)
            RaiseReadOnly();
        else
            field_.AppendChunk(data);
    }

private:
    [[noreturn]] static void RaiseReadOnly();
    F& field_;
};

// Writes the field into a file (memo in chunks of 32,768, long binary in chunks of 1,048,576);
// an empty field writes nothing and leaves an existing file alone. "" or the failure's description.
QString SaveFieldToFile(const LongField& field, const QString& path);
// Appends a file to the field of a record being edited (long binary in one chunk, memo in chunks of
// 32,768 bytes). "" or the failure's description.
QString LoadFileIntoField(LongField& field, const QString& path);

// A field object with the four members the copies use, such as the database layer's field.
template <class F>
concept ChunkedField =
    !std::derived_from<std::remove_cvref_t<F>, LongField> && requires(const F& field, int64_t n) {
    { field.Type() } -> std::convertible_to<int>;
    { field.FieldSize() } -> std::convertible_to<int64_t>;
    { field.GetChunk(n, n) } -> std::convertible_to<QVariant>;
};

template <ChunkedField F> QString SaveFieldToFile(const F& field, const QString& path) {
    const LongFieldOf<const F> adapter(field);
    return SaveFieldToFile(static_cast<const LongField&>(adapter), path);
}
template <ChunkedField F>
requires(!std::is_const_v<F> && requires(F & field, const QVariant& data) {
    field.AppendChunk(data);
}) QString LoadFileIntoField(F& field, const QString& path) {
    LongFieldOf<F> adapter(field);
    return LoadFileIntoField(static_cast<LongField&>(adapter), path);
}

// --- Drives.
// Free megabytes (1,048,576 bytes) of the drive named by one letter; 0 for any other argument or
// an unusable drive.
int32_t GetDriveFreeMegabytes(const QString& driveLetter);

// --- Keys.
// Keypad key codes turned into what the grids must receive, by the numeric-lock state.
void MapNumPadKey(int& keyCode);
// The keyboard's numeric lock where the platform tells it (X11), else on.
bool NumLockIsOn();
// Forces the state that NumLockIsOn answers (tests, kiosks without a readable keyboard);
// std::nullopt reads the keyboard again.
void SetNumLockOverride(std::optional<bool> state);

// --- Fixed warnings.
void WarnSelectionOverlapsTotals();
void WarnCannotResizeDescription();

// --- System information.
// The system folder with a final "\"; refreshes TempFolder and ends the program at once, after
// its message, when the temporary folder is unusable.
QString GetSystemDirectory();
// "NT" on this platform (the NT family); sets WindowsIs3Or4.
QString GetWindowsFamily();
// Sets CaptionHeight, ToolbarHeight and ToolbarWidth in twips for the given form.
void MeasureCaptionAndToolbars(QWidget* form);

// Ends the program at once: no window closes and nothing is saved. The ending can be replaced
// (tests make it throw, so that the test goes on); an empty handler restores the real ending.
[[noreturn]] void EndProgramAtOnce(int exitCode = 1);
void SetEndProgramHandler(std::function<void(int exitCode)> handler);

template <class F> void LongFieldOf<F>::RaiseReadOnly() {
    throw std::logic_error("a field passed as const cannot receive chunks");
}

} // namespace Wendrix
