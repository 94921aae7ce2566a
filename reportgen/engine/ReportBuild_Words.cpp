// Amounts in words on rows of their own in the bill report: under the grand total, under the
// total with tax, under every total line, and under priced lines and sub-totals.
#include "reportgen/engine/ReportBuild.h"

#include "core/AmountInWords.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"

#include <QSet>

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

QString ReportBuild::WordsOfRow(int row) const {
    const double amount = state_.Book[1]->NumberSRC(1, row, GetWordsAmountColumn());
    return CommonCreateDev::AmountInWords(amount, state_.ReportedLanguageOfLetters, state_.ReportedMultipleCur,
                                          int16_t(state_.ReportedGenreWord), state_.ReportedSingleCur,
                                          state_.ReportedSingleCent, state_.ReportedMultipleCent);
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
    const auto label = [&](int r) {
        if (!unitFirst)
            return QString();
        const QString unit = report.TextSRC(1, r, 3);
        return unit.isEmpty() ? QStringLiteral("L'unité : ") : unit + QStringLiteral(" : ");
    };
    const auto writeLineWords = [&](int row, const QString& words) {
        report.SetTextSRC(1, row, 2, words);
        WordsFont(report, row, 2, 2, HandOver.NTpName, HandOver.NTpSize);
    };

    // The tasks priced by a build-up sheet, read in one pass of a copy of the recordset: the
    // build's own current record and index stay as they are.
    QSet<QString> priced;
    if (state_.WPRRecordset) {
        db::RecordsetPtr scan = state_.WPRRecordset->Clone();
        scan->SetIndex(QStringLiteral("MasterIndex"));
        for (scan->MoveFirst(); !scan->EOF_(); scan->MoveNext())
            if (scan->Fields(QStringLiteral("WPRIsAMinute")).Value().toBool())
                priced.insert(scan->Fields(QStringLiteral("WPRIndex")).Value().toString());
    }
    // Where each pair of rows goes and what it says is read off the report as it stands; then every
    // pair opens in one insertion, which moves the formulas below once instead of once a task.
    struct Pair {
        int before; // the row the pair opens before, as the report stands before any opens
        int wordsAt; // which of the pair's two rows takes the words: 0 or 1
        QString words;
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
        for (size_t k = 0; k < pairs.size(); ++k)
            writeLineWords(pairs[k].before + 2 * int(k) + pairs[k].wordsAt, pairs[k].words);
    };

    std::vector<Pair> pairs;
    const int lastData = report.LastDataRow(1);
    for (int r = 3; r <= state_.ReportRowCount;) {
        const QString task = report.TextSRC(1, r, 110);
        if (task.size() != 16 || !priced.contains(task)) {
            ++r;
            continue;
        }
        int j = r + 1;
        while (j <= lastData && report.TextSRC(1, j, 110).isEmpty())
            ++j;
        // The two rows go above the row before the next task, which keeps the line's own
        // closing row under the words; a line whose next task follows it directly gets them
        // right under it.
        const int at = std::max(r + 1, j - 1);
        pairs.push_back({at, 1, label(r) + WordsOfRow(r)});
        r = at;
    }
    open(pairs);
    pairs.clear();
    for (int r = 3; r <= state_.ReportRowCount;) {
        const bool folded = report.TextSRC(1, r, kWordsMarkColumn) == QStringLiteral("ABC");
        if (!folded && !report.TextSRC(1, r, 2).startsWith(QStringLiteral("Sous total poste :"))) {
            ++r;
            continue;
        }
        report.SetTextSRC(1, r, kWordsMarkColumn, QString());
        pairs.push_back({r + 1, 1, label(r) + WordsOfRow(r)});
        r += 1;
    }
    open(pairs);
}
