// The operations a simple button bar beside the toolbars needs: its main buttons, the hints of
// its main, tree and build-up buttons, the pricing mode confirmed, and the step to the previous or
// next task without sub-tasks.
#include "mainwin/MDIZX.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "mainwin/CurrentQuotation.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QMdiArea>

using MainContext::CurrentView;
using MainContext::CurrentWindow;

namespace {

// The literals hold accented letters, so they are decoded as UTF-8 before the translation gets
// them.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Looks at the current slot alone: a quotation open in another slot does not count.
bool QuotationOpen() {
    return !ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths.isEmpty();
}

// "Il est impossible d'<action>" over "à partir de cette fenêtre.".
void NotFromThisWindow(const char* action) {
    // The two lines are translated separately and joined by a carriage return, so action must be a
    // text that can be translated without the second line.
    ui::MsgBox(T(action) + QLatin1Char('\r') + T("à partir de cette fenêtre."), ui::vbExclamation, QString());
}

void NothingOpen() {
    ui::MsgBox(T("Aucun devis en mémoire"), ui::vbExclamation, AppTitle);
}

bool InBill(QChar view) {
    return view == u'A' || view == u'B';
}

// The three editing buttons: cut (3), copy (4) and paste (5) of the build-up lines or the
// environment's text; the tasks and the bill only get the focus back, and paste nothing.
void EditButton(Poste& window, QChar view, int item) {
    // The item number reaches the build-up commands unchanged, so 3, 4 and 5 must stay in step
    // with the numbers of their edit menu.
    if (view == u'M') {
        window.BuildUp().Commands().MMnuEditItem_Click(item);
        window.GiveFocusTOActiveControl();
    } else if (view == u'E') {
        PosteEnvironment& environment = window.Environment();
        if (item == 3)
            environment.Commands().EC_Cut();
        else if (item == 4)
            environment.Commands().EC_Copy();
        else
            environment.Commands().EC_Paste();
        environment.EGiveFocusToGrid();
    } else if (InBill(view) && item != 5) {
        window.GiveFocusTOActiveControl();
    }
}

} // namespace

// Routes a button by the view letter of the current quotation: A and B are the bill, M the
// build-up sheet, E the environment. Locked windows drop the click before anything is read. With
// no quotation open, save and print answer with a message, while buttons 4, 5, 7 and 10 to 12 do
// nothing.
void MDIZX::MainButtonClick(int index) {
    if (WindowsLocked)
        return;
    const bool open = QuotationOpen();
    const QChar view = CurrentView();
    // Null when the current slot has no file and also when no current window is found, so one test
    // of this pointer covers both cases below.
    Poste* window = open ? CurrentWindow() : nullptr;
    switch (index) {
    case 0:
    case 16:
        CalculGlobal();
        break;
    case 1:
        // Opening is allowed with nothing open or from the bill. Index 2 then passes through
        // MnuFileItem_Click to the FileCommand hook, and nothing happens while that hook is empty.
        if (open && !InBill(view))
            NotFromThisWindow("Il est impossible d'ouvrir un devis");
        else
            MnuFileItem_Click(2);
        break;
    case 2:
        // The null test comes first because the view branches after it use the window.
        if (!window)
            NothingOpen();
        else if (InBill(view))
            window->MnuFileItem_Click(4);
        else if (view == u'M')
            window->BuildUp().Commands().MMnuFileItem_Click(4);
        else if (view == u'E')
            window->Environment().ErecordMnu_Click();
        else
            NotFromThisWindow("Il est impossible d'enregistrer");
        break;
    case 3:
        if (!window) {
            NothingOpen();
        } else if (InBill(view)) {
            window->Menus().PrintSheet();
        } else if (view == u'E') {
            window->Environment().Commands().EC_Print();
            window->Environment().EGiveFocusToGrid();
        } else if (view == u'M') {
            window->BuildUp().Commands().MMnuFileItem_Click(8);
            window->GiveFocusTOActiveControl();
        } else {
            NotFromThisWindow("Il est impossible d'imprimer");
        }
        break;
    case 4:
        if (window) {
            for (int pass = 0; pass < 2; ++pass) {
                window->show();
                ui::DoEvents();
            }
        }
        break;
    case 5:
        if (window)
            window->Tree().OpenTask();
        break;
    case 7:
        if (window)
            ForMainOnly::ShowEnvironmentGrid();
        break;
    case 10:
    case 11:
    case 12:
        // Buttons 10, 11 and 12 become the edit items 3, 4 and 5: copy, for instance, is 11 - 7 =
        // 4.
        if (window)
            EditButton(*window, view, index - 7);
        break;
    case 14:
        CalculPartiel();
        break;
    case 15:
        CalculPr();
        break;
    default:
        break;
    }
}

// Picks a text by button, or by button and view for 10, 11, 12 and 14, and translates it once at
// the end. Button 11 in view M gives "Copie la ou les lignes demandées". In a view other than A,
// B, M and E, byView returns null and the status text stays as it was. Button 0 has no text,
// although MainButtonClick treats it like 16.
void MDIZX::ShowMainButtonHint(int index) {
    // The quotation windows are the only children that have views; the area's current child is
    // the one last active, even while the main window itself is not.
    const bool noWindow = !mdiArea_->currentSubWindow() && !CurrentWindow();
    // The view is asked for only when some window was found; the null character matches none of
    // the view letters.
    const QChar view = noWindow ? QChar() : CurrentView();
    // The texts of the editing buttons: with no window, in the tasks and the bill, in the build-up
    // sheet, in the environment.
    const auto byView = [&](const char* none, const char* bill, const char* buildUp,
                            const char* environment) -> const char* {
        if (noWindow)
            return none;
        if (InBill(view))
            return bill;
        if (view == u'M')
            return buildUp;
        if (view == u'E')
            return environment;
        return nullptr;
    };
    const char* text = nullptr;
    switch (index) {
    case 1: text = "Ouvre un devis"; break;
    case 2: text = "Enregistre un devis"; break;
    case 3: text = "Imprime un devis"; break;
    case 4: text = "Ouverture du gestionnaire et l'éditeur de poste"; break;
    case 5: text = "Ouverture de la minute sélectionnée"; break;
    case 7: text = "Ouverture de la feuille d'environnement"; break;
    case 10:
        text = byView("Coupe les données sélectionnées", "Coupe le ou les postes appartenant à la même branche",
                      "Coupe la ou les lignes demandées", "Coupe le texte sélectionné");
        break;
    case 11:
        text = byView("Copie les données sélectionnées", "Copie le ou les postes appartenant à la même branche",
                      "Copie la ou les lignes demandées", "Copie le texte sélectionné");
        break;
    case 12:
        text = byView("Colle les données coupées ou copiées", "Colle le ou les postes coupés ou copiés auparavant",
                      "Colle le ou les lignes coupées ou copiées auparavant", "Colle le texte coupé ou copié auparavant");
        break;
    case 14:
        text = byView("Lance un calcul spécifique", "Lance un calcul spécifique", "Recalcule la minute affichée",
                      "Mise à jour des données");
        break;
    case 15: text = "Lance un calcul général des prix de revient"; break;
    case 16: text = "Lance un calcul général des prix de vente"; break;
    default: break;
    }
    if (text)
        SetStatusText(1, T(text));
}

// Index 3 has no text here and, like any unknown index, leaves the status text alone.
void MDIZX::ShowTreeButtonHint(int index) {
    const char* text = index == 1   ? "Insère un poste"
                       : index == 2 ? "Insère un sous-poste"
                       : index == 4 ? "Détruit le poste"
                                    : nullptr;
    if (text)
        SetStatusText(1, T(text));
}

// Indexes 3 and 6 have no text, so the status text stays as it was for them.
void MDIZX::ShowMinuteButtonHint(int index) {
    const char* text = nullptr;
    switch (index) {
    case 1: text = "Insère des lignes dans la minute"; break;
    case 2: text = "Détruit des lignes dans la minute"; break;
    case 4: text = "Accès aux bases d'article"; break;
    case 5: text = "Accès aux bases de groupes"; break;
    case 7: text = "Accès au glossaire"; break;
    default: break;
    }
    if (text)
        SetStatusText(1, T(text));
}

void MDIZX::CheckPricingMode() {
    if (WindowsLocked)
        return;
    // Pending events run first and the window is looked up after them, so the check applies to the
    // window that is current once they are handled.
    ui::DoEvents();
    if (Poste* window = CurrentWindow())
        window->Environment().ECboModeCheck();
}

void MDIZX::CheckPricingModeAlt() {
    CheckPricingMode();
}

// Works in stages: it notes where the task recordset stands, walks the screen positions in the
// tree to the nearest node without children, then seeks that task's record, makes the task current
// and opens its sheet. With 12 as the last position and task 5 current, a step forward passes node
// 6 if it has three children and stops at 7 if that has none.
void MDIZX::MoveWard(bool backWard) {
    if (WindowsLocked)
        return;
    MovingBetweenTasks = true;
    Poste* window = CurrentWindow();
    if (!window)
        return;
    const db::RecordsetPtr& tasks = window->State().WPRCloneRecordset;
    if (!tasks)
        return;
    PosteTree& tree = window->Tree();
    int position = 0;
    QString bookmark;
    QString index;
    try {
        // All three values are read before anything moves, so a failure here gives up the step
        // with the task unchanged.
        position = tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt();
        index = tasks->Index();
        bookmark = tasks->Bookmark();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "task step: the current task was not read:" << e.what();
        return;
    }
    const int last = window->State().MasterLastTask;
    for (;;) {
        // Stepping back from position 1 gives 0, and stepping on from the last gives last + 1;
        // both fall outside the range and end in the beep. Parent tasks at the edge do too, when
        // no task without children lies beyond them.
        position += backWard ? -1 : 1;
        if (position < 1 || position > last) {
            ui::Beep();
            try {
                // The index is put back before the bookmark, so that the bookmark has the last
                // word on which record is current.
                tasks->SetIndex(index);
                tasks->SetBookmark(bookmark);
            } catch (const basic::Error& e) {
                qCWarning(lcMainwin) << "task step: the task was not put back:" << e.what();
            }
            window->GiveFocusTOActiveControl();
            return;
        }
        int children = 0;
        try {
            children = tree.CatalogTree->Children(PosteTree::NodeKey(position));
        } catch (const basic::Error&) {
            // A node that cannot be read counts as a task without sub-tasks.
        }
        if (children == 0)
            break;
    }
    // Stays empty when the seek or the read below fails, which makes the later step skip the
    // change of current task.
    QString leaf;
    try {
        // The walk itself reads only the tree: the records are sought once, for the leaf.
        tasks->SetIndex(QStringLiteral("ScreenIndex"));
        // The position is the first of two key values; with ">=" the seek takes the first entry
        // not below the pair, so the second value need not match exactly.
        tasks->Seek(QStringLiteral(">="), QVariantList{position, QString()});
        leaf = tasks->Fields(QStringLiteral("WPRIndex")).asText();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "task step: position" << position << "was not read:" << e.what();
    }
    // Each step goes on when the one before fails, as far as it can.
    try {
        if (!leaf.isEmpty())
            tree.SetNormalAsClone(leaf);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "task step: the task was not made current:" << e.what();
    }
    try {
        // Runs even when no leaf was found or it could not be made current; the sheet opened is
        // then that of whichever task the tree holds as current.
        window->Tree().OpenTask();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "task step: the build-up sheet was not opened:" << e.what();
    }
    // Reached whether or not the steps above failed, so the keyboard focus goes back to the
    // quotation window in either case.
    window->GiveFocusTOActiveControl();
}
