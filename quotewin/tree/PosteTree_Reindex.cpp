#include "quotewin/tree/PosteTree.h"

#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

constexpr int kTaskSheet = 1;
constexpr int kEditionSheet = 2;
constexpr int kFirstRow = 3;
constexpr int32_t kCyan = 0xFFFF00;

bool IsEndMarker(const QString& index) {
    return index.startsWith(QLatin1String("FF")) || index.startsWith(QLatin1String("ZZ"));
}

struct TaskRow {
    QString index;
    int position = 0;
    QString label;
    QVariant thirdLines;
    int level = 0;
};

// The tasks in display order, up to the first temporary row.
std::vector<TaskRow> ReadTaskRows(db::Database& tasks) {
    std::vector<TaskRow> rows;
    const db::RecordsetPtr rs = tasks.OpenRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines FROM WordProc "
                       "ORDER BY WPRPosOnScreen, WPRIndex"),
        db::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        TaskRow row;
        row.index = rs->Fields(0).asText();
        if (IsEndMarker(row.index))
            break;
        row.position = rs->Fields(1).asInt();
        // A task without an item code is still a task.
        const QVariant label = rs->Fields(2).Value();
        row.label = db::IsNull(label) ? QString() : basic::Trim(label.toString());
        row.thirdLines = rs->Fields(3).Value();
        row.level = Wendrix::GetIndexLevel(row.index);
        rows.push_back(std::move(row));
    }
    rs->Close();
    return rows;
}

// A task is priced by a build-up sheet when the row after it in display order is no deeper.
std::vector<bool> Leaves(const std::vector<TaskRow>& rows) {
    std::vector<bool> leaves(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        leaves[i] = !(i + 1 < rows.size() && rows[i + 1].level > rows[i].level);
    return leaves;
}

// The first task whose node in the tree on screen is a branch where the table has a leaf, or the
// other way round; a task the tree does not show is judged by the table alone.
const TaskRow* FirstDisagreement(const std::vector<TaskRow>& rows, const std::vector<bool>& leaves,
                                 const ui::TreeView& tree) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString key = PosteTree::NodeKey(rows[i].position);
        if (tree.Exists(key) && (tree.Children(key) == 0) != leaves[i])
            return &rows[i];
    }
    return nullptr;
}

// Whether anything of the quotation carries a figure: a build-up line with a quantity, a price, a
// time or a cost, or a task with a price of its own. Unreadable counts as a figure.
bool HoldsAFigure(db::Database& tasks, db::Database& lines) {
    const auto any = [](db::Database& database, const QString& sql) {
        const db::RecordsetPtr rs = database.OpenRecordset(sql, db::dbOpenSnapshot);
        const bool found = !rs->EOF_();
        rs->Close();
        return found;
    };
    try {
        return any(lines, QStringLiteral("SELECT TaskIndex FROM Minute WHERE LineNumber > 0 AND "
                                         "(Quantity <> 0 OR PricePerUnit <> 0 OR TotalSupply <> 0 OR "
                                         "TimePerUnit <> 0 OR TotalTime <> 0 OR TotalAmountForTime <> 0 OR "
                                         "TotalCost <> 0 OR LineSellingPrice <> 0) LIMIT 1")) ||
               any(tasks, QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRPricePerUnit <> 0 OR "
                                         "WPRTotalPrice <> 0 OR WPRSellingPricePerUnit <> 0 OR "
                                         "WPRSellingTotalPrice <> 0 OR WPRForcedPricePerUnit <> 0 OR "
                                         "WPRForcedTotalPrice <> 0 OR WPRForcedSellingPricePerUnit <> 0 OR "
                                         "WPRForcedSellingTotalPrice <> 0 OR WPRPRDataFromMinute <> 0 OR "
                                         "WPRPVFromMinute <> 0 LIMIT 1"));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "reindex: the figures of the quotation were not read:" << e.what();
        return true;
    }
}

// The header of a task's build-up sheet: its label, and the start of its text when it has one.
QString HeaderText(const TaskRow& task) {
    QString header = task.label;
    if (!db::IsNull(task.thirdLines)) {
        QString text = task.thirdLines.toString();
        const QString cleaned = ForMainOnly::CleanTaskText(text, 46 - int(task.label.size()));
        if (!cleaned.isEmpty())
            header += QStringLiteral(" - ") + cleaned;
    }
    return Wendrix::QuotesToApostrophes(header);
}

} // namespace

void PosteTree::ReindexCurrentFile(bool fromOrder) {
    state_.Journal(QStringLiteral("ReindexCurrentFile(%1)")
                       .arg(fromOrder ? QStringLiteral("true") : QStringLiteral("false")));
    QPointer<Poste> alive(&window_);
    // The journal lists the calls of the main window's commands, not the ones the reindex makes
    // of its own window.
    struct OwnCalls {
        QPointer<Poste> window;
        size_t size = window->State().CommandJournal.size();
        ~OwnCalls() {
            if (window && window->State().CommandJournal.size() > size)
                window->State().CommandJournal.resize(size);
        }
    } ownCalls{alive};
    PosteBill& bill = window_.Bill();
    sheet::Workbook& book = *state_.BillBook;
    bool allDone = true;

    if (fromOrder && (window_.TheWhereAmIStringValue == QLatin1String("M") ||
                      window_.TheWhereAmIStringValue == QLatin1String("E"))) {
        window_.MenuStrip(QStringLiteral("A"));
        if (!alive)
            return;
        // No build-up sheet stays open over the lines being reindexed, whichever view opened it.
        if (!state_.TaskCurrentlyOpen.isEmpty())
            LogFailureOf("reindex: the build-up sheet",
                         [&] { window_.BuildUp().CloseTheTask(true, true, false); });
        ui::DoEvents();
        if (!alive)
            return;
    }
    const auto wait = [this](const QString& first, const QString& second) {
        window_.SSPanel5->setText(first + QLatin1Char('\n') + second);
    };
    window_.Form_Resize();
    wait(T(QStringLiteral("Un instant...")), T(QStringLiteral("S.V.P.")));

    struct Place {
        int sheet = kTaskSheet;
        std::vector<sheet::Range> selection;
        int row = kFirstRow, col = 1, topRow = 1, leftCol = 1;
    } place;
    LogFailureOf("reindex: the cursor", [&] {
        place.sheet = std::clamp(book.Sheet(), kTaskSheet, kEditionSheet);
        place.selection = book.Selections().Selection(place.sheet);
        place.row = book.Row(place.sheet);
        place.col = book.Col(place.sheet);
        place.topRow = book.Display().View(place.sheet).topRow;
        place.leftCol = book.Display().View(place.sheet).leftCol;
    });

    bill.MemosCompacted = false;
    QWidget* tree = CatalogTree;
    QWidget* grid = window_.F1Book1(0);
    // Whatever ends the reindex, the windows, the tree and the bill come back.
    struct Shown {
        QPointer<QWidget> tree, grid;
        QPointer<QLabel> panel;
        ~Shown() {
            if (panel) {
                panel->setVisible(false);
                panel->clear();
            }
            if (tree)
                tree->setVisible(true);
            if (grid)
                grid->setVisible(true);
        }
    } shown{tree, grid, window_.SSPanel5};
    // The sheet handlers stay idle until the end, whatever ends the reindex.
    struct Idle {
        QPointer<Poste> window;
        ~Idle() {
            if (window)
                window->State().RunningRecall = false;
        }
    } idle{alive};
    state_.RunningRecall = true;
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning});
    tree->setVisible(false);
    grid->setVisible(false);
    window_.SSPanel5->setVisible(true);
    window_.SSPanel5->raise();
    ui::DoEvents();
    if (!alive)
        return;

    if (window_.GenHeaderColor == 0)
        window_.GenHeaderColor = kCyan;
    if (window_.ForcedCellsColor == 0)
        window_.ForcedCellsColor = 0xFFFF;
    if (window_.UnForcedCellsColor == 0)
        window_.UnForcedCellsColor = 0xC0FFFF;

    wait(T(QStringLiteral("Mise à jour index des minutes... ")), T(QStringLiteral("En préparation...")));
    sheet::Workbook scratch;
    sheet::Workbook* buffer = BufferBook ? BufferBook() : nullptr;
    if (!buffer)
        buffer = &scratch;
    const PosteBill::KeptLayout kept = bill.KeepLayout(fromOrder, *buffer);

    window_.F1Book1(2)->setVisible(false);
    wait(T(QStringLiteral("Identification des postes...")), T(QStringLiteral("de minutes")));
    if (!state_.TaskCurrentlyOpen.isEmpty())
        LogFailureOf("reindex: the build-up sheet",
                     [&] { window_.BuildUp().CloseTheTask(true, true, false); });
    state_.MasterDoNotCalcTree = false;
    wait(T(QStringLiteral("Remise en ordre des index...")), QString());

    // The build-up lines follow the task table: every leaf task has its header line and its first
    // line, the lines of any other task go. All of it or nothing: a failure leaves the file as it
    // was and the quotation marked damaged, so that its next opening offers the reindex again.
    bool leafFound = false;
    bool linesDone = false;
    // The code of a task that the tree and the table disagree on: nothing was touched.
    std::optional<QString> disagreement;
    const db::DatabasePtr lines = state_.MinuteObjectDatabase;
    const db::DatabasePtr tasks = state_.WPRObject ? state_.WPRObject : lines;
    if (lines && lines->IsOpen() && tasks && tasks->IsOpen()) {
        const db::WorkspacePtr workspace = window_.MyWorkspace();
        bool inTransaction = false;
        try {
            const std::vector<TaskRow> rows = ReadTaskRows(*tasks);
            const std::vector<bool> leaves = Leaves(rows);
            // The lines of the tasks that are no leaves are deleted: a tree out of step with the
            // table (a reorganisation not written yet, a node left behind) means one of the two is
            // wrong, and no line is deleted on a judgement that may be the wrong one.
            if (const TaskRow* odd = FirstDisagreement(rows, leaves, *CatalogTree))
                disagreement = odd->label;
            if (!disagreement) {
                // The header and first lines there are, with the header's description.
                QHash<QString, QVariant> headers;
                QHash<QString, bool> firstLines;
                {
                    const db::RecordsetPtr rs =
                        lines->OpenRecordset(QStringLiteral("SELECT TaskIndex, LineNumber, Description FROM "
                                                            "Minute WHERE LineNumber IN (0, 1)"),
                                             db::dbOpenSnapshot);
                    for (; !rs->EOF_(); rs->MoveNext()) {
                        const QString task = rs->Fields(0).asText();
                        if (rs->Fields(1).asInt() == 0)
                            headers.insert(task, rs->Fields(2).Value());
                        else
                            firstLines.insert(task, true);
                    }
                    rs->Close();
                }
                workspace->BeginTrans();
                inTransaction = true;
                lines->Execute(QStringLiteral("UPDATE Minute SET IndexForWholeMinute = -1"));
                int n = 1;
                for (size_t i = 0; i < rows.size(); ++i, ++n) {
                    const TaskRow& task = rows[i];
                    if ((n & 63) == 0)
                        window_.SSPanel5->setText(T(QStringLiteral("Remise en ordre des index...")) +
                                                  QLatin1Char('\n') + T(QStringLiteral("sur poste : ")) +
                                                  QString::number(n));
                    tasks->Execute(
                        QStringLiteral("UPDATE WordProc SET WPRWholeMinuteIndex = 0 WHERE WPRIndex = ?"),
                        {task.index});
                    if (!leaves[i])
                        continue;
                    const auto header = headers.constFind(task.index);
                    const bool hasHeader = header != headers.constEnd();
                    for (int line : {0, 1}) {
                        if (line == 0 ? hasHeader : firstLines.contains(task.index))
                            continue;
                        lines->Execute(
                            QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, "
                                           "TimeUnit, Supplier, Reference, Familly, UserDefinedField, "
                                           "DatabaseSource, FreeField, IndexForWholeMinute) "
                                           "VALUES (?, ?, '', '', '', '', '', '', '', '', '', 0)"),
                            {task.index, line});
                    }
                    leafFound = true;
                    lines->Execute(
                        QStringLiteral("UPDATE Minute SET IndexForWholeMinute = 0 WHERE TaskIndex = ?"),
                        {task.index});
                    const QString former = hasHeader && !db::IsNull(*header) ? header->toString() : QString();
                    lines->Execute(QStringLiteral("UPDATE Minute SET Familly = ?, Description = ? "
                                                  "WHERE TaskIndex = ? AND LineNumber = 0"),
                                   {former.left(20), HeaderText(task), task.index});
                }
                // A table that lost its structure must not lose its build-up lines with it.
                if (leafFound)
                    lines->Execute(QStringLiteral("DELETE FROM Minute WHERE IndexForWholeMinute = -1"));
                workspace->CommitTrans();
                inTransaction = false;
                linesDone = true;
            }
        } catch (const basic::Error& e) {
            if (inTransaction) {
                try {
                    workspace->Rollback();
                } catch (const basic::Error& again) {
                    qCWarning(lcQuotewin) << "reindex: the rollback failed:" << again.what();
                }
            }
            qCWarning(lcQuotewin) << "reindex: the build-up lines were not reindexed:" << e.what();
            allDone = false;
            leafFound = false;
            ui::MsgBox(T(QStringLiteral("La réindexation des minutes a échoué : le devis est resté tel qu'il "
                                        "était.")) +
                           QLatin1Char('\r') +
                           T(QStringLiteral("La réindexation vous sera proposée à la prochaine ouverture du "
                                            "devis.")) +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical, QString());
        }
    } else {
        allDone = false;
    }
    // Stopped for safety: the quotation still needs its reindex.
    if (linesDone && !leafFound) {
        allDone = false;
        ui::MsgBox(T(QStringLiteral("Zexora n'a trouvé aucune minute dans votre devis. Par sécurité, la "
                                    "réindexation va être stoppée !")),
                   ui::vbCritical, QString());
    }
    if (disagreement) {
        allDone = false;
        ui::MsgBox(
            T(QStringLiteral("L'arborescence des postes à l'écran ne correspond plus à la table des postes "
                             "du devis (poste [ ")) +
                *disagreement + QStringLiteral(" ]).") + QLatin1Char('\r') +
                T(QStringLiteral("Par sécurité, la réindexation est stoppée : aucune minute n'a été "
                                 "supprimée.")) +
                QLatin1Char('\r') + T(QStringLiteral("Fermez puis rouvrez le devis avant de le réindexer.")),
            ui::vbCritical, QString());
    }
    if (!alive)
        return;
    LogFailureOf("reindex: the task cursor", [&] {
        if (state_.WPRCloneRecordset)
            state_.WPRCloneRecordset->MoveFirst();
        const QString first = CatalogTree->FirstRoot();
        if (!first.isEmpty()) {
            CatalogTree->SetSelectedItem(first);
            CatalogTree->EnsureVisible(first);
        }
    });

    // A reindex asked for that found nothing to rebuild leaves the bill as it is.
    const bool refill = leafFound || !fromOrder;
    if (refill) {
        bill.X_ScanDataFillSpreadSheet();
        if (!alive)
            return;
        // The filling gives the sheet handlers back; the reindex is not over yet.
        state_.RunningRecall = true;
    }
    LogFailureOf("reindex: the tax rate",
                 [&] { book.SetNumberSRC(kEditionSheet, 2, 11, window_.TVADouble); });
    // After a failed reindex the lines stay exactly as they were. The bill rebuilt at the opening
    // of a sound quotation without a single figure (a new quotation made without a master) has no
    // price that could be out of date: the marks stay as the file keeps them, so that its prices
    // show.
    if (linesDone && (fromOrder || state_.TaskTableRepairedAtLoad || HoldsAFigure(*tasks, *lines)))
        ForMainOnly::MarkAllForRecalc();
    bill.PutLayoutBack(kept, *buffer, refill);
    LogFailureOf("reindex: the total row", [&] {
        book.SetFormulaSRC(kTaskSheet, 3, 12,
                           QStringLiteral("Edition!M%1").arg(int(book.NumberSRC(kTaskSheet, 1, 12))));
    });
    ForMainOnly::SetGlobalPVIsWrong(window_.GlobalPVIsWrong ? -1 : 0);
    CheckNeedsReindex(false, true);
    bill.WriteHeadings();
    LogFailureOf("reindex: the cursor", [&] {
        book.SetSheet(place.sheet);
        std::vector<sheet::Range> selection = place.selection;
        for (sheet::Range& r : selection) {
            r.row1 = std::max(r.row1, kFirstRow);
            r.row2 = std::max(r.row2, r.row1);
        }
        if (!selection.empty())
            book.Selections().SetSelection(selection, place.sheet);
        book.SetActiveCell(std::max(place.row, kFirstRow), place.col, place.sheet);
        book.Display().SetTopLeft(place.topRow, place.leftCol, place.sheet);
    });
    LogFailureOf("reindex: the tree", [&] { ResetTreePosition(false, false); });
    if (MainMenuLink* menus = MainMenus())
        LogFailureOf("reindex: the tools", [&] { menus->UpdateMenusForContext(false); });
    LogFailureOf("reindex: the number formats", [&] {
        bill.FormatTheColsRounded();
        book.Calc().Recalc();
    });
    window_.SSPanel5->setVisible(false);
    tree->setVisible(true);
    grid->setVisible(true);
    grid->raise();
    LogFailureOf("reindex: the tree colours", [&] { ColourTreeNodes(); });
    lock.Release();
    state_.RunningRecall = false;
    window_.SSPanel5->clear();
    window_.Form_Resize();
    if (book.Sheet() == kTaskSheet && ForMainOnly::ShowShareAndSimColumns)
        LogFailureOf("reindex: the sharing columns", [] { ForMainOnly::ShowShareAndSimColumns(); });

    state_.CalcReallyEverything = true;
    LogFailureOf("reindex: the tree", [&] { ResetTreePosition(true, false); });
    window_.GiveFocusTOActiveControl();
    if (allDone)
        state_.ErrorWhileLoadingIt = false;
    window_.SetNeedToSave();

    if (!bill.MemosCompacted)
        return;
    const int answer = ui::MsgBox(
        T(QStringLiteral("L'indexation a considérablement réduit la taille du devis. Pour bénéficier d'une "
                         "vitesse accrue, il est souhaitable d'effectuer une optimisation.")) +
            QStringLiteral("\r\r") + T(QStringLiteral("Souhaitez-vous optimiser le devis dès maintenant !")),
        ui::vbYesNo | ui::vbQuestion, T(QStringLiteral("Optimiser ?")));
    if (answer != ui::vbYes)
        return;
    // The save optimises the file while the flag is up.
    struct Optimising {
        Optimising() { ForMainOnly::ReindexInProgress = true; }
        ~Optimising() { ForMainOnly::ReindexInProgress = false; }
    } optimising;
    const QString view = window_.TheWhereAmIStringValue;
    if (view == QLatin1String("A") || view == QLatin1String("B") || view == QLatin1String("T")) {
        window_.MnuFileItem_Click(4);
    } else if (view == QLatin1String("M") || view == QLatin1String("N")) {
        window_.CommitAndBeginTrans(true, QString());
        window_.BuildUp().Commands().MMnuFileItem_Click(4);
    } else if (view == QLatin1String("E")) {
        window_.Environment().ErecordMnu_Click();
    }
}

void PosteTree::CheckNeedsReindex(bool fromLoad, bool expandFirst) {
    if (!fromLoad && window_.TheWhereAmIStringValue != QLatin1String("A"))
        return;
    sheet::Workbook& book = *state_.BillBook;
    ui::TreeView& tree = *CatalogTree;
    const bool treeShown = !tree.isHidden();
    try {
        book.SetSheet(kTaskSheet);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "consistency check: no task sheet:" << e.what();
        return;
    }
    tree.setVisible(false);
    state_.SyncingTreeExpansion = true;
    try {
        const int last = book.LastDataRow(kTaskSheet);
        if (expandFirst)
            for (int row = last; row >= kFirstRow; --row) {
                const QString key = PosteTree::NodeKey(row - kFirstRow);
                if (tree.Exists(key) && tree.Children(key) > 0 && !tree.Expanded(key))
                    tree.SetExpanded(key, true);
            }
        // A branch whose rows below are hidden is folded; a hidden row hides what is under it.
        bool hiddenBelow = false;
        for (int row = last; row >= kFirstRow; --row) {
            const QString key = PosteTree::NodeKey(row - kFirstRow);
            if (!tree.Exists(key))
                continue;
            const bool hidden = book.Layout().RowHidden(row, kTaskSheet);
            if (tree.Children(key) > 0) {
                if (hiddenBelow)
                    tree.SetExpanded(key, false);
                hiddenBelow = hidden;
            } else if (hidden) {
                hiddenBelow = true;
            }
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "consistency check failed:" << e.what();
        ui::MsgBox(T(QStringLiteral("Le devis nécessite une réindexation.")) + QStringLiteral("\r\n") +
                       T(QStringLiteral("Erreur N : ")) + QString::number(e.Number()) + QStringLiteral("  ") +
                       e.Description(),
                   ui::vbOKOnly, QString());
    }
    state_.SyncingTreeExpansion = false;
    tree.setVisible(treeShown);
    const bool guard = SyncingTree;
    SyncingTree = false;
    LogFailureOf("reindex: the tree", [&] { ResetTreePosition(true, false); });
    SyncingTree = guard;
}
