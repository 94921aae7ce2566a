// The view switch of a quotation window: leaving the view in force (what it keeps open is closed,
// the nomenclature cached, the prices checked against the environment), entering the new view
// (captions, the open task, the cursor on the selected task), and the two tab strips.
#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/MouseWheel.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/Folders.h"
#include "quotefile/ForMainOnly_ColumnSets.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/PosteTreeReorganisation.h"

#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/Timer.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A letter's place here is its tab's number less one: TabStrip1_Click turns tab 4 into
// Views.mid(3, 1), the M, and the tab numbers at the end of MenuStrip (A 1, T 2, B 3, M 4, N 5, E
// 6) follow the same order. A change of order has to be made in both.
const QString Views = QStringLiteral("ATBMNE");
// A key that names no task: the task entered in M or N is opened afresh.
const QString& NoTask = PosteState::NoTaskOpen;
// The environment's selling-price total: sheet 2, row 7, column 3.
constexpr int kEnvironPriceSheet = 2, kEnvironPriceRow = 7, kEnvironPriceCol = 3;
// Where the build-up and the nomenclature sheets hold a row's task and its line number.
constexpr int kTaskColumn = PosteBuildUp::TaskKeyColumn, kLineColumn = PosteBuildUp::LineColumn;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// A step whose failure the switch survives: logged, and the switch goes on.
template <typename F> void Tolerant(const char* what, F&& step) {
    // What a step did before it threw stays done, so callers give their results a usable value
    // beforehand.
    try {
        step();
    } catch (const std::exception& e) {
        qCDebug(lcQuotewin) << "view switch:" << what << "skipped:" << e.what();
    }
}

// The line that the cursor lands on in the view entered.
struct RememberedLine {
    QString task;
    int32_t line = 0;
};

// An active row without a task key or a line number gives nothing, and no line is then carried
// into the next view.
std::optional<RememberedLine> LineOfRow(const sheet::Workbook& book) {
    const int row = book.Row();
    const QString task = book.TextSRC(0, row, kTaskColumn).trimmed();
    const std::optional<double> line = book.TryNumberSRC(0, row, kLineColumn);
    if (task.isEmpty() || !line)
        return std::nullopt;
    return RememberedLine{task, int32_t(*line)};
}

// The name of column definition 21, the user's own field, cut to 10 characters.
QString UserFieldName(Poste& w) {
    // The cut comes before the trim, so leading blanks count among the 10 characters; a window
    // without a slot gives an empty name.
    const QuotationSlot* slot = w.OwnSlot();
    return slot ? slot->MinuteColumns[21].name.left(10).trimmed() : QString();
}

void SelectTab(ui::TabStrip& strip, int tab) {
    // Showing the view in force is no choice of the user: no click for it.
    const QSignalBlocker quiet(&strip);
    Tolerant("the strip's tab", [&] { strip.SetSelectedItem(tab); });
}

// The cursor places worked out before the switch: the task sheet's row of the selected task and
// its bill-of-quantities row.
struct CursorRows {
    int32_t taskSheet = BillCells::kFirstRow;
    int32_t bill = 0;
};

// Has to run before the bill changes sheet, because it reads the sheet in force, its column and
// which grid is showing. The two steps fail apart: the task row then stays at kFirstRow, the bill
// row at 0.
CursorRows WorkOutCursor(Poste& w) {
    CursorRows rows;
    PosteState& s = w.State();
    sheet::Workbook& book = *s.BillBook;
    Tolerant("the task-sheet row", [&] {
        const int32_t position = PosteTree::KeyPosition(w.Tree().CatalogTree->SelectedItem());
        int32_t tasks = 0;
        if (s.WPRCloneRecordset)
            tasks = s.WPRCloneRecordset->RecordCount();
        // A position of 4 gives row 7, and with 10 tasks a position of 20 is held at row 12, as
        // long as kFirstRow lies no higher. The inner max keeps the upper bound from falling below
        // the lower one when there are no tasks, which std::clamp does not allow.
        rows.taskSheet = std::clamp(std::max(position, 0) + 3, BillCells::kFirstRow,
                                    std::max(BillCells::kFirstRow, tasks + 2));
    });
    Tolerant("the bill row", [&] {
        const QWidget* grid = w.F1Book1(0);
        const bool onTaskSheet = grid && grid->isVisibleTo(&w) && book.Sheet() == BillCells::TaskSheet;
        // With the task sheet in front and its cursor right of column 2, the bill cursor will go
        // to the task's last row, otherwise to its heading row. The row read is the one worked out
        // in the step above, so this step must come second.
        const int column =
            onTaskSheet && book.Col(BillCells::TaskSheet) > 2 ? BillCells::kLastRow : BillCells::kHeadingRow;
        rows.bill = int32_t(book.NumberSRC(BillCells::TaskSheet, rows.taskSheet, column));
    });
    return rows;
}

// The zoom combo shows a sheet's scale as " <n> %" would be listed, without the leading blank.
void ShowZoom(int percent, bool enabled) {
    MainMenuLink* menus = MainMenus();
    ui::ToolRegistry* bars = menus ? menus->MainTools() : nullptr;
    if (!bars)
        return;
    core::ToolStates tools(*bars);
    if (ui::Tool* zoom = tools.Tool(QStringLiteral("ID_Zoom...")))
        zoom->SetText(QString::number(percent) + QStringLiteral(" %"));
    tools.SetEnabled(QStringLiteral("ID_Zoom..."), enabled);
}

} // namespace

bool Poste::IsCurrentQuotationWindow() const {
    return QuotationIDValue == CurrentQuotationSlot && OfSlot(CurrentQuotationSlot) == this;
}

bool Poste::CellBeingEdited() const {
    // A grid that is missing or is not a SheetControl gives a null cast and counts as not being
    // edited.
    return std::any_of(F1Book1Grids.begin(), F1Book1Grids.end(), [](QWidget* grid) {
        const auto* control = qobject_cast<const ui::SheetControl*>(grid);
        return control && control->Editing().EditInProgress();
    });
}

// KeepWaitPanel stops MenuStrip from hiding SSPanel5 at its end, so after a normal return the
// caller has to hide the panel. An exception hides it here and clears the flag.
void Poste::MenuStripKeepingWaitPanel(const QString& selectedForm) {
    KeepWaitPanel = true;
    auto failed = qScopeGuard([this] {
        KeepWaitPanel = false;
        SSPanel5->setVisible(false);
    });
    MenuStrip(selectedForm);
    failed.dismiss();
    KeepWaitPanel = false;
}

// The switch runs in a fixed order: the old view is closed while its letter still stands, the
// cursor rows are worked out, the letter changes, the new view is filled and its cursor placed,
// and only then are the windows released and the selection handlers run in earnest. Most steps are
// wrapped in Tolerant, so one that fails does not leave the window between two views.
void Poste::MenuStrip(const QString& selectedForm) {
    // " m " is taken as M. The test for one character is needed beside Views.contains, which would
    // also accept an empty text or a pair such as "MN".
    const QString next = selectedForm.trimmed().toUpper();
    // An edit in a cell ends first: the view tools and the strip are locked meanwhile, and a switch
    // asked all the same by code is refused.
    if (!IsCurrentQuotationWindow() || next.size() != 1 || !Views.contains(next) ||
        next == TheWhereAmIStringValue || CellBeingEdited())
        return;
    state_.Journal(QStringLiteral("MenuStrip(%1)").arg(next));
    // DoEvents and the release of the lock can let the window be closed and destroyed; this
    // pointer then turns null, and the function must return without touching a member.
    QPointer<Poste> alive(this);
    const QString old = TheWhereAmIStringValue;
    const QChar to = next.at(0);
    sheet::Workbook& bill = *state_.BillBook;
    sheet::Workbook& sheetOfLines = *state_.BuildUpBook;
    std::optional<RememberedLine> remembered;

    // --- Leaving the view in force.
    if (old == QLatin1String("M")) {
        Tolerant("the build-up columns",
                 [] { ForMainOnly::CopyColumnSettings(QStringLiteral("CURRENTTOMINUTE")); });
    } else if (old == QLatin1String("N")) {
        Tolerant("the nomenclature columns", [] {
            // The columns in force are kept for the nomenclature before those of the build-up
            // replace them; the other way round the nomenclature's settings would be lost.
            ForMainOnly::CopyColumnSettings(QStringLiteral("CURRENTTONOM"));
            ForMainOnly::CopyColumnSettings(QStringLiteral("MINUTETOCURRENT"));
        });
    }
    // With true, the open undo point is committed and no new one is begun, so an undo cannot reach
    // back into the view being left.
    CommitAndBeginTrans(true, QString());
    if (old == QLatin1String("T"))
        Tolerant("the reorganised tree", [this] { tree_->Reorganisation().RetourNormal(); });
    if (old == QLatin1String("N")) {
        ui::BusyCursor hourglass;
        if (state_.NeedANomRefresh) {
            // Without its cache the nomenclature is built again at the next entry into N.
            try {
                nomenclature_->WriteCache();
                // Reached only once the cache is written; after a failure the flag stays up and
                // the next departure from N tries again.
                state_.NeedANomRefresh = false;
            } catch (const std::exception& e) {
                qCWarning(lcQuotewin) << "view switch: the nomenclature was not cached:" << e.what();
            }
        }
        // The build-up and the nomenclature share this workbook, so the line has to be read before
        // ReleaseSheet below.
        if (to == u'M')
            Tolerant("the nomenclature's line", [&] { remembered = LineOfRow(sheetOfLines); });
        Tolerant("the nomenclature's headings", [this] { nomenclature_->ReleaseSheet(); });
    }
    if (old == QLatin1String("M")) {
        std::optional<RememberedLine> line;
        // Read before CloseTheTask, while the sheet still holds the task's lines.
        Tolerant("the build-up line", [&] { line = LineOfRow(sheetOfLines); });
        Tolerant("the build-up sheet", [this] { buildUp_->CloseTheTask(true, true, false); });
        // A line without a value is not in a nomenclature that hides such lines.
        if (to == u'N' && line) {
            bool valued = true;
            if (NomHideNVRows && state_.MinuteObjectDatabase)
                Tolerant("the line's values", [&] {
                    // A line with price 0 and time 0 is dropped, while price 0 with time 0.5 is
                    // kept. If no record is found or the query fails, valued stays true and the
                    // line is still looked for in N.
                    const db::RecordsetPtr r = state_.MinuteObjectDatabase->OpenRecordset(
                        QStringLiteral("SELECT PricePerUnit, TimePerUnit FROM Minute "
                                       "WHERE TaskIndex = ? AND LineNumber = ?"),
                        db::dbOpenSnapshot, {line->task, line->line});
                    if (!r->EOF_())
                        valued = r->Fields(0).asDouble() != 0 || r->Fields(1).asDouble() != 0;
                    r->Close();
                });
            if (valued)
                remembered = line;
        }
    }
    if (old == QLatin1String("E")) {
        Tolerant("the environment's coefficients", [this] { environment_->ApplyEnvironCoeffsOnLeave(); });
        if (!GlobalPVIsWrong) {
            bool differs = false;
            Tolerant("the environment's total", [&] {
                const double total =
                    state_.EnvironBook->NumberSRC(kEnvironPriceSheet, kEnvironPriceRow, kEnvironPriceCol);
                differs = total != environment_->EnvironCheckValue;
            });
            // Both sides are compared as float, the form in which the snapshot was taken on entry
            // into E: a double 1.1 is not equal to its own float copy and would look like a
            // change. The loop ends at the first difference, and one is enough to mark the selling
            // prices as wrong.
            if (const QuotationSlot* slot = OwnSlot())
                for (size_t i = 0; !differs && i < 100; ++i)
                    differs =
                        float(slot->SupplyCoefficients[i]) != environment_->EnvironCoeffSnapshot[0][i] ||
                        float(slot->LabourCoefficients[i]) != environment_->EnvironCoeffSnapshot[1][i];
            if (differs)
                ForMainOnly::SetGlobalPVIsWrong(-1);
        }
    }

    SSPanel1->setVisible(false);
    Blinker->SetEnabled(false);
    // While this is set, F1Book1_StartEdit returns at once, so no cell edit is prepared during the
    // switch.
    state_.RunningRecall = true;
    // Whatever ends the switch, the windows are given back and the flags cleared.
    ui::WindowLockGuard lock(ForMainOnly::HoldAllWindows, {&LongOperationRunning}, false);
    // Declared after the lock, so on an early return it is destroyed first and the recall flag
    // falls before the windows are given back. The QPointer keeps it from writing to a window
    // already destroyed.
    struct EndRecall {
        QPointer<Poste> w;
        ~EndRecall() {
            if (w)
                w->State().RunningRecall = false;
        }
    } endRecall{alive};
    bill.SetRepaint(true);
    const CursorRows rows = WorkOutCursor(*this);
    // A point whose commit was refused above is still open and gets a second try here, while the
    // old view's letter stands.
    CommitAndBeginTrans(true, QString());
    MinuteEndEditBusy = false;
    if (to == u'T')
        tree_->CatalogTree->setVisible(false);

    // From here on the code that decides by this letter acts for the new view: the choice between
    // build-up and nomenclature in SheetSelectionChanged, the undo points, and the environment
    // flags of SetNeedToSave. The menus are therefore refreshed after it.
    TheWhereAmIStringValue = next;
    if (MainMenuLink* menus = MainMenus()) {
        menus->RefreshMenus();
        menus->UpdateMenusForContext(false);
    }
    ui::DoEvents();
    if (!alive)
        return;

    // --- Entering the new view.
    const auto captionAsTheFile = [this] {
        const QString path = ForMainOnly::GetQuotationPath(QuotationIDValue);
        SetCaptionText(ForMainOnly::ShortenText(path, int(std::lround(WidthTwips() / 100.0))));
    };
    const auto waitPanel = [this](const QString& caption) {
        SSPanel5->setText(caption);
        SSPanel5->setVisible(true);
        SSPanel5->raise();
    };
    const auto billOnSheet = [&](int sheetNumber) {
        // The recall flag is lowered just around SetSheet, so that what the change of sheet sets
        // off does not take it for part of a recall. Tolerant absorbs a failure, and the flag goes
        // up again.
        state_.RunningRecall = false;
        Tolerant("the bill's sheet", [&] { bill.SetSheet(sheetNumber); });
        state_.RunningRecall = true;
    };
    switch (to.unicode()) {
    case u'A':
        captionAsTheFile();
        billOnSheet(BillCells::TaskSheet);
        Tolerant("the tree check", [this] { tree_->CheckNeedsReindex(true, false); });
        BordereauViewLast = false;
        break;
    case u'T':
        waitPanel(T(QStringLiteral("Adaptation de l'arborescence...")));
        tree_->CatalogTree->setVisible(true);
        captionAsTheFile();
        billOnSheet(BillCells::TaskSheet);
        BordereauViewLast = false;
        ReorganisationChanged = false;
        SSPanel2->setVisible(false);
        F1Book1Grids[0]->setVisible(false);
        F1Book1Grids[0]->setEnabled(false);
        Tolerant("the reorganisation tree",
                 [this] { tree_->Reorganisation().BuildReorganisationTree(true); });
        break;
    case u'B':
        captionAsTheFile();
        SSPanel2->setVisible(false);
        billOnSheet(BillCells::EditionSheet);
        // A and T clear this flag while M, N and E leave it alone, so it still tells there whether
        // the bill was the last of A, T and B to be entered.
        BordereauViewLast = true;
        Tolerant("the bill's grid lines", [&] {
            bill.Display().SetGridLines(bill.NumberSRC(BillCells::EditionSheet, 1, 23) != 0,
                                        BillCells::EditionSheet);
        });
        break;
    case u'M':
        if (remembered)
            waitPanel(T(QStringLiteral("Minutes...")));
        buildUp_->ODBCIsBinded = false;
        state_.TaskCurrentlyOpen = NoTask;
        Info[0]->SetCaption(T(QStringLiteral(
            "Qté du poste     Px total fourn. Nb d'heures total Px total Mo     PR total (Fo+Mo)")));
        Info[1]->SetCaption(T(QStringLiteral("Qté globale   Description Famille Fabricant ")) +
                            UserFieldName(*this));
        for (QWidget* label : {static_cast<QWidget*>(MLabel1), static_cast<QWidget*>(ShowTotal[6]),
                               static_cast<QWidget*>(Label8), static_cast<QWidget*>(TheUserLabel)})
            label->setVisible(true);
        if (!state_.OpeningTask) {
            // Opening the task's sheet lays it.
            Tolerant("the task's build-up sheet", [this] { tree_->OpenTask(); });
        }
        break;
    case u'N':
        Tolerant("the nomenclature columns",
                 [] { ForMainOnly::CopyColumnSettings(QStringLiteral("NOMTOCURRENT")); });
        state_.TaskCurrentlyOpen = NoTask;
        waitPanel(T(QStringLiteral("Tri nomenclatures en cours...")));
        // Lets the wait panel be painted before the build, which keeps the event loop busy until
        // it ends.
        ui::DoEvents();
        if (!alive)
            return;
        Info[0]->SetCaption(T(QStringLiteral(
            "Qté ligne           Px unitaire        Temps unitaire   Px total           Temps total")));
        Info[1]->SetCaption(T(QStringLiteral("Unité           Description Famille Fabricant ")) +
                            UserFieldName(*this));
        for (QWidget* label : {static_cast<QWidget*>(MLabel1), static_cast<QWidget*>(ShowTotal[6]),
                               static_cast<QWidget*>(Label8), static_cast<QWidget*>(TheUserLabel)})
            label->setVisible(false);
        Tolerant("the nomenclature sheet", [this] { nomenclature_->BuildNomenclatureSheet(true, false); });
        break;
    default:
        break;
    }
    // The grid of the view's sheet shows; the others are the other views'.
    F1Book1Grids[1]->setVisible(to == u'E');
    F1Book1Grids[2]->setVisible(to == u'M' || to == u'N');
    if (to != u'T')
        F1Book1Grids[0]->setEnabled(true);
    Form_Resize();
    ui::DoEvents();
    if (!alive)
        return;
    // Lowered ahead of EndRecall, so that the handlers set off by the cursor moves below find the
    // recall over.
    state_.RunningRecall = false;

    // --- The cursor on the selected task.
    // The active cell of a grid (0 the bill, 2 the build-up sheet) scrolled into view.
    const auto scrollIntoView = [this](int grid) {
        if (auto* control = qobject_cast<ui::SheetControl*>(F1Book1Grids[size_t(grid)]))
            Tolerant("the active cell in view", [&] { control->View().ShowActiveCell(); });
    };
    if (to == u'A' || to == u'T') {
        state_.TaskSheetRow = rows.taskSheet;
        Tolerant("the task-sheet cursor", [&] {
            bill.SetActiveCell(rows.taskSheet, bill.Col(BillCells::TaskSheet), BillCells::TaskSheet);
            tree_->ResetTreePosition(true, true);
        });
        if (to == u'A')
            scrollIntoView(0);
    }
    // Whether the bill's tree position has just read the selected task.
    bool taskRead = false;
    if (to == u'B') {
        state_.BordereauRow = rows.bill;
        Tolerant("the bill cursor", [&] {
            // The first entry puts the cursor in column 2; later ones keep the column the bill was
            // left in.
            const int column = BordereauEnteredOnce ? bill.Col(BillCells::EditionSheet) : 2;
            bill.SetActiveCell(rows.bill, column, BillCells::EditionSheet);
            // If this or the move before it throws, taskRead stays false and the task is read in
            // the finishing part instead.
            taskRead = tree_->ResetTreePosition(true, true);
        });
        BordereauEnteredOnce = true;
        scrollIntoView(0);
    }
    if (to != u'E' && tree_->CatalogTree->isHidden())
        tree_->CatalogTree->setVisible(true);
    MinuteEndEditBusy = false;

    // --- Finishing the view.
    const auto hideWaitPanel = [this] {
        if (!KeepWaitPanel)
            SSPanel5->setVisible(false);
    };
    const auto readSelectedTask = [this] {
        Tolerant("the selected task", [this] { tree_->ReadInformation(false); });
    };
    const auto billSelectionChanged = [this] {
        SelChangeFromCode = true;
        F1Book1_SelChange(0);
    };
    switch (to.unicode()) {
    case u'E':
        ModeChangeRunning = false;
        Tolerant("the environment's zoom", [this] {
            const sheet::Workbook& environment = *state_.EnvironBook;
            const int active = environment.Sheet();
            // The scale is shown for whichever sheet is active, but the combo can be used only on
            // sheets 1, 2 and those from 20 up; on sheet 5, for instance, it is disabled.
            ShowZoom(environment.Display().View(active).zoom, active == 1 || active == 2 || active > 19);
        });
        SetNeedEnvirRefresh(NeedEnvirRefresh);
        // The grid was shown for Form_Resize to lay out; ELabel1 now stands in for it until the
        // windows are released, when the two change places again.
        F1Book1Grids[1]->setVisible(false);
        ELabel1->setVisible(true);
        ELabel1->raise();
        if (MainMenuLink* menus = MainMenus(); menus && menus->MainTools()) {
            core::ToolStates tools(*menus->MainTools());
            // The combo is filled with the pricing modes by the tool setups.
            if (const ui::Tool* mode = tools.Tool(QStringLiteral("ID_Mode"));
                mode && PVMode < mode->ListCount())
                tools.SelectItem(QStringLiteral("ID_Mode"), PVMode);
        }
        environment_->Commands().ECurrentFillColorIndex = 15;
        environment_->Commands().ECurrentTextColorIndex = 3;
        EnvironFirstFocusPending = 0;
        break;
    case u'M':
    case u'N':
        CommandX[5]->setVisible(false);
        if (remembered) {
            Tolerant("the remembered line", [&] {
                // A row number of one view means nothing in the other, so the line is sought by
                // its task and line number. Line numbers repeat from task to task, hence both
                // tests. Rows without a number are passed over, and if nothing matches the cursor
                // stays where it is.
                for (int r = 1, last = sheetOfLines.LastDataRow(); r <= last; ++r) {
                    const std::optional<double> line = sheetOfLines.TryNumberSRC(0, r, kLineColumn);
                    if (line && int32_t(*line) == remembered->line &&
                        sheetOfLines.TextSRC(0, r, kTaskColumn).trimmed() == remembered->task) {
                        sheetOfLines.SetActiveCell(r, sheetOfLines.Col());
                        scrollIntoView(2);
                        break;
                    }
                }
            });
        }
        if (to == u'N')
            Tolerant("the nomenclature's column", [&] {
                // Only the column changes: the row is the one found just above, so this has to
                // follow the search.
                sheetOfLines.SetActiveCell(sheetOfLines.Row(), ForMainOnly::FindFirstWideColumn(*this));
            });
        hideWaitPanel();
        SSPanel6->setVisible(false);
        readSelectedTask();
        break;
    case u'B':
        CommandX[5]->setVisible(false);
        Tolerant("the bill's zoom",
                 [&] { ShowZoom(bill.Display().View(BillCells::EditionSheet).zoom, true); });
        // The flag falls only after the heights have been fitted, so a failure leaves the work for
        // the next entry into B. Heights set by hand are not touched, and the flag then stays up
        // as well.
        if (bill_->BillRowsToRefit && !bill_->SetRowManual)
            Tolerant("the bill's row heights", [&] {
                bill.Layout().SetRowHeightAuto(
                    BillCells::kFirstRow, 2,
                    std::max(BillCells::kFirstRow, bill.MaxRow(BillCells::EditionSheet)), 2, true,
                    BillCells::EditionSheet);
                bill_->BillRowsToRefit = false;
            });
        billSelectionChanged();
        scrollIntoView(0);
        hideWaitPanel();
        SSPanel6->setVisible(false);
        // Read again, the task would give what its first read gave: nothing since then moves the
        // tree's selection or the task cursor, writes the task's row or its tools, and the
        // selection of the locked windows returns at once.
        if (!taskRead)
            readSelectedTask();
        break;
    case u'T':
    case u'A':
        CommandX[5]->setVisible(false);
        // This is a hook that may be unset, so it is tested before the call.
        if (ForMainOnly::ShowShareAndSimColumns)
            Tolerant("the sharing columns", [] { ForMainOnly::ShowShareAndSimColumns(); });
        billSelectionChanged();
        readSelectedTask();
        if (to == u'A')
            scrollIntoView(0);
        hideWaitPanel();
        SSPanel6->setVisible(false);
        break;
    default:
        break;
    }

    // --- The windows back, the strip on the view.
    // The tools that the selection asks for below are drawn with the view's, once: in the bill
    // the selection disables format tools that the view's rules have just enabled.
    std::optional<ui::DrawingHold> drawOnce;
    if (MainMenuLink* menus = MainMenus(); menus && menus->MainTools())
        drawOnce.emplace(*menus->MainTools());
    lock.Release();
    if (!alive)
        return;
    // The selection calls made under the lock returned early, because SheetSelectionChanged does
    // nothing while the windows are locked. They are made again now, with the flag that asks for
    // the bill's full update; it is lowered after the switch so that ordinary cursor moves stay
    // cheap.
    SelChangeFromCode = true;
    ui::TabStrip& strip = *TabStrip1[1];
    switch (to.unicode()) {
    case u'A':
        F1Book1_SelChange(0);
        SelectTab(strip, 1);
        break;
    case u'T':
        SelectTab(strip, 2);
        break;
    case u'B':
        F1Book1_SelChange(0);
        SelectTab(strip, 3);
        Tolerant("the bill's columns", [&] { bill.SetMaxCol(256, BillCells::EditionSheet); });
        break;
    case u'M':
        SelectTab(strip, 4);
        break;
    case u'N':
        SelectTab(strip, 5);
        break;
    case u'E': {
        SelectTab(strip, 6);
        if (GlobalPVIsWrong) {
            // With prices already marked wrong there is no good state to compare with, so a marker
            // takes its place. Should the flag be cleared during the stay in E, values other than
            // the marker raise it again on leaving.
            for (auto& row : environment_->EnvironCoeffSnapshot)
                row.fill(float(PosteEnvironment::kPricesAlreadyWrong));
            environment_->EnvironCheckValue = PosteEnvironment::kPricesAlreadyWrong;
        } else {
            if (const QuotationSlot* slot = OwnSlot())
                for (size_t i = 0; i < 100; ++i) {
                    environment_->EnvironCoeffSnapshot[0][i] = float(slot->SupplyCoefficients[i]);
                    environment_->EnvironCoeffSnapshot[1][i] = float(slot->LabourCoefficients[i]);
                }
            // Set first so that a failed read leaves 0; a total other than 0 then counts as a
            // change on leaving.
            environment_->EnvironCheckValue = 0;
            Tolerant("the environment's total", [this] {
                environment_->EnvironCheckValue =
                    state_.EnvironBook->NumberSRC(kEnvironPriceSheet, kEnvironPriceRow, kEnvironPriceCol);
            });
        }
        ELabel1->setVisible(false);
        F1Book1Grids[1]->setVisible(true);
        hideWaitPanel();
        Tolerant("the environment's selection", [this] { F1Book1_SelChange(1); });
        F1Book1Grids[1]->setFocus(Qt::OtherFocusReason);
        break;
    }
    default:
        break;
    }
    // The held tools are drawn here, after the last selection call; on the earlier return the
    // optional's destructor ends the hold.
    drawOnce.reset();
    SelChangeFromCode = false;
    state_.EnvironBook->SetRepaint(true);
    bill.SetRepaint(true);
    // The wheel follows the sheet of the view.
    if (MWheel1)
        MWheel1->SetTarget(F1Book1Grids[to == u'E' ? 1 : (to == u'M' || to == u'N') ? 2 : 0]);
    ui::SetBusyCursor(false);
    GiveFocusTOActiveControl();
}

// Strip 0 picks a sheet of the environment, the other strip picks the view. A view click only
// passes a letter to MenuStrip, which may refuse it, so the tab shown afterwards is taken from the
// view in force and not from the click.
void Poste::TabStrip1_Click(int index) {
    if (index == 0) {
        // The key of an environment tab is one character and the sheet's number.
        const QString key = TabStrip1[0]->SelectedKey();
        bool ok = false;
        // A key such as "x12" gives sheet 12; without a number after the first character ok is
        // false and the sheet stays.
        const int sheetNumber = key.mid(1).toInt(&ok);
        if (ok)
            Tolerant("the environment's sheet", [&] { state_.EnvironBook->SetSheet(sheetNumber); });
        ui::DoEvents();
        return;
    }
    ui::TabStrip& strip = *TabStrip1[1];
    // MenuStrip runs DoEvents, so a second click can arrive while the first is being served. It is
    // dropped here without moving the tab, which Finish sets once the switch is over.
    if (!IsCurrentQuotationWindow() || TabSwitchRunning) {
        // Ignored; the strip keeps showing the view of the window.
        if (const int shown = strip.IndexOf(TheWhereAmIStringValue); shown > 0 && !TabSwitchRunning)
            SelectTab(strip, shown);
        return;
    }
    QPointer<Poste> alive(this);
    TabSwitchRunning = true;
    strip.setEnabled(false);
    // Runs on each way out, a refused switch or an exception included; otherwise the strip would
    // stay disabled and later clicks would be ignored. It tests the window first, since the switch
    // may have outlived it.
    struct Finish {
        QPointer<Poste> w;
        ~Finish() {
            if (!w)
                return;
            ui::TabStrip& s = *w->TabStrip1[1];
            // The strip always shows the view of the window, also when nothing switched.
            const int shown = s.IndexOf(w->TheWhereAmIStringValue);
            if (shown > 0)
                SelectTab(s, shown);
            s.setEnabled(true);
            w->TabSwitchRunning = false;
        }
    } finish{alive};
    // With nothing selected, or a tab past the sixth, no view is asked for.
    const int selected = strip.SelectedItem();
    if (selected >= 1 && selected <= Views.size())
        MenuStrip(Views.mid(selected - 1, 1));
}

// The code is passed by reference and set to 0, here and in the two handlers below, so that the
// strip is left with no key to act on.
void Poste::TabStrip1_KeyDown(int /*index*/, int& keyCode, int /*shift*/) {
    keyCode = 0;
}

void Poste::TabStrip1_KeyPress(int /*index*/, int& keyAscii) {
    keyAscii = 0;
}

void Poste::TabStrip1_KeyUp(int /*index*/, int& keyCode, int /*shift*/) {
    keyCode = 0;
}

// SSPanel2 and the three timers must exist before this is called: the labels become children of
// the panel, which then owns them, and the timers are connected here. The lambdas look up buildUp_
// only when a signal arrives.
void Poste::BuildViewControls() {
    const auto label = [this](const QString& name) {
        auto* l = new ui::Label(QString(), SSPanel2);
        l->setObjectName(name);
        return l;
    };
    for (size_t i = 0; i < Info.size(); ++i)
        Info[i] = label(QStringLiteral("Info_%1").arg(i));
    MLabel1 = label(QStringLiteral("MLabel1"));
    Label8 = label(QStringLiteral("Label8"));
    TheUserLabel = label(QStringLiteral("TheUserLabel"));
    for (size_t i = 0; i < ShowTotal.size(); ++i)
        ShowTotal[i] = label(QStringLiteral("ShowTotal_%1").arg(i));
    for (size_t i = 0; i < ShowInfo1.size(); ++i)
        ShowInfo1[i] = label(QStringLiteral("ShowInfo1_%1").arg(i));
    // The line bar moves the cursor within the task's block; the page bar rests in its middle.
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll2 = new QScrollBar(Qt::Vertical, this);
    VScroll2->setObjectName(QStringLiteral("VScroll2"));
    // Range and value are set before the signal is connected, so the starting value of 50 does not
    // call VScroll2_Change.
    VScroll2->setRange(0, 100);
    VScroll2->setValue(50);
    SSCheck1 = new QCheckBox(this);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    SSCheck1->setChecked(true);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { buildUp_->Cursor().VScroll1_Change(); });
    connect(VScroll2, &QScrollBar::valueChanged, this, [this] { buildUp_->Cursor().VScroll2_Change(); });
    // The clicked signal comes from the user only: a setChecked made by code does not reach
    // SSCheck1_Click.
    connect(SSCheck1, &QCheckBox::clicked, this, [this](bool on) { buildUp_->View().SSCheck1_Click(on ? 1 : 0); });
    SSCheck1->installEventFilter(this);
    connect(MTimer2, &ui::Timer::Tick, this, [this] { buildUp_->Cursor().MTimer2_Timer(); });
    connect(Timer12, &ui::Timer::Tick, this, [this] { buildUp_->Cursor().Timer12_Timer(); });
    connect(Timer1, &ui::Timer::Tick, this, [this] { buildUp_->View().Timer1_Timer(); });
}
