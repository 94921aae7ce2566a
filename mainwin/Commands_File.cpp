// The commands of the file menus, the window menu, the cache tools and the help menu.
#include "mainwin/CommandTable.h"

#include "core/CopyRight.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_Documents.h"
#include "mainwin/MDIZX.h"
#include "mainwin/MainUpdateCheck.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/forms/AdvancedCache.h"
#include "quotefile/forms/CacheContents.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QMdiSubWindow>
#include <cmath>

namespace Commands {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The literals hold accented letters and are decoded as UTF-8. Callers translate the fixed pieces
// and join the numbers and paths outside, so what goes to the translation does not vary with the
// values; the leading space of " minutes." belongs to the text.
QString Tr(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Stops at the first slot in use; with none in use the answer is false.
bool AnySlotInUse() {
    for (const QuotationSlot& slot : QuotationSlots)
        if (slot.QuotationSlotInUse)
            return true;
    return false;
}

// The information box of the cache tool with a quotation open: where its working copy is, and
// after how long the database windows let go of their base.
void ShowCacheInformation() {
    QString delay;
    // The order of the tests matters: 10000 and more must be caught before the conversion to
    // minutes, and zero or less is shown as 2 minutes. From 60 up the seconds are rounded to whole
    // minutes, so 100 gives 2, while 59 is still shown in seconds.
    if (IdleDisconnectDelay >= 10000)
        delay = Tr("jamais.");
    else if (IdleDisconnectDelay <= 0)
        delay = QStringLiteral("2") + Tr(" minutes.");
    else if (IdleDisconnectDelay > 59)
        delay = QString::number(std::lrint(IdleDisconnectDelay / 60.0)) + Tr(" minutes.");
    else
        delay = QString::number(IdleDisconnectDelay) + Tr(" secondes.");
    delay = Tr("La durée de fermeture automatique des bases de données est : ") + delay;
    // The slot is read once, so that the working path and the quotation's own path below belong to
    // the same quotation.
    const int16_t slot = CurrentQuotationSlot;
    const QString working = ForMainOnly::Slot(slot).QuotationFilePaths;
    const QString last =
        Tr("Si vous souhaitez modifier les paramètres de cache disque, vous devez au préalable fermer tous "
           "les devis ouverts.");
    QString text;
    // A working path that differs from the quotation's own path means that a cached copy is being
    // edited. Letter case is ignored, as Windows does for file names: C:\Devis\A and c:\devis\a
    // count as the same file. Other differences of spelling are not evened out.
    if (working.compare(ForMainOnly::GetQuotationPath(slot), Qt::CaseInsensitive) != 0)
        text = Tr("Le fichier courant se trouve dans le cache et a pour nom :") + CRLF + CRLF + working +
               CRLF + CRLF + delay + CRLF + CRLF + last;
    else
        text = Tr("Le devis courant n'est pas en mémoire cache.") + CRLF + CRLF + delay + CRLF + CRLF + last;
    ui::MsgBox(text, ui::vbInformation, Tr("Informations de sécurité"));
}

// The update of the program: refused while a quotation is open, else the installed version and
// the update page, which ends the program.
void UpdateFromTheWeb(MDIZX& main) {
    // The test comes first because the last step ends the program: with one slot still in use,
    // only the message is shown and nothing else happens.
    if (AnySlotInUse()) {
        ui::MsgBox(Tr("Fermez tous les devis ouverts SVP avant de procéder à une mise à jour du logiciel !"),
                   ui::vbInformation,
                   Tr("La mise à jour ne peut être effectuée lorsque un devis est ouvert"));
        return;
    }
    const MainUpdateCheck::PageVersion& v = main.UpdateCheck().ProgramVersion;
    // The three parts are joined with points, so 6, 2 and 15 would read 6.2.15. The box has to
    // come before the call to the update page, after which the program ends.
    ui::MsgBox(Tr("La version actuellement installée sur votre ordinateur est ") + QString::number(v.major) +
                   QLatin1Char('.') + QString::number(v.minor) + QLatin1Char('.') +
                   QString::number(v.revision) + QStringLiteral("\r\r") +
                   Tr("La page de Web mise à jour va maintenant être affichée."),
               ui::vbInformation, Tr("Numéro de version installée"));
    main.CallTheUpdateWebPage();
}

void Maximize(Poste& window) {
    // In an MDI area Qt wraps the window in a QMdiSubWindow, and that frame is what must be
    // maximized. The cast gives nullptr for a missing parent as well as for one of another type,
    // and the window is then maximized itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
        frame->showMaximized();
    else
        window.showMaximized();
}

} // namespace

// View N goes with M because the nomenclature shows in the build-up sheet; A, T and B take the
// last branch. No undo point is committed here: the routes of ID_Save do that for M and N before
// the action, so another caller has to see to it first.
void SaveInView(Poste& window, QChar view) {
    if (view == u'M' || view == u'N')
        window.BuildUp().Commands().MMnuFileItem_Click(4);
    else if (view == u'E')
        window.Environment().ErecordMnu_Click();
    else
        window.MnuFileItem_Click(4);
}

// Several rows list M and N apart from the other views with the same action, only to commit the
// open undo point before a quotation is created, opened, closed or saved. Actions that use
// c.window never serve view X, where it may be nullptr; those of "*" rows rely on c.main or on
// free functions. ID_Performances is split for that reason too: the cache settings open in X,
// while the other views describe the current slot's file.
const std::vector<Row>& FileWindowHelpRows() {
    static const std::vector<Row> rows = {
        {{"ID_NouveauDevis"},
         {{"XATBE", [](Context& c) { c.main.MnuFileItem_Click(1); }},
          {"MN", [](Context& c) { c.main.MnuFileItem_Click(1); }, Undo::Commit}}},
        {{"ID_Open..."},
         {{"XATBE", [](Context& c) { c.main.MnuFileItem_Click(2); }},
          {"MN", [](Context& c) { c.main.MnuFileItem_Click(2); }, Undo::Commit}}},
        {{"ID_Fermerdevis"},
         {{"ABE", [](Context& c) { c.window->MnuFileItem_Click(3); }},
          {"MN", [](Context& c) { c.window->MnuFileItem_Click(3); }, Undo::Commit}}},
        {{"ID_Save"},
         {{"ATBE", [](Context& c) { SaveInView(*c.window, c.view); }},
          {"MN", [](Context& c) { SaveInView(*c.window, c.view); }, Undo::Commit}}},
        {{"ID_Optimiserledeviscourant"},
         {{"ATBE", [](Context& c) { c.main.OptimizeCurrentQuotation(); }},
          {"MN", [](Context& c) { c.main.OptimizeCurrentQuotation(); }, Undo::Commit}}},
        {{"ID_SAVE_AS"},
         {{"AB", [](Context& c) { c.window->MnuFileItem_Click(5); }},
          {"MN", [](Context& c) { c.window->BuildUp().Commands().MMnuFileItem_Click(5); }, Undo::Commit},
          {"E", [](Context& c) { c.window->Environment().ESaveAS(); }}}},
        {{"ID_Quitter"}, {{"*", [](Context& c) { c.main.QuitAnyway(); }}}},
        {{"ID_Décompresserundevis"}, {{"*", [](Context& c) { Compression::DecompressQuotations(&c.main); }}}},
        {{"ID_Compresserundevis"}, {{"*", [](Context& c) { Compression::CompressQuotations(&c.main); }}}},
        {{"ID_Recover"},
         {{"*",
           [](Context& c) {
               // The dialog lives on the stack, which works because ShowModal returns only once it
               // is closed. Being destroyed at the end of the lambda, it leaves its parent's
               // children and is not deleted a second time by the main window.
               CacheContents dialog(&c.main);
               ui::ShowModal(dialog);
           }}}},
        {{"ID_Performances"},
         {{"X",
           [](Context& c) {
               AdvancedCache dialog(&c.main);
               ui::ShowModal(dialog);
           }},
          {"+", [](Context&) { ShowCacheInformation(); }}}},
        {{"ID_Cascade"}, {{"*", [](Context& c) { c.main.ArrangeWindows(1); }}}},
        {{"ID_Horizontal"}, {{"*", [](Context& c) { c.main.ArrangeWindows(2); }}}},
        {{"ID_Vertical"}, {{"*", [](Context& c) { c.main.ArrangeWindows(3); }}}},
        {{"ID_Réorganiserlesicônes"}, {{"*", [](Context& c) { c.main.ArrangeWindows(4); }}}},
        {{"ID_Pleinécran"}, {{"+", [](Context& c) { Maximize(*c.window); }}}},
        {{"ID_Personnaliser"}, {{"*", [](Context& c) { c.main.SSToolBarsMDIZX->UserCustomize(); }}}},
        {{"ID_Aproposde"}, {{"*", [](Context& c) { CopyRight::ShowAbout(&c.main); }}}},
        {{"ID_Aide"}, {{"*", [](Context&) { Wendrix::ShowHelpDocument(); }}}},
        {{"ID_OnLineUserManual"}, {{"*", [](Context&) { Wendrix::OpenOnlineManual(); }}}},
        {{"ID_Formation"}, {{"*", [](Context&) { Wendrix::OpenOnlineDocumentation(); }}}},
        {{"ID_HelpBordereau"}, {{"*", [](Context&) { Wendrix::ShowPricesDocument(); }}}},
        {{"ID_What'sNew"}, {{"*", [](Context&) { Wendrix::ShowWhatsNewDocument(); }}}},
        {{"ID_MiseAjourWEB..."}, {{"*", [](Context& c) { UpdateFromTheWeb(c.main); }}}},
        {{"ID_Fusionner", "ID_Sortiefichier", "ID_Importerdeslignes", "ID_Fermerlaminute",
          "ID_Fermerl'environnement", "ID_Language"},
         {}},
    };
    // Returned by reference for the table, which points to the routes inside it until the program
    // ends.
    return rows;
}

} // namespace Commands
