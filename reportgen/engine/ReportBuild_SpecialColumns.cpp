// The special columns 10 to 50 of the bill report: the formulas the template defines copied down
// the report, the formats of the standard and special columns, the values of the data and formula
// columns, and the totals carried up the task tree of "Bordereau sans minutes".
#include "reportgen/engine/ReportBuild.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <cmath>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

} // namespace

// Asked of every column at every task: the text is compared where it stands, without a trimmed copy.
bool ReportBuild::IsFormulaColumn(const sheet::Workbook& t, int c) {
    // The kind of a column stands in row 2 of the template's first sheet; blanks around it are
    // ignored, but a lower-case spelling does not match.
    const QString text = t.TextSRC(1, 2, c);
    return QStringView(text).trimmed() == QLatin1String("FORMULE");
}

// A 16-character index is read as eight two-digit groups, and the level is the number of groups
// before the first "00": "0102000000000000" gives 2, "0000000000000000" gives 0, and an index with
// no empty group gives 8. An index of another length goes to the general routine.
int ReportBuild::IndexLevel(const QString& index) {
    if (index.size() != 16)
        return Wendrix::GetIndexLevel(index);
    for (int group = 1; group <= 8; ++group)
        if (index[2 * group - 2] == QLatin1Char('0') && index[2 * group - 1] == QLatin1Char('0'))
            return group - 1;
    return 8;
}

bool ReportBuild::AsksForTotals(const sheet::Workbook& t, int c) {
    const QString text = t.TextSRC(1, 5, c);
    return QStringView(text).trimmed() == QLatin1String("Totaux OUI");
}

// Formulas are copied first, then the formats, then the data columns are filled, and the formula
// columns come last, after a recalculation. `closingDone` comes back true when the last shown
// column is a formula column, whose filling was then called with the closing flag; in every other
// case it stays false.
void ReportBuild::LaySpecialColumns(bool& closingDone) {
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& t = *state_.Book[2];
    closingDone = false;
    state_.SpecialColumnsShown = false;
    state_.LastSpecialColumn = 0;
    t.SetSheet(1);
    int last = report.LastDataRow(1);
    // What the formula columns read changes step after step below (their copies, the data columns'
    // values, their rounding): they are evaluated by the two whole recalculations the steps call
    // for, not again after each step.
    const auto recalcHeld = report.Calc().DeferRecalc();
    // The flag in the state keeps this to one message, however many columns or recalculations
    // fail.
    const auto formulaError = [&] {
        if (state_.SpecialColumnsWarningShown)
            return;
        state_.SpecialColumnsWarningShown = true;
        ui::MsgBox(
            T(QStringLiteral("Une erreur de formule dans les colonnes spécifiques a été rencontrée !")) +
                QStringLiteral("\r\r") +
                T(QStringLiteral(
                    "La formulation est impérativement en anglais. Exemple : ROUND(A3*3.675,2). Le "
                    "séparateur de listes est toujours une virgule, le séparateur décimal est "
                    "toujours un point.")),
            ui::vbCritical, T(QStringLiteral("Erreur dans une formule")));
    };
    // A recalculation that fails leaves the engine's error values on the rows whose formula it
    // could not evaluate; the build goes on.
    const auto recalc = [&] {
        try {
            report.Calc().Recalc();
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "special columns: recalculation" << e.what();
            formulaError();
        }
    };
    // A column of 50 twips or less counts as not shown, like a hidden one; one whose layout cannot
    // be read counts as shown, so that a failure does not drop it.
    const auto shown = [&](int c) {
        try {
            return !t.Layout().ColHidden(c, 1) && t.Layout().ColWidthTwips(c, 1) > 50;
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "special columns: whether column" << c << "is shown" << e.what();
            formulaError();
            return true;
        }
    };
    for (int c = 10; c <= 50; ++c) {
        if (IsFormulaColumn(t, c)) {
            const QString s = t.TextSRC(1, 3, c);
            // The first character after trimming is dropped, so "= A3*2" is set as "A3*2".
            const QString formula = s.trimmed().mid(1).trimmed();
            try {
                t.SetFormulaSRC(1, 3, c, formula);
                // The source is row 3 of the template, so relative references shift from there: A3
                // becomes A7 on row 7 of the report.
                report.Ranges().CopyCells(1, sheet::Range{1, c, std::max(1, last), c}, t, 1,
                                          sheet::Range::Cell(3, c), sheet::CopyKind::All);
                // The template cell shows the formula as typed; the copies moved with each row.
                t.SetTextSRC(1, 3, c, s);
            } catch (const basic::Error& e) {
                qCDebug(lcReportgen) << "special columns: formula of column" << c << e.what();
                // The typed text goes back after a failure too, or the template could be left
                // holding a formula in its place.
                t.SetTextSRC(1, 3, c, s);
                formulaError();
            }
        }
        // The columns are walked upwards, so the last one kept is the rightmost shown; hidden
        // columns may lie before it.
        if (shown(c)) {
            state_.SpecialColumnsShown = true;
            state_.LastSpecialColumn = c;
        }
    }
    report.Ranges().CopyCells(1, sheet::Range{1, 5, std::max(1, last), 6}, report, 1,
                              sheet::Range{1, 8, std::max(1, last), 8}, sheet::CopyKind::Formats);
    FillSpecialColumns();
    // With no special column shown the report ends at column 9, after the formats of columns 5 and
    // 6 have been set.
    if (!state_.SpecialColumnsShown) {
        state_.LastColumn = 9;
        report.SetMaxCol(9, 1);
        return;
    }
    if (state_.QuotationHasOptions && state_.WPRRecordset)
        state_.WPRRecordset->SetIndex(QStringLiteral("MasterIndex"));
    last = std::max(1, report.LastDataRow(1));
    // The rightmost column takes the look of column 9 before column 9 itself is overwritten with
    // that of column 8. With 14 as the last column, 14 takes the format of 9, then 9 to 13 take
    // that of 8; the reverse order would lose column 9's format.
    report.Ranges().CopyCells(1, sheet::Range{1, state_.LastSpecialColumn, last, state_.LastSpecialColumn},
                              report, 1, sheet::Range{1, 9, last, 9}, sheet::CopyKind::Formats);
    if (state_.LastSpecialColumn > 10)
        report.Ranges().CopyCells(1, sheet::Range{1, 9, last, state_.LastSpecialColumn - 1}, report, 1,
                                  sheet::Range{1, 8, last, 8}, sheet::CopyKind::Formats);
    for (int c = 10; c <= state_.LastSpecialColumn; ++c) {
        window_.SetStatusText(T(QStringLiteral("Traitement de la colonne spéciale ")) +
                              Wendrix::GetColumnLetters(c));
        if (t.Layout().ColHidden(c, 1))
            continue;
        // Row 4 of the template is the format sample of its column; a text there starting with
        // "cf" leaves the column the format just copied from column 8 or 9.
        if (!t.TextSRC(1, 4, c).startsWith(QLatin1String("cf"))) {
            const sheet::CellFormat sample = t.Formats().FormatSRC(1, 4, c);
            const QString format = t.Formats().NumberFormatSRC(1, 4, c);
            report.Selections().SetSelection(1, c, last, c, 1);
            report.Formats().SetAlignment(sample.alignment.horizontal, sample.alignment.wrap,
                                          sample.alignment.vertical, sample.alignment.orientation);
            try {
                report.Formats().SetNumberFormat(format);
            } catch (const basic::Error&) {
            }
        }
        // Data columns are filled before the recalculation because formulas may read them.
        if (!IsFormulaColumn(t, c))
            FillSpecialColumnValues(state_.ReportRowCount, false, c, true);
    }
    recalc();
    for (int c = 10; c <= state_.LastSpecialColumn; ++c)
        if (!t.Layout().ColHidden(c, 1) && IsFormulaColumn(t, c)) {
            const bool closing = c == state_.LastSpecialColumn;
            FillSpecialColumnValues(state_.ReportRowCount, closing, c, true);
            closingDone = closingDone || closing;
        }
    recalc();
    state_.LastColumn = state_.LastSpecialColumn;
    report.SetMaxCol(state_.LastSpecialColumn, 1);
    window_.SetStatusText(T(QStringLiteral("Pagination en cours...")));
}

// Totals run from the bottom of the tree upwards, so a parent's row must follow those of its
// children. Column 254 gives the depth of a row, 1 to 8, and `sums` gathers the values by depth.
void ReportBuild::TotalSpecialColumns() {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& t = *state_.Book[2];
    if (state_.SpecialColumnsShown)
        for (int c = 10; c <= 50; ++c) {
            if (!AsksForTotals(t, c))
                continue;
            std::array<double, 10> sums{};
            int previous = 0;
            for (int l = 1; l <= state_.ReportRowCount; ++l) {
                const int d = int(std::lround(report.NumberSRC(1, l, 254)));
                // A row without a depth is passed over and leaves `previous` as it was, so it does
                // not break a run of children.
                if (d < 1 || d > 8)
                    continue;
                // A smaller depth than the row before means the children are complete. Rows of
                // depth 3 holding 10 and 5, then a row of depth 2 with quantity 2 in column 4,
                // give that row 15 * 2 = 30; a row of depth 1 takes its sum without a quantity.
                if (d < previous) {
                    const double v =
                        d == 1 ? sums[size_t(d + 1)] : sums[size_t(d + 1)] * report.NumberSRC(1, l, 4);
                    report.SetNumberSRC(1, l, c, v);
                    // Emptied so that the next branch of this depth starts from zero.
                    sums[size_t(d + 1)] = 0;
                }
                previous = d;
                // Read back after the total is written, so a parent's total counts in turn towards
                // its own parent.
                sums[size_t(d)] += report.NumberSRC(1, l, c);
            }
        }
    // The depths are cleared even when no special column is shown; a second call would find none
    // and total nothing.
    report.Ranges().ClearCells(1, sheet::Range{1, 254, std::max(1, report.MaxRow(1)), 254},
                               sheet::ClearKind::Contents);
}
