#pragma once
#include "platform/db/Recordset.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace sheet {
class Workbook;
}

// The article's names for the formulas of its calculation sheet: the ENV_ names of the current
// quotation and the twelve ART_ names of the article's own fields. Every place that evaluates an
// article's sheet outside the sheet's own window (the follow-up of the article window, the
// transfers) loads the sheet into the main window's formula buffer book, names the article's
// values, recalculates and reads row 2; the sheet's own window names them in its sheet.
namespace Wendrix {

// The formula buffer book of the main window (its second hidden workbook); set by the main
// window, nullptr while it has none.
inline std::function<sheet::Workbook*()> FormulaBufferBook;

// What differs between the window's names and those of the buffer book.
struct ArticleNameOptions {
    // ENV_NomDeFichier and ENV_CheminDeFichier, the current quotation's file name and folder.
    bool fileNames = true;
    // The environment variables of the current quotation.
    bool environment = true;
    // Run after each ART_ name (the window lets pending events run there).
    std::function<void()> afterEachArticleName;
};

// The environment variables of the current quotation that have a name: the name trimmed and the
// value with "." as its decimal separator, whatever the user's.
std::vector<std::pair<QString, QString>> EnvironmentValues();

// Clears the workbook's ENV_ and ART_ names, whatever their case, then defines the names the
// options ask for. Numbers are numeric constants and texts text constants, so that a value reads
// the same whatever the user's decimal separator and a quote inside a text stays a character of
// it. A field that is Null or missing leaves its name undefined, and every step that fails leaves
// its name undefined while the others go on; the record keeps its position.
void DefineArticleNames(sheet::Workbook& book, db::Recordset& article, const ArticleNameOptions& options = {});
// The same on the formula buffer book.
void DefineArticleNames(db::Recordset& article);

} // namespace Wendrix
