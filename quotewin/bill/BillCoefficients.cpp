/*
 * Carries coefficients from the environment workbook and from the bill coefficient dialog into the
 * quotation, then has the dependent prices redone. WriteCoeffInTree and WriteMultipleCoeffInTree
 * take the same path: cells are read through CoefficientCell, the window's slot is filled, the
 * bill is recalculated, and the refresh of the price columns comes last. The dialog path starts in
 * Command2_Click, which places the task recordset before the dialog opens; BordereauLink then
 * hands the dialog's calls back to the methods here. Those methods act on whatever record is
 * current in WPRCloneRecordset, so the cursor's position is state they share and must be set
 * beforehand.
 */
#include "quotewin/bill/BillCoefficients.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/windows/WindowLock.h"
#include "printing/KBordereau.h"
#include "printing/Recalcul.h"
#include "quotewin/Log.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/TransferCoeffs.h"

#include "platform/ui/controls/TreeView.h"

#include <optional>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The global and cost recalculations learn from DialogNumber6 that a bill recalculation failed:
// nothing more is copied or asked in them then.
bool Guarded(const PosteState& state) {
    // Outside the two recalculations this is false whatever DialogNumber6 holds, so a command
    // started by the user is not stopped by a value left in it.
    return (state.FromCalculGlobal || state.FromCalculPR) && DialogNumber6 == 0;
}

// A coefficient cell of the environment: an empty cell reads as 0; nothing when the sheet is
// missing or the cell holds no number.
std::optional<double> CoefficientCell(const sheet::Workbook& book, int sheetNumber, int row, int col) {
    // Sheet numbers count from 1: sheet 4 needs a workbook of at least four sheets.
    if (book.NumSheets() < sheetNumber)
        return std::nullopt;
    const sheet::CellValue v = book.ValueSRC(sheetNumber, row, col);
    if (v.kind == sheet::CellKind::Empty)
        return 0.0;
    if (v.kind == sheet::CellKind::Number)
        return v.number;
    // Text, an error value or any other kind counts as unreadable, which the callers keep apart
    // from a real 0.
    return std::nullopt;
}

void WarnUnreadableCoefficients(Poste& window) {
    ui::MsgBox(T(QStringLiteral(
                   "Les coefficients de l'environnement n'ont pas pu être lus. Les prix de vente sont à "
                   "recalculer !")),
               ui::vbExclamation, QString());
    // The selling prices are marked wrong as well, because the slot may now mix new coefficients
    // with old ones.
    window.StoreGlobalPVIsWrong(true);
}

// The first record of the window's task recordset: the total.
void ToFirstTask(const db::RecordsetPtr& rs) {
    // Both flags are set together only on an empty recordset, which has no first record to move
    // to.
    if (!rs->BOF() || !rs->EOF_())
        rs->MoveFirst();
}

// The coefficient dialog's view of the window: the five coefficients of the task under the
// window's task recordset, and the branch transfer.
class BordereauLink final : public KBordereauLink {
public:
    // Only references are kept, so the link must not outlive the bill's coefficients or the
    // window; Command2_Click creates it just before the dialog and drops it just after.
    BordereauLink(BillCoefficients& coefficients, Poste& window)
        : coefficients_(coefficients), window_(window) {}
    void GetCoeffForBordereau(int16_t& p, double& value, QString& label) override {
        coefficients_.GetCoeffForBordereau(p, value, label);
    }
    void WriteCoeffForBordereau(int16_t& p, double& value, QString& label) override {
        coefficients_.WriteCoeffForBordereau(p, value, label);
    }
    void WriteBordereauResult(double& k) override { coefficients_.WriteBordereauResult(k); }
    void SetNeedToSave() override { window_.SetNeedToSave(); }
    // Inside this method the plain name means the method itself, hence the leading :: to reach the
    // dialog class.
    void TransferCoeffs(const sheet::Workbook& coefficients) override {
        ::TransferCoeffs dialog(window_, coefficients, &window_);
        ui::ShowModal(dialog);
    }
    // The same bit is tested in WriteBordereauResult and Command2_Click; the three must agree, or
    // the dialog would show one scope and the result be written to another.
    bool WholeQuotation() const override { return (window_.EnvirWord & 0x4000) != 0; }
    QWidget* Owner() override { return &window_; }

private:
    BillCoefficients& coefficients_;
    Poste& window_;
};

} // namespace

bool BillCoefficients::ReadCoeffMajor() {
    const std::optional<double> value = CoefficientCell(*state_.EnvironBook, 2, 10, 8);
    if (!value)
        return false;
    // Value and flag change only after a successful read, so a failure keeps an earlier
    // coefficient together with its flag.
    CoeffMajor = *value;
    CoeffMajorRead = true;
    return true;
}

void BillCoefficients::WriteCoeffInTree() {
    ui::DoEvents();
    // Tested after the pending events have run, so a failure they record in DialogNumber6 still
    // stops the copy.
    if (Guarded(state_))
        return;
    bool unreadable = false;
    bool priced = true;
    {
        ui::BusyCursor hourglass;
        // Row 10 of sheet 2 holds both figures used here: column 3 (C10) for the global
        // coefficient, column 8 (H10) for the main one, which ReadCoeffMajor fetches.
        const std::optional<double> global = CoefficientCell(*state_.EnvironBook, 2, 10, 3);
        if (!ReadCoeffMajor())
            unreadable = true;
        if (QuotationSlot* slot = window_.OwnSlot()) {
            if (global) {
                // A coefficient of 0 would wipe out every price, so 0 becomes 1. An empty C10, for
                // example, reads as 0 in CoefficientCell and every kind then receives 1.
                const double g = *global == 0 ? 1 : *global;
                slot->LabourCoefficients.fill(g);
                slot->SupplyCoefficients.fill(g);
            } else {
                unreadable = true;
            }
        }
        if (window_.TheWhereAmIStringValue != QLatin1String("E") && !BillPricedNext()) {
            // The recalculation runs after the slot is filled, since it has to see the new
            // coefficients. When it is skipped, priced stays true and the refresh below is still
            // offered.
            int16_t shown = 0;
            priced = window_.Bill().CalcAllAndUpdate(shown);
        }
    }
    // Done outside the block so that the busy cursor has ended before a message waits for the
    // user.
    if (unreadable)
        WarnUnreadableCoefficients(window_);
    // Prices that could not be made are not carried into the build-up sheets.
    if (priced)
        AskRefreshPriceColumns();
}

void BillCoefficients::WriteMultipleCoeffInTree() {
    if (Guarded(state_))
        return;
    // A failure to set the mark is logged and the coefficients are still copied.
    LogFailureOf("the automatic coefficients' mark", [this] { window_.Environment().SetCoeffsAreAutoSet(); });
    ui::DoEvents();
    bool unreadable = false;
    bool priced = true;
    {
        ui::BusyCursor hourglass;
        // The pricing mode picks the column: mode 1 takes column 10 of sheet 3 for labour and
        // column 8 of sheet 4 for supplies, the other modes columns 9 and 7.
        const bool mode1 = window_.PVMode == 1;
        if (QuotationSlot* slot = window_.OwnSlot())
            for (size_t k = 0; k < 100; ++k) {
                // Kinds count from 0 and their rows start at 4: kind 0 is on row 4, kind 99 on row
                // 103. Changing the count of 100 means checking the size of both slot arrays.
                const int row = int(k) + 4;
                const std::optional<double> labour =
                    CoefficientCell(*state_.EnvironBook, 3, row, mode1 ? 10 : 9);
                const std::optional<double> supply =
                    CoefficientCell(*state_.EnvironBook, 4, row, mode1 ? 8 : 7);
                // A cell that cannot be read leaves its kind's coefficient as it was.
                if (labour)
                    slot->LabourCoefficients[k] = *labour;
                if (supply)
                    slot->SupplyCoefficients[k] = *supply;
                // One bad cell among the two hundred is enough, and the flag is never reset, so
                // the user gets a single warning after the loop.
                unreadable = unreadable || !labour || !supply;
            }
        if (window_.TheWhereAmIStringValue != QLatin1String("E") && !BillPricedNext()) {
            int16_t shown = 0;
            priced = window_.Bill().CalcAllAndUpdate(shown);
        }
    }
    // View E had no bill recalculation above; its label gives way to the grid here, unless the
    // environment sheet is being closed.
    if (!window_.Environment().ClosingSheet && window_.TheWhereAmIStringValue == QLatin1String("E")) {
        window_.ELabel1->setVisible(false);
        if (QWidget* grid = window_.F1Book1(1))
            grid->setVisible(true);
    }
    if (unreadable)
        WarnUnreadableCoefficients(window_);
    if (priced)
        AskRefreshPriceColumns();
}

bool BillCoefficients::PVColsAreShown() {
    const QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return false;
    // Fields 26 to 31 are the six selling-price columns. A width of 0 counts as hidden, and one
    // visible column is enough for the refresh to matter.
    for (size_t field = 26; field <= 31; ++field)
        if (slot->MinuteColumns[field].width > 0)
            return true;
    return false;
}

// When this is true the two writers skip their own recalculation. Visible price columns, or a
// forced spreading of the prices, make it false, because the refresh would then read stale rows.
bool BillCoefficients::BillPricedNext() {
    // The refresh of the sheets' selling-price columns, which follows, reads what the rows show.
    return state_.FromCalculGlobal && state_.MasterDoNotCalcTree && !state_.ForcePVVentilation && !PVColsAreShown();
}

void BillCoefficients::AskRefreshPriceColumns() {
    if (Guarded(state_))
        return;
    // With every price column hidden there is nothing to refresh, unless the spreading of the
    // prices is forced.
    if (!state_.ForcePVVentilation && !PVColsAreShown())
        return;
    // Setting 1 refreshes without asking, 2 leaves the columns alone, and other values ask. A
    // global recalculation passes over the setting and the question, so it is not held up by a
    // message.
    if (!state_.FromCalculGlobal && window_.WriteThePVs != 1) {
        if (window_.WriteThePVs == 2)
            return;
        const int answer = ui::MsgBox(
            T(QStringLiteral(
                "Voulez vous mettre à jour immédiatement les colonnes affichant les PVs dans les minutes ou "
                "préférez vous attendre le prochain recalcul des PVs.")) +
                QStringLiteral("\r\r") +
                T(QStringLiteral("Cette question systématique peut être désactivée dans le menu 'Option', "
                                 "dans l'onglet 'Calculs'.")) +
                QStringLiteral("\r\r") + T(QStringLiteral("Mettre à jour immédiatement ?")),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString());
        // The second button is the default, so pressing Enter leaves the columns for the next
        // recalculation.
        if (answer != ui::vbYes)
            return;
    }
    const bool lockWindows = !window_.Environment().FormMDIEnv;
    if (lockWindows)
        ForMainOnly::EnableAllWindows(false);
    // The two texts are set before the dialog is created and cleared once it has closed, so that a
    // later run does not start with this one's request.
    DialogText6 = Localize::KeepLiteral(QStringLiteral("CALCALLTASKS"));
    DialogText5 = Localize::KeepLiteral(QStringLiteral("DISP-PV"));
    {
        Recalcul run(&window_);
        ui::ShowModal(run);
    }
    DialogText6.clear();
    DialogText5.clear();
    // Unlocking goes through LogFailureOf so that an error here is logged instead of escaping to
    // the caller.
    if (lockWindows)
        LogFailureOf("the windows' unlocking", [] { ForMainOnly::EnableAllWindows(true); });
}

void BillCoefficients::GetCoeffForBordereau(int16_t& p, double& value, QString& label) {
    const db::RecordsetPtr& rs = state_.WPRCloneRecordset;
    // Dialog row p maps to field p - 1: row 2 reads field 1 and row 6 reads field 5. A value of 1
    // for an empty field leaves the product of the five unchanged.
    const QVariant text = rs->Fields(BillModel::BordTextField(p - 1)).Value();
    const QVariant number = rs->Fields(BillModel::BordValueField(p - 1)).Value();
    label = db::IsNull(text) ? QString() : text.toString();
    value = db::IsNull(number) ? 1 : number.toDouble();
}

void BillCoefficients::WriteCoeffForBordereau(int16_t& p, double& value, QString& label) {
    const db::RecordsetPtr& rs = state_.WPRCloneRecordset;
    // The record must be in edit mode before its fields are set, and Update stores both together.
    // Trimming comes before the cut, so leading spaces do not use up any of the 40 characters.
    rs->Edit();
    rs->Fields(BillModel::BordTextField(p - 1)) = label.trimmed().left(40);
    rs->Fields(BillModel::BordValueField(p - 1)) = value;
    rs->Update();
}

void BillCoefficients::WriteBordereauResult(double& k) {
    const db::RecordsetPtr& rs = state_.WPRCloneRecordset;
    // The row is worked out from the current record at each call, so the same lambda follows the
    // cursor through the loop below. A task at screen position 3 is written on row kFirstRow + 3.
    const auto coefficientCell = [&](double value) {
        const int32_t row =
            rs->Fields(QStringLiteral("WPRPosOnScreen")).Value().toInt() + BillCells::kFirstRow;
        window_.Bill().Book().SetNumberSRC(BillCells::TaskSheet, row, BillCells::kCoeff, value);
    };
    if (!(window_.EnvirWord & 0x4000)) {
        coefficientCell(k);
        // A coefficient set on one task ends the shared one, so the shared value goes back to 0.
        window_.SharedBordereauCoeff = 0;
        return;
    }
    // One set for the whole quotation: the total's, copied into every task.
    ToFirstTask(rs);
    // The total's set is held in local arrays because the loop moves the cursor away from the
    // total's record.
    std::array<QString, 5> labels;
    std::array<double, 5> values{};
    // Rows 2 to 6 land in places 0 to 4, and the loop writes place c to field c + 1, so each value
    // returns to the field number it was read from.
    for (int16_t p = 2; p <= 6; ++p)
        GetCoeffForBordereau(p, values[size_t(p - 2)], labels[size_t(p - 2)]);
    for (; !rs->EOF_(); rs->MoveNext()) {
        // Records whose key starts with FF or ZZ, in either case, keep their coefficients and
        // their cell; the loop still moves on to the next record.
        const QString key = rs->Fields(QStringLiteral("WPRIndex")).Value().toString();
        if (key.startsWith(QLatin1String("FF"), Qt::CaseInsensitive) ||
            key.startsWith(QLatin1String("ZZ"), Qt::CaseInsensitive))
            continue;
        bool parent = false;
        // Looking up a missing node raises an error; the task then counts as one without sub-tasks
        // and receives k, and the remaining tasks are still handled.
        try {
            parent = window_.Tree().CatalogTree->Children(PosteTree::NodeKey(
                         rs->Fields(QStringLiteral("WPRPosOnScreen")).Value().toInt())) > 0;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill coefficients: a task has no node in the tree:" << key << e.what();
        }
        // A task with sub-tasks shows 0 in its cell but still receives the five labels and values
        // below.
        coefficientCell(parent ? 0 : k);
        rs->Edit();
        for (size_t c = 0; c < 5; ++c) {
            rs->Fields(BillModel::BordTextField(int(c) + 1)) = labels[c];
            rs->Fields(BillModel::BordValueField(int(c) + 1)) = values[c];
        }
        rs->Update();
    }
    // The loop ends past the last record, where no field can be read, so the cursor is put back on
    // the total.
    ToFirstTask(rs);
    window_.SharedBordereauCoeff = k;
}

void BillCoefficients::Command2_Click() {
    const db::RecordsetPtr& rs = state_.WPRCloneRecordset;
    // Without a current record the dialog would have no coefficients to read.
    if (!rs || (rs->BOF() && rs->EOF_()))
        return;
    const bool wholeQuotation = (window_.EnvirWord & 0x4000) != 0;
    QString noted;
    if (wholeQuotation) {
        // The place is noted before the cursor goes to the total, which is the record the dialog
        // reads and writes in this mode.
        noted = rs->Bookmark();
        ToFirstTask(rs);
    } else {
        bool branch = false;
        try {
            // A missing node leaves branch false, so the dialog still opens for that task.
            branch = window_.Tree().CatalogTree->Children(PosteTree::NodeKey(
                         rs->Fields(QStringLiteral("WPRPosOnScreen")).Value().toInt())) > 0;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill coefficients: the task has no node in the tree:" << e.what();
        }
        if (branch) {
            ui::MsgBox(
                T(QStringLiteral(
                    "Le mode sélectionné permet d'appliquer un coefficient sur chaque minute, mais "
                    "pas d'appliquer un coefficient sur une branche ou sur tous le devis.")) +
                    QStringLiteral("\r\n\r\n") +
                    T(QStringLiteral("Placez le curseur sur un coefficient de minute ou changez le mode "
                                     "d'application dans l'onglet 'Options', 'Calculs'.")),
                ui::vbInformation, QString());
            return;
        }
    }
    {
        // The link is declared before the dialog and so destroyed after it: the dialog has a valid
        // link for its whole life.
        BordereauLink link(*this, window_);
        KBordereau dialog(link, &window_);
        ui::ShowModal(dialog);
    }
    // Putting the cursor back may fail, for instance if the noted place is no longer valid; that
    // is logged, and the recordsets are still assigned below.
    if (wholeQuotation)
        LogFailureOf("the task cursor's place", [&] { rs->SetBookmark(noted); });
    window_.Bill().AssignRecordsets();
}
