#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "platform/sheet/SheetTypes.h"

namespace sheet {
class Workbook;
}

namespace ui {

// One reference of a print area, print titles or a go-to request: a cell ("B5", "$B$5"), a range
// ("A1:H8"), whole rows ("$1:$2", or "A1:IV2" which is the same) or whole columns ("$A:$C"),
// with an optional sheet prefix ("Feuil2!A1", "'Mon devis'!$A$1").
struct AreaRef {
    QString sheetName; // empty when the text names no sheet
    sheet::Range range;
};

std::optional<AreaRef> ParseAreaRef(const QString& text);
// References separated by "," or ";"; nothing when one of them is no reference.
std::optional<std::vector<AreaRef>> ParseAreaList(const QString& text);
// "$A$1:$H$40" (or "$B$5" for one cell) of a range.
QString AreaText(const sheet::Range& range);

} // namespace ui
