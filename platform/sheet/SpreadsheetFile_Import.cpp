// Reading .xlsx and .ods packages with liborcus: values, formulas, formats, names and sheet
// properties, through the library's import interfaces.
#include "platform/sheet/SpreadsheetFile.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SpreadsheetFileImpl.h"
#include "platform/sheet/Workbook.h"

#ifdef ZX6_HAVE_ORCUS
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#endif

namespace sheet::SpreadsheetFile {

#ifdef ZX6_HAVE_ORCUS
namespace {

// Counts days from 30 December 1899, so 1 January 1900 gives 2 and 1 March 1900 gives 61. QDate's
// daysTo returns 0 when either date is invalid, so an impossible date leaves set_date_time with
// only the time of day.
double DateSerial(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

namespace ss = orcus::spreadsheet;

// Pool of strings that cells refer to by position: SheetImport::set_string looks up the number it
// is given in strings. Entries are only added at the end, so a number once returned keeps pointing
// at the same text.
class SharedStrings : public ss::iface::import_shared_strings {
public:
    std::vector<QString> strings;

    // Stores duplicates too, because the returned number is the string's position in the file's
    // own list. Appending "a", "a", "b" gives 0, 1, 2; merging the two equal strings would shift
    // every later number and put wrong text in cells.
    size_t append(std::string_view s) override {
        strings.push_back(QString::fromUtf8(s.data(), qsizetype(s.size())));
        return strings.size() - 1;
    }
    // Unlike append, this returns the earlier number when the same text was already given to add.
    // index_ holds only strings that came through add, so text stored by append or commit_segments
    // is not found here.
    size_t add(std::string_view s) override {
        const QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
        auto it = index_.constFind(q);
        if (it != index_.constEnd())
            return *it;
        strings.push_back(q);
        index_.insert(q, strings.size() - 1);
        return strings.size() - 1;
    }
    // Formatting inside a string is dropped. The setters for segment fonts are empty, and only the
    // text of the segments is kept.
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    // Pieces of a formatted string are joined here until commit_segments stores the whole: "Hel"
    // and "lo" become the single entry "Hello".
    void append_segment(std::string_view s) override {
        segments_ += QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    size_t commit_segments() override {
        strings.push_back(segments_);
        // Without this the next formatted string would begin with the text of this one.
        segments_.clear();
        return strings.size() - 1;
    }

private:
    QHash<QString, size_t> index_;
    QString segments_;
};

// Packs a colour with red in the lowest byte: r 255, g 128, b 0 gives 255 + 128 * 256 = 33023, or
// 0x0080FF.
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
        // A cell may name a record that was never committed; it then gets style 0 instead of an
        // out-of-range read.
        if (xf >= xfs_.size())
            return 0;
        auto it = interned_.constFind(xf);
        if (it != interned_.constEnd())
            return *it;
        // Each record is interned once and its number remembered, since many ranges can share one
        // record. The remembered number assumes the record is final, which holds because
        // commit_cell_xf only appends to xfs_.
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
    // Sizes are held in twentieths of a point, so 10.5 points become 210 and half sizes stay
    // exact.
    void set_font_size(double point) override { font_.size20 = int16_t(std::lround(point * 20)); }
    void set_font_underline(ss::underline_t e) override {
        // Combined with the earlier value so that a "none" from one underline setter doesn't
        // cancel an underline reported by another. The flag goes back to its default only when
        // commit_font starts a fresh font.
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
        // The first colour component, alpha, is ignored; what is stored is the value MakeColor
        // returns for the packed colour.
        font_.color = book_.Formats().MakeColor(Bgr(r, g, b));
    }
    void set_strikethrough_style(ss::strikethrough_style_t st) override {
        font_.strikeout = st != ss::strikethrough_style_t::none;
    }
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    // The returned position is the number that set_xf_font later receives, so fonts must be kept
    // in the order they are committed, duplicates included. Fills, borders and protections work
    // the same way.
    size_t commit_font() override { return Push(fonts_, font_); }

    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t fp) override {
        using F = ss::fill_pattern_t;
        // Translates the library's pattern names into the workbook's numbers 0 to 18. It is keyed
        // by name so that it doesn't depend on the numeric values of the library's enumeration.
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
        // A pattern that isn't in the table gets 0, the same as none.
        fill_.pattern = ours.value(int(fp), 0);
    }
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                           ss::color_elem_t b) override {
        fill_.foreground = book_.Formats().MakeColor(Bgr(r, g, b));
    }
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                           ss::color_elem_t b) override {
        fill_.background = book_.Formats().MakeColor(Bgr(r, g, b));
    }
    size_t commit_fill() override { return Push(fills_, fill_); }

    void set_border_count(size_t) override {}
    // Folds the library's many line styles into the numbers 0 to 7. The medium dashed variants
    // share 2 with plain medium, so their weight is kept and their dashes are lost.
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
        // Styles not listed above, thin among them, become 1, so an unfamiliar line still shows up
        // as a border.
        default:
            ours = 1;
            break;
        }
        // Side gives null for directions other than the four edges, such as diagonals, and those
        // are ignored.
        if (BorderSide* side = Side(dir))
            side->style = ours;
    }
    void set_border_color(ss::border_direction_t dir, ss::color_elem_t, ss::color_elem_t r,
                          ss::color_elem_t g, ss::color_elem_t b) override {
        if (BorderSide* side = Side(dir))
            side->color = book_.Formats().MakeColor(Bgr(r, g, b));
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return Push(borders_, border_); }

    void set_cell_hidden(bool) override {}
    // In the protection pair, first is "locked" and second is "formula hidden"; set_xf_protection
    // copies them to the record in that order.
    void set_cell_locked(bool b) override { protection_.first = b; }
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool b) override { protection_.second = b; }
    // The reset value is passed explicitly because a default pair would be false, false. Cells
    // count as locked, with their formula visible, until the file says otherwise.
    size_t commit_cell_protection() override { return Push(protections_, protection_, {true, false}); }

    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override { numberFormatId_ = id; }
    void set_number_format_code(std::string_view s) override {
        numberFormatCode_ = QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    size_t commit_number_format() override {
        // Codes are filed under the file's own format number, not their position, because those
        // numbers can have gaps. The same number is returned, and set_xf_number_format uses it for
        // its lookup.
        codes_[numberFormatId_] = numberFormatCode_;
        numberFormatCode_.clear();
        return numberFormatId_;
    }

    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    // Copies the font into the record being built. A number beyond the committed fonts leaves the
    // record's default in place, and the fill, border and protection setters treat bad numbers
    // alike. The parts must therefore be committed before the records that use them.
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
        // Format numbers that .xlsx files may use without spelling out their code.
        static const QHash<size_t, QString> builtIn = {
            {1, "0"},      {2, "0.00"},      {3, "#,##0"},  {4, "#,##0.00"},    {9, "0%"},
            {10, "0.00%"}, {11, "0.00E+00"}, {12, "# ?/?"}, {14, "dd/mm/yyyy"}, {22, "dd/mm/yyyy hh:mm"},
            {49, "@"}};
        // A code given by the file wins over the built-in one. Number 4 gives "#,##0.00" unless
        // the file defined its own code for 4. The count check keeps the lookup from adding empty
        // entries to codes_.
        const QString code = codes_.count(index) ? codes_[index] : builtIn.value(index);
        // A number found in neither table yields an empty code, which is stored as format 0.
        xf_.numberFormat = code.isEmpty() ? 0 : book_.Styles().InternCode(code);
    }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    // Justified and distributed share 6. Values not listed, including an unknown alignment, fall
    // to 1, which is also where an alignment without a side of its own ends up.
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
        // Whatever is neither top nor middle becomes 3, so bottom, justified and distributed are
        // treated alike.
        xf_.alignment.vertical = align == V::top ? 1 : align == V::middle ? 2 : 3;
    }
    // The position returned here is the record number that cells carry and that StyleOf takes.
    size_t commit_cell_xf() override { return Push(xfs_, xf_); }
    // Style records are filled through the same xf_ setters as cell records but are not kept. xf_
    // still has to be reset, or their fonts and fills would leak into the next cell record. The
    // counter hands out 0, 1, 2 and so on, as if they were stored.
    size_t commit_cell_style_xf() override {
        xf_ = CellFormat{};
        return styleXfs_++;
    }
    // Handled like the style records: the contents are discarded, xf_ is reset and a separate
    // counter supplies the number.
    size_t commit_dxf() override {
        xf_ = CellFormat{};
        return dxfs_++;
    }

    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    // Named cell styles are not kept, so there is no position to return.
    size_t commit_cell_style() override { return 0; }

private:
    // Ends the record being built: appends it, resets the working copy and returns the new
    // position. The reset matters because the setters change only the properties they are called
    // for, so anything left over would carry into the next record.
    template <typename T> size_t Push(std::vector<T>& list, T& current, const T& fresh = T{}) {
        list.push_back(current);
        current = fresh;
        return list.size() - 1;
    }
    // Points into the border now being built, so the pointer is for immediate use; commit_border
    // resets what it points at.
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
    // A map rather than a list, because it is looked up by the file's format numbers.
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
    // The sheet number is 1-based, as the workbook counts. Rows and columns from the library start
    // at 0 and get 1 added in each call.
    SheetPropertiesImport(Workbook& book, int sheet) : book_(book), sheet_(sheet) {}
    void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override {
        if (col < 0 || col >= kMaxCols)
            return;
        // Widths in characters are stored in 256ths of a character: 10.5 gives 2688, and the clamp
        // limits the result to 255 * 256 = 65280. Other units go through Twips and are capped at
        // 25000; a negative width or an unknown unit leaves the column as it was.
        if (unit == orcus::length_unit_t::xlsx_column_digit)
            book_.Layout().SetColWidth(col + 1, col + 1,
                                       int(std::lround(std::clamp(width, 0.0, 255.0) * 256)), sheet_);
        else if (const int t = Twips(width, unit); t >= 0)
            book_.Layout().SetColWidthTwips(col + 1, col + 1, std::min(t, 25000), sheet_);
    }
    void set_column_hidden(ss::col_t col, bool hidden) override {
        if (col >= 0 && col < kMaxCols)
            book_.Layout().SetColHidden(col + 1, col + 1, hidden, sheet_);
    }
    void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override {
        if (row < 0 || row >= kMaxRows)
            return;
        // A height of 15 points arrives here as 300 twips. Negative heights and unknown units are
        // skipped, and tall rows are cut to 8192.
        if (const int t = Twips(height, unit); t >= 0)
            book_.Layout().SetRowHeight(row + 1, row + 1, std::min(t, 8192), sheet_);
    }
    void set_row_hidden(ss::row_t row, bool hidden) override {
        if (row >= 0 && row < kMaxRows)
            book_.Layout().SetRowHidden(row + 1, row + 1, hidden, sheet_);
    }
    // Turns the 0-based range into a 1-based one, so first 0,0 and last 1,1 become rows 1 to 2 and
    // columns 1 to 2. A range that is reversed or reaches past the sheet is dropped whole, not
    // clipped.
    void set_merge_cell_range(const ss::range_t& r) override {
        const Range m{r.first.row + 1, r.first.column + 1, r.last.row + 1, r.last.column + 1};
        if (m.row1 >= 1 && m.col1 >= 1 && m.row2 <= kMaxRows && m.col2 <= kMaxCols && m.row1 <= m.row2 &&
            m.col1 <= m.col2)
            book_.Layout().MergeCells(m, sheet_);
    }

private:
    // Converts to twips, 1440 to the inch: 2.54 centimetres or 25.4 millimetres give 1440, and a
    // pixel counts as 15, which is 96 pixels to the inch. The result -1 marks a unit that can't be
    // converted, and callers test for it.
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
    // As an example, "of:=SUM([.A1:.B3];2)" loses its prefix and equals sign here and comes out of
    // the loop below as "SUM(A1:B3,2)".
    if (text.startsWith(QLatin1String("of:")))
        text.remove(0, 3);
    if (text.startsWith(u'='))
        text.remove(0, 1);
    // Rewrites one corner of a reference. With withSheet false the sheet name is dropped, which is
    // used for the second corner: "[Feuil2.$B$3:.$C$4]" gives "Feuil2!$B$3:$C$4".
    auto cell = [](const QString& part, bool withSheet) {
        bool quoted = false;
        int dot = -1;
        // Finds the last dot outside single quotes, since a quoted sheet name may itself contain
        // dots: in "'a.b'.C1" the sheet is 'a.b'. A doubled quote within a name flips the flag
        // twice and so changes nothing.
        for (int i = 0; i < part.size(); ++i) {
            if (part[i] == u'\'')
                quoted = !quoted;
            else if (part[i] == u'.' && !quoted)
                dot = i;
        }
        QString sheetName = dot >= 0 ? part.left(dot) : QString();
        // The "$" that marks a fixed sheet is removed, as the form written below has only the name
        // before "!".
        if (sheetName.startsWith(u'$'))
            sheetName.remove(0, 1);
        const QString ref = part.mid(dot + 1);
        return withSheet && !sheetName.isEmpty() ? sheetName + u'!' + ref : ref;
    };
    QString out;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // Text between double quotes is copied untouched, so a ";" or "[" inside it survives. A
        // doubled quote closes the string and reopens it at once, which leaves the state right.
        if (inString) {
            out += ch;
            inString = ch != u'"';
        } else if (ch == u'"') {
            out += ch;
            inString = true;
        } else if (ch == u';') {
            out += u',';
        } else if (ch == u'[') {
            // When the bracket is never closed, the rest of the text is copied as it stands and
            // the loop ends.
            const int end = text.indexOf(u']', i + 1);
            if (end < 0) {
                out += text.mid(i);
                break;
            }
            const QString inner = text.mid(i + 1, end - i - 1);
            const int colon = inner.indexOf(u':');
            out += colon < 0 ? cell(inner, true)
                             : cell(inner.left(colon), true) + u':' + cell(inner.mid(colon + 1), false);
            // Continues at the closing bracket; the loop's own step then moves past it, so the
            // bracket is not copied.
            i = end;
        } else {
            out += ch;
        }
    }
    return out;
}

class SheetImport;

// Gathers the position, text and computed result of one formula; nothing reaches the workbook
// until commit. Each SheetImport owns a single such object and hands it out for all its formulas,
// so the setters for one formula must be called before its commit.
class FormulaImport : public ss::iface::import_formula {
public:
    explicit FormulaImport(SheetImport& sheet) : sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        col_ = col;
    }
    void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
        text_ = QString::fromUtf8(formula.data(), qsizetype(formula.size()));
        // The prefix is checked as well as the grammar, so OpenDocument text is converted even
        // when it is announced under another grammar.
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
    // Defined after SheetImport, whose members it uses and which is only declared at this point.
    void commit() override;

private:
    SheetImport& sheet_;
    int row_ = 0, col_ = 0;
    QString text_;
    CellValue result_;
};

class SheetImport : public ss::iface::import_sheet {
public:
    // formula_ keeps a reference to this object, so a SheetImport must stay at the same address
    // for its whole life. The strings and styles belong to the factory and are shared by its
    // sheets.
    SheetImport(Workbook& book, int sheet, SharedStrings& strings, StylesImport& styles)
        : book(book), sheet(sheet), strings_(strings), styles_(styles), formula_(*this),
          properties_(book, sheet) {}

    Workbook& book;
    int sheet;

    // Takes 0-based positions. Any write must pass this test before 1 is added for the workbook.
    bool Inside(ss::row_t row, ss::col_t col) const {
        return row >= 0 && row < kMaxRows && col >= 0 && col < kMaxCols;
    }
    // Common way in for plain values. Cells beyond the sheet's limits are silently left out, so a
    // larger sheet loses its excess without stopping the import.
    void Put(ss::row_t row, ss::col_t col, const CellValue& v) {
        if (Inside(row, col))
            book.SetValueSRC(sheet, row + 1, col + 1, v);
    }

    ss::iface::import_formula* get_formula() override { return &formula_; }
    ss::iface::import_sheet_properties* get_sheet_properties() override { return &properties_; }
    // The file gives only text here, without a type, so TextFieldValue decides what value it
    // becomes.
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
        Put(row, col, TextFieldValue(QString::fromUtf8(s.data(), qsizetype(s.size()))));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
        // A number outside the pool leaves the cell as it is.
        if (sindex < strings_.strings.size())
            Put(row, col, CellValue::Text(strings_.strings[sindex]));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        Put(row, col, CellValue::Number(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        Put(row, col, CellValue::Logical(value));
    }
    // The time is added as a fraction of a day: 1 January 2000 at 18:00 gives 36526 + 64800 /
    // 86400 = 36526.75.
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
    // Must run after the last format record is committed, because StyleOf answers 0 for a record
    // it doesn't have yet. Ranges are applied in the order they arrived, so where two overlap the
    // later one wins.
    void ApplyFormats() {
        Worksheet& ws = book.SheetAt(sheet);
        for (const PendingFormat& p : pending_) {
            const uint32_t style = styles_.StyleOf(p.xf);
            // Ranges are clipped to the sheet, so one that runs past the last row or column still
            // formats the part inside.
            for (ss::row_t r = std::max(0, p.row1); r <= std::min(p.row2, kMaxRows - 1); ++r)
                for (ss::col_t c = std::max(0, p.col1); c <= std::min(p.col2, kMaxCols - 1); ++c)
                    ws.Touch(r + 1, c + 1).style = style;
        }
        // With the list emptied, a second call would have nothing to apply again.
        pending_.clear();
    }
    // The size counts the cells below the source, not the source itself: row 4 with size 3 fills
    // rows 5, 6 and 7. The source cell must already be written, since its value is read back from
    // the workbook, and filling stops at the last row.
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
    // Ranges waiting for ApplyFormats, in 0-based positions as the library gave them.
    std::vector<PendingFormat> pending_;
};

void FormulaImport::commit() {
    if (!sheet_.Inside(row_, col_))
        return;
    QString text = text_;
    if (text.startsWith(u'='))
        text.remove(0, 1);
    // The cached result is stored only once the formula is accepted. If the formula is refused,
    // the exception skips that step and the plain value is written at the end of the method.
    try {
        if (!text.isEmpty()) {
            sheet_.book.SetFormulaSRC(sheet_.sheet, row_ + 1, col_ + 1, text);
            sheet_.book.SetCachedValueSRC(sheet_.sheet, row_ + 1, col_ + 1, result_);
            // Falling through to Put here would write the result as a plain value into the cell
            // that has just received its formula.
            return;
        }
    } catch (const basic::Error&) {
        // A formula our engine cannot read keeps the result the other application computed.
    }
    // Reached when there is no formula text or when it was refused.
    sheet_.Put(row_, col_, result_);
}

// Names and named ranges take the same path and are defined as soon as they arrive, so commit has
// nothing left to do. The base position is ignored.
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
    // The error is caught for each name separately, so one unreadable name doesn't cost the
    // others.
    void Define(std::string_view name, std::string_view expression) {
        try {
            book_.DefinedNames().SetDefinedName(
                QString::fromUtf8(name.data(), qsizetype(name.size())),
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
    // Returns 0-based positions: "'My Sheet'!$B$3" splits into My Sheet, B and 3 and gives row 2,
    // column 1. Text of any other shape throws.
    ss::src_address_t resolve_address(std::string_view address) override {
        const QString a = QString::fromUtf8(address.data(), qsizetype(address.size()));
        // The sheet part, its quotes and the "$" signs are optional. The pattern is static so that
        // it is compiled once, not for every address.
        static const QRegularExpression re(
            QStringLiteral("^(?:'?(.*?)'?!)?\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
        const auto m = re.match(a);
        const int col = m.hasMatch() ? ColumnFromLetters(m.captured(2)) : 0;
        if (!m.hasMatch() || col == 0)
            throw std::invalid_argument("invalid cell address");
        // An address without a sheet refers to the first one, number 0. SheetIndex counts from 1,
        // hence the subtraction.
        const int sheet = m.captured(1).isEmpty() ? 0 : book_.SheetIndex(m.captured(1)) - 1;
        return ss::src_address_t{sheet, ss::row_t(m.captured(3).toInt() - 1), ss::col_t(col - 1)};
    }
    // A single address becomes a range whose two corners are equal.
    ss::src_range_t resolve_range(std::string_view range) override {
        const auto colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto a = resolve_address(range);
            return {a, a};
        }
        const auto first = resolve_address(range.substr(0, colon));
        auto last = resolve_address(range.substr(colon + 1));
        // In "Feuil2!A1:B2" the second corner names no sheet and would resolve to the first sheet,
        // so it takes the sheet of the first corner.
        last.sheet = first.sheet;
        return {first, last};
    }

private:
    Workbook& book_;
};

// Hands the library the objects it writes into and owns them all. Values, formulas, names and
// sheet properties go to the workbook as they are read; cell formats wait in their sheets until
// finalize, when the records in styles_ are complete.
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
        // The library's index starts at 0, so at most 256 sheets are accepted; for others no
        // import object is created.
        if (index < 0 || index >= 256)
            return nullptr;
        // Grows the workbook just enough: index 2 with one sheet present inserts two sheets from
        // position 2. Sheets that already exist are reused.
        if (index + 1 > book_.NumSheets())
            book_.InsertSheets(book_.NumSheets() + 1, index + 1 - book_.NumSheets());
        try {
            book_.SetSheetName(index + 1, QString::fromUtf8(name.data(), qsizetype(name.size())));
        } catch (const basic::Error&) {
            // The default name stays when the other application's name is not one of ours.
        }
        // Held by pointer because the library keeps using the returned address and formula_ refers
        // back to its sheet; both would break if a growing vector moved the objects.
        sheets_.push_back(std::make_unique<SheetImport>(book_, index + 1, strings_, styles_));
        return sheets_.back().get();
    }
    // SheetIndex answers 0 for a name it doesn't find, which becomes null here.
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        const int s = book_.SheetIndex(QString::fromUtf8(name.data(), qsizetype(name.size())));
        return s ? get_sheet(ss::sheet_t(s - 1)) : nullptr;
    }
    // Finds only sheets set up by append_sheet, even when the workbook holds others.
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        for (auto& s : sheets_)
            if (s->sheet == index + 1)
                return s.get();
        return nullptr;
    }
    // Called by the library at the end of the import, when no more format records will follow.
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
    // Declared last so that the sheets are destroyed before the strings and styles they refer to.
    std::vector<std::unique_ptr<SheetImport>> sheets_;
};

} // namespace

// Tells the format from the contents, not from a file name. The workbook is filled while reading
// goes on, so after a failure it keeps whatever had been written up to then.
void ReadPackage(Workbook& book, const QByteArray& bytes) {
    const auto* blob = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    Factory factory(book);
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
        // Our own errors pass on with their code unchanged. This handler has to stand before the
        // general one, which would otherwise report whatever it caught as a damaged file.
        throw;
    } catch (const std::exception& e) {
        // The library's own message is added in parentheses after our description, so the cause
        // isn't lost.
        Fail(err::DamagedFile,
             QStringLiteral("%1 (%2)").arg(ErrorDescription(err::DamagedFile), QString::fromUtf8(e.what())));
    }
}

#endif

} // namespace sheet::SpreadsheetFile
