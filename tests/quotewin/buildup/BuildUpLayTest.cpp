// The blocks of the tasks on the build-up sheet: bill rows, line rows, total row, the formulas
// that tie them, the displays of kinds as columns and of grouped rows, and the reload and rebind
// of the sheet.
#include "tests/quotewin/buildup/BuildUpFixture.h"

#include "core/Wendrix.h"
#include "platform/fs/FileSystem.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <algorithm>
#include <functional>

namespace {

using testsupport::BuildUpFixture;
using testsupport::MessageShown;
using testsupport::NoMessageShown;
using testsupport::QuotationContent;

QString Letters(int col) {
    return Wendrix::GetColumnLetters(col);
}

class BuildUpLayTest : public BuildUpFixture {
protected:
    // Three tasks with a bill text each, task 2 priced by total; lines 1 and 2 on task 1 (and
    // one beyond the last line a sheet may have), one line on task 2.
    Poste* OpenThreeTasks(const std::vector<std::tuple<int, int, Fields>>& fields = {},
                          std::vector<testsupport::QuotationLine> extra = {}) {
        QuotationContent content;
        content.tasks = Tasks(3);
        for (int n = 1; n <= 3; ++n)
            content.tasks[size_t(n + 1)].memo = testsupport::DescriptionMemo({QStringLiteral("Ouvrage %1").arg(n)});
        content.tasks[3].byTotal = true;
        content.supplyKinds = {{1, QStringLiteral("Cuivre")}, {2, QStringLiteral("Acier")}};
        content.lines = {Line(1, 0),  Line(1, 1, QStringLiteral("Brique"), 10, 1), Line(1, 2, QStringLiteral("Mortier"), 5, 2),
                         Line(1, 10001, QStringLiteral("Hors feuille"), 1000), Line(2, 0),
                         Line(2, 1, QStringLiteral("Dalle"), 7, 3), Line(3, 0), Line(3, 1, QStringLiteral("Enduit"), 2)};
        content.lines.insert(content.lines.end(), extra.begin(), extra.end());
        Poste* w = OpenLines(content, fields);
        if (w)
            ShowSheet(w, 1);
        return w;
    }
    static sheet::Workbook& Bill(Poste* w) { return *w->State().BillBook; }
    // The row of the task's own row on the bill's edition sheet.
    static int BillRowOf(Poste* w, int task) { return int(Bill(w).NumberSRC(1, task + 1 + 3, 12)); }
    static QuotationSlot& Slot() { return ForMainOnly::Slot(CurrentQuotationSlot); }
    static void Relayout(Poste* w, const std::function<void(QuotationSlot&)>& change) {
        change(Slot());
        ForMainOnly::RebindMinuteGrid(*w);
    }
    // Line 1 of task 1 of supply kind 1 at 10, line 2 of kind 2 at 4 with the fields given, both
    // kinds shown as columns, and the change given to the layout.
    Poste* OpenTwoKindsAsColumns(
        const Fields& steelExtra = {},
        const std::function<void(QuotationSlot&)>& change = [](QuotationSlot&) {}) {
        const Fields copper = {{QStringLiteral("Description"), QStringLiteral("Tube")},
                               {QStringLiteral("SupplyKind"), 1},
                               {QStringLiteral("PricePerUnit"), 10.0}};
        Fields steel = {{QStringLiteral("Description"), QStringLiteral("tube")},
                        {QStringLiteral("SupplyKind"), 2},
                        {QStringLiteral("PricePerUnit"), 4.0},
                        {QStringLiteral("TotalSupply"), 4.0}};
        steel.insert(steel.end(), steelExtra.begin(), steelExtra.end());
        Poste* w = OpenThreeTasks({{1, 1, copper}, {1, 2, steel}});
        if (!w)
            return nullptr;
        Relayout(w, [&](QuotationSlot& s) {
            change(s);
            s.ColumnPlacement[0][0] = 1;
            s.ColumnPlacement[1][0] = 2;
            s.ColumnPlacement[0][1] = 2;
            s.ColumnPlacement[1][1] = 2;
            for (int o = 0; o < 4; ++o)
                s.RowColumnWidths[size_t(o)][0] = s.RowColumnWidths[size_t(o)][1] = 600;
        });
        return w;
    }
    // What the sheet shows, as text and formats, to be compared between two lays: its last row,
    // every row's height, visibility and heading, every cell's entry, value and format over the
    // rows laid (and `rows` at least), the columns' widths, visibility, headings and formats, the
    // palette, the default font and the defined names.
    struct Shot {
        QStringList cells;
        std::vector<sheet::CellFormat> formats;
    };
    static Shot SheetShot(Poste* w, int rows) {
        Shot s;
        const sheet::Workbook& book = Sheet(w);
        const PosteBuildUp& b = w->BuildUp();
        rows = std::max({book.MaxRow(), book.LastDataRow(1), rows});
        const int cols = std::max(b.TheLastBoundCol, 1) + 2;
        s.cells << QStringLiteral("rows %1 data %2").arg(book.MaxRow()).arg(book.LastDataRow(1));
        for (int r = 1; r <= rows; ++r) {
            s.cells << QStringLiteral("row %1: %2 %3 [%4]")
                           .arg(r)
                           .arg(book.Layout().RowHeight(r))
                           .arg(book.Layout().IsRowVisible(r))
                           .arg(book.Display().RowHeadingText(r));
            for (int c = 1; c <= cols; ++c) {
                s.cells << QStringLiteral("%1,%2 %3 -> %4").arg(r).arg(c).arg(book.EntrySRC(1, r, c),
                                                                             book.TextSRC(1, r, c));
                s.formats.push_back(book.Formats().FormatSRC(1, r, c));
            }
        }
        // A row far below the lay shows each column's own format.
        const int far = sheet::kMaxRows - 1;
        for (int c = 1; c <= sheet::kMaxCols; ++c) {
            s.cells << QStringLiteral("col %1: %2 %3 [%4]")
                           .arg(c)
                           .arg(book.Layout().ColWidthTwips(c))
                           .arg(book.Layout().IsColumnVisible(c))
                           .arg(book.Display().ColHeadingText(c));
            s.formats.push_back(book.Formats().FormatSRC(1, far, c));
        }
        for (int e = 1; e <= 56; ++e)
            s.cells << QStringLiteral("palette %1: %2").arg(e).arg(book.Formats().PaletteEntry(e));
        s.cells << QStringLiteral("font %1 %2").arg(book.Formats().DefaultFontName()).arg(book.Formats().DefaultFontSize20());
        for (const auto& [key, entry] : book.DefinedNames().Names())
            s.cells << QStringLiteral("name %1 = %2").arg(entry.name, book.DefinedNames().DefinedName(entry.name));
        return s;
    }
    // Two shots equal, told by their first difference rather than two whole sheets.
    static void ExpectSameShots(const Shot& a, const Shot& b) {
        const auto cell = std::mismatch(a.cells.begin(), a.cells.end(), b.cells.begin(), b.cells.end());
        EXPECT_TRUE(cell.first == a.cells.end() && cell.second == b.cells.end())
            << (cell.first != a.cells.end() ? cell.first->toStdString() : "(end)") << " against "
            << (cell.second != b.cells.end() ? cell.second->toStdString() : "(end)");
        const auto format = std::mismatch(a.formats.begin(), a.formats.end(), b.formats.begin(), b.formats.end());
        EXPECT_TRUE(format.first == a.formats.end() && format.second == b.formats.end())
            << "format " << (format.first - a.formats.begin());
    }

    // The same, the lines' fold states worked out by a recalculation inside an undo point: line 2
    // folded under line 1.
    Poste* OpenTwoKindsFolded() {
        Poste* w = OpenTwoKindsAsColumns();
        if (!w || !w->State().ThereAreRowInColsShown)
            return nullptr;
        w->CommitAndBeginTrans(false, QStringLiteral("test"));
        w->BuildUp().MinuteRecalcTask();
        return w;
    }
};

TEST_F(BuildUpLayTest, EachTaskIsABlockOfItsBillRowsItsLinesAndATotalRow) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& book = Sheet(w);
    const sheet::Workbook& bill = Bill(w);
    const int desc = Col(w, 2), unit = Col(w, 3), qty = Col(w, 4), supply = Col(w, 10), hours = Col(w, 15);
    const int number = Col(w, 1);
    ASSERT_GT(number, 0);
    ASSERT_LT(number, desc);
    const QString zone = QString::number(book.Formats().PaletteEntry(52));

    // Task 1 from row 2: its two bill rows (the short bill), lines 1 and 2, its total.
    const int A = BillRowOf(w, 1);
    EXPECT_EQ(book.TextSRC(1, 2, number), bill.TextSRC(2, A, 1));
    EXPECT_EQ(book.TextSRC(1, 2, desc), QStringLiteral("Ouvrage 1"));
    EXPECT_EQ(book.TextSRC(1, 2, unit), bill.TextSRC(2, A, 3));
    EXPECT_EQ(book.NumberSRC(1, 2, qty), 2);
    EXPECT_EQ(RowOf(w, 1, 1), 4);
    EXPECT_EQ(RowOf(w, 1, 2), 5);
    EXPECT_EQ(RowOf(w, 1, 10001), 0);
    EXPECT_EQ(book.TextSRC(1, 5, desc), QStringLiteral("Mortier"));
    const int total = 6;
    EXPECT_EQ(book.TextSRC(1, total, desc), QStringLiteral("Total du poste :"));
    EXPECT_EQ(book.FormulaSRC(1, total, supply), QStringLiteral("SUM(%1%2:%1%3)").arg(Letters(supply)).arg(4).arg(5));
    EXPECT_EQ(book.NumberSRC(1, total, supply), 15);
    EXPECT_EQ(book.NumberSRC(1, total, hours), 3);
    EXPECT_TRUE(book.Formats().FormatSRC(1, total, desc).font.bold);
    EXPECT_EQ(book.Formats().FormatSRC(1, total, desc).borders[sheet::kBottom].style, 1);
    EXPECT_EQ(book.Formats().FormatSRC(1, total, desc).alignment.horizontal, 4);
    // The task's bill row carries its totals: per unit, times its quantity.
    EXPECT_EQ(book.FormulaSRC(1, 2, supply), QStringLiteral("%1%2*%3%4").arg(Letters(supply)).arg(total).arg(Letters(qty)).arg(2));
    EXPECT_EQ(book.NumberSRC(1, 2, supply), 30);
    // Separator, bill and total rows in the zone's colour, locked; a line row in its column's.
    for (int row : {1, 2, 3, total, total + 1}) {
        EXPECT_EQ(book.Formats().FormatSRC(1, row, desc).fill.foreground,
                  book.Formats().MakeColor(book.Formats().PaletteEntry(52)))
            << row << zone.toStdString();
        EXPECT_TRUE(book.Formats().FormatSRC(1, row, desc).locked) << row;
    }
    EXPECT_NE(book.Formats().FormatSRC(1, 4, desc).fill.foreground,
              book.Formats().MakeColor(book.Formats().PaletteEntry(52)));

    // Task 2, priced by total, from row T + 2: "TOTAL" for a quantity, its bill row the total as is.
    const int second = total + 2;
    EXPECT_EQ(book.TextSRC(1, second, desc), QStringLiteral("Ouvrage 2"));
    EXPECT_EQ(book.TextSRC(1, second + 1, qty), QStringLiteral("TOTAL"));
    EXPECT_EQ(RowOf(w, 2, 1), second + 2);
    EXPECT_EQ(book.FormulaSRC(1, second, supply), QStringLiteral("%1%2").arg(Letters(supply)).arg(second + 3));
    // Task 3 last; the sheet ends on the row after its total.
    const int third = second + 5;
    EXPECT_EQ(RowOf(w, 3, 1), third + 2);
    EXPECT_EQ(book.MaxRow(), third + 4);

    // Each block's height, kept in its line 0: its rows from its first bill row to two below its
    // total.
    const auto height = [&](int from, int to) {
        int h = 0;
        for (int r = from; r <= to; ++r)
            if (book.Layout().IsRowVisible(r))
                h += book.Layout().RowHeight(r);
        return h;
    };
    EXPECT_EQ(Stored(w, 1, 0, QStringLiteral("PriceOff")).toInt(), height(2, total + 2));
    EXPECT_EQ(Stored(w, 2, 0, QStringLiteral("PriceOff")).toInt(), height(second, second + 5));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_TRUE(w->BuildUp().ODBCIsBinded);
}

// The zones take the layout's colour at each entry into the view, over a sheet laid before in
// another colour or the same: the sheet is then the one a first lay in that colour shows.
TEST_F(BuildUpLayTest, TheZonesTakeTheLayoutsColourAtEachEntry) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, 2);
    const int total = 6, second = total + 2;
    for (const int32_t colour : {0x0000FF, 0xFF0000, 0x0000FF, 0xFFFFFF, 0x00C0C0}) {
        SCOPED_TRACE(colour);
        Slot().CurrentExtendColors = colour;
        w->MenuStrip(QStringLiteral("B"));
        ShowSheet(w, 1);
        const int32_t shown = book.Formats().PaletteEntry(52);
        for (int row : {1, 2, 3, total, total + 1, second, book.MaxRow()}) {
            const sheet::CellFormat& f = book.Formats().FormatSRC(1, row, desc);
            EXPECT_EQ(f.fill.foreground, book.Formats().MakeColor(shown)) << row;
            EXPECT_EQ(book.Formats().Resolve(f.fill.foreground), shown) << row;
            EXPECT_TRUE(f.locked) << row;
        }
        const Shot over = SheetShot(w, 30);
        book.Ranges().DeleteCells(1, sheet::Range::Rows(1, sheet::kMaxRows), sheet::Shift::Up);
        ForMainOnly::RebindMinuteGrid(*w);
        ExpectSameShots(over, SheetShot(w, 30));
    }
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

// Each lay keeps every block's height in its task's line 0, whatever the line cursor stands on
// and whatever wrote the open task's line 0 since: it ends on the last block's line 0, as the
// search for it leaves it.
TEST_F(BuildUpLayTest, EachLayKeepsTheBlocksHeightWhereverTheLineCursorStands) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    const db::RecordsetPtr& table = b.TableRecordset;
    const db::DatabasePtr& d = w->State().MinuteObjectDatabase;
    const auto heights = [&] {
        std::vector<int> h;
        for (int task = 1; task <= 3; ++task)
            h.push_back(Stored(w, task, 0, QStringLiteral("PriceOff")).toInt());
        return h;
    };
    const std::vector<int> laid = heights();
    ASSERT_GT(laid.front(), 0);
    const auto spoil = [&](int task) {
        d->Execute(QStringLiteral("UPDATE Minute SET PriceOff = 7 WHERE TaskIndex = ? AND LineNumber = 0"), {Key(task)});
    };
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"on the line, the height written over meanwhile",
         [&] {
             table->Seek(QStringLiteral("="), Key(1), 0);
             spoil(1);
         }},
        {"on the line, the height written through the cursor",
         [&] {
             table->Seek(QStringLiteral("="), Key(1), 0);
             table->Edit();
             table->Fields(QStringLiteral("PriceOff")) = 7.0;
             table->Update();
         }},
        {"on the line, after a search that found nothing",
         [&] {
             table->Seek(QStringLiteral("="), Key(1), 0);
             spoil(1);
             table->Seek(QStringLiteral("="), Key(9), 0);
         }},
        {"on the line, an edit under way",
         [&] {
             table->Seek(QStringLiteral("="), Key(1), 0);
             spoil(1);
             table->Edit();
         }},
        {"on a line of the task", [&] { table->Seek(QStringLiteral("="), Key(1), 2); spoil(1); }},
        {"on another task's line 0", [&] { table->Seek(QStringLiteral("="), Key(2), 0); spoil(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        ForMainOnly::ReloadMinuteGrid(*w, 0, 0, false, 0, 0, Key(1));
        EXPECT_EQ(heights(), laid);
        EXPECT_EQ(table->EditMode(), db::dbEditNone);
        EXPECT_FALSE(table->NoMatch());
        ASSERT_FALSE(table->EOF_() || table->BOF());
        EXPECT_EQ(table->Fields(QStringLiteral("TaskIndex")).Value().toString(), Key(3));
        EXPECT_EQ(table->Fields(QStringLiteral("LineNumber")).Value().toInt(), 0);
    }
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(BuildUpLayTest, TheBillsNumberingGoesBeforeTheTextWithoutAColumnForIt) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    // The line numbers' column too narrow to take the bill's numbering.
    Relayout(w, [](QuotationSlot& s) { s.MinuteColumns[1].width = 200; });
    const sheet::Workbook& book = Sheet(w);
    const QString numbering = Bill(w).TextSRC(2, BillRowOf(w, 1), 1);
    ASSERT_FALSE(numbering.trimmed().isEmpty());
    EXPECT_EQ(book.TextSRC(1, 2, Col(w, 2)), numbering + QStringLiteral(" - Ouvrage 1"));
    EXPECT_EQ(book.TextSRC(1, 2, Col(w, 1)), QString());

    // The full bill: the task's rows from the heading above it down to the next numbered row.
    w->State().DisplayFullBord = true;
    ForMainOnly::ReloadMinuteGrid(*w, 0, 0, false, 0, 0, Key(1));
    const sheet::Workbook& bill = Bill(w);
    const int A = BillRowOf(w, 1);
    int first = A;
    for (int r = A - 1; r >= 3 && bill.TextSRC(2, r, 10).trimmed().size() != 16; --r)
        if (bill.TextSRC(2, r, 10) == QLatin1String("NODE") || !bill.TextSRC(2, r, 1).trimmed().isEmpty())
            first = r;
    int last = A + 1;
    while (bill.TextSRC(2, last, 1).trimmed().isEmpty() && bill.TextSRC(2, last, 10).trimmed().isEmpty() &&
           last <= bill.LastDataRow(2))
        ++last;
    const int rows = last - first;
    EXPECT_EQ(RowOf(w, 1, 1), 2 + rows);
    const int billRow = 2 + (A - first);
    EXPECT_EQ(book.TextSRC(1, billRow, Col(w, 2)), numbering + QStringLiteral(" - Ouvrage 1"));
    EXPECT_EQ(book.FormulaSRC(1, billRow, Col(w, 10)),
              QStringLiteral("%1%2*%3%4").arg(Letters(Col(w, 10))).arg(2 + rows + 2).arg(Letters(Col(w, 4))).arg(billRow));
}

TEST_F(BuildUpLayTest, ColumnFormulasAreMovedToEachBlockAndCopiedDown) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    const QString q = Letters(Col(w, 4));
    Relayout(w, [&](QuotationSlot& s) {
        s.HourlyRatesInBase[20] = 40;
        s.MinuteColumns[36].position = 90;
        s.MinuteColumns[36].width = 900;
        // Relative references follow the block; rates and absolute rows stay.
        s.MinuteColumns[36].formula = QStringLiteral("=%1%2*MO20+%1$2").arg(q).arg(2);
        s.MinuteColumns[37].position = 91;
        s.MinuteColumns[37].width = 900;
        s.MinuteColumns[37].formula = QStringLiteral("@=%1%2+1").arg(q).arg(2);
        s.MinuteColumns[38].position = 92;
        s.MinuteColumns[38].width = 900;
        s.MinuteColumns[38].formula = QStringLiteral("=SUM(");
    });
    const sheet::Workbook& book = Sheet(w);
    const int f1 = Col(w, 36), f2 = Col(w, 37), bad = Col(w, 38);
    ASSERT_GT(bad, 0);
    EXPECT_TRUE(w->BuildUp().TheMinuteHandlesFormulas);
    const int first = RowOf(w, 1, 1);
    EXPECT_EQ(book.FormulaSRC(1, first, f1), QStringLiteral("%1%2*MO20+%1$2").arg(q).arg(first));
    EXPECT_EQ(book.FormulaSRC(1, first + 1, f1), QStringLiteral("%1%2*MO20+%1$2").arg(q).arg(first + 1));
    EXPECT_EQ(book.NumberSRC(1, first, f1), 40 + book.NumberSRC(1, 2, Col(w, 4)));
    EXPECT_TRUE(book.Formats().FormatSRC(1, first, f1).locked);
    // Task 2's block has its own first line.
    const int second = RowOf(w, 2, 1);
    EXPECT_EQ(book.FormulaSRC(1, second, f1), QStringLiteral("%1%2*MO20+%1$2").arg(q).arg(second));
    // "@" sums the column in the total row.
    const int total = first + 2;
    EXPECT_EQ(book.FormulaSRC(1, total, f2), QStringLiteral("SUM(%1%2:%1%3)").arg(Letters(f2)).arg(first).arg(first + 1));
    EXPECT_EQ(book.NumberSRC(1, total, f2), 4);
    EXPECT_TRUE(book.FormulaSRC(1, total, f1).isEmpty());
    // An invalid formula leaves its cells empty; the rest is laid.
    EXPECT_TRUE(book.FormulaSRC(1, first, bad).isEmpty());
    EXPECT_EQ(book.TextSRC(1, first, bad), QString());
    EXPECT_EQ(book.TextSRC(1, total, Col(w, 2)), QStringLiteral("Total du poste :"));
}

TEST_F(BuildUpLayTest, FoldedKindsFillTheirCarrierRowAndLoseTheirForcedPrices) {
    Poste* w = OpenTwoKindsAsColumns(
        {{QStringLiteral("FreeDouble2"), 7.0}, {QStringLiteral("FreeUSERNumField01"), 3.0}},
        [](QuotationSlot& s) {
            s.MinuteColumns[36].position = 90;
            s.MinuteColumns[36].width = 900;
        });
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->State().ThereAreRowInColsShown);
    // The recalculation works out which lines fold, then lays the sheet again, inside the undo
    // point of the command that asked for it.
    w->CommitAndBeginTrans(false, QStringLiteral("test"));
    ui::TestScript::Answer(ui::vbOK);
    w->BuildUp().MinuteRecalcTask();
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Des prix forcés dans les minutes ont été supprimés car ils étaient placés "
                                              "dans des lignes masquées (à cause de l'affichage en colonnes multiples). "
                                              "Vérifiez vos prix forcés SVP\rLignes concernées : 1"),
                               QStringLiteral("PRIX FORCES MODIFIES")}}));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("EncodingFreeNumField")).toInt(), 1);
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("EncodingFreeNumField")).toInt(), 2);
    const sheet::Workbook& book = Sheet(w);
    const PosteBuildUp& b = w->BuildUp();
    const int carrier = RowOf(w, 1, 1), folded = RowOf(w, 1, 2);
    EXPECT_TRUE(book.Layout().IsRowVisible(carrier));
    EXPECT_FALSE(book.Layout().IsRowVisible(folded));
    EXPECT_EQ(book.TextSRC(1, carrier, b.TheMarkerCol), QStringLiteral("C"));
    EXPECT_EQ(book.TextSRC(1, folded, b.TheMarkerCol), QStringLiteral("H"));
    // Each kind's price in its block of the carrier row, the folded line's totals added to it.
    EXPECT_EQ(book.NumberSRC(1, carrier, b.TheColOfSupplyKind[1]), 10);
    EXPECT_EQ(book.NumberSRC(1, carrier, b.TheColOfSupplyKind[2]), 4);
    EXPECT_EQ(book.NumberSRC(1, carrier, Col(w, 10)), 14);
    EXPECT_EQ(book.TextSRC(1, carrier, Col(w, 7)), QStringLiteral("01 - Cuivre"));
    // The free number moved into the carrier, the forced price gone from the folded line.
    EXPECT_EQ(book.NumberSRC(1, carrier, Col(w, 36)), 3);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("FreeUSERNumField01")).toDouble(), 3);
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("FreeUSERNumField01")).toDouble(), 0);
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("FreeDouble2")).toDouble(), 0);
    // The block's height leaves the hidden row out.
    int height = 0;
    for (int r = 2; r <= RowOf(w, 1, 2) + 3; ++r)
        if (book.Layout().IsRowVisible(r))
            height += book.Layout().RowHeight(r);
    EXPECT_EQ(Stored(w, 1, 0, QStringLiteral("PriceOff")).toInt(), height);
    // The changes of the binding are the command's: the working copy holds them only once its
    // undo point is committed.
    EXPECT_EQ(Committed(w, 1, 2, QStringLiteral("FreeDouble2")).toDouble(), 7);
    EXPECT_EQ(Committed(w, 1, 2, QStringLiteral("FreeUSERNumField01")).toDouble(), 3);
    w->CommitAndBeginTrans(true, QString());
    EXPECT_EQ(Committed(w, 1, 2, QStringLiteral("FreeDouble2")).toDouble(), 0);
}

// Typed into a carrier row: a shared field goes to the folded line too, and a new quantity goes to
// the folded line as well, the carrier row showing its group's totals, the folded row 0.
TEST_F(BuildUpLayTest, TypingIntoACarrierRowKeepsItsFoldedLinesInStep) {
    Poste* w = OpenTwoKindsFolded();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    sheet::Workbook& book = Sheet(w);
    const int carrier = RowOf(w, 1, 1), folded = RowOf(w, 1, 2);
    ASSERT_EQ(book.TextSRC(1, carrier, b.TheMarkerCol), QStringLiteral("C"));
    ASSERT_EQ(book.TextSRC(1, folded, b.TheMarkerCol), QStringLiteral("H"));
    const auto store = [&](int field, const QString& typed) {
        book.SetActiveCell(carrier, Col(w, field));
        ASSERT_TRUE(b.Line().PrepareMinuteEdit());
        QString text = typed;
        b.Pricing().StoreMinuteEntry(text, false);
    };
    ui::TestScript::ClearLog();
    store(2, QStringLiteral("Tube neuf"));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Description")).toString(), QStringLiteral("Tube neuf"));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Description")).toString(), QStringLiteral("Tube neuf"));
    EXPECT_EQ(book.TextSRC(1, folded, Col(w, 2)), QStringLiteral("Tube neuf"));

    store(4, QStringLiteral("3"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    EXPECT_DOUBLE_EQ(Stored(w, 1, 1, QStringLiteral("Quantity")).toDouble(), 3);
    // The folded line shares the carrier's quantity and is priced again with it.
    EXPECT_DOUBLE_EQ(Stored(w, 1, 2, QStringLiteral("Quantity")).toDouble(), 3);
    EXPECT_EQ(book.NumberSRC(1, folded, Col(w, 4)), 3);
    const double own = Stored(w, 1, 1, QStringLiteral("TotalSupply")).toDouble();
    const double other = Stored(w, 1, 2, QStringLiteral("TotalSupply")).toDouble();
    EXPECT_DOUBLE_EQ(own, 30);
    EXPECT_DOUBLE_EQ(other, 12);
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, carrier, Col(w, 10)), own + other);
    EXPECT_EQ(book.NumberSRC(1, folded, Col(w, 10)), 0);
    w->CommitAndBeginTrans(false, QString());
}
TEST_F(BuildUpLayTest, GroupedRowsSumIntoTheGroupsFirstRow) {
    const Fields first = {{QStringLiteral("FreeField"), QStringLiteral("  F")},
                          {QStringLiteral("Unit"), QString()},
                          {QStringLiteral("Quantity"), 2.0},
                          {QStringLiteral("TotalSupply"), 10.0},
                          {QStringLiteral("LineSellingPrice"), 11.0}};
    const Fields member = {{QStringLiteral("FreeField"), QStringLiteral("  G")},
                           {QStringLiteral("TotalSupply"), 6.0},
                           {QStringLiteral("LineSellingPrice"), 5.555}};
    Poste* w = OpenThreeTasks({{1, 1, first}, {1, 2, member}}, {Line(1, 3, QStringLiteral("Après le groupe"), 1)});
    ASSERT_NE(w, nullptr);
    w->BuildUp().TheRowsAreShownGrouped = true;
    Relayout(w, [](QuotationSlot& s) {
        for (int f : {28, 30}) {
            s.MinuteColumns[size_t(f)].position = int16_t(80 + f);
            s.MinuteColumns[size_t(f)].width = 900;
        }
    });
    const sheet::Workbook& book = Sheet(w);
    const int g = RowOf(w, 1, 1), m = RowOf(w, 1, 2), after = RowOf(w, 1, 3);
    EXPECT_EQ(book.NumberSRC(1, g, Col(w, 10)), 16);
    EXPECT_EQ(book.NumberSRC(1, m, Col(w, 10)), 0);
    EXPECT_EQ(book.TextSRC(1, g, Col(w, 3)), QStringLiteral("Ens."));
    EXPECT_EQ(book.NumberSRC(1, g, Col(w, 5)), 8);
    // The unit selling price rounded to the build-up's decimals, the total from it.
    EXPECT_EQ(book.NumberSRC(1, g, Col(w, 30)), 8.28);
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, g, Col(w, 28)), 16.56);
    EXPECT_FALSE(book.Layout().IsRowVisible(m));
    EXPECT_TRUE(book.Layout().IsRowVisible(after));
    EXPECT_TRUE(book.Formats().FormatSRC(1, m, Col(w, 2)).locked);
    EXPECT_FALSE(book.Formats().FormatSRC(1, g, Col(w, 4)).locked);
    // The records keep their own values.
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("TotalSupply")).toDouble(), 6);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Unit")).toString(), QString());
}

TEST_F(BuildUpLayTest, ATaskUnknownToTheTaskTableIsSaidAndItsLinesAreStillLaid) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    w->State().WPRObject->Execute(QStringLiteral("DELETE FROM WordProc WHERE WPRIndex = ?"), {Key(2)});
    ui::TestScript::Answer(ui::vbOK);
    ForMainOnly::ReloadMinuteGrid(*w, 0, 0, false, 0, 0, Key(1));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Erreur dans l'arborescence !\r\rEssayez de réindexer le devis."), QString()}}));
    const int line = RowOf(w, 2, 1);
    ASSERT_GT(line, 0);
    // No bill rows: the line follows the separator.
    EXPECT_EQ(Sheet(w).TextSRC(1, line - 1, Col(w, 2)), QString());
    EXPECT_EQ(Sheet(w).TextSRC(1, line, Col(w, 2)), QStringLiteral("Dalle"));
    EXPECT_GT(RowOf(w, 3, 1), line);
    ExpectWindowsBack(w);
}

TEST_F(BuildUpLayTest, AReloadPutsTheCursorAndTheWholeRowsSelectedBack) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& book = Sheet(w);
    const int first = RowOf(w, 1, 1), second = RowOf(w, 1, 2);
    struct Case {
        const char* name;
        int from, to;
        sheet::Range expected;
    };
    const Case cases[] = {
        {"rows given in reverse", second, first, {first, 1, second, 256}},
        {"rows reaching past the lines", first, second + 1, sheet::Range::Cell(first, 5)},
    };
    for (const Case& c : cases) {
        // Without a task index, the sheet's first task is shown.
        w->State().TaskCurrentlyOpen = Key(3);
        EXPECT_TRUE(ForMainOnly::ReloadMinuteGrid(*w, first, 5, true, c.from, c.to, QString(), 1)) << c.name;
        EXPECT_EQ(w->State().TaskCurrentlyOpen, Key(1)) << c.name;
        EXPECT_EQ(book.Row(), first) << c.name;
        EXPECT_EQ(book.Col(), 5) << c.name;
        ASSERT_EQ(book.Selections().Selection().size(), 1u) << c.name;
        EXPECT_EQ(book.Selections().Selection().front(), c.expected) << c.name;
        EXPECT_EQ(book.Display().View().topRow, 1) << c.name;
    }
    // A sheet without any task: the user is told, the cursor is still put back.
    Sheet(w).Ranges().ClearRange(1, 1, Sheet(w).LastUsedRow(), 256, sheet::ClearKind::Contents);
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(ForMainOnly::ReloadMinuteGrid(*w, 3, 6, false, 0, 0, QString()));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Erreur, réindexez le devis SVP !"), QString()}}));
    EXPECT_EQ(book.Row(), 3);
    EXPECT_EQ(book.Col(), 6);
    EXPECT_EQ(book.LastUsedRow(), 0);
}

// Laid again over an old sheet of another shape (more rows, fewer, new folded kinds, grouped
// rows after kinds as columns), the sheet is the one the same lay makes on an emptied sheet, cell
// for cell: entries and results, formats, row heights, hidden rows and row headings.
TEST_F(BuildUpLayTest, ALayOverAnOldSheetOfAnotherShapeEqualsAFreshLay) {
    Poste* w = OpenTwoKindsFolded();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    sheet::Workbook& book = Sheet(w);
    ASSERT_EQ(book.TextSRC(1, RowOf(w, 1, 2), b.TheMarkerCol), QStringLiteral("H"));
    const db::DatabasePtr& d = w->State().MinuteObjectDatabase;
    const auto add = [&](int line, int kind, double price, int state, const QString& mark) {
        d->Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, SupplyKind, "
                                  "PricePerUnit, TotalSupply, EncodingFreeNumField, FreeField) "
                                  "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?)"),
                   {Key(1), line, QStringLiteral("Ligne %1").arg(line), kind, price, price, state, mark});
    };
    // Beyond the longest of the sheets laid here, so that rows an old sheet left are seen.
    const auto shot = [&] { return SheetShot(w, 60); };
    const auto reload = [&] { ForMainOnly::ReloadMinuteGrid(*w, 0, 0, false, 0, 0, Key(1)); };
    const auto rebind = [&] { ForMainOnly::RebindMinuteGrid(*w); };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> lay;
    };
    const Case cases[] = {
        {"more rows, a new carrier and its folded line",
         [&] {
             add(3, 1, 3, 1, QString());
             add(4, 2, 5, 2, QString());
             for (int line = 5; line <= 12; ++line)
                 add(line, 0, line, 0, QString());
         },
         reload},
        {"fewer rows", [&] { d->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= 4"), {Key(1)}); },
         reload},
        {"grouped rows instead of kinds as columns",
         [&] {
             add(4, 0, 2, 0, QStringLiteral("  F"));
             add(5, 0, 6, 0, QStringLiteral("  G"));
             add(6, 0, 1, 0, QStringLiteral("  G"));
             b.TheRowsAreShownGrouped = true;
             Slot().ColumnPlacement[0][0] = Slot().ColumnPlacement[0][1] = 0;
             Slot().ColumnPlacement[1][0] = Slot().ColumnPlacement[1][1] = 0;
         },
         rebind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        c.lay();
        const Shot over = shot();
        book.Ranges().DeleteCells(1, sheet::Range::Rows(1, sheet::kMaxRows), sheet::Shift::Up);
        c.lay();
        const Shot fresh = shot();
        ExpectSameShots(over, fresh);
    }
    EXPECT_FALSE(w->State().ThereAreRowInColsShown);
    EXPECT_EQ(book.TextSRC(1, RowOf(w, 1, 5), b.TheMarkerCol), QStringLiteral("H"));
    w->CommitAndBeginTrans(false, QString());
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

// Every entry into the build-up view builds the columns and lays the blocks again: the sheet it
// shows after a round trip through the bill, and after a trip through another task's sheet, is
// the one its first opening showed, cell for cell, with the same columns, heights and names; so
// are the stored lines and their block heights.
TEST_F(BuildUpLayTest, ASheetOpenedAgainThroughTheBillEqualsItsFirstOpening) {
    const struct {
        const char* name;
        std::function<Poste*()> open;
    } cases[] = {
        {"plain lines", [&] { return OpenThreeTasks(); }},
        {"kinds as columns, a line folded", [&] { return OpenTwoKindsFolded(); }},
        {"grouped rows and a column formula",
         [&] {
             Poste* w = OpenThreeTasks({{1, 1, {{QStringLiteral("FreeField"), QStringLiteral("  F")}}},
                                          {1, 2, {{QStringLiteral("FreeField"), QStringLiteral("  G")}}}});
             if (!w)
                 return w;
             w->BuildUp().TheRowsAreShownGrouped = true;
             const QString q = Letters(Col(w, 4));
             Relayout(w, [&](QuotationSlot& s) {
                 s.HourlyRatesInBase[20] = 40;
                 s.MinuteColumns[36].position = 90;
                 s.MinuteColumns[36].width = 900;
                 s.MinuteColumns[36].formula = QStringLiteral("@=%1%2*MO20").arg(q).arg(2);
             });
             return w;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = c.open();
        ASSERT_NE(w, nullptr);
        const Shot first = SheetShot(w, 30);
        const QStringList heights = LinesOf(w, 1, QStringLiteral("PriceOff")) + LinesOf(w, 2, QStringLiteral("PriceOff"));
        const QStringList stored = LinesOf(w, 1, QStringLiteral("EncodingFreeNumField"));
        for (int round = 0; round < 2; ++round) {
            w->MenuStrip(QStringLiteral("B"));
            ShowSheet(w, 1);
            ExpectSameShots(first, SheetShot(w, 30));
        }
        ShowSheet(w, 2);
        w->MenuStrip(QStringLiteral("B"));
        ShowSheet(w, 1);
        ExpectSameShots(first, SheetShot(w, 30));
        EXPECT_EQ(LinesOf(w, 1, QStringLiteral("PriceOff")) + LinesOf(w, 2, QStringLiteral("PriceOff")), heights);
        EXPECT_EQ(LinesOf(w, 1, QStringLiteral("EncodingFreeNumField")), stored);
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        CloseWindow(w);
        // The next case builds its quotation under the same name.
        fs::Kill(path_);
    }
}

// The layout and the rates changed while the bill is shown: the next entry into the build-up
// view shows the columns' new widths, formats, colours and headings over the lines laid before,
// the layout's heading where the sheet was given another, and the rate's new value in its name
// and in the formulas that use it.
TEST_F(BuildUpLayTest, AnEntryIntoTheViewShowsTheLayoutAndTheRatesChangedMeanwhile) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    const QString q = Letters(Col(w, 4));
    Relayout(w, [&](QuotationSlot& s) {
        s.HourlyRatesInBase[20] = 40;
        s.MinuteColumns[36].position = 90;
        s.MinuteColumns[36].width = 900;
        s.MinuteColumns[36].formula = QStringLiteral("=%1%2*MO20").arg(q).arg(2);
    });
    const sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, 2), qty = Col(w, 4), computed = Col(w, 36), first = RowOf(w, 1, 1);
    ASSERT_GT(computed, 0);
    ASSERT_EQ(book.NumberSRC(1, first, computed), 40 * book.NumberSRC(1, first, qty));
    w->MenuStrip(QStringLiteral("B"));
    QuotationSlot& slot = Slot();
    slot.HourlyRatesInBase[20] = 55;
    slot.MinuteColumns[2].width += 333;
    slot.MinuteColumns[4].numberFormat = QStringLiteral("0.000");
    slot.MinuteColumns[4].backColor = 0x00FFEE;
    slot.MinuteColumns[36].name = QStringLiteral("Calculé");
    const int width = slot.MinuteColumns[2].width;
    ShowSheet(w, 1);
    EXPECT_EQ(book.Display().ColHeadingText(computed), QStringLiteral("Calculé\n"));
    EXPECT_EQ(book.Layout().ColWidthTwips(desc), width);
    EXPECT_EQ(book.Formats().NumberFormatSRC(1, first, qty), QStringLiteral("0.000"));
    EXPECT_EQ(book.Formats().Resolve(book.Formats().PatternSRC(1, first, qty).foreground), 0x00FFEE);
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("MO20")), QStringLiteral("55"));
    EXPECT_EQ(book.NumberSRC(1, first, computed), 55 * book.NumberSRC(1, first, qty));
    // A heading the sheet was given by other hands, the layout unchanged.
    const QString descHeading = book.Display().ColHeadingText(desc);
    w->MenuStrip(QStringLiteral("B"));
    Sheet(w).Display().SetColHeadingText(desc, QStringLiteral("autre"));
    ShowSheet(w, 1);
    EXPECT_EQ(book.Display().ColHeadingText(desc), descHeading);
    // A rate's name redefined and another name added by other hands, the rates unchanged: the
    // entry gives the rate back and takes the stray name away.
    w->MenuStrip(QStringLiteral("B"));
    Sheet(w).DefinedNames().SetDefinedName(QStringLiteral("MO20"), QStringLiteral("1"));
    Sheet(w).DefinedNames().DefineNumber(QStringLiteral("Autre"), 3);
    ShowSheet(w, 1);
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("MO20")), QStringLiteral("55"));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("Autre")));
    EXPECT_EQ(book.NumberSRC(1, first, computed), 55 * book.NumberSRC(1, first, qty));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(BuildUpLayTest, ARebindBuildsTheColumnsAgainAndTheCursorGoesToAWideColumn) {
    Poste* w = OpenThreeTasks();
    ASSERT_NE(w, nullptr);
    QuotationSlot& slot = Slot();
    ASSERT_GT(Col(w, 3), 0);
    slot.MinuteColumns[3].position = 0;
    ForMainOnly::RebindMinuteGrid(*w);
    EXPECT_EQ(Col(w, 3), -1);
    EXPECT_TRUE(w->BuildUp().ODBCIsBinded);
    EXPECT_EQ(RowOf(w, 1, 1), 4);

    const struct {
        const char* name;
        std::function<void(sheet::Workbook&)> shape;
        int expected;
    } cases[] = {
        {"the first column is wide", [](sheet::Workbook&) {}, 4},
        {"every column from D narrow", [](sheet::Workbook& b) { b.Layout().SetColWidthTwips(4, 256, 90); },
         4},
        {"D hidden, E just wide enough",
         [](sheet::Workbook& b) {
             b.Layout().SetColWidthTwips(4, 256, 90);
             b.Layout().SetColHidden(4, 4, true);
             b.Layout().SetColWidthTwips(4, 4, 2000);
             b.Layout().SetColWidthTwips(5, 5, 91);
         },
         5},
    };
    for (const auto& c : cases) {
        ForMainOnly::RebindMinuteGrid(*w);
        c.shape(Sheet(w));
        EXPECT_EQ(ForMainOnly::FindFirstWideColumn(*w), c.expected) << c.name;
    }
}

} // namespace
