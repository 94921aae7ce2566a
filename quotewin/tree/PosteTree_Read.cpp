/*
 * Carries the task of the selected tree node to the bill's task sheet, the tools and the build-up
 * view. ReadInformation finds the record by the position in the node's key and copies it out;
 * OpenTask reads it that way first, then opens the build-up sheet of the current record, going
 * through FindNearestMinuteTask when the node is a branch. The steps hand the task on through the
 * cursor of state_.WPRCloneRecordset, so a call that moves it changes what the next one reads. The
 * index of the open sheet is kept both in the slot's OpenMinuteTaskKeys and in
 * state_.TaskCurrentlyOpen, and the two are set together.
 */
#include "quotewin/tree/PosteTree.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QWidget>
#include <cmath>

namespace {

constexpr int kTaskSheet = 1;
constexpr int kEditionSheet = 2;

// These nodes have no position in their key; here they must match in exact case.
bool IsParameterNode(const QString& key) {
    return key == QLatin1String("Horaire") || key == QLatin1String("Change") ||
           key == QLatin1String("Fourniture");
}

// What the task sheet and the tools show of a task, read in full before anything is written, so
// that a record that cannot be read leaves the row and the tools as they were.
struct TaskView {
    QString index;
    int32_t position = 0;
    QString label;
    QString unit;
    // Stays 1 when the record holds no quantity.
    double quantity = 1;
    // Set for an infinite quantity or one that is not a number; such a value never reaches the
    // sheet.
    bool quantityRefused = false;
    bool byTotal = false;
    bool forced = false;
    int isAnOption = 0;
};

// A null field counts as false.
bool TrueValue(const QVariant& v) {
    return !v.isNull() && v.toBool();
}

TaskView ReadTaskView(db::Recordset& tasks) {
    TaskView v;
    v.index = tasks.Fields(QStringLiteral("WPRIndex")).asText();
    v.position = tasks.Fields(QStringLiteral("WPRPosOnScreen")).asInt();
    v.label = tasks.Fields(QStringLiteral("WPRLabel")).asText().trimmed();
    const QVariant unit = tasks.Fields(QStringLiteral("WPRUnit")).Value();
    // Only a null unit takes the default; a unit left empty on purpose stays empty.
    v.unit = unit.isNull() ? Localize::TranslateText(QStringLiteral("Ens.")) : unit.toString().trimmed();
    const QVariant quantity = tasks.Fields(QStringLiteral("WPRQuantity")).Value();
    if (!quantity.isNull()) {
        v.quantity = quantity.toDouble();
        v.quantityRefused = !std::isfinite(v.quantity);
    }
    v.byTotal = TrueValue(tasks.Fields(QStringLiteral("WPRByTotal")).Value());
    v.forced = TrueValue(tasks.Fields(QStringLiteral("WPRForcedMode")).Value());
    v.isAnOption = tasks.Fields(QStringLiteral("WPRIsAnOption")).asInt();
    return v;
}

// Does nothing while the main menu or the tool is absent. The caller keeps ToolEventsEnabled off,
// so that a state set from code is not handled as a click.
void SetTool(const QString& id, bool pressed) {
    MainMenuLink* menus = MainMenus();
    ui::ToolRegistry* tools = menus ? menus->MainTools() : nullptr;
    if (ui::Tool* tool = tools ? tools->Find(id) : nullptr)
        tool->SetState(pressed ? 1 : 0);
}

} // namespace

// False means that the record could not be read and the user was told; when there is nothing to
// read the answer is true. With `deleted` the cursor goes to the last task at or before the node's
// position, since the task itself may be gone.
bool PosteTree::ReadInformation(bool deleted) {
    if (state_.Quitting)
        return true;
    const bool toolEvents = ToolEventsEnabled;
    // Off while the tools are set from the record. Early exits and a failed read put the former
    // value back, whereas a completed read turns the events on.
    ToolEventsEnabled = false;
    if (state_.NoReadInformation) {
        ToolEventsEnabled = toolEvents;
        return true;
    }
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    const QString selected = CatalogTree->SelectedItem();
    if (!tasks || selected.isEmpty()) {
        ToolEventsEnabled = toolEvents;
        return true;
    }
    sheet::Workbook& book = *state_.BillBook;
    QuotationSlot* slot = window_.OwnSlot();
    // A parameter node gives -1, brought up to 0, so the root's record is read for it.
    const int32_t nodePosition = std::max(0, KeyPosition(selected));
    try {
        // The screen order is usually in force already; its row is read again at the first field
        // read if a write may have changed it, as the setting of the index would.
        const QString screenOrder = QStringLiteral("ScreenIndex");
        if (tasks->Index() != screenOrder)
            tasks->SetIndex(screenOrder);
        // The cursor usually stands on the task already (the view switch reads it up to four
        // times in a row): a task's position is its own, so the seek would land where it stands.
        const bool onTheTask = !deleted && TaskCursor::StandsOnPosition(*tasks, nodePosition);
        if (!onTheTask) {
            // For node 5, "<" with 6 lands on 5 if it is still there and otherwise on 4; ">=" with
            // 5 would go forward instead.
            if (deleted)
                tasks->Seek(QStringLiteral("<"), QVariantList{nodePosition + 1, QString()});
            else
                tasks->Seek(QStringLiteral(">="), QVariantList{nodePosition, QString()});
            // The root stands first: the cursor goes there when the seek finds nothing. Moving
            // there before every seek read a batch of the table's wide rows ahead for nothing.
            if (nodePosition == 0 && tasks->NoMatch())
                tasks->MoveFirst();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the selected task was not found:" << e.what();
    }
    // A request for one read only: it is cleared at the end of the block, whichever view was
    // showing.
    if (PlaceSheetOnRead) {
        QWidget* buildUp = window_.F1Book1(2);
        QWidget* environment = window_.F1Book1(1);
        const bool buildUpShown = buildUp && buildUp->isVisibleTo(&window_);
        const bool environmentShown = environment && environment->isVisibleTo(&window_);
        if (!buildUpShown && !environmentShown) {
            const int32_t treeRow = nodePosition + (deleted ? 4 : 3);
            try {
                // On the edition sheet the row differs from the task's: column 13 of the task's
                // row holds it. The current column is kept on both sheets.
                if (book.Sheet() == kEditionSheet)
                    book.SetActiveCell(int(book.NumberSRC(kTaskSheet, treeRow, 13)), book.Col(),
                                       kEditionSheet);
                else
                    book.SetActiveCell(treeRow, book.Col(), kTaskSheet);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "tree: the bill cursor was not moved:" << e.what();
            }
            window_.GiveFocusTOActiveControl();
        } else if (buildUpShown) {
            // SwitchingMinute keeps a read that arrives while the former sheet is closing from
            // starting a second switch.
            if (window_.TheWhereAmIStringValue != QStringLiteral("N") && !SwitchingMinute &&
                !IsParameterNode(selected)) {
                try {
                    if (slot && !slot->OpenMinuteTaskKeys.trimmed().isEmpty()) {
                        SwitchingMinute = true;
                        window_.BuildUp().CloseTheTask(false, false, false);
                        SwitchingMinute = false;
                    }
                    // Read only once the former sheet is closed, so the index is that of the
                    // record current at this moment.
                    QString index = tasks->Fields(QStringLiteral("WPRIndex")).asText();
                    const bool wrong = TrueValue(tasks->Fields(QStringLiteral("WPRDataIsWrong")).Value());
                    if (CatalogTree->Children(selected) > 0)
                        FindNearestMinuteTask(index);
                    // The sheet already open for this task is left alone.
                    if (slot && slot->OpenMinuteTaskKeys != index) {
                        HideTooltip();
                        slot->OpenMinuteTaskKeys = index;
                        state_.TaskCurrentlyOpen = index;
                        OpeningMinute = true;
                        window_.BuildUp().OpenQuotation(index, wrong);
                        // Noted again, so that the slot names this task whatever the opening did
                        // to it.
                        slot->OpenMinuteTaskKeys = index;
                        OpeningMinute = false;
                    }
                } catch (const basic::Error& e) {
                    // The error may come from the closing or from the opening, so both flags are
                    // lowered; one left up would block later switches.
                    SwitchingMinute = false;
                    OpeningMinute = false;
                    qCWarning(lcQuotewin) << "tree: the task's build-up sheet was not opened:" << e.what();
                }
            }
            window_.GiveFocusTOActiveControl();
        }
        PlaceSheetOnRead = false;
    }
    try {
        // Taken before the step to a new sub-task below, so in that case it holds the parent's
        // index.
        LastReadTaskIndex = tasks->Fields(QStringLiteral("WPRIndex")).asText();
        // The new sub-task directly follows its parent.
        if (state_.NouvelleSousTache && nodePosition < state_.MasterLastTask)
            tasks->MoveNext();
        const TaskView task = ReadTaskView(*tasks);
        // The row follows the record, not the node: if the seek landed on another task, that
        // task's own row is written.
        const int row = task.position + 3;
        // The task's row usually holds what is read already: a cell written again with its own
        // value would recalculate the bill's totals for nothing.
        const auto put = [&](int col, const sheet::CellValue& value) {
            // A formula is replaced even when its present result is equal, because it could give
            // another value later.
            if (book.ValueSRC(kTaskSheet, row, col) != value || book.HasFormulaSRC(kTaskSheet, row, col))
                book.SetValueSRC(kTaskSheet, row, col, value);
        };
        const auto putText = [&](int col, const QString& text) {
            // An empty text empties the cell instead of storing a text of no length.
            put(col, text.isEmpty() ? sheet::CellValue{} : sheet::CellValue::Text(text));
        };
        const auto putNumber = [&](int col, double number) { put(col, sheet::CellValue::Number(number)); };
        putText(1, task.label);
        putText(3, task.unit);
        // Column 4 keeps what it held, and the rest of the task is still shown.
        if (task.quantityRefused) {
            qCWarning(lcQuotewin) << "tree: the quantity of" << task.index
                                  << "is not a number; task marked wrong";
            if (state_.WPRObject)
                state_.WPRObject->Execute(
                    QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ? WHERE WPRIndex = ?"),
                    {true, task.index});
        } else {
            putNumber(4, task.quantity);
        }
        if (slot)
            slot->ScanTaskKeys = task.index;
        SetTool(QStringLiteral("ID_Total_Unite"), task.byTotal);
        // The flag columns hold -1 for true and 0 for false.
        putNumber(14, task.byTotal ? -1 : 0);
        SetTool(QStringLiteral("ID_Force"), task.forced);
        putNumber(15, task.forced ? -1 : 0);
        // The root is never an option: its cell is 0 and the tool is left as it was.
        if (task.position == 0) {
            putNumber(16, 0);
        } else {
            // 2, a sub-task made under an option, presses the tool without being an option itself.
            SetTool(QStringLiteral("ID_Variante"), task.isAnOption >= 1 && task.isAnOption <= 3);
            putNumber(16, task.isAnOption == 1 || task.isAnOption == 3 ? -1 : 0);
        }
        // The record read for these nodes is the root's, so their pictures come from the key and
        // not from the task.
        if (selected == QLatin1String("Horaire") || selected == QLatin1String("Change") ||
            selected == QLatin1String("Fourniture")) {
            const int picture = selected == QLatin1String("Horaire")  ? PicHourlyRates
                                : selected == QLatin1String("Change") ? PicCurrencies
                                                                      : PicSupplies;
            CatalogTree->SetImage(selected, picture);
            // The root itself keeps the pictures it was given when it was added.
            CatalogTree->SetSelectedImage(selected, picture);
        } else if (task.position != 0) {
            SetTaskPictures(selected, task.forced, task.byTotal,
                            task.isAnOption == 1 || task.isAnOption == 3);
        }
        ToolEventsEnabled = true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: reading the selected task failed:" << e.what();
        ToolEventsEnabled = toolEvents;
        // Cells written before the failure stay; only the tool events are put back before the
        // message.
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Base probablement endommagée")) +
                   QStringLiteral("\r\n"));
        return false;
    }
    return true;
}

// Replaces the index of a branch by that of the nearest task without children. The search starts
// from the current record, so the cursor must already stand on the branch. If none is found or a
// read fails, the caller's index stays; if the selected node is a leaf it is cleared, so callers
// check for children first.
void PosteTree::FindNearestMinuteTask(QString& taskIndex) {
    const QString selected = CatalogTree->SelectedItem();
    if (selected.isEmpty() || CatalogTree->Children(selected) == 0) {
        taskIndex.clear();
        return;
    }
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    // A record whose node is not in the tree does not count as a leaf.
    const auto isLeaf = [&] {
        const QString key = NodeKey(tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt());
        return CatalogTree->Exists(key) && CatalogTree->Children(key) == 0;
    };
    try {
        tasks->SetIndex(QStringLiteral("ScreenIndex"));
        while (!tasks->EOF_() && !isLeaf())
            tasks->MoveNext();
        // Nothing lies after the branch: the search turns back from the last row and takes the
        // first leaf met before it.
        if (tasks->EOF_()) {
            tasks->MovePrevious();
            while (!tasks->BOF() && !isLeaf())
                tasks->MovePrevious();
        }
        if (tasks->BOF() || tasks->EOF_())
            return;
        taskIndex = tasks->Fields(QStringLiteral("WPRIndex")).asText();
        SeekPosition(tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt());
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: no task with a build-up sheet near the branch:" << e.what();
    }
}

void PosteTree::OpenTask() {
    state_.OpeningTask = true;
    // Lowers the flag on every way out, exceptions included.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{state_.OpeningTask};
    // When the flag is up the cursor is taken as already placed, so the selected node is not read
    // again. The flag serves one call only.
    if (!MovingBetweenTasks) {
        ReadInformation(false);
        ui::DoEvents();
    }
    MovingBetweenTasks = false;
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return;
    QString index;
    bool wrong = false;
    try {
        index = tasks->Fields(QStringLiteral("WPRIndex")).asText();
    } catch (const basic::Error&) {
        // Without a readable current record the first task is opened instead; an error here goes
        // on to the caller.
        tasks->MoveFirst();
        index = tasks->Fields(QStringLiteral("WPRIndex")).asText();
    }
    wrong = TrueValue(tasks->Fields(QStringLiteral("WPRDataIsWrong")).Value());
    ui::DoEvents();
    const QString selected = CatalogTree->SelectedItem();
    const bool branch = !selected.isEmpty() && CatalogTree->Children(selected) > 0;
    QuotationSlot* slot = window_.OwnSlot();
    PosteBuildUp& buildUp = window_.BuildUp();
    // Compares the selected task's own index, before a branch is exchanged for one of the leaves
    // near it.
    const bool alreadyOpen = !state_.TaskCurrentlyOpen.isEmpty() && state_.TaskCurrentlyOpen == index;
    if (!alreadyOpen) {
        // The tip of a task would stay over the sheet that opens.
        HideTooltip();
        if (branch)
            FindNearestMinuteTask(index);
        if (!state_.TaskCurrentlyOpen.isEmpty()) {
            // Closed before the new index is noted, so that TaskCurrentlyOpen still names the
            // former task while its sheet closes.
            buildUp.CloseTheTask(true, false, false);
            ui::DoEvents();
        }
        if (slot)
            slot->OpenMinuteTaskKeys = index;
        state_.TaskCurrentlyOpen = index;
        buildUp.OpenQuotation(index, wrong);
        if (slot)
            slot->OpenMinuteTaskKeys = index;
    }
    // Done even when the sheet was already open: the build-up view comes forward and the bill is
    // hidden.
    buildUp.View().EmulateMinuteForm_Activate();
    if (QWidget* bill = window_.F1Book1(0))
        bill->setVisible(false);
}

void PosteTree::OpenMinute() {
    // With the bill last in focus the command opens the sheet of the bill's task, as the bill's
    // double click does; otherwise the build-up view opens on the selected task.
    if (state_.BordereauHadFocus || window_.TheWhereAmIStringValue == QLatin1String("M"))
        OpenTask();
    else
        window_.MenuStrip(QStringLiteral("M"));
}

// Goes down from the first task as long as the next row is exactly one level deeper. With 01,
// 0101, 010101 and 0102 the depths are 1, 2, 3 and 2, so it stops at 0102 and returns 010101, each
// padded with zeros. A quotation with its root alone returns the root. After an error the result
// is the last index reached, which may be empty.
QString PosteTree::GetFirstMinuteInDevis() {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return {};
    // The walk changes both the order and the record, so they are noted here and put back before
    // the return.
    const CursorPlace place = NoteCursor();
    QString index;
    try {
        tasks->SetIndex(QStringLiteral("ScreenIndex"));
        tasks->MoveFirst();
        index = tasks->Fields(QStringLiteral("WPRIndex")).asText();
        for (tasks->MoveNext(); !tasks->EOF_(); tasks->MoveNext()) {
            const QString next = tasks->Fields(QStringLiteral("WPRIndex")).asText();
            // ReturnIndent counts "FF" as a level, so such a row could pass for a child; it ends
            // the walk instead.
            if (next.startsWith(QLatin1String("FF")) || ReturnIndent(next) != ReturnIndent(index) + 1)
                break;
            index = next;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the first task with a build-up sheet was not found:" << e.what();
    }
    PutCursorBack(place);
    return index;
}

// Leaves the cursor on the task it found. A position that no longer exists gives the index of a
// neighbouring task, since SeekPosition settles for the nearest row it finds; a failed read gives
// an empty index.
QString PosteTree::SelectedTaskIndex(const QString& selected) {
    try {
        // The task of the selected node; a node without a position leaves the current task.
        if (KeyPosition(selected) >= 0)
            SeekPosition(KeyPosition(selected));
        return state_.WPRCloneRecordset->Fields(QStringLiteral("WPRIndex")).asText();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the selected task cannot be read:" << e.what();
        return {};
    }
}
