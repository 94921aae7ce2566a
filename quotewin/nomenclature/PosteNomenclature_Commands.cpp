// The commands of view N that the main window's tools reach: the refresh that keeps the cursor on
// its row, the paste of one copied cell as if typed, and the export to the ordering program,
// which only takes grouped rows.
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "management/Commande.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/nomenclature/NomenclatureRun.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"

#include <QPointer>
#include <QScopeGuard>

using NomenclatureSheet::kFirstDataColumn;
using NomenclatureSheet::kSheet;

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

void PosteNomenclature::RefreshTheNoms() {
    state_.Journal(QStringLiteral("RefreshTheNoms()"));
    sheet::Workbook& book = *state_.BuildUpBook;
    sheet::Workbook* scratch = Poste::ScratchBook ? Poste::ScratchBook() : nullptr;
    const auto emptyScratch = [scratch] {
        if (scratch)
            LogFailureOf("nomenclature: the scratch row emptied", [&] { scratch->ClearWorkbook(); });
    };
    emptyScratch();
    LogFailureOf("nomenclature: the row kept for the refresh", [&] {
        book.SetRepaint(false);
        const auto paintBack = qScopeGuard([&] { book.SetRepaint(true); });
        const sheet::SheetView view = book.Display().View(kSheet);
        NomenclatureSavedColumn = view.activeCol;
        NomenclatureSavedLeftColumn = view.leftCol;
        // The row is copied inside the engine, the user's selection and clipboard untouched; its
        // values with their formats, so that a summary row's sums read as the sheet shows them.
        const int lastCol = book.MaxCol(kSheet);
        if (!scratch || view.activeRow < 1 || lastCol < kFirstDataColumn)
            return;
        const sheet::Range row{view.activeRow, kFirstDataColumn, view.activeRow, lastCol};
        const sheet::Range first{1, kFirstDataColumn, 1, lastCol};
        scratch->Ranges().CopyCells(1, first, book, kSheet, row, sheet::CopyKind::Formats);
        scratch->Ranges().CopyCells(1, first, book, kSheet, row, sheet::CopyKind::Values);
    });
    state_.NeedANomRefresh = true;
    QPointer<Poste> alive(&window_);
    BuildNomenclatureSheet(false, true);
    if (!alive)
        return;
    ui::DoEvents();
    emptyScratch();
    window_.GiveFocusTOActiveControl();
}

void PosteNomenclature::PasteInNOM() {
    state_.Journal(QStringLiteral("PasteInNOM()"));
    sheet::Workbook& book = *state_.BuildUpBook;
    const int row = book.Row(kSheet), col = book.Col(kSheet);
    bool locked = true;
    LogFailureOf("nomenclature: the protection of the cell", [&] {
        locked = book.Protection().Protected(kSheet) && book.Formats().LockedSRC(kSheet, row, col);
    });
    if (locked) {
        ui::Beep();
        return;
    }
    // The handlers may change the text they are given: the copied cell stays as it was copied.
    const QString copied = NomenclatureCellClipboard;
    const auto restore = [&] { NomenclatureCellClipboard = copied; };
    QString text = copied;
    bool cancel = false;
    QPointer<Poste> alive(&window_);
    window_.F1Book1_StartEdit(2, text, cancel);
    if (!alive)
        return;
    if (cancel) {
        restore();
        return;
    }
    ui::DoEvents();
    if (!alive)
        return;
    window_.F1Book1_EndEdit(2, text, cancel);
    if (alive && !cancel)
        // What the sheet control does with a typed text once its end of edit accepted it.
        LogFailureOf("nomenclature: the pasted text into its cell",
                     [&] { book.SetEntrySRC(kSheet, book.Row(kSheet), book.Col(kSheet), text, true); });
    restore();
}

void PosteNomenclature::ExportToNomOrder() {
    state_.Journal(QStringLiteral("ExportToNomOrder()"));
    if (window_.NomGroupTheRows != 0) {
        state_.Journal(QStringLiteral("Commande.Show(%1)").arg(window_.NomGroupTheRows));
        PosteBuildUp& buildUp = window_.BuildUp();
        Commande::Source source;
        source.book = state_.BuildUpBook;
        source.sheet = kSheet;
        source.colOfField = [&buildUp](int field) { return int(buildUp.GetTheColFromField(int16_t(field))); };
        source.fieldOfCol = [&buildUp](int column) { return int(buildUp.GetTheStoredColInt(column)); };
        Commande dialog(std::move(source), &window_);
        ui::ShowModal(dialog);
        return;
    }
    const int answer = ui::MsgBox(T("Les lignes doivent être groupées pour accèder à cette fonction.") +
                                      QStringLiteral("\r\r") + T("Voulez-vous les grouper maintenant ?"),
                                  ui::vbQuestion | ui::vbYesNo, T("Grouper les lignes ?"));
    if (answer == ui::vbYes) {
        window_.NomGroupTheRows = 1;
        if (window_.Timer11)
            window_.Timer11->SetEnabled(true);
    } else {
        window_.GiveFocusTOActiveControl();
    }
}

void PosteNomenclature::SetTheNomAreaBar() {}
