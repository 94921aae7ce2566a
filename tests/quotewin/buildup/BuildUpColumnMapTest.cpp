// The column map of the build-up sheet: which field or kind block each column shows, built from
// the quotation's layout, with the columns' headings, formats, palette and the rates' names.
#include "tests/quotewin/buildup/BuildUpFixture.h"

#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <functional>

namespace {

using testsupport::BuildUpFixture;
using testsupport::QuotationContent;

int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

class BuildUpColumnMapTest : public BuildUpFixture {
protected:
    void SetUp() override {
        BuildUpFixture::SetUp();
        QuotationContent content;
        content.tasks = Tasks(1);
        content.lines = {Line(1, 0), Line(1, 1, QStringLiteral("Tube"), 12, 1), Line(1, 2, QStringLiteral("Coude"), 3)};
        content.supplyKinds = {{1, QStringLiteral("Cuivre")}, {2, QStringLiteral("Acier inoxydable brossé")}};
        content.labourRates = {{3, QStringLiteral("Heure"), QStringLiteral("Maçon qualifié"), 40}};
        w_ = OpenLines(content);
        ASSERT_NE(w_, nullptr);
        ShowSheet(w_, 1);
        ui::TestScript::ClearLog();
    }
    QuotationSlot& Slot() { return ForMainOnly::Slot(CurrentQuotationSlot); }
    // The layout changed as its dialog changes it, then the sheet built again from it: nothing
    // shown but what `change` places.
    void Relayout(const std::function<void(QuotationSlot&)>& change) {
        QuotationSlot& slot = Slot();
        for (ColumnDefinition& d : slot.MinuteColumns)
            d.position = 0;
        for (auto& row : slot.ColumnPlacement)
            row.fill(0);
        change(slot);
        ForMainOnly::RebindMinuteGrid(*w_);
    }
    QString Heading(int col) { return Sheet(w_).Display().ColHeadingText(col); }
    const sheet::CellFormat& Format(int col) {
        return Sheet(w_).Formats().FormatSRC(1, RowOf(w_, 1, 1), col);
    }

    Poste* w_ = nullptr;
};

TEST_F(BuildUpColumnMapTest, TheColumnsFollowThePositionsOfTheLayout) {
    Relayout([](QuotationSlot& s) {
        auto& d = s.MinuteColumns;
        d[2] = {QStringLiteral("ignoré"), 1, 0, QString(), 3000, Rgb(0, 255, 0), QString()};
        d[4] = {QString(), 2, 4, QStringLiteral("0.00"), -100, -5, QString()};
        // Two definitions at one position: the higher index first.
        d[10].position = 3;
        d[36] = {QStringLiteral("Marge"), 3, 4, QStringLiteral("#,##0.00"), 1200, Rgb(1, 2, 3), QString()};
        // A position beyond the sheet is the last of the layout's own.
        d[18].position = 300;
        // The keys never show, whatever their positions.
        d[0].position = 4;
        d[29].position = 5;
    });
    const PosteBuildUp& b = w_->BuildUp();
    const struct {
        int field;
        int col;
    } columns[] = {{2, 4}, {4, 5}, {36, 6}, {10, 7}, {18, 8}, {5, 9}, {0, -1}, {29, -1}, {3, -1}, {1, -1}};
    for (const auto& c : columns) {
        EXPECT_EQ(b.GetTheColFromField(int16_t(c.field)), c.col) << c.field;
        if (c.col > 0) {
            EXPECT_EQ(b.GetTheStoredColInt(c.col), c.field) << c.field;
        }
    }
    // Columns 1 to 3 hold the keys of the lines, hidden.
    EXPECT_EQ(b.GetTheStoredColInt(1), 29);
    EXPECT_EQ(b.GetTheStoredColInt(2), 0);
    EXPECT_EQ(b.GetTheStoredColInt(3), 1);
    const int row = RowOf(w_, 1, 1);
    ASSERT_GT(row, 0);
    EXPECT_EQ(Sheet(w_).TextSRC(1, row, 2), Key(1));
    for (int c = 1; c <= 3; ++c)
        EXPECT_FALSE(Sheet(w_).Layout().IsColumnVisible(c)) << c;
    // The price and time fields are always there, of no width when the layout hides them.
    EXPECT_EQ(Sheet(w_).Layout().ColWidthTwips(9), 0);
    EXPECT_EQ(Sheet(w_).Layout().ColWidthTwips(4), 3000);
    EXPECT_EQ(Sheet(w_).Layout().ColWidthTwips(5), 0);
    EXPECT_EQ(Sheet(w_).Layout().ColWidthTwips(6), 1200);

    // The positions are numbered again in the layout.
    const auto& d = Slot().MinuteColumns;
    EXPECT_EQ(d[2].position, 1);
    EXPECT_EQ(d[4].position, 2);
    EXPECT_EQ(d[36].position, 3);
    EXPECT_EQ(d[10].position, 4);
    EXPECT_EQ(d[18].position, 5);
    EXPECT_EQ(d[0].position, 0);
    EXPECT_EQ(d[29].position, 0);
    // An alignment of none becomes left.
    EXPECT_EQ(d[2].alignment, 2);

    // Headings: the catalogue's captions, the user's for the free columns, the main currency after
    // the totals; every heading ends with a line feed.
    EXPECT_EQ(Heading(4), MinuteFieldCatalogue[2].Caption + QLatin1Char('\n'));
    EXPECT_EQ(Heading(6), QStringLiteral("Marge\n"));
    EXPECT_EQ(Heading(7), MinuteFieldCatalogue[10].Caption + QStringLiteral(" en EUR\n"));
    EXPECT_EQ(Heading(b.TheLastBoundCol + 1), QStringLiteral("\n"));

    // Formats of the whole columns.
    const sheet::Workbook& book = Sheet(w_);
    EXPECT_EQ(book.Formats().NumberFormatSRC(1, row, 4), QStringLiteral("@"));
    EXPECT_TRUE(Format(4).alignment.wrap);
    EXPECT_EQ(Format(4).alignment.horizontal, 2);
    EXPECT_EQ(Format(4).fill.foreground, book.Formats().MakeColor(Rgb(0, 255, 0)));
    EXPECT_EQ(Format(4).locked, !MinuteFieldCatalogue[2].WhiteBackground);
    EXPECT_EQ(book.Formats().NumberFormatSRC(1, row, 5), QStringLiteral("0.00"));
    EXPECT_FALSE(Format(5).alignment.wrap);
    EXPECT_EQ(Format(5).alignment.horizontal, 4);
    // A colour that is none reads as white.
    EXPECT_EQ(Format(5).fill.foreground, book.Formats().MakeColor(Rgb(255, 255, 255)));
    EXPECT_EQ(Format(6).locked, false);
    EXPECT_TRUE(w_->BuildUp().ThereAreAddedColsInODBC);
}

TEST_F(BuildUpColumnMapTest, KindBlocksArePlacedByTheirLocationAndHeadedByTheKindsName) {
    Relayout([](QuotationSlot& s) {
        s.MinuteColumns[2].position = 1;
        s.MinuteColumns[4].position = 2;
        // A supply block first, a labour block after the quantity, a block whose place matches no
        // column at the end.
        s.ColumnPlacement[0][0] = 2;
        s.ColumnPlacement[1][0] = 2;
        s.ColumnPlacement[0][1] = 103;
        s.ColumnPlacement[1][1] = 4;
        s.ColumnPlacement[0][2] = 1;
        s.ColumnPlacement[1][2] = 50;
        for (int o = 0; o < 4; ++o) {
            s.RowColumnWidths[size_t(o)][0] = int16_t(500 + o);
            s.RowColumnColors[size_t(o)][0] = Rgb(10 * o, 0, 0);
            s.RowColumnFormats[size_t(o)][0] = QStringLiteral("0.0");
        }
    });
    const PosteBuildUp& b = w_->BuildUp();
    EXPECT_TRUE(w_->State().ThereAreRowInColsShown);
    EXPECT_FALSE(b.TheRowsAreShownGrouped);
    for (int c = 4; c <= 7; ++c)
        EXPECT_EQ(b.GetTheStoredColInt(c), 1002) << c;
    EXPECT_EQ(b.GetTheColFromField(2), 8);
    EXPECT_EQ(b.GetTheColFromField(4), 9);
    for (int c = 10; c <= 12; ++c)
        EXPECT_EQ(b.GetTheStoredColInt(c), 1103) << c;
    const int last = b.TheLastBoundCol;
    for (int c = last - 3; c <= last; ++c)
        EXPECT_EQ(b.GetTheStoredColInt(c), 1001) << c;
    EXPECT_EQ(b.TheColOfSupplyKind[2], 4);
    EXPECT_EQ(b.TheColOfLabourKind[3], 10);
    EXPECT_EQ(b.TheColOfSupplyKind[1], last - 3);
    EXPECT_EQ(b.TheKindsInCols[0][0], 2);
    EXPECT_EQ(b.TheKindsInCols[0][1], 1);
    EXPECT_EQ(b.TheKindsInCols[1][0], 3);
    // Where each block was placed is written back: 2, p + 2, 97 + its row.
    EXPECT_EQ(Slot().ColumnPlacement[1][0], 2);
    EXPECT_EQ(Slot().ColumnPlacement[1][1], 4);
    EXPECT_EQ(Slot().ColumnPlacement[1][2], 99);

    const QStringList headings = {Heading(4), Heading(5), Heading(6), Heading(7), Heading(10), Heading(11), Heading(12)};
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Acier inoxydable brossé\n"), QStringLiteral("Acier ino...\n(Monnaie)\n"),
                                     QStringLiteral("Acier ino...\n(Remise)\n"), QStringLiteral("Acier ino...\n(K/négo)\n"),
                                     QStringLiteral("Maçon qualifié\n"), QStringLiteral("Maçon qua...\n(U/temps)\n"),
                                     QStringLiteral("Maçon qua...\n(K/temps)\n")}));
    // A short name stays whole on every column of its block.
    EXPECT_EQ(Heading(last - 2), QStringLiteral("Cuivre\n(Monnaie)\n"));

    // The block's own widths, formats and colours; its currency column left, unlocked.
    const sheet::Workbook& book = Sheet(w_);
    for (int o = 0; o < 4; ++o) {
        EXPECT_EQ(book.Layout().ColWidthTwips(4 + o), 500 + o) << o;
        EXPECT_EQ(Format(4 + o).fill.foreground, book.Formats().MakeColor(Rgb(10 * o, 0, 0))) << o;
        EXPECT_EQ(Format(4 + o).alignment.horizontal, o == 1 ? 2 : 4) << o;
        EXPECT_FALSE(Format(4 + o).locked) << o;
    }
    EXPECT_EQ(Format(11).alignment.horizontal, 3);
    EXPECT_TRUE(Format(11).locked);

    // The nomenclature view shows no kind block and keeps the columns to be built again.
    w_->TheWhereAmIStringValue = QStringLiteral("N");
    w_->BuildUp().BindToODBC();
    EXPECT_FALSE(w_->BuildUp().ODBCIsBinded);
    EXPECT_FALSE(w_->State().ThereAreRowInColsShown);
    EXPECT_FALSE(book.Layout().IsColumnVisible(4));
    w_->TheWhereAmIStringValue = QStringLiteral("M");
}

TEST_F(BuildUpColumnMapTest, ThePaletteTakesTheLayoutsColoursAndTheNamesTheRates) {
    Relayout([](QuotationSlot& s) {
        s.MinuteColumns[2].position = 1;
        for (int j = 0; j < 96; ++j)
            s.MinuteColumns[size_t(j)].backColor = Rgb(j + 1, 100, 200);
        s.CurrentExtendColors = Rgb(1, 2, 3);
        s.HourlyRatesInBase[3] = 12.5;
        s.HourlyRatesInBase[20] = 40;
    });
    const sheet::Workbook& book = Sheet(w_);
    // Entries 4 to 33: the first thirty colours of the definitions, in their order.
    for (int e = 4; e <= 33; ++e)
        EXPECT_EQ(book.Formats().PaletteEntry(e), Rgb(e - 3, 100, 200)) << e;
    EXPECT_EQ(book.Formats().PaletteEntry(52), Rgb(1, 2, 3));
    EXPECT_EQ(book.Formats().PaletteEntry(53), Rgb(199, 199, 199));
    // The hourly rates in the base currency, written with a point.
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("MO03")), QStringLiteral("12.5"));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("MO20")), QStringLiteral("40"));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("MO99")), QStringLiteral("0"));
    EXPECT_TRUE(w_->BuildUp().ODBCIsBinded);
}

// Each entry into the build-up view shows the columns as the layout makes them: kept when nothing
// changed, made again when the layout changed or the sheet's columns were changed meanwhile.
TEST_F(BuildUpColumnMapTest, EachEntryShowsTheColumnsOfTheLayoutWhateverChangedMeanwhile) {
    const int desc = Col(w_, BuildUpFields::Description);
    ASSERT_GT(desc, 0);
    struct Columns {
        std::vector<int> widths;
        std::vector<sheet::CellFormat> formats;
        std::vector<QString> headings;
        std::vector<int32_t> palette;
        bool operator==(const Columns&) const = default;
    };
    const auto columns = [&] {
        const sheet::Workbook& book = Sheet(w_);
        Columns c;
        for (int col = 1; col <= 40; ++col) {
            c.widths.push_back(book.Layout().ColWidthTwips(col));
            c.formats.push_back(book.Styles().At(book.SheetAt(1).ColAt(col).style));
            c.headings.push_back(book.Display().ColHeadingText(col));
        }
        for (int e = 1; e <= 56; ++e)
            c.palette.push_back(book.Formats().PaletteEntry(e));
        return c;
    };
    const Columns laid = columns();
    const int width = Slot().MinuteColumns[BuildUpFields::Description].width;
    const struct {
        const char* what;
        std::function<void(QuotationSlot&, sheet::Workbook&)> change;
    } cases[] = {
        {"nothing", [](QuotationSlot&, sheet::Workbook&) {}},
        {"a column's width",
         [&](QuotationSlot&, sheet::Workbook& b) { b.Layout().SetColWidthTwips(desc, desc, 77); }},
        {"a column hidden",
         [&](QuotationSlot&, sheet::Workbook& b) { b.Layout().SetColHidden(desc, desc, true); }},
        {"a column's format",
         [&](QuotationSlot&, sheet::Workbook& b) {
             b.Formats().FormatRange(1, sheet::Range::Cols(desc, desc),
                                     [](sheet::CellFormat& f) { f.font.bold = true; });
         }},
        {"a heading", [&](QuotationSlot&,
                          sheet::Workbook& b) { b.Display().SetColHeadingText(desc, QStringLiteral("X")); }},
        {"a palette entry",
         [](QuotationSlot&, sheet::Workbook& b) { b.Formats().SetPaletteEntry(1, Rgb(9, 9, 9)); }},
        {"the flag of kinds shown as columns",
         [this](QuotationSlot&, sheet::Workbook&) { w_->State().ThereAreRowInColsShown = true; }},
    };
    for (const auto& c : cases) {
        w_->MenuStrip(QStringLiteral("B"));
        c.change(Slot(), Sheet(w_));
        w_->MenuStrip(QStringLiteral("M"));
        EXPECT_TRUE(columns() == laid) << c.what;
        EXPECT_FALSE(w_->State().ThereAreRowInColsShown) << c.what;
    }
    // A width of the layout changed while the bill shows is the column's at the next entry, and
    // the width before at the entry after it is put back.
    w_->MenuStrip(QStringLiteral("B"));
    Slot().MinuteColumns[BuildUpFields::Description].width = width + 500;
    w_->MenuStrip(QStringLiteral("M"));
    EXPECT_NE(Sheet(w_).Layout().ColWidthTwips(desc), laid.widths[size_t(desc - 1)]);
    w_->MenuStrip(QStringLiteral("B"));
    Slot().MinuteColumns[BuildUpFields::Description].width = width;
    w_->MenuStrip(QStringLiteral("M"));
    EXPECT_TRUE(columns() == laid);
}

} // namespace
