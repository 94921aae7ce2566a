// The content book of the current group and the spreadsheet application: sent to it for editing,
// and an edited book read back into the group.
#include "bases/Log.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

using namespace groupwindow;

namespace {

const QString kLineBreaks = QStringLiteral("\r\n\r\n");

// ExportGroupToExcel catches every std::exception, so two kinds arrive here: a basic::Error gives
// its own Description, and the rest give what(), read as UTF-8.
QString DescriptionOf(const std::exception& e) {
    if (const auto* b = dynamic_cast<const basic::Error*>(&e))
        return b->Description();
    return QString::fromUtf8(e.what());
}

} // namespace

// One fixed name in the temporary folder, so a new export takes the place of the last one. That is
// why ExportGroupToExcel has the former file removed before it touches the book.
QString GroupWindowContent::ExportFile() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("XLGroups.xlsx"));
}

void GroupWindowContent::ExportGroupToExcel() {
    const QString file = ExportFile();
    if (!SpreadsheetProgram::RemoveFormerExport(file))
        return;
    sheet::Workbook& book = ContentBook();
    try {
        // The sheet in use is noted before the trimming and selected again before the writing, so
        // the book is left and saved on it.
        const int active = book.Sheet();
        // Two sheets for an IntelliGroup, one otherwise, but no more than the book holds: an
        // IntelliGroup whose book has a single sheet gives min(2, 1) = 1. The trimming works on
        // the content book itself, not on a copy.
        const int sheets = std::min(state_.IntelliGroup ? 2 : 1, book.NumSheets());
        for (int s = 1; s <= sheets; ++s)
            book.Ranges().DeleteBeyond(s, book.LastUsedRow(s), book.LastUsedColumn(s));
        book.SetSheet(active);
        book.Write(file, sheet::FileType::SpreadsheetV5);
        // Set only once the writing has succeeded. ImportGroupFromExcel hands this path to its
        // file choice, so an edited export can be found again from there.
        LastExchangedFile_ = file;
    } catch (const std::exception& e) {
        qCWarning(lcBases) << "group window: the content book was not exported:" << e.what();
        ui::MsgBox(T("Impossible d'enregistrer : ") + file + kLineBreaks + DescriptionOf(e), ui::vbCritical);
        return;
    }
    QWidget* owner = core::MainWindow() ? core::MainWindow()->Window() : &window_;
    // A start that fails is only logged: the file is already written and its path remembered.
    if (SpreadsheetProgram::HandOverWorkbook(file, owner) == SpreadsheetProgram::Handover::NotStarted)
        qCWarning(lcBases) << "group window: the spreadsheet application did not start on" << file;
}

// Replaces the content of the current group by a chosen workbook and records it at once. Until the
// recording has succeeded, the former book is kept in memory and put back on failure.
void GroupWindowContent::ImportGroupFromExcel() {
    bool nomatch = false;
    window_.List().ConforGroupRecordsetToGrid(nomatch);
    const int row = window_.F1BookGROUP[0]->Row();
    // The list's row must stand on a listed group. With 12 groups listed, rows 0 and 13 are
    // refused; with none listed, every row is.
    if (nomatch || !state_.GroupRecordset || row < 1 || row > state_.ListedGroupCount_) {
        ui::Beep();
        return;
    }
    // This message only informs. The user backs out in the file choice that follows, where an
    // empty answer ends the import with nothing changed.
    ui::MsgBox(T("CETTE FONTION EST RESERVEE A DES UTILISAEURS AVERTIS") + kLineBreaks +
                   T("Il est impératif que les documents Ms Excel importés respectent précisément le format de "
                     "Zexora et comportent toutes les formules nécessaires à la logique du programme.") +
                   kLineBreaks +
                   T("La solution la plus simple pour s'en assurer consiste à exporter la feuille vers Excel, à y "
                     "faire les modifications souhaitées sous Excel et à ré-importer ce ficher vers Zexora.") +
                   kLineBreaks + T("TOUTE AUTRE METHODE EST FORTEMENT DECONSEILLEE !") + kLineBreaks +
                   T("Ne renommez surtout aucun onglet sous Excel !"),
               ui::vbInformation, T("TRES IMPORTANT : ATTENTION A LA CONFORMITE DU DOCUMENT IMPORTE"));
    const QString chosen = SpreadsheetProgram::ChooseWorkbookToRead(
        core::MainWindow() ? core::MainWindow()->Window() : &window_, T("Importer un fichier Ms EXCEL"),
        LastExchangedFile_);
    if (chosen.isEmpty())
        return;
    // Remembered before the reading, so after a failed import the next choice still starts from
    // this file.
    LastExchangedFile_ = chosen;

    sheet::Workbook& book = ContentBook();
    // Taken before Read, which replaces the book and with it the sheet in use.
    const int active = book.Sheet();
    // The book as it is, in memory: what a failure puts back.
    const QByteArray safety = book.ToBytes();
    ui::BusyCursor busy;
    try {
        // A basic::Error in the first reading leads to one more attempt a second later. If that
        // fails too, its exception passes to the outer handler, which restores the book.
        try {
            book.Read(chosen);
        } catch (const basic::Error& e) {
            qCDebug(lcBases) << "group window: a first reading failed:" << e.what();
            Wendrix::WaitSeconds(1);
            book.Read(chosen);
        }
        // These three steps also follow a restore below, so an imported book and a restored one
        // are prepared alike. Keep both sequences the same.
        window_.Calc().EnsureTwoSheets();
        window_.Calc().InitGroupSheetHeadings();
        window_.Calc().SetSIInGroups();
        // The flag doubles as the result of the recording: raised here, and for an IntelliGroup
        // still up afterwards, it is turned into an exception so that the handler below puts the
        // former book back.
        state_.BooklWasChanged = true;
        window_.Calc().RecordTheSpreadsheet();
        // The recording says why it failed and leaves the flag up.
        if (state_.BooklWasChanged && state_.IntelliGroup)
            basic::Raise(basic::err::PermissionDenied);
    } catch (const std::exception& e) {
        qCWarning(lcBases) << "group window: the book was not imported from" << chosen << e.what();
        ui::MsgBox(T("Impossible de lire ou d'interpréter le fichier : ") + chosen, ui::vbCritical);
        // A basic::Error during the restore is logged and goes no further, so the flag is still
        // lowered below.
        try {
            book.FromBytes(safety);
            window_.Calc().EnsureTwoSheets();
            window_.Calc().InitGroupSheetHeadings();
            window_.Calc().SetSIInGroups();
            // Kept within the sheets the restored book has: with sheet 2 noted and one sheet
            // present, sheet 1 is selected.
            book.SetSheet(std::clamp(active, 1, book.NumSheets()));
            book.Calc().Recalc();
        } catch (const basic::Error& restore) {
            qCWarning(lcBases) << "group window: the book was not put back whole:" << restore.what();
        }
        // The flag was raised for the imported content, which has been given up; left up, it would
        // announce a change that is no longer wanted.
        state_.BooklWasChanged = false;
        return;
    }
    // The shown row is forgotten first, then the timer's handler is called directly, so the
    // content is brought up to date now for a row that has not changed.
    state_.ForgetShownRow();
    Timer1_Timer();
}
