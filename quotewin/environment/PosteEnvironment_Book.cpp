#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "quotewin/shell/Poste.h"

#include <QFile>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;
namespace T = EnvironTemplate;

// A working file this small or smaller that does not read is taken for one cut short.
constexpr int64_t kSmallestSoundFile = 49999;

void Quietly(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment:" << what << e.what();
    }
}

// Writes the whole file aside and renames it over `path`: the working file is either the old one
// or the new one, never half of either.
void WriteReplacing(const sheet::Workbook& book, const QString& path) {
    const QString aside = path + QStringLiteral("~");
    ForMainOnly::DeleteFileIfExists(aside);
    try {
        const_cast<sheet::Workbook&>(book).Write(aside, sheet::FileType::Workbook);
        const QByteArray from = QFile::encodeName(fs::ToNative(aside));
        const QByteArray to = QFile::encodeName(fs::ToNative(path));
        if (std::rename(from.constData(), to.constData()) != 0)
            basic::Raise(75,
                         TranslateText(QStringLiteral("Le fichier %1 n'a pas pu être remplacé.")).arg(path));
    } catch (...) {
        Quietly("aside file", [&] { ForMainOnly::DeleteFileIfExists(aside); });
        throw;
    }
}

} // namespace

PosteEnvironment::PosteEnvironment(Poste& window, PosteState& state) : PosteArea(window, state) {
    QObject::connect(state_.EnvironBook, &sheet::Workbook::Changed, &window_,
                     [this](int, const sheet::Range&) { BookChanged(); });
    // The view follows the active sheet and cell.
    const auto follow = [this](int) {
        if (!loading_ && EnvironViewReady && window_.TheWhereAmIStringValue == QLatin1String("E"))
            SetupEnvironView();
    };
    QObject::connect(state_.EnvironBook, &sheet::Workbook::SelectionChanged, &window_, follow);
    QObject::connect(state_.EnvironBook, &sheet::Workbook::SheetChanged, &window_, follow);
    // The selected tab names the sheet shown, whoever made it active (a rate tool's jump).
    QObject::connect(state_.EnvironBook, &sheet::Workbook::SheetChanged, &window_,
                     [this](int) { SelectActiveSheetTab(); });
}

QString PosteEnvironment::WorkingFile() const {
    return ForMainOnly::EnvironmentSheetFile(window_.QuotationIDValue);
}

void PosteEnvironment::BookChanged() {
    // What the program writes while it loads or lays out the workbook is no change of the user's.
    if (loading_ || !DataSheetIsLoaded)
        return;
    // The working file no longer holds the grid, whoever changed it; a change the user makes in
    // view E is also due for storage.
    state_.UnloadIsOver = false;
    if (window_.TheWhereAmIStringValue == QLatin1String("E"))
        state_.RecordEnvironSheet = true;
}

void PosteEnvironment::EmulateEnvironForm_Load() {
    if (EnvironIsLoadedYet)
        return;
    const QString dats = WorkingFile();
    if (ForMainOnly::GetQuotationOption(KeepLiteral(QStringLiteral("Dont_Load_Env"))) == 0) {
        if (!fs::FileExists(dats))
            ForMainOnly::LoadEnvironmentSheet();
        state_.RecordEnvironSheet = false;
    } else {
        // The last store failed and left the stored copy as it was before: that copy is the
        // environment now, and it is stored again at the next save.
        Quietly("stale working file", [&] { ForMainOnly::DeleteFileIfExists(dats); });
        Quietly("last good copy", [&] { ForMainOnly::LoadEnvironmentSheet(); });
        if (fs::FileExists(dats)) {
            ui::MsgBox(
                TranslateText(QStringLiteral("Les dernières modifications de l'environnement n'ont pas pu "
                                             "être enregistrées.")) +
                    QStringLiteral("\r\r") +
                    TranslateText(QStringLiteral("La dernière version enregistrée de l'environnement est "
                                                 "affichée.")),
                ui::vbExclamation);
        } else {
            ui::MsgBox(
                TranslateText(QStringLiteral("Au dernier chargement, les feuilles d'environnement ont été "
                                             "mal sauvegardées. Elles vont être réinitialisées !")),
                ui::vbCritical, QString());
            Quietly("template", [&] { T::CopyTo(dats, ProgramFolder); });
        }
        state_.RecordEnvironSheet = true;
    }
    EnvironViewReady = false;
    if (QWidget* grid = window_.F1Book1(1))
        grid->setVisible(false);
    if (window_.TheWhereAmIStringValue == QLatin1String("E"))
        window_.ELabel1->setVisible(true);
    state_.UnloadIsOver = false;
    // Shown only by the build-up view's way into the environment.
    if (window_.CommandX[5])
        window_.CommandX[5]->setVisible(false);
    Commands().ECurrentFillColorIndex = 15;
    Commands().ECurrentTextColorIndex = 3;
    SetEnvironBookOptions();
    if (ForPrintProcess)
        EnvironForm_Activate();
    EnvironIsLoadedYet = true;
}

void PosteEnvironment::LoadTemplateIntoBook() {
    T::Load(Book(), ProgramFolder);
    window_.PVMode = 0;
    AssignSheetNamesIn();
    BuildCustomColumnsSheet();
    NameFreeEnvironSheets();
    Book().SetShowTabs(false);
}

void PosteEnvironment::ReadIntoBook(const QString& path) {
    // Read aside first: a file that is no workbook of ours leaves the grid as it was.
    {
        sheet::Workbook read;
        if (read.Read(path) != sheet::FileType::Workbook)
            basic::Raise(sheet::err::DamagedFile);
        // Its formulas are registered already: they come along rather than being copied.
        Book().RestoreFrom(std::move(read));
    }
    sheet::Workbook& book = Book();
    // The tabs are filled once the workbook is complete, by the activation that reads it.
    NameSheetsIn();
    // The price summary must be there: a workbook without it is no environment.
    book.SetSheet(T::SummarySheet);
    book.TextSRC(T::SummarySheet, 3, 7);
    book.TextSRC(T::SummarySheet, 3, 10);
    book.SetShowTabs(false);
    if (book.NumSheets() == T::UserFieldsSheet) {
        sheet::Workbook templ;
        T::Load(templ, ProgramFolder);
        T::AddCurrencySheet(book, templ);
    }
}

void PosteEnvironment::ReplaceDamagedBook() {
    ui::MsgBox(TranslateText(QStringLiteral("La feuille d'environnement est endommagée. Elle n'a pas pu être "
                                            "chargée !")) +
                   QStringLiteral("\r\r") +
                   TranslateText(QStringLiteral("Reconstruisez la ou importez en une en bon état SVP !")),
               ui::vbCritical, QString());
    LoadTemplateIntoBook();
    state_.RecordEnvironSheet = true;
    EnvironBookDamaged = false;
}

void PosteEnvironment::EnvironForm_Activate() {
    sheet::Workbook& book = Book();
    QWidget* grid = window_.F1Book1(1);
    const bool painting = book.RepaintOn();
    const bool inView = window_.TheWhereAmIStringValue == QLatin1String("E");
    loading_ = true;
    book.SetRepaint(false);
    if (grid)
        grid->setVisible(false);
    if (inView)
        window_.ELabel1->setVisible(true);
    EnvironBookDamaged = false;
    {
        ui::BusyCursor busy;
        if (!DataSheetIsLoaded) {
            const QString dats = WorkingFile();
            const bool fromImport = DialogText1 == KeepLiteral(QStringLiteral("FROMELOAD"));
            if (!fs::FileExists(dats))
                Quietly("template", [&] { T::CopyTo(dats, ProgramFolder); });
            if (!fs::FileExists(dats)) {
                Quietly("template", [&] { LoadTemplateIntoBook(); });
            } else {
                bool small = false;
                try {
                    small = fs::FileLen(dats) <= kSmallestSoundFile;
                    ReadIntoBook(dats);
                    T::BuildCustomColumnsSheet(book);
                    T::NameFreeEnvironSheets(book);
                } catch (const basic::Error& e) {
                    qCWarning(lcQuotewin) << "environment: the working file is damaged:" << e.what();
                    EnvironBookDamaged = true;
                }
                if (EnvironBookDamaged && !fromImport) {
                    if (small) {
                        ui::MsgBox(
                            TranslateText(QStringLiteral("La feuille d'environnement est endommagée, elle va "
                                                         "être réinitialisée !")),
                            ui::vbCritical, TranslateText(QStringLiteral("TAILLE ENVIRONNEMENT FAIBLE")));
                        Quietly("template", [&] { LoadTemplateIntoBook(); });
                        state_.RecordEnvironSheet = true;
                        EnvironBookDamaged = false;
                    } else {
                        Quietly("template", [&] { ReplaceDamagedBook(); });
                    }
                }
            }
            DataSheetIsLoaded = true;
            // An import's workbook that did not read gives way to the previous one: nothing is
            // laid out on it meanwhile.
            if (!(EnvironBookDamaged && fromImport)) {
                // Our engine keeps the canonical names of the functions: entering the conditional
                // formulas again in the program's language is a parse that changes nothing.
                Quietly("formula language", [&] { window_.SetSI(1); });
                // Under mode 1 the coefficient formulas name sheet 2 by its current name.
                Quietly("coefficient formulas", [&] { RenameCoefficientFormulas(); });
                // Laid out for this window's quotation even when another slot is current: a new
                // quotation's sheets would otherwise stay locked as the template has them.
                Quietly("data areas", [&] { RebuildDataAreas(QString()); });
                // Quotations stored before the selling price was open to the user had C7 locked,
                // and their margin as a fraction where the tasks take it in percent.
                if (window_.PVMode == 0 || window_.PVMode == 1)
                    Quietly("selling price", [&] { T::OpenSellingPriceCell(book); });
                if (T::MarginAsFraction(book))
                    Quietly("margin", [&] { T::MarginInPercent(book); });
            }
        }
        if (CurrentTabVCI >= 1 && CurrentTabVCI <= book.NumSheets())
            Quietly("active sheet", [&] { book.SetSheet(CurrentTabVCI); });
        FillTheSheetBar();
    }
    EnvironViewReady = true;
    if (!ClosingSheet && inView) {
        window_.ELabel1->setVisible(false);
        if (grid)
            grid->setVisible(true);
    }
    SetupEnvironView();
    SetEnvironBookOptions();
    if (inView)
        EGiveFocusToGrid();
    book.SetRepaint(painting);
    loading_ = false;
}

void PosteEnvironment::EOverUnload() {
    if (!DataSheetIsLoaded)
        return;
    // The options set around the write recalculate; they change nothing the file should hold.
    const QScopedValueRollback<bool> quiet(loading_, true);
    sheet::Workbook& book = Book();
    CurrentTabVCI = int16_t(book.Sheet());
    Quietly("price summary", [&] {
        ImageOfEnvirCell = book.NumberSRC(T::SummarySheet, 7, 3);
        ImageOfEnvirPR = book.NumberSRC(T::SummarySheet, 7, 8);
    });
    if (!state_.UnloadIsOver) {
        ui::BusyCursor busy;
        try {
            WriteReplacing(book, WorkingFile());
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "environment: the working file was not written:" << e.what();
            ui::MsgBox(TranslateText(QStringLiteral("Erreur en sauvegarde de la feuille d'environnement")) +
                           ForMainOnly::WriteFailureLines(e, {WorkingFile()}),
                       ui::vbCritical);
            // The stored copy stays as it was: the save that asked for the write fails.
            throw;
        }
        state_.UnloadIsOver = true;
        state_.RecordEnvironSheet = true;
    }
    if (!ClosingSheet && window_.TheWhereAmIStringValue == QLatin1String("E")) {
        window_.ELabel1->setVisible(false);
        if (QWidget* grid = window_.F1Book1(1))
            grid->setVisible(true);
    }
    SetEnvironBookOptions();
}

void PosteEnvironment::AssignSheetNamesIn() {
    NameSheetsIn();
    FillTheSheetBar();
}

void PosteEnvironment::NameSheetsIn() {
    sheet::Workbook& book = Book();
    const int active = book.Sheet();
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    T::AssignLockedNames(book);
    T::WriteHeadings(book);
    if (active >= 1 && active <= book.NumSheets())
        Quietly("active sheet", [&] { book.SetSheet(active); });
    book.SetRepaint(painting);
}

void PosteEnvironment::AssignLockedNames() {
    T::AssignLockedNames(Book());
}

void PosteEnvironment::NameFreeEnvironSheets() {
    sheet::Workbook& book = Book();
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    T::NameFreeEnvironSheets(book);
    book.SetRepaint(painting);
}

void PosteEnvironment::BuildCustomColumnsSheet() {
    sheet::Workbook& book = Book();
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    T::BuildCustomColumnsSheet(book);
    book.SetRepaint(painting);
}

QString PosteEnvironment::GetCalc2SheetName() {
    return T::Calc2SheetName(Book());
}

void PosteEnvironment::SetEnvironBookOptions() {
    sheet::Workbook& book = Book();
    book.Calc().SetAutoRecalc(true);
    // The rate sheets refer to each other through the price summary: iterations settle them.
    if (!book.Calc().Iteration())
        book.Calc().SetIteration(true, 100, 0.001);
    book.SetShowTabs(false);
}

void PosteEnvironment::ErecordMnu_Click() {
    state_.Journal(QStringLiteral("ErecordMnu_Click()"));
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
    try {
        EOverUnload();
    } catch (const basic::Error&) {
        ui::MsgBox(TranslateText(QStringLiteral("Le devis n'a pas été enregistré correctement !")),
                   ui::vbCritical, QString());
        return;
    }
    window_.MnuFileItem_Click(4);
}

void PosteEnvironment::ESaveAS() {
    state_.Journal(QStringLiteral("ESaveAS()"));
    {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
        try {
            EOverUnload();
        } catch (const basic::Error&) {
            return;
        }
    }
    window_.MnuFileItem_Click(5);
}
