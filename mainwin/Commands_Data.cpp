// The database, data and file-maintenance tools of the main window: the access to the bases,
// their web updates and discounts, the converter, the search prefixes, the updates of the
// quotation from the bases and of the bases from the build-up lines, the reindex, and the
// repair, optimisation, conversion and deletion of files the user chooses, which work in every
// view once the open undo point of the current quotation is committed.
#include "mainwin/CommandTable.h"

#include "bases/articles/ForMainOnly_SearchPrefixes.h"
#include "bases/articles/RemisesManager.h"
#include "bases/files/ForMainOnly_BaseConverter.h"
#include "bases/files/Wendrix_WebUpdate.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "mainwin/ForMainOnly_Pending.h"
#include "mainwin/MDIZX.h"
#include "mainwin/MDIZX_File.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

namespace {

template <int Item> void BuildUpData(Context& c) {
    c.window->BuildUp().Commands().MMnuDataItem_Click(Item);
}

template <int Item> void WindowData(Context& c) {
    c.window->Menus().MnuDataItem_Click(Item);
}

template <int Mode> void Maintain(Context&) {
    ForMainOnly::RepairOrOptimizeFile(Mode);
}

} // namespace

const std::vector<Row>& DataRows() {
    static const std::vector<Row> rows = {
        // --- The bases: in the build-up view the base of the current line, elsewhere the chooser.
        {{"ID_AccessData"}, {{"*", [](Context& c) { c.main.DataMenuItemClick(9); }}}},
        {{"ID_Conversionenbased'articles"},
         {{"X", [](Context&) { ForMainOnly::RunBaseConverter(); }},
          {"AB", WindowData<4>},
          {"M", BuildUpData<12>}}},
        {{"ID_UpdateBaseWeb"}, {{"*", [](Context&) { Wendrix::RunWebUpdate(); }}}},
        // The discount manager keeps no undo point of the build-up view open while it is shown.
        {{"ID_GestionRemises"},
         {{"ABEX", [](Context& c) { RemisesManager::Show(&c.main); }},
          {"M", [](Context& c) { RemisesManager::Show(&c.main); }, Undo::Commit}}},
        {{"ID_InsertXLArticles"}, {{"+", BuildUpData<13>}}},
        {{"ID_InsertXLGroups"}, {{"*", [](Context&) { ForMainOnly::ShowNotAvailable(); }}}},
        {{"ID_ReplaceByReference"},
         {{"M", [](Context& c) { ForMainOnly::InsertByReference([&c] { c.window->Menus().ReplaceMyReference(); }); }}}},
        {{"ID_SetPrefix"}, {{"*", [](Context&) { ForMainOnly::EditSearchPrefixes(); }}}},
        {{"ID_FindCurrentArticle"}, {{"M", [](Context& c) { c.window->BuildUp().Commands().FindTheCurrentArticle(); }}}},
        // --- The quotation and its bases.
        {{"ID_Réindexerledevis"}, {{"ABE", WindowData<20>}, {"M", WindowData<20>, Undo::Commit}}},
        {{"ID_Actualisertoutledevis"}, {{"AB", WindowData<1>}}},
        {{"ID_Générerbasespécifique"}, {{"AB", WindowData<2>}}},
        {{"ID_Enregistrerarticle(s)senbase"}, {{"M", BuildUpData<3>, Undo::Commit}}},
        {{"ID_Actualiserarticle(s)enbase"}, {{"M", BuildUpData<4>, Undo::Commit}}},
        {{"ID_Mettreàjourligne(s)"}, {{"M", BuildUpData<5>, Undo::Point, "mettre à jour ligne(s)"}}},
        {{"ID_Enregistrerungroupe"}, {{"M", BuildUpData<10>, Undo::Commit}}},
        // --- The files the user chooses.
        {{"ID_KillDvOrBs"}, {{"*", [](Context&) { ForMainOnly::DeleteQuotationOrBaseFile(); }}}},
        {{"ID_Réparerundevisouunebase..."}, {{"*", Maintain<ForMainOnly::RepairMode>, Undo::Commit}}},
        {{"ID_Optimiserundevisouunebase..."}, {{"*", Maintain<ForMainOnly::OptimizeMode>, Undo::Commit}}},
        {{"ID_ConvertirenZexora3.x(16bits)"}, {{"*", Maintain<ForMainOnly::ConvertTo16BitsMode>, Undo::Commit}}},
        {{"ID_ConvertirenZexora4.x(32bits)"}, {{"*", Maintain<ForMainOnly::ConvertTo32BitsMode>, Undo::Commit}}},
    };
    return rows;
}

} // namespace Commands
