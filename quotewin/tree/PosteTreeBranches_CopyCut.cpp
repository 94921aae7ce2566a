/*
 * Puts a branch of the task tree into the copy buffer, either leaving it in the quotation or
 * taking it out. Copy and cut both turn the selected node into a task index, obtain a BranchPlan
 * for it and meet in BufferBranch, which handles the sheet rows, the task database and the saved
 * buffer file together. Snapshots of both workbooks, taken before the first write, let a failure
 * put the sheets back. BranchOperationDone carries the outcome out to the callers.
 */
#include "quotewin/tree/BranchPlan.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

using namespace branchops;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

QString SavedBufferPath() {
    return TempFolder + QStringLiteral("SavBuffr.TMP");
}

} // namespace

void PosteTreeBranches::CopyTheTask() {
    ui::SetBusyCursor(true);
    const QString index = tree_.SelectedTaskIndex(tree_.CatalogTree->SelectedItem());
    CopyBranchToBuffer(index, PosteTree::ReturnIndent(index));
    ui::SetBusyCursor(false);
}

void PosteTreeBranches::CopyBranchToBuffer(const QString& index, int16_t /*depth*/) {
    const std::optional<BranchPlan> plan = ReadBranch(index);
    // Without a plan the && skips BufferBranch, so a quotation with broken numbering counts as a
    // copy that was not done.
    BranchOperationDone = plan && BufferBranch(*plan, false);
    LongOperationRunning = false;
    ForMainOnly::EnableAllWindows(true);
}

void PosteTreeBranches::CutTheTask(bool& hasMerded) {
    const QString selected = tree_.CatalogTree->SelectedItem();
    // Only a cut stops at the total node; a copy of it goes on to the confirmation in
    // BufferBranch.
    if (selected.isEmpty() || selected.compare(QLatin1String("0A"), Qt::CaseInsensitive) == 0 ||
        PosteTree::KeyPosition(selected) < 0) {
        ui::MsgBox(T(QStringLiteral("Il est impossible de couper le poste du premier niveau car il contient le total "
                                    "du devis !")),
                   ui::vbExclamation, QString());
        window_.GiveFocusTOActiveControl();
        hasMerded = true;
        return;
    }
    const QString index = tree_.SelectedTaskIndex(selected);
    CutBranchToBuffer(index, PosteTree::ReturnIndent(index));
    // The flag can only go from false to true here, so a failure noted earlier by the caller
    // survives a successful cut.
    hasMerded = hasMerded || !BranchOperationDone;
}

void PosteTreeBranches::CutBranchToBuffer(const QString& index, int16_t /*depth*/) {
    BranchOperationDone = false;
    // A cut takes the rows away, so it has to pass the same refusals as a deletion.
    const std::optional<BranchPlan> plan = BranchToRemove(index);
    BranchOperationDone = plan && BufferBranch(*plan, true);
}

bool PosteTreeBranches::BufferBranch(const BranchPlan& plan, bool cut) {
    // Position 0 is the first task of the quotation, so its branch is taken as the entire
    // quotation.
    const bool whole = plan.position == 0;
    if (whole && ui::MsgBox(T(QStringLiteral("La copie d'un devis entier déclenchera une réindexation systèmatique "
                                             "lorsque vous collerez les données !")) +
                                QStringLiteral("\r\r") +
                                T(QStringLiteral("Confirmez-vous tout de même cette opération ?")),
                            ui::vbYesNo | ui::vbQuestion, QString()) != ui::vbYes)
        return false;
    const std::optional<PosteBill::BranchRows> rows = window_.Bill().PlanBranchRows(plan.position, plan.options);
    sheet::Workbook* buffer = PosteTree::BufferBook ? PosteTree::BufferBook() : nullptr;
    if (!rows)
        return false;
    if (!buffer || !BufferDatabase) {
        ui::MsgBox(T(QStringLiteral("Le tampon de copie n'est pas disponible.")), ui::vbCritical, QString());
        return false;
    }
    PosteTree::TreeOperation operation(tree_, cut ? QStringLiteral("'Couper' en cours...") : QStringLiteral("Copie de postes..."));
    const std::unique_ptr<sheet::Workbook> billSnapshot = state_.BillBook->Clone();
    const std::unique_ptr<sheet::Workbook> bufferSnapshot = buffer->Clone();
    QuotationSlot* slot = window_.OwnSlot();
    try {
        // Nothing the window holds stays batched or open on the file while the buffer's
        // connection writes it.
        BufferTransaction transaction(slot->QuotationFilePaths);
        // The rows must reach the buffer before they are deleted from the bill, which is their
        // source.
        window_.Bill().CopyTaskRowsToBuffer(*rows, whole, *buffer);
        if (cut)
            window_.Bill().DeleteTaskRows(*rows, plan.options);
        WriteBranchToBuffer(transaction.Db(), plan.prefix, cut, int32_t(plan.indexes.size()), plan.last());
        // Written ahead of the commit, so that a failing write prevents the commit. If the commit
        // then fails, the file already holds the new branch and is rewritten from the snapshot.
        fs::WriteAllBytesAtomic(SavedBufferPath(), buffer->ToBytes());
        try {
            transaction.Commit();
        } catch (...) {
            fs::WriteAllBytesAtomic(SavedBufferPath(), bufferSnapshot->ToBytes());
            throw;
        }
    } catch (const std::exception& e) {
        // Only the buffer in memory is restored here; the file was either never replaced or was
        // put back by the inner handler.
        buffer->RestoreFrom(*bufferSnapshot);
        RestoreAfterFailure(*billSnapshot, e);
        return false;
    }
    // A copy has changed nothing in the quotation, so the renumbering and recalculation below
    // concern a cut alone.
    if (!cut)
        return true;
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    // The nodes are renumbered before the selection, which looks its node up by the new keys.
    RemoveBranchNodes(plan);
    SelectAfterRemoval(plan.position);
    operation.HandOver();
    window_.Bill().RebuildBordereauRows(-1);
    window_.WriteRecalcInAllWPRRecords();
    ForMainOnly::SetGlobalPVIsWrong(-1);
    tree_.ReadInformation(false);
    return true;
}
