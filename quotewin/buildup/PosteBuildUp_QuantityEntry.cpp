// A quantity typed into the build-up sheet drives other lines: the lines folded under a carrier row
// share its quantity, and the following lines of a print group follow their first line's quantity
// in proportion. The new quantities are worked out from the stored ones at full precision; the
// ratio codes are still written into the lines, for the files that read them. A write the
// database refuses takes the whole entry back.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/EntryRules.h"
#include "quotewin/buildup/LineAttributes.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace BuildUpFields;

// How far below their first line a group's lines and a carrier's folded lines are looked for.
constexpr int kGroupReach = 100;
constexpr int kFoldedReach = 101;
constexpr double kRatioBase = 12345.986;

// The ratio code of a group's line: its quantity over the first line's before the change (the
// quantity itself when that was 0), offset, with three decimals and ".", at most ten characters.
QString GroupRatioCode(double quantity, double firstBefore) {
    const double ratio = firstBefore == 0 ? quantity : quantity / firstBefore;
    return basic::Format(kRatioBase + ratio, QStringLiteral("0.000")).replace(QLatin1Char(','), QLatin1Char('.')).left(10);
}

// Whether a stored code is one: not blank and a number.
bool IsRatioCode(const QString& code) {
    QString t = basic::Trim(code);
    if (t.isEmpty())
        return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v);
}

// A write the database refused while the entry ran: it is taken back whole.
struct EntryTakenBack {};

} // namespace

bool PosteBuildUpPricing::StoreQuantityEntry(QString& text, bool& groupAdjusted) {
    sheet::Workbook& book = buildUp_.Book();
    const bool nomenclature = InNomenclature(window_);
    if (buildUp_.Line().EvaluateCellFormula(text) == 0) {
        text = buildUp_.Line().TextBeforeEdit;
        return false;
    }
    double v = 0;
    basic::TryParseNumber(basic::Trim(text), v);
    if (v > kLargestTyped || v < kLowestTyped) {
        Warn(T("Quantité erronée !"));
        text = buildUp_.Line().TextBeforeEdit;
        return false;
    }
    const auto groupMark = [&] {
        QVariant stored;
        LogFailureOf("build-up: the line's attributes",
                     [&] { stored = buildUp_.TableRecordset->Fields(FreeField).Value(); });
        return LineAttributes::GroupMark(LineAttributes::Read(stored));
    };
    // The first line of a group shown as one row cannot be set to 0.
    if (buildUp_.TheRowsAreShownGrouped && !nomenclature && Wendrix::RoundValue(v, 3) == 0 &&
        groupMark() == LineAttributes::FirstOfGroup)
        v = 1;
    double before = 0;
    LogFailureOf("build-up: the line's quantity before the entry",
                 [&] { before = NumberOf(buildUp_.TableRecordset->Fields(Quantity)); });
    const int16_t decimals = GetNbDecRoundedQtyInMinutes();
    const double q = Wendrix::RoundValue(v, decimals);
    text = NumberText(q);

    const int quantityCol = buildUp_.GetTheColFromField(Quantity);
    // The quantity into a line's record and its row; a refusal takes the entry back.
    const auto write = [&](int32_t line, int row, double quantity) {
        buildUp_.Line().EditedLineNumber = line;
        QString value = NumberText(quantity);
        if (!buildUp_.Line().WriteMinuteFieldValue(Quantity, value))
            throw EntryTakenBack{};
        if (quantityCol > 0)
            LogFailureOf("build-up: a quantity cell", [&] { book.SetNumberSRC(1, row, quantityCol, quantity); });
    };
    const auto price = [&](int row) {
        buildUp_.Line().EditedRow = row;
        buildUp_.Line().ReadMinuteLineValues();
        RecalcMinuteLine(true);
    };

    const int32_t L = buildUp_.Line().EditedLineNumber;
    const int R0 = buildUp_.Line().EditedRow;
    BillArithmetic::Transaction entry(window_.MyWorkspace());
    {
        QString value = text;
        if (!buildUp_.Line().WriteMinuteFieldValue(Quantity, value)) {
            text = buildUp_.Line().TextBeforeEdit;
            return false;
        }
    }
    const auto contextBack = qScopeGuard([&] {
        buildUp_.Line().EditedLineNumber = L;
        buildUp_.Line().EditedRow = R0;
    });
    try {
        // The totals of a long task are recomputed once, after the line, its folded lines and its
        // group have all been written, rather than after each.
        std::optional<RecalcHeld> held(std::in_place, book);
        const TablesHeld tables(*this);
        if (quantityCol > 0)
            LogFailureOf("build-up: the edited cell", [&] { book.SetNumberSRC(1, R0, quantityCol, q); });
        // A quantity typed into a line is its own: its ratio in a group goes.
        LogFailureOf("build-up: the line's group ratio", [&] {
            buildUp_.TableRecordset->Edit();
            buildUp_.TableRecordset->Fields(EncodingFreeTextField) = QString();
            buildUp_.TableRecordset->Update();
        });
        RecalcMinuteLine(true);
        if (buildUp_.Line().LineWasRestored)
            text = buildUp_.Line().TextBeforeEdit;
        const QChar mark = groupMark();

        if (state_.ThereAreRowInColsShown && !nomenclature) {
            // The lines folded under a carrier share its quantity.
            if (book.TextSRC(1, R0, buildUp_.TheMarkerCol) == QLatin1String("C")) {
                const QString bookmark = buildUp_.TableRecordset->Bookmark();
                const double carried = quantityCol > 0 ? book.NumberSRC(1, R0, quantityCol) : q;
                for (int i = 1; i <= kFoldedReach &&
                                book.TextSRC(1, R0 + i, buildUp_.TheMarkerCol) == QLatin1String("H");
                     ++i) {
                    write(L + i, R0 + i, carried);
                    price(R0 + i);
                }
                buildUp_.Line().EditedLineNumber = L;
                buildUp_.Line().EditedRow = R0;
                LogFailureOf("build-up: the carrier's record",
                             [&] { buildUp_.TableRecordset->SetBookmark(bookmark); });
            }
            RefreshCarrierTotals();
        }

        if (mark == LineAttributes::FirstOfGroup && !nomenclature) {
            const bool grouped = buildUp_.TheRowsAreShownGrouped;
            if (grouped ||
                ui::MsgBox(T("Voulez vous affecter l'ajustement de quantité à toutes les lignes du groupe ?"),
                           ui::vbYesNo | ui::vbQuestion, QString()) == ui::vbYes) {
                groupAdjusted = true;
                db::Recordset& rs = *buildUp_.TableRecordset;
                const QString bookmark = rs.Bookmark();
                const QString& task = buildUp_.Line().EditedTaskIndex;
                const auto shownLine = [&](int row) {
                    if (grouped)
                        return true;
                    if (!buildUp_.ShowAllLinesDebug)
                        return book.Layout().IsRowVisible(row);
                    return book.Display().RowHeadingText(row) != QLatin1String("H");
                };
                const auto lineRow = [&](int i) {
                    return !book.TextSRC(1, R0 + i, PosteBuildUp::TaskKeyColumn).isEmpty();
                };
                const auto inGroup = [&] {
                    return LineAttributes::GroupMark(LineAttributes::Read(rs.Fields(FreeField).Value())) ==
                           LineAttributes::InGroup;
                };
                // The quantities of the group's lines before the change, and their ratio codes.
                std::vector<double> stored(kGroupReach + 1, 0);
                for (int i = 1; i <= kGroupReach && lineRow(i); ++i) {
                    if (!shownLine(R0 + i))
                        continue;
                    rs.Seek(QStringLiteral("="), task, L + i);
                    if (rs.NoMatch() || !inGroup())
                        break;
                    stored[size_t(i)] = NumberOf(rs.Fields(Quantity));
                    LogFailureOf("build-up: a group line's ratio code", [&] {
                        rs.Edit();
                        rs.Fields(EncodingFreeTextField) = GroupRatioCode(stored[size_t(i)], before);
                        rs.Update();
                    });
                }
                // The new quantities: each line's in proportion, a folded line its carrier's.
                double working = q;
                bool stopped = false;
                for (int i = 1; i <= kGroupReach && lineRow(i); ++i) {
                    rs.Seek(QStringLiteral("="), task, L + i);
                    if (rs.NoMatch() || !inGroup())
                        break;
                    if (shownLine(R0 + i) && !stopped) {
                        if (IsRatioCode(TextOf(rs.Fields(EncodingFreeTextField)))) {
                            const double member = stored[size_t(i)];
                            working = Wendrix::RoundValue(before == 0 ? member * q : member * q / before, decimals);
                        } else {
                            Warn(T("Les quantités du détail n'ont pas pu être modifiées. Vérifiez SVP !"));
                            stopped = true;
                        }
                    }
                    if (stopped)
                        continue;
                    write(L + i, R0 + i, working);
                    buildUp_.Line().EditedRow = R0 + i;
                    buildUp_.Line().ReadMinuteLineValues();
                    if (!grouped)
                        RecalcMinuteLine(true);
                }
                buildUp_.Line().EditedLineNumber = L;
                buildUp_.Line().EditedRow = R0;
                LogFailureOf("build-up: the edited line's record", [&] { rs.SetBookmark(bookmark); });
                held.reset();
                if (grouped) {
                    // The whole sheet priced once, outside the entry's own savepoint.
                    entry.Commit();
                    buildUp_.MinuteRecalcTask();
                }
            }
        }
        held.reset();
        entry.Commit();
    } catch (const EntryTakenBack&) {
        // The database refused a write (and said so): nothing of the entry stays, and the sheet is
        // laid again from the lines as they were.
        entry.Rollback();
        text = buildUp_.Line().TextBeforeEdit;
        buildUp_.Line().EditedLineNumber = L;
        buildUp_.Line().EditedRow = R0;
        buildUp_.MinuteRecalcTask();
        window_.GiveFocusTOActiveControl();
        return false;
    }
    window_.GiveFocusTOActiveControl();
    return true;
}
