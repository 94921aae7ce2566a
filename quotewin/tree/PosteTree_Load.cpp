#include "quotewin/tree/PosteTree.h"

#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QSignalBlocker>
#include <array>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Positions from here on are not tasks: rows parked there while branches move. Every row
// below it is shown, however many there are.
constexpr int32_t kFirstNonTaskPosition = 20000;
constexpr int kTaskSheet = 1;
constexpr int kEditionSheet = 2;
const QString kRootIndex = QStringLiteral("0100000000000000");

bool FieldTrue(db::Recordset& rs, int ordinal) {
    const QVariant v = rs.Fields(ordinal).Value();
    return !v.isNull() && v.toBool();
}

// The rows of a table without a total cannot hang under anything: the total comes back as it is
// made for a new quotation. A table that has its total is left to the reindex.
void RepairMissingRoot(db::Database& database) {
    const db::RecordsetPtr found = database.OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRIndex = ?"), db::dbOpenSnapshot, {kRootIndex});
    const bool hasRoot = found->Fields(0).Value().toInt() > 0;
    found->Close();
    if (hasRoot) {
        qCWarning(lcQuotewin) << "tree: badly indented outline with its total; left for the reindex";
        return;
    }
    database.Execute(
        QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                       "WPRPricePerUnit, WPRTotalPrice, WPRCoeff, WPRByTotal, WPRForcedMode, "
                       "WPRForcedPricePerUnit, WPRForcedTotalPrice, WPRForcedCoeff, WPRDataIsWrong, "
                       "WPRPRDataFromMinute, WPRIsAMinute, WPRSellingPricePerUnit, WPRSellingTotalPrice, "
                       "WPRForcedSellingPricePerUnit, WPRForcedSellingTotalPrice, WPRInternalQuantity) "
                       "VALUES (?, 0, '', '', 1, 0, 0, 1, ?, ?, 0, 0, 0, ?, 0, ?, 0, 0, 0, 0, 1)"),
        {kRootIndex, false, false, false, false});
}

} // namespace

bool PosteTree::ReloadingTree() {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    CatalogTree->Clear();
    if (!tasks || !state_.WPRObject || !state_.WPRObject->IsOpen())
        return true;
    int32_t failure = 0;
    QString failureText;
    {
        // The nodes come in screen order: no expand events, no repaint until the last one.
        const QSignalBlocker quiet(CatalogTree);
        CatalogTree->setUpdatesEnabled(false);
        try {
            // The screen order of the task cursor, read through a query of the six fields the tree
            // shows on the same connection: a task record has some 250 fields, and the task cursor
            // stays where it is.
            const db::RecordsetPtr rows = state_.WPRObject->OpenRecordset(
                QStringLiteral(
                    "SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRForcedMode, WPRByTotal, WPRIsAnOption "
                    "FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
                db::dbOpenSnapshot);
            db::Recordset* walk = rows.get();
            const int index = 0, position = 1, label = 2, forced = 3, byTotal = 4, option = 5;
            // The last node added on each level 1 to 8; a deeper level is forgotten once a
            // shallower node comes, so that a row that skips a level is caught, not hung under
            // an earlier branch.
            std::array<QString, 9> lastOfLevel;
            for (; !walk->EOF_(); walk->MoveNext()) {
                const int32_t pos = walk->Fields(position).asInt();
                if (pos >= kFirstNonTaskPosition)
                    break;
                const QString taskIndex = walk->Fields(index).asText();
                // A row of a damaged file whose index has lost its shape is no task.
                if (taskIndex.size() != 16) {
                    qCWarning(lcQuotewin) << "tree: row" << pos << "has no task index:" << taskIndex;
                    continue;
                }
                const QString key = NodeKey(pos);
                const int level = ReturnIndent(taskIndex);
                const QString text = walk->Fields(label).asText();
                if (level <= 1) {
                    AddTaskNode(QString(), key, text, false, false, false);
                } else {
                    const QString& parent = lastOfLevel[size_t(level - 1)];
                    if (parent.isEmpty())
                        basic::Raise(ui::treeerr::BadIndentation);
                    const int isAnOption = walk->Fields(option).asInt();
                    AddTaskNode(parent, key, text, FieldTrue(*walk, forced), FieldTrue(*walk, byTotal),
                                isAnOption == 1 || isAnOption == 3);
                }
                const size_t at = size_t(std::clamp(level, 1, 8));
                lastOfLevel[at] = key;
                for (size_t deeper = at + 1; deeper < lastOfLevel.size(); ++deeper)
                    lastOfLevel[deeper].clear();
                state_.MasterLastTask = int16_t(pos);
            }
            rows->Close();
        } catch (const basic::Error& e) {
            failure = e.Number();
            failureText = e.Description();
        }
        CatalogTree->setUpdatesEnabled(true);
    }
    if (failure == 0) {
        AlreadyCollapsed = true;
        const QString first = CatalogTree->FirstRoot();
        if (!first.isEmpty())
            CatalogTree->SetSelectedItem(first);
        return true;
    }
    qCWarning(lcQuotewin) << "tree: loading stopped:" << failure << failureText;
    if (failure == ui::treeerr::BadIndentation) {
        ui::MsgBox(
            T(QStringLiteral("Votre fichier est endommagé 'Mauvaise mise en retrait du plan'. Zexora va "
                             "tenter de le réparer.")) +
                QLatin1Char('\r') + T(QStringLiteral("Redémarrez Zexora après réparation.")),
            ui::vbCritical, T(QStringLiteral("ERREUR")));
        try {
            if (state_.WPRObject)
                RepairMissingRoot(*state_.WPRObject);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "tree: the total was not written back:" << e.what();
        }
    } else {
        ui::MsgBox(
            T(QStringLiteral("Une erreur s'est produite durant le chargement du devis.")) +
                QLatin1Char('\r') + T(QStringLiteral("Le chargement est impossible")) + QLatin1Char('\r') +
                T(QStringLiteral("Les données affichées dans les feuilles seront")) + QLatin1Char('\r') +
                T(QStringLiteral("probablement invalides !")) + ForMainOnly::ErrorLines(failure, failureText),
            ui::vbExclamation, QString());
    }
    CatalogTree->Clear();
    return false;
}

bool PosteTree::ResetTreePosition(bool forceChange, bool passAway) {
    if (SyncingTree)
        return false;
    SyncingTree = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{SyncingTree};
    sheet::Workbook& book = *state_.BillBook;
    if (book.NumSheets() < kEditionSheet)
        return false;
    const int activeSheet = book.Sheet();
    const int editionColumn = book.Col() <= 2 ? 13 : 12;
    // The task row at or above an "Edition" row: the first with a key in column 10.
    const auto positionAbove = [&book](int32_t row) -> int32_t {
        for (int32_t r = row; r > 2; --r)
            if (!book.TextSRC(kEditionSheet, r, 10).trimmed().isEmpty())
                return int32_t(book.NumberSRC(kEditionSheet, r, 11));
        return 0;
    };
    int32_t position = 0;
    bool changed = false;
    if (passAway) {
        position =
            activeSheet == kEditionSheet ? positionAbove(state_.BordereauRow) : state_.TaskSheetRow - 3;
    } else if (activeSheet == kEditionSheet) {
        if (book.Row() != state_.BordereauRow) {
            state_.BordereauRow = book.Row();
            position = positionAbove(state_.BordereauRow);
            state_.TaskSheetRow = position + 3;
            changed = true;
        }
    } else if (book.Row() != state_.TaskSheetRow) {
        state_.TaskSheetRow = book.Row();
        state_.BordereauRow = int32_t(book.NumberSRC(kTaskSheet, state_.TaskSheetRow, editionColumn));
        position = int32_t(book.NumberSRC(kTaskSheet, state_.TaskSheetRow, 11));
        changed = true;
    }
    SyncedPosition = position;
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return false;
    bool read = false;
    try {
        int32_t current = -1;
        if (!tasks->EOF_() && !tasks->BOF())
            current = tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt();
        if (!forceChange && !(changed && current != position))
            return false;
        if (!SeekPosition(position))
            return false;
        const QString key = NodeKey(tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt());
        if (!CatalogTree->Exists(key))
            return false;
        // The node usually is the selected one already: selecting it again would only clear and
        // make the same selection.
        if (CatalogTree->SelectedItem() != key)
            CatalogTree->SetSelectedItem(key);
        CatalogTree->EnsureVisible(key);
        read = ReadInformation(false);
        if (activeSheet != kTaskSheet)
            return read;
        if (CatalogTree->isVisible() && CatalogTree->width() * 15 > 50) {
            QString top;
            for (int x = 1; top.isEmpty(); x += 50) {
                if (x > CatalogTree->width() * 15)
                    return read;
                top = CatalogTree->HitTest(x, 10);
            }
            const int n = KeyPosition(top) + 1;
            const int topRow = book.Display().View(kTaskSheet).topRow;
            if (book.Row() != book.MaxRow(kTaskSheet) || topRow != n + 3)
                book.Display().SetTopLeft(n + 2, book.Display().View(kTaskSheet).leftCol, kTaskSheet);
        }
        book.SetActiveCell(KeyPosition(key) + 3, book.Col(kTaskSheet), kTaskSheet);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: following the bill stopped:" << e.what();
    }
    return read;
}

void PosteTree::DevelopTheTask() {
    // The wait panel over the window comes with the window's layout: the status bar says it meanwhile.
    core::MainWindowLink* main = core::MainWindow();
    const QString status = main ? main->StatusText(1) : QString();
    if (main)
        main->SetStatusText(1, T(QStringLiteral("Développement des branches...")));
    ui::DoEvents();
    window_.SetNeedToSave();
    DevelopingBranches = true;
    for (QTreeWidgetItemIterator it(CatalogTree); *it; ++it) {
        const QString key = CatalogTree->KeyOf(*it);
        if (!key.isEmpty() && CatalogTree->Children(key) > 0)
            CatalogTree->SetExpanded(key, true);
    }
    DevelopingBranches = false;
    sheet::Workbook& book = *state_.BillBook;
    QWidget* bill = window_.F1Book1(0);
    const bool shown = bill && bill->isVisibleTo(&window_);
    if (bill)
        bill->setVisible(false);
    const int last = book.LastDataRow(book.Sheet());
    if (last >= 3)
        book.Layout().SetRowHidden(3, last, false, book.Sheet());
    if (bill && shown)
        bill->setVisible(true);
    if (main)
        main->SetStatusText(1, status);
}

void PosteTree::X_CollapseExpandSpreadSheet(int32_t firstLineCollapsed, int32_t lastLineCollapsed,
                                            bool expand) {
    if (state_.SyncingTreeExpansion || state_.NouvelleTache || state_.NouvelleSousTache ||
        state_.PastingBranch || DevelopingBranches || window_.TheWhereAmIStringValue != QStringLiteral("A"))
        return;
    sheet::Workbook& book = *state_.BillBook;
    // A branch that the synchronisation opens to show the task it selects: its rows come back,
    // but the cursor and the rows just noted are the synchronisation's, which places the cursor
    // itself once the node is shown.
    const bool bySync = SyncingTree;
    // The positions are rows of the task sheet, whichever sheet the cursor is on.
    const int sheet = bySync ? kTaskSheet : book.Sheet();
    try {
        if (!bySync) {
            book.SetActiveCell(firstLineCollapsed + 2, book.Col());
            ui::DoEvents();
        }
        if (!expand) {
            book.Layout().SetRowHidden(firstLineCollapsed + 3, lastLineCollapsed + 3, true, sheet);
        } else {
            for (int32_t row = firstLineCollapsed + 2; row <= lastLineCollapsed + 3;) {
                const QString key = NodeKey(row - 3);
                if (!CatalogTree->Exists(key)) {
                    ++row;
                    continue;
                }
                const QString parent = CatalogTree->Parent(key);
                if (parent.isEmpty() || CatalogTree->Expanded(parent))
                    book.Layout().SetRowHidden(row, row, false, sheet);
                if (CatalogTree->Children(key) > 0 && !CatalogTree->Expanded(key)) {
                    QString last = key;
                    while (CatalogTree->Children(last) > 0)
                        last = CatalogTree->LastChild(last);
                    row = KeyPosition(last) + 4;
                } else {
                    ++row;
                }
            }
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: folding the bill stopped:" << e.what();
    }
    if (bySync)
        return;
    ui::DoEvents();
    ui::DoEvents();
    state_.TaskSheetRow = 0;
    ResetTreePosition(true, false);
}

namespace {

// The positions under a node: from its first child to its last descendant.
std::pair<int, int> BranchSpan(const ui::TreeView& tree, const QString& key) {
    const QString first = tree.Child(key);
    if (first.isEmpty()) {
        const int own = PosteTree::KeyPosition(key) + 1;
        return {own, own};
    }
    QString last = key;
    while (tree.Children(last) > 0)
        last = tree.LastChild(last);
    return {PosteTree::KeyPosition(first), PosteTree::KeyPosition(last)};
}

} // namespace

void PosteTree::Catalog_Collapse(const QString& nodeKey) {
    if (state_.RunningRecall || window_.TheWhereAmIStringValue != QStringLiteral("A") || state_.OpeningTask)
        return;
    const auto [from, to] = BranchSpan(*CatalogTree, nodeKey);
    X_CollapseExpandSpreadSheet(from, to, false);
}

void PosteTree::Catalog_Expand(const QString& nodeKey) {
    if (state_.RunningRecall || window_.TheWhereAmIStringValue != QStringLiteral("A") || state_.OpeningTask)
        return;
    const auto [from, to] = BranchSpan(*CatalogTree, nodeKey);
    AlreadyCollapsed = true;
    X_CollapseExpandSpreadSheet(from, to, true);
}
