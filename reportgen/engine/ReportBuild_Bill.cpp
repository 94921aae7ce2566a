// The bill report: the printable sheet of the handed-over bill laid into the report sheet as
// values, framed, with the working columns the pagination and the build-up detail read.
#include "reportgen/engine/ReportBuild.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "reportgen/Log.h"
#include "reportgen/engine/MarketCoefficients.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <QApplication>
#include <cmath>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

constexpr int kNone = 0;
constexpr int kThin = 1;
constexpr int kMedium = 2;
constexpr int kKept = -1;
// The last column of the bill the report keeps: its shown columns and the working columns 10 to 12.
constexpr int kLastBillColumn = 12;

void Frame(sheet::Workbook& book, int r1, int c1, int r2, int c2, int outline, int left, int right, int top,
           int bottom) {
    if (r1 < 1 || r2 < r1 || c2 < c1)
        return;
    book.Selections().SetSelection(r1, c1, r2, c2, 1);
    sheet::BorderChange b;
    b.outline = outline;
    b.left = left;
    b.right = right;
    b.top = top;
    b.bottom = bottom;
    book.Formats().SetBorders(b);
}

// What the frame of the rows 1 to `last` (columns 1 to 9) does on the rows `r1` to `r2` of it, and
// nothing else: the medium outline, and no rule under the rows inside. Each cell takes its change
// at once, as the whole frame gives it. The selection ends on the whole frame, as drawing it leaves
// it.
void FrameRowsOfBill(sheet::Workbook& book, int r1, int r2, int last) {
    for (const auto& [a, b] : {std::pair{r1, std::min(r2, 1)}, std::pair{std::max(r1, 2), std::min(r2, last - 1)},
                               std::pair{std::max(r1, last), r2}}) {
        if (b < a)
            continue;
        const int top = a == 1 ? kMedium : kKept;
        const int bottom = b == last ? kMedium : kNone;
        Frame(book, a, 1, b, 1, kKept, kMedium, kKept, top, bottom);
        Frame(book, a, 2, b, 8, kKept, kKept, kKept, top, bottom);
        Frame(book, a, 9, b, 9, kKept, kKept, kMedium, top, bottom);
    }
    book.Selections().SetSelection(1, 1, last, 9, 1);
}

// The white fill and the outline's sides of the bill's rows r1 to r2 inside its outline, each
// cell in one step, on the sheet given and without moving the selection.
void OutlineAndFillRows(sheet::Workbook& book, int sheetIndex, int r1, int r2) {
    if (r2 < r1)
        return;
    const sheet::Color none = book.Formats().MakeColor(0);
    const sheet::Fill fill{0, book.Formats().MakeColor(0xFFFFFF), book.Formats().MakeColor(0xFFFFFF)};
    for (const auto& [c1, c2] : {std::pair{1, 1}, std::pair{2, 8}, std::pair{9, 9}}) {
        const bool left = c1 == 1;
        const bool right = c2 == 9;
        book.Formats().FormatRange(sheetIndex, sheet::Range{r1, c1, r2, c2}, [&](sheet::CellFormat& f) {
            if (left)
                f.borders[sheet::kLeft] = sheet::BorderSide{int8_t(kMedium), none};
            if (right)
                f.borders[sheet::kRight] = sheet::BorderSide{int8_t(kMedium), none};
            f.borders[sheet::kBottom] = sheet::BorderSide{int8_t(kNone), sheet::Color{}};
            f.fill = fill;
        });
    }
}

// The rows `r1` to `r2` inside the bill's outline (neither its first nor its last row), given what
// the outline and then the white fill give them, each cell in one step; the selection ends as
// drawing them one column group after the other leaves it.
void OutlineAndFillInsideTheBill(sheet::Workbook& book, int r1, int r2) {
    if (r2 < r1)
        return;
    OutlineAndFillRows(book, 1, r1, r2);
    book.Selections().SetSelection(r1, 9, r2, 9, 1);
}

// The most bill rows laid at once as the walk goes on.
constexpr int kMostBillRowsAtOnce = 2048;

// A read of the quotation file made on a thread of its own while the build lays the bill, which
// uses no file meanwhile: the build waits for it (Finish) before it reads or writes the file
// itself or shows anything, and on any other way out before it leaves. Without a thread to be
// had, the read is made by Finish.
class ReadAside {
public:
    explicit ReadAside(std::function<void()> read) {
        try {
            thread_ = std::thread([this, read] {
                try {
                    read();
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error& e) {
            qCDebug(lcReportgen) << "bill: the file is read in turn:" << e.what();
            read_ = std::move(read);
        }
    }
    ~ReadAside() { Join(); }
    ReadAside(const ReadAside&) = delete;
    ReadAside& operator=(const ReadAside&) = delete;
    // The read made; its failure thrown here, as the read itself would have thrown it.
    void Finish() {
        Join();
        if (read_)
            std::exchange(read_, nullptr)();
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    std::function<void()> read_;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace

void ReportBuild::BuildBordereauReport(bool withMinutesDetail) {
    Q_UNUSED(withMinutesDetail); // the type is read from the report-type flags
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& bill = *state_.Book[3];
    // 1. Start.
    window_.SetStatusText(T(QStringLiteral("Pagination en cours...")));
    const bool templRepaint = state_.Book[2]->RepaintOn();
    state_.Book[2]->SetRepaint(false);
    report.SetRepaint(false);
    bill.SetRepaint(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;

    // 2. Column widths: those of the bill's printable sheet. A template already laid keeps its
    // own: the build gives them back to the report, and a price view chosen (column 9 at 30 for
    // the cost) would otherwise come back at the bill's width after every rebuild.
    for (int c = 1; c <= 56; ++c) {
        const int width = bill.Layout().ColWidthTwips(c, 2);
        state_.Book[0]->Layout().SetColWidthTwips(c, c, width, 1);
        report.Layout().SetColWidthTwips(c, c, width, 1);
        if (!state_.TemplateReady)
            state_.Book[2]->Layout().SetColWidthTwips(c, c, width, 0);
    }
    report.Protection().SetProtected(false, 1);

    // 3. Extent.
    const int M = int(std::lround(bill.NumberSRC(2, 1, 13)));
    const int K = int(std::lround(bill.NumberSRC(2, 1, 11)));
    const int Tl = HandOver.MaxiTotalLine;
    const int F = HandOver.FreeBottomLines;
    state_.SpecialTotalsErrorShown = false;
    {
        int records = 0;
        double lastQuantity = 0;
        db::Recordset& tasks = *state_.WPRRecordset;
        // Three records are looked at: the recordset's read-ahead, grown by earlier walks, would
        // read hundreds of whole records at each move to the first.
        tasks.SetReadAhead(3);
        struct AdaptiveReadAhead {
            db::Recordset& tasks;
            ~AdaptiveReadAhead() {
                try {
                    tasks.SetReadAhead(0);
                } catch (const basic::Error& e) {
                    qCDebug(lcReportgen) << "bill: the task table keeps its read-ahead:" << e.what();
                }
            }
        } adaptive{tasks};
        for (tasks.MoveFirst(); !tasks.EOF_() && records <= 2; tasks.MoveNext()) {
            ++records;
            lastQuantity = tasks.Fields(QStringLiteral("WPRQuantity")).asDouble();
        }
        state_.SingleTaskQuotation = records <= 2 && records > 0 && lastQuantity == 1;
        tasks.MoveFirst();
    }
    // The forced prices of step 6 and the root's record of step 17 are read from here on, while
    // the bill is copied and framed: the read of every task's record costs as much as the rest of
    // what the coefficients add. The file does not change during the build.
    MarketCoefficients::ForcedPrices forced;
    MarketCoefficients::RootRecord root;
    std::optional<ReadAside> marketRead;
    if (CoefficientsOnWholeBill())
        marketRead.emplace([this, &forced, &root] {
            ReadForcedPrices(forced);
            root = MarketCoefficients::ReadRootRecord(*state_.QuotationDatabase);
        });
    int O = 0;
    for (int r = K; r >= 3; --r)
        if (bill.TextSRC(2, r, 1) == state_.OptionsHeaderTitle) {
            O = r;
            break;
        }
    const bool optionsSection = O > 0 && K - O > 3;
    state_.ReportRowCount = optionsSection ? K : M + F;
    // Laid in parts: the first rows, then the bottom; the rows between wait at their place.
    billParts_.reset();
    const int P = LaidInParts(M, O, optionsSection) ? 2 + kFirstBillRows : 0;
    // The bill's rows laid now, as runs of rows: all of them, or the first ones and the bottom.
    std::vector<std::pair<int, int>> laid;
    const auto laidRuns = [&](int r1, int r2) {
        laid.clear();
        if (P == 0) {
            laid.emplace_back(r1, r2);
        } else {
            laid.emplace_back(r1, std::min(r2, P));
            laid.emplace_back(std::max(r1, M), r2);
        }
        laid.erase(std::remove_if(laid.begin(), laid.end(), [](const auto& run) { return run.second < run.first; }),
                   laid.end());
        return laid;
    };

    // 4. Copy and frame. From row 3 on the report holds the bill's figures, never its formulas:
    // they are copied as such, and none of them is registered and recalculated to be overwritten.
    {
        // The bill's cells, not its printing: the report keeps the page setup of its profile.
        // Its cells right of the working columns, and its rows past the report's, are deleted
        // below: they are not copied.
        const sheet::PageSetup page = report.Print().Page(1);
        const bool cut = state_.ReportRowCount < sheet::kMaxRows && state_.ReportRowCount >= 1;
        if (P == 0) {
            report.Ranges().CopySheetFrom(bill, 2, 1, 3, kLastBillColumn,
                                          cut ? state_.ReportRowCount : sheet::kMaxRows);
        } else {
            // The copy of the first rows takes in the styles of the rows it leaves out, in their
            // order; the rows then all take their heights and formats, the bottom its cells.
            report.Ranges().CopySheetFrom(bill, 2, 1, 3, kLastBillColumn, P);
            billParts_ = std::make_shared<BillParts>();
            CopyBillRowLooks(P + 1, state_.ReportRowCount);
            CopyBillRowCells(M, state_.ReportRowCount, M);
            billParts_->nextBillRow = P + 1;
            billParts_->pending = M - 1 - P;
            billParts_->chunk = kFirstBillRows;
        }
        report.Print().SetPageSetup(page, 1);
    }
    report.Protection().SetProtected(false, 1);
    // The bill's rows between the headings and the total lines take the outline and the white
    // fill in one pass: no other frame reaches them, and borders and fill are set apart. The
    // other rows take them one after the other as drawn.
    const bool outlineAndFillAtOnce = M >= 4 && !(optionsSection && O <= M + Tl);
    if (outlineAndFillAtOnce) {
        FrameRowsOfBill(report, 1, 2, M + Tl);
        OutlineAndFillInsideTheBill(report, 3, P == 0 ? M - 1 : P);
        FrameRowsOfBill(report, M, M + Tl, M + Tl);
    } else {
        Frame(report, 1, 1, M + Tl, 9, kMedium, kKept, kKept, kKept, kNone);
    }
    Frame(report, M, 1, M + Tl, 9, kMedium, kKept, kKept, kKept, kNone);
    if (optionsSection)
        Frame(report, O, 1, K, 9, kMedium, kKept, kKept, kKept, kNone);
    Frame(report, 1, 1, 2, 9, kMedium, kKept, kKept, kKept, kNone);
    for (const auto& [r1, r2] : {std::pair{outlineAndFillAtOnce ? M : 3, M + Tl}, std::pair{M + F + 2, K}})
        if (r2 >= r1) {
            report.Selections().SetSelection(r1, 1, r2, 9, 1);
            report.Formats().SetPattern(0, 0xFFFFFF, 0xFFFFFF);
        }
    if (outlineAndFillAtOnce && M + F + 2 > K)
        report.Selections().SetSelection(3, 1, M + Tl, 9, 1);
    report.Ranges().DeleteCells(1, sheet::Range::Cols(kLastBillColumn + 1, 256), sheet::Shift::Left);

    // 5. Working columns: order numbers and tree depths.
    int last = report.LastDataRow(1);
    int order = 10000;
    // 6. Forced prices of a market quotation, written on each task row as it is numbered.
    if (marketRead)
        marketRead->Finish();
    std::function<void(int, const QString&)> forcedPrices;
    if (CoefficientsOnWholeBill())
        forcedPrices = [&](int r, const QString& index) { CopyForcedPrices(forced, r, index); };
    for (const auto& [r1, r2] : laidRuns(1, std::max(1, last))) {
        NumberTaskRows(r1, r2, order, forcedPrices);
        // The rows between are numbered on from the first rows' last number.
        if (billParts_ && r2 < M)
            billParts_->order = order;
    }

    // 7. The working data beyond the shown columns.
    for (const auto& [r1, r2] : laidRuns(1, std::max(1, last)))
        MoveWorkingColumns(r1, r2);

    // 8. Total lines.
    if (M >= 1) {
        report.Selections().SetSelection(M, 2, M + Tl, 2, 1);
        report.Formats().SetAlignment(3, 1, 2, -1);
        for (int r = M; r <= M + Tl; ++r)
            if (report.TextSRC(1, r, 1).isEmpty())
                report.SetTextSRC(1, r, 1, QString(10, QLatin1Char(' ')));
        Frame(report, M, 1, M + Tl, 1, kKept, kMedium, kThin, kNone, kNone);
        Frame(report, M + Tl, 1, M + Tl, 1, kKept, kMedium, kThin, kNone, kMedium);
        Frame(report, M, 2, M + Tl, 9, kMedium, kNone, kNone, kNone, kNone);
        Frame(report, M, 2, M, 9, kKept, kKept, kKept, kThin, kNone);
        Frame(report, M, 2, M + Tl, 2, kKept, kThin, kNone, kKept, kKept);
        // The bill's outline again, over the rows framed since it was drawn (the headings' and
        // the total lines'): on the rows between them it would change nothing. An options area
        // framed inside it would lose its own frame as it always did: the whole outline then.
        if (outlineAndFillAtOnce) {
            FrameRowsOfBill(report, 1, 2, M + Tl);
            FrameRowsOfBill(report, M, M + Tl, M + Tl);
        } else {
            Frame(report, 1, 1, M + Tl, 9, kMedium, kKept, kKept, kKept, kNone);
        }
    }

    // 9. Cut, and the free area. The rows cut were not copied, but what reads or spans them (page
    // breaks, merges, references) changes as it always did.
    if (state_.ReportRowCount < sheet::kMaxRows && state_.ReportRowCount >= 1)
        report.Ranges().DeleteCells(1, sheet::Range::Rows(state_.ReportRowCount + 1, sheet::kMaxRows),
                                    sheet::Shift::Up);
    if (F - Tl > 0) {
        report.Ranges().InsertCells(1, sheet::Range::Rows(M + Tl + 1, M + Tl + 1), sheet::Shift::Down);
        report.SetTextSRC(1, M + Tl + 1, 1, QStringLiteral("START FREE AREA HERE"));
        report.Layout().SetRowHidden(M + Tl + 1, M + Tl + 1, true, 1);
    }

    // 10. Amount in words under the grand total.
    WordsUnderGrandTotal(M, Tl);

    // 11. Special columns.
    bool closingDone = false;
    LaySpecialColumns(closingDone);

    // 12, 13. Amounts in words under the total with tax, and under each total line.
    WordsUnderTotalWithTax(M);
    WordsUnderTotalLines(M, Tl);

    // 14. Check of the folded branches.
    const int billLastRow = CheckFoldMarks();

    // 19. Folded branches, marked while the rows above the grand total are still those of the
    // bill and closed before the words of the priced lines take their rows.
    FoldBranches(M, billLastRow);

    // 15. Amounts in words under priced lines and sub-totals.
    WordsUnderPricedLines();

    // 16. The coefficient column, and the closing pass of the special columns.
    last = report.LastDataRow(1);
    if (P == 0) {
        report.Selections().SetSelection(1, 7, std::max(1, last), 7, 1);
        report.Formats().SetNumberFormat(QStringLiteral("0.0000"));
        if (!closingDone)
            FillSpecialColumnValues(state_.ReportRowCount, true, 0, false);
    } else {
        for (const auto& [r1, r2] : laidRuns(1, std::max(1, last))) {
            report.Selections().SetSelection(r1, 7, r2, 7, 1);
            report.Formats().SetNumberFormat(QStringLiteral("0.0000"));
        }
        // The first rows' marks, whose depth and options the rows between take on. The bottom's
        // (the root's on the grand total) follow the last task's depth: they are marked when
        // the last rows between are laid, before anything reads them.
        MarkClosingRows(3, P, billParts_->previousLevel, billParts_->inOptions);
        billParts_->closingTailRows = state_.ReportRowCount - M + 1;
    }

    // 17. Coefficient lines of a market quotation.
    LayCoefficientBlock(root);

    // 18. Totals of the special columns of the report without build-up detail.
    if (!state_.WithMinutesDetail && !state_.MarketBordereau && !state_.SortedMarketLines)
        TotalSpecialColumns();

    // 20. Finish.
    report.Selections().SetSelection(1, 1, 1, 1, 1);
    report.SetMaxRow(std::max(1, state_.ReportRowCount), 1);
    report.Calc().Recalc();
    if (billParts_)
        KeepBillBottom(M);
    state_.Book[2]->SetRepaint(templRepaint);
    report.SetRepaint(true);
    bill.SetRepaint(false);
}

// ---- The bill laid in parts ------------------------------------------------------------------

bool ReportBuild::LaidInParts(int M, int O, bool optionsSection) const {
    // Whatever reads or writes across the whole bill lays it whole: a folded branch, the amounts
    // in words, the special columns, the market coefficients, an options area. An options title
    // in the bottom, without its area, marks only the bottom's rows.
    const int words = state_.ReportedCurLetterMode;
    if (!state_.WithMinutesDetail || state_.MarketBordereau || state_.ShowOnlyTheMinutes || AnyBranchFolded() ||
        words == 1 || words == 2 || words == 3 || words == 5 || CoefficientsOnWholeBill() || CoefficientsPerTask() ||
        optionsSection || (O > 0 && O < M) || M - 1 - (2 + kFirstBillRows) < kFirstBillRows)
        return false;
    const sheet::Workbook& t = *state_.Book[2];
    for (int c = 10; c <= 50; ++c)
        if (IsFormulaColumn(t, c) || (!t.Layout().ColHidden(c, 1) && t.Layout().ColWidthTwips(c, 1) > 50))
            return false;
    return true;
}

uint32_t ReportBuild::BillStyle(uint32_t billStyle) {
    constexpr uint32_t kUnmapped = ~uint32_t(0);
    std::vector<uint32_t>& styles = billParts_->styles;
    if (billStyle >= styles.size())
        styles.resize(size_t(billStyle) + 1, kUnmapped);
    if (styles[billStyle] == kUnmapped) {
        const sheet::Workbook& bill = *state_.Book[3];
        sheet::Workbook& report = *state_.Book[1];
        sheet::CellFormat f = bill.Styles().At(billStyle);
        f.numberFormat = report.Styles().InternCode(bill.Styles().Code(f.numberFormat));
        styles[billStyle] = report.Styles().Intern(f);
    }
    return styles[billStyle];
}

void ReportBuild::CopyBillRowLooks(int r1, int r2) {
    const sheet::Worksheet& from = state_.Book[3]->SheetAt(2);
    sheet::Worksheet& to = state_.Book[1]->SheetAt(1);
    for (int r = r1; r <= r2; ++r) {
        const sheet::RowRec* row = from.RowAt(r);
        sheet::RowRec& laid = to.TouchRow(r);
        if (row) {
            laid.height = row->height;
            laid.hidden = row->hidden;
            laid.hasStyle = row->hasStyle;
        }
        laid.style = BillStyle(row ? row->style : 0);
    }
    to.Compact();
}

void ReportBuild::CopyBillRowCells(int billRow1, int billRow2, int sheetRow1) {
    const sheet::Worksheet& from = state_.Book[3]->SheetAt(2);
    sheet::Worksheet& to = state_.Book[1]->SheetAt(1);
    std::vector<uint16_t> cols;
    std::vector<const sheet::CellRec*> cells;
    // The rows written are brought up to date with what moved above them first.
    to.RowAt(sheetRow1 + billRow2 - billRow1);
    for (int r = billRow1; r <= billRow2; ++r) {
        const sheet::RowRec* row = from.RowAt(r);
        if (!row)
            continue;
        cols.clear();
        cells.clear();
        for (const sheet::CellRec& c : row->cells) {
            if (c.col > kLastBillColumn)
                break;
            cols.push_back(c.col);
            cells.push_back(&c);
        }
        // As the copy of the first rows writes them: the figures, never the formulas.
        to.TouchRun(sheetRow1 + r - billRow1, cols.data(), cols.size(), [&](sheet::CellRec& rec, size_t i) {
            rec.style = BillStyle(cells[i]->style);
            to.SetValueOf(rec, from, *cells[i]);
        });
    }
}

void ReportBuild::NumberTaskRows(int r1, int r2, int& order,
                                 const std::function<void(int row, const QString& index)>& taskRow) {
    sheet::Workbook& report = *state_.Book[1];
    report.Ranges().ClearCells(1, sheet::Range{r1, 11, r2, 11}, sheet::ClearKind::Contents);
    report.Ranges().ClearCells(1, sheet::Range{r1, 254, r2, 254}, sheet::ClearKind::Contents);
    for (int r = std::max(3, r1); r <= r2; ++r) {
        const QString mark = report.TextSRC(1, r, 10);
        if (mark.size() > 2) {
            report.SetNumberSRC(1, r, 11, order);
            order += 10000;
        }
        if (mark.size() == 16) {
            report.SetNumberSRC(1, r, 254, IndexLevel(mark));
            if (taskRow)
                taskRow(r, mark);
        }
    }
}

void ReportBuild::MoveWorkingColumns(int r1, int r2) {
    sheet::Workbook& report = *state_.Book[1];
    report.Ranges().CopyCells(1, sheet::Range{r1, 110, r2, 112}, report, 1, sheet::Range{r1, 10, r2, 12},
                              sheet::CopyKind::Values);
    report.Ranges().ClearCells(1, sheet::Range{r1, 10, r2, 109}, sheet::ClearKind::Contents);
}

void ReportBuild::KeepBillBottom(int M) {
    const sheet::Workbook& report = *state_.Book[1];
    const int last = report.LastDataRow(1);
    billParts_->tailRows = last - M + 1;
    billParts_->tailLabel = report.TextSRC(1, M, 2);
    for (int r = M; r <= last; ++r)
        if (report.TryNumberSRC(1, r, 111).value_or(0) != 0)
            billParts_->orderedTail.push_back(r - M);
}

int ReportBuild::PendingBillRow() const {
    if (!BillRowsPending())
        return 0;
    return state_.Book[1]->LastDataRow(1) - billParts_->tailRows + 1 - billParts_->pending;
}

void ReportBuild::LayBillRows(int count) {
    BillParts& parts = *billParts_;
    count = std::min(count, parts.pending);
    if (count <= 0)
        return;
    sheet::Workbook& report = *state_.Book[1];
    const int s = PendingBillRow();
    const int e = s + count - 1;
    // The rows wait between the last one laid and the bottom, which nothing moves before the walk
    // has passed them. A report sheet that holds something else there (a stored report shown in
    // its place) has no bill row waiting.
    const sheet::RowRec* waiting = report.SheetAt(1).RowAt(s);
    if (s < 1 || (waiting && !waiting->cells.empty()) ||
        report.TextSRC(1, s + parts.pending, 2) != parts.tailLabel) {
        qCWarning(lcReportgen) << "bill: the rows waiting are not found at row" << s << "; none is laid";
        billParts_.reset();
        return;
    }
    const bool repaint = report.RepaintOn();
    report.SetRepaint(false);
    const auto recalcHeld = report.Calc().DeferRecalc();
    // Steps 4 to 16 of the build on these rows, in their order.
    CopyBillRowCells(parts.nextBillRow, parts.nextBillRow + count - 1, s);
    OutlineAndFillRows(report, 1, s, e);
    NumberTaskRows(s, e, parts.order);
    MoveWorkingColumns(s, e);
    report.Ranges().CopyCells(1, sheet::Range{s, 5, e, 6}, report, 1, sheet::Range{s, 8, e, 8},
                              sheet::CopyKind::Formats);
    const uint16_t coefficient = report.Styles().InternCode(QStringLiteral("0.0000"));
    report.Formats().FormatRange(1, sheet::Range{s, 7, e, 7},
                                 [&](sheet::CellFormat& f) { f.numberFormat = coefficient; });
    MarkClosingRows(s, e, parts.previousLevel, parts.inOptions);
    if (parts.heightsFitted)
        report.Layout().SetRowHeightAuto(s, 2, e, 2, true, 1);
    parts.nextBillRow += count;
    parts.pending -= count;
    if (parts.pending == 0) {
        // The bottom's order numbers and closing marks follow the last task's.
        const int bottom = e + 1;
        for (int offset : parts.orderedTail) {
            report.SetNumberSRC(1, bottom + offset, 111, parts.order);
            parts.order += 10000;
        }
        MarkClosingRows(bottom, bottom + parts.closingTailRows - 1, parts.previousLevel, parts.inOptions);
    }
    report.SetRepaint(repaint);
}

void ReportBuild::LayMoreBillRows() {
    if (!BillRowsPending())
        return;
    const int chunk = billParts_->chunk;
    billParts_->chunk = std::min(kMostBillRowsAtOnce, chunk * 2);
    LayBillRows(chunk);
}

void ReportBuild::LayWholeBill() {
    if (BillRowsPending())
        LayBillRows(billParts_->pending);
}

void ReportBuild::LayBillPastRow(int row) {
    const sheet::Workbook& report = *state_.Book[1];
    int r = row + 1;
    while (BillRowsPending()) {
        if (r >= PendingBillRow())
            LayMoreBillRows();
        else if (!report.TextSRC(1, r, 110).trimmed().isEmpty())
            return;
        else
            ++r;
    }
}

void ReportBuild::FitRowHeightsToDesignations() {
    sheet::Workbook& report = *state_.Book[1];
    const int last = std::max(1, report.LastDataRow(1));
    if (!BillRowsPending()) {
        report.Layout().SetRowHeightAuto(1, 2, last, 2, true, 1);
        return;
    }
    const int waiting = PendingBillRow();
    report.Layout().SetRowHeightAuto(1, 2, waiting - 1, 2, true, 1);
    report.Layout().SetRowHeightAuto(waiting + billParts_->pending, 2, last, 2, true, 1);
    billParts_->heightsFitted = true;
}
