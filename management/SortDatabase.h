#pragma once
#include "platform/db/TableLayout.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace db {
class Database;
}

// The sorted bill of materials ZXINDEX.TMP: the priced build-up lines of several quotation files
// gathered into ReindexTable (its quantities and totals multiplied by the internal quantity of
// their task, the kinds and the currency named), its eight sort orders, and the five tables of the
// same lines summed by one key. The bills-of-materials window runs the build and shows the file;
// the grouped printout hands the same file to the order reports.
namespace SortDatabase {

// The line selection of the chooser (DialogText8): every priced line, "ALL-FORCED" or
// "FORCED-GROUPS".
enum class Request { AllLines, AllForced, ForcedGroups };
Request RequestOf(const QString& dialogText8);

// The 34 fields of every table of the file, in order.
inline constexpr int FieldCount = 34;
enum FieldNumber {
    fTaskIndex = 0, fLineNumber = 1, fDescription = 2, fUnit = 3, fQuantity = 4, fLocalDouble = 6,
    fSupplyKind = 7, fTotalSupply = 10, fTimeKind = 13, fTotalTime = 15, fTotalAmountForTime = 16,
    fTotalCost = 17, fSupplier = 18, fReference = 19, fFamilly = 20, fUserDefinedField = 21,
    fLineSellingPrice = 28, fTextLibelle = 29, fSupplyKindTexts = 30, fDoubleTexts = 31, fTimeKindTexts = 32,
    fPriceSellPerUnit = 33
};
const QStringList& FieldNames();
// The six tables in creation order, each with its indexes.
const std::vector<db::TableLayout>& Tables();
// The eight sort orders of the window, by position: the index of ReindexTable.
const QStringList& SortIndexes();

// ZXINDEX.TMP of the user's own temporary folder.
QString FilePath();
// The helper threads the build gives SQLite to sort the eight orders of the lines.
int SortThreads();

// The names of a quotation's rate tables by number 0 to 99: supply kinds, currency codes, labour
// kinds.
struct KindNames {
    std::array<QString, 100> supply;
    std::array<QString, 100> currency;
    std::array<QString, 100> labour;
};
// Read from the file's own SupplyKind, CurrencyTable and HoursRates.
KindNames ReadKindNames(db::Database& quotation);
// A kind's name as the file stores it: "[02] Location" becomes "Location".
QString KindText(const QString& name);

// The two progress labels of the window; the build lets pending events run after each.
struct Progress {
    std::function<void(const QString&)> phase; // Label1
    std::function<void(const QString&)> text;  // Label2
};
struct Outcome {
    bool built = false;
    QString recap;  // the file names joined by " ~ ", for the printout's title
    int64_t lines = 0;
    // The main currency code of the first file, for a bill shown without a quotation window.
    QString firstMoney;
};
// The whole build over `files` (full paths, .DEV or .DVZ, in list order). Messages as the build
// shows them; on failure nothing is left to show and the decompressed copies are gone.
Outcome Build(const QStringList& files, Request request, const Progress& progress);

// The first-level table and key of a sort position, 0 to 7.
struct GroupTarget {
    QString table;
    QString index;
    int keyField = fDescription;
};
GroupTarget GroupTargetOf(int sortPosition);
// Fills the target's table from ReindexTable walked in the order of `detailIndex`, one row per
// run of equal trimmed keys (compared exactly); does nothing when the table holds rows already.
// Raises the engine's error when a row cannot be stored; rows stored before stay.
void GroupLevelOne(db::Database& sortDatabase, const QString& detailIndex, const GroupTarget& target);

// Messages of the build, with their exact texts.
QString DamagedFileMessage(const QString& path, int number, const QString& description);
QString SortFileMessage(const QString& path, int number, const QString& description);
QString RecalcNeededMessage(const QString& path);
QString OverflowMessage();
QString NoLineMessage();
QString TooManyCompressedMessage();
QString GroupingFailedMessage();

} // namespace SortDatabase
