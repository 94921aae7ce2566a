// The bill workbook's side of the sheet controls' events: what may be edited when an edit
// starts, and the tools, the status bar and the hint of forced prices after its selection changes.
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"
#include "quotewin/tree/PosteTree.h"

#include <QScopeGuard>
#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

constexpr int BillGrid = 0;
// The free area starts right after kLastTechnicalColumn (26), so the two constants have to change
// together.
constexpr int kFreeAreaColumn = 27;

} // namespace

namespace {

// The bill's technical columns and the column its free area starts after.
constexpr int kKeyColumn = BillCells::kKey, kPositionColumn = BillCells::kPosition;
constexpr int kLastTechnicalColumn = 26;

using BuildUpFields::T;

void Warn(const char* text, const char* title = "") {
    ui::MsgBox(T(text), ui::vbExclamation, T(title));
}

// The rows of the bill sheet: whose task a row shows, whether it is one of the rows written for a
// task with sub-tasks, and the tree's opinion of the task.
struct BillRow {
    std::optional<int> position; // column 11
    bool node = false;           // column 10 reads "NODE"
    bool summary = false;        // the task's node has children
};

BillRow ReadBillRow(const sheet::Workbook& book, int row, const ui::TreeView& tree) {
    BillRow r;
    // The key and the position are read independently, so a row can be a NODE row with or without
    // a position. The callers test the two together to tell the kinds of row apart.
    r.node = basic::Trim(book.TextSRC(0, row, kKeyColumn)) == QLatin1String("NODE");
    // The tree is asked only when the position cell holds a number; on other rows summary stays
    // false, whatever the tree contains.
    if (const std::optional<double> n = book.TryNumberSRC(0, row, kPositionColumn)) {
        r.position = int(*n);
        r.summary = tree.Children(PosteTree::NodeKey(*r.position)) > 0;
    }
    return r;
}

} // namespace

// Works in two stages. Any change of selection trims the selection on the task sheet, but tools,
// sheet layout, tree and hint are brought up to date only by a call that finds SelChangeFromCode
// set. Nothing happens while a highlighter colour is active or a recall is running.
void PosteBill::SelChangeBill() {
    if (HighlighterColor > 0 || state_.RunningRecall)
        return;
    sheet::Workbook& book = *state_.BillBook;
    const bool taskSheet = book.Sheet() == BillCells::TaskSheet;
    if (taskSheet) {
        PosteEditTools::WithTools(
            [](core::ToolStates& tools) { PosteEditTools::Enable(tools, {"ID_Effacer"}, true); });
        const std::vector<sheet::Range>& sel = book.Selections().Selection();
        // The task sheet works on one cell at a time: several ranges, no range, or a range of more
        // than one cell all shrink to the active cell.
        if (sel.size() != 1 || sel.front().Rows() * sel.front().Cols() > 1) {
            const int row = book.Row(), col = book.Col();
            book.Selections().SetSelection(row, col, row, col);
            book.SetActiveCell(row, col);
        }
    }
    // A change without the flag is only noted as pending. The flag is cleared as soon as it is
    // seen, so it lets through one call and must be set again for the next.
    if (!window_.SelChangeFromCode) {
        window_.BordereauSelChangePending = true;
        return;
    }
    window_.SelChangeFromCode = false;
    PosteEditTools::WithTools([](core::ToolStates& tools) {
        const ui::Tool* newTask = tools.Tool(PosteEditTools::L("ID_Nouveauposte"));
        if (newTask && !newTask->Enabled())
            PosteEditTools::Enable(tools, {"ID_Nouveauposte", "ID_Nouveausous-poste"}, true);
    });
    if (!taskSheet) {
        BillSheetTools();
    } else if (book.Layout().RowHidden(book.Row())) {
        // On a folded row the cursor goes back to the remembered task row, in the same column. The
        // method then ends even if no row is remembered, so the tree and the hint never follow a
        // hidden row.
        LogFailureOf("bill: the cursor off a folded task", [&] {
            if (state_.TaskSheetRow > 0)
                book.SetActiveCell(state_.TaskSheetRow, book.Col());
        });
        return;
    }
    ToolEventsEnabled = true;
    const QuotationSlot* slot = window_.OwnSlot();
    // Without a quotation file, or with a sheet of three rows or fewer, the clipboard tools, the
    // layout, the tree and the hint are left as they are.
    if (!slot || slot->QuotationFilePaths.isEmpty() || book.MaxRow() <= 3)
        return;
    PosteEditTools::WithTools([](core::ToolStates& tools) {
        PosteEditTools::Enable(tools, {"ID_Cut", "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste"},
                               true);
    });
    // ConfigureBillSheet records the sheet it has laid out, so the layout is redone on a change of
    // sheet and not on every move of the cursor.
    if (window_.BordereauSheetShown != book.Sheet())
        ConfigureBillSheet();
    LogFailureOf("bill: the tree on the row's task",
                 [this] { window_.Tree().ResetTreePosition(false, false); });
    ForcedPriceHint();
    window_.FocusViewControl();
}

// Sets the tools in two passes: first for the sheet as a whole, then again for the zone the cursor
// is in. The second pass overrides the first, so their order matters; in the free area the method
// ends after the first.
void PosteBill::BillSheetTools() {
    const sheet::Workbook& book = *state_.BillBook;
    const int row = book.Row();
    const int col = book.Col();
    const bool erase = window_.TheWhereAmIStringValue != QLatin1String("N");
    PosteEditTools::WithTools([&](core::ToolStates& tools) {
        PosteEditTools::Enable(tools,
                               {"ID_Cut", "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste",
                                "ID_Insérer", "ID_Détruire", "ID_Alignement", "ID_Appliquerdespolices",
                                "ID_Largeurdecolonne", "ID_Ligne", "ID_MentionsspécTVAEURO"},
                               true);
        PosteEditTools::Enable(tools, {"ID_Effacer"}, erase);
        const bool freeArea = col > 9;
        PosteEditTools::Enable(
            tools, {"ID_Bordure", "ID_Protectiondescellules...", "ID_Remplissage", "ID_Formatnombre"},
            freeArea);
        tools.SetCaption(PosteEditTools::L("ID_Police"), Localize::TranslateText(QStringLiteral("&Polices")));
        tools.SetCaption(PosteEditTools::L("ID_Alignement"),
                         Localize::TranslateText(QStringLiteral("&Alignement")));

        // All six view tools are switched on, then the one of the current view is switched off
        // again. A view letter other than A, B, M or N falls to the environment sheet.
        PosteEditTools::Enable(tools,
                               {"ID_Gestionnairedeposte", "ID_Bordereau", "ID_Minutes", "ID_Reorganiser",
                                "ID_Nomenclatures", "ID_Feuilled'environnement"},
                               true);
        const QString view = window_.TheWhereAmIStringValue;
        const char* own = view == u'A'   ? "ID_Gestionnairedeposte"
                          : view == u'B' ? "ID_Bordereau"
                          : view == u'M' ? "ID_Minutes"
                          : view == u'N' ? "ID_Nomenclatures"
                                         : "ID_Feuilled'environnement";
        PosteEditTools::Enable(tools, {own}, false);
    });
    LogFailureOf("bill: the banner", [this] { UpdateEditImpossibleBanner(); });
    if (col >= kFreeAreaColumn)
        return;
    const int base = int(book.NumberSRC(BillCells::EditionSheet, 1, BillCells::kHeadingRow));
    // The totals block starts at base, and FreeBottomLines is also counted from base, not from the
    // end of that block. With base 40, MaxiTotalLine 20 and FreeBottomLines 50, the free lines
    // would be rows 61 to 90.
    const int totalsEnd = base + MaxiTotalLine;
    // A subtotal row is known only by the text in column 2, so changing that wording would make it
    // pass for an ordinary row.
    const bool subtotal = basic::Trim(book.TextSRC(0, row, 2)).startsWith(QStringLiteral("Sous total"));
    const bool taskRow = !basic::Trim(book.TextSRC(0, row, BillCells::kKey)).isEmpty();
    PosteEditTools::WithTools([&](core::ToolStates& tools) {
        // The row zones are tested before the columns, so a designation cell inside the totals
        // block follows the rule of the totals.
        if (PosteEditTools::Within(row, base, totalsEnd)) {
            PosteEditTools::Enable(
                tools, {"ID_Bordure", "ID_Protectiondescellules...", "ID_Remplissage", "ID_Formatnombre"},
                false);
            PosteEditTools::Enable(tools, {"ID_Police", "ID_Alignement"}, true);
        } else if (row > totalsEnd && row <= base + window_.FreeBottomLines) {
            PosteEditTools::Enable(tools,
                                   {"ID_Police", "ID_Alignement", "ID_Cut", "ID_Bordure",
                                    "ID_Protectiondescellules...", "ID_Remplissage", "ID_Formatnombre",
                                    "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste",
                                    "ID_Largeurdecolonne"},
                                   true);
            PosteEditTools::Enable(tools, {"ID_Effacer"}, erase);
        } else if (col == 2 && !subtotal) {
            // The designations keep the tools of the sheet.
        } else if (!subtotal && taskRow) {
            // Only the font and alignment tools change here. The border, protection, fill and
            // number tools keep what the first pass gave them: off up to column 9, on from column
            // 10.
            PosteEditTools::Enable(tools, {"ID_Police", "ID_Alignement"}, false);
        } else {
            PosteEditTools::Enable(tools,
                                   {"ID_Police", "ID_Alignement", "ID_Bordure", "ID_Protectiondescellules...",
                                    "ID_Remplissage", "ID_Formatnombre"},
                                   false);
        }
    });
}

// Lays out the sheet that has just come to the front: hidden columns, cursor, grid lines, width
// and scroll bars. Each of the two sheets has its own remembered row. If the control is not a
// SheetControl, the steps on the grid are skipped and those on the workbook still run.
void PosteBill::ConfigureBillSheet() {
    sheet::Workbook& book = *state_.BillBook;
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(BillGrid));
    const int s = book.Sheet();
    const int lastRow = book.MaxRow();
    window_.BordereauSheetShown = s;
    // Rows 10 to 26 hold the figures the bill is built from.
    book.Layout().SetColHidden(BillCells::kKey, 26, true);
    if (s == BillCells::TaskSheet) {
        int32_t& remembered = state_.TaskSheetRow;
        // A remembered row outside the data falls back to the first row. A folded one moves up to
        // the nearest visible row: with rows 8 to 10 hidden, 10 becomes 7. In both cases the
        // memory is cleared, so the next layout starts from the cursor's own row.
        if (remembered > 0) {
            int row = remembered;
            if (row < BillCells::kFirstRow || row > lastRow) {
                row = BillCells::kFirstRow;
                remembered = 0;
            } else if (book.Layout().RowHidden(row)) {
                while (row > 2 && book.Layout().RowHidden(row))
                    --row;
                remembered = 0;
            }
            book.SetActiveCell(row, 2);
        } else {
            book.SetActiveCell(book.Row(), 2);
        }
        book.Layout().SetRowHidden(1, 2, false);
        // The grid line choice is stored in row 1 of the edition sheet, in column 24 for the task
        // sheet and column 23 for the bill sheet.
        book.Display().SetGridLines(book.NumberSRC(BillCells::EditionSheet, 1, 24) != 0);
        book.SetMaxCol(TaskSheetWidth());
        book.Display().SetFrozenPanes(2, 0);
        // The task sheet is a list beside the tree, which scrolls it.
        if (grid) {
            grid->Display().SetShowHScrollBar(0);
            grid->Display().SetShowVScrollBar(0);
        }
    } else {
        int32_t& remembered = state_.BordereauRow;
        int row = remembered;
        // A remembered row of 0 needs no case of its own here, as it lies below the first row and
        // is replaced by it. The cursor keeps its column, while the task sheet puts it in column
        // 2.
        if (row < BillCells::kFirstRow || row > lastRow) {
            row = BillCells::kFirstRow;
            remembered = 0;
        }
        book.SetActiveCell(row, book.Col());
        book.Display().SetGridLines(book.NumberSRC(BillCells::EditionSheet, 1, 23) != 0);
        book.SetMaxCol(256);
        if (grid) {
            grid->Display().SetShowHScrollBar(2);
            grid->Display().SetShowVScrollBar(2);
        }
        window_.Tree().CatalogTree->setVisible(true);
        FormatCommands().UpdateCBOFontAndSize();
        FormatCommands().UpdateFace();
        FormatCommands().UpdateAlignButtons();
    }
    window_.Form_Resize();
    if (grid) {
        grid->View().ShowActiveCell();
        const int row = book.Row();
        // Scrolls down by a single row when the cursor is more than two rows below the top: with
        // the cursor on row 20, a top row of 17 becomes 18 and a top row of 18 stays.
        if (grid->View().TopRow() < row - 2 && grid->View().TopRow() < book.LastDataRow())
            grid->View().SetTopRow(grid->View().TopRow() + 1);
    }
}

// The hint concerns the price columns 5 to 7 of the task sheet, on a row that has a position, is
// not a NODE row and carries a non-zero forced mark. Elsewhere the timer is stopped as well as the
// text hidden, so a hint still waiting cannot appear after the cursor has left.
void PosteBill::ForcedPriceHint() {
    const sheet::Workbook& book = *state_.BillBook;
    const int row = book.Row();
    const int col = book.Col();
    bool hint = false;
    if (book.Sheet() == BillCells::TaskSheet &&
        PosteEditTools::Within(row, BillCells::kFirstRow, book.LastDataRow()) &&
        PosteEditTools::Within(col, 5, 7)) {
        hint = !basic::Trim(book.TextSRC(0, row, BillCells::kPosition)).isEmpty() &&
               basic::Trim(book.TextSRC(0, row, BillCells::kKey)) != QLatin1String("NODE") &&
               book.NumberSRC(0, row, BillCells::kForced) != 0;
    }
    if (hint) {
        // Restarted, so that the hint waits for the cursor to stay.
        window_.Timer3->SetEnabled(false);
        window_.Timer3->SetEnabled(true);
    } else {
        window_.Timer3->SetEnabled(false);
        window_.Text2->setVisible(false);
    }
}

// Decides whether an edit may start and with what text. Setting cancel refuses it; changing
// editString replaces what the editor opens with. The coefficient mode is checked first, on either
// sheet; then the task sheet, the free area and the bill's own columns each follow their own
// rules.
void PosteBill::StartEditBill(QString& editString, bool& cancel) {
    sheet::Workbook& book = *state_.BillBook;
    const int row = book.Row();
    const int col = book.Col();
    // Stored before any rule is applied, so the text is kept for refused edits too.
    state_.TextAtEditStart = book.TextSRC(0, row, col);
    PosteEditTools::NoteAndDisableEraseTool(window_.EraseToolWasEnabled);
    const QString shown = book.TextSRC(0, row, col);
    // *F2 text*: an edit started with F2 shows the cell as it reads, not its entry.
    const auto f2Text = [&] {
        if (window_.EditStartedWithF2)
            editString = shown;
    };
    // A "0" that the cell proposes opens the editor empty; one that was typed stays.
    const auto zeroEmpty = [&] {
        const auto* grid = qobject_cast<const ui::SheetControl*>(window_.F1Book1(BillGrid));
        // Without a SheetControl there is no typed text to consult, and the zero is taken as
        // proposed by the cell.
        if (editString == QLatin1String("0") && (!grid || grid->Editing().TypedAtStartEdit().isEmpty()))
            editString.clear();
    };
    // *Keyboard only*: an edit the mouse started is refused without a word.
    const auto keyboardOnly = [&] {
        if (!window_.BordereauKeyIsDown)
            cancel = true;
        // Returns cancel itself, so an edit that was already cancelled also counts as refused for
        // the caller.
        return cancel;
    };
    const auto calculated = [&] {
        Warn("Cette cellule est calculée par Zexora. Vous ne pouvez la modifier !");
        cancel = true;
    };
    const auto sheetFocus = [this] { window_.F1Book1(BillGrid)->setFocus(Qt::OtherFocusReason); };
    // The rule of the quantity of an option task: it stays at zero, and a quantity the user sets
    // on one marks it when the value is accepted.
    const auto optionQuantity = [&] {
        // These defaults let the edit through: if no task record is reached, the mark stays 0 and
        // the row is treated as an ordinary task. Null fields count as 0 as well.
        int mark = 0;
        double quantity = 0;
        LogFailureOf("bill: the option mark of the row's task", [&] {
            WithTask(TaskKeyOfRow(row), [&](db::Recordset& task) {
                const QVariant m = task.Fields(QStringLiteral("WPRIsAnOption")).Value();
                const QVariant q = task.Fields(QStringLiteral("WPRQuantity")).Value();
                mark = m.isNull() ? 0 : m.toInt();
                quantity = q.isNull() ? 0 : q.toDouble();
            });
        });
        // The stored quantity decides. A task marked 1 with quantity 0 is refused, while one
        // marked 1 with quantity 2 may be edited, and OptionQuantityEdit then tells the later
        // steps that the mark is involved.
        if (mark == 1 && quantity == 0) {
            Warn("Ce poste est en option, sa quantité doit rester à zéro !");
            cancel = true;
            return false;
        }
        window_.OptionQuantityEdit = mark == 1;
        return true;
    };

    // In direct coefficient mode, prices are forced in the minutes, so columns 5, 6, 8 and 9 are
    // refused. The other columns, apart from 7, go on to the usual rules.
    if (window_.EnvirWord & 0x800) {
        if (col == 5 || col == 6 || col == 8 || col == 9) {
            ui::MsgBox(T("En mode 'Application directe de coefficients', il n'est pas possible de forcer des "
                         "prix à ce niveau. Forcez vos prix dans les minutes !"),
                       ui::vbCritical, QString());
            cancel = true;
            return;
        }
        // Column 7 never opens an editor in this mode: the edit is cancelled and the coefficients
        // command runs in its place.
        if (col == 7) {
            cancel = true;
            Coefficients().Command2_Click();
            return;
        }
    }

    if (book.Sheet() == BillCells::TaskSheet) {
        const auto priceColour = [&](int c) {
            // The fill colour is what tells a price that can be forced from a calculated one. A
            // cell painted in any colour but these two is refused, so code that colours price
            // cells also decides what can be edited.
            const int32_t fill = book.Formats().Resolve(book.Formats().FormatSRC(0, row, c).fill.foreground);
            return fill == window_.UnForcedCellsColor || fill == window_.ForcedCellsColor;
        };
        if (col == 5 || col == 6) {
            if (priceColour(col))
                zeroEmpty();
            else
                calculated();
        } else if (col == 7) {
            // Column 7 is judged by the colours of the two price columns, not by its own; one
            // matching price is enough.
            if (priceColour(5) || priceColour(6))
                zeroEmpty();
            else
                calculated();
        } else if (col == BillCells::kQuantity || (window_.TheSimColsAreShown && col >= 42 && col <= 46)) {
            // The simulation and owner columns must be tested before the general rule below, which
            // refuses the remaining columns past the quantity as calculated. When they are not
            // shown, they fall under that rule.
            if (!optionQuantity())
                return;
            f2Text();
            zeroEmpty();
        } else if (col == BillCells::kOwner && window_.TheShareColsAreShown) {
            f2Text();
        } else if (col > BillCells::kQuantity) {
            calculated();
        } else {
            f2Text();
        }
    } else if (col > kLastTechnicalColumn || InFreeArea() == 1) {
        // Starts as unlocked, so if the protection cannot be read the failure is logged and the
        // edit goes on.
        bool locked = false;
        LogFailureOf("bill: the protection of a free cell",
                     [&] { locked = book.Formats().LockedSRC(0, row, col); });
        if (locked) {
            ui::MsgBox(T("Locked cells cannot be modified"), ui::vbExclamation, QString());
            cancel = true;
        }
    } else {
        const BillRow here = ReadBillRow(book, row, *window_.Tree().CatalogTree);
        // A task row has a position and is not a NODE row; the branches below also rely on rows
        // that have neither, which are the further lines of a task.
        const bool taskRow = here.position && !here.node;
        if (col == 1 || col == 3) {
            f2Text();
            if (taskRow && here.summary) {
                // On a summary task only column 1 is refused; column 3 just takes the focus back
                // to the sheet.
                if (col == 1) {
                    Warn("Il est impossible d'inscrire un nom de poste face à récaptitulatif. !");
                    cancel = true;
                }
                sheetFocus();
            } else if (taskRow) {
                keyboardOnly();
            } else if (!here.position && !here.node) {
                if (col == 1) {
                    window_.FocusViewControl();
                } else {
                    Warn("L'unité doit impérativement se trouver sur la première ligne d'un poste !");
                    cancel = true;
                    // Up to the first line of the task, passing over the rows of summary tasks.
                    for (int r = row - 1; r >= BillCells::kFirstRow; --r) {
                        const BillRow above = ReadBillRow(book, r, *window_.Tree().CatalogTree);
                        // The climb ends at a task without sub-tasks or at a NODE row without a
                        // position. From row 15, with blank rows 13 and 14 and such a task on row
                        // 12, the cursor lands on row 12 in the same column. If none is found, it
                        // stays where it is.
                        if ((above.position && !above.summary) || (!above.position && above.node)) {
                            if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(BillGrid))) {
                                grid->SetActiveCell(r, col);
                                grid->View().ShowActiveCell();
                            }
                            break;
                        }
                    }
                    sheetFocus();
                }
            } else {
                keyboardOnly();
            }
        } else if (col == 2) {
            if (here.position && here.summary && !here.node) {
                Warn("Ce libellé correspond à un récaptitulatif. Il est impossible de le modifier !");
                cancel = true;
                // A row without a position directly above a keyed row is the separating line and
                // must stay empty. With a key on row 15, row 14 is refused, while a blank row 13
                // above it can still take text.
                sheetFocus();
            } else if (!here.position && !basic::Trim(book.TextSRC(0, row + 1, kKeyColumn)).isEmpty()) {
                Warn("Il est impératif de laisser une ligne blanche entre chaque poste !");
                cancel = true;
                sheetFocus();
            }
        } else if (col == BillCells::kQuantity) {
            f2Text();
            const int baseRow = int(book.NumberSRC(BillCells::EditionSheet, 1, BillCells::kHeadingRow));
            if (row > baseRow && !optionQuantity())
                return;
            // The proposed zero is cleared only once the edit is accepted, so a refused edit
            // leaves the text untouched.
            if (!keyboardOnly())
                zeroEmpty();
        } else if (col >= 5 && col <= kLastTechnicalColumn) {
            keyboardOnly();
        }
    }
    window_.Menus().EditToolLock(true);
}
