// The members through which the main window's tools reach view E: the component's format and
// print dialogs, the iterations, find and replace, and the menus that pass on to other parts of
// the program.
#include "quotewin/environment/EnvironmentCommands.h"

#include "bases/articles/PasteName.h"
#include "core/ForMainOnly_Calculator.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "printing/Iterate.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/environment/GlobalEnvir.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/FindDlg.h"
#include "quotewin/shell/Poste.h"

#include <vector>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

namespace {

// A format or print command: the quotation marked modified and the environment to refresh, then
// the component's dialog, with the sheet's protection off around it when it changes cells.
template <class Dialog> void FormatCommand(PosteEnvironment& env, bool protectionOff, Dialog dialog) {
    // The mark is set before the dialog opens, so a dialog that is cancelled or fails still leaves
    // the environment marked as changed.
    env.MarkEnvironChanged(true);
    try {
        if (protectionOff) {
            // The guard lives only in this block: it is gone as soon as the dialog returns or
            // throws, before the handler below logs anything.
            EnvironGuards::ProtectionOff unprotected(env.Book());
            dialog(env.Control());
        } else {
            // Used by the print area, the print titles and the printer setup, which touch no cell
            // and so leave the sheet's protection alone.
            dialog(env.Control());
        }
    } catch (const basic::Error& e) {
        // A component error stops here with a log line and no message; the menu entry simply ends.
        qCDebug(lcQuotewin) << "environment: the dialog failed:" << e.what();
    }
}

} // namespace

void EnvironmentCommands::EFontMnu_Click() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().FontDialog(); });
}

void EnvironmentCommands::EAlignMnu_Click() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().AlignmentDialog(); });
}

void EnvironmentCommands::EBorderMnu_Click() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().BorderDialog(); });
}

void EnvironmentCommands::EFillMnu_Click() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().PatternDialog(); });
}

void EnvironmentCommands::EFmnNumberMnu_Click() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().NumberFormatDialog(); });
}

void EnvironmentCommands::EColumnWidth() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().ColumnWidthDialog(); });
}

void EnvironmentCommands::ERowHeight() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().RowHeightDialog(); });
}

void EnvironmentCommands::ENameMnu_Click() {
    state_.Journal(QStringLiteral("ENameMnu_Click()"));
    FormatCommand(Env(), true, [](ui::SheetControl& c) { c.Dialogs().DefineNameDialog(); });
}

void EnvironmentCommands::EPageSetupMnu_Click() {
    FormatCommand(Env(), true, [](ui::SheetControl& c) {
        sheet::Workbook& book = c.Book();
        // The footer is the program's to fill when it prints.
        sheet::PageSetup page = book.Print().Page();
        page.footer = T("Ne pas utiliser - Affectation automatique");
        // The changed copy is stored before the dialog opens, so the footer text stays in the
        // workbook even when the user cancels.
        book.Print().SetPageSetup(page);
        c.Dialogs().PageSetupDialog();
    });
}

void EnvironmentCommands::EPrintAreaMnu_Click() {
    // No dialog here: the current selection, as a reference, becomes the print area at once.
    FormatCommand(Env(), false, [](ui::SheetControl& c) {
        c.Book().Print().SetPrintArea(c.Book().Selections().SelectionReference());
    });
}

void EnvironmentCommands::EPrintTitleMnu_Click() {
    FormatCommand(Env(), false, [](ui::SheetControl& c) {
        c.Book().Print().SetPrintTitles(c.Book().Selections().SelectionReference());
    });
}

void EnvironmentCommands::EConfigPrinter_Click() {
    FormatCommand(Env(), false, [](ui::SheetControl& c) { c.Dialogs().PrinterSetupDialog(ui::ThePrinter()); });
}

void EnvironmentCommands::EFindMnu_Click() {
    state_.Journal(QStringLiteral("EFindMnu_Click()"));
    {
        // The inner block destroys the dialog before the selection it leaves behind is handled.
        FindDlg dialog(window_, &window_);
        ui::ShowModal(dialog, window_);
    }
    // The view follows the cell found, as if the user had moved there.
    try {
        // The flag must be up before the handler is called by hand, so that the handler runs with
        // it set.
        window_.SelChangeFromCode = true;
        window_.F1Book1_SelChange(1);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the selection after a search:" << e.what();
    }
    // Outside the try, so the grid gets the focus back even when the selection handler failed.
    window_.EGiveFocusToGrid();
}

void EnvironmentCommands::EGotoMnu_Click() {
    state_.Journal(QStringLiteral("EGotoMnu_Click()"));
    // Going to a cell only moves the selection, so nothing is marked as changed, unlike the format
    // commands.
    try {
        Env().Control().Dialogs().GotoDialog();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the go-to dialog failed:" << e.what();
    }
}

namespace {

// The rate sheets locked for the quotation are sealed while a replacement runs over the workbook:
// every cell of their used area locked and their protection on, then put back as they were.
class SealedRateSheets {
public:
    // Works in two passes per locked sheet: first the unlocked cells are listed, then exactly
    // those are locked. Cells that were already locked never enter the list, so the destructor
    // cannot open them by mistake.
    SealedRateSheets(sheet::Workbook& book, const EnvironmentCommands::RateLocks& locks) : book_(book) {
        const std::pair<int, bool> sheets[] = {{EnvironCellMap::LabourSheet, locks.labour},
                                               {EnvironCellMap::SupplySheet, locks.supply},
                                               {EnvironCellMap::CurrencySheet, locks.currency}};
        for (const auto& [s, locked] : sheets) {
            // A workbook with fewer sheets is accepted: a rate sheet numbered beyond its last
            // sheet is passed over.
            if (!locked || s > book.NumSheets())
                continue;
            // The protection state is read before it is switched on below; read later, it would be
            // true for every sheet and the old state would be lost.
            Sealed sealed{s, book.Protection().Protected(s), {}};
            // Only the used area is walked. With data down to row 40 and column 12, 480 cells are
            // tested, and those beyond keep their own flag.
            const int rows = book.LastDataRow(s), cols = book.LastDataColumn(s);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c)
                    if (!book.Formats().LockedSRC(s, r, c))
                        sealed.open.push_back({r, c});
            for (const auto& [r, c] : sealed.open)
                book.Formats().FormatRange(s, sheet::Range::Cell(r, c),
                                           [](sheet::CellFormat& f) { f.locked = true; });
            // A locked flag holds a cell only while its sheet is protected, so both are needed.
            book.Protection().SetProtected(true, s);
            sealed_.push_back(std::move(sealed));
        }
    }
    // Runs when the replacement ends normally and also when it throws. Nothing may escape a
    // destructor, hence the catch-all; it sits inside the loop so that a failure on one sheet
    // still lets the others be restored.
    ~SealedRateSheets() {
        for (const Sealed& sealed : sealed_) {
            try {
                for (const auto& [r, c] : sealed.open)
                    book_.Formats().FormatRange(sealed.sheet, sheet::Range::Cell(r, c),
                                                [](sheet::CellFormat& f) { f.locked = false; });
                book_.Protection().SetProtected(sealed.wasProtected, sealed.sheet);
            } catch (...) {
            }
        }
    }
    // A copy would restore the same sheets a second time, possibly after they had changed again.
    SealedRateSheets(const SealedRateSheets&) = delete;
    SealedRateSheets& operator=(const SealedRateSheets&) = delete;

private:
    struct Sealed {
        int sheet;
        bool wasProtected;
        // Row and column, counted from 1, of the cells that were unlocked before the sealing.
        std::vector<std::pair<int, int>> open;
    };
    // Held by reference: the workbook must outlive this object, whose destructor writes to it.
    sheet::Workbook& book_;
    // Stays empty when no rate is locked, and the destructor then does nothing.
    std::vector<Sealed> sealed_;
};

} // namespace

void EnvironmentCommands::FindAndReplace() {
    state_.Journal(QStringLiteral("FindAndReplace()"));
    sheet::Workbook& book = Env().Book();
    // The protection stays on: the component's replacement leaves the locked cells, which are the
    // program's, alone.
    try {
        // Held off during the replacement, so that the single Recalc below does the work once for
        // all the replaced cells.
        book.Calc().SetAutoRecalc(false);
        bool changed = false;
        {
            // The seal ends with this block, so the rate sheets have their own flags back before
            // the recalculation.
            SealedRateSheets sealed(book, Locks());
            changed = Env().Control().Dialogs().FindReplaceDialog(true);
        }
        book.Calc().SetAutoRecalc(true);
        book.Calc().Recalc();
        // Marked only when the dialog reports a replacement; a search alone leaves the quotation
        // as it was.
        if (changed)
            Env().MarkEnvironChanged(true);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: find and replace failed:" << e.what();
        // The error may have come while automatic calculation was off, and it must not stay off
        // for the rest of the session.
        book.Calc().SetAutoRecalc(true);
    }
    window_.FocusViewControl();
}

void EnvironmentCommands::DefineIterations() {
    state_.Journal(QStringLiteral("DefineIterations()"));
    sheet::Workbook& book = Env().Book();
    // This global carries the dialog's answer. Emptied first, it is still empty if the dialog
    // leaves nothing in it, and the settings are then untouched; a leftover text would pass for an
    // acceptance.
    DialogText1.clear();
    {
        Iterate dialog(book.Calc().MaxIterations(), book.Calc().MaxChange(), &window_);
        ui::ShowModal(dialog, window_);
    }
    if (!DialogText1.isEmpty()) {
        // The range is tested before the conversion, because a floating value too large for an int
        // has no defined result. So 100 stays 100 and 2.7 becomes 2, while 0.5 and 2000000 both
        // become 0.
        try {
            // A count the workbook cannot take is refused by it, as any other.
            const int iterations = DialogNumber2 >= 1 && DialogNumber2 <= 1e6 ? int(DialogNumber2) : 0;
            book.Calc().SetIteration(true, iterations, DialogNumber3);
            // Reached only once the workbook has accepted the values; a refusal jumps to the
            // message and marks nothing.
            Env().MarkEnvironChanged(false);
        } catch (const basic::Error&) {
            ui::MsgBox(T("Valeurs hors limites !"), ui::vbCritical, T("Erreur"));
        }
    }
    window_.FocusViewControl();
}

void EnvironmentCommands::EMnuCalcItem_Click(int index) {
    state_.Journal(QStringLiteral("EMnuCalcItem_Click(%1)").arg(index));
    // May be null, so each calculation entry tests it and does nothing without a main window. The
    // calculator and the automatic modifications do not depend on it.
    core::MainWindowLink* main = core::MainWindow();
    switch (index) {
    case 3:
        if (main)
            main->CalculPartiel();
        break;
    case 4:
        if (main)
            main->CalculPr();
        break;
    case 5:
        if (main)
            main->CalculGlobal();
        break;
    case 9:
        ForMainOnly::LaunchCalculator();
        break;
    case 11:
        // The automatic modifications read their request from these three.
        DialogText4.clear();
        DialogText5.clear();
        DialogText6.clear();
        window_.Menus().ModifAutomatique();
        break;
    default:
        break;
    }
}

void EnvironmentCommands::EMnuToolsItem_Click(int index) {
    state_.Journal(QStringLiteral("EMnuToolsItem_Click(%1)").arg(index));
    switch (index) {
    case 1:
    case 2:
        // The management register and its reset, as the window's own tools menu has them.
        window_.Menus().MnuToolsItem_Click(index);
        break;
    case 5:
        ForMainOnly::ShowGlobalEnvir();
        // Reloaded after the global environment has been shown, so that view E takes up the values
        // as they stand then.
        Env().LoadENVVar();
        break;
    default:
        break;
    }
}

void EnvironmentCommands::EMnuVentilItem_Click(int index) {
    state_.Journal(QStringLiteral("EMnuVentilItem_Click(%1)").arg(index));
    // Only these four entries are passed on, with their number unchanged. Index 7, for example, is
    // journalled and dropped before the global below is touched.
    if (index != 4 && index != 5 && index != 6 && index != 8)
        return;
    // Reset before the call, since this global would otherwise bring a value from an earlier
    // command into the menu's handler.
    DialogNumber10 = 0;
    window_.Menus().MMnuVentilItem_Click(index);
}

// Does not test the target cell itself: EpasteNameMnu_Click first checks the sheet and the cell's
// lock, and any other caller must do the same.
void EnvironmentCommands::ShowPasteName() {
    state_.Journal(QStringLiteral("PasteName.Show()"));
    // The quotation's context: the name goes into the environment workbook.
    DialogText9.clear();
    DialogText5.clear();
    PasteName::ShowOver(window_);
}
