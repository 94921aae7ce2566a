// The transfer of the chosen articles of a virtual base: each refreshed from its source, written
// to the transfer file in a block of 17 lines, the file then handed to the build-up sheet of the
// current quotation or left for the caller.
#include "bases/articles/ListArtVirtual.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtVirtual_Private.h"
#include "bases/articles/ShowRecord.h"
#include "bases/articles/TransferFile.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QLabel>
#include <QScopeGuard>
#include <memory>

using namespace ListArtMatrixTables;

QString ListArtVirtual::VanishedWarning() {
    return T("Certains articles sélectionnés ont été détruits par un autre utilisateur. Ils ne seront pas "
             "importés.");
}

void ListArtVirtual::TransferVirtualArticles(int Mode, bool FileOnly, bool ToBuildUp) {
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    ui::SheetControl& grid = *w_.F1BookART;

    // 1 to 3. The place to come back to, the rights, the recordset on the current article.
    const int currentRow = grid.Row();
    const QStringList keptKeys = w_.Grid().RowKeys(currentRow);
    // The write test of the rights is made in the run's transaction of writes: the test and the
    // updates of the copies are committed together, one wait for the disk rather than two.
    db::WorkspacePtr writes = db::DBEngine().DefaultWorkspace();
    writes->BeginTrans();
    const int writesLevel = writes->TransactionLevel();
    // Ended before anything is shown: no hold on the base waits on the user.
    const auto endWrites = [&] {
        if (!writes)
            return;
        const db::WorkspacePtr ws = std::move(writes);
        writes.reset();
        try {
            VirtualRefresh::Run::EndWrites(*ws, writesLevel);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "write test of" << w_.ZeFullBaseName << "not committed:" << e.Description();
        }
    };
    const auto endWritesOnEveryWayOut = qScopeGuard(endWrites);
    const bool fullRights = w_.Editing().CheckFullRights(true);
    QString keptBookmark;
    {
        bool wrong = false;
        w_.Grid().PositionRecordset(wrong);
        if (!wrong)
            keptBookmark = w_.Grid().RowBookmark(currentRow).isEmpty() ? QString() : rs.Bookmark();
    }

    // 4. Nothing to send.
    bool empty = true;
    try {
        empty = rs.RecordCount() == 0;
    } catch (const basic::Error&) {
    }
    int count = 0;
    while (count < ListArtMatrix::kSelectionSlots && !s_.SelectionBuffer_[size_t(count)].bookmark.isEmpty())
        ++count;
    if (empty || count == 0) {
        endWrites();
        ui::MsgBox(empty ? T("Aucun article dans la base !") : T("Aucun article n'est sélectionné !"),
                   ui::vbExclamation, QString());
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    const std::vector<ListArtMatrix::SelectionSlot> chosen(s_.SelectionBuffer_.begin(),
                                                           s_.SelectionBuffer_.begin() + count);

    bool cancelled = false, changed = false, written = false, recalc = false;
    std::vector<TransferFile::Block> blocks;
    {
        // 5 to 8. The window and the pointer are given back, the progress window closed and the
        // source bases let go on every way out of the run.
        ListArtMatrix::WorkGuard guard(w_, true);
        ui::SetBusyCursor(true);
        struct Restore {
            ListArtMatrix& w;
            std::unique_ptr<ShowRecord> progress;
            ~Restore() {
                if (progress)
                    progress->Finish();
                ui::SetBusyCursor(false);
                if (!w.State().unloaded_)
                    w.F1BookART->Display().SetMousePointer(0);
            }
        } restore{w_, std::make_unique<ShowRecord>(&w_)};
        ShowRecord& progress = *restore.progress;
        progress.setWindowTitle(basic::ProperCase(Wendrix::GetFileNameOfPath(w_.ZeFullBaseName)));
        progress.Label1->setText(T("Import en cours à partir de la base source pour l'article :"));
        progress.Label13->hide();
        progress.show();

        WindowPrompts prompts;
        prompts.progress = &progress;
        VirtualRefresh::Run run(w_.ListArtArticleObject, s_.BaseRights_, fullRights,
                                VirtualRefresh::Mode(w_.Combo2->ListIndex()), prompts);
        run.TakeWrites(std::move(writes), writesLevel);
        writes.reset();
        bool warned = false;
        for (const ListArtMatrix::SelectionSlot& slot : chosen) {
            run.LetEventsRun();
            if (s_.unloaded_)
                break;
            try {
                rs.SetBookmark(slot.bookmark);
                (void)rs.Fields(0).Value();
            } catch (const basic::Error&) {
                // Deleted by another user since it was chosen: left out.
                if (!warned) {
                    warned = true;
                    ui::MsgBox(VanishedWarning(), ui::vbExclamation, QString());
                }
                continue;
            }
            QString q = slot.quantity.trimmed() == DecimalSeparator ? QStringLiteral("1") : slot.quantity;
            const double quantity = Wendrix::LocalTextToDouble(q);
            const VirtualRefresh::Outcome o = run.Refresh(rs);
            recalc = recalc || quantity != 0;
            if (o.kind == VirtualRefresh::Outcome::Kind::Refreshed) {
                blocks.push_back(run.Block(rs, o.from, quantity));
                continue;
            }
            if (o.kind == VirtualRefresh::Outcome::Kind::Skip)
                continue;
            prompts.ShowPending();
            const int answer = AskProblem(o.problem);
            run.Answered(o, answer == ui::vbYes);
            if (answer == ui::vbYes)
                blocks.push_back(run.Block(rs, VirtualRefresh::BlockFrom::AsStored, quantity));
            if (answer == ui::vbCancel) {
                cancelled = true;
                break;
            }
            if (o.endsRun)
                break;
        }
        changed = run.Changed();
        run.Close();

        // 9. The file, with the count of the blocks it holds; nothing of a cancelled run.
        const QString path = TransferFile::Path();
        if (cancelled) {
            try {
                if (fs::FileExists(path))
                    fs::Kill(path);
            } catch (const basic::Error&) {
            }
        } else {
            try {
                TransferFile::Write(path, blocks);
                written = true;
            } catch (const basic::Error& e) {
                ui::MsgBox(e.Description(), ui::vbCritical, T("ERREUR"));
            }
        }
    }
    if (s_.unloaded_)
        return;

    bool inserted = false;
    if (written && !FileOnly)
        inserted = w_.Transfer().HandOver(Mode, QString(), QStringLiteral("\"\""), true, recalc);

    // The grid refilled around the article that was current, when the run changed the base.
    if (changed && !cancelled) {
        try {
            if (keptBookmark.isEmpty())
                rs.MoveFirst();
            else
                rs.SetBookmark(keptBookmark);
            for (int i = 0; i < 24 && !rs.BOF(); ++i)
                rs.MovePrevious();
            if (rs.BOF())
                rs.MoveFirst();
            w_.Grid().FillFivtyRows();
            for (int r = 1; r <= ListArtMatrix::kRows; ++r) {
                if (w_.Grid().RowKeys(r) == keptKeys) {
                    w_.Grid().SetCurrentRow(r);
                    break;
                }
            }
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "grid of" << w_.ZeFullBaseName << "not refilled:" << e.Description();
        }
    }
    w_.Transfer().AfterHandOver(inserted, ToBuildUp);
}
