// Articles leaving the window: the standard transfer of the chosen articles (or of the current
// one) into the transfer file and from there into the open build-up sheet of the current
// quotation, by the insert tools, their keys or a drop on the build-up sheet; the drag of rows
// over another article window's grid; and the field-use button of a virtual base.
#include "bases/articles/ListArtMatrixTransfer.h"

#include "bases/Log.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtVirtual.h"
#include "bases/articles/TransferFile.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/PacedEvents.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/DragDrop.h"
#include "quotefile/ArticleTransferLink.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/QuotationFileWindow.h"

#include <QFrame>

using namespace ListArtMatrixTables;

namespace {

// The article window a dragged control belongs to.
ListArtMatrix* WindowOf(const ui::DragSource& source) {
    // Climbs the parents of the dragged control until one is an article window. A drag without a
    // control, or from outside such a window, gives null.
    for (QObject* o = source.control ? source.control->parent() : nullptr; o; o = o->parent())
        if (auto* w = qobject_cast<ListArtMatrix*>(o))
            return w;
    return nullptr;
}

} // namespace

// Copies the chosen slots, turns each into a block, writes the blocks to the transfer file and,
// unless FileOnly is set, has HandOver insert them into the quotation. The blocks are gathered
// first and written in one go, so an article that cannot be evaluated stops the transfer before
// any insertion.
void ListArtMatrixTransfer::TransferArticles(int Mode, bool FileOnly, bool ToBuildUp) {
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    bool empty = true;
    // A count that cannot be read leaves the flag true, so the base is then treated as an empty
    // one.
    try {
        empty = rs.RecordCount() == 0;
    } catch (const basic::Error&) {
    }
    if (empty) {
        ui::MsgBox(T("Aucun article dans la base !"), ui::vbExclamation, QString());
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    // The window refuses input for as long as events may reach it during the transfer. Written
    // into the file alone, the articles let events run only at the paced turns of the loop and
    // under its messages: the window is disabled when the first of them comes, so that a transfer
    // of a few milliseconds neither paints the grid disabled nor enabled again. A hand-over into
    // a quotation may run events at any time: the window is disabled from the start.
    bool disabled = false;
    // May be called again at each point where events can run; only the first call disables the
    // window. The flag also tells the end of the transfer whether there is anything to enable
    // again.
    const auto disable = [&] {
        if (!disabled)
            w_.EnableDisable(false, false);
        disabled = true;
    };
    if (FileOnly)
        w_.ReinitTimer10();
    else
        disable();
    ui::PacedEvents events;
    ui::SetBusyCursor(true);
    w_.F1BookART->Display().SetMousePointer(11);
    // The destructor resets the pointers on every way out, an exception included. The window may
    // have been unloaded by then, in which case the grid is left alone.
    struct Pointers {
        ListArtMatrix& w;
        ~Pointers() {
            ui::SetBusyCursor(false);
            if (!w.State().unloaded_)
                w.F1BookART->Display().SetMousePointer(0);
        }
    } pointers{w_};

    // The articles chosen, or the current one alone with the quantity 1.
    int count = 0;
    while (count < ListArtMatrix::kSelectionSlots && !s_.SelectionBuffer_[size_t(count)].bookmark.isEmpty())
        ++count;
    // The loop works on a copy, so events that run between two articles can change the selection
    // buffer without disturbing the list being transferred.
    std::vector<ListArtMatrix::SelectionSlot> chosen(s_.SelectionBuffer_.begin(),
                                                     s_.SelectionBuffer_.begin() + count);
    // With nothing chosen, the current row's article is taken. If the recordset cannot be placed
    // on it, the count stays 0 and the error branch below follows.
    if (count == 0) {
        bool wrong = false;
        w_.Grid().PositionRecordset(wrong);
        if (!wrong) {
            chosen.push_back({rs.Bookmark(), QStringLiteral("1")});
            count = 1;
        }
    }
    const QString path = TransferFile::Path();
    // The count is captured by reference, so the file gets its value at the time of the call: 1
    // when the current article was taken alone. A failed write is reported here and returns false,
    // which keeps HandOver from running.
    auto writeFile = [&](const std::vector<TransferFile::Block>& blocks) {
        try {
            TransferFile::Write(path, count, blocks);
            return true;
        } catch (const basic::Error& e) {
            disable();
            ui::MsgBox(e.Description(), ui::vbCritical, T("ERREUR"));
            return false;
        }
    };
    bool inserted = false;
    if (count == 0) {
        disable();
        ui::MsgBox(T("Impossible de sélectionner l'article courant !"), ui::vbCritical, T("ERREUR"));
        // The file is still written, with a count of 0 and no blocks.
        writeFile({});
    } else {
        std::vector<TransferFile::Block> blocks;
        bool warned = false, recalc = false, failed = false;
        for (int i = 0; i < count && !failed; ++i) {
            if (events.Due()) {
                disable();
                events.Run();
            }
            ListArtMatrix::SelectionSlot& slot = chosen[size_t(i)];
            bool found = true;
            // An article counts as vanished if either placing the recordset or reading its first
            // field fails. The value read is not used; the read is there to bring out the error
            // now, before the block is built.
            try {
                rs.SetBookmark(slot.bookmark);
                (void)rs.Fields(0).Value();
            } catch (const basic::Error&) {
                found = false;
            }
            if (!found) {
                // A vanished article still takes a block, so the number of blocks stays equal to
                // the count given to the file and the others keep their places. The message
                // appears once per transfer, however many articles are gone.
                blocks.push_back(TransferFile::VanishedArticleBlock());
                if (!warned) {
                    warned = true;
                    disable();
                    ui::MsgBox(T("Certains articles sélectionnés ont été") + QLatin1Char('\r') +
                                   T("détruits par un autre utilisateur.") + QLatin1Char('\r') +
                                   T("Ils seront représentés par des lignes") + QLatin1Char('\r') +
                                   T("blanches."),
                               ui::vbExclamation, QString());
                }
                continue;
            }
            // A field that this base does not have gives a null value instead of an error.
            auto value = [&](const char* field) -> QVariant {
                const QString name = QString::fromLatin1(field);
                return rs.HasField(name) ? rs.Fields(name).Value() : QVariant();
            };
            TransferFile::ArticleValues v;
            v.description = value("Description");
            v.reference = value("Reference");
            v.familly = value("Familly");
            v.userDefinedField = value("UserDefinedField");
            v.supplier = value("Supplier");
            v.unit = value("Unit");
            v.currencies = value("Currencies");
            v.supplyKind = value("SupplyKind");
            v.workTime = value("WorkTime");
            v.kindOfWork = value("KindOfWork");
            v.hardPrice = value("HardPrice");
            v.priceOff = value("PriceOff");
            // With a discount file open, the discount found for the article's family replaces the
            // one stored in the article, and a null price becomes 0.
            if (s_.DiscountBaseOpen_ && s_.DiscountRecordset_) {
                if (v.hardPrice.isNull())
                    v.hardPrice = 0.0;
                v.priceOff =
                    DiscountRule::Look(*s_.DiscountRecordset_, s_.DiscountSupplierCode_, v.familly).discount;
            }
            // The build-up line gets the figures the panel showed: those of the article's
            // calculation sheet when it has one.
            if (w_.Panel().HasArticleCalc()) {
                disable();
                double price = 0, discount = 0, time = 0;
                if (w_.Panel().EvaluateArticleCalc(price, discount, time) !=
                    ListArtMatrixPanel::CalcOutcome::Evaluated) {
                    // One calculation sheet without a usable result ends the whole transfer: the
                    // loop stops and nothing is handed over, not even the articles already read.
                    ui::MsgBox(
                        T("L'article (") + TextOf(v.description).trimmed() +
                            T(") comporte un calcul étendu qui ne peut être évalué correctement. Editez le "
                              "calcul pour corriger"),
                        ui::vbCritical);
                    failed = true;
                    break;
                }
                // The recordset is placed on the article again after the evaluation, because the
                // dates and the forced selling price are still to be read from it.
                rs.SetBookmark(slot.bookmark);
                // These figures come last, so they also override a discount taken from the
                // discount file.
                v.hardPrice = price;
                v.priceOff = discount;
                v.workTime = time;
            }
            v.baseDate = value("BaseDate");
            v.alterDate = value("AlterDate");
            // A quantity that is only the decimal separator counts as 1. The buffer is corrected
            // too, but only if the slot still holds the same article, since it may have changed
            // while events ran.
            if (slot.quantity.trimmed() == DecimalSeparator) {
                slot.quantity = QStringLiteral("1");
                if (i < ListArtMatrix::kSelectionSlots &&
                    s_.SelectionBuffer_[size_t(i)].bookmark == slot.bookmark)
                    s_.SelectionBuffer_[size_t(i)].quantity = slot.quantity;
            }
            QString q = slot.quantity;
            v.quantity = Wendrix::LocalTextToDouble(q);
            // One quantity other than zero is enough to ask for the recalculation; if all of them
            // are zero, HandOver does not request it.
            recalc = recalc || v.quantity != 0;
            // Without the forced-price flag the field is passed as 0 and whatever the base holds
            // there is ignored.
            v.sellingPriceForced = w_.ThisIsAForcedPriceOne ? value("SellingPriceForced") : QVariant(0.0);
            blocks.push_back(TransferFile::ArticleBlock(v));
        }
        if (failed) {
            // The blocks gathered before the failure are dropped, and the file is written without
            // any.
            writeFile({});
            w_.F1BookART->show();
        } else if (writeFile(blocks) && !FileOnly) {
            // The path number is padded to two digits, so path 3 gives "03 - " followed by the
            // file name of the base. HandOver receives this text both plain and in double quotes.
            const QString designation = QStringLiteral("%1 - ").arg(w_.MyPathNum, 2, 10, QLatin1Char('0')) +
                                        Wendrix::GetFileNameOfPath(w_.ZeFullBaseName);
            inserted = HandOver(Mode, designation, QLatin1Char('"') + designation + QLatin1Char('"'), false, recalc);
        }
    }
    // The window is enabled before AfterHandOver, which may give the focus back to the grid; a
    // disabled widget cannot take it.
    if (disabled)
        w_.EnableDisable(true, false);
    AfterHandOver(inserted, ToBuildUp);
}

// Without a current quotation it returns false before any transaction is begun. Otherwise the
// insertion runs in its own transaction, and a failure, whether thrown or reported through the
// flag, is rolled back. On success no commit is made here.
bool ListArtMatrixTransfer::HandOver(int Mode, const QString& FileOfBaseOne, const QString& FileOfBase,
                                     bool ThatWasAVDB, bool Recalc) {
    ArticleTransferLink* quotation = CurrentArticleTransferLink();
    if (!quotation)
        return false;
    quotation->CommitAndBeginTrans(false, T("Importer article(s)"));
    int32_t line = 0;
    bool succeeded = false;
    try {
        // Any mode other than 0 has the same effect here, as only the comparison with 0 is passed
        // on.
        quotation->MinuteInsertArticles(false, quotation->ImportWithNoPriceOffValue(), FileOfBaseOne, QString(), line,
                                        Mode != 0, FileOfBase, TransferFile::kFileName, ThatWasAVDB, succeeded);
        // A chosen quantity has the insertion recalculate the sheet already; it is recalculated
        // again only when that left it wrong.
        if (succeeded && Recalc && quotation->MinuteIsWrong())
            quotation->MinuteRecalcTask();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "insertion of articles of" << w_.ZeFullBaseName << "failed:" << e.Description();
        ui::MsgBox(T("Les articles n'ont pas pu être insérés dans la minute.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, T("ERREUR"));
        // The error may come from the recalculation, after the insertion has already set the flag
        // to true. Without this reset the rollback below would be skipped.
        succeeded = false;
    }
    // Nothing of a failed insertion stays in the quotation.
    if (!succeeded)
        quotation->RollBackTheTrans();
    return succeeded;
}

// Decides where the user ends up: back in the grid when nothing was inserted, otherwise in the
// build-up sheet or the grid according to ToBuildUp.
void ListArtMatrixTransfer::AfterHandOver(bool Inserted, bool ToBuildUp) {
    if (!Inserted) {
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    ArticleTransferLink* quotation = CurrentArticleTransferLink();
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    // Bit 8 of the quotation's value makes this window close after an insertion meant for the
    // build-up sheet: 12 has the bit, 4 does not.
    if (quotation && (quotation->EnvirWordValue() & 8) && ToBuildUp) {
        // The pointers are reset before the window is unloaded, because the clean-up in
        // TransferArticles no longer touches the grid after that.
        ui::SetBusyCursor(false);
        w_.F1BookART->Display().SetMousePointer(0);
        if (window)
            window->GiveFocusTOActiveControl();
        w_.UnloadMe();
        return;
    }
    // The selection is emptied only after a successful insertion, so after a failure the user can
    // try again with the same articles.
    w_.Selection().DeselectAllBmks();
    w_.F1BookART->SetActiveCell(w_.F1BookART->Row(), w_.ActiveIndexArticles + 2);
    if (ToBuildUp && window)
        window->GiveFocusTOActiveControl();
    else if (!ToBuildUp)
        w_.Grid().GiveFocusToSSSheet();
}

void ListArtMatrixTransfer::InsertFromMinute() {
    if (w_.ItsAVirtualDatabase)
        w_.Virtual().TransferVirtualArticles(0, false, true);
    else
        TransferArticles(0, false, true);
}

// --- rows dragged over the grid ---

void ListArtMatrixTransfer::HideDropLine() {
    w_.Frame2->hide();
}

// Each move starts by assuming that no drop is possible and sets the drop row again only if this
// position allows one. F1BookART_DragDrop relies on that last answer.
void ListArtMatrixTransfer::F1BookART_DragOver(const ui::DragSource& Source, int x, int y, int) {
    s_.DropRow_ = -1;
    w_.ReinitTimer10();
    ListArtMatrix* source = WindowOf(Source);
    if (source) {
        s_.DragSourceSlot_ = source->MyID;
        source->ReinitTimer10();
    }
    if (source && Source.IsControl(QStringLiteral("F1BookART")) && source != &w_) {
        int row = 0, col = 0;
        w_.F1BookART->View().HitTest(x, y, row, col);
        // Rows can be dropped only on a virtual base, from the grid of another article window, and
        // with the pointer on a row numbered 1 or higher.
        if (w_.ItsAVirtualDatabase && row > 0) {
            const QRect grid = w_.TwipsOf(w_.F1BookART);
            // The line lies on the lower edge of the row under the pointer. With the grid at 600
            // twips, the row top at 510 and a height of 255, it is placed at 1365; its thickness
            // of 30 twips is two pixels at 96 dpi.
            w_.Place(w_.Frame2, grid.left(),
                     grid.top() + w_.F1BookART->View().RowTopTwips(row) + w_.F1BookART->View().RowHeightTwips(row),
                     grid.width(), 30);
            w_.Frame2->show();
            w_.Frame2->raise();
            s_.DropRow_ = row;
            source->DragIcon = source->Cursors[4];
        } else {
            HideDropLine();
            source->DragIcon = source->Cursors[5];
        }
        w_.DragSourceWindow = source;
    } else if (source == &w_) {
        HideDropLine();
        w_.DragIcon = w_.Cursors[5];
    } else {
        HideDropLine();
    }
    // The source slot is kept only together with a valid drop row, so the two are either both set
    // or both -1.
    if (s_.DropRow_ == -1)
        s_.DragSourceSlot_ = -1;
}

// The coordinates of the drop itself are ignored: the row is the one the last F1BookART_DragOver
// stored, and -1 there means that nothing is inserted.
void ListArtMatrixTransfer::F1BookART_DragDrop(const ui::DragSource& Source, int, int) {
    ListArtMatrix* source = WindowOf(Source);
    if (Source.IsControl(QStringLiteral("F1BookART")) && source && source != &w_ && w_.ItsAVirtualDatabase &&
        s_.DropRow_ != -1) {
        HideDropLine();
        // A cell still being edited is finished first, before the insertion begins.
        if (w_.F1BookART->Editing().EditInProgress())
            w_.F1BookART->Editing().FinishCellEdit();
        w_.EnableDisable(false, false);
        int target = w_.MyID;
        // The source window carries out the insertion and is told the target by its number. This
        // window may be unloaded by the time it returns, hence the test before it is enabled
        // again.
        source->Virtual().InsertArticlesInVirtual(target);
        if (!s_.unloaded_)
            w_.EnableDisable(true, false);
        ui::DoEvents();
    }
    HideDropLine();
    // Both values are cleared even when the drop was refused, so that a later drop cannot reuse an
    // old row.
    s_.DropRow_ = -1;
    s_.DragSourceSlot_ = -1;
}

// --- "Utiliser" ---

void ListArtMatrixTransfer::Command3_Click() {
    w_.StopIdleTimer();
    // Steps through eight entries in a circle: 0 to 6 move on by one, while 7 goes back to 0, as
    // does -1, when no entry is selected.
    const int next =
        w_.Combo2->ListIndex() >= 0 && w_.Combo2->ListIndex() < 7 ? w_.Combo2->ListIndex() + 1 : 0;
    w_.Combo2->setCurrentIndex(next);
    s_.TransferMode_ = next;
    w_.ReinitTimer10();
}
