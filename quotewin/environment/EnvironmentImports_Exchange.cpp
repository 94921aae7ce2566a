// The environment workbook and the spreadsheet application: the export of the trimmed workbook,
// opened in the application, and the import of a workbook edited there, brought back to the
// program's sheets, names and formulas.
#include "quotewin/environment/EnvironmentImports.h"

#include "core/ForMainOnly.h"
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
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <QWidget>

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;
namespace Tmpl = EnvironTemplate;

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}

const QString LineBreaks = QStringLiteral("\r\n\r\n");
// The engine's number for a step of a write it may skip.
constexpr int32_t kSkippableWriteStep = 20054;
// The sheets an environment cannot do without: the calculation sheets, the rate sheets, the
// makers, families, user fields and currencies.
constexpr int kProgramSheets = 8;
// The rate sheets that the quotation may lock.
constexpr int kRateSheets[] = {3, 4, 8};

// The program's own errors carry a description meant for the user, which is preferred. Other
// exceptions only have what(), read here as UTF-8.
QString Description(const std::exception& e) {
    if (const auto* b = dynamic_cast<const basic::Error*>(&e))
        return b->Description();
    return QString::fromUtf8(e.what());
}

QWidget* DialogOwner(QWidget& window) {
    return core::MainWindow() ? core::MainWindow()->Window() : &window;
}

} // namespace

// The name is fixed, so each export takes the place of the one before. XportToExcel has to remove
// the former file first and gives up when it cannot.
QString EnvironmentImports::ExportFile() {
    return TempFolder + L("XLHeadSh.xlsx");
}

// An import writes this file before it touches the open workbook, then reads it for the locked
// rate sheets and, after a failure, to bring the previous workbook back.
QString EnvironmentImports::ImportSafetyCopy() {
    return TempFolder + L("ZXXPTXL.TMP");
}

// The export works on the open workbook itself, not on a copy: it shows the tabs, trims the
// sheets, writes the file, hides the tabs again and hands the file to the application. The
// trimming therefore stays in the open workbook, while the sheet shown and the selection are put
// back.
void EnvironmentImports::XportToExcel() {
    state_.Journal(QStringLiteral("XportToExcel()"));
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
    const QString file = ExportFile();
    if (!SpreadsheetProgram::RemoveFormerExport(file))
        return;

    sheet::Workbook& book = Env().Book();
    {
        // The tabs of the sheets show in the application; the environment view hides them again.
        struct Tabs {
            sheet::Workbook& book;
            // The destructor hides the tabs on every way out of the block, including the return
            // after a failed write, and before the application is started.
            ~Tabs() { book.SetShowTabs(false); }
        } tabs{book};
        // An error with the skippable number abandons only the rest of its own step, and the next
        // step still runs. Any other error goes on to the catch below and ends the export.
        const auto step = [&](const std::function<void()>& run) {
            try {
                run();
            } catch (const basic::Error& e) {
                if (e.Number() != kSkippableWriteStep)
                    throw;
            }
        };
        try {
            step([&] { book.SetShowTabs(true); });
            step([&] {
                // The active sheet, the view and the painting state are noted before the trimming,
                // which works across the workbook, and are put back after it. Of a multiple
                // selection only the first range returns.
                const int active = book.Sheet();
                const sheet::SheetView view = book.Display().View();
                const bool painting = book.RepaintOn();
                book.SetRepaint(false);
                window_.Menus().RemoveBottomLinesRightCols(1);
                book.SetSheet(active);
                if (!view.selection.empty()) {
                    const sheet::Range& r = view.selection.front();
                    book.Selections().SetSelection(r.row1, r.col1, r.row2, r.col2);
                }
                book.SetRepaint(painting);
            });
            // The write must stay inside this block, while the tabs are still shown, for the file
            // to be saved with them.
            step([&] { book.Write(file, sheet::FileType::SpreadsheetV5); });
            ui::DoEvents();
        } catch (const std::exception& e) {
            qCWarning(lcQuotewin) << "environment export: not written:" << e.what();
            ui::MsgBox(T("Impossible d'enregistrer : ") + file + LineBreaks + Description(e), ui::vbCritical,
                       QString());
            return;
        }
    }

    // The lock on the windows is passed as a callback, so that the hand-over can lift it without
    // waiting for this method to end.
    if (SpreadsheetProgram::HandOverWorkbook(file, DialogOwner(window_), [&] { lock.Release(); }) ==
        SpreadsheetProgram::Handover::NotStarted)
        qCWarning(lcQuotewin) << "environment export: the spreadsheet application did not start on" << file;
    ui::DoEvents();
}

// The import goes through three workbooks: the chosen file is read into one of its own, locked
// rate sheets are copied over it from the safety copy, and only then does the open workbook take
// the result. A failure at any point after the safety copy is written leads to that copy being
// read back. The closing steps, from the headings to showing the grid, serve both outcomes.
void EnvironmentImports::ImportFromExcel() {
    state_.Journal(QStringLiteral("ImportFromExcel()"));
    ui::MsgBox(T("CETTE FONTION EST RESERVEE A DES UTILISAEURS AVERTIS") + LineBreaks +
                   T("Il est impératif que les documents Ms Excel importés respectent précisément le format de "
                     "Zexora et comportent toutes les formules nécessaires à la logique du programme.") +
                   LineBreaks +
                   T("La solution la plus simple pour s'en assurer consiste à exporter la feuille vers Excel, à y "
                     "faire les modifications souhaitées sous Excel et à ré-importer ce ficher vers Zexora.") +
                   LineBreaks + T("TOUTE AUTRE METHODE EST FORTEMENT DECONSEILLEE !") + LineBreaks +
                   T("Ne touchez pas, sous Excel aux onglets 'Personnel', 'Fournitures', 'Fabricants', 'Familles', "
                     "'Champs utilisateurs' et 'Monnaies' et ne renommez surtout aucun onglet !"),
               ui::vbOKOnly | ui::vbInformation,
               T("TRES IMPORTANT : ATTENTION A LA CONFORMITE DU DOCUMENT IMPORTE"));
    sheet::Workbook& book = Env().Book();
    // After the flag and the painting: the selection's tools and the focus, on every way out.
    const auto focusBack = qScopeGuard([this] {
        try {
            window_.F1Book1_SelChange(1);
            window_.GiveFocusTOActiveControl();
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "environment import: the focus was not given back:" << e.what();
        }
    });
    // Locals are destroyed in reverse order, so this guard must be declared after focusBack for
    // the flag and the painting to be settled before the focus returns.
    const EnvironGuards::ImportRunning running(book, Env().EnvironImportRunning);

    const QString chosen =
        SpreadsheetProgram::ChooseWorkbookToRead(DialogOwner(window_), T("Importer un fichier Ms EXCEL"), YPortMyFile);
    if (chosen.isEmpty())
        return;
    ui::DoEvents();

    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
    book.SetRepaint(false);
    // The path is kept before the file is read, so the next dialog starts from it even if this
    // import fails.
    YPortMyFile = chosen;
    // The trimming comes before the safety copy, so what a failed import brings back is the
    // trimmed workbook.
    window_.Menus().RemoveBottomLinesRightCols(1);
    const QString safety = ImportSafetyCopy();
    // The locks are read while the quotation's own workbook is still in place.
    const EnvironmentCommands::RateLocks locks = Env().Commands().Locks();
    try {
        book.Write(safety, sheet::FileType::Workbook);
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "environment import: no safety copy:" << e.what();
        ui::MsgBox(T("Impossible d'enregistrer : ") + safety + LineBreaks + Description(e), ui::vbCritical,
                   QString());
        // Without a safety copy there would be no way back, so the import stops here, before any
        // sheet is replaced.
        return;
    }
    QWidget* grid = window_.F1Book1(1);
    // The grid is hidden while its workbook is replaced and rebuilt, and shown again at the end
    // whether or not the import succeeded.
    if (grid)
        grid->setVisible(false);
    if (window_.Combo1)
        window_.Combo1->setVisible(false);

    QStringList keptSheets;
    bool imported = false;
    try {
        // Read aside: what the grid takes must at least have the program's sheets.
        sheet::Workbook read;
        // A first failure may be passing, for instance a file still held by another program, so
        // the read is tried once more after a second. A second failure goes to the outer catch.
        try {
            read.Read(chosen);
        } catch (const basic::Error&) {
            Wendrix::WaitSeconds(1);
            read.Read(chosen);
        }
        // A file of seven sheets is refused and one of eight goes on. The test comes before the
        // open workbook is touched, and the error raised takes the same path as an unreadable
        // file.
        if (read.NumSheets() < kProgramSheets)
            basic::Raise(sheet::err::DamagedFile);
        // Rates that the quotation keeps locked stay as they are.
        sheet::Workbook previous;
        previous.Read(safety);
        for (int s : kRateSheets)
            if (const QString lockText = EnvironmentCommands::RateLockText(s, locks); !lockText.isEmpty()) {
                // If sheet 4 is locked, for example, the previous sheet 4 with its name overwrites
                // the imported one at the same position. The name is also noted for the closing
                // message.
                read.Ranges().CopySheetFrom(previous, s, s);
                read.SetSheetName(s, previous.SheetName(s));
                keptSheets << previous.SheetName(s);
            }
        // From here on the open workbook holds the imported sheets, and an error in the steps
        // below can only be undone from the safety copy.
        book.RestoreFrom(read);
        for (int s : {2, 3, 4, 5, 1})
            book.SetSheet(s);
        Env().AssignSheetNamesIn();
        Env().BuildCustomColumnsSheet();
        Env().NameFreeEnvironSheets();
        if (ui::ToolRegistry* tools = Poste::MainTools())
            if (ui::Tool* mode = tools->Find(L("ID_Mode")))
                mode->SetListIndex(0);
        // The mode is set to 0 before it is applied, and the mode tool is moved to its first entry
        // so that the toolbar agrees with it.
        window_.PVMode = 0;
        Env().ApplyEnvironMode();
        book.SetSheet(Tmpl::SummarySheet);
        // The block of rows 1 to 11 and columns 1 to 8 gets its protection first, then the cell at
        // row 7, column 3 gets the opposite setting. In the other order the block would overwrite
        // the cell's exception.
        book.Selections().SetSelection(1, 1, 11, 8);
        book.Formats().SetProtection(true, false);
        book.Selections().SetSelection(7, 3, 7, 3);
        book.Formats().SetProtection(false, false);
        book.Selections().SetSelection(10, 1, 10, 1);
        book.Formats().SetProtection(true, false);
        book.SetShowTabs(false);
        window_.SetSI(1);
        Env().ShouldTranslateVariables();
        ForMainOnly::BuildEnvironmentSheet(T("Application des attributs à l'environnement..."));
        // Set as the very last step, so an exception anywhere above leaves it false and the
        // environment is not marked as changed.
        imported = true;
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "environment import:" << chosen << "not taken:" << e.what();
        ui::MsgBox(T("Impossible de lire ou d'interpréter le fichier : ") + chosen + LineBreaks +
                       T("Assurez vous que le format est bien Excel 5, Excel 95 ou Excel 97"),
                   ui::vbCritical, QString());
        // The way back has its own catch: if the safety copy cannot be read either, the failure is
        // only logged and the method still goes on to show the grid again.
        try {
            // The names and the custom columns are rebuilt after this read as they are after an
            // import, since the workbook has been replaced again.
            book.Read(safety);
            Env().AssignSheetNamesIn();
            Env().BuildCustomColumnsSheet();
            Env().NameFreeEnvironSheets();
            book.SetSheet(Tmpl::SummarySheet);
            book.Formats().SetProtection(true, false);
            book.SetShowTabs(false);
            window_.SetSI(1);
            ForMainOnly::BuildEnvironmentSheet(T("Application des attributs à l'environnement..."));
        } catch (const std::exception& again) {
            qCWarning(lcQuotewin) << "environment import: the safety copy did not read back:" << again.what();
        }
    }
    // As the environment view lays the workbook: headings shown, tabs hidden, rate sheets protected.
    for (int s = 1; s <= book.NumSheets(); ++s)
        book.Display().SetHeadingsShown(true, true, s);
    for (int s : kRateSheets)
        if (s <= book.NumSheets())
            book.Protection().SetProtected(true, s);
    book.SetShowTabs(false);
    if (grid)
        grid->setVisible(true);
    // A failed import skips both the change mark and the message. The list of kept sheets may
    // already be filled by then, but it means something only when the import was taken.
    if (imported) {
        Env().MarkEnvironChanged(true);
        if (!keptSheets.isEmpty())
            ui::MsgBox(T("Les feuilles suivantes sont verrouillées sur ce devis : elles n'ont pas été importées et "
                         "restent telles qu'elles étaient.") +
                           QStringLiteral("\r") + keptSheets.join(QStringLiteral(", ")),
                       ui::vbInformation, QString());
    }
}
