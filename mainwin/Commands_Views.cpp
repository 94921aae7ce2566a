// The view, display, highlighter and nomenclature tools of the main window: the view switches,
// what the sheets show (panes, grid lines, the bill's line above the build-up sheet, the detail
// of the print groups), the highlighters of the build-up lines, and the nomenclature's switches,
// which leave its rebuild to the window's Timer11.
#include "mainwin/CommandTable.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "mainwin/ForMainOnly_Pending.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/MDIZX.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/layouts/ForMainOnly_ApplyColumns.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString CRLF = QStringLiteral("\r\n");

template <char View> void SwitchTo(Context& c) {
    c.window->MenuStrip(QString(QLatin1Char(View)));
}

// Grouping or separating lines for printing needs the lines of the groups shown: the user is
// asked to show them, and the command itself then waits for the next click.
bool GroupsShown(Context& c) {
    PosteBuildUp& buildUp = c.window->BuildUp();
    if (!buildUp.TheRowsAreShownGrouped)
        return true;
    const int answer = ui::MsgBox(T("Déployez les groupes SVP pour utiliser cette fonction.") +
                                      QStringLiteral("\r\r") + T("Déployer maintenant ?"),
                                  ui::vbYesNo | ui::vbQuestion, T("Les groupes ne sont pas affichés"));
    if (answer == ui::vbYes) {
        buildUp.TheRowsAreShownGrouped = false;
        buildUp.Commands().ShowTheRowsGrouped();
    } else {
        c.window->GiveFocusTOActiveControl();
    }
    return false;
}

// The detail of the print groups hidden (state 1) or shown; lines shown as columns cannot hide
// it, and the tool is released again.
void GroupDetailSwitch(Context& c) {
    PosteBuildUp& buildUp = c.window->BuildUp();
    if (c.toolState == 1 && c.window->State().ThereAreRowInColsShown) {
        ui::MsgBox(T("Des lignes sont affichées en colonnes !") + QStringLiteral("\r\r") +
                       T("Dans ce mode, il est impossible de masquer les groupes."),
                   ui::vbExclamation, QString());
        buildUp.TheRowsAreShownGrouped = false;
        if (ui::Tool* tool = c.main.SSToolBarsMDIZX->Find(c.id))
            tool->SetState(0);
        return;
    }
    buildUp.TheRowsAreShownGrouped = c.toolState == 1;
    buildUp.Commands().ShowTheRowsGrouped();
}

// The grid lines of the task sheet or the bill, or of the environment sheet, by the tool's state;
// then the tools follow the sheet.
void GridLines(Context& c) {
    if (c.toolState != 0 && c.toolState != 1)
        return;
    const bool shown = c.toolState == 1;
    if (c.view == u'E')
        c.window->State().EnvironBook->Display().SetGridLines(shown);
    else
        c.window->Bill().Display().SheetShowGridLines(shown);
    c.main.UpdateMenusForContext(false);
}

// The bill's line of the task above the build-up lines, in whatever view: the tool's own state
// decides, as the toolbars hold it.
void FirstBillLine(Context& c) {
    const ui::Tool* tool = c.main.SSToolBarsMDIZX->Find(QStringLiteral("ID_PremiereLigne"));
    c.window->State().DisplayFullBord = tool && tool->State() == 1;
    c.window->BuildUp().MinuteRecalcTask();
    c.window->GiveFocusTOActiveControl();
}

// A build of the nomenclature still running stops, and Timer11 builds it once with the options
// as they are then.
void RefreshNomenclature(Context& c) {
    c.window->State().ExitPaging = true;
    ui::DoEvents();
    c.window->Timer11->SetEnabled(true);
}

void NonValuedRows(Context& c) {
    ui::DoEvents();
    c.window->NomHideNVRows = c.toolState == 1;
    RefreshNomenclature(c);
}

// The nomenclature's lines without their totals: no grouping then, and its combo on its first
// entry and disabled until the totals come back.
void LineMode(Context& c) {
    ui::DoEvents();
    GestionSSMenu::ToolStates tools(*c.main.SSToolBarsMDIZX);
    const QString grouped = QStringLiteral("ID_GroupedStatus");
    if (c.toolState == 1) {
        c.window->NomRowMode = true;
        c.window->NomGroupTheRows = 0;
        tools.SelectItem(grouped, 0);
        tools.SetEnabled(grouped, false);
    } else {
        c.window->NomRowMode = false;
        tools.SetEnabled(grouped, true);
    }
    RefreshNomenclature(c);
}

// The column layouts of the build-up sheets or of the nomenclature: which, the dialog reads in
// DialogText2, set before the undo step.
void LayoutOfMinutes(Context&) {
    DialogText2.clear();
}
void LayoutOfNomenclature(Context&) {
    DialogText2 = Localize::KeepLiteral(QStringLiteral("NOMS"));
}

// While line colours mark the lines that make up the selling price, the highlighters are off in
// the build-up view: the tool is released without the tools being recomputed.
void Markers(Context& c) {
    if (c.view == u'M' && c.window->SurlinedPVLines >= 1) {
        ui::MsgBox(T("La fonction 'Marqueurs dans les minutes' est désactivée car le marquage de couleur est "
                     "utilisé pour repèrer les lignes entrant dans la composition du prix de vente.") +
                       CRLF + CRLF + T("Consultez l'onglet 'Données' du menu 'Options' pour la réactiver."),
                   ui::vbInformation, T("Marqueurs désactivés"));
        {
            GestionSSMenu::ToolStates tools(*c.main.SSToolBarsMDIZX);
            tools.SetState(c.id, 0);
        }
        c.window->GiveFocusTOActiveControl();
        return;
    }
    c.main.UpdateMenusForContext(false);
}

template <int Color, int Pointer> void Highlighter(Context& c) {
    c.window->BuildUp().Commands().SetStabilo(Color, Pointer);
}

// The highlighter decides itself where it acts; only the build-up view opens an undo point.
template <int Color, int Pointer> Row HighlighterRow(const char* id, const char* label) {
    return {{QString::fromUtf8(id)},
            {{"M", Highlighter<Color, Pointer>, Undo::Point, label}, {"ATBNE", Highlighter<Color, Pointer>}}};
}

} // namespace

const std::vector<Row>& ViewRows() {
    static const std::vector<Row> rows = {
        // Any view but X: the switch itself does nothing for the view already shown.
        {{"ID_Gestionnairedeposte"}, {{"+", SwitchTo<'A'>}}},
        {{"ID_Reorganiser"}, {{"+", SwitchTo<'T'>}}},
        {{"ID_Bordereau"}, {{"+", SwitchTo<'B'>}}},
        {{"ID_Minutes"}, {{"+", SwitchTo<'M'>}}},
        {{"ID_Nomenclatures"}, {{"+", SwitchTo<'N'>}}},
        {{"ID_Feuilled'environnement"}, {{"+", SwitchTo<'E'>}}},
        // --- What the sheets show.
        {{"ID_Affichertouteslesminutes"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MmnuScreenItem_Click(11); }, Undo::Commit}}},
        {{"ID_Libérerlesvolets", "ID_Figerlesvolets"}, {{"BM", [](Context& c) { c.window->Bill().Display().FreesPanesToggle(); }}}},
        {{"ID_Afficherlagrille"}, {{"ABE", GridLines}}},
        {{"ID_PremiereLigne"}, {{"+", FirstBillLine}}},
        {{"ID_Grouperàl'impression"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MMnuEditItem_Click(13); }, Undo::Point, "grouper",
           NoStep, nullptr, GroupsShown}}},
        {{"ID_Sépareràl'impression"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MMnuEditItem_Click(14); }, Undo::Point, "séparer",
           NoStep, nullptr, GroupsShown}}},
        {{"ID_Masquerledétaildesgroupes"}, {{"M", GroupDetailSwitch}}},
        // --- The nomenclature.
        {{"ID_RemoveNonValuedRows"}, {{"N", NonValuedRows}}},
        {{"ID_Modeligne"}, {{"N", LineMode}}},
        {{"ID_Reporterlesvaleurs"}, {{"N", [](Context& c) { c.window->BuildUp().Pricing().ReportAllValues(); }}}},
        {{"ID_RefreshNOM"}, {{"N", [](Context& c) { c.window->Nomenclature().RefreshTheNoms(); }}}},
        {{"ID_Exportverssystèmedecommande"},
         {{"N", [](Context& c) { c.window->Nomenclature().ExportToNomOrder(); }}}},
        {{"ID_PresMinutes"},
         {{"M", [](Context&) { ForMainOnly::ApplyColumnAttributes(); }, Undo::Commit, nullptr, NoStep,
           LayoutOfMinutes},
          {"N", [](Context&) { ForMainOnly::ApplyColumnAttributes(); }, Undo::Commit, nullptr, NoStep,
           LayoutOfNomenclature}}},
        {{"ID_Trismultiples"}, {{"XABMNE", [](Context&) { ForMainOnly::ShowMultiNomenclatures(); }}}},
        // --- The highlighters.
        {{"ID_MarquageauStabilo"}, {{"*", Markers}}},
        HighlighterRow<0, 7>("ID_GommeStabilo", "effacer marqueur"),
        HighlighterRow<2, 0>("ID_Bleu", "marqueur bleu"),
        HighlighterRow<3, 1>("ID_Jaune", "marqueur jaune"),
        HighlighterRow<1, 2>("ID_Mauve", "marqueur mauve"),
        HighlighterRow<4, 3>("ID_Orange", "marqueur orange"),
        HighlighterRow<6, 4>("ID_Rose", "marqueur rose"),
        HighlighterRow<5, 5>("ID_Vert", "marqueur vert"),
        {{"ID_Afficherqu'uneminute", "ID_Dimensionsdelafeuille..."}, {}},
    };
    return rows;
}

} // namespace Commands
