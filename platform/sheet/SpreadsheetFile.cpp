#include "platform/sheet/SpreadsheetFile.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxPackage.h"

#if __has_include(<xlsxwriter.h>)
#include <xlsxwriter.h>
#define ZX6_HAVE_XLSXWRITER 1
#endif
#if __has_include(<orcus/orcus_xlsx.hpp>)
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#define ZX6_HAVE_ORCUS 1
#endif
#if __has_include(<freexl.h>)
#include <freexl.h>
#define ZX6_HAVE_FREEXL 1
#endif

namespace sheet::SpreadsheetFile {

namespace {

double DateSerial(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Text files carry numbers with "." (other programs) or with the regional separator (ours).
CellValue TextFieldValue(const QString& field) {
    CellValue v;
    if (field.isEmpty())
        return v;
    bool ok = false;
    const double d = field.trimmed().toDouble(&ok);
    if (ok && !field.trimmed().isEmpty() && std::isfinite(d))
        return CellValue::Number(d);
    if (ParseEntryValue(field, v) && v.kind == CellKind::Number)
        return v;
    return CellValue::Text(field);
}

} // namespace

bool CanWriteXlsx() {
#ifdef ZX6_HAVE_XLSXWRITER
    return true;
#else
    return false;
#endif
}

bool CanReadXlsx() {
#ifdef ZX6_HAVE_ORCUS
    return true;
#else
    return false;
#endif
}

bool CanReadXls() {
#ifdef ZX6_HAVE_FREEXL
    return true;
#else
    return false;
#endif
}

// ---- delimited text ---------------------------------------------------------------------------

QByteArray ToDelimitedText(const Workbook& book, int sheet, QChar separator) {
    const Worksheet& ws = book.SheetAt(sheet);
    const int lastRow = ws.LastDataRow();
    const int lastCol = ws.LastDataCol();
    QString out;
    for (int r = 1; r <= lastRow; ++r) {
        for (int c = 1; c <= lastCol; ++c) {
            if (c > 1)
                out += separator;
            QString t = book.TextSRC(sheet, r, c);
            if (t.contains(separator) || t.contains(u'"') || t.contains(u'\n') || t.contains(u'\r'))
                t = u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
            out += t;
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

void FromDelimitedText(Workbook& book, const QString& text, QChar separator) {
    int row = 1, col = 1;
    QString field;
    bool quoted = false;
    auto flush = [&] {
        const CellValue v = TextFieldValue(field);
        if (v.kind != CellKind::Empty && row <= kMaxRows && col <= kMaxCols)
            book.SetValueSRC(0, row, col, v);
        field.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else
                    quoted = false;
            } else
                field += ch;
        } else if (ch == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (ch == separator) {
            flush();
            ++col;
        } else if (ch == u'\n' || ch == u'\r') {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            flush();
            ++row;
            col = 1;
        } else {
            field += ch;
        }
    }
    if (!field.isEmpty() || col > 1)
        flush();
}

// ---- writing .xlsx ----------------------------------------------------------------------------

#ifdef ZX6_HAVE_XLSXWRITER
namespace {

lxw_color_t ToRgb(int32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

class XlsxFormats {
public:
    XlsxFormats(lxw_workbook* wb, const Workbook& book) : wb_(wb), book_(book) {}

    lxw_format* Of(uint32_t style) {
        auto it = cache_.constFind(style);
        if (it != cache_.constEnd())
            return *it;
        const CellFormat& f = book_.Styles().At(style);
        lxw_format* x = workbook_add_format(wb_);
        const QByteArray name = (f.font.name.isEmpty() ? book_.DefaultFontName() : f.font.name).toUtf8();
        format_set_font_name(x, name.constData());
        format_set_font_size(x, (f.font.size20 ? f.font.size20 : book_.DefaultFontSize20()) / 20.0);
        if (f.font.bold)
            format_set_bold(x);
        if (f.font.italic)
            format_set_italic(x);
        if (f.font.underline)
            format_set_underline(x, LXW_UNDERLINE_SINGLE);
        if (f.font.strikeout)
            format_set_font_strikeout(x);
        const int32_t fc = book_.Resolve(f.font.color);
        if (fc > 0)
            format_set_font_color(x, ToRgb(fc));
        if (f.fill.pattern > 0 && f.fill.pattern <= 18) {
            format_set_pattern(x, uint8_t(f.fill.pattern));
            const int32_t fg = book_.Resolve(f.fill.foreground);
            const int32_t bg = book_.Resolve(f.fill.background);
            // The foreground is the colour of a solid fill; special values have no colour to give.
            format_set_fg_color(x, fg >= 0 ? ToRgb(fg) : 0x00FFFF);
            if (f.fill.pattern > 1)
                format_set_bg_color(x, bg >= 0 ? ToRgb(bg) : 0xFFFFFF);
        }
        auto side = [&](int i, void (*setStyle)(lxw_format*, uint8_t),
                        void (*setColor)(lxw_format*, lxw_color_t)) {
            const BorderSide& b = f.borders[i];
            if (b.style <= 0)
                return;
            setStyle(x, uint8_t(b.style));
            const int32_t c = book_.Resolve(b.color);
            if (c > 0)
                setColor(x, ToRgb(c));
        };
        side(kLeft, format_set_left, format_set_left_color);
        side(kRight, format_set_right, format_set_right_color);
        side(kTop, format_set_top, format_set_top_color);
        side(kBottom, format_set_bottom, format_set_bottom_color);
        if (f.alignment.horizontal >= 2 && f.alignment.horizontal <= 7)
            format_set_align(x, uint8_t(f.alignment.horizontal - 1));
        switch (f.alignment.vertical) {
        case 1:
            format_set_align(x, LXW_ALIGN_VERTICAL_TOP);
            break;
        case 2:
            format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
            break;
        default:
            break;
        }
        if (f.alignment.wrap)
            format_set_text_wrap(x);
        if (f.alignment.orientation > 0 && f.alignment.orientation <= 90)
            format_set_rotation(x, f.alignment.orientation);
        if (f.numberFormat != 0 &&
            book_.Styles().Code(f.numberFormat).compare(QLatin1String("General"), Qt::CaseInsensitive) != 0)
            format_set_num_format(x, book_.Styles().Code(f.numberFormat).toUtf8().constData());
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
bool Areas(const QString& list, std::vector<Area>& out) {
    static const QRegularExpression re(QStringLiteral(
        "^(?:.*!)?\\$?([A-Za-z]{0,2})\\$?([0-9]{0,5})(?::\\$?([A-Za-z]{0,2})\\$?([0-9]{0,5}))?$"));
    out.clear();
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QString first = part.trimmed();
        const auto m = re.match(first);
        if (!m.hasMatch() || first.isEmpty())
            return false;
        const QString ca = m.captured(1), ra = m.captured(2);
        const bool single = m.captured(3).isEmpty() && m.captured(4).isEmpty();
        const QString cb = single ? ca : m.captured(3);
        const QString rb = single ? ra : m.captured(4);
        Area a;
        a.c1 = ca.isEmpty() ? 0 : ColumnFromLetters(ca) - 1;
        a.c2 = cb.isEmpty() ? kMaxCols - 1 : ColumnFromLetters(cb) - 1;
        a.r1 = ra.isEmpty() ? 0 : ra.toInt() - 1;
        a.r2 = rb.isEmpty() ? kMaxRows - 1 : rb.toInt() - 1;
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
    if (area.isEmpty() || !Areas(area, areas))
        return;
    if (areas.size() == 1) {
        worksheet_print_area(xs, lxw_row_t(areas[0].r1), lxw_col_t(areas[0].c1), lxw_row_t(areas[0].r2),
                             lxw_col_t(areas[0].c2));
        return;
    }
    const QString prefix =
        (SheetNameNeedsNoQuotes(sheetName) ? sheetName
                                           : u'\'' + QString(sheetName).replace(u'\'', "''") + u'\'') +
        u'!';
    QStringList refs;
    for (const Area& a : areas)
        refs << prefix + CellReference(a.r1 + 1, a.c1 + 1) + u':' + CellReference(a.r2 + 1, a.c2 + 1);
    const QByteArray def = (u'=' + refs.join(u',')).toUtf8();
    if (def.size() <= kMaxNameFormula &&
        workbook_define_name(wb, (prefix + QStringLiteral("_xlnm.Print_Area")).toUtf8().constData(),
                             def.constData()) == LXW_NO_ERROR)
        return;
    Area box = areas[0];
    for (const Area& a : areas) {
        box.r1 = std::min(box.r1, a.r1), box.c1 = std::min(box.c1, a.c1);
        box.r2 = std::max(box.r2, a.r2), box.c2 = std::max(box.c2, a.c2);
        if (a.r1 > 0)
            rowBreaks.insert(a.r1 + 1);
    }
    worksheet_print_area(xs, lxw_row_t(box.r1), lxw_col_t(box.c1), lxw_row_t(box.r2), lxw_col_t(box.c2));
}

// Pictures go into the file at their anchor cells, scaled to the size they have on the sheet;
// the other kinds of object have no counterpart the library can write.
void WritePictures(lxw_worksheet* xs, const Workbook& book, int sheet) {
    const Worksheet& ws = book.SheetAt(sheet);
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
        const double w =
            spanTwips(
                [&](int c) { return book.IsColumnVisible(c, sheet) ? book.ColWidthTwips(c, sheet) : 0; },
                o.col1, o.col2, o.dx1, o.dx2) /
            15.0;
        const double h =
            spanTwips([&](int r) { return book.IsRowVisible(r, sheet) ? book.RowHeight(r, sheet) : 0; },
                      o.row1, o.row2, o.dy1, o.dy2) /
            15.0;
        lxw_image_options opt{};
        opt.x_offset = int32_t(o.dx1 / 15);
        opt.y_offset = int32_t(o.dy1 / 15);
        opt.x_scale = w > 0 ? w / image.width() : 1;
        opt.y_scale = h > 0 ? h / image.height() : 1;
        opt.object_position = LXW_OBJECT_MOVE_AND_SIZE;
        const QByteArray description = o.name.toUtf8();
        opt.description = const_cast<char*>(description.constData());
        // The library reads PNG, JPEG, GIF and BMP headers itself; anything else goes in as PNG.
        QByteArray bytes = o.picture;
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
    const QString tmp = nativePath + QStringLiteral(".zx6tmp");
    const QByteArray tmpPath = QFile::encodeName(tmp);
    lxw_workbook* wb = workbook_new(tmpPath.constData());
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
        worksheet_set_default_row(xs, Workbook::kStandardRowHeight / 20.0, LXW_FALSE);
        for (int c = 1; c <= kMaxCols; ++c) {
            const ColRec& col = ws.ColAt(c);
            if (col == ColRec{})
                continue;
            lxw_row_col_options opt{};
            opt.hidden = col.hidden || col.width == 0;
            worksheet_set_column_opt(xs, lxw_col_t(c - 1), lxw_col_t(c - 1), book.ColWidth(c, s) / 256.0,
                                     col.style ? formats.Of(col.style) : nullptr, &opt);
        }
        for (const Range& m : ws.merges)
            worksheet_merge_range(xs, lxw_row_t(m.row1 - 1), lxw_col_t(m.col1 - 1), lxw_row_t(m.row2 - 1),
                                  lxw_col_t(m.col2 - 1), "", formats.Of(ws.StyleAt(m.row1, m.col1)));
        for (int r = 1; r <= ws.RowCount(); ++r) {
            const RowRec& row = ws.Rows()[r - 1];
            if (row.height >= 0 || row.hidden || row.hasStyle) {
                lxw_row_col_options opt{};
                opt.hidden = row.hidden || row.height == 0;
                worksheet_set_row_opt(xs, lxw_row_t(r - 1), book.RowHeight(r, s) / 20.0,
                                      row.hasStyle ? formats.Of(row.style) : nullptr, &opt);
            }
            for (const CellRec& c : row.cells) {
                const lxw_row_t xr = lxw_row_t(r - 1);
                const lxw_col_t xc = lxw_col_t(c.col - 1);
                lxw_format* fmt = formats.Of(c.style);
                const CellValue v = ws.Value(c);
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
        worksheet_gridlines(xs, uint8_t((view.gridLines ? LXW_SHOW_SCREEN_GRIDLINES : 0) |
                                        (page.printGridLines ? LXW_SHOW_PRINT_GRIDLINES : 0)));
        worksheet_set_zoom(xs, uint16_t(std::clamp(view.zoom, 10, 400)));
        if (view.frozenRows > 0 || view.frozenCols > 0)
            worksheet_freeze_panes(xs, lxw_row_t(view.frozenRows), lxw_col_t(view.frozenCols));
        const Range& sel = view.selection.front();
        worksheet_set_selection(xs, lxw_row_t(sel.row1 - 1), lxw_col_t(sel.col1 - 1), lxw_row_t(sel.row2 - 1),
                                lxw_col_t(sel.col2 - 1));
        if (ws.protectedOn)
            worksheet_protect(xs, nullptr, nullptr);
        if (page.landscape)
            worksheet_set_landscape(xs);
        worksheet_set_paper(xs, uint8_t(std::clamp(page.paperSize, 0, 255)));
        worksheet_set_margins(xs, page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin);
        if (!page.header.isEmpty()) {
            lxw_header_footer_options o{page.headerMargin, nullptr, nullptr, nullptr};
            worksheet_set_header_opt(xs, page.header.toUtf8().constData(), &o);
        }
        if (!page.footer.isEmpty()) {
            lxw_header_footer_options o{page.footerMargin, nullptr, nullptr, nullptr};
            worksheet_set_footer_opt(xs, page.footer.toUtf8().constData(), &o);
        }
        std::set<int> rowBreaks = ws.rowBreaks;
        WritePrintArea(wb, xs, ws.name, page.printArea, rowBreaks);
        // Titles are whole rows and whole columns; each kind is written once.
        std::vector<Area> titles;
        if (!page.printTitles.isEmpty() && Areas(page.printTitles, titles)) {
            bool rowsDone = false, colsDone = false;
            for (const Area& t : titles) {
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
        for (int r : rowBreaks)
            if (r > 1)
                hb.push_back(lxw_row_t(r - 1));
        hb.push_back(0);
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
    for (const auto& [key, e] : book.Names()) {
        // A name the other application does not accept, or too long for the library, is left out
        // rather than failing the export or going in cut short.
        const QByteArray def = (u'=' + book.DefinedName(e.name)).toUtf8();
        if (def.size() <= kMaxNameFormula)
            workbook_define_name(wb, e.name.toUtf8().constData(), def.constData());
    }
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(tmp);
        Fail(err::CannotWriteFile, QStringLiteral("Impossible d'écrire le fichier %1 (%2)")
                                       .arg(nativePath, QString::fromUtf8(lxw_strerror(rc))));
    }
    if (XlsxPackage::NeedsAmending(book)) {
        try {
            XlsxPackage::Amend(book, tmp, fileSheets);
        } catch (const basic::Error&) {
            QFile::remove(tmp);
            throw;
        }
    }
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

// ---- reading with liborcus --------------------------------------------------------------------

#ifdef ZX6_HAVE_ORCUS
namespace {

namespace ss = orcus::spreadsheet;

class SharedStrings : public ss::iface::import_shared_strings {
public:
    std::vector<QString> strings;

    size_t append(std::string_view s) override {
        strings.push_back(QString::fromUtf8(s.data(), qsizetype(s.size())));
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override {
        const QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
        auto it = index_.constFind(q);
        if (it != index_.constEnd())
            return *it;
        strings.push_back(q);
        index_.insert(q, strings.size() - 1);
        return strings.size() - 1;
    }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    void append_segment(std::string_view s) override {
        segments_ += QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    size_t commit_segments() override {
        strings.push_back(segments_);
        segments_.clear();
        return strings.size() - 1;
    }

private:
    QHash<QString, size_t> index_;
    QString segments_;
};

int32_t Bgr(ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) {
    return r | (g << 8) | (b << 16);
}

// Formats of the file, collected as the importer gives them and applied to cells through their
// format record (xf) numbers.
class StylesImport : public ss::iface::import_styles {
public:
    explicit StylesImport(Workbook& book) : book_(book) {}

    // Index in the workbook's style table of a format record of the file.
    uint32_t StyleOf(size_t xf) {
        if (xf >= xfs_.size())
            return 0;
        auto it = interned_.constFind(xf);
        if (it != interned_.constEnd())
            return *it;
        const uint32_t n = book_.Styles().Intern(xfs_[xf]);
        interned_.insert(xf, n);
        return n;
    }

    void set_font_count(size_t) override {}
    void set_font_bold(bool b) override { font_.bold = b; }
    void set_font_italic(bool b) override { font_.italic = b; }
    void set_font_name(std::string_view s) override {
        font_.name = QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    void set_font_size(double point) override { font_.size20 = int16_t(std::lround(point * 20)); }
    void set_font_underline(ss::underline_t e) override {
        font_.underline = font_.underline || e != ss::underline_t::none;
    }
    // Files say "underlined" in any of these ways; any of them is an underline here.
    void set_font_underline_width(ss::underline_width_t e) override {
        font_.underline = font_.underline || e != ss::underline_width_t::none;
    }
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t e) override {
        font_.underline = font_.underline || e != ss::underline_type_t::none;
    }
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                  ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                        ss::color_elem_t b) override {
        font_.color = book_.MakeColor(Bgr(r, g, b));
    }
    void set_strikethrough_style(ss::strikethrough_style_t st) override {
        font_.strikeout = st != ss::strikethrough_style_t::none;
    }
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return Push(fonts_, font_); }

    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t fp) override {
        using F = ss::fill_pattern_t;
        static const QHash<int, int8_t> ours = {{int(F::none), 0},
                                                {int(F::solid), 1},
                                                {int(F::medium_gray), 2},
                                                {int(F::dark_gray), 3},
                                                {int(F::light_gray), 4},
                                                {int(F::dark_horizontal), 5},
                                                {int(F::dark_vertical), 6},
                                                {int(F::dark_down), 7},
                                                {int(F::dark_up), 8},
                                                {int(F::dark_grid), 9},
                                                {int(F::dark_trellis), 10},
                                                {int(F::light_horizontal), 11},
                                                {int(F::light_vertical), 12},
                                                {int(F::light_down), 13},
                                                {int(F::light_up), 14},
                                                {int(F::light_grid), 15},
                                                {int(F::light_trellis), 16},
                                                {int(F::gray_125), 17},
                                                {int(F::gray_0625), 18}};
        fill_.pattern = ours.value(int(fp), 0);
    }
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                           ss::color_elem_t b) override {
        fill_.foreground = book_.MakeColor(Bgr(r, g, b));
    }
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                           ss::color_elem_t b) override {
        fill_.background = book_.MakeColor(Bgr(r, g, b));
    }
    size_t commit_fill() override { return Push(fills_, fill_); }

    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t dir, ss::border_style_t style) override {
        using B = ss::border_style_t;
        int8_t ours = 1;
        switch (style) {
        case B::unknown:
        case B::none:
            ours = 0;
            break;
        case B::medium:
        case B::medium_dashed:
        case B::medium_dash_dot:
        case B::medium_dash_dot_dot:
            ours = 2;
            break;
        case B::dashed:
            ours = 3;
            break;
        case B::dotted:
            ours = 4;
            break;
        case B::thick:
            ours = 5;
            break;
        case B::double_border:
        case B::double_thin:
            ours = 6;
            break;
        case B::hair:
            ours = 7;
            break;
        default:
            ours = 1;
            break;
        }
        if (BorderSide* side = Side(dir))
            side->style = ours;
    }
    void set_border_color(ss::border_direction_t dir, ss::color_elem_t, ss::color_elem_t r,
                          ss::color_elem_t g, ss::color_elem_t b) override {
        if (BorderSide* side = Side(dir))
            side->color = book_.MakeColor(Bgr(r, g, b));
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return Push(borders_, border_); }

    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool b) override { protection_.first = b; }
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool b) override { protection_.second = b; }
    size_t commit_cell_protection() override { return Push(protections_, protection_, {true, false}); }

    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override { numberFormatId_ = id; }
    void set_number_format_code(std::string_view s) override {
        numberFormatCode_ = QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    size_t commit_number_format() override {
        codes_[numberFormatId_] = numberFormatCode_;
        numberFormatCode_.clear();
        return numberFormatId_;
    }

    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t index) override {
        if (index < fonts_.size())
            xf_.font = fonts_[index];
    }
    void set_xf_fill(size_t index) override {
        if (index < fills_.size())
            xf_.fill = fills_[index];
    }
    void set_xf_border(size_t index) override {
        if (index < borders_.size())
            xf_.borders = borders_[index];
    }
    void set_xf_protection(size_t index) override {
        if (index < protections_.size()) {
            xf_.locked = protections_[index].first;
            xf_.hidden = protections_[index].second;
        }
    }
    void set_xf_number_format(size_t index) override {
        static const QHash<size_t, QString> builtIn = {
            {1, "0"},      {2, "0.00"},      {3, "#,##0"},  {4, "#,##0.00"},    {9, "0%"},
            {10, "0.00%"}, {11, "0.00E+00"}, {12, "# ?/?"}, {14, "dd/mm/yyyy"}, {22, "dd/mm/yyyy hh:mm"},
            {49, "@"}};
        const QString code = codes_.count(index) ? codes_[index] : builtIn.value(index);
        xf_.numberFormat = code.isEmpty() ? 0 : book_.Styles().InternCode(code);
    }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t align) override {
        using H = ss::hor_alignment_t;
        switch (align) {
        case H::left:
            xf_.alignment.horizontal = 2;
            break;
        case H::center:
            xf_.alignment.horizontal = 3;
            break;
        case H::right:
            xf_.alignment.horizontal = 4;
            break;
        case H::filled:
            xf_.alignment.horizontal = 5;
            break;
        case H::justified:
        case H::distributed:
            xf_.alignment.horizontal = 6;
            break;
        default:
            xf_.alignment.horizontal = 1;
            break;
        }
    }
    void set_xf_vertical_alignment(ss::ver_alignment_t align) override {
        using V = ss::ver_alignment_t;
        xf_.alignment.vertical = align == V::top ? 1 : align == V::middle ? 2 : 3;
    }
    size_t commit_cell_xf() override { return Push(xfs_, xf_); }
    size_t commit_cell_style_xf() override {
        xf_ = CellFormat{};
        return styleXfs_++;
    }
    size_t commit_dxf() override {
        xf_ = CellFormat{};
        return dxfs_++;
    }

    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }

private:
    template <typename T> size_t Push(std::vector<T>& list, T& current, const T& fresh = T{}) {
        list.push_back(current);
        current = fresh;
        return list.size() - 1;
    }
    BorderSide* Side(ss::border_direction_t dir) {
        switch (dir) {
        case ss::border_direction_t::left:
            return &border_[kLeft];
        case ss::border_direction_t::right:
            return &border_[kRight];
        case ss::border_direction_t::top:
            return &border_[kTop];
        case ss::border_direction_t::bottom:
            return &border_[kBottom];
        default:
            return nullptr;
        }
    }

    Workbook& book_;
    Font font_;
    std::vector<Font> fonts_;
    Fill fill_;
    std::vector<Fill> fills_;
    std::array<BorderSide, 4> border_{};
    std::vector<std::array<BorderSide, 4>> borders_;
    std::pair<bool, bool> protection_{true, false};
    std::vector<std::pair<bool, bool>> protections_;
    size_t numberFormatId_ = 0;
    QString numberFormatCode_;
    std::map<size_t, QString> codes_;
    CellFormat xf_;
    std::vector<CellFormat> xfs_;
    size_t styleXfs_ = 0;
    size_t dxfs_ = 0;
    QHash<size_t, uint32_t> interned_;
};

// Column widths, row heights, hidden flags and merges of a sheet.
class SheetPropertiesImport : public ss::iface::import_sheet_properties {
public:
    SheetPropertiesImport(Workbook& book, int sheet) : book_(book), sheet_(sheet) {}
    void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override {
        if (col < 0 || col >= kMaxCols)
            return;
        if (unit == orcus::length_unit_t::xlsx_column_digit)
            book_.SetColWidth(col + 1, col + 1, int(std::lround(std::clamp(width, 0.0, 255.0) * 256)),
                              sheet_);
        else if (const int t = Twips(width, unit); t >= 0)
            book_.SetColWidthTwips(col + 1, col + 1, std::min(t, 25000), sheet_);
    }
    void set_column_hidden(ss::col_t col, bool hidden) override {
        if (col >= 0 && col < kMaxCols)
            book_.SetColHidden(col + 1, col + 1, hidden, sheet_);
    }
    void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override {
        if (row < 0 || row >= kMaxRows)
            return;
        if (const int t = Twips(height, unit); t >= 0)
            book_.SetRowHeight(row + 1, row + 1, std::min(t, 8192), sheet_);
    }
    void set_row_hidden(ss::row_t row, bool hidden) override {
        if (row >= 0 && row < kMaxRows)
            book_.SetRowHidden(row + 1, row + 1, hidden, sheet_);
    }
    void set_merge_cell_range(const ss::range_t& r) override {
        const Range m{r.first.row + 1, r.first.column + 1, r.last.row + 1, r.last.column + 1};
        if (m.row1 >= 1 && m.col1 >= 1 && m.row2 <= kMaxRows && m.col2 <= kMaxCols && m.row1 <= m.row2 &&
            m.col1 <= m.col2)
            book_.MergeCells(m, sheet_);
    }

private:
    static int Twips(double v, orcus::length_unit_t unit) {
        switch (unit) {
        case orcus::length_unit_t::twip:
            return int(std::lround(v));
        case orcus::length_unit_t::point:
            return int(std::lround(v * 20));
        case orcus::length_unit_t::inch:
            return int(std::lround(v * 1440));
        case orcus::length_unit_t::centimeter:
            return int(std::lround(v * 1440 / 2.54));
        case orcus::length_unit_t::millimeter:
            return int(std::lround(v * 144 / 2.54));
        case orcus::length_unit_t::pixel:
            return int(std::lround(v * 15));
        default:
            return -1;
        }
    }
    Workbook& book_;
    int sheet_;
};

// Formulas of OpenDocument files write references in brackets with a "." between sheet and cell
// ("[.A1]", "[Feuil2.$B$3:.$C$4]") and ";" between arguments; ours are A1 references and ",".
QString OdfFormulaToA1(QString text) {
    if (text.startsWith(QLatin1String("of:")))
        text.remove(0, 3);
    if (text.startsWith(u'='))
        text.remove(0, 1);
    auto cell = [](const QString& part, bool withSheet) {
        bool quoted = false;
        int dot = -1;
        for (int i = 0; i < part.size(); ++i) {
            if (part[i] == u'\'')
                quoted = !quoted;
            else if (part[i] == u'.' && !quoted)
                dot = i;
        }
        QString sheetName = dot >= 0 ? part.left(dot) : QString();
        if (sheetName.startsWith(u'$'))
            sheetName.remove(0, 1);
        const QString ref = part.mid(dot + 1);
        return withSheet && !sheetName.isEmpty() ? sheetName + u'!' + ref : ref;
    };
    QString out;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (inString) {
            out += ch;
            inString = ch != u'"';
        } else if (ch == u'"') {
            out += ch;
            inString = true;
        } else if (ch == u';') {
            out += u',';
        } else if (ch == u'[') {
            const int end = text.indexOf(u']', i + 1);
            if (end < 0) {
                out += text.mid(i);
                break;
            }
            const QString inner = text.mid(i + 1, end - i - 1);
            const int colon = inner.indexOf(u':');
            out += colon < 0 ? cell(inner, true)
                             : cell(inner.left(colon), true) + u':' + cell(inner.mid(colon + 1), false);
            i = end;
        } else {
            out += ch;
        }
    }
    return out;
}

class SheetImport;

class FormulaImport : public ss::iface::import_formula {
public:
    explicit FormulaImport(SheetImport& sheet) : sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        col_ = col;
    }
    void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
        text_ = QString::fromUtf8(formula.data(), qsizetype(formula.size()));
        if (grammar == ss::formula_grammar_t::ods || text_.startsWith(QLatin1String("of:")))
            text_ = OdfFormulaToA1(text_);
    }
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override {
        result_ = CellValue::Text(QString::fromUtf8(value.data(), qsizetype(value.size())));
    }
    void set_result_value(double value) override { result_ = CellValue::Number(value); }
    void set_result_bool(bool value) override { result_ = CellValue::Logical(value); }
    void set_result_empty() override { result_ = {}; }
    void commit() override;

private:
    SheetImport& sheet_;
    int row_ = 0, col_ = 0;
    QString text_;
    CellValue result_;
};

class SheetImport : public ss::iface::import_sheet {
public:
    SheetImport(Workbook& book, int sheet, SharedStrings& strings, StylesImport& styles)
        : book(book), sheet(sheet), strings_(strings), styles_(styles), formula_(*this),
          properties_(book, sheet) {}

    Workbook& book;
    int sheet;

    bool Inside(ss::row_t row, ss::col_t col) const {
        return row >= 0 && row < kMaxRows && col >= 0 && col < kMaxCols;
    }
    void Put(ss::row_t row, ss::col_t col, const CellValue& v) {
        if (Inside(row, col))
            book.SetValueSRC(sheet, row + 1, col + 1, v);
    }

    ss::iface::import_formula* get_formula() override { return &formula_; }
    ss::iface::import_sheet_properties* get_sheet_properties() override { return &properties_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
        Put(row, col, TextFieldValue(QString::fromUtf8(s.data(), qsizetype(s.size()))));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
        if (sindex < strings_.strings.size())
            Put(row, col, CellValue::Text(strings_.strings[sindex]));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        Put(row, col, CellValue::Number(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        Put(row, col, CellValue::Logical(value));
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        Put(row, col,
            CellValue::Number(DateSerial(year, month, day) + (hour * 3600 + minute * 60 + second) / 86400.0));
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override { set_format(row, col, row, col, xf); }
    // The importer may name format records before it reads them: they are applied at the end.
    void set_format(ss::row_t row1, ss::col_t col1, ss::row_t row2, ss::col_t col2, size_t xf) override {
        pending_.push_back({row1, col1, row2, col2, xf});
    }
    void ApplyFormats() {
        Worksheet& ws = book.SheetAt(sheet);
        for (const PendingFormat& p : pending_) {
            const uint32_t style = styles_.StyleOf(p.xf);
            for (ss::row_t r = std::max(0, p.row1); r <= std::min(p.row2, kMaxRows - 1); ++r)
                for (ss::col_t c = std::max(0, p.col1); c <= std::min(p.col2, kMaxCols - 1); ++c)
                    ws.Touch(r + 1, c + 1).style = style;
        }
        pending_.clear();
    }
    void fill_down_cells(ss::row_t srcRow, ss::col_t srcCol, ss::row_t rangeSize) override {
        if (!Inside(srcRow, srcCol) || rangeSize <= 0)
            return;
        const CellValue v = book.ValueSRC(sheet, srcRow + 1, srcCol + 1);
        for (ss::row_t i = 1; i <= rangeSize && srcRow + i < kMaxRows; ++i)
            Put(srcRow + i, srcCol, v);
    }
    ss::range_size_t get_sheet_size() const override { return {kMaxRows, kMaxCols}; }

private:
    SharedStrings& strings_;
    struct PendingFormat {
        ss::row_t row1;
        ss::col_t col1;
        ss::row_t row2;
        ss::col_t col2;
        size_t xf;
    };
    StylesImport& styles_;
    FormulaImport formula_;
    SheetPropertiesImport properties_;
    std::vector<PendingFormat> pending_;
};

void FormulaImport::commit() {
    if (!sheet_.Inside(row_, col_))
        return;
    QString text = text_;
    if (text.startsWith(u'='))
        text.remove(0, 1);
    try {
        if (!text.isEmpty()) {
            sheet_.book.SetFormulaSRC(sheet_.sheet, row_ + 1, col_ + 1, text);
            sheet_.book.SetCachedValueSRC(sheet_.sheet, row_ + 1, col_ + 1, result_);
            return;
        }
    } catch (const basic::Error&) {
        // A formula our engine cannot read keeps the result the other application computed.
    }
    sheet_.Put(row_, col_, result_);
}

class NamedExpressions : public ss::iface::import_named_expression {
public:
    explicit NamedExpressions(Workbook& book) : book_(book) {}
    void set_base_position(const ss::src_address_t&) override {}
    void set_named_expression(std::string_view name, std::string_view expression) override {
        Define(name, expression);
    }
    void set_named_range(std::string_view name, std::string_view range) override { Define(name, range); }
    void commit() override {}

private:
    void Define(std::string_view name, std::string_view expression) {
        try {
            book_.SetDefinedName(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                 QString::fromUtf8(expression.data(), qsizetype(expression.size())));
        } catch (const basic::Error&) {
            // Names our engine cannot read (external links, other grammars) are not imported.
        }
    }
    Workbook& book_;
};

// Cell addresses in the A1 form the files use, as the importer asks for them (merges, names).
class ReferenceResolver : public ss::iface::import_reference_resolver {
public:
    explicit ReferenceResolver(Workbook& book) : book_(book) {}
    ss::src_address_t resolve_address(std::string_view address) override {
        const QString a = QString::fromUtf8(address.data(), qsizetype(address.size()));
        static const QRegularExpression re(
            QStringLiteral("^(?:'?(.*?)'?!)?\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
        const auto m = re.match(a);
        const int col = m.hasMatch() ? ColumnFromLetters(m.captured(2)) : 0;
        if (!m.hasMatch() || col == 0)
            throw std::invalid_argument("invalid cell address");
        const int sheet = m.captured(1).isEmpty() ? 0 : book_.SheetIndex(m.captured(1)) - 1;
        return ss::src_address_t{sheet, ss::row_t(m.captured(3).toInt() - 1), ss::col_t(col - 1)};
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const auto colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto a = resolve_address(range);
            return {a, a};
        }
        const auto first = resolve_address(range.substr(0, colon));
        auto last = resolve_address(range.substr(colon + 1));
        last.sheet = first.sheet;
        return {first, last};
    }

private:
    Workbook& book_;
};

class Factory : public ss::iface::import_factory {
public:
    explicit Factory(Workbook& book) : book_(book), names_(book), resolver_(book), styles_(book) {}

    ss::iface::import_styles* get_styles() override { return &styles_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &resolver_;
    }

    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_named_expression* get_named_expression() override { return &names_; }
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override {
        if (index < 0 || index >= 256)
            return nullptr;
        if (index + 1 > book_.NumSheets())
            book_.InsertSheets(book_.NumSheets() + 1, index + 1 - book_.NumSheets());
        try {
            book_.SetSheetName(index + 1, QString::fromUtf8(name.data(), qsizetype(name.size())));
        } catch (const basic::Error&) {
            // The default name stays when the other application's name is not one of ours.
        }
        sheets_.push_back(std::make_unique<SheetImport>(book_, index + 1, strings_, styles_));
        return sheets_.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        const int s = book_.SheetIndex(QString::fromUtf8(name.data(), qsizetype(name.size())));
        return s ? get_sheet(ss::sheet_t(s - 1)) : nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        for (auto& s : sheets_)
            if (s->sheet == index + 1)
                return s.get();
        return nullptr;
    }
    void finalize() override {
        for (auto& s : sheets_)
            s->ApplyFormats();
    }

private:
    Workbook& book_;
    SharedStrings strings_;
    NamedExpressions names_;
    ReferenceResolver resolver_;
    StylesImport styles_;
    std::vector<std::unique_ptr<SheetImport>> sheets_;
};

} // namespace
#endif

FileType Read(Workbook& book, const QString& nativePath, const QByteArray& bytes) {
    Workbook tmp;
    tmp.SetAutoRecalc(false);
    FileType type = FileType::Csv;
    const auto* blob = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    // Versions 2 to 4 of the application's binary files are a bare record stream that opens with
    // its BOF record (0x0009, 0x0209, 0x0409), with no container around it.
    if (bytes.size() >= 8 && (bytes[0] == '\x09') &&
        (bytes[1] == '\x00' || bytes[1] == '\x02' || bytes[1] == '\x04') && bytes[3] == '\x00' &&
        (bytes[2] == '\x04' || bytes[2] == '\x06'))
        Fail(err::UnsupportedOldFormat);
    if (bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0", 4))) {
#ifdef ZX6_HAVE_FREEXL
        const void* h = nullptr;
        if (freexl_open(QFile::encodeName(nativePath).constData(), &h) != FREEXL_OK) {
            if (h)
                freexl_close(h);
            Fail(err::DamagedFile);
        }
        struct Closer {
            const void* h;
            ~Closer() { freexl_close(h); }
        } closer{h};
        unsigned int version = 0, count = 0;
        freexl_get_info(h, FREEXL_BIFF_VERSION, &version);
        if (version < FREEXL_BIFF_VER_5)
            Fail(err::UnsupportedOldFormat);
        freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
        if (count == 0)
            Fail(err::DamagedFile);
        tmp.SetNumSheets(int(std::min(count, 256u)));
        for (unsigned short s = 0; s < tmp.NumSheets(); ++s) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(h, s, &name) == FREEXL_OK && name) {
                try {
                    tmp.SetSheetName(s + 1, QString::fromUtf8(name));
                } catch (const basic::Error&) {
                    // keeps the default name
                }
            }
            unsigned int rows = 0;
            unsigned short cols = 0;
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
                    case FREEXL_CELL_TIME: {
                        const QString t = QString::fromUtf8(v.value.text_value);
                        double serial = 0;
                        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
                        if (d.isValid())
                            serial = double(QDate(1899, 12, 30).daysTo(d));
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
                    if (cv.kind != CellKind::Empty)
                        tmp.SetValueSRC(s + 1, int(r) + 1, int(c) + 1, cv);
                }
        }
        type = FileType::SpreadsheetV5;
#else
        Fail(err::UnknownFileType);
#endif
    } else if (bytes.startsWith("PK")) {
#ifdef ZX6_HAVE_ORCUS
        Factory factory(tmp);
        try {
            if (orcus::orcus_xlsx::detect(blob, size)) {
                orcus::orcus_xlsx filter(&factory);
                filter.read_stream(std::string_view(bytes.constData(), size));
            } else if (orcus::orcus_ods::detect(blob, size)) {
                orcus::orcus_ods filter(&factory);
                filter.read_stream(std::string_view(bytes.constData(), size));
            } else {
                Fail(err::DamagedFile);
            }
        } catch (const basic::Error&) {
            throw;
        } catch (const std::exception& e) {
            Fail(err::DamagedFile, QStringLiteral("%1 (%2)").arg(ErrorDescription(err::DamagedFile),
                                                                 QString::fromUtf8(e.what())));
        }
        type = FileType::Spreadsheet;
#else
        Fail(err::UnknownFileType);
#endif
    } else {
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        QString text = decoder(bytes);
        if (decoder.hasError())
            text = QString::fromLatin1(bytes);
        if (text.contains(QChar(0)))
            Fail(err::DamagedFile);
        // The separator is the one the first line uses most outside quotes; tabs win ties.
        int tabs = 0, semicolons = 0, commas = 0;
        bool inQuotes = false;
        for (QChar ch : text.left(4096)) {
            if (ch == u'"')
                inQuotes = !inQuotes;
            else if (!inQuotes && (ch == u'\n' || ch == u'\r'))
                break;
            else if (!inQuotes)
                tabs += ch == u'\t', semicolons += ch == u';', commas += ch == u',';
        }
        const QChar sep = tabs >= std::max(semicolons, commas) && tabs > 0 ? QChar(u'\t')
                          : semicolons > commas                            ? QChar(u';')
                                                                           : QChar(u',');
        FromDelimitedText(tmp, text, sep);
        type = sep == u'\t' ? FileType::Text : FileType::Csv;
    }
    (void)blob;
    (void)size;
    tmp.SetSheet(1);
    tmp.SetAutoRecalc(book.AutoRecalc());
    book.RestoreFrom(tmp);
    book.SetModified(false);
    return type;
}

} // namespace sheet::SpreadsheetFile
