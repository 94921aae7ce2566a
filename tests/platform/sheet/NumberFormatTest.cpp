/*
 * Checks how cell values are shown through number format codes under French display settings.
 * Codes are written with a point for decimals and a comma for thousands, while the shown text uses
 * a comma and a blank. The first tests call FormatValue and CheckNumberFormat directly; the last
 * goes through a workbook, where formats are set on the selection and values by row and column.
 */
#include <gtest/gtest.h>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

namespace {

class NumberFormats : public sheettest::FrenchDisplay {};

} // namespace

TEST_F(NumberFormats, CodesTheProgramUsesShowWithRegionalSeparators) {
    // Halves round away from zero: 2.5 shows as 3, 1.25 as 1,3 and 0.125 as 13%. A second section
    // writes its own sign, so -1234.5 loses its minus where that section has none. In dates, mm
    // means months beside dd but minutes after hh; the half in 45657.5 is noon.
    struct Case {
        const char* code;
        double value;
        const char* shown;
    } cases[] = {
        {"General", 0.1, "0,1"},
        {"General", 1234567, "1234567"},
        {"General", -2.5, "-2,5"},
        {"General", 0.1 + 0.2, "0,3"},
        {"0", 2.5, "3"},
        {"00", 7, "07"},
        {"0000", 42, "0042"},
        {"0.0", 1.25, "1,3"},
        {"0.00", -3, "-3,00"},
        {"0.0000", 0.1, "0,1000"},
        {"0.000000", 12.5, "12,500000"},
        {"#,##0", 1234567.4, "1 234 567"},
        {"#,##0.00", 1234.5, "1 234,50"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.", 1234, "1 234,"},
        {"#,##0.0000", -1234.56789, "-1 234,5679"},
        {"# ##0.00;# ##0.00;0", 1234.5, "1 234,50"},
        {"# ##0.00;# ##0.00;0", -1234.5, "1 234,50"},
        {"# ##0.00;# ##0.00;0", 0, "0"},
        {"0.00;-0.00;\"Non forcé    \"", 0, "Non forcé    "},
        {"0.00;-0.00;\"Non forcé    \"", -2, "-2,00"},
        {"\"+\"0.00;-0.00;0", 1.5, "+1,50"},
        {"0%", 0.125, "13%"},
        {"0.00E+00", 12345, "1,23E+04"},
        {"dd/mm/yy hh:mm:ss", 45657.5, "31/12/24 12:00:00"},
        {"dd/mm/yyyy", 45657, "31/12/2024"},
        {"mm/dd/yyyy", 45657, "12/31/2024"},
        {"dd/mmmm/yyyy", 45292, "01/janvier/2024"},
        {"# ?/?", 1.5, "1 1/2"},
        {"#,##0.00 \"€\"", 12, "12,00 €"},
        {"@", 12, "12"},
    };
    for (const Case& c : cases) {
        // Names the code and value in a failure message, since all cases share the same check.
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatValue(CellValue::Number(c.value), QString::fromUtf8(c.code)),
                  QString::fromUtf8(c.shown));
    }
}

TEST_F(NumberFormats, TextsErrorsAndLogicalsKeepTheirOwnText) {
    EXPECT_EQ(FormatValue(CellValue::Text("abc"), "0.00"), "abc");
    // Only a fourth section applies to texts, with @ standing for the text itself; without one, as
    // above, the text shows unchanged.
    EXPECT_EQ(FormatValue(CellValue::Text("abc"), "0;-0;0;\"[\"@\"]\""), "[abc]");
    EXPECT_EQ(FormatValue(CellValue::Error(ErrorValue::Div0), "0.00"), "#DIV/0!");
    EXPECT_EQ(FormatValue(CellValue::Logical(true), "General"), "TRUE");
    // An empty cell shows nothing, not 0,00.
    EXPECT_EQ(FormatValue(CellValue{}, "0.00"), "");
}

TEST_F(NumberFormats, InvalidCodesAreRefused) {
    // In turn: an empty code, an unclosed quote, an unclosed bracket and a fifth section.
    for (const char* bad : {"", "0.00\"", "[Red0", "0;0;0;0;0"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { CheckNumberFormat(QString::fromUtf8(bad)); }), err::InvalidNumberFormat);
    }
    // Digits alone are valid, so it is the length of 256 that is refused.
    EXPECT_EQ(ErrorOf([] { CheckNumberFormat(QString(256, u'0')); }), err::InvalidNumberFormat);
    EXPECT_EQ(ErrorOf([] { CheckNumberFormat("[Red]0.00;[Blue]-0.00"); }), 0);
}

TEST_F(NumberFormats, CellsShowThroughTheirFormatAndKeepTheCode) {
    Workbook book;
    book.Selections().SetSelection(1, 1, 1, 1);
    book.Formats().SetNumberFormat("#,##0.");
    book.SetNumberRC(1, 1, 1234);
    EXPECT_EQ(book.Formats().NumberFormat(), "#,##0.");
    EXPECT_EQ(book.TextRC(1, 1), "1 234,");
    book.Formats().FormatPercent();
    EXPECT_EQ(book.Formats().NumberFormat(), "0%");
    // A refused code must leave the cell's former format in place.
    EXPECT_EQ(ErrorOf([&] { book.Formats().SetNumberFormat("\"x"); }), err::InvalidNumberFormat);
    EXPECT_EQ(book.Formats().NumberFormat(), "0%");
    // A whole-column format reaches cells written afterwards.
    book.Selections().SetSelection(1, 3, 65536, 3);
    book.Formats().SetNumberFormat("0.000");
    book.SetNumberRC(500, 3, 2);
    EXPECT_EQ(book.TextRC(500, 3), "2,000");
    // Row 65536 was never written, so its format can come only from the column.
    EXPECT_EQ(book.Formats().NumberFormatSRC(0, 65536, 3), "0.000");
}
