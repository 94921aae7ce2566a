/*
 * Default cell walk and clock reading for workbook models that do not supply their own; the walk
 * skips empty values.
 */
#include "platform/sheet/formula/CellAccess.h"

#include "platform/basic/Clock.h"

namespace sheet::formula {

void CellAccess::ForEachCell(const Area& area, CellVisitor visit) const {
    for (int r = area.rect.row1; r <= area.rect.row2; ++r) {
        for (int c = area.rect.col1; c <= area.rect.col2; ++c) {
            const Value v = CellValue(CellKey{area.sheet, r, c});
            if (!v.IsEmpty())
                visit(r, c, v);
        }
    }
}

double CellAccess::NowSerial() const {
    const QDateTime now = basic::Clock::Current().Now();
    static const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(now.date()));
    // Adds the part of the day gone by as a fraction: noon on 1 January 1900 gives 2.5.
    return days + now.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace sheet::formula
