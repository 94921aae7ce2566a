#pragma once
// What one build of the nomenclature sheet carries from row to row, shared by the files of the
// nomenclature area that write the rows: the sheet and its column map, the lines read, the tables
// of the slot, the task quantities looked up, and the marks of what was already reported.
#include "core/ForMainOnly_Slots.h"
#include "platform/sheet/CellFormat.h"
#include "quotewin/nomenclature/NomenclaturePlan.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace sheet {
class Workbook;
}

// The sheet the nomenclature is written on (sheet 1 of the build-up workbook), where its own
// columns start (1 to 3 hold a row's place, task and line), and its two border styles.
namespace NomenclatureSheet {
inline constexpr int kSheet = 1;
inline constexpr int kFirstDataColumn = 4;
inline constexpr int kThin = 1;
inline constexpr int kThick = 5;
} // namespace NomenclatureSheet

struct NomenclatureRun {
    NomenclatureRun(sheet::Workbook& sheet, const QuotationSlot& rates) : book(sheet), slot(rates) {}

    sheet::Workbook& book;
    const QuotationSlot& slot;
    Nomenclature::WalkSettings settings;
    std::optional<Nomenclature::LineRecords> records;
    Nomenclature::Plan plan;

    // Sheet column of each field, below 1 for a field without one.
    std::array<int16_t, 96> col{};
    int Col(int field) const { return field >= 0 && field < 96 ? col[size_t(field)] : -1; }
    // The sheet's column count, and the last column written so far.
    int lastCol = 4;
    int usedCol = 0;
    // The free numeric columns: their field and, for a computed one, its formula for row 2 without
    // its "@" (empty for a column of values).
    struct FreeColumn {
        int16_t field = 0;
        int col = 0;
        QString formula;
    };
    std::vector<FreeColumn> freeColumns;
    bool addedColumns = false;
    // The columns that every summary row of total mode sums.
    std::vector<int> summedColumns;
    int16_t roundedMinute = 0;
    // Colours of the summary rows.
    sheet::Color black, white, zone;

    // The internal quantities looked up in the task tree, by task: none for a task that is not
    // there. The last task looked up and whether its look-up failed.
    QHash<QString, std::optional<double>> quantities;
    QString lastTask;
    std::optional<double> lastQuantity;
    bool lookupStarted = false;
    bool treeErrorShown = false;
    // A cell the sheet refused, and a line read out of the rate tables, logged once a build.
    bool sheetErrorLogged = false;
    bool rateErrorLogged = false;
    // Line mode's headers frame every row from 1 down to them: the rows framed so far.
    int framedRows = 0;

    // Cell writes that the sheet may refuse: a refused cell stays empty, the first refusal of a
    // build is logged with its row, and the build goes on (PosteNomenclature_Lines.cpp).
    void PutText(int row, int col, const QString& text);
    void PutNumber(int row, int col, double number);
    void PutFormula(int row, int col, const QString& formula);
    void Format(int row1, int col1, int row2, int col2, const std::function<void(sheet::CellFormat&)>& change);
    void Refused(int row, const std::exception& e);
    // Line mode's separator: a thin line under the last row of an article
    // (PosteNomenclature_Summary.cpp).
    void Underline(int row);
};
