// The selection of the three sheets kept within the shapes each sheet allows, and the window
// brought in line with it: the tool states, the sum of the selection in the status bar, the
// environment's tab, the task tree, the build-up sheet's line bar and totals, and the hint of
// forced prices. The bill's update is costly: it runs when code asks for it (SelChangeFromCode),
// which the key and mouse releases do, and not at each step of a moving cursor.
#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <QScopeGuard>
#include <initializer_list>
#include <optional>

namespace {

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;
constexpr int kFreeAreaColumn = 27;

QString L(const char* id) {
    return Localize::KeepLiteral(QString::fromUtf8(id));
}

void Enable(core::ToolStates& tools, std::initializer_list<const char*> ids, bool enabled) {
    for (const char* id : ids)
        tools.SetEnabled(L(id), enabled);
}

// The toolbars changed at once, drawn once; nothing without a main window.
template <typename F> void WithTools(F&& change) {
    if (ui::ToolRegistry* bars = Poste::MainTools()) {
        core::ToolStates tools(*bars);
        change(tools);
    }
}

bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// The sum of a selection as the status bar shows it: a plain number written with a point.
QString SumText(double sum) {
    QString text = QString::number(sum, 'g', 15);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

} // namespace

void Poste::F1Book1_SelChange(int index) {
    state_.Journal(QStringLiteral("F1Book1_SelChange(%1)").arg(index));
    SheetSelectionChanged(index);
}

void Poste::SheetSelectionChanged(int index) {
    if (WindowsLocked)
        return;
    switch (index) {
    case BillGrid:
        SelChangeBill();
        break;
    case EnvironmentGrid:
        SelChangeEnvironment();
        break;
    case BuildUpGrid:
        if (TheWhereAmIStringValue == QLatin1String("N"))
            SelChangeNomenclature();
        else
            SelChangeBuildUp();
        break;
    default:
        break;
    }
}

// --- The environment

void Poste::SelChangeEnvironment() {
    sheet::Workbook& book = *state_.EnvironBook;
    if (EnvironNoSelection) {
        book.SetProtected(true);
        EnvironNoSelection = false;
    }
    if (Combo1)
        Combo1->setVisible(false);
    if (environment_->EnvironImportRunning)
        return;
    const int s = book.Sheet();

    // The rate and list sheets take one cell, or one column of coefficients in the pricing modes
    // that let several rows take one coefficient; an edit under way keeps whatever it has.
    if (Within(s, 3, 19) && !EnvironEditInProgress && !book.Selection().empty()) {
        const sheet::Range sel = book.Selection().front();
        const int mode = PVMode;
        const bool coefficients =
            (s == 4 && ((mode == 1 && (sel.col1 == 7 || sel.col1 == 8)) ||
                        (mode == 2 && sel.col1 == 7 && sel.row1 > 3 && sel.row2 < 104))) ||
            (s == 3 && ((mode == 1 && (sel.col1 == 9 || sel.col1 == 10)) ||
                        (mode == 2 && sel.col1 == 9 && sel.row1 > 3 && sel.row2 < 104)));
        const sheet::Range kept = coefficients ? sheet::Range{sel.row1, sel.col1, sel.row2, sel.col1}
                                               : sheet::Range::Cell(sel.row1, sel.col1);
        if (book.Selection().size() != 1 || !(kept == sel)) {
            const int row = coefficients ? std::clamp(book.Row(), kept.row1, kept.row2) : kept.row1;
            book.SetSelection(kept.row1, kept.col1, kept.row2, kept.col2);
            book.SetActiveCell(row, kept.col1);
        }
    }

    if (EnvironEditInProgress) {
        if (Combo1)
            Combo1->setVisible(false);
    } else {
        LogFailureOf("environment: the pick list", [this] { environment_->ShowTimeUnitCombo(); });
    }
    LogFailureOf("environment: the sheet's tab", [this] { environment_->SyncSheetTab(); });

    // The sum of the selection in the status bar, asked of the workbook: nothing is written into it.
    if (core::MainWindowLink* main = core::MainWindow()) {
        std::optional<double> sum;
        LogFailureOf("environment: the selection's sum",
                     [&] { sum = book.SumOfRanges(book.Sheet(), book.Selection()); });
        main->SetDatePanelText(sum && *sum != 0 ? SumText(*sum) : QString());
    }

    const int active = book.Sheet();
    const bool free = !EnvironIsLocked;
    const bool dataSheet = Within(active, 3, 19);
    const bool designSheet = active == 1 || active == 2 || Within(active, 20, 37);
    bool protectedZone = true;
    if (designSheet)
        LogFailureOf("environment: the protected zones",
                     [&] { protectedZone = environment_->CheckEnvironSelectionEditable(); });
    WithTools([&](core::ToolStates& tools) {
        for (const char* id : {"ID_SpreadsheetGrid", "ID_FindReplace"}) {
            tools.SetEnabled(L(id), !dataSheet && free);
            tools.SetVisible(L(id), designSheet && free);
        }
        Enable(tools, {"ID_Iteration", "ID_Collerunnom..."}, designSheet && free);
        Enable(tools, {"ID_Zoom..."}, !dataSheet);
        Enable(tools, {"ID_Protectiondescellules..."}, designSheet && free && !protectedZone);
        Enable(tools, {"ID_Bordure", "ID_Chart", "ID_InsertCheckBox", "ID_InsertListBox"},
               designSheet && free);
    });
    if (dataSheet) {
        // The data sheets show without grid lines and at their own size.
        book.SetGridLines(false);
        if (book.View().zoom != 100)
            book.SetZoom(100);
    }

    if (!state_.RunningRecall) {
        SetupEnvironView();
        LogFailureOf("environment: the focus",
                     [this] { F1Book1Grids[EnvironmentGrid]->setFocus(Qt::OtherFocusReason); });
    }
}

// --- The build-up sheet and the nomenclature

void Poste::SelChangeNomenclature() {
    sheet::Workbook& book = *state_.BuildUpBook;
    const std::vector<sheet::Range>& sel = book.Selection();
    if (sel.size() != 1 || sel.front().Rows() * sel.front().Cols() > 1) {
        const int row = book.Row(), col = book.Col();
        book.SetSelection(row, col, row, col);
        book.SetActiveCell(row, col);
    }
    // The key up opens the task of the row the cursor stopped on.
    const int row = book.Row();
    const QString task = basic::Trim(book.TextSRC(0, row, PosteBuildUp::TaskKeyColumn));
    buildUp_->PendingTaskOpen = task;
    const bool carry = !task.isEmpty() && book.NumberSRC(0, row, PosteBuildUp::LineColumn) > 0;
    WithTools([carry](core::ToolStates& tools) {
        const ui::Tool* tool = tools.Tool(L("ID_Reporterlesvaleurs"));
        if (tool && tool->Enabled() != carry)
            tools.SetEnabled(L("ID_Reporterlesvaleurs"), carry);
    });
    buildUp_->ShowMinuteTotals();
}

void Poste::SelChangeBuildUp() {
    sheet::Workbook& book = *state_.BuildUpBook;
    int row = book.Row();
    int col = book.Col();
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    const auto paintBack = qScopeGuard([&] { book.SetRepaint(painting); });
    const int lastRow = book.MaxRow();
    const int lastCol = book.MaxCol();

    // A click on a column heading selects no column: the last selected cell stays.
    if (!book.Selection().empty() && book.Selection().front().IsWholeCols()) {
        row = MinuteLastSelRow >= 1 && MinuteLastSelRow < lastRow ? MinuteLastSelRow : 1;
        col = MinuteLastSelColumn >= 1 && MinuteLastSelColumn < lastCol ? MinuteLastSelColumn : 1;
        book.SetSelection(row, col, row, col);
        book.SetActiveCell(row, col);
    }
    LogFailureOf("build-up: the line under the cursor", [this] { buildUp_->PositionMinuteOnLine(); });
    row = book.Row();
    col = book.Col();
    const sheet::Range first = book.Selection().front();
    MinuteLastSelRow = first.row1;
    MinuteLastSelColumn = first.col1;

    // One cell, or whole lines from the anchor.
    LogFailureOf("build-up: the lines selected", [&] {
        const sheet::Range sel = book.Selection().front();
        if (sel.Rows() * sel.Cols() > 1 && !sel.IsWholeRows()) {
            const int from = MouseDownRow > 0 ? MouseDownRow : sel.row1;
            const int to = MouseDownRow > 0 ? row : sel.row2;
            book.SetSelection(std::min(from, to), 1, std::max(from, to), sheet::kMaxCols);
            book.SetActiveCell(row, col);
        }
    });
    // The sheet's last row takes no cursor.
    if (lastRow > 1) {
        sheet::Range sel = book.Selection().front();
        if (sel.row2 >= lastRow || sel.row1 >= lastRow) {
            sel.row1 = std::min(sel.row1, lastRow - 1);
            sel.row2 = std::min(sel.row2, lastRow - 1);
            book.SetSelection(sel.row1, sel.col1, sel.row2, sel.col2);
            book.SetActiveCell(std::min(book.Row(), lastRow - 1), book.Col());
        }
    }
    if (!MinuteKeyMoveActive && book.Row() != buildUp_->ScrollRow)
        buildUp_->SetMinuteScrollRange();
    book.SetRepaint(painting);
    if (state_.ThereAreRowInColsShown)
        FocusViewControl();
    buildUp_->ShowMinuteTotals();
}

// --- The bill workbook

void Poste::SelChangeBill() {
    if (HighlighterColor > 0 || state_.RunningRecall)
        return;
    sheet::Workbook& book = *state_.BillBook;
    const bool taskSheet = book.Sheet() == BillCells::TaskSheet;
    if (taskSheet) {
        WithTools([](core::ToolStates& tools) { Enable(tools, {"ID_Effacer"}, true); });
        const std::vector<sheet::Range>& sel = book.Selection();
        if (sel.size() != 1 || sel.front().Rows() * sel.front().Cols() > 1) {
            const int row = book.Row(), col = book.Col();
            book.SetSelection(row, col, row, col);
            book.SetActiveCell(row, col);
        }
    }
    if (!SelChangeFromCode) {
        BordereauSelChangePending = true;
        return;
    }
    SelChangeFromCode = false;
    WithTools([](core::ToolStates& tools) {
        const ui::Tool* newTask = tools.Tool(L("ID_Nouveauposte"));
        if (newTask && !newTask->Enabled())
            Enable(tools, {"ID_Nouveauposte", "ID_Nouveausous-poste"}, true);
    });
    if (!taskSheet) {
        BillSheetTools();
    } else if (book.RowHidden(book.Row())) {
        LogFailureOf("bill: the cursor off a folded task", [&] {
            if (state_.TaskSheetRow > 0)
                book.SetActiveCell(state_.TaskSheetRow, book.Col());
        });
        return;
    }
    ToolEventsEnabled = true;
    const QuotationSlot* slot = OwnSlot();
    if (!slot || slot->QuotationFilePaths.isEmpty() || book.MaxRow() <= 3)
        return;
    WithTools([](core::ToolStates& tools) {
        Enable(tools, {"ID_Cut", "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste"}, true);
    });
    if (BordereauSheetShown != book.Sheet())
        ConfigureBillSheet();
    LogFailureOf("bill: the tree on the row's task", [this] { tree_->ResetTreePosition(false, false); });
    ForcedPriceHint();
    FocusViewControl();
}

void Poste::BillSheetTools() {
    const sheet::Workbook& book = *state_.BillBook;
    const int row = book.Row();
    const int col = book.Col();
    const bool erase = TheWhereAmIStringValue != QLatin1String("N");
    WithTools([&](core::ToolStates& tools) {
        Enable(tools,
               {"ID_Cut", "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste", "ID_Insérer",
                "ID_Détruire", "ID_Alignement", "ID_Appliquerdespolices", "ID_Largeurdecolonne", "ID_Ligne",
                "ID_MentionsspécTVAEURO"},
               true);
        Enable(tools, {"ID_Effacer"}, erase);
        const bool freeArea = col > 9;
        Enable(tools, {"ID_Bordure", "ID_Protectiondescellules...", "ID_Remplissage", "ID_Formatnombre"},
               freeArea);
        tools.SetCaption(L("ID_Police"), Localize::TranslateText(QStringLiteral("&Polices")));
        tools.SetCaption(L("ID_Alignement"), Localize::TranslateText(QStringLiteral("&Alignement")));

        Enable(tools,
               {"ID_Gestionnairedeposte", "ID_Bordereau", "ID_Minutes", "ID_Reorganiser", "ID_Nomenclatures",
                "ID_Feuilled'environnement"},
               true);
        const QString view = TheWhereAmIStringValue;
        const char* own = view == u'A'   ? "ID_Gestionnairedeposte"
                          : view == u'B' ? "ID_Bordereau"
                          : view == u'M' ? "ID_Minutes"
                          : view == u'N' ? "ID_Nomenclatures"
                                         : "ID_Feuilled'environnement";
        Enable(tools, {own}, false);
    });
    LogFailureOf("bill: the banner", [this] { bill_->UpdateEditImpossibleBanner(); });
    if (col >= kFreeAreaColumn)
        return;
    const int base = int(book.NumberSRC(BillCells::EditionSheet, 1, BillCells::kHeadingRow));
    const int totalsEnd = base + bill_->MaxiTotalLine;
    const bool subtotal = basic::Trim(book.TextSRC(0, row, 2)).startsWith(QStringLiteral("Sous total"));
    const bool taskRow = !basic::Trim(book.TextSRC(0, row, BillCells::kKey)).isEmpty();
    WithTools([&](core::ToolStates& tools) {
        if (Within(row, base, totalsEnd)) {
            Enable(tools, {"ID_Bordure", "ID_Protectiondescellules...", "ID_Remplissage", "ID_Formatnombre"},
                   false);
            Enable(tools, {"ID_Police", "ID_Alignement"}, true);
        } else if (row > totalsEnd && row <= base + FreeBottomLines) {
            Enable(tools,
                   {"ID_Police", "ID_Alignement", "ID_Cut", "ID_Bordure", "ID_Protectiondescellules...",
                    "ID_Remplissage", "ID_Formatnombre", "ID_Copy", "ID_ButtonCopy", "ID_Paste",
                    "ID_ButtonPaste", "ID_Largeurdecolonne"},
                   true);
            Enable(tools, {"ID_Effacer"}, erase);
        } else if (col == 2 && !subtotal) {
            // The designations keep the tools of the sheet.
        } else if (!subtotal && taskRow) {
            Enable(tools, {"ID_Police", "ID_Alignement"}, false);
        } else {
            Enable(tools,
                   {"ID_Police", "ID_Alignement", "ID_Bordure", "ID_Protectiondescellules...",
                    "ID_Remplissage", "ID_Formatnombre"},
                   false);
        }
    });
}

void Poste::ConfigureBillSheet() {
    sheet::Workbook& book = *state_.BillBook;
    auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[BillGrid]);
    const int s = book.Sheet();
    const int lastRow = book.MaxRow();
    BordereauSheetShown = s;
    // Rows 10 to 26 hold the figures the bill is built from.
    book.SetColHidden(BillCells::kKey, 26, true);
    if (s == BillCells::TaskSheet) {
        int32_t& remembered = state_.TaskSheetRow;
        if (remembered > 0) {
            int row = remembered;
            if (row < BillCells::kFirstRow || row > lastRow) {
                row = BillCells::kFirstRow;
                remembered = 0;
            } else if (book.RowHidden(row)) {
                while (row > 2 && book.RowHidden(row))
                    --row;
                remembered = 0;
            }
            book.SetActiveCell(row, 2);
        } else {
            book.SetActiveCell(book.Row(), 2);
        }
        book.SetRowHidden(1, 2, false);
        book.SetGridLines(book.NumberSRC(BillCells::EditionSheet, 1, 24) != 0);
        const int columns = TheSimColsAreShown ? 46 : TheShareColsAreShown ? 41 : 9;
        book.SetMaxCol(columns);
        book.SetFrozenPanes(2, 0);
        // The task sheet is a list beside the tree, which scrolls it.
        if (grid) {
            grid->SetShowHScrollBar(0);
            grid->SetShowVScrollBar(0);
        }
    } else {
        int32_t& remembered = state_.BordereauRow;
        int row = remembered;
        if (row < BillCells::kFirstRow || row > lastRow) {
            row = BillCells::kFirstRow;
            remembered = 0;
        }
        book.SetActiveCell(row, book.Col());
        book.SetGridLines(book.NumberSRC(BillCells::EditionSheet, 1, 23) != 0);
        book.SetMaxCol(256);
        if (grid) {
            grid->SetShowHScrollBar(2);
            grid->SetShowVScrollBar(2);
        }
        tree_->CatalogTree->setVisible(true);
        UpdateCBOFontAndSize();
        UpdateFace();
        UpdateAlignButtons();
    }
    Form_Resize();
    if (grid) {
        grid->ShowActiveCell();
        const int row = book.Row();
        if (grid->TopRow() < row - 2 && grid->TopRow() < book.LastDataRow())
            grid->SetTopRow(grid->TopRow() + 1);
    }
}

void Poste::ForcedPriceHint() {
    const sheet::Workbook& book = *state_.BillBook;
    const int row = book.Row();
    const int col = book.Col();
    bool hint = false;
    if (book.Sheet() == BillCells::TaskSheet && Within(row, BillCells::kFirstRow, book.LastDataRow()) &&
        Within(col, 5, 7)) {
        hint = !basic::Trim(book.TextSRC(0, row, BillCells::kPosition)).isEmpty() &&
               basic::Trim(book.TextSRC(0, row, BillCells::kKey)) != QLatin1String("NODE") &&
               book.NumberSRC(0, row, BillCells::kForced) != 0;
    }
    if (hint) {
        // Restarted, so that the hint waits for the cursor to stay.
        Timer3->SetEnabled(false);
        Timer3->SetEnabled(true);
    } else {
        Timer3->SetEnabled(false);
        Text2->setVisible(false);
    }
}
