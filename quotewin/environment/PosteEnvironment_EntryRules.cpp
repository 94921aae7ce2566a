// What a typed value becomes on the environment's rate sheets: labels, hours per time unit,
// hourly rates, currency codes and parities go through the rate-table writers, the anticipated
// negotiations of a supply kind or a manufacturer are carried into the build-up lines. Any other
// cell of the environment takes what was typed.
#include "quotewin/environment/PosteEnvironment.h"

#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Regional.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/environment/TimeUnits.h"

#include <QLabel>
#include <QScopeGuard>
#include <cmath>
#include <optional>

namespace {

namespace map = EnvironCellMap;
// Decides, for the active cell of the environment workbook, what a finished edit does, by testing
// sheet, column and row in turn. A branch first checks the typed text, then has the matching
// writer store the value, and only after success rewrites editString to the form the cell will
// show. The two results work together: the return value says whether the caller goes on to its
// tail, and cancel says whether the typed text is dropped. The labour branches share one local
// writer that reads the rest of the row from the sheet, so the row must already hold its other
// values when it runs.
constexpr int kNegotiationCol = 6;
constexpr int kMakerNameCol = 1;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Leading blanks don't hide a formula: "  =A1*2" counts as one, as does a lone "=".
bool IsFormula(const QString& text) {
    return basic::Trim(text).startsWith(u'=');
}

// The label without the units in square brackets that lead it (up to three).
QString LabelPart(QString text) {
    // Each turn cuts through the first closing bracket and trims, so "[H] Monteur" gives "Monteur"
    // and a text without a bracket comes back unchanged at the first test. What stands before the
    // bracket is dropped whether or not an opening bracket starts it.
    for (int i = 0; i < 3; ++i) {
        const qsizetype bracket = text.indexOf(u']');
        if (bracket < 0)
            break;
        text = basic::Trim(text.mid(bracket + 1).left(255));
    }
    return text;
}

// Four decimals are the precision at which hours are compared and negotiation coefficients are
// stored.
double R4(double value) {
    return Wendrix::RoundValue(value, 4);
}

// The hours per unit that a typed value stores, after the unit's warning when it breaks the rule.
double HoursPerUnit(const QString& unit, double typed) {
    // A unit without a rule takes the typed number as it is, with no warning.
    const TimeUnits::Unit* rule = TimeUnits::Find(unit);
    if (!rule)
        return typed;
    // An exact rule compares at four decimals, because a user can't type a fraction such as 1/60
    // in full: 0.0167 matches it, both sides rounding to 0.0167. A range excludes its low bound
    // and includes its high one.
    const bool valid =
        rule->exact != 0 ? R4(typed) == R4(rule->exact) : typed > rule->low && typed <= rule->high;
    if (!valid)
        ui::MsgBox(T(rule->message), ui::vbExclamation, T("Valeur incorrecte"));
    // The rule's own value is returned rather than the typed one, so an entry of 0.0167 against an
    // exact 1/60 stores the full fraction. A wrong entry is corrected after its warning, not
    // refused: it becomes the exact value, or the usual one for a range.
    if (rule->exact != 0)
        return rule->exact;
    return valid ? typed : rule->usual;
}

// A decimal text with its first "." and its first "," as the regional separator.
QString WithRegionalSeparator(QString text) {
    const QChar separator = basic::Regional().decimalSeparator;
    // With a comma as separator, "12.5" becomes "12,5", and a text already holding the comma is
    // left as it is. This lets the negotiation cells accept either sign whatever the regional
    // settings.
    for (const QChar c : {QLatin1Char('.'), QLatin1Char(',')}) {
        const qsizetype at = text.indexOf(c);
        if (at >= 0)
            text[at] = separator;
    }
    return text;
}

} // namespace

// Returns true when the caller should carry on with its tail and false when everything is already
// done or refused. On acceptance editString holds the normalised text; on refusal cancel is set.
// The position is read once at the start, so later writes address the cell that was edited.
bool PosteEnvironment::ApplyEnvironEntryRules(QString& editString, bool& cancel) {
    sheet::Workbook& book = *state_.EnvironBook;
    const int s = book.Sheet();
    const int r = book.Row();
    const int c = book.Col();
    const auto text = [&](int col) { return book.TextSRC(s, r, col); };
    const auto number = [&](int col) { return book.NumberSRC(s, r, col); };
    // The kind of the row, which its first column shows as two digits.
    const auto kindNumber = [&] { return int32_t(std::lround(basic::Val(text(1)))); };
    const auto warn = [](const char* message, const char* title) {
        ui::MsgBox(T(message), ui::vbExclamation, T(title));
    };
    // Ends the edit inside the control too, otherwise the typed text would stay open in the cell.
    // The cast gives null when the window's control is of another class, and then nothing is done.
    const auto cancelInCell = [this] {
        if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(1)))
            grid->Editing().CancelCellEdit();
    };
    // *refuse*: the cell keeps its content and the tail runs; *refuse and leave* returns at once.
    const auto refuse = [&] {
        cancel = true;
        cancelInCell();
        return true;
    };
    // The true that refuse gives is dropped on purpose: this path answers false, after giving the
    // focus back to the view.
    const auto refuseAndLeave = [&] {
        refuse();
        window_.FocusViewControl();
        return false;
    };
    // A number as typed with the regional settings; nothing after the warning when it is none.
    const auto typedNumber = [&]() -> std::optional<double> {
        double v = 0;
        if (basic::TryParseNumber(basic::Trim(editString), v))
            return v;
        warn("Il est nécessaire d'entrez une valeur valide !", "Valeur incorrecte");
        return std::nullopt;
    };
    // The first entry row is left out: typing there falls through to the end of the method, except
    // on the maker sheet, which has its own row limits.
    const bool entryRow = r >= map::FirstEntryRow + 1 && r <= map::LastEntryRow;

    // The labour kind of the row written again with a new label, rate or hours per unit; the row
    // shows what the writer computed.
    const auto writeLabour = [&](const QString& labelPart, double rate, double hours) {
        int16_t failed = 0;
        QString currency = basic::Trim(text(map::LabourCurrencyCol)).toUpper();
        double inBase = 0;
        WriteLabourRate(failed, kindNumber(),
                        QStringLiteral("[") + basic::Trim(text(map::LabourUnitCol)) + QStringLiteral("] ") +
                            labelPart,
                        currency, rate, hours, inBase);
        if (failed != 0)
            return false;
        book.SetNumberSRC(s, r, map::LabourInBaseCol, inBase);
        if (basic::Trim(text(map::LabourCurrencyCol)).isEmpty())
            book.SetTextSRC(s, r, map::LabourCurrencyCol, basic::Trim(window_.MasterMoney).toUpper());
        return true;
    };
    const auto fixed = [](double v, int decimals) {
        return basic::Format(v, QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
    };

    // A kind's label: no longer than its field, and no formula.
    const auto labelRefused = [&](int width, const char* tooLong, const char* formula) {
        if (basic::Trim(editString).size() > width)
            warn(tooLong, "Texte trop long");
        else if (IsFormula(editString))
            warn(formula, "Formule interdite");
        else
            return false;
        return refuse();
    };

    if (s == map::SupplySheet && c == map::SupplyLabelCol && entryRow) {
        if (labelRefused(50, "Le libellé d'un type de fourniture ne doit pas excèder 50 caractères.",
                         "Impossible d'exprimer le libellé d'un type de fourniture par une formule."))
            return true;
        int16_t failed = 0;
        WriteSupplyKind(failed, kindNumber(), editString);
        return failed != 0 ? refuse() : true;
    }

    if (s == map::LabourSheet && entryRow) {
        if (c == map::LabourLabelCol) {
            if (labelRefused(40, "Le libellé d'un type de personnel ne doit pas excèder 40 caractères.",
                             "Impossible d'exprimer le libellé d'un type de personnel par une formule."))
                return true;
            // Brackets retyped by the user are dropped, since the unit comes from its own column;
            // keeping them would give the stored label two units. The rate and the hours are
            // passed again unchanged.
            const QString label = LabelPart(editString);
            if (!writeLabour(label, number(map::LabourRateCol), number(map::LabourHoursCol)))
                return refuse();
            editString = label;
            return true;
        }
        if (c == map::LabourHoursCol) {
            if (IsFormula(editString)) {
                warn("Impossible d'exprimer la quantité par heure par une formule.", "Formule interdite");
                return refuseAndLeave();
            }
            const std::optional<double> v = typedNumber();
            if (!v)
                return refuseAndLeave();
            // The table and the cell must receive the same corrected figure, so the rule is
            // applied before the writer and its result, not the typed number, is formatted below.
            const double hours = HoursPerUnit(basic::Trim(text(map::LabourUnitCol)), *v);
            if (!writeLabour(LabelPart(text(map::LabourLabelCol)), number(map::LabourRateCol), hours))
                return refuse();
            editString = fixed(hours, 13);
            return true;
        }
        // A rate is the one labour entry here that accepts a formula. A number follows the
        // ordinary path through editString, while a formula is placed in the cell directly and the
        // method returns false.
        if (c == map::LabourRateCol) {
            if (IsFormula(editString)) {
                // The formula goes into the cell itself, and the rate it gives into the table.
                const QString formula = basic::Trim(basic::Trim(editString).mid(1));
                try {
                    book.SetFormulaSRC(s, r, map::LabourRateCol, formula);
                    // The recalculation must come before the rate is read back below; without it
                    // the table could receive the result of the former content.
                    book.Calc().Recalc();
                } catch (const basic::Error& e) {
                    ui::MsgBox(e.Description(), ui::vbExclamation, QString());
                    return refuseAndLeave();
                }
                if (!writeLabour(LabelPart(text(map::LabourLabelCol)), number(map::LabourRateCol),
                                 number(map::LabourHoursCol)))
                    cancel = true;
                // The open edit is dropped even on success, since the cell already holds the
                // formula and ending the edit normally would put the typed text over it.
                cancelInCell();
                // The formula stays in the cell: the quotation changed, though the tail is left out.
                window_.SetNeedToSave();
                // The flag lives on the window and is raised after the message, so later formulas
                // typed in the same window don't show it again.
                if (!window_.HoursRateFormulaWarned) {
                    ui::DoEvents();
                    ui::MsgBox(
                        T("Lorsque vous exprimez un taux horaire par une formule, vous devez veiller à ce "
                          "que "
                          "le résultat ne puisse en aucun cas dépendre directement ou indirectement du "
                          "débours "
                          "déterminé dans les minutes car ceci engendrerait des références circulaires.") +
                            QStringLiteral("\r\r") +
                            T("N'employez cette formulation que si vous êtes certain que votre calcul ne "
                              "peut "
                              "dépendre du débours.") +
                            QStringLiteral("\r\r") +
                            T("Ce message d'avertissement ne vous sera plus montré durant la présente "
                              "session."),
                        ui::vbExclamation, T("ATTENTION AU FORMULES DANS LES TAUX HORAIRES"));
                    window_.HoursRateFormulaWarned = true;
                }
                window_.FocusViewControl();
                return false;
            }
            const std::optional<double> v = typedNumber();
            if (!v)
                return refuseAndLeave();
            // An empty currency is filled before the writer runs, because the writer is given the
            // currency read from this cell.
            if (basic::Trim(text(map::LabourCurrencyCol)).isEmpty())
                book.SetTextSRC(s, r, map::LabourCurrencyCol, window_.MasterMoney);
            if (!writeLabour(LabelPart(text(map::LabourLabelCol)), *v, number(map::LabourHoursCol)))
                return refuse();
            editString = fixed(*v, 13);
            return true;
        }
    }

    if (s == map::CurrencySheet && entryRow) {
        // The line number in the currency table is the sheet row less a fixed offset; both the
        // duplicate check and the writer rely on it.
        const int32_t line = r - map::EntryRowOffset;
        if (c == map::CurrencyCodeCol) {
            QString code = basic::Trim(editString).toUpper();
            if (code.size() != 3) {
                warn("La monnaie doit être au format international, soit un code composé de trois lettres !",
                     "Nom invalide");
                return refuseAndLeave();
            }
            // The row's own line is skipped, so typing its present code again is no duplicate.
            // Without a slot of its own the window has no list to compare, and the check is left
            // out.
            if (const QuotationSlot* slot = window_.OwnSlot()) {
                for (int m = 1; m <= 99; ++m)
                    if (m != line &&
                        basic::Trim(slot->CurrencyCodes[size_t(m)]).compare(code, Qt::CaseInsensitive) == 0) {
                        ui::MsgBox(T("La monnaie ") + code + T(" existe déjà dans la liste !"),
                                   ui::vbExclamation, T("Monnaie existante"));
                        return refuseAndLeave();
                    }
            }
            int16_t failed = 0;
            // The table is written first with a parity of 0, and the two cells follow only if that
            // succeeded, so sheet and table agree.
            WriteCurrency(line, code, 0, failed);
            if (failed != 0)
                return refuse();
            // A currency whose code changes starts without parity.
            book.SetNumberSRC(s, r, map::CurrencyInverseCol, 0);
            book.SetNumberSRC(s, r, map::CurrencyRateCol, 0);
            editString = code;
            return true;
        }
        if (c == map::CurrencyRateCol || c == map::CurrencyInverseCol) {
            const QString code = basic::Trim(text(map::CurrencyCodeCol)).toUpper();
            // The main currency is the base of all parities and must stay at 1. This test comes
            // before the number is parsed, so any text typed there restores both cells and is
            // refused.
            if (code.compare(basic::Trim(window_.MasterMoney), Qt::CaseInsensitive) == 0) {
                book.SetNumberSRC(s, r, map::CurrencyRateCol, 1);
                book.SetNumberSRC(s, r, map::CurrencyInverseCol, 1);
                warn("Impossible de modifier la parité de la monnaie de référence !",
                     "Modification impossible");
                return refuseAndLeave();
            }
            if (IsFormula(editString)) {
                warn("Impossible d'exprimer un taux par une formule.", "Formule interdite");
                return refuseAndLeave();
            }
            const std::optional<double> v = typedNumber();
            if (!v)
                return refuseAndLeave();
            // Zero stands for "no parity" and has zero as its inverse, which avoids a division by
            // zero.
            const auto inverse = [](double x) { return x == 0 ? 0.0 : 1 / x; };
            const bool direct = c == map::CurrencyRateCol;
            QString written = code;
            int16_t failed = 0;
            // The table holds the direct rate whichever cell was typed into. Typing 4 in the
            // inverse column writes 0.25 to the table and to the rate cell, while the edited cell
            // keeps 4; typing 4 in the rate column writes 4 to the table and 0.25 to the inverse
            // cell.
            WriteCurrency(line, written, direct ? *v : inverse(*v), failed);
            if (failed != 0)
                return refuse();
            book.SetNumberSRC(s, r, direct ? map::CurrencyInverseCol : map::CurrencyRateCol, inverse(*v));
            editString = fixed(*v, 20);
            return true;
        }
    }

    const bool supplyNegotiation = s == map::SupplySheet && c == kNegotiationCol && entryRow;
    const bool makerNegotiation =
        s == map::MakerSheet && c == kNegotiationCol && r >= map::FirstListRow && r <= map::LastListRow;
    if (supplyNegotiation || makerNegotiation) {
        const QString subject = supplyNegotiation
                                    ? T("type de fournitures : ") + text(map::SupplyLabelCol).toUpper()
                                    : T("fabricant : ") + text(kMakerNameCol).toUpper();
        double v = 0;
        // Both limits are accepted: 90 gives K = 0.10 and -400 gives K = 5. The test comes before
        // the rounding.
        if (!basic::TryParseNumber(WithRegionalSeparator(basic::Trim(editString)), v) || v > 90 || v < -400) {
            ui::MsgBox(
                T("Les négociations anticipées doivent être comprises entre 90% et -400% (K=0,10 - K=5)"),
                ui::vbCritical, QString());
            cancelInCell();
            return true;
        }
        v = R4(v);
        // The cell holds a fraction, not the typed percentage: 15 becomes 0.15.
        const QString cellText = WithRegionalSeparator(fixed(v / 100, 4));
        // A discount lowers the coefficient and a surcharge raises it: 15 gives 0.85, -25 gives
        // 1.25, and 0 gives 1, which leaves prices as they are.
        const double k = R4(v > 0 ? (100 - v) / 100 : (100 + std::fabs(v)) / 100);
        // "No" is the default button, so a stray Enter doesn't rewrite the lines of the whole
        // quotation.
        const int answer = ui::MsgBox(
            T("ATTENTION : Si vous confirmez, tous les coefficients de négociations des lignes de minutes "
              "correpondant au ") +
                subject + T(" vont être affectées du coefficient : ") + fixed(k, 4) + QStringLiteral("\r\r") +
                T("Confirmez vous ce choix ?"),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T("Reporter sur toutes les minutes ?"));
        if (answer != ui::vbYes) {
            cancelInCell();
            return true;
        }
        const int32_t kind = kindNumber();
        const QString maker = text(kMakerNameCol);
        // A row without a usable kind or maker name matches no line, so the update is skipped; the
        // refresh marks and the cell's text below still follow.
        const bool anything = supplyNegotiation ? kind >= 1 && kind <= 99 : !maker.isEmpty();
        // Every window locked, the panel up and the hourglass on for the update, and all of it back
        // however it ends.
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning});
        window_.SSPanel5->setText(T("Affectation de la remise sur tout le devis..."));
        window_.SSPanel5->setVisible(true);
        window_.SSPanel5->raise();
        const auto panelDown = qScopeGuard([this] { window_.SSPanel5->setVisible(false); });
        // Lets the panel be painted before the update keeps the thread busy.
        ui::DoEvents();
        if (anything) {
            const db::WorkspacePtr workspace = window_.MyWorkspace();
            try {
                if (!state_.MinuteObjectDatabase || !workspace)
                    basic::Raise(basic::err::ObjectNotSet);
                // The transaction opens outside the inner try, so a failure to open it leads to no
                // rollback. Once open, any exception rolls it back and is thrown again; the outer
                // handler turns a basic::Error into a message and a refused entry.
                workspace->BeginTrans();
                try {
                    if (supplyNegotiation)
                        state_.MinuteObjectDatabase->Execute(
                            QStringLiteral("UPDATE Minute SET CoeffOnPrice = ? WHERE SupplyKind = ?"),
                            {k, kind});
                    else
                        state_.MinuteObjectDatabase->Execute(
                            QStringLiteral("UPDATE Minute SET CoeffOnPrice = ? WHERE Supplier = ?"),
                            {k, maker});
                    workspace->CommitTrans();
                } catch (...) {
                    workspace->Rollback();
                    throw;
                }
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "environment: the negotiation was not carried over:" << e.what();
                ui::MsgBox(
                    T("Les coefficients de négociation n'ont pas pu être reportés sur les minutes : rien n'a "
                      "été modifié.") +
                        QStringLiteral("\r\r") + e.Description(),
                    ui::vbCritical, QString());
                cancel = true;
                cancelInCell();
                return true;
            }
        }
        // Reached only after a commit or when there was nothing to update: a failed update has
        // returned above, so it asks for no recalculation.
        window_.NeedEnvirRefresh = true;
        window_.SetNeedEnvirRefresh(true);
        window_.WriteRecalcInAllWPRRecords();
        editString = cellText;
        return true;
    }
    return true;
}
