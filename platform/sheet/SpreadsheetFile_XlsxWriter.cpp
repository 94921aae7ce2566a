// Writing .xlsx with libxlsxwriter; what the library cannot write is added to the package after.
#include "platform/sheet/SpreadsheetFile.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/SpreadsheetFileImpl.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxPackage.h"

#ifdef ZX6_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace sheet::SpreadsheetFile {

#ifdef ZX6_HAVE_XLSXWRITER
namespace {

// Writes a workbook to .xlsx through libxlsxwriter, and fails with UnknownFileType when built
// without it. WriteXlsx builds each sheet in a temporary file: columns, merges, rows and cells,
// then view, page setup, pictures and breaks. XlsxFormats turns style numbers into library
// formats, while Areas parses print references for WritePrintArea and the repeated titles. Closing
// the library's workbook produces the file, XlsxPackage then amends it if needed, and a rename
// puts it in place. The workbook counts rows, columns and sheets from 1 and the library from 0;
// colours are swapped from blue-green-red to red-green-blue, 0x0080FF becoming 0xFF8000.
lxw_color_t ToRgb(int32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Makes one library format for each style number and hands out the same pointer afterwards. The
// formats belong to the library's workbook, so neither they nor this object may be used once that
// is closed.
class XlsxFormats {
public:
    XlsxFormats(lxw_workbook* wb, const Workbook& book) : wb_(wb), book_(book) {}

    // Only what differs from the library's defaults needs setting, since a new format starts with
    // them. The pointer is cached once the format is complete.
    lxw_format* Of(uint32_t style) {
        auto it = cache_.constFind(style);
        if (it != cache_.constEnd())
            return *it;
        const CellFormat& f = book_.Styles().At(style);
        lxw_format* x = workbook_add_format(wb_);
        const QByteArray name =
            (f.font.name.isEmpty() ? book_.Formats().DefaultFontName() : f.font.name).toUtf8();
        format_set_font_name(x, name.constData());
        // Sizes are in twentieths of a point, so 200 gives 10 points; 0 stands for the workbook's
        // default size.
        format_set_font_size(x, (f.font.size20 ? f.font.size20 : book_.Formats().DefaultFontSize20()) / 20.0);
        if (f.font.bold)
            format_set_bold(x);
        if (f.font.italic)
            format_set_italic(x);
        if (f.font.underline)
            format_set_underline(x, LXW_UNDERLINE_SINGLE);
        if (f.font.strikeout)
            format_set_font_strikeout(x);
        const int32_t fc = book_.Formats().Resolve(f.font.color);
        // Black, 0, and negative results are not written; the text keeps the library's default
        // colour.
        if (fc > 0)
            format_set_font_color(x, ToRgb(fc));
        // Pattern numbers go to the library unchanged, so only its own range of 1 to 18 is let
        // through.
        if (f.fill.pattern > 0 && f.fill.pattern <= 18) {
            format_set_pattern(x, uint8_t(f.fill.pattern));
            const int32_t fg = book_.Formats().Resolve(f.fill.foreground);
            const int32_t bg = book_.Formats().Resolve(f.fill.background);
            // The foreground is the colour of a solid fill; special values have no colour to give.
            format_set_fg_color(x, fg >= 0 ? ToRgb(fg) : 0x00FFFF);
            // A solid fill, pattern 1, shows only its foreground, so the background is given from
            // pattern 2 up, white when it has no colour.
            if (f.fill.pattern > 1)
                format_set_bg_color(x, bg >= 0 ? ToRgb(bg) : 0xFFFFFF);
        }
        // The four edges follow one rule and differ only in the pair of library setters passed in.
        // An edge without a style is left alone, colour included.
        auto side = [&](int i, void (*setStyle)(lxw_format*, uint8_t),
                        void (*setColor)(lxw_format*, lxw_color_t)) {
            const BorderSide& b = f.borders[i];
            if (b.style <= 0)
                return;
            setStyle(x, uint8_t(b.style));
            const int32_t c = book_.Formats().Resolve(b.color);
            if (c > 0)
                setColor(x, ToRgb(c));
        };
        side(kLeft, format_set_left, format_set_left_color);
        side(kRight, format_set_right, format_set_right_color);
        side(kTop, format_set_top, format_set_top_color);
        side(kBottom, format_set_bottom, format_set_bottom_color);
        // The library's horizontal constants lie one below these values: 3 becomes 2, its centre.
        // Values outside 2 to 7 keep general alignment.
        if (f.alignment.horizontal >= 2 && f.alignment.horizontal <= 7)
            format_set_align(x, uint8_t(f.alignment.horizontal - 1));
        switch (f.alignment.vertical) {
        case 1:
            format_set_align(x, LXW_ALIGN_VERTICAL_TOP);
            break;
        case 2:
            format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
            break;
        // Other values keep the format's default, which is bottom alignment.
        default:
            break;
        }
        if (f.alignment.wrap)
            format_set_text_wrap(x);
        // Only upward angles of 1 to 90 degrees are passed on; any other value leaves the text
        // level.
        if (f.alignment.orientation > 0 && f.alignment.orientation <= 90)
            format_set_rotation(x, f.alignment.orientation);
        // General is the library's default, so it is not written, whether it comes as number 0 or
        // as a code in any letter case.
        if (f.numberFormat != 0 &&
            book_.Styles().Code(f.numberFormat).compare(QLatin1String("General"), Qt::CaseInsensitive) != 0)
            format_set_num_format(x, book_.Styles().Code(f.numberFormat).toUtf8().constData());
        // A new format is locked, so only the exception has to be recorded; it takes effect when
        // the sheet is protected.
        if (!f.locked)
            format_set_unlocked(x);
        if (f.hidden)
            format_set_hidden(x);
        cache_.insert(style, x);
        return x;
    }

private:
    lxw_workbook* wb_;
    const Workbook& book_;
    QHash<uint32_t, lxw_format*> cache_;
};

// The references of a print area or print titles, as zero-based bounds; false when one of them
// is no reference.
struct Area {
    int r1, c1, r2, c2;
};
// A missing column or row part stands for the whole extent: $1:$2 gives rows 0 to 1 and columns 0
// to kMaxCols - 1. The output is cleared first, and after a false result it may still hold the
// ranges read before the bad one.
bool Areas(const QString& list, std::vector<Area>& out) {
    static const QRegularExpression re(QStringLiteral(
        "^(?:.*!)?\\$?([A-Za-z]{0,2})\\$?([0-9]{0,5})(?::\\$?([A-Za-z]{0,2})\\$?([0-9]{0,5}))?$"));
    out.clear();
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QString first = part.trimmed();
        const auto m = re.match(first);
        // Each piece of the pattern is optional, so it matches an empty string too; the second
        // test refuses an empty entry.
        if (!m.hasMatch() || first.isEmpty())
            return false;
        const QString ca = m.captured(1), ra = m.captured(2);
        // Without a second corner the first serves for both: B3 is one cell, and $3 alone is the
        // whole of row 3.
        const bool single = m.captured(3).isEmpty() && m.captured(4).isEmpty();
        const QString cb = single ? ca : m.captured(3);
        const QString rb = single ? ra : m.captured(4);
        Area a;
        a.c1 = ca.isEmpty() ? 0 : ColumnFromLetters(ca) - 1;
        a.c2 = cb.isEmpty() ? kMaxCols - 1 : ColumnFromLetters(cb) - 1;
        a.r1 = ra.isEmpty() ? 0 : ra.toInt() - 1;
        a.r2 = rb.isEmpty() ? kMaxRows - 1 : rb.toInt() - 1;
        // Row 0 arrives here as -1 and is refused, as is a range with its corners reversed; they
        // are not swapped.
        if (a.r1 < 0 || a.c1 < 0 || a.r2 < a.r1 || a.c2 < a.c1 || a.r2 >= kMaxRows)
            return false;
        out.push_back(a);
    }
    return !out.empty();
}

// The library keeps a defined name's formula in a fixed buffer and cuts what does not fit.
constexpr int kMaxNameFormula = 127;

// A print area of several ranges is a sheet-level name; when it is too long for the library the
// bounding range is printed, with a page break in front of each range so pages stay as they were.
void WritePrintArea(lxw_workbook* wb, lxw_worksheet* xs, const QString& sheetName, const QString& area,
                    std::set<int>& rowBreaks) {
    std::vector<Area> areas;
    // With no area, or one that cannot be read, nothing is set and the sheet prints in full.
    if (area.isEmpty() || !Areas(area, areas))
        return;
    if (areas.size() == 1) {
        worksheet_print_area(xs, lxw_row_t(areas[0].r1), lxw_col_t(areas[0].c1), lxw_row_t(areas[0].r2),
                             lxw_col_t(areas[0].c2));
        return;
    }
    // A quote inside a quoted sheet name is doubled, so L'an gives the prefix 'L''an'!.
    const QString prefix =
        (SheetNameNeedsNoQuotes(sheetName) ? sheetName
                                           : u'\'' + QString(sheetName).replace(u'\'', "''") + u'\'') +
        u'!';
    QStringList refs;
    // Each range needs the sheet name in front of it, and the zero-based bounds go back to
    // counting from 1.
    for (const Area& a : areas)
        refs << prefix + CellReference(a.r1 + 1, a.c1 + 1) + u':' + CellReference(a.r2 + 1, a.c2 + 1);
    const QByteArray def = (u'=' + refs.join(u',')).toUtf8();
    // The length is measured in UTF-8 bytes, since accented letters take more than one. The sheet
    // prefix on the name ties it to this sheet; if the library refuses it, the bounding range
    // below is used as well.
    if (def.size() <= kMaxNameFormula &&
        workbook_define_name(wb, (prefix + QStringLiteral("_xlnm.Print_Area")).toUtf8().constData(),
                             def.constData()) == LXW_NO_ERROR)
        return;
    Area box = areas[0];
    for (const Area& a : areas) {
        box.r1 = std::min(box.r1, a.r1), box.c1 = std::min(box.c1, a.c1);
        box.r2 = std::max(box.r2, a.r2), box.c2 = std::max(box.c2, a.c2);
        // Breaks are kept as the row they stand before, counted from 1, and a range starting at
        // the top needs none. A1:H40 with A41:H80 prints as A1:H80 with a break at row 41.
        if (a.r1 > 0)
            rowBreaks.insert(a.r1 + 1);
    }
    worksheet_print_area(xs, lxw_row_t(box.r1), lxw_col_t(box.c1), lxw_row_t(box.r2), lxw_col_t(box.c2));
}

// Pictures go into the file at their anchor cells, scaled to the size they have on the sheet;
// the other kinds of object have no counterpart the library can write.
void WritePictures(lxw_worksheet* xs, const Workbook& book, int sheet) {
    const Worksheet& ws = book.SheetAt(sheet);
    // Adds the sizes of the cells from the first anchor up to, but not including, the second, then
    // corrects for the offsets inside both. Two columns of 1000 twips with offsets of 150 and 300
    // give 2150 twips.
    auto spanTwips = [](auto size, int from, int to, int offsetFrom, int offsetTo) {
        double t = 0;
        for (int i = from; i < to; ++i)
            t += size(i);
        return t - offsetFrom + offsetTo;
    };
    for (const DrawingObject& o : ws.objects) {
        if (o.type != ObjectType::Picture || o.picture.isEmpty() || !o.visible)
            continue;
        const QImage image = QImage::fromData(o.picture);
        if (image.isNull())
            continue;
        // Twips to the 96-dpi pixels the library measures in.
        const double w = spanTwips(
                             [&](int c) {
                                 // A hidden column takes no room on the sheet, so it adds nothing
                                 // to the picture's width.
                                 return book.Layout().IsColumnVisible(c, sheet)
                                            ? book.Layout().ColWidthTwips(c, sheet)
                                            : 0;
                             },
                             o.col1, o.col2, o.dx1, o.dx2) /
                         15.0;
        const double h =
            spanTwips(
                [&](int r) {
                    return book.Layout().IsRowVisible(r, sheet) ? book.Layout().RowHeight(r, sheet) : 0;
                },
                o.row1, o.row2, o.dy1, o.dy2) /
            15.0;
        lxw_image_options opt{};
        opt.x_offset = int32_t(o.dx1 / 15);
        opt.y_offset = int32_t(o.dy1 / 15);
        // The scale is the size on the sheet over the picture's own pixels: 1500 twips are 100
        // pixels, so a picture 200 pixels wide gets 0.5. A span of zero or less keeps scale 1.
        opt.x_scale = w > 0 ? w / image.width() : 1;
        opt.y_scale = h > 0 ? h / image.height() : 1;
        opt.object_position = LXW_OBJECT_MOVE_AND_SIZE;
        // The options hold only a pointer into these bytes, so they must stay alive until the
        // insert call below.
        const QByteArray description = o.name.toUtf8();
        opt.description = const_cast<char*>(description.constData());
        // The library reads PNG, JPEG, GIF and BMP headers itself; anything else goes in as PNG.
        QByteArray bytes = o.picture;
        // The signature decides, not a name or stored type. bytes is a separate copy, so
        // converting it leaves the workbook's picture as it was.
        if (!(bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8") || bytes.startsWith("GIF8") ||
              bytes.startsWith("BM"))) {
            QBuffer buffer(&bytes);
            bytes.clear();
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        worksheet_insert_image_buffer_opt(xs, lxw_row_t(o.row1 - 1), lxw_col_t(o.col1 - 1),
                                          reinterpret_cast<const unsigned char*>(bytes.constData()),
                                          size_t(bytes.size()), &opt);
    }
}

} // namespace
#endif

void WriteXlsx(const Workbook& book, const QString& nativePath) {
#ifdef ZX6_HAVE_XLSXWRITER
    // The temporary file sits beside the target, so the final rename stays within one directory,
    // and an existing target is not touched until the new file is complete.
    const QString tmp = nativePath + QStringLiteral(".zx6tmp");
    const QByteArray tmpPath = QFile::encodeName(tmp);
    lxw_workbook* wb = workbook_new(tmpPath.constData());
    // Everything below uses wb without testing it, so Fail must not return here.
    if (!wb)
        Fail(err::CannotWriteFile, QStringLiteral("Impossible d'écrire le fichier %1").arg(nativePath));
    XlsxFormats formats(wb, book);
    // The sheets in the order the package numbers its worksheets, one the library refused left out.
    std::vector<int> fileSheets;
    for (int s = 1; s <= book.NumSheets(); ++s) {
        const Worksheet& ws = book.SheetAt(s);
        lxw_worksheet* xs = workbook_add_worksheet(wb, ws.name.toUtf8().constData());
        if (!xs)
            continue;
        fileSheets.push_back(s);
        // Row heights are kept in twips and the library takes points, hence the division by 20.
        worksheet_set_default_row(xs, WorkbookLayout::kStandardRowHeight / 20.0, LXW_FALSE);
        for (int c = 1; c <= kMaxCols; ++c) {
            const ColRec& col = ws.ColAt(c);
            if (col == ColRec{})
                continue;
            lxw_row_col_options opt{};
            // A width of 0 is written as a hidden column, as is one marked hidden.
            opt.hidden = col.hidden || col.width == 0;
            worksheet_set_column_opt(xs, lxw_col_t(c - 1), lxw_col_t(c - 1),
                                     book.Layout().ColWidth(c, s) / 256.0,
                                     col.style ? formats.Of(col.style) : nullptr, &opt);
        }
        // Merges come before the cells because the library fills the whole range with an empty
        // string and blanks; done afterwards, that would wipe out the contents written below.
        for (const Range& m : ws.merges)
            worksheet_merge_range(xs, lxw_row_t(m.row1 - 1), lxw_col_t(m.col1 - 1), lxw_row_t(m.row2 - 1),
                                  lxw_col_t(m.col2 - 1), "", formats.Of(ws.StyleAt(m.row1, m.col1)));
        for (int r = 1; r <= ws.RowCount(); ++r) {
            const RowRec& row = ws.Rows()[r - 1];
            // A negative height means the row has none of its own. Rows with no height, hiding or
            // style get no record here, though their cells are still written.
            if (row.height >= 0 || row.hidden || row.hasStyle) {
                lxw_row_col_options opt{};
                opt.hidden = row.hidden || row.height == 0;
                worksheet_set_row_opt(xs, lxw_row_t(r - 1), book.Layout().RowHeight(r, s) / 20.0,
                                      row.hasStyle ? formats.Of(row.style) : nullptr, &opt);
            }
            for (const CellRec& c : row.cells) {
                const lxw_row_t xr = lxw_row_t(r - 1);
                const lxw_col_t xc = lxw_col_t(c.col - 1);
                lxw_format* fmt = formats.Of(c.style);
                const CellValue v = ws.Value(c);
                // A formula is written with its last result when that is a number or text; for
                // other kinds the library's default result is stored.
                if (ws.Formula(c)) {
                    const QByteArray f = (u'=' + book.FormulaSRC(s, r, c.col)).toUtf8();
                    if (v.kind == CellKind::Number)
                        worksheet_write_formula_num(xs, xr, xc, f.constData(), fmt, v.number);
                    else if (v.kind == CellKind::Text)
                        worksheet_write_formula_str(xs, xr, xc, f.constData(), fmt,
                                                    v.text.toUtf8().constData());
                    else
                        worksheet_write_formula(xs, xr, xc, f.constData(), fmt);
                    continue;
                }
                switch (v.kind) {
                case CellKind::Empty:
                    // An empty cell is still written, because it carries a style.
                    worksheet_write_blank(xs, xr, xc, fmt);
                    break;
                case CellKind::Number:
                    worksheet_write_number(xs, xr, xc, v.number, fmt);
                    break;
                case CellKind::Text:
                    worksheet_write_string(xs, xr, xc, v.text.toUtf8().constData(), fmt);
                    break;
                case CellKind::Logical:
                    worksheet_write_boolean(xs, xr, xc, v.number != 0, fmt);
                    break;
                case CellKind::Error:
                    // The library has no call for an error constant, so the cell becomes a formula
                    // that yields the error. The joined text is a temporary that lasts only until
                    // this call ends, so its pointer must not be kept.
                    worksheet_write_formula(
                        xs, xr, xc,
                        v.number == double(ErrorValue::NA)
                            ? "=NA()"
                            : ("=" + ErrorText(ErrorValue(int(v.number))).toUtf8()).constData(),
                        fmt);
                    break;
                }
            }
        }
        const SheetView& view = ws.view;
        const PageSetup& page = ws.page;
        // Grid lines on screen and on paper are separate settings in the workbook but share one
        // flag value in the library.
        worksheet_gridlines(xs, uint8_t((view.gridLines ? LXW_SHOW_SCREEN_GRIDLINES : 0) |
                                        (page.printGridLines ? LXW_SHOW_PRINT_GRIDLINES : 0)));
        worksheet_set_zoom(xs, uint16_t(std::clamp(view.zoom, 10, 400)));
        if (!view.zerosShown)
            worksheet_hide_zero(xs);
        if (view.frozenRows > 0 || view.frozenCols > 0)
            worksheet_freeze_panes(xs, lxw_row_t(view.frozenRows), lxw_col_t(view.frozenCols));
        // The selection must hold at least one range; only the first is written.
        const Range& sel = view.selection.front();
        worksheet_set_selection(xs, lxw_row_t(sel.row1 - 1), lxw_col_t(sel.col1 - 1), lxw_row_t(sel.row2 - 1),
                                lxw_col_t(sel.col2 - 1));
        if (ws.protectedOn)
            worksheet_protect(xs, nullptr, nullptr);
        if (page.landscape)
            worksheet_set_landscape(xs);
        // Held to 0 to 255 before narrowing to a byte, where 1000 would otherwise wrap to 232.
        worksheet_set_paper(xs, uint8_t(std::clamp(page.paperSize, 0, 255)));
        worksheet_set_margins(xs, page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin);
        if (!page.header.isEmpty()) {
            // The library takes the header's distance from the edge together with its text, so
            // headerMargin is written only when there is a header; the footer works the same way.
            lxw_header_footer_options o{page.headerMargin, nullptr, nullptr, nullptr};
            worksheet_set_header_opt(xs, page.header.toUtf8().constData(), &o);
        }
        if (!page.footer.isEmpty()) {
            lxw_header_footer_options o{page.footerMargin, nullptr, nullptr, nullptr};
            worksheet_set_footer_opt(xs, page.footer.toUtf8().constData(), &o);
        }
        // A copy, because WritePrintArea may add breaks that belong to this file and not to the
        // workbook.
        std::set<int> rowBreaks = ws.rowBreaks;
        WritePrintArea(wb, xs, ws.name, page.printArea, rowBreaks);
        // Titles are whole rows and whole columns; each kind is written once.
        std::vector<Area> titles;
        if (!page.printTitles.isEmpty() && Areas(page.printTitles, titles)) {
            bool rowsDone = false, colsDone = false;
            for (const Area& t : titles) {
                // Full width marks repeated rows and full height repeated columns: $1:$2 repeats
                // rows 0 to 1. A range bounded both ways is neither and is passed over.
                if (t.c1 == 0 && t.c2 == kMaxCols - 1 && !rowsDone) {
                    worksheet_repeat_rows(xs, lxw_row_t(t.r1), lxw_row_t(t.r2));
                    rowsDone = true;
                } else if (t.r1 == 0 && t.r2 == kMaxRows - 1 && !colsDone) {
                    worksheet_repeat_columns(xs, lxw_col_t(t.c1), lxw_col_t(t.c2));
                    colsDone = true;
                }
            }
        }
        WritePictures(xs, book, s);
        // Fitting to pages and a fixed scale exclude each other, and setting a scale switches
        // fitting off in the library, so fitting wins here.
        if (page.fitToPage)
            worksheet_fit_to_pages(xs, uint16_t(page.fitWidth), uint16_t(page.fitHeight));
        else if (page.scale != 100)
            worksheet_set_print_scale(xs, uint16_t(page.scale));
        if (page.centerHorizontally)
            worksheet_center_horizontally(xs);
        if (page.centerVertically)
            worksheet_center_vertically(xs);
        if (page.printHeadings)
            worksheet_print_row_col_headers(xs);
        if (page.leftToRight)
            worksheet_print_across(xs);
        if (page.firstPageNumber != 1)
            worksheet_set_start_page(xs, uint16_t(page.firstPageNumber));
        std::vector<lxw_row_t> hb;
        // The library ends the list at the first 0, so a break before row 1 would cut it short.
        // Row 41 becomes 40, the number of rows above the break.
        for (int r : rowBreaks)
            if (r > 1)
                hb.push_back(lxw_row_t(r - 1));
        hb.push_back(0);
        // A size of 1 is the closing 0 alone, meaning there are no breaks to set.
        if (hb.size() > 1)
            worksheet_set_h_pagebreaks(xs, hb.data());
        std::vector<lxw_col_t> vb;
        for (int c : ws.colBreaks)
            if (c > 1)
                vb.push_back(lxw_col_t(c - 1));
        vb.push_back(0);
        if (vb.size() > 1)
            worksheet_set_v_pagebreaks(xs, vb.data());
        if (s == book.Sheet())
            worksheet_activate(xs);
    }
    for (const auto& [key, e] : book.DefinedNames().Names()) {
        // A name the other application does not accept, or too long for the library, is left out
        // rather than failing the export or going in cut short.
        const QByteArray def = (u'=' + book.DefinedNames().DefinedName(e.name)).toUtf8();
        if (def.size() <= kMaxNameFormula)
            workbook_define_name(wb, e.name.toUtf8().constData(), def.constData());
    }
    // Closing writes the file and frees the library's workbook even when it fails, so wb, the
    // sheets and the cached formats are all gone after this line.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(tmp);
        Fail(err::CannotWriteFile, QStringLiteral("Impossible d'écrire le fichier %1 (%2)")
                                       .arg(nativePath, QString::fromUtf8(lxw_strerror(rc))));
    }
    if (XlsxPackage::NeedsAmending(book)) {
        try {
            // This needs the finished package, so it runs after closing. fileSheets tells it which
            // workbook sheet each worksheet in the file came from.
            XlsxPackage::Amend(book, tmp, fileSheets);
        } catch (const basic::Error&) {
            // The half-amended file is removed before the error goes on to the caller.
            QFile::remove(tmp);
            throw;
        }
    }
    // On POSIX systems the rename replaces an existing file in one step, so a reader finds either
    // the old file or the new one.
    if (std::rename(tmpPath.constData(), QFile::encodeName(nativePath).constData()) != 0) {
        QFile::remove(tmp);
        Fail(err::CannotWriteFile, QStringLiteral("Impossible d'écrire le fichier %1").arg(nativePath));
    }
#else
    (void)book;
    (void)nativePath;
    Fail(err::UnknownFileType);
#endif
}

} // namespace sheet::SpreadsheetFile
