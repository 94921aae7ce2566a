// Amounts in words on rows of their own in the bill report: under the grand total, under the
// total with tax, under every total line, and under priced lines and sub-totals.
#include "reportgen/engine/ReportBuild.h"

#include "core/AmountInWords.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"

#include <QHash>
#include <QSet>
#include <bit>

namespace {

constexpr int kWordsMarkColumn = 239;

void InsertRows(sheet::Workbook& report, int at, int count) {
    report.Ranges().InsertCells(1, sheet::Range::Rows(at, at + count - 1), sheet::Shift::Down);
}

// The total font, or the line font, on columns c1 to c2 of a row: italic, plain, black.
void WordsFont(sheet::Workbook& report, int row, int c1, int c2, const QString& name, int size) {
    report.Selections().SetSelection(row, c1, row, c2, 1);
    report.Formats().SetFont(name, size, 0, 1, 0, 0, 0, 0, 0);
}

// The words of one row written into column 2 of another, the height fitted to them.
void WriteTotalWords(sheet::Workbook& report, int row, const QString& words) {
    report.SetTextSRC(1, row, 2, words);
    report.Layout().SetRowHeightAuto(row, 2, row, 2, true, 1);
    WordsFont(report, row, 2, 9, HandOver.MTpName, HandOver.MTpSize);
}

} // namespace

QString ReportBuild::WordsOfAmount(double amount) const {
    return CommonCreateDev::AmountInWords(amount, state_.ReportedLanguageOfLetters, state_.ReportedMultipleCur,
                                          int16_t(state_.ReportedGenreWord), state_.ReportedSingleCur,
                                          state_.ReportedSingleCent, state_.ReportedMultipleCent);
}

QString ReportBuild::WordsOfRow(int row) const {
    return WordsOfAmount(state_.Book[1]->NumberSRC(1, row, GetWordsAmountColumn()));
}

void ReportBuild::WordsUnderGrandTotal(int M, int T) {
    const int mode = state_.ReportedCurLetterMode;
    if (!(mode == 1 || (T == 0 && (mode == 3 || mode == 5))) || M < 1)
        return;
    sheet::Workbook& report = *state_.Book[1];
    InsertRows(report, M + 1, 1);
    ++state_.ReportRowCount;
    WriteTotalWords(report, M + 1, WordsOfRow(M));
    if (T == 0) {
        // The bill's outline takes the words in, with the left rule of the designation column.
        report.Selections().SetSelection(1, 1, M + 1, 9, 1);
        sheet::BorderChange outline;
        outline.outline = 2;
        outline.bottom = 0;
        report.Formats().SetBorders(outline);
        report.Selections().SetSelection(M + 1, 2, M + 1, 2, 1);
        sheet::BorderChange left;
        left.left = 1;
        report.Formats().SetBorders(left);
    }
}

void ReportBuild::WordsUnderTotalWithTax(int M) {
    if (state_.ReportedCurLetterMode != 2 || M < 1)
        return;
    sheet::Workbook& report = *state_.Book[1];
    for (int r = M + 1; r <= M + 3; ++r)
        if (report.TextSRC(1, r, 2).startsWith(QStringLiteral("MONTANT TOTAL T.T.C."))) {
            InsertRows(report, r + 1, 1);
            ++state_.ReportRowCount;
            WriteTotalWords(report, r + 1, WordsOfRow(r));
            return;
        }
}

void ReportBuild::WordsUnderTotalLines(int M, int T) {
    const int mode = state_.ReportedCurLetterMode;
    if ((mode != 3 && mode != 5) || T <= 0 || M < 1)
        return;
    sheet::Workbook& report = *state_.Book[1];
    const QString mark = QStringLiteral("LETTERS");
    int i = T < 5 ? -1 : 0;
    for (int r = M; i < T && r < sheet::kMaxRows; ++r) {
        if (report.TextSRC(1, r, 2).trimmed().isEmpty())
            continue;
        if (i < T - 1) {
            InsertRows(report, r + 1, 1);
        } else {
            // The last line's figures move up one row; its formats stay below for the words.
            InsertRows(report, r, 1);
            report.Ranges().CopyCells(1, sheet::Range{r, 2, r, 9}, report, 1, sheet::Range{r + 1, 2, r + 1, 9},
                                      sheet::CopyKind::Values);
            report.Ranges().ClearCells(1, sheet::Range{r + 1, 2, r + 1, 9}, sheet::ClearKind::Contents);
        }
        ++state_.ReportRowCount;
        report.SetTextSRC(1, r + 1, 1, mark);
        ++i;
    }
    for (int r = std::max(2, M); r <= M + 10; ++r)
        if (report.TextSRC(1, r, 1) == mark) {
            report.SetTextSRC(1, r, 1, QString());
            WriteTotalWords(report, r, WordsOfRow(r - 1));
        }
}

void ReportBuild::WordsUnderPricedLines() {
    if (state_.ReportedCurLetterMode != 5)
        return;
    sheet::Workbook& report = *state_.Book[1];
    const bool unitFirst = IsProfileParam15Off();
    const int amountColumn = GetWordsAmountColumn();
    // A bill repeats its prices (the same article on many lines, the empty sub-totals): each
    // amount is spelled once for the run, keyed by its exact bits.
    QHash<quint64, QString> spelled;
    const auto wordsOf = [&](int r) {
        const double amount = report.NumberSRC(1, r, amountColumn);
        auto found = spelled.constFind(std::bit_cast<quint64>(amount));
        if (found == spelled.constEnd())
            found = spelled.insert(std::bit_cast<quint64>(amount), WordsOfAmount(amount));
        if (!unitFirst)
            return *found;
        const QString unit = report.TextSRC(1, r, 3);
        return (unit.isEmpty() ? QStringLiteral("L'unité : ") : unit + QStringLiteral(" : ")) + *found;
    };

    // The tasks priced by a build-up sheet, in one query of the task table.
    QSet<QString> priced;
    priced.reserve(4096);
    if (state_.WPRRecordset && state_.QuotationDatabase)
        state_.QuotationDatabase->ReadRows(QStringLiteral("SELECT WPRIndex, WPRIsAMinute FROM WordProc"), {},
                                           [&](const db::RowView& row) {
                                               if (row.Number(1) != 0)
                                                   priced.insert(row.Text(0));
                                           });
    // Where each pair of rows goes and what it says is read off the report as it stands; then every
    // pair opens in one insertion, which moves the formulas below once instead of once a task, and
    // the words take their font in one change over all their cells.
    struct Pair {
        int before; // the row the pair opens before, as the report stands before any opens
        QString words; // for the second row of the pair
    };
    const auto open = [&](const std::vector<Pair>& pairs) {
        if (pairs.empty())
            return;
        std::vector<std::pair<int, int>> blocks;
        blocks.reserve(pairs.size());
        for (const Pair& p : pairs)
            blocks.emplace_back(p.before, 2);
        report.Ranges().InsertRows(1, std::move(blocks));
        state_.ReportRowCount += 2 * int(pairs.size());
        std::vector<sheet::Range> cells;
        cells.reserve(pairs.size());
        for (size_t k = 0; k < pairs.size(); ++k) {
            const int row = pairs[k].before + 2 * int(k) + 1;
            report.SetTextSRC(1, row, 2, pairs[k].words);
            cells.push_back(sheet::Range{row, 2, row, 2});
        }
        report.Selections().SetSelection(cells, 1);
        report.Formats().SetFont(HandOver.NTpName, HandOver.NTpSize, 0, 1, 0, 0, 0, 0, 0);
    };

    // The rows that name a task, each read once: a line's words go above the row before the
    // next of them.
    const int lastData = report.LastDataRow(1);
    struct Named {
        int row;
        QString task;
    };
    std::vector<Named> named;
    for (int r = 3; r <= std::max(lastData, state_.ReportRowCount); ++r) {
        QString task = report.TextSRC(1, r, 110);
        if (!task.isEmpty())
            named.push_back({r, std::move(task)});
    }
    std::vector<Pair> pairs;
    for (size_t n = 0; n < named.size() && named[n].row <= state_.ReportRowCount; ++n) {
        const int r = named[n].row;
        if (named[n].task.size() != 16 || !priced.contains(named[n].task))
            continue;
        const int j = n + 1 < named.size() ? std::min(named[n + 1].row, lastData + 1) : lastData + 1;
        // The two rows go above the row before the next task, which keeps the line's own
        // closing row under the words; a line whose next task follows it directly gets them
        // right under it.
        pairs.push_back({std::max(r + 1, j - 1), wordsOf(r)});
    }
    open(pairs);
    // The sub-totals and folded branches, the rows just opened passed over: only the words of a
    // pair could read as a sub-total.
    const std::vector<Pair> opened = std::move(pairs);
    pairs.clear();
    const QString subTotal = QStringLiteral("Sous total poste :");
    size_t k = 0;
    for (int r = 3; r <= state_.ReportRowCount; ++r) {
        while (k < opened.size() && opened[k].before + 2 * int(k) + 1 < r)
            ++k;
        const bool inPair = k < opened.size() && r >= opened[k].before + 2 * int(k);
        if (inPair && !(r == opened[k].before + 2 * int(k) + 1 && opened[k].words.startsWith(subTotal)))
            continue;
        const bool folded = !inPair && report.TextSRC(1, r, kWordsMarkColumn) == QStringLiteral("ABC");
        if (!folded && !report.TextSRC(1, r, 2).startsWith(subTotal))
            continue;
        report.SetTextSRC(1, r, kWordsMarkColumn, QString());
        pairs.push_back({r + 1, wordsOf(r)});
    }
    open(pairs);
}
