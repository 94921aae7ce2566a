#pragma once
#include "platform/db/Recordset.h"

#include <functional>

namespace sheet {
class Workbook;
}

// The article's names for the formulas of its calculation sheet, defined in the main window's
// formula buffer book: every place that evaluates an article's sheet outside the sheet's own
// window (the follow-up of the article window, the transfers) loads the sheet into that book,
// names the article's values, recalculates and reads row 2.
namespace Wendrix {

// The formula buffer book of the main window (its second hidden workbook); set by the main
// window, nullptr while it has none.
inline std::function<sheet::Workbook*()> FormulaBufferBook;

// Clears the workbook's ENV_ and ART_ names, then defines the current quotation's file name and
// folder, its environment variables and the twelve ART_ names of the record. Every step that
// fails leaves its name undefined and the others go on; the record keeps its position.
void DefineArticleNames(sheet::Workbook& book, db::Recordset& article);
// The same on the formula buffer book.
void DefineArticleNames(db::Recordset& article);

} // namespace Wendrix
