/*
 * Gathers small helpers for window placing, timed waits, paths, rounding, spreadsheet columns,
 * task indexes, quotes and keypad keys. They keep no state of their own, but reading a number and
 * mapping a key both depend on the global DecimalSeparator. Several write their result back into
 * the argument, so a caller that needs the former value must copy it first.
 */
#include "core/Wendrix.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"

#include <QTime>
#include <cmath>

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace Wendrix {

namespace {

const QString kBackslash = QStringLiteral("\\");
const QString kCR = QStringLiteral("\r");

// An area of 1000 from 0 and a size of 400 give 500 - 200 = 300; a size of 990 would give 5 and is
// raised to 10, the least result.
int16_t Centered(double start, double area, double size) {
    const int16_t middle = basic::CInt(start + area / 2);
    const int16_t result = basic::CInt(double(middle) - size / 2);
    return result <= 9 ? int16_t(10) : result;
}

constexpr int64_t kMillisecondsPerDay = 86400000;

int64_t MillisecondsOfDay() {
    return basic::Clock::Current().Now().time().msecsSinceStartOfDay();
}

// Moves a value away from zero so that one stored just under a half rounds like the half: 1.005 is
// held as 1.00499..., and becomes 1.00500001, which gives 1.01 at two decimals.
double Nudged(double value) {
    return value >= 0 ? value + 1e-8 : value - 1e-8;
}

} // namespace

int16_t GetCenteredTop(double areaTop, double areaHeight, double windowHeight) {
    return Centered(areaTop, areaHeight, windowHeight);
}

int16_t GetCenteredLeft(double areaLeft, double areaWidth, double windowWidth) {
    return Centered(areaLeft, areaWidth, windowWidth);
}

void WaitSeconds(float seconds, bool exceptUserInput) {
    // Written as a negation so that a NaN is turned away too.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    // The clock counts whole milliseconds: the end is taken to the nearest one.
    const int64_t start = MillisecondsOfDay();
    // The end may lie past midnight: one second before it, a wait of 3 seconds ends at 86402000,
    // which the clock never shows. The first step is then 1000 ms, and the wait ends there because
    // the clock has started again from 0.
    const int64_t end = start + std::llround(double(seconds) * 1000.0);
    for (;;) {
        const int64_t now = MillisecondsOfDay();
        // Earlier than the start means the clock passed midnight: the wait never hangs across it.
        if (now >= end || now < start)
            return;
        // Time passes in steps that stop at the end and at midnight, so both are seen when they come.
        const int64_t step = std::min(end - now, kMillisecondsPerDay - now);
        ui::LetTimePass(int(std::max<int64_t>(1, step)), exceptUserInput);
    }
}

// An error, such as a drive that cannot be read, looks the same as no match: "".
QString SafeDir(const QString& pathOrPattern) {
    try {
        return fs::Dir(pathOrPattern);
    } catch (...) {
        return {};
    }
}

// The last backslash is kept: "C:\A\b.txt" gives "C:\A\". Without a backslash the result is "".
QString GetDirectoryOfPath(const QString& path) {
    if (basic::Trim(path).isEmpty())
        return {};
    const int last = basic::InStrRev(path, kBackslash);
    return last > 0 ? basic::Left(path, last) : QString();
}

QString GetFileNameOfPath(const QString& path) {
    if (basic::Trim(path).isEmpty())
        return {};
    const int last = basic::InStrRev(path, kBackslash);
    return last > 0 ? basic::Trim(basic::Mid(path, last + 1, 128)) : QString();
}

// The path is rewritten only on success; when false comes back it is as the caller gave it. A
// folder that starts with a backslash, as a network path does, skips the drive test.
bool ValidateFilePath(QString& path, const QString& extension) {
    if (basic::Trim(path).isEmpty())
        return false;
    const int last = basic::InStrRev(path, kBackslash);
    QString folder;
    QString name;
    if (last > 0) {
        folder = basic::Trim(basic::Left(path, last - 1));
        name = basic::Left(basic::Trim(basic::Mid(path, last + 1)), 255);
        if (!folder.startsWith(kBackslash) && !folder.isEmpty()) {
            // Selecting the drive is the test; the program's current drive is put back after it.
            QString previousDrive;
            try {
                previousDrive = basic::Left(fs::CurDir(), 1);
            } catch (...) {
            }
            bool usable = true;
            try {
                fs::ChDrive(basic::Left(folder, 1));
            } catch (...) {
                usable = false;
            }
            // Put back before the message opens, whether or not the test passed. A failure here is
            // ignored, as it says nothing about the tested path.
            try {
                if (!previousDrive.isEmpty())
                    fs::ChDrive(previousDrive);
            } catch (...) {
            }
            if (!usable) {
                ui::MsgBox(TranslateText(QStringLiteral("Le chemin spécifié ")) + basic::UCase(folder) +
                               TranslateText(QStringLiteral("\\ est invalide, n'existe pas ou encore il "
                                                            "s'agit d'un chemin réseau sans lettre "
                                                            "d'unité !")) +
                               kCR + kCR +
                               TranslateText(QStringLiteral("Connectez une unité pour accèder à un "
                                                            "chemin réseau !")),
                           ui::vbExclamation, QString());
                return false;
            }
        }
        folder += kBackslash;
    }
    if (basic::Len(name) > 4 && basic::UCase(basic::Right(name, 4)) != extension)
        name += extension;
    path = folder + name;
    return true;
}

// Val takes only a point as the decimal sign: with a comma as separator "12,5" becomes "12.5", in
// the caller's text as well.
double LocalTextToDouble(QString& text) {
    if (DecimalSeparator != QLatin1String(".") && !DecimalSeparator.isEmpty())
        text.replace(DecimalSeparator, QStringLiteral("."));
    return basic::Val(text);
}

double RoundValue(double value, int decimals) {
    // At eight decimals the nudge of 1e-8 would itself be a whole unit of the last digit.
    if (decimals > 7)
        decimals = 7;
    if (decimals >= 0)
        return basic::Round(Nudged(value), decimals);
    // Negative decimals round to tens, hundreds and so on: 1250 at -2 gives p = 100, 12.5 nudged
    // and rounded to 13, then 1300.
    const double p = std::pow(10.0, -decimals);
    return basic::Round(Nudged(value / p), 0) * p;
}

double RoundValue(double value, int16_t& decimals) {
    if (decimals > 7)
        decimals = 7;
    // The cast picks the overload above; passing decimals as it is would call this one again
    // without end.
    return RoundValue(value, int(decimals));
}

// Columns count from 1: 26 gives k = 0 and "Z", 27 gives k = 1 and "AA", 52 still k = 1 and "AZ".
// Two letters reach as far as 702, "ZZ".
QString GetColumnLetters(int column) {
    // 26.0001 rather than 26, so that every multiple of 26 ends in "Z".
    const int k = int(std::floor(column / 26.0001));
    const QString first = k == 0 ? QString() : basic::Chr(64 + k);
    return first + basic::Chr(64 + column - 26 * k);
}

// The index is eight pairs of characters and the first "00" pair ends it: "0102030000000000" is
// level 3.
int16_t GetIndexLevel(const QString& index) {
    if (basic::Len(index) != 16) {
        ui::MsgBox(TranslateText(QStringLiteral("Wrong index length WARNING")));
        ui::MsgBox(index);
        return 0;
    }
    for (int16_t group = 1; group <= 8; ++group) {
        if (basic::Mid(index, 2 * group - 1, 2) == KeepLiteral(QStringLiteral("00")))
            return int16_t(group - 1);
    }
    return 8;
}

QString QuotesToApostrophes(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('"'), QLatin1Char('\''));
    return result;
}

QString QuotesToApostrophesVar(QString& text) {
    text = QuotesToApostrophes(text);
    return text;
}

// Null stays Null and gives ""; another value is replaced by its text, even if it was a number.
QString QuotesToApostrophesVar(QVariant& value) {
    if (basic::IsNull(value))
        return {};
    const QString text = QuotesToApostrophes(basic::CStr(value));
    value = text;
    return text;
}

int32_t GetDriveFreeMegabytes(const QString& driveLetter) {
    if (basic::Len(driveLetter) != 1)
        return 0;
    const int64_t bytes = fs::FreeBytes(driveLetter.at(0).toUpper());
    return basic::CLng(double(bytes) / 1048576.0);
}

// Codes 96 to 105 less 48 are the characters '0' to '9', so 101 becomes '5'; with NumLock off they
// stay as they are. Both 188 and 190 give the local separator.
void MapNumPadKey(int& keyCode) {
    const QString separator = DecimalSeparator.isEmpty() ? QStringLiteral(".") : DecimalSeparator;
    const int separatorCode = basic::Asc(separator);
    const bool numLock = NumLockIsOn();
    switch (keyCode) {
    case 106:
        keyCode = '*';
        return;
    case 107:
        keyCode = '+';
        return;
    case 109:
        keyCode = '-';
        return;
    case 111:
        keyCode = '/';
        return;
    case 110:
        keyCode = numLock ? separatorCode : 9;
        return;
    case 188:
    case 190:
        keyCode = separatorCode;
        return;
    default:
        if (numLock && keyCode >= 96 && keyCode <= 105)
            keyCode -= 48;
        return;
    }
}

// This only tells the user; stopping the operation is left to the caller.
void WarnSelectionOverlapsTotals() {
    ui::MsgBox(
        TranslateText(
            QStringLiteral("La sélection chevauche la zone du total général ou l'entête d'options !")) +
            kCR + kCR +
            TranslateText(QStringLiteral("L'opération est impossible. Faites une autre sélection SVP.")),
        ui::vbExclamation, QString());
}

void WarnCannotResizeDescription() {
    ui::MsgBox(TranslateText(QStringLiteral("Le changement de taille de la description est impossible. "
                                            "Assurez vous que la base n'est pas protégée en écriture SVP.")),
               ui::vbCritical, QString());
}

} // namespace Wendrix
