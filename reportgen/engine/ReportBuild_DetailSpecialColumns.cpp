// The special columns on the build-up rows under the bill rows: the new rows of a task take the
// bill row's cells, each detail row and each condensed group its figures, the task's sub-total
// the sum of its detail, and the chapter rows the totals carried up the task tree.
#include "reportgen/engine/ReportBuild.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/DetailSpecialColumns.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace DetailSpecialColumns {

namespace {

// Turns each special column's text into a definition, and fills columns 10 to 50 of the report
// with unit values, group sums and formulas. ReportBuild::ExpandMinuteDetails drives it task by
// task: the new rows are prepared first, then detail lines and groups are written over them, then
// the sub-total formula. Once its walk is over, a single pass carries the sub-totals up the
// chapter levels. That pass keeps its sums in state_.SpecialTotals and a mark in column 252, so a
// later call resumes where the last one stopped.
double Rate(const std::array<double, 100>& rates, double index) {
    const int i = int(index);
    return i >= 0 && i < 100 ? rates[size_t(i)] : 0.0;
}

// The supply price of one unit without a quantity: its price, negotiated, in the base currency,
// less its discount.
double NetUnitSupply(const SpecialLineFigures& l) {
    double v = l.pricePerUnit;
    // A coefficient of 0 means none was given: multiplying by it would wipe out the price.
    if (l.coeffOnPrice != 0)
        v *= l.coeffOnPrice;
    // An index outside 0 to 99 gives a rate of 0, and so a price of 0. Unlike UnitCost of the
    // detail rows, currency 0 also goes through the table here, and nothing is rounded.
    v *= Rate(HandOver.CurrencyRates, l.localDouble);
    // priceOff is a percentage: 100 with a coefficient of 0.9, a rate of 1 and 10 off gives 90,
    // then 81.
    return v - l.priceOff / 100 * v;
}

// Time of one unit rebuilt from its components, for a line without a quantity. A coefficient of 0
// counts as none, and a time kind outside the table gives 0 hours, hence no labour cost either.
double UnitHours(const SpecialLineFigures& l) {
    double h = l.timePerUnit;
    if (l.coeffOnTime != 0)
        h *= l.coeffOnTime;
    return h * Rate(HandOver.HourlyRateUnitsPerHour, l.timeKind);
}

double UnitLabour(const SpecialLineFigures& l) {
    return UnitHours(l) * Rate(HandOver.HourlyRatesInBase, l.timeKind);
}

} // namespace

// Reads the text by position: characters 0-1 the family, 2 a dash or not, 3-4 the figure, and from
// 8 on the listed kinds, two characters each; 5 to 7 are not read. "MO-HR   0312" gives labour
// hours, divided by the group's quantity, for kinds 3 and 12. Unknown codes fall back to Other and
// Cost, a pair that is no number is skipped, and a single last character is ignored.
Definition::Definition(const QString& text) {
    const QStringView code(text);
    const QStringView familyCode = code.left(2);
    family = familyCode == u"FO" ? Family::Supply : familyCode == u"MO" ? Family::Labour : Family::Other;
    const QStringView figureCode = code.mid(3, 2);
    figure = figureCode == u"PF"   ? Figure::Forced
             : figureCode == u"QT" ? Figure::Quantity
             : figureCode == u"PV" ? Figure::Selling
             : figureCode == u"HR" ? Figure::Hours
                                   : Figure::Cost;
    dividesByGroupQuantity = code.mid(2, 1) == u"-";
    for (qsizetype i = 8; i + 2 <= code.size(); i += 2) {
        bool number = false;
        const int item = code.mid(i, 2).toInt(&number);
        if (number)
            items.push_back(item);
        // One bit per kind, so that Matches needs no search: 70 sets bit 6 of the second word. A
        // pair such as "-1" parses as a negative number and is kept in items alone.
        if (number && item >= 0 && item < 128)
            listed[size_t(item / 64)] |= uint64_t(1) << (item % 64);
    }
}

// The family decides which field of the line is compared with the listed kinds: supply kind, time
// kind, or localDouble for the others.
bool Matches(const Definition& d, const SpecialLineFigures& line) {
    const double kind = d.family == Definition::Family::Supply   ? line.supplyKind
                        : d.family == Definition::Family::Labour ? line.timeKind
                                                                 : line.localDouble;
    if (kind >= 0 && kind < 128) {
        const int k = int(kind);
        // The kind is a double: 3.5 truncates to 3 but must not match a listed 3.
        return k == kind && (d.listed[size_t(k / 64)] >> (k % 64) & 1) != 0;
    }
    return std::any_of(d.items.begin(), d.items.end(), [&](int item) { return item == kind; });
}

// Gives the figure for one unit of the line. With a quantity it is the line's total divided by it:
// a supply of 120 for 4 units at a coefficient of 1.5 sells at 45. Without one, supply and labour
// are rebuilt from their unit components, and the other lines give 0.
double UnitValue(const Definition& d, const SpecialLineFigures& l) {
    using Figure = Definition::Figure;
    const bool selling = d.figure == Figure::Selling;
    const double q = l.quantity;
    // -1 in freeDouble2 is a marker, not a price, and shows as 0, as in column 8 of the detail
    // rows.
    if (d.figure == Figure::Forced)
        return l.freeDouble2 == -1 ? 0 : l.freeDouble2;
    if (d.figure == Figure::Quantity)
        return q;
    if (d.family == Definition::Family::Supply) {
        if (q != 0)
            return selling ? l.kspForSupply * l.totalSupply / q : l.totalSupply / q;
        if (l.pricePerUnit == 0)
            return 0;
        return selling ? l.kspForSupply * NetUnitSupply(l) : NetUnitSupply(l);
    }
    if (d.family == Definition::Family::Labour) {
        if (q != 0) {
            // Hours exist for labour only; in the other families this figure falls through to the
            // cost.
            if (d.figure == Figure::Hours)
                return l.totalTime / q;
            return selling ? l.kspForTime * l.totalAmountForTime / q : l.totalAmountForTime / q;
        }
        if (l.timePerUnit == 0)
            return 0;
        if (d.figure == Figure::Hours)
            return UnitHours(l);
        return selling ? l.kspForTime * UnitLabour(l) : UnitLabour(l);
    }
    if (q == 0)
        return 0;
    return selling ? l.lineSellingPrice / q : l.totalCost / q;
}

// Gives the whole line's figure, not a unit's, so that lines of different quantities can be added
// up; the group's writer divides the sum afterwards if the definition asks for it.
double GroupAddend(const Definition& d, const SpecialLineFigures& l) {
    using Figure = Definition::Figure;
    const bool selling = d.figure == Figure::Selling;
    if (d.figure == Figure::Forced) {
        // Only a positive amount counts: the marker -1 on a quantity of 3 gives -3 and adds 0.
        const double forced = l.quantity * l.freeDouble2;
        return forced > 0 ? forced : 0;
    }
    if (d.figure == Figure::Quantity)
        return l.quantity;
    if (d.family == Definition::Family::Supply)
        return selling ? l.kspForSupply * l.totalSupply : l.totalSupply;
    if (d.family == Definition::Family::Labour) {
        if (d.figure == Figure::Hours)
            return l.totalTime;
        return selling ? l.kspForTime * l.totalAmountForTime : l.totalAmountForTime;
    }
    return selling ? l.lineSellingPrice : l.totalCost;
}

bool DividesByGroupQuantity(const Definition& d) {
    return d.dividesByGroupQuantity;
}

} // namespace DetailSpecialColumns

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Written in column 252 of the last row totalled, and searched for there by the next pass.
const QString kLastRowMark = QStringLiteral("THELASTROW");

// The definition of a column 10 to 50 taken apart, again only when its text changed: the detail
// reads it for every line. The kept copy holds the characters of the text it was made from, which
// cannot change while it holds them: a text at the same characters is equal without comparing.
const DetailSpecialColumns::Definition& DefinitionOf(int column, const QString& text) {
    struct Parsed {
        QString text;
        std::optional<DetailSpecialColumns::Definition> definition;
    };
    // One slot per column number, hence 51 for columns up to 50. The reference handed out stays
    // good until the same column is asked for with a different text, which rebuilds the slot in
    // place.
    static std::array<Parsed, 51> parsed;
    Parsed& p = parsed[size_t(column)];
    if (p.definition && p.text.constData() == text.constData() && p.text.size() == text.size())
        return *p.definition;
    if (!p.definition || p.text != text)
        p.definition.emplace(text);
    // Taken even when the texts were equal but stored apart: the next call with this text then
    // passes the quick test above.
    p.text = text;
    return *p.definition;
}

} // namespace

// The caller owns the flag: ExpandMinuteDetails passes the same one for lines and groups, so a
// call shows the message once however many cells fail.
void ReportBuild::ShowDetailSpecialColumnsError(bool& shown) {
    if (shown)
        return;
    shown = true;
    ui::MsgBox(
        T(QStringLiteral("Erreur rencontrée au remplissage des colonnes spécifiques.")) +
            QStringLiteral("\r\r") +
            T(QStringLiteral("Vérifiez, redéfinissez vos colonnes et réindexez éventuellement le devis.")),
        ui::vbCritical, T(QStringLiteral("PROBLEME SUR LES COLONNES SPECIFIQUES")));
}

// Must run before any value is written to the new rows, as the copy overwrites them from column 10
// on. The range takes in the empty row above the detail and the sub-total row below it.
void ReportBuild::PrepareDetailSpecialColumns(int billRow, int firstRow, int lastRow) {
    if (!state_.SpecialColumnsShown || state_.LastSpecialColumn < 10)
        return;
    sheet::Workbook& report = *state_.Book[1];
    // Zeroed before the copy, so that the new rows start from 0 and not from the bill row's
    // figure. WriteDetailSpecialValues relies on it: it leaves the columns a line does not match
    // untouched.
    for (int c = 10; c <= 50; ++c)
        if (!state_.SpecialColumnSpecs[size_t(c)].isEmpty())
            report.SetNumberSRC(1, billRow, c, 0);
    // Each new row carries the bill row's cells, its formulas following the row.
    report.Ranges().CopyCells(1, sheet::Range{firstRow, 10, lastRow, state_.LastSpecialColumn}, report, 1,
                              sheet::Range{billRow, 10, billRow, state_.LastSpecialColumn},
                              sheet::CopyKind::All);
}

void ReportBuild::WriteDetailSpecialValues(int row, const SpecialLineFigures& line, bool& errorShown) {
    if (!state_.SpecialKindColumnsFound)
        return;
    sheet::Workbook& report = *state_.Book[1];
    for (int c = 10; c <= 50; ++c) {
        const QString& text = state_.SpecialColumnSpecs[size_t(c)];
        if (text.isEmpty())
            continue;
        const DetailSpecialColumns::Definition& definition = DefinitionOf(c, text);
        if (!DetailSpecialColumns::Matches(definition, line))
            continue;
        // Caught cell by cell: a column that fails does not keep the following ones from being
        // filled.
        try {
            report.SetNumberSRC(1, row, c, DetailSpecialColumns::UnitValue(definition, line));
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "detail special columns: row" << row << "column" << c << e.what();
            ShowDetailSpecialColumnsError(errorShown);
        }
    }
}

// Runs after WriteDetailSpecialValues on the same row and replaces what the head line alone put
// there. Every defined column is written, with 0 when no line of the group matches.
void ReportBuild::WriteGroupSpecialValues(int row, const std::vector<SpecialLineFigures>& group,
                                          bool& errorShown) {
    if (!state_.SpecialKindColumnsFound || group.empty())
        return;
    sheet::Workbook& report = *state_.Book[1];
    for (int c = 10; c <= 50; ++c) {
        const QString& text = state_.SpecialColumnSpecs[size_t(c)];
        if (text.isEmpty())
            continue;
        const DetailSpecialColumns::Definition& definition = DefinitionOf(c, text);
        double sum = 0;
        for (const SpecialLineFigures& line : group)
            if (DetailSpecialColumns::Matches(definition, line))
                sum += DetailSpecialColumns::GroupAddend(definition, line);
        // The first line heads the group and its quantity is the group's: totals of 60 and 40
        // under a head quantity of 5 give 20. A head quantity of 0 leaves the sum undivided.
        const double head = group.front().quantity;
        if (DetailSpecialColumns::DividesByGroupQuantity(definition) && head != 0)
            sum /= head;
        try {
            report.SetNumberSRC(1, row, c, sum);
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "detail special columns: group row" << row << "column" << c << e.what();
            ShowDetailSpecialColumnsError(errorShown);
        }
    }
}

// The sum starts at the empty row, so the range stays valid for a task without lines, where
// emptyRow and lastDetailRow are the same. Column D holds the task's quantity, copied there from
// the bill row.
void ReportBuild::WriteSubTotalSpecialFormulas(int emptyRow, int lastDetailRow, int subTotalRow) {
    if (!state_.SpecialColumnsShown)
        return;
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& t = *state_.Book[2];
    for (int c = 10; c <= state_.LastSpecialColumn; ++c) {
        if (!AsksForTotals(t, c)) {
            // Blanked because PrepareDetailSpecialColumns copied the bill row's cell here too.
            report.SetTextSRC(1, subTotalRow, c, QString());
            continue;
        }
        // The formula's text made in one buffer: it is written for every task.
        const QByteArray x = Wendrix::GetColumnLetters(c).toLatin1();
        // The text must fit: snprintf returns the full length even when it cuts, and that length
        // is used to read the buffer. A long case, SUM(AX65530:AX65535)*D65536, takes 27
        // characters.
        char text[64];
        const int size = std::snprintf(text, sizeof text, "SUM(%s%d:%s%d)*D%d", x.constData(), emptyRow,
                                       x.constData(), lastDetailRow, subTotalRow);
        report.SetFormulaSRC(1, subTotalRow, c, QString::fromLatin1(text, size));
    }
}

// Expects the sub-total formulas to be in place. ExpandMinuteDetails keeps automatic recalculation
// off until after this pass, so without the explicit recalculation the formulas could be read
// before they have a value.
void ReportBuild::TotalDetailSpecialColumns() {
    if (!state_.SpecialColumnsShown)
        return;
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& t = *state_.Book[2];
    SpecialChapterTotals& totals = state_.SpecialTotals;
    const int last = report.LastDataRow(1);
    int from = 1;
    // Not 0 means an earlier call left its mark. The mark is looked up in the cells, not taken
    // from this number, since rows inserted since then may have moved it.
    if (totals.SpecialTotalsLastRow != 0) {
        int marker = 0;
        for (int r = last; r >= 1 && marker == 0; --r)
            if (report.TextSRC(1, r, 252) == kLastRowMark)
                marker = r;
        if (marker > 0) {
            report.Ranges().ClearCells(1, sheet::Range::Cell(marker, 252), sheet::ClearKind::Contents);
            from = marker + 1;
        } else if (!state_.SpecialTotalsErrorShown) {
            state_.SpecialTotalsErrorShown = true;
            ui::MsgBox(T(QStringLiteral("Erreur de calcul des totaux dans les colonnes spéciales !")),
                       ui::vbCritical, T(QStringLiteral("Erreur")));
        }
    }
    // Rows to total only come with the first call of a pagination, or when the detail laid rows
    // below the last row the pass reached: the columns are looked up then.
    std::vector<int> columns;
    if (from <= last)
        for (int c = 10; c <= 50; ++c)
            if (AsksForTotals(t, c))
                columns.push_back(c);
    // The sub-totals' formulas are read as values: the rows to total are recalculated first, once
    // per pagination in practice, as the pass goes on from the last row afterwards.
    if (!columns.empty())
        report.Calc().Recalc();
    if (!columns.empty())
        for (int r = from; r <= last; ++r) {
            // Column 254 holds the row's level in the task tree. Where a sub-total row is laid,
            // the level moves to it and the bill row gets 0, so the task is counted once.
            const int lv = int(std::lround(report.NumberSRC(1, r, 254)));
            if (lv < 1 || lv > 8)
                continue;
            for (int c : columns) {
                auto& sums = totals.SpecialLevelTotals[size_t(c - 10)];
                int32_t& previous = totals.SpecialLastLevel[size_t(c - 10)];
                // A level lower than the previous row's closes the rows before it. Two level 3
                // rows of 100 and 50, then a level 2 row of quantity 2, write 300 there; a level 1
                // row after it takes 300 without multiplying.
                if (lv < previous) {
                    const double v =
                        lv >= 2 ? sums[size_t(lv + 1)] * report.NumberSRC(1, r, 4) : sums[size_t(lv + 1)];
                    report.SetNumberSRC(1, r, c, v);
                    // Emptied so that the next chapter of this level starts its own sum.
                    sums[size_t(lv + 1)] = 0;
                }
                previous = lv;
                // Read back after the write above, so that a chapter row passes its fresh total on
                // to its own level.
                sums[size_t(lv)] += report.NumberSRC(1, r, c);
            }
        }
    if (last >= 1) {
        // Sits in the cell so that it follows its row when rows are inserted; the number kept
        // beside it only tells the next call to look for it.
        report.SetTextSRC(1, last, 252, kLastRowMark);
        totals.SpecialTotalsLastRow = last;
    }
}
