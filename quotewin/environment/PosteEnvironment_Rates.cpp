/*
 * Writes the supply kinds, currencies and labour rates typed on the rate sheets into the
 * quotation's database, and keeps the in-memory slot, the pick lists and the minute grid in step
 * with them. A single-line write checks its input, updates the table row, and only then changes
 * the slot and refreshes what depends on it, so a refused write leaves the slot as it was. The
 * labour rates in base currency derive from the currency rates, so a change of master currency
 * rescales the currencies first and then has the labour rates converted again. Writes that touch
 * several rows run inside one workspace transaction.
 */
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "core/RateNames.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <array>
#include <cmath>

namespace {

namespace map = EnvironCellMap;
using quotewin::CloseQuietly;

// For text the user reads. The source strings hold accented French, hence the conversion from
// UTF-8 before the translation is looked up.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
// For table, index, field and option names, which must reach the database unchanged and so don't
// go through the translation.
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

// The slot's arrays have 100 places and the tables number their lines from 1, so loops run from 1
// to 99 and index 0 is left out. That frees 0 to mean "no such line" in CurrencyLineOf.
constexpr int kRows = 99;
const QString kTwoCR = QStringLiteral("\r\r");

// Must pass before a number from a caller is cast to size_t and used as an index: a negative one
// would turn into a huge index.
bool IsTableRow(int32_t number) {
    return number >= 1 && number <= kRows;
}

// The row of a rate table with this number, nullptr when the table lacks it.
db::RecordsetPtr SeekRow(db::Database& d, const char* table, const char* index, int32_t number) {
    // Seek works on the current index of a table-type recordset, so the open mode and SetIndex
    // both have to come before it.
    db::RecordsetPtr rs = d.OpenRecordset(L(table), db::dbOpenTable);
    rs->SetIndex(L(index));
    rs->Seek(QStringLiteral("="), number);
    // A row that is found comes back with its recordset still open and positioned on it, ready for
    // Edit; closing it is then up to the caller.
    if (!rs->NoMatch())
        return rs;
    rs->Close();
    return nullptr;
}

QString MissingRow(int32_t number) {
    return T("La ligne %1 manque à la table du devis.").arg(number);
}

// The first currency line 1 to 99 with this code (case ignored), 0 when none.
int16_t CurrencyLineOf(const QuotationSlot& slot, const QString& code) {
    for (int m = 1; m <= kRows; ++m)
        if (basic::Trim(slot.CurrencyCodes[size_t(m)]).compare(code, Qt::CaseInsensitive) == 0)
            return int16_t(m);
    return 0;
}

// A rate of 0 means no rate, and its inverse is kept at 0 too, so that no infinity reaches the
// table or the sheet. Otherwise 4 gives 0.25.
double Inverse(double rate) {
    return rate == 0 ? 0 : 1 / rate;
}

} // namespace

// Renames one supply kind. The caller learns the outcome through failed: 0 when written, -1 when
// refused, in which case the user has already been told and the slot still has the old name.
void PosteEnvironment::WriteSupplyKind(int16_t& failed, int32_t kind, const QString& label) {
    failed = 0;
    const QString text = basic::Trim(label);
    QuotationSlot* slot = window_.OwnSlot();
    const auto refuse = [&] {
        ui::MsgBox(T("Impossible d'incrire la valeur."), ui::vbExclamation, T("Ecriture impossible"));
        failed = -1;
    };
    if (!slot || !IsTableRow(kind) || !state_.MinuteObjectDatabase) {
        refuse();
        return;
    }
    db::RecordsetPtr rs;
    try {
        rs = SeekRow(*state_.MinuteObjectDatabase, "SupplyKind", "SupplyKindIndex", kind);
        if (!rs) {
            refuse();
            return;
        }
        rs->Edit();
        rs->Fields(L("SupplyKindDescription")) = text;
        rs->Update();
        rs->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "rates: supply kind" << kind << "not written:" << e.what();
        CloseQuietly(rs);
        refuse();
        return;
    }
    // Has to run before the slot takes the new name: the cache then holds the old names, and the
    // refresh below finds the rename by comparing the two.
    CopyKindNamesToCache(0);
    slot->SupplyKindNames[size_t(kind)] = text;
    RefreshSupplyKindList();
}

// Writes a currency's code and rate to its table line, then to the slot. The caller's code comes
// back trimmed but in the case it was typed; the upper-case form is what gets stored. A refusal
// sets failed to -1 and shows the reason.
void PosteEnvironment::WriteCurrency(int32_t line, QString& code, double rate, int16_t& failed) {
    failed = 0;
    code = basic::Trim(code);
    const QString upper = code.toUpper();
    QuotationSlot* slot = window_.OwnSlot();
    const auto refuse = [&](const QString& why) {
        ui::MsgBox(T("Impossible d'incrire les valeurs.") + kTwoCR + why, ui::vbCritical,
                   T("Ecriture impossible"));
        failed = -1;
    };
    if (!slot || !IsTableRow(line) || !state_.MinuteObjectDatabase) {
        refuse(MissingRow(line));
        return;
    }
    db::RecordsetPtr rs;
    try {
        rs = SeekRow(*state_.MinuteObjectDatabase, "CurrencyTable", "CurrencyIndex", line);
        if (!rs) {
            refuse(MissingRow(line));
            return;
        }
        rs->Edit();
        rs->Fields(L("MoneyDescription")) = upper;
        rs->Fields(L("KMoneyVersusBasis")) = rate;
        // Both directions of the rate are stored, so they have to be written together: a rate of
        // 1.25 goes with an inverse of 0.8.
        rs->Fields(L("KBasisVersusMoney")) = Inverse(rate);
        rs->Update();
        rs->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "rates: currency" << line << "not written:" << e.what();
        CloseQuietly(rs);
        refuse(e.Description());
        return;
    }
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    window_.NeedEnvirRefresh = true;
    window_.SetNeedEnvirRefresh(true);
    state_.CalcReallyEverything = true;
    // The slot keeps three characters of the code at most, while the table row received the whole
    // upper-case text.
    slot->CurrencyCodes[size_t(line)] = upper.left(3);
    slot->CurrencyRates[size_t(line)] = rate;
    PosteBuildUp& buildUp = window_.BuildUp();
    buildUp.PickLists().FillPickList(buildUp.PickLists().CurrencyList, slot->CurrencyCodes);
    // The open task is recalculated only while the minutes are on display and MinuteInErrorCalc is
    // already set; this method doesn't set that flag itself.
    if (window_.TheWhereAmIStringValue == QLatin1String("M") && buildUp.MinuteInErrorCalc &&
        !state_.TaskCurrentlyOpen.isEmpty())
        buildUp.MinuteRecalcTask();
    if (state_.BuildUpBook)
        state_.BuildUpBook->SetRepaint(true);
}

// Writes one labour kind: its name, currency, rate and units per hour, plus the rate in base
// worked out from them. An empty currency is replaced by the master currency, and the caller's
// currencyCode shows it even if the write is refused later. rateInBase is assigned only after a
// successful write, so on failure the caller's figure stays.
void PosteEnvironment::WriteLabourRate(int16_t& failed, int32_t kind, const QString& label,
                                       QString& currencyCode, double rate, double hoursPerUnit,
                                       double& rateInBase) {
    // The prices are out of date whatever becomes of the write: the sheet showed the new figure.
    window_.StoreGlobalPVIsWrong(true);
    currencyCode = basic::Trim(currencyCode);
    if (currencyCode.isEmpty())
        currencyCode = basic::Trim(window_.MasterMoney).toUpper();
    const QString invalid = T("Impossible d'incrire la valeur.");
    if (currencyCode.size() != 3) {
        ui::MsgBox(invalid, ui::vbExclamation, T("Mauvaise monnaie"));
        failed = -1;
        return;
    }
    failed = 0;
    QuotationSlot* slot = window_.OwnSlot();
    const auto refuse = [&](const QString& why) {
        ui::MsgBox(T("Impossible d'incrire les valeurs.") + kTwoCR + why, ui::vbCritical,
                   T("Ecriture impossible"));
        failed = -1;
    };
    if (!slot || !IsTableRow(kind) || !state_.MinuteObjectDatabase) {
        refuse(MissingRow(kind));
        return;
    }
    // The table and the slot refer to a currency by its line number, not its code, so the code has
    // to be among the quotation's currencies.
    const int16_t line = CurrencyLineOf(*slot, currencyCode);
    if (line == 0) {
        ui::MsgBox(invalid + kTwoCR +
                       T("La monnaie %1 ne figure pas parmi les monnaies du devis.").arg(currencyCode),
                   ui::vbCritical, T("Monnaie introuvable"));
        failed = -1;
        return;
    }
    // The rate is brought to one hour, then to the base currency: 80 for a unit of 2 hours in a
    // currency worth 1.5 gives 80 / 2 * 1.5 = 60. Zero hours per unit gives 0 instead of a
    // division by zero.
    const double inBase = hoursPerUnit == 0 ? 0 : rate / hoursPerUnit * slot->CurrencyRates[size_t(line)];
    // Very large figures can still overflow to infinity or give a NaN. They are turned away here,
    // before the table row is opened for editing.
    if (!std::isfinite(inBase)) {
        ui::MsgBox(invalid + kTwoCR + basic::Error::DescriptionOf(basic::err::Overflow), ui::vbCritical,
                   T("Prix en ") + basic::Trim(window_.MasterMoney) + T(" incalculable !"));
        failed = -1;
        return;
    }
    const QString name = basic::Trim(label);
    // The table holds the unit and the label in separate fields, while the slot keeps the whole
    // trimmed name.
    const RateNames::RateName split = RateNames::SplitRateName(name);
    db::RecordsetPtr rs;
    try {
        rs = SeekRow(*state_.MinuteObjectDatabase, "HoursRates", "HoursRatesIndex", kind);
        if (!rs) {
            refuse(MissingRow(kind));
            return;
        }
        rs->Edit();
        rs->Fields(L("HoursRatesMoney")) = line;
        rs->Fields(L("UnitPerHour")) = hoursPerUnit;
        rs->Fields(L("HoursRatesValue")) = rate;
        rs->Fields(L("HoursRatesInBasisDouble")) = inBase;
        rs->Fields(L("HoursRatesUnit")) = split.unit;
        rs->Fields(L("HoursRatesDescription")) = split.label;
        rs->Update();
        rs->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "rates: labour kind" << kind << "not written:" << e.what();
        CloseQuietly(rs);
        refuse(e.Description());
        return;
    }
    state_.CalcReallyEverything = true;
    // Taken before the slot's name changes, so that the refresh at the end can tell a renamed kind
    // from one whose figures alone changed.
    CopyKindNamesToCache(-1);
    const size_t at = size_t(kind);
    slot->HourlyRateNames[at] = name;
    slot->HourlyRatesInBase[at] = inBase;
    slot->HourlyRateUnitsPerHour[at] = hoursPerUnit;
    slot->HourlyRateValues[at] = rate;
    slot->HourlyRateCurrencies[at] = line;
    rateInBase = inBase;
    RefreshLabourRateList();
}

// Keeps a copy of the labour names (labour is -1) or the supply names (any other value). There is
// one cache for both kinds, so it must be filled with the same kind of names as the refresh that
// follows will compare.
void PosteEnvironment::CopyKindNamesToCache(int16_t labour) {
    const QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    const std::array<QString, 100>& names = labour == -1 ? slot->HourlyRateNames : slot->SupplyKindNames;
    for (int k = 1; k <= kRows; ++k)
        KindNamesCache[size_t(k)] = names[size_t(k)];
}

namespace {

// Whether a name differs from the one the cache kept of it (case ignored).
bool NamesChanged(const std::array<QString, 100>& names, const std::array<QString, 100>& cache) {
    for (int k = 1; k <= kRows; ++k)
        if (names[size_t(k)].compare(cache[size_t(k)], Qt::CaseInsensitive) != 0)
            return true;
    return false;
}

} // namespace

void PosteEnvironment::RefreshSupplyKindList() {
    RefreshPickList(window_.BuildUp().PickLists().SupplyList, false);
}

// Enables the timer and then refreshes the labour list through the path shared with the supply
// kinds.
void PosteEnvironment::RefreshLabourRateList() {
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    RefreshPickList(window_.BuildUp().PickLists().HoursList, true);
}

// Common end of a rate or kind change: it sets the refresh flags, refills the list, and reloads
// the minute grid if a name changed. The flags are set before the slot is looked at, so they stand
// even when there is no slot.
void PosteEnvironment::RefreshPickList(ui::ListBox*& list, bool labour) {
    QuotationSlot* slot = window_.OwnSlot();
    PosteBuildUp& buildUp = window_.BuildUp();
    buildUp.MinuteInErrorCalc = true;
    window_.NeedEnvirRefresh = true;
    window_.SetNeedEnvirRefresh(true);
    if (!slot)
        return;
    const std::array<QString, 100>& names = labour ? slot->HourlyRateNames : slot->SupplyKindNames;
    buildUp.PickLists().FillPickList(list, names);
    // Reloading the grid is kept for a changed name; a change of figures alone goes straight to
    // the recalculation below.
    if (state_.ThereAreRowInColsShown && NamesChanged(names, KindNamesCache))
        RebindMinuteColumns();
    if (window_.TheWhereAmIStringValue == QLatin1String("M") && !state_.TaskCurrentlyOpen.isEmpty())
        buildUp.MinuteRecalcTask();
    if (state_.BuildUpBook)
        state_.BuildUpBook->SetRepaint(true);
}

// Reloads the minute grid for the task it shows, handing over the active cell, the selected rows
// and the top row so the user's place can be restored.
void PosteEnvironment::RebindMinuteColumns() {
    PosteBuildUp& buildUp = window_.BuildUp();
    if (!state_.BuildUpBook)
        return;
    const sheet::Workbook& book = *state_.BuildUpBook;
    QString task = state_.TaskCurrentlyOpen;
    // The first key found in the sheet's key column decides which task is reloaded; the task
    // recorded as open serves only when that column has no key.
    for (int r = 1, last = book.LastDataRow(); r <= last; ++r) {
        const QString key = basic::Trim(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn));
        if (!key.isEmpty()) {
            task = key;
            break;
        }
    }
    const sheet::SheetView view = book.Display().View();
    // With no selection the active cell stands in for it, so there are always a first and a last
    // row to pass on.
    const sheet::Range selection =
        view.selection.empty() ? sheet::Range::Cell(view.activeRow, view.activeCol) : view.selection.front();
    // Lines marked whole stay marked after the rebind.
    const bool wholeRows = selection.IsWholeRows();
    // Cleared even when no task is found and the method stops just below.
    buildUp.ODBCIsBinded = false;
    if (task.isEmpty())
        return;
    ForMainOnly::ReloadMinuteGrid(window_, view.activeRow, view.activeCol, wholeRows, selection.row1, selection.row2,
                                  task, view.topRow);
}

// Brings the slot, the base column and the table in line with the rates the labour sheet now
// shows. Normally it goes on only if the rate column holds a formula, whose result can move
// without anyone typing in that row; checkAnyway at -1 skips that test and converts every row
// again.
void PosteEnvironment::CheckIfRatesChanged(int16_t checkAnyway) {
    QuotationSlot* slot = window_.OwnSlot();
    sheet::Workbook& book = Book();
    if (!slot || book.NumSheets() < map::LabourSheet)
        return;
    constexpr int s = map::LabourSheet;
    const int first = map::FirstEntryRow + 1;
    bool formulas = false;
    for (int r = first; r <= map::LastEntryRow && !formulas; ++r)
        formulas = book.HasFormulaSRC(s, r, map::LabourRateCol);
    if (!formulas && checkAnyway != -1)
        return;
    const auto R = [](double v) { return Wendrix::RoundValue(v, 4); };
    bool changed = false;
    for (int r = first; r <= map::LastEntryRow; ++r) {
        const size_t k = size_t(r - map::EntryRowOffset);
        const double rate = book.NumberSRC(s, r, map::LabourRateCol);
        // Both sides are rounded the same way, so tiny floating-point differences between the
        // sheet and the slot don't count as a change.
        const bool same = R(rate) == R(slot->HourlyRateValues[k]) &&
                          R(book.NumberSRC(s, r, map::LabourInBaseCol)) == R(slot->HourlyRatesInBase[k]);
        if (same && checkAnyway != -1)
            continue;
        // The conversion below is given only the slot and the line number, so the sheet's rate
        // must be in the slot first.
        slot->HourlyRateValues[k] = rate;
        const double before = slot->HourlyRatesInBase[k];
        try {
            slot->HourlyRatesInBase[k] = ForMainOnly::HourlyRateInBase(*slot, int(k));
        } catch (const basic::Error& e) {
            // Its rate in base stays as it was; the conversion of all the rates names it.
            qCWarning(lcQuotewin) << "rates: labour kind" << k << "not converted:" << e.what();
        }
        // Rewrites the base cell from the slot; after a failed conversion this is the previous
        // figure.
        book.SetNumberSRC(s, r, map::LabourInBaseCol, slot->HourlyRatesInBase[k]);
        // A rate that the currencies moved (a new master currency) is a change as well.
        changed = changed || !same || R(before) != R(slot->HourlyRatesInBase[k]);
    }
    // Without a real change, the recalculation, the wrong-price mark and the database write are
    // all skipped, even on a forced check.
    if (!changed)
        return;
    book.Calc().Recalc();
    window_.StoreGlobalPVIsWrong(true);
    ForMainOnly::MarkAllForRecalc();
    StoreHourlyRates();
}

// Writes the slot's labour rates to the table in one transaction and returns false if a needed
// object is missing or a database error occurs. Lines absent from the table are passed over, not
// added.
bool PosteEnvironment::StoreHourlyRates() {
    const QuotationSlot* slot = window_.OwnSlot();
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    if (!slot || !state_.MinuteObjectDatabase || !workspace)
        return false;
    const auto R = [](double v) { return Wendrix::RoundValue(v, 4); };
    db::RecordsetPtr rs;
    try {
        workspace->BeginTrans();
        try {
            rs = state_.MinuteObjectDatabase->OpenRecordset(L("HoursRates"), db::dbOpenTable);
            rs->SetIndex(L("HoursRatesIndex"));
            for (int k = 1; k <= kRows; ++k) {
                const size_t at = size_t(k);
                rs->Seek(QStringLiteral("="), k);
                if (rs->NoMatch())
                    continue;
                const auto number = [&](const char* field) {
                    return rs->Fields(L(field)).Value().toDouble();
                };
                // Rows that already match are left alone, so only the changed ones are edited. The
                // two money figures are compared rounded, the units per hour and the currency line
                // exactly.
                if (R(number("HoursRatesValue")) == R(slot->HourlyRateValues[at]) &&
                    R(number("HoursRatesInBasisDouble")) == R(slot->HourlyRatesInBase[at]) &&
                    number("UnitPerHour") == slot->HourlyRateUnitsPerHour[at] &&
                    int(number("HoursRatesMoney")) == slot->HourlyRateCurrencies[at])
                    continue;
                rs->Edit();
                rs->Fields(L("HoursRatesValue")) = slot->HourlyRateValues[at];
                rs->Fields(L("HoursRatesInBasisDouble")) = slot->HourlyRatesInBase[at];
                rs->Fields(L("UnitPerHour")) = slot->HourlyRateUnitsPerHour[at];
                rs->Fields(L("HoursRatesMoney")) = slot->HourlyRateCurrencies[at];
                rs->Update();
            }
            rs->Close();
            workspace->CommitTrans();
        } catch (...) {
            // Whatever was thrown, the recordset is closed and the transaction undone before the
            // exception goes on. A basic::Error is then logged and becomes false; other exceptions
            // reach the caller.
            CloseQuietly(rs);
            workspace->Rollback();
            throw;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "rates: the labour rates were not stored:" << e.what();
        return false;
    }
    return true;
}

// Makes one of the quotation's currencies the reference and re-expresses the other rates against
// it. It returns false, after a message, if the code isn't listed, its rate is 0 or the database
// write fails; the slot, the sheet and MasterMoney are changed only after the commit.
bool PosteEnvironment::ChangeMasterCurrency(const QString& code) {
    QuotationSlot* slot = window_.OwnSlot();
    const QString chosen = basic::Trim(code).toUpper();
    const QString title = T("Changement de monnaie de référence");
    const int16_t line = slot ? CurrencyLineOf(*slot, chosen) : 0;
    if (line == 0) {
        ui::MsgBox(T("La monnaie %1 ne figure pas parmi les monnaies du devis : elle ne peut pas devenir la "
                     "monnaie de référence.")
                       .arg(chosen),
                   ui::vbExclamation, title);
        return false;
    }
    const double chosenRate = slot->CurrencyRates[size_t(line)];
    if (chosenRate == 0) {
        ui::MsgBox(T("La monnaie %1 n'a pas de taux de change : elle ne peut pas devenir la monnaie de "
                     "référence. Donnez-lui d'abord son taux.")
                       .arg(chosen),
                   ui::vbExclamation, title);
        return false;
    }
    // Dividing by the chosen currency's old rate keeps the proportions between currencies. If it
    // stood at 1.25, the factor is 0.8: the old reference goes from 1 to 0.8, and a currency at
    // 2.5 goes to 2.
    const double factor = 1 / chosenRate;
    // Worked out on a copy, so a failed transaction leaves the slot's rates untouched. The chosen
    // line is set to exactly 1 instead of being multiplied, which could leave a rounding error;
    // rates of 0 stay 0.
    std::array<double, 100> rates = slot->CurrencyRates;
    for (int j = 1; j <= kRows; ++j)
        rates[size_t(j)] = j == line ? 1.0 : rates[size_t(j)] * factor;

    // The option, the table and then the sheet: all of it or none.
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    try {
        // Raised before BeginTrans, so a missing database or workspace goes straight to the outer
        // handler and its message, with no transaction to roll back.
        if (!state_.MinuteObjectDatabase || !workspace)
            basic::Raise(basic::err::ObjectNotSet);
        db::Database& d = *state_.MinuteObjectDatabase;
        workspace->BeginTrans();
        try {
            ForMainOnly::SetQuotationTextOption(d, L("MasterMoneyIn"), chosen);
            const db::RecordsetPtr rs = d.OpenRecordset(L("CurrencyTable"), db::dbOpenTable);
            rs->SetIndex(L("CurrencyIndex"));
            for (int j = 1; j <= kRows; ++j) {
                rs->Seek(QStringLiteral("="), j);
                if (rs->NoMatch())
                    continue;
                rs->Edit();
                rs->Fields(L("KMoneyVersusBasis")) = rates[size_t(j)];
                rs->Fields(L("KBasisVersusMoney")) = Inverse(rates[size_t(j)]);
                rs->Update();
            }
            rs->Close();
            workspace->CommitTrans();
        } catch (...) {
            workspace->Rollback();
            throw;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "rates: the master currency was not changed:" << e.what();
        ui::MsgBox(T("La monnaie de référence n'a pas pu être changée : rien n'a été modifié.") + kTwoCR +
                       e.Description(),
                   ui::vbCritical, title);
        return false;
    }
    slot->CurrencyRates = rates;
    window_.MasterMoney = chosen;
    sheet::Workbook& book = Book();
    // The sheet is brought up to date only if the workbook has it; the slot and the table have
    // already changed either way.
    if (book.NumSheets() >= map::CurrencySheet) {
        constexpr int s = map::CurrencySheet;
        for (int j = 1; j <= kRows; ++j) {
            book.SetNumberSRC(s, j + map::EntryRowOffset, map::CurrencyRateCol, rates[size_t(j)]);
            book.SetNumberSRC(s, j + map::EntryRowOffset, map::CurrencyInverseCol, Inverse(rates[size_t(j)]));
        }
        book.SetTextSRC(s, map::MasterCurrencyRow, map::CurrencyCodeCol, chosen);
    }
    window_.BuildUp().MinuteInErrorCalc = true;
    RebindMinuteColumns();
    // Has to come after the slot received the new currency rates, since the labour rates in base
    // are converted from them. The -1 forces the pass: the typed rates haven't changed, and there
    // may be no formula in their column.
    CheckIfRatesChanged(-1);
    return true;
}
