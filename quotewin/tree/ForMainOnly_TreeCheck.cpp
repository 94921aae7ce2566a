/*
 * Walks the task records in screen order and compares each one with its row in the bill's task
 * sheet and its node in the tree, then looks for the leaf tasks in the printed bill. The walk
 * moves the quotation window's shared task cursor, so the entry point saves its index and bookmark
 * first and puts them back afterwards. A difference travels back as the text of a row, which the
 * user sees unless the call is silent.
 */
#include "quotewin/tree/ForMainOnly_TreeCheck.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <optional>
#include <vector>

namespace ForMainOnly {

namespace {

// Positions from this value up do not belong to tasks; the first one met ends the walk.
constexpr int32_t kFirstNonTaskPosition = 20000;

// The difference found, as "item code - designation" of the row where it lies; nothing when the
// three agree.
std::optional<QString> FindDifference(Poste& window) {
    using namespace BillCells;
    PosteState& state = window.State();
    const db::RecordsetPtr& tasks = state.WPRCloneRecordset;
    const sheet::Workbook& book = *state.BillBook;
    const ui::TreeView& tree = *window.Tree().CatalogTree;
    const auto rowText = [&](int sheetNumber, int row) {
        return book.TextSRC(sheetNumber, row, kLabel) + QStringLiteral(" - ") +
               book.TextSRC(sheetNumber, row, kDesignation);
    };
    // Searches column 10 of the printed bill for an index from row `from` down to `last`.
    const auto search = [&](int32_t& from, int32_t last, const QString& index) {
        // The row is shared between calls and only moves forward, so leaves must appear in the
        // bill in the same order as in the records. If one leaf is found at row 15, the next is
        // sought from row 15 down, and a match at row 12 counts as missing.
        for (; from <= last; ++from)
            if (book.TextSRC(EditionSheet, from, kKey) == index)
                return true;
        // After a failed search the row goes back to the end of the range, so the caller reads its
        // text from inside the sheet.
        from = std::max(int32_t(BillCells::kFirstRow), last);
        return false;
    };
    // Both limits are stored in cells of the sheet's first rows: the end of the main area and the
    // end of the whole bill.
    const int32_t mainEnd = int32_t(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    const int32_t lastRow = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    tasks->SetIndex(QStringLiteral("ScreenIndex"));
    tasks->MoveFirst();
    int32_t r = BillCells::kFirstRow;
    // The leaf option tasks, compared with the option section below the main area.
    std::vector<QString> optionLeaves;
    for (; !tasks->EOF_(); tasks->MoveNext()) {
        const int32_t p = tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt();
        const QString index = tasks->Fields(QStringLiteral("WPRIndex")).asText();
        // Leaving the loop here, not just skipping the record, relies on the index delivering
        // positions in ascending order.
        if (p >= kFirstNonTaskPosition || index.startsWith(QLatin1String("FF")))
            break;
        // Position 0 sits on the first bill row and position 3 three rows below it, so a task
        // moved on one side only shows up here.
        if (book.TextSRC(TaskSheet, p + BillCells::kFirstRow, kKey) != index)
            return rowText(TaskSheet, p + BillCells::kFirstRow);
        const QString key = PosteTree::NodeKey(p);
        // An empty text still counts as a difference, because only nullopt means agreement; the
        // message then has nothing between its brackets.
        if (!tree.Exists(key))
            return QString();
        if (tree.Children(key) > 0)
            continue;
        if (tasks->Fields(QStringLiteral("WPRIsAnOption")).asInt() != 0) {
            optionLeaves.push_back(index);
            continue;
        }
        // The row named is the last one searched, not the place where the task should have been.
        if (!search(r, mainEnd, index))
            return rowText(EditionSheet, r);
    }
    r = mainEnd;
    for (const QString& index : optionLeaves)
        if (!search(r, lastRow, index))
            return rowText(EditionSheet, r);
    return std::nullopt;
}

} // namespace

void CheckTreeIntegrity(bool& differs, bool silent) {
    differs = false;
    auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow());
    if (!window)
        return;
    window->State().Journal(QStringLiteral("CheckTreeIntegrity(%1)")
                                .arg(silent ? QStringLiteral("true") : QStringLiteral("false")));
    PosteState& state = window->State();
    const db::RecordsetPtr& tasks = state.WPRCloneRecordset;
    // Without records or a bill nothing is compared, and differs stays false.
    if (!tasks || !state.BillBook)
        return;
    QString keptIndex;
    QString keptBookmark;
    try {
        keptIndex = tasks->Index();
        if (!tasks->EOF_() && !tasks->BOF())
            keptBookmark = tasks->Bookmark();
    } catch (const basic::Error&) {
    }
    // The earlier value is kept because the flag may already be set when the check starts; it is
    // restored at the end.
    const bool keptRecall = state.RunningRecall;
    std::optional<QString> difference;
    state.RunningRecall = true;
    try {
        difference = FindDifference(*window);
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "tree check: the walk failed:" << e.what();
        // A walk that fails is reported as a difference, so the caller does not take an unread
        // quotation for a sound one.
        difference = QString();
    }
    if (difference) {
        differs = true;
        if (!silent) {
            const QString crlf = QStringLiteral("\r\n");
            ui::MsgBox(
                Localize::TranslateText(QStringLiteral("Le contrôleur d'intégrité a détecté une différence "
                                                       "entre la structure du devis présent à "
                                                       "l'écran et son image physique sur le disque.")) +
                    crlf + Localize::TranslateText(QStringLiteral("Le poste ")) + QStringLiteral("[ ") +
                    *difference + QStringLiteral(" ]") +
                    Localize::TranslateText(QStringLiteral(" est introuvable dans le bordereau !")) + crlf +
                    crlf + Localize::TranslateText(QStringLiteral("Réindexez le devis SVP.")),
                ui::vbCritical, QString());
        }
    }
    try {
        // The index goes back before the bookmark, so that the bookmark has the last word on the
        // current record. Whatever could not be saved is empty and is skipped.
        if (!keptIndex.isEmpty())
            tasks->SetIndex(keptIndex);
        if (!keptBookmark.isEmpty())
            tasks->SetBookmark(keptBookmark);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree check: the task cursor was not put back:" << e.what();
    }
    state.RunningRecall = keptRecall;
}

} // namespace ForMainOnly
