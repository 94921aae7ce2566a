/*
 * Opens the import of article rows from an Excel workbook into the current quotation window.
 * ImportExcelLines, reached through the pointer that Install sets, asks for a workbook, leaves its
 * path in the global DialogText9 and shows the dialog modally. The base dialog reads that path,
 * calls Loading before the read and ImportSelection once rows are confirmed, which passes the
 * sheet and the range to the window's insertion command.
 */
#include "exchange/GetXLArticles.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix.h"
#include "exchange/SpreadsheetTransfer.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "quotewin/basedata/PosteBaseData.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/EnvironmentImports.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

HeadedImportDialog::Setup ArticleImport() {
    return {T("Importer des articles de Ms Excel"), T("&Importer dans la minute courante"),
            GetXLArticles::FieldNames(), SpreadsheetTransfer::ArticleColumnsFile(),
            T("Assurez vous que le format est bien Excel 5, Excel 95 ou Excel 97")};
}

QWidget* DialogOwner(QWidget& window) {
    return core::MainWindow() ? core::MainWindow()->Window() : &window;
}

} // namespace

// The list is built and translated once, at the first call, so later calls return the same texts.
// Its order is also the default column order: the first name lands in column 1, the sixteenth in
// column 16.
const QStringList& GetXLArticles::FieldNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const char* name :
             {"[Description] - Texte", "[Unité] - Texte", "[Quantité] - Numérique", "[Coût unitaire FO] - Numérique",
              "[Monnaie] - Numérique", "[Type FO] - Numérique", "[Remise] - Numérique",
              "[K négociation] - Numérique", "[Temps unitaire] - Numérique", "[Type MO] - Numérique",
              "[K main d'oeuvre] - Numérique", "[Référence] - Texte", "[Famille] - Texte", "[Fabricant] - Texte",
              "[Champ utilisateur] - Texte", "[PV unitaire forcé] - Numérique"})
            list << T(name);
        return list;
    }();
    return names;
}

GetXLArticles::GetXLArticles(Poste& window, QWidget* parent)
    : HeadedImportDialog(ArticleImport(), parent), window_(window) {
    setObjectName(QStringLiteral("GetXLArticles"));
    setWindowState(Qt::WindowMaximized);
}

void GetXLArticles::Loading(const QString& path) {
    window_.Environment().Imports().YPortMyFile = path;
}

bool GetXLArticles::ImportSelection(const QString& selection) {
    QString range = selection;
    // Starts as true, so an insertion that returns without setting it counts as cancelled and the
    // dialog stays open.
    bool canceled = true;
    window_.BuildUp().Commands().InsertXLLinesInMinute(*F1Book1, range, canceled);
    return !canceled;
}

void GetXLArticles::ImportExcelLines() {
    ui::SetBusyCursor(false);
    // The cast gives null both when there is no current window and when it is of another type;
    // either way nothing opens.
    auto* window = dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
    if (!window)
        return;
    const QString chosen = SpreadsheetProgram::ChooseWorkbookToRead(
        DialogOwner(*window), T("Importer des lignes d'un fichier Ms EXCEL"), window->Environment().Imports().YPortMyFile);
    if (chosen.isEmpty())
        return;
    DialogText9 = chosen;
    // Declared before the dialog, so the path is cleared after the dialog is destroyed, on
    // exceptions too, and no later dialog picks up a stale one.
    const auto emptied = qScopeGuard([] { DialogText9.clear(); });
    GetXLArticles import(*window, DialogOwner(*window));
    ui::ShowModal(import, *DialogOwner(*window));
}

void GetXLArticles::Install() {
    PosteBaseData::ImportExcelLines = &GetXLArticles::ImportExcelLines;
}

void GetXLArticles::Uninstall() {
    PosteBaseData::ImportExcelLines = nullptr;
}
