// The commands of the edit menus of the bill, the build-up sheet, the environment and the
// nomenclature, and of their pop-up menus.
#include "mainwin/CommandTable.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

namespace Commands {

namespace {

// The copy and the paste of one value of the task sheet keep the bill grid from repainting while
// they run, and let the pending repaints run before it paints again: the user sees the value
// arrive, not the steps.
template <typename Work> void WithBillPaintOff(Poste& window, Work work) {
    QWidget* grid = window.F1Book1(0);
    // The previous state is kept instead of assuming true: if a caller had already turned the
    // painting off, it stays off after this call and the caller turns it on again itself.
    const bool painting = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    // The destructor puts the painting back on every way out, an exception from the work included.
    // As a local object it is destroyed at the closing brace, so after the event loop call below;
    // restoring by hand right after the work would let the grid paint the intermediate steps.
    struct Restore {
        QWidget* grid;
        bool painting;
        ~Restore() { grid->setUpdatesEnabled(painting); }
    } restore{grid, painting};
    work();
    // The repaints queued by the work are handled here, while the grid still refuses to paint.
    // User input is left out, so no click or key can start another command in the middle of this
    // one.
    ui::DoEventsExceptUserInput();
}

// Shared by the build-up rows below, which differ only in the index: 3 cuts, 4 copies, 5 pastes, 7
// inserts, 8 destroys lines, 9 copies down. The window is used without a test, so a route that
// calls this must not serve view X, where it may be nullptr.
void BuildUpEdit(Context& c, int index) {
    c.window->BuildUp().Commands().MMnuEditItem_Click(index);
}

// Clears by replaying the Delete key on a grid, 46 being its virtual-key code, so the tool and the
// keyboard go through one handler. View A passes grid 0, the bill, and view M grid 2.
void DeleteKey(Context& c, int grid) {
    int key = 46;
    c.window->F1Book1_KeyDown(grid, key, 0);
}

} // namespace

// A route's fields are given by position: views, action, undo, label, steps, prelude. That is why
// the insertion rows write NoStep before their focus lambda: without it the lambda would stand in
// the place of the steps. For ID_Cut in view M, the undo point "couper cellule(s)" opens first and
// BuildUpEdit then runs with 3; in view A the same id has no route and does nothing. The lambdas
// stored as actions capture nothing, as a plain function pointer requires; what they need comes
// through the Context.
const std::vector<Row>& EditingRows() {
    // Built once, at the first call. QString reads these literals as UTF-8 and the ids are
    // compared exactly, so an accented id such as ID_Insérer is found only if the source is
    // compiled in that encoding. An id may stand in several rows as long as their views do not
    // overlap.
    static const std::vector<Row> rows = {
        {{"ID_Annuler"}, {{"M", [](Context& c) { c.window->RollBackTheTrans(); }}}},
        {{"ID_Copy", "ID_ButtonCopy"},
         {{"A", [](Context& c) { WithBillPaintOff(*c.window, [&] { c.window->Bill().CellCommands().CopyAValueIn1(); }); }},
          {"B", [](Context& c) { c.window->Bill().CellCommands().CopyMnu_Click(); }},
          {"M", [](Context& c) { BuildUpEdit(c, 4); }, Undo::Point, "copier ligne(s)"},
          // The nomenclature shows in the build-up sheet; only the text of its active cell is kept.
          {"N",
           [](Context& c) { NomenclatureCellClipboard = c.window->State().BuildUpBook->ActiveCellText(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().ECopyMnu_Click(); }}}},
        {{"ID_Paste", "ID_ButtonPaste"},
         {{"A", [](Context& c) { WithBillPaintOff(*c.window, [&] { c.window->Bill().CellCommands().PasteAValueIn1(); }); }},
          {"B", [](Context& c) { c.window->Bill().CellCommands().PasteMnu_Click(); }},
          {"M", [](Context& c) { BuildUpEdit(c, 5); }, Undo::Point, "coller ligne(s)"},
          {"N", [](Context& c) { c.window->Nomenclature().PasteInNOM(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EPasteMnu_Click(); }}}},
        {{"ID_CopyCell"}, {{"M", [](Context& c) { c.window->BuildUp().Commands().CopyOneCell(); }}}},
        {{"ID_PasteCell"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().PasteOneCell(); }, Undo::Point, "coller cellule"}}},
        {{"ID_Cut"},
         {{"B", [](Context& c) { c.window->Bill().CellCommands().CutMnu_Click(); }},
          {"M", [](Context& c) { BuildUpEdit(c, 3); }, Undo::Point, "couper cellule(s)"},
          {"E", [](Context& c) { c.window->Environment().Commands().ECutMnu_Click(); }}}},
        {{"ID_Effacer"},
         {{"A", [](Context& c) { DeleteKey(c, 0); }},
          // The label goes along in the bill too, where no undo point opens.
          {"B", [](Context& c) { c.window->Bill().CellCommands().DeleteMnu_Click(); }, Undo::Point, "effacer"},
          {"M", [](Context& c) { DeleteKey(c, 2); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EDeleteMnu_Click(); }}}},
        {{"ID_Insérer_minutes_Button"},
         {{"M", [](Context& c) { BuildUpEdit(c, 70); }, Undo::Point, "insérer ligne(s)", NoStep,
           [](Context& c) { c.window->GiveFocusTOActiveControl(); }}}},
        {{"ID_InsérerAvant"},
         {{"B", [](Context& c) { c.window->Bill().CellCommands().InsertMnu_Click(); }},
          {"M", [](Context& c) { BuildUpEdit(c, 7); }, Undo::Point, "insérer ligne(s)", NoStep,
           [](Context& c) { c.window->GiveFocusTOActiveControl(); }}}},
        {{"ID_Détruireligne_Minutes"},
         {{"B", [](Context& c) { c.window->Bill().CellCommands().KillMnu_Click(); }},
          {"M", [](Context& c) { BuildUpEdit(c, 8); }, Undo::Point, "détruire ligne(s)"}}},
        {{"ID_Premierelignedubordereau"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().TransferLineFromBordToMin(); }, Undo::Point,
           "copier ligne du bordereau"}}},
        {{"ID_Insérer"},
         {{"B", [](Context& c) { c.window->Bill().CellCommands().InsertMnu_Click(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EInsertMnu_Click(); }}}},
        {{"ID_Détruire"},
         {{"B", [](Context& c) { c.window->Bill().CellCommands().KillMnu_Click(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EKillMnu_Click(); }}}},
        {{"ID_InsererCLC"}, {{"E", [](Context& c) { c.window->Environment().Commands().EInsertMnu_Click(); }}}},
        {{"ID_KillCLC"}, {{"E", [](Context& c) { c.window->Environment().Commands().EKillMnu_Click(); }}}},
        {{"ID_Rechercher"},
         {{"AB", [](Context& c) { c.window->Bill().Display().FindMnu_Click(); }},
          {"M", [](Context& c) { BuildUpEdit(c, 19); }, Undo::Commit},
          {"N", [](Context& c) { c.window->Nomenclature().ShowFindDialog(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EFindMnu_Click(); }}}},
        {{"ID_Allerà..."},
         {{"B", [](Context& c) { c.window->Bill().Display().GotoMnu_Click(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EGotoMnu_Click(); }}}},
        {{"ID_Définirunnom..."},
         {{"AB", [](Context& c) { c.window->Bill().Display().NameMnu_Click(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().ENameMnu_Click(); }}}},
        {{"ID_Collerunnom..."},
         {{"AB", [](Context& c) { c.window->Bill().Display().PasteNameMenu_Click(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EpasteNameMnu_Click(); }}}},
        {{"ID_Recopierverslebas"},
         {{"M", [](Context& c) { BuildUpEdit(c, 9); }, Undo::Point, "recopier vers le bas"}}},
        {{"ID_Glossaire"}, {{"M", [](Context& c) { BuildUpEdit(c, 11); }, Undo::Point, "glossaire"}}},
        {{"ID_Sélectionnertout"}, {{"M", [](Context& c) { c.window->BuildUp().Cursor().SelectAllMinute(); }}}},
        {{"ID_AddBookmark"}, {{"M", [](Context& c) { c.window->Tree().AddBookmark(); }}}},
        {{"ID_RemoveBookmark"}, {{"M", [](Context& c) { c.window->Tree().RemoveZeBookmark(); }}}},
        {{"ID_EffacerTout"}, {{"B", [](Context& c) { c.window->Menus().ClearAllData(); }}}},
        {{"ID_EffacerToutENV"}, {{"E", [](Context& c) { c.window->Menus().ClearAllData(); }}}},
        {{"ID_FindReplace"}, {{"E", [](Context& c) { c.window->Environment().Commands().FindAndReplace(); }}}},
        {{"ID_Insérercolonne", "ID_Détruirecolonne", "ID_Nouveauposte_Minutes", "ID_Graphiqueétendu",
          "ID_Texteétendu", "ID_Calculétendu", "ID_Editerletexte"},
         {}},
    };
    // The same vector is returned at each call. The compiled table keeps the addresses of its
    // routes, and a copy returned by value would leave those pointers dangling.
    return rows;
}

} // namespace Commands
