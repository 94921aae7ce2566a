// Legacy .xls files read as values with libfreexl.
#include <QDate>
#include <QFile>
#include <algorithm>

#include "platform/basic/Error.h"
#include "platform/sheet/SpreadsheetFileImpl.h"
#include "platform/sheet/Workbook.h"

#ifdef ZX6_HAVE_FREEXL
#include <freexl.h>
#endif

namespace sheet::SpreadsheetFile {

#ifdef ZX6_HAVE_FREEXL
// Opens the file, checks its version, sizes the workbook to match and copies the sheets cell by
// cell. An unreadable file or sheet ends the import with an error, whereas a single unreadable
// cell is skipped.
void ReadLegacyXls(Workbook& book, const QString& nativePath) {
    const void* h = nullptr;
    if (freexl_open(QFile::encodeName(nativePath).constData(), &h) != FREEXL_OK) {
        // A failed open may still have set the handle. Closer doesn't exist yet, so it is closed
        // here.
        if (h)
            freexl_close(h);
        Fail(err::DamagedFile);
    }
    // From here on the handle is closed on every way out, including exceptions.
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{h};
    // Both start at 0, which the checks below refuse.
    unsigned int version = 0, count = 0;
    freexl_get_info(h, FREEXL_BIFF_VERSION, &version);
    if (version < FREEXL_BIFF_VER_5)
        Fail(err::UnsupportedOldFormat);
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    if (count == 0)
        Fail(err::DamagedFile);
    // A file with 300 sheets gives 256; the loop follows the workbook's count, so the rest are not
    // read.
    book.SetNumSheets(int(std::min(count, 256u)));
    for (unsigned short s = 0; s < book.NumSheets(); ++s) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, s, &name) == FREEXL_OK && name) {
            try {
                book.SetSheetName(s + 1, QString::fromUtf8(name));
            } catch (const basic::Error&) {
                // keeps the default name
            }
        }
        unsigned int rows = 0;
        unsigned short cols = 0;
        // Dimensions and cell values are those of the active worksheet, so it must be selected
        // first.
        if (freexl_select_active_worksheet(h, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
            Fail(err::DamagedFile);
        for (unsigned int r = 0; r < std::min(rows, unsigned(kMaxRows)); ++r)
            for (unsigned short c = 0; c < std::min(cols, (unsigned short)kMaxCols); ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                CellValue cv;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cv = CellValue::Number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cv = CellValue::Number(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cv = CellValue::Text(QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                // Dates and times arrive as text. "2000-01-01 18:00:00" gives 36526 for the day
                // plus 0.75 for the time. A time alone has no valid date part and stays below 1.
                case FREEXL_CELL_TIME: {
                    const QString t = QString::fromUtf8(v.value.text_value);
                    double serial = 0;
                    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
                    if (d.isValid())
                        serial = double(QDate(1899, 12, 30).daysTo(d));
                    // Skips the ten characters of the date and the space. After a plain date
                    // nothing remains, so no time is added.
                    const QString tt = v.type == FREEXL_CELL_TIME ? t : t.mid(11);
                    const QTime time = QTime::fromString(tt, QStringLiteral("HH:mm:ss"));
                    if (time.isValid())
                        serial += time.msecsSinceStartOfDay() / 86400000.0;
                    cv = CellValue::Number(serial);
                    break;
                }
                default:
                    break;
                }
                // Types not handled above leave cv empty, and nothing is written for them.
                if (cv.kind != CellKind::Empty)
                    book.SetValueSRC(s + 1, int(r) + 1, int(c) + 1, cv);
            }
    }
}
#endif

} // namespace sheet::SpreadsheetFile
