// The pricing modes: how the selling prices come from the costs (the environment alone, the
// environment with coefficients per labour and supply kind, the coefficients alone), the layout
// each mode writes into the price summary and the labour and supply sheets, the copies that keep
// the coefficients and the selling-price formula of the other modes for the way back, and the
// coefficients written into the tasks when the user leaves the environment.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/ToolStates.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/EnvironSteps.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace {

using namespace EnvironCellMap;
using sheet::Range;

// Both sheets keep their kinds between these same two rows, so a single loop over r can serve the
// labour and the supply sheet side by side, as ApplyModeToCoeffFormulas does.
constexpr int FirstRow = FirstEntryRow;
constexpr int LastRow = LastEntryRow;
// The fill of the cells the user types into (its low 24 bits are cyan's) and the fill that masks
// the ventilation of a kind whose coefficient the user fixed.
constexpr int32_t InputFill = EnvironTemplate::InputFill;
constexpr int32_t BlackFill = 0;
constexpr int32_t LightGreen = 0xC0FFC0;
constexpr int32_t Black = 0;

// Sheet 3 and sheet 4 columns of one kind's row: the coefficient typed or the ventilation, the
// resulting coefficient, the effective selling price, the weight in the ventilation, the two saved
// copies and the fixed margin.
struct ModeColumns {
    int sheet;
    // The typed column changes meaning with the mode: in mode 2 it holds the coefficient that
    // multiplies the cost, in modes 0 and 1 it holds the ventilation. That is why it has two
    // copies to go to: savedTyped takes the ventilation, savedCoeff takes the coefficients,
    // whether they come from typed (mode 2) or from coeff (mode 1).
    int typed, coeff, price, weight, savedTyped, savedCoeff, fixedMargin;
    // The totals: the cost total the mode 0 price multiplies, the cell of the sheet's selling
    // price, and the width the coefficient-only layout leaves.
    int costTotalRow, priceTotalRow, lastColumn;
};
// As letters the labour columns run from I (typed) to O (fixedMargin), and the supply columns from
// G to M. Several formulas below spell such addresses out, for instance O104, M104, K104, I104,
// C110 and C108, so a number changed here has to be changed in those strings too.
constexpr ModeColumns Labour{LabourSheet, 9, 10, 11, 12, 13, 14, 15, 108, 110, 15};
constexpr ModeColumns Supply{SupplySheet, 7, 8, 9, 10, 11, 12, 13, 106, 108, 13};

// Column letters count from 1 without a zero digit, hence the col - 1 in both places. 28 gives 27
// % 26 = 1, so B, then 27 / 26 = 1, which puts A in front: AB. 26 gives Z and stops, and 0 gives
// an empty string.
QString Letter(int col) {
    QString letters;
    for (; col > 0; col = (col - 1) / 26)
        letters.prepend(QChar(u'A' + (col - 1) % 26));
    return letters;
}

// Takes the column first, while the workbook calls take the row first: A1(3, 12) is C12, the cell
// that SetFormulaSRC addresses as 12, 3.
QString A1(int col, int row) {
    return Letter(col) + QString::number(row);
}

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

void Fill(sheet::Workbook& book, int s, const Range& range, int32_t value) {
    book.Formats().FormatRange(s, range, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(value);
    });
}

void Lock(sheet::Workbook& book, int s, const Range& range, bool locked) {
    book.Formats().FormatRange(s, range, [locked](sheet::CellFormat& f) { f.locked = locked; });
}

// The size is stored in twentieths of a point, so 10 points become 200. Name, size, weight and
// colour are all overwritten, which lets a layout undo the bold red that another mode put on the
// same cells.
void Font(sheet::Workbook& book, int s, const Range& range, int points, bool bold, int32_t color) {
    book.Formats().FormatRange(s, range, [&](sheet::CellFormat& f) {
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = int16_t(points * 20);
        f.font.bold = bold;
        f.font.color = book.Formats().MakeColor(color);
    });
}

// A column can be out of sight through its hidden flag or through a width of 0. Clearing the flag
// alone would leave a zero-width column invisible, so such a column gets a default width; a width
// that is not 0 is kept.
void ShowColumn(sheet::Workbook& book, int s, int col, bool shown) {
    book.Layout().SetColHidden(col, col, !shown, s);
    if (shown && book.Layout().ColWidthTwips(col, s) == 0)
        book.Layout().SetColWidth(col, col, 3000, s);
}

// Copies the result and not the formula: a source cell that calculates 1.25 leaves the plain
// number 1.25 in the target. Coefficients typed as formulas therefore become constants once they
// pass through a saved column, which is what the question in ECboModeCheck warns of. The target
// column comes before the source column.
void CopyValue(sheet::Workbook& book, int s, int row, int toCol, int fromCol) {
    book.SetValueSRC(s, row, toCol, book.ValueSRC(s, row, fromCol));
}

// C7 of the price summary given back from the copy in L115 of sheet 3: its formula, else its
// value; 0 or nothing leaves the cell empty.
void RestoreSellingPrice(sheet::Workbook& book) {
    const QString formula = book.FormulaSRC(LabourSheet, 115, 12);
    if (!formula.isEmpty()) {
        book.SetFormulaSRC(CalcSheet, 7, 3, formula);
        return;
    }
    const std::optional<double> number = book.TryNumberSRC(LabourSheet, 115, 12);
    if (number && *number != 0)
        book.SetNumberSRC(CalcSheet, 7, 3, *number);
    else if (!number && !book.TextSRC(LabourSheet, 115, 12).isEmpty())
        book.SetValueSRC(CalcSheet, 7, 3, book.ValueSRC(LabourSheet, 115, 12));
    else
        book.Ranges().ClearCells(CalcSheet, Range::Cell(7, 3), sheet::ClearKind::Contents);
}

// The price summary's selling price typed by the user again (modes 0 and 1).
void SellingPriceTyped(sheet::Workbook& book) {
    EnvironTemplate::OpenSellingPriceCell(book);
    RestoreSellingPrice(book);
    book.SetActiveCell(7, 3, CalcSheet);
}

// "NOCOEFF" becomes "COEFF" the first time coefficients are applied; true that first time.
bool FirstCoefficients(sheet::Workbook& book) {
    // The mark lives in N115 of the labour sheet and so travels with the workbook. Case and
    // surrounding blanks are ignored, and any other text, an empty cell included, counts as
    // coefficients already applied.
    if (book.TextSRC(LabourSheet, 115, 14).trimmed().toUpper() != QLatin1String("NOCOEFF"))
        return false;
    book.SetTextSRC(LabourSheet, 115, 14, QStringLiteral("COEFF"));
    return true;
}

void LayOutCoefficientsOnly(sheet::Workbook& book, const QString& s2, EnvironSteps& steps) {
    double global = 1;
    bool first = false;
    steps.Run(T("Prix de vente (feuille Calcul 2)"), [&] {
        // C10 is read before C7 is replaced, so the starting coefficient is the one in force under
        // the mode being left. It fills every row the first time coefficients are applied.
        global = book.NumberSRC(CalcSheet, 10, 3);
        // The selling price becomes the sum of the two sheets' price totals, C110 and C108, which
        // the loop below points at their price columns. Totals of 12000 and 8000 give 20000. The
        // cell is locked because typing over it would cut the price off from the coefficients.
        book.SetFormulaSRC(CalcSheet, 7, 3,
                           sheet::formula::SheetPrefix(book.SheetName(LabourSheet)) + QStringLiteral("C110+") +
                               sheet::formula::SheetPrefix(book.SheetName(SupplySheet)) + QStringLiteral("C108"));
        Lock(book, CalcSheet, Range::Cell(7, 3), true);
        Fill(book, CalcSheet, Range::Cell(7, 3), White);
        book.SetTextSRC(CalcSheet, 2, 8, T("ATTENTION : Mode 'COEFFICIENTS SEULS'"));
        Font(book, CalcSheet, Range::Cell(2, 8), 10, true, Red);
        book.SetTextSRC(CalcSheet, 3, 8,
                        T("Le prix défini par vos coefficients peut être différent de celui déterminé dans vos "
                          "feuilles de calcul 1 ou 2."));
        book.SetTextSRC(CalcSheet, 4, 8,
                        T("Pour calculer plus vite, le recalcul des feuilles n'est pas automatique sur recalcul "
                          "des PV, à moins que les colonnes"));
        book.SetTextSRC(CalcSheet, 5, 8,
                        T("'coefficients' des onglets 'Personnel' ou 'Fournitures' ne comportent des formules "
                          "plûtot que des valeurs absolues."));
        for (int row = 3; row <= 5; ++row)
            Font(book, CalcSheet, Range::Cell(row, 8), 10, false, Red);
        book.SetActiveCell(7, 3, CalcSheet);
    });
    Q_UNUSED(s2);
    // Labour has to come first. FirstCoefficients answers true only once, on the labour sheet, and
    // its answer stays in the outer variable so that the supply sheet fills its rows in the same
    // way.
    for (const ModeColumns& c : {Labour, Supply}) {
        steps.Run(book.SheetName(c.sheet), [&] {
            const int s = c.sheet;
            Fill(book, s, Range{FirstRow, c.typed, LastRow, c.typed}, InputFill);
            Lock(book, s, Range{FirstRow, c.typed, LastRow, c.typed}, false);
            Font(book, s, Range{FirstRow, c.typed, LastRow, c.typed}, 10, false, Black);
            Fill(book, s, Range{FirstRow, c.coeff, LastRow, c.coeff}, White);
            Lock(book, s, Range{FirstRow, c.coeff, LastRow, c.coeff}, true);
            if (s == LabourSheet)
                first = FirstCoefficients(book);
            ShowColumn(book, s, c.typed, true);
            ShowColumn(book, s, c.coeff, false);
            ShowColumn(book, s, c.price, true);
            for (int r = FirstRow; r <= LastRow; ++r) {
                // In this mode the price depends on the typed column alone: a cost of 200 with
                // 1.25 typed gives 250. The coeff column is set to 0 as nothing here reads it.
                book.SetFormulaSRC(s, r, c.price, A1(3, r) + QLatin1Char('*') + A1(c.typed, r));
                book.SetNumberSRC(s, r, c.coeff, 0);
                // After the first time the rows come back from savedCoeff. Mode 0 never writes
                // that column, so coefficients saved on leaving mode 1 or 2 survive a stay in mode
                // 0.
                if (first)
                    book.SetNumberSRC(s, r, c.typed, global);
                else
                    CopyValue(book, s, r, c.typed, c.savedCoeff);
            }
            book.SetFormulaSRC(s, c.priceTotalRow, 3, A1(c.price, EntriesTotalsRow));
            book.SetTextSRC(s, HeadingRow, c.typed, T("K environ. (PV/Coût)"));
            if (s == SupplySheet)
                book.Ranges().ClearCells(s, Range{106, 5, 107, 5}, sheet::ClearKind::Contents);
            book.SetActiveCell(4, 1, s);
            // Weight, savedTyped and savedCoeff are neighbours, so one range narrows all three to
            // nothing. Their contents stay in place, and the way back to the other modes reads
            // them from there.
            book.Layout().SetColWidth(c.weight, c.savedCoeff, 0, s);
            // The rate columns of the labour sheet lie beyond the coefficients: the sheet keeps them.
            book.SetMaxCol(std::max(c.lastColumn, s == LabourSheet ? LabourColumns : c.lastColumn), s);
            book.Layout().SetColWidth(c.fixedMargin, c.fixedMargin, 0, s);
        });
    }
}

void LayOutEnvironmentAndCoefficients(sheet::Workbook& book, const QString& s2, EnvironSteps& steps) {
    const QString supply = sheet::formula::SheetPrefix(book.SheetName(SupplySheet));
    const QString labour = sheet::formula::SheetPrefix(book.SheetName(LabourSheet));
    // The answer is not needed here, but the mark must still change. A later switch to mode 2 then
    // starts from the coefficients saved on leaving mode 1 instead of filling every row with C10.
    steps.Run(book.SheetName(LabourSheet), [&] { FirstCoefficients(book); });
    steps.Run(T("Prix de vente (feuille Calcul 2)"), [&] {
        SellingPriceTyped(book);
        book.Ranges().ClearCells(CalcSheet, Range::Cell(2, 8), sheet::ClearKind::Contents);
        book.Ranges().ClearCells(CalcSheet, Range::Cell(5, 8), sheet::ClearKind::Contents);
        // H3 and H4 show the two warnings worked out on the supply sheet. They take the place of
        // the fixed notices of mode 2, whose other two lines, H2 and H5, have just been cleared.
        book.SetFormulaSRC(CalcSheet, 3, 8, supply + QStringLiteral("E106"));
        Font(book, CalcSheet, Range::Cell(3, 8), 10, true, Red);
        book.SetFormulaSRC(CalcSheet, 4, 8, supply + QStringLiteral("E107"));
        Font(book, CalcSheet, Range::Cell(4, 8), 10, false, Red);
        book.SetActiveCell(7, 3, CalcSheet);
    });
    for (const ModeColumns& c : {Labour, Supply}) {
        steps.Run(book.SheetName(c.sheet), [&] {
            const int s = c.sheet;
            // The factor sits in row 111 of the weight column, $L$111 for labour and $J$111 for
            // supply. It is absolute because each row multiplies its own weight by this one cell.
            const QString factor = QStringLiteral("$%1$111").arg(Letter(c.weight));
            Lock(book, s, Range{FirstRow, c.typed, LastRow, c.typed}, false);
            Fill(book, s, Range{FirstRow, c.coeff, LastRow, c.coeff}, LightGreen);
            Lock(book, s, Range{FirstRow, c.coeff, LastRow, c.coeff}, false);
            for (int col : {c.typed, c.coeff, c.price})
                ShowColumn(book, s, col, true);
            for (int r = FirstRow; r <= LastRow; ++r) {
                const QString cost = A1(3, r);
                // A kind that shares in the ventilation gets its cost plus weight times factor,
                // and its coefficient is derived from that price. Cost 200, weight 3 and factor 10
                // give a price of 230 and a coefficient of 1.15. A cost of 0 would divide by zero,
                // so such a row shows the general coefficient C10 instead.
                book.SetFormulaSRC(s, r, c.price,
                                   QStringLiteral("(%1*%2)+%3").arg(A1(c.weight, r), factor, cost));
                book.SetFormulaSRC(s, r, c.coeff,
                                   QStringLiteral("IF(%1<>0,%2/%1,%3C10)").arg(cost, A1(c.price, r), s2));
                CopyValue(book, s, r, c.typed, c.savedTyped);
                // The weight cell tells the two sorts of kinds apart: a formula there means the
                // kind takes its share and the formulas just written stand; without a formula the
                // coefficient is fixed and the rest of the loop turns the calculation round.
                if (book.HasFormulaSRC(s, r, c.weight))
                    continue;
                // A kind whose coefficient the user fixed keeps it; its margin is left out of the
                // amount the other kinds share.
                CopyValue(book, s, r, c.coeff, c.savedCoeff);
                const QString coeff = A1(c.coeff, r);
                // The saved coefficient has to be in the coeff column before this line, because
                // its own cell is now reused for the margin. A coefficient of 1.3 on a cost of
                // 1000 gives 1300 - 1000 = 300, and the fixedMargin column picks that up.
                book.SetFormulaSRC(s, r, c.savedCoeff, QStringLiteral("(%1*%2)-%2").arg(coeff, cost));
                // For a fixed kind the price follows the coefficient, the reverse of the other
                // rows. The coeff cell must hold a plain value by now: with the IF formula still
                // in it, price and coefficient would refer to each other in a circle.
                book.SetFormulaSRC(s, r, c.price, coeff + QLatin1Char('*') + cost);
                book.SetFormulaSRC(s, r, c.fixedMargin, A1(c.savedCoeff, r));
                Fill(book, s, Range::Cell(r, c.typed), BlackFill);
                Fill(book, s, Range::Cell(r, c.coeff), LightOrange);
                Font(book, s, Range::Cell(r, c.coeff), 10, true, Red);
            }
            book.SetFormulaSRC(s, c.priceTotalRow, 3, A1(c.price, EntriesTotalsRow));
            book.SetTextSRC(s, HeadingRow, c.typed, T("Ventilation de l'environ- nement"));
            if (s == LabourSheet) {
                // The amount left for the ventilated kinds: C7 less H7, less row 104 of both
                // fixedMargin columns. With 50000, 30000, 2000 and 1000 that leaves 17000. The
                // supply sheet works out the same amount in J109 with the two sheets' roles
                // exchanged, so both formulas have to change together.
                book.SetFormulaSRC(s, 109, 12,
                                   s2 + QStringLiteral("C7-") + s2 + QStringLiteral("H7-(O104+") + supply +
                                       QStringLiteral("M104)"));
                book.SetFormulaSRC(s, 106, 5, supply + QStringLiteral("E106"));
                Font(book, s, Range::Cell(106, 5), 16, true, Red);
                book.SetFormulaSRC(s, 107, 5, supply + QStringLiteral("E107"));
                Font(book, s, Range::Cell(107, 5), 12, true, Red);
            } else {
                book.SetFormulaSRC(s, 109, 10,
                                   s2 + QStringLiteral("C7-") + s2 + QStringLiteral("H7-(M104+") + labour +
                                       QStringLiteral("O104)"));
                // Compares the selling prices of the two sheets with C7 after rounding each side
                // to tens, so small rounding differences stay silent: 19996 against 20003 is 20000
                // on both sides, while 19994 becomes 19990 and raises the warning. The labour
                // sheet and the price summary only refer to this cell and to E107 below it.
                book.SetFormulaSRC(s, 106, 5,
                                   QStringLiteral("IF(ROUND(I104+%1K104,-1)<>ROUND(%2C7,-1),\"%3\",\"\")")
                                       .arg(labour, s2, T("ATTENTION")));
                Font(book, s, Range::Cell(106, 5), 16, true, Red);
                // The explanation hangs on E106, so the two lines appear and vanish together. The
                // translated text is written into the formula as a literal and keeps its language
                // until the layout is written again.
                book.SetFormulaSRC(s, 107, 5,
                                   QStringLiteral("IF(E106<>\"\",\"%1\",\"\")")
                                       .arg(T("Impossible de compenser les coefficients spécifiés")));
                Font(book, s, Range::Cell(107, 5), 12, true, Red);
            }
            book.SetActiveCell(4, 1, s);
        });
    }
}

void LayOutEnvironmentOnly(sheet::Workbook& book, const QString& s2, EnvironSteps& steps) {
    steps.Run(T("Prix de vente (feuille Calcul 2)"), [&] {
        SellingPriceTyped(book);
        book.Ranges().ClearCells(CalcSheet, Range{2, 8, 5, 8}, sheet::ClearKind::Contents);
        book.SetActiveCell(7, 3, CalcSheet);
    });
    for (const ModeColumns& c : {Labour, Supply}) {
        steps.Run(book.SheetName(c.sheet), [&] {
            const int s = c.sheet;
            for (int col : {c.typed, c.coeff, c.price})
                ShowColumn(book, s, col, false);
            for (int r = FirstRow; r <= LastRow; ++r) {
                // With the environment alone every kind carries the same coefficient, C10 of the
                // price summary. The three columns are hidden but still filled, so the row prices
                // stay current and the ventilation is there to be saved again on leaving.
                book.SetFormulaSRC(s, r, c.price, A1(3, r) + QLatin1Char('*') + A1(c.coeff, r));
                book.SetFormulaSRC(s, r, c.coeff, s2 + QStringLiteral("$C$10"));
                CopyValue(book, s, r, c.typed, c.savedTyped);
            }
            // The sheet's price is its cost total times C10, taken directly and not from the price
            // column: a cost total of 40000 with 1.2 gives 48000. The other two modes point this
            // cell at the price column's total, because there the coefficient differs by row.
            book.SetFormulaSRC(s, c.priceTotalRow, 3, A1(3, c.costTotalRow) + QLatin1Char('*') + s2 +
                                                          QStringLiteral("C10"));
            book.SetTextSRC(s, HeadingRow, c.typed, T("Ventilation de l'environ- nement"));
            if (s == SupplySheet)
                book.Ranges().ClearCells(s, Range{106, 5, 107, 5}, sheet::ClearKind::Contents);
            else
                book.SetActiveCell(4, 1, s);
        });
    }
}

// The main toolbar's tools, when there is a main window.
ui::ToolRegistry* MainTools() {
    MainMenuLink* menus = MainMenus();
    return menus ? menus->MainTools() : nullptr;
}

} // namespace

// Reads the mode chosen in the toolbar, saves what the old mode holds, lays out the new one and
// rebuilds the data areas. The rebuild also runs when the chosen mode is the current one or is out
// of range; only a refused question skips it.
void PosteEnvironment::ECboModeCheck() {
    window_.SetNeedToSave();
    // A call that arrives while a change is running stops here, after the quotation has been
    // marked for saving.
    if (EnvironBusy)
        return;
    ui::ToolRegistry* tools = MainTools();
    ui::Tool* combo = tools ? core::ToolStates(*tools).Tool(QStringLiteral("ID_Mode")) : nullptr;
    // Without the toolbar's list the current mode counts as chosen, so no switch takes place.
    const int chosen = combo ? combo->ListIndex() : window_.PVMode;
    EnvironSteps steps;
    {
        ForMainOnly::EnableAllWindows(false);
        QScopedValueRollback busy(EnvironBusy, true);
        QScopedValueRollback running(window_.ModeChangeRunning, true);
        // Declared last, so it runs first when the block ends: the windows are enabled again while
        // the two flags are still set, and then the flags go back. This also holds for the early
        // return below. The block closes before the focus is given and the summary shown, as both
        // need enabled windows.
        auto unlock = qScopeGuard([] { ForMainOnly::EnableAllWindows(true); });
        if (chosen >= 0 && chosen <= 2 && chosen != window_.PVMode) {
            ForMainOnly::SetGlobalPVIsWrong(-1);
            if (window_.PVMode == 2) {
                // The flag is worked out afresh before it is tested, as formulas may have been
                // typed or removed since it was last set.
                SetCoeffsAreAutoSet();
                if (window_.CoeffsAreAutoSet) {
                    const int answer = ui::MsgBox(
                        T("ATTENTION") + QStringLiteral("\r") +
                            T("Vous avez entré des formules dans les onglets 'Personnel' et 'Fournitures'.") +
                            T("Le changement de mode d'environnement retient les valeurs résultantes mais pas les "
                              "formules. Si vous repassez ultérieurement en mode 'Coefficients seuls', ces formules "
                              "seront perdues.") +
                            QStringLiteral("\r\r") + T("Désirez-vous tout de même changer le mode ?"),
                        ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, QString());
                    if (answer != ui::vbYes) {
                        // The list already shows the new choice, so a refusal puts it back on
                        // entry 2 to match PVMode, which has not changed yet.
                        if (tools)
                            core::ToolStates(*tools).SelectItem(QStringLiteral("ID_Mode"), 2);
                        return;
                    }
                }
            }
            if (chosen == 1 && window_.PVMode == 0)
                ui::MsgBox(T("ATTENTION") + QStringLiteral("\r") +
                               T("Vous avez choisi un mode qui emploie deux types de calculs d'environnement "
                                 "imbriqués. Ce mode implique des calculs de prix de vente sensiblement plus longs "
                                 "qu'en mode 'Environnement seul' ou en mode 'Coefficients seuls'.") +
                               QStringLiteral("\r") +
                               T("Si vous souhaitez gagner du temps, n'employez ce mode qu'en phase finale d'un "
                                 "devis !"),
                           ui::vbInformation, QString());
            {
                ui::BusyCursor hourglass;
                QWidget* grid = window_.F1Book1(1);
                if (grid)
                    grid->setVisible(false);
                if (window_.Combo1)
                    window_.Combo1->setVisible(false);
                if (window_.TheWhereAmIStringValue == QLatin1String("E")) {
                    window_.ELabel1->setVisible(true);
                    window_.ELabel1->raise();
                }
                // The order of these three steps matters. The saving step reads PVMode to know
                // which columns the old mode used, so it must run before the assignment; the
                // layout reads PVMode as the new mode and fills its columns from the copies just
                // saved. Assigning first would store the wrong columns and lose what the user
                // typed.
                ApplyModeToCoeffFormulas();
                window_.PVMode = int16_t(chosen);
                ApplyEnvironMode(&steps);
                if (!ClosingSheet && window_.TheWhereAmIStringValue == QLatin1String("E")) {
                    window_.ELabel1->setVisible(false);
                    if (grid)
                        grid->setVisible(true);
                }
                if (window_.PVMode == 2)
                    SetCoeffsAreAutoSet();
            }
            if (window_.isVisible() && window_.TheWhereAmIStringValue == QLatin1String("E"))
                EGiveFocusToGrid();
            steps.Run(T("Affectation du nouveau mode d'environnement..."), [this] {
                RebuildDataAreas(T("Affectation du nouveau mode d'environnement..."));
                // The rebuild lays both coefficient columns out for typing; with coefficients
                // alone the resulting one is neither shown nor typed into.
                if (window_.PVMode == 2)
                    for (const ModeColumns& c : {Labour, Supply})
                        if (c.sheet <= Book().NumSheets()) {
                            Lock(Book(), c.sheet, Range{FirstRow, c.coeff, LastRow, c.coeff}, true);
                            ShowColumn(Book(), c.sheet, c.coeff, false);
                        }
            });
        }
        if (MainMenuLink* menus = MainMenus())
            LogFailureOf("environment: the tool states", [&] { menus->UpdateMenusForContext(false); });
    }
    window_.GiveFocusTOActiveControl();
    steps.ShowSummary();
}

// Puts the contents of the mode being left into the saved columns and L115, from where the layout
// functions fetch them. PVMode must still name the old mode.
void PosteEnvironment::ApplyModeToCoeffFormulas() {
    sheet::Workbook& book = Book();
    if (book.NumSheets() < SupplySheet)
        return;
    {
        // Recalculation is held back while several cells per row are written. The inner block ends
        // before the Recalc at the bottom, so the previous setting is back by then and one pass
        // covers all the copies.
        const auto deferral = book.Calc().DeferRecalc();
        const bool automatic = book.Calc().AutoRecalc();
        book.Calc().SetAutoRecalc(false);
        auto back = qScopeGuard([&] { book.Calc().SetAutoRecalc(automatic); });
        // In mode 2 the coefficients stand in the typed column. C7 is not saved here, because it
        // holds that mode's own sum of the two sheets and would overwrite the user's selling price
        // kept in L115.
        if (window_.PVMode == 2) {
            for (int r = FirstRow; r <= LastRow; ++r) {
                CopyValue(book, LabourSheet, r, Labour.savedCoeff, Labour.typed);
                CopyValue(book, SupplySheet, r, Supply.savedCoeff, Supply.typed);
            }
        } else {
            const QString formula = book.FormulaSRC(CalcSheet, 7, 3);
            if (!formula.isEmpty()) {
                book.SetFormulaSRC(LabourSheet, 115, 12, formula);
            } else {
                const std::optional<double> number = book.TryNumberSRC(CalcSheet, 7, 3);
                if (number && *number == 0)
                    book.Ranges().ClearCells(LabourSheet, Range::Cell(115, 12), sheet::ClearKind::Contents);
                else
                    book.SetValueSRC(LabourSheet, 115, 12, book.ValueSRC(CalcSheet, 7, 3));
            }
            for (int r = FirstRow; r <= LastRow; ++r) {
                CopyValue(book, LabourSheet, r, Labour.savedTyped, Labour.typed);
                CopyValue(book, SupplySheet, r, Supply.savedTyped, Supply.typed);
                // Only mode 1 has coefficients per kind in the coeff column. In mode 0 each of
                // these cells just repeats C10, and saving them would wipe out the coefficients
                // kept from an earlier mode.
                if (window_.PVMode == 1) {
                    CopyValue(book, LabourSheet, r, Labour.savedCoeff, Labour.coeff);
                    CopyValue(book, SupplySheet, r, Supply.savedCoeff, Supply.coeff);
                }
            }
        }
    }
    book.Calc().Recalc();
}

// Writes the layout of the mode in PVMode into the workbook. Given a caller's steps it adds to
// them and leaves the summary to the caller; without them it collects its own and shows them at
// the end.
void PosteEnvironment::ApplyEnvironMode(EnvironSteps* caller) {
    EnvironSteps own;
    EnvironSteps& steps = caller ? *caller : own;
    sheet::Workbook& book = Book();
    ui::BusyCursor hourglass;
    const bool painting = book.RepaintOn();
    const int kept = book.Sheet();
    book.SetRepaint(false);
    book.Calc().SetAutoRecalc(false);
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    // Column C holds the costs that the row formulas multiply. If it is out of sight, all columns
    // of the sheet are shown first; doing so after the layout would bring back the columns a mode
    // hides.
    for (int s : {LabourSheet, SupplySheet, CurrencySheet})
        if (s <= book.NumSheets() && !book.Layout().IsColumnVisible(3, s))
            steps.Run(book.SheetName(s), [&] { ShowAllColumnsOf(s); });
    state_.UnloadIsOver = false;
    state_.RecordEnvironSheet = true;
    if (book.NumSheets() < SupplySheet) {
        steps.Failed(T("Feuilles Personnel et Fournitures"), "the workbook has no sheets 3 and 4");
    } else {
        const QString s2 = sheet::formula::SheetPrefix(GetCalc2SheetName());
        switch (window_.PVMode) {
        case 2:
            LayOutCoefficientsOnly(book, s2, steps);
            break;
        case 1:
            LayOutEnvironmentAndCoefficients(book, s2, steps);
            break;
        // Mode 0, and any value other than 1 or 2, gets the environment alone.
        default:
            LayOutEnvironmentOnly(book, s2, steps);
            break;
        }
    }
    if (window_.PVMode != 2)
        LogFailureOf("environment: the active cell", [&] { book.SetActiveCell(4, 1); });
    LogFailureOf("environment: the sheet kept", [&] { book.SetSheet(kept); });
    book.Calc().SetAutoRecalc(true);
    steps.Run(T("Recalcul de l'environnement"), [&] { book.Calc().Recalc(); });
    book.SetRepaint(painting);
    LogFailureOf("environment: the view", [&] { SetupEnvironView(); });
    if (window_.F1Book1(1) && window_.F1Book1(1)->isVisible() && window_.TheWhereAmIStringValue == QLatin1String("E"))
        EGiveFocusToGrid();
    if (!caller)
        own.ShowSummary();
}

// Writes the coefficient formulas of mode 1 again with the present name of the price summary sheet
// in them. The text has to stay the same as in LayOutEnvironmentAndCoefficients. Cells that do not
// begin with IF( are passed over, which leaves the coefficients fixed by the user alone.
void PosteEnvironment::RenameCoefficientFormulas() {
    if (window_.PVMode != 1)
        return;
    sheet::Workbook& book = Book();
    if (book.NumSheets() < SupplySheet)
        return;
    const QString s2 = sheet::formula::SheetPrefix(GetCalc2SheetName());
    for (const ModeColumns& c : {Labour, Supply}) {
        LogFailureOf("environment: the coefficient formulas", [&] {
            book.SetSheet(c.sheet);
            for (int r = FirstRow; r <= LastRow; ++r)
                if (book.FormulaSRC(c.sheet, r, c.coeff).startsWith(QLatin1String("IF("), Qt::CaseInsensitive))
                    book.SetFormulaSRC(c.sheet, r, c.coeff,
                                       QStringLiteral("IF(%1<>0,%2/%1,%3C10)").arg(A1(3, r), A1(c.price, r), s2));
        });
    }
}

void PosteEnvironment::SetCoeffsAreAutoSet() {
    if (window_.PVMode != 2)
        return;
    const sheet::Workbook& book = Book();
    bool automatic = false;
    for (const ModeColumns& c : {Labour, Supply}) {
        if (c.sheet > book.NumSheets())
            continue;
        // An exclamation mark in a formula stands for a reference to another sheet, and only that
        // counts: a coefficient taken from a cell of the price summary sets the flag, one such as
        // I12*1.1 does not. The first hit ends the search on both sheets.
        for (int r = FirstRow; r <= LastRow && !automatic; ++r)
            automatic = book.FormulaSRC(c.sheet, r, c.typed).contains(u'!');
    }
    window_.CoeffsAreAutoSet = automatic;
}

void PosteEnvironment::ApplyEnvironCoeffsOnLeave() {
    // The current sheet is recorded before the early return, so it is up to date even when the
    // coefficients are not written again.
    CurrentTabVCI = int16_t(Book().Sheet());
    if (FormMDIEnv && AlreadyDoneEnv != 0)
        return;
    // Mode 0 has one coefficient for the whole quotation; the other modes have one per kind, which
    // takes the other writer.
    if (window_.PVMode == 0)
        window_.Bill().Coefficients().WriteCoeffInTree();
    else
        window_.Bill().Coefficients().WriteMultipleCoeffInTree();
    // Counted only once the writing is done. While FormMDIEnv is set, later calls then stop at the
    // test above; without it the coefficients are written at every call.
    if (FormMDIEnv)
        ++AlreadyDoneEnv;
}

void PosteEnvironment::RebuildDataAreas(const QString& statusText) {
    // The build function is given no window, only the status text, so the global slot is pointed
    // at this window's quotation for the length of the call and then put back, even if the build
    // throws.
    QScopedValueRollback slot(CurrentQuotationSlot, window_.QuotationIDValue);
    ForMainOnly::BuildEnvironmentSheet(statusText);
}
