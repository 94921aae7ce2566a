// The commands that the quotation window serves through its own menus: the format dialogs of the
// bill's edit menu, the window's tools menu and the options pages.
#include "mainwin/CommandTable.h"

#include "core/Globals.h"
#include "platform/ui/Modal.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/options/OptionForm.h"
#include "quotewin/options/Police.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

namespace {

// The options dialog opens on the page of the tool.
template <int Page> void OptionsPage(Context& c) {
    // OptionMenu takes no argument, so the page travels in the global DialogNumber10 and must be
    // stored before the call: the tool ID_OPTRound, made with page 3, stores 3 and then opens the
    // menu.
    DialogNumber10 = Page;
    c.window->Menus().OptionMenu();
}

// Without a quotation only the machine-wide pages open, on the main window.
template <int Page> void MachineOptionsPage(Context& c) {
    // The form's constructor receives its owner alone, so the page has to be in DialogNumber10
    // before the form is built. Nothing here touches c.window, since this handler serves view X,
    // where no quotation is open.
    DialogNumber10 = Page;
    OptionForm form(&c.main);
    ui::ShowModal(form);
}

// One tool, the same handler in five views. View X has no entry here because OptionsPage goes
// through c.window.
template <int Page> Row OptionsRow(const char* id) {
    // M stands in an entry of its own only to carry Undo::Commit; the page opened is the same as
    // in the other four views.
    return {{QString::fromUtf8(id)}, {{"ABEN", OptionsPage<Page>}, {"M", OptionsPage<Page>, Undo::Commit}}};
}

// The same page number feeds three entries, so the tool leads to one page with or without a
// quotation; only the owner of the dialog and the undo step differ.
template <int Page> Row MachineOptionsRow(const char* id) {
    return {{QString::fromUtf8(id)},
            {{"X", MachineOptionsPage<Page>},
             {"ABEN", OptionsPage<Page>},
             {"M", OptionsPage<Page>, Undo::Commit}}};
}

} // namespace

// The table is built on the first call and then kept, so the reference returned stays valid. The
// lambdas capture nothing and take the window from the Context of the click, which lets one table
// serve whichever quotation is current.
const std::vector<Row>& WindowMenuRows() {
    // A tool can act differently by view: ID_Police calls PopUpEditItem_Click(15) in B and
    // EFontMnu_Click in E. In the options rows the number is the page itself and not the place in
    // the list: the pages run from 0 to 7, then 9 and 11, so moving a row changes nothing, while
    // renumbering one opens another page.
    static const std::vector<Row> rows = {
        {{"ID_Police"},
         {{"B", [](Context& c) { c.window->Menus().PopUpEditItem_Click(15); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EFontMnu_Click(); }}}},
        {{"ID_Alignement"},
         {{"B", [](Context& c) { c.window->Menus().PopUpEditItem_Click(16); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EAlignMnu_Click(); }}}},
        {{"ID_Couleurdecaractères"}, {{"B", [](Context& c) { c.window->Bill().FormatCommands().FontMnu_Click(); }}}},
        {{"ID_Largeurdecolonne"},
         {{"B", [](Context& c) { c.window->Bill().Display().ColumnWidth(); }},
          {"E", [](Context& c) { c.window->Environment().Commands().EColumnWidth(); }}}},
        // --- The environment's format, print, object and grid commands.
        {{"ID_Bordure"}, {{"E", [](Context& c) { c.window->Environment().Commands().EBorderMnu_Click(); }}}},
        {{"ID_Remplissage"}, {{"E", [](Context& c) { c.window->Environment().Commands().EFillMnu_Click(); }}}},
        {{"ID_Formatnombre"}, {{"E", [](Context& c) { c.window->Environment().Commands().EFmnNumberMnu_Click(); }}}},
        {{"ID_Hauteurenviron"}, {{"E", [](Context& c) { c.window->Environment().Commands().ERowHeight(); }}}},
        {{"ID_Miseenpage"}, {{"E", [](Context& c) { c.window->Environment().Commands().EPageSetupMnu_Click(); }}}},
        {{"ID_Zoned'impression"}, {{"E", [](Context& c) { c.window->Environment().Commands().EPrintAreaMnu_Click(); }}}},
        {{"ID_Configurerl'imprimante"},
         {{"E", [](Context& c) { c.window->Environment().Commands().EConfigPrinter_Click(); }}}},
        {{"ID_Chart"}, {{"E", [](Context& c) { c.window->Environment().Commands().InsertANewChart(0); }}}},
        {{"ID_InsertCheckBox"}, {{"E", [](Context& c) { c.window->Environment().Commands().InsertANewChart(1); }}}},
        {{"ID_InsertListBox"}, {{"E", [](Context& c) { c.window->Environment().Commands().InsertANewChart(2); }}}},
        {{"ID_Protectiondescellules..."},
         {{"E", [](Context& c) { c.window->Environment().Commands().EProtectMnu_Click(); }}}},
        {{"ID_SpreadsheetGrid"}, {{"E", [](Context& c) { c.window->Bill().TheSheetGrid(); }}}},
        {{"ID_Appliquerdespolices"}, {{"B", [](Context& c) {
              // The form lives on the stack and goes when the lambda returns, so nothing may keep
              // a pointer to it. Its owner is the quotation window, not the main window.
              Police form(c.window);
              ui::ShowModal(form);
          }}}},
        {{"ID_Construireunebasemarché"}, {{"AB", [](Context& c) { c.window->Menus().MnuToolsItem_Click(4); }}}},
        OptionsRow<0>("ID_OPTCalcs"),
        OptionsRow<1>("ID_OPTColors"),
        OptionsRow<2>("ID_OPTSafety"),
        OptionsRow<3>("ID_OPTRound"),
        OptionsRow<4>("ID_OPTTree"),
        OptionsRow<5>("ID_OPTData"),
        MachineOptionsRow<6>("ID_OPTUpgrade"),
        MachineOptionsRow<7>("ID_OPTDirectory"),
        OptionsRow<9>("ID_OPTEnv"),
        OptionsRow<11>("ID_OPTMethod"),
    };
    return rows;
}

} // namespace Commands
