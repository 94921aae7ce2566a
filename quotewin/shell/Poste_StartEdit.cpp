// The start of an in-cell edit on the three sheets: what may be edited, sheet by sheet and column
// by column, the text the editor opens with, what the end of the edit needs to remember, and the
// edit tools locked for the time of the edit.
#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "core/ToolStates.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;
// The bill's technical columns and the column its free area starts after.
constexpr int kKeyColumn = BillCells::kKey, kPositionColumn = BillCells::kPosition;
constexpr int kLastTechnicalColumn = 26;

using BuildUpFields::T;

void Warn(const char* text, const char* title = "") {
    ui::MsgBox(T(text), ui::vbExclamation, T(title));
}

// Kind columns of the rows-in-columns display: supply kind k is 1000 + k, labour kind k 1100 + k.
bool IsKindColumn(int code) {
    return code >= 1000 && code <= 1199;
}

// A column whose left neighbour has its code and the one before that another: the currency of a
// supply kind's group, the time unit of a labour kind's.
bool SecondOfKindGroup(const PosteBuildUp& buildUp, int col) {
    const int code = buildUp.GetTheStoredColInt(col);
    return IsKindColumn(code) && col >= 2 && buildUp.GetTheStoredColInt(col - 1) == code &&
           (col < 3 || buildUp.GetTheStoredColInt(col - 2) != code);
}

bool IsSingleDigitOrFormula(const QString& text) {
    const QString t = basic::Trim(text);
    return (t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'9') || t.startsWith(u'=');
}

} // namespace

void Poste::F1Book1_StartEdit(int index, QString& editString, bool& cancel) {
    if (state_.RunningRecall)
        return;
    // The bill's storage compares what is typed with the text the cell showed.
    state_.TextAtEditStart.clear();
    OptionQuantityEdit = false;
    switch (index) {
    case BillGrid:
        StartEditBill(editString, cancel);
        break;
    case EnvironmentGrid:
        StartEditEnvironment(cancel);
        break;
    case BuildUpGrid:
        StartEditBuildUp(editString, cancel);
        break;
    default:
        break;
    }
    // The key that started this edit is spent.
    EditStartedWithF2 = false;
}

// The edit tools' state that the end of the edit gives back, and the erase tool off meanwhile.
namespace {

void NoteAndDisableEraseTool(bool& wasEnabled) {
    ui::ToolRegistry* bars = Poste::MainTools();
    if (!bars)
        return;
    if (ui::Tool* erase = core::ToolStates::DesignTool(*bars, QStringLiteral("ID_Effacer")))
        wasEnabled = erase->Enabled();
    core::ToolStates tools(*bars);
    tools.SetEnabled(QStringLiteral("ID_Effacer"), false);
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
    r.node = basic::Trim(book.TextSRC(0, row, kKeyColumn)) == QLatin1String("NODE");
    if (const std::optional<double> n = book.TryNumberSRC(0, row, kPositionColumn)) {
        r.position = int(*n);
        r.summary = tree.Children(PosteTree::NodeKey(*r.position)) > 0;
    }
    return r;
}

} // namespace

void Poste::StartEditBill(QString& editString, bool& cancel) {
    sheet::Workbook& book = *state_.BillBook;
    const int row = book.Row();
    const int col = book.Col();
    state_.TextAtEditStart = book.TextSRC(0, row, col);
    NoteAndDisableEraseTool(EraseToolWasEnabled);
    const QString shown = book.TextSRC(0, row, col);
    // *F2 text*: an edit started with F2 shows the cell as it reads, not its entry.
    const auto f2Text = [&] {
        if (EditStartedWithF2)
            editString = shown;
    };
    // A "0" that the cell proposes opens the editor empty; one that was typed stays.
    const auto zeroEmpty = [&] {
        const auto* grid = qobject_cast<const ui::SheetControl*>(F1Book1Grids[BillGrid]);
        if (editString == QLatin1String("0") && (!grid || grid->TypedAtStartEdit().isEmpty()))
            editString.clear();
    };
    // *Keyboard only*: an edit the mouse started is refused without a word.
    const auto keyboardOnly = [&] {
        if (!BordereauKeyIsDown)
            cancel = true;
        return cancel;
    };
    const auto calculated = [&] {
        Warn("Cette cellule est calculée par Zexora. Vous ne pouvez la modifier !");
        cancel = true;
    };
    const auto sheetFocus = [this] { F1Book1Grids[BillGrid]->setFocus(Qt::OtherFocusReason); };
    // The rule of the quantity of an option task: it stays at zero, and a quantity the user sets
    // on one marks it when the value is accepted.
    const auto optionQuantity = [&] {
        int mark = 0;
        double quantity = 0;
        LogFailureOf("bill: the option mark of the row's task", [&] {
            bill_->WithTask(bill_->TaskKeyOfRow(row), [&](db::Recordset& task) {
                const QVariant m = task.Fields(QStringLiteral("WPRIsAnOption")).Value();
                const QVariant q = task.Fields(QStringLiteral("WPRQuantity")).Value();
                mark = m.isNull() ? 0 : m.toInt();
                quantity = q.isNull() ? 0 : q.toDouble();
            });
        });
        if (mark == 1 && quantity == 0) {
            Warn("Ce poste est en option, sa quantité doit rester à zéro !");
            cancel = true;
            return false;
        }
        OptionQuantityEdit = mark == 1;
        return true;
    };

    if (EnvirWord & 0x800) {
        if (col == 5 || col == 6 || col == 8 || col == 9) {
            ui::MsgBox(T("En mode 'Application directe de coefficients', il n'est pas possible de forcer des "
                         "prix à ce niveau. Forcez vos prix dans les minutes !"),
                       ui::vbCritical, QString());
            cancel = true;
            return;
        }
        if (col == 7) {
            cancel = true;
            bill_->Command2_Click();
            return;
        }
    }

    if (book.Sheet() == BillCells::TaskSheet) {
        const auto priceColour = [&](int c) {
            const int32_t fill = book.Resolve(book.FormatSRC(0, row, c).fill.foreground);
            return fill == UnForcedCellsColor || fill == ForcedCellsColor;
        };
        if (col == 5 || col == 6) {
            if (priceColour(col))
                zeroEmpty();
            else
                calculated();
        } else if (col == 7) {
            if (priceColour(5) || priceColour(6))
                zeroEmpty();
            else
                calculated();
        } else if (col == BillCells::kQuantity || (TheSimColsAreShown && col >= 42 && col <= 46)) {
            if (!optionQuantity())
                return;
            f2Text();
            zeroEmpty();
        } else if (col == BillCells::kOwner && TheShareColsAreShown) {
            f2Text();
        } else if (col > BillCells::kQuantity) {
            calculated();
        } else {
            f2Text();
        }
    } else if (col > kLastTechnicalColumn || bill_->InFreeArea() == 1) {
        bool locked = false;
        LogFailureOf("bill: the protection of a free cell", [&] { locked = book.LockedSRC(0, row, col); });
        if (locked) {
            ui::MsgBox(T("Locked cells cannot be modified"), ui::vbExclamation, QString());
            cancel = true;
        }
    } else {
        const BillRow here = ReadBillRow(book, row, *tree_->CatalogTree);
        const bool taskRow = here.position && !here.node;
        if (col == 1 || col == 3) {
            f2Text();
            if (taskRow && here.summary) {
                if (col == 1) {
                    Warn("Il est impossible d'inscrire un nom de poste face à récaptitulatif. !");
                    cancel = true;
                }
                sheetFocus();
            } else if (taskRow) {
                keyboardOnly();
            } else if (!here.position && !here.node) {
                if (col == 1) {
                    FocusViewControl();
                } else {
                    Warn("L'unité doit impérativement se trouver sur la première ligne d'un poste !");
                    cancel = true;
                    // Up to the first line of the task, passing over the rows of summary tasks.
                    for (int r = row - 1; r >= BillCells::kFirstRow; --r) {
                        const BillRow above = ReadBillRow(book, r, *tree_->CatalogTree);
                        if ((above.position && !above.summary) || (!above.position && above.node)) {
                            if (auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[BillGrid])) {
                                grid->SetActiveCell(r, col);
                                grid->ShowActiveCell();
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
            if (!keyboardOnly())
                zeroEmpty();
        } else if (col >= 5 && col <= kLastTechnicalColumn) {
            keyboardOnly();
        }
    }
    EditToolLock(true);
}

void Poste::StartEditEnvironment(bool& cancel) {
    if (environment_->CheckRateSheetLocked(false)) {
        cancel = true;
    } else {
        NoteAndDisableEraseTool(EraseToolWasEnabled);
        const sheet::Workbook& book = *state_.EnvironBook;
        bool locked = false;
        LogFailureOf("environment: the protection of a cell",
                     [&] { locked = book.LockedSRC(0, book.Row(), book.Col()); });
        if (locked) {
            Warn("Les cellules verrouillées ne peuvent être modifiées");
            cancel = true;
        } else {
            EnvironTextBeforeEdit = book.ActiveCellText();
        }
    }
    if (!cancel)
        EnvironEditInProgress = true;
    EditToolLock(false);
}

void Poste::StartEditBuildUp(QString& editString, bool& cancel) {
    using namespace BuildUpFields;
    sheet::Workbook& book = *state_.BuildUpBook;
    const int row = book.Row();
    const int col = book.Col();
    const int code = buildUp_->GetTheStoredColInt(col);
    const bool nomenclature = TheWhereAmIStringValue == QLatin1String("N");
    const QString shown = book.TextSRC(0, row, col);
    const auto refuse = [&] {
        cancel = true;
        FocusViewControl();
    };
    if (!nomenclature) {
        const QuotationSlot* slot = OwnSlot();
        if (code >= 0 && code < FieldCount && slot &&
            !basic::Trim(slot->MinuteColumns[size_t(code)].formula).isEmpty()) {
            Warn("Cette colonne contient une formule. Elle ne peut être éditée directement !",
                 "Formule détectée");
            refuse();
            return;
        }
        static constexpr int kEditableInGroups[] = {Quantity, Description,     Unit, Supplier, Reference,
                                                    Familly,  UserDefinedField};
        if (buildUp_->TheRowsAreShownGrouped &&
            std::find(std::begin(kEditableInGroups), std::end(kEditableInGroups), code) ==
                std::end(kEditableInGroups) &&
            book.TextSRC(0, row, buildUp_->TheMarkerCol) == QLatin1String("C")) {
            Warn("Déployez les groupes SVP si vous souhaitez éditer ce champ SVP.", "Edition impossible !");
            refuse();
            return;
        }
    } else {
        const sheet::CellFormat& f = book.FormatSRC(0, row, col);
        const bool black = f.fill.pattern == 1 && book.Resolve(f.fill.foreground) == 0 &&
                           book.Resolve(f.fill.background) == 0;
        if (black || f.locked) {
            Warn("Edition impossible !");
            refuse();
            return;
        }
        if (EditStartedWithF2)
            editString = shown;
    }

    CheckMinuteCellEditable(cancel);
    if (cancel) {
        FocusViewControl();
        return;
    }

    const sheet::Range selection = book.Selection().front();
    if (!PickListOpening && selection.row1 == selection.row2 && selection.col1 >= 2 &&
        selection.col2 <= 255) {
        const bool secondOfGroup = SecondOfKindGroup(*buildUp_, col);
        const bool listColumn = code == LocalDouble || code == SupplyKind || code == TimeKind;
        if ((secondOfGroup && IsSingleDigitOrFormula(editString)) ||
            (!secondOfGroup && listColumn && editString == shown)) {
            cancel = true;
            int space = 32;
            F1Book1_KeyPress(BuildUpGrid, space);
            return;
        }
    }

    if (nomenclature && code == Quantity && !NomRowMode) {
        ui::MsgBox(
            T("La quantité ne peut être modifiée car les quantités affichées ici prennent en compte les "
              "quantités du bordereau en plus de celles des minutes !") +
                QStringLiteral("\r\r") +
                T("Enfoncez le bouton 'Prendre en compte les quantités des minutes' si voulez faire des "
                  "modifications de quantités directement dans les nomenclatures."),
            ui::vbInformation, T("Impossible de modifier"));
        refuse();
        return;
    }

    // A cell whose line cannot be found has nowhere to store what would be typed.
    if (!buildUp_->PrepareMinuteEdit()) {
        cancel = true;
        return;
    }
    if (IsKindColumn(code)) {
        MinuteFormulaBeforeEdit = book.FormulaSRC(0, row, col);
        if (MinuteFormulaBeforeEdit.isEmpty())
            MinuteTextBeforeEdit = shown;
        if (basic::Trim(editString).startsWith(u'=') && !SecondOfKindGroup(*buildUp_, col))
            editString = shown == QLatin1String("0") ? QString() : shown;
    }
    EditToolLock(false);
}

void Poste::CheckMinuteCellEditable(bool& cancel) {
    using namespace BuildUpFields;
    if (TheWhereAmIStringValue == QLatin1String("N") || !state_.ThereAreRowInColsShown)
        return;
    const sheet::Workbook& book = *state_.BuildUpBook;
    const int row = book.Row();
    const int col = book.Col();
    const int code = buildUp_->GetTheStoredColInt(col);
    const QString marker = book.TextSRC(0, row, buildUp_->TheMarkerCol);
    if (marker == QLatin1String("H")) {
        Warn("Cette ligne ne peut être saisie directement car elle fait partie d'une ligne décomposée en "
             "colonnes "
             "spéciales !");
        cancel = true;
        return;
    }
    if (marker == QLatin1String("C")) {
        static constexpr int kKindFields[] = {PricePerUnit, LocalDouble, SupplyKind, PriceOff,
                                              CoeffOnPrice, TimePerUnit, TimeKind,   CoeffOnTime};
        if (std::find(std::begin(kKindFields), std::end(kKindFields), code) != std::end(kKindFields)) {
            Warn("Les colonnes qui correspondent au type de FO ou de MO de cette ligne est déjà affichée. "
                 "Utilisez "
                 "ces colonnes spéciales pour saisir les valeurs !");
            cancel = true;
            return;
        }
    }
    if (!IsKindColumn(code) || !book.RowHeadingText(row).isEmpty())
        return;
    const auto cellOf = [&](int field) {
        const int c = buildUp_->GetTheColFromField(int16_t(field));
        return c >= 1 ? book.TextSRC(0, row, c) : QString();
    };
    const auto numberOf = [&](int field) {
        const int c = buildUp_->GetTheColFromField(int16_t(field));
        return c >= 1 ? book.NumberSRC(0, row, c) : 0.0;
    };
    // A kind is in order when it is shown as columns, or when the line holds nothing of it.
    const auto inOrder = [&](int kindField, int shownRow, std::initializer_list<int> valueFields) {
        const QString text = cellOf(kindField);
        const int kind = text.isEmpty() ? 0 : text.left(2).toInt();
        const auto& shown = buildUp_->TheKindsInCols[size_t(shownRow)];
        if (std::find(shown.begin(), shown.end(), int16_t(kind)) != shown.end())
            return true;
        return std::all_of(valueFields.begin(), valueFields.end(), [&](int f) { return numberOf(f) == 0; });
    };
    const auto refuse = [&](const char* kindText, int kindField) {
        ui::MsgBox(
            T(kindText) + cellOf(kindField) +
                T(") qui ne figure pas dans les colonnes affichées est présent sur cette ligne. Supprimez "
                  "les "
                  "valeurs qui y sont associées si vous souhaitez employer cette ligne avec les colonnes que "
                  "vous avez définies."),
            ui::vbExclamation, QString());
        cancel = true;
    };
    if (!inOrder(SupplyKind, 0, {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice}))
        refuse("Un type de fournitures (type : ", SupplyKind);
    else if (!inOrder(TimeKind, 1, {TimePerUnit, CoeffOnTime}))
        refuse("Un type de personnel (type : ", TimeKind);
}
