#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <utility>

// The general routines that every window of both programs calls. The module's other topics have
// their own headers: Wendrix_Settings.h, Wendrix_System.h, Wendrix_Fields.h, Wendrix_Documents.h
// and Wendrix_Management.h.
namespace Wendrix {

// --- Placing windows (twips). The larger of 10 and the centred position; error 6 beyond the
// 16-bit range goes to the caller.
int16_t GetCenteredTop(double areaTop, double areaHeight, double windowHeight);
int16_t GetCenteredLeft(double areaLeft, double areaWidth, double windowWidth);

// Waits while pending events and timers run, without spinning; returns early when the clock
// passes midnight. With exceptUserInput the user's keys and clicks wait until it ends.
void WaitSeconds(float seconds, bool exceptUserInput = false);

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

// --- Drives.
// Free megabytes (1,048,576 bytes) of the drive named by one letter; 0 for any other argument or
// an unusable drive.
int32_t GetDriveFreeMegabytes(const QString& driveLetter);

// --- Keys.
// Keypad key codes turned into what the grids must receive, by the numeric-lock state.
void MapNumPadKey(int& keyCode);

// --- Fixed warnings.
void WarnSelectionOverlapsTotals();
void WarnCannotResizeDescription();

} // namespace Wendrix
