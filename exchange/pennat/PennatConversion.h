#pragma once
#include <QString>
#include <functional>

namespace sheet {
class Workbook;
}

// The three passes that turn a marked tender bill into a new quotation database: the tasks of the
// bill, the build-up sheets of the leaf tasks, the build-up lines of the rows marked for them. The
// quotation is built under a temporary name in the target folder and renamed over the chosen name
// only when every pass has gone through, so a refused, stopped or failed conversion leaves no file
// and an existing quotation of that name stays as it was.
namespace PennatConversion {

// Columns of the conversion sheet: the marked copy without its heading row and level columns.
inline constexpr int kCode = 1;
inline constexpr int kItem = 2;
inline constexpr int kLabel = 3;
inline constexpr int kUnit = 4;
inline constexpr int kQuantity = 5;
inline constexpr int kOptionCode = 6;
inline constexpr int kMinuteMark = 11;

// The marked copy just read turned into the conversion sheet (a .ZSB: column 1 shown, the sheet
// unprotected, row 1 and columns 2 to 10 deleted; a bill read as delivered is kept as it is).
void ShapeConversionSheet(sheet::Workbook& book, bool markedCopy);

// Whether some row has the code "1"; the conversion needs one.
bool HasMainLevel(const sheet::Workbook& book);

// What the window sees of the run.
struct Observer {
    // A row of pass 1 about to be handled; false when the user asked to stop.
    std::function<bool(int row, int lastRow)> row;
    // The rows of the task being converted (first and last row of its text).
    std::function<void(int first, int last)> task;
    // "Création des minutes..." and the like.
    std::function<void(const QString&)> stage;
};

struct Result {
    enum class Kind { Done, Refused, Stopped, Failed };
    Kind kind = Kind::Done;
    // The structure message of a refusal, the error's text of a failure.
    QString message;
};

// Converts the sheet into a new quotation at `target` (a Windows path with its extension);
// `markedCopy` is the path of the .ZSB whose name and folder the quotation records. A file at
// `target` is replaced only on success; the caller has checked that nothing holds it.
Result Convert(sheet::Workbook& book, const QString& markedCopy, const QString& target, const Observer& observer);

// The label cut into build-up line descriptions of at most 250 characters.
QStringList SplitLabel(const QString& label);

} // namespace PennatConversion
