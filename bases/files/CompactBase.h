#pragma once
#include <QString>
#include <cstdint>
#include <functional>

namespace basic {
class Error;
}

// The compaction of an article or group base from its window, in the steps both windows share:
// the base is rewritten by the engine into a copy beside it without its free space, the copy is
// checked against the base, and the two swap names, the old file staying under a dated name
// until the user says whether to keep it. Whatever fails, the base's name keeps a whole base: the
// old file is renamed only once its copy is known to be good, and the rename is undone when the
// copy cannot take the name.
namespace CompactBase {

// The copy's name in the base's folder: "Last compacted.zxb" for article bases (virtual ones
// too), "Last compacted.grp" for group bases.
QString CopyPath(const QString& basePath, bool groupBase);
// "Ancienne version de " + the file name + " avant optimisation du " + the clock's date and time
// as "dd.mm.yyyy hh.nn.ss" + "." + the extension as the name has it ("grp" for a group base).
QString DatedName(const QString& fileName, bool groupBase);
// The size of the file in bytes, 0 when it cannot be read.
int64_t FileSize(const QString& path);
// (old - new) / old in percent; 0 for an old size of 0.
double Reduction(int64_t oldSize, int64_t newSize);

// The messages the compaction reports in its error form.
QString ExclusiveOpenMessage();
QString FailedMessage();
// The error form: the message, an empty line, "Erreur N°: " and the engine's error number on six
// digits, and on the last line the engine's text; error icon, empty title.
void ShowErrorForm(const QString& message, const basic::Error& error);

// Raises 3045 when anything still has the file open once the caller has closed its own
// connections: another window of the program, another program, a holder of a file lock. On this
// system a file in use can be renamed away, so the exclusive opening alone does not protect it.
void RefuseWhenInUse(const QString& path);

enum class Outcome {
    // The base's name holds the compacted copy, the old file the dated name.
    Compacted,
    // The base is as it was (the failure was reported).
    Unchanged,
    // The old base is only under its dated name (reported): its window must close.
    BaseLost,
};
struct Result {
    Outcome outcome = Outcome::Unchanged;
    QString datedName; // file name without folder
    int64_t newSize = 0;
};

// What the copy must hold besides the base's tables, indexes and row counts: `table` with
// `rows` rows (the articles of the base less its doubles). An empty table name checks nothing more.
struct Expected {
    QString table;
    int64_t rows = -1;
};

// The steps once the caller has closed the base: a left-over copy deleted, the base compacted into
// the copy in the engine's 3.0 format, the copy verified, then the two renames. Each failure is
// reported as the compaction reports it.
Result Compact(const QString& basePath, bool groupBase, const Expected& expected = {});

// After a success: the question "Conserver la sauvegarde ?" on `firstLine`, the name of the
// old file and "Désirez-vous le conserver ?"; No deletes the old file (errors ignored).
void AskToKeepOldFile(const QString& basePath, const QString& firstLine, const Result& result);

// For the tests: runs once the engine has written the copy (CopyWritten, from the base to the
// copy) and before each rename (Rename, from and to); whatever it raises fails that step as the
// engine's own failure would.
enum class Step { CopyWritten, Rename };
using StepHook = std::function<void(Step step, const QString& from, const QString& to)>;
void SetStepHook(StepHook hook);

} // namespace CompactBase
