// The view tools of the main window: each switches the current quotation window to its view; and
// the build-up view's screen command, which lays every build-up sheet again where it stood.
#include "mainwin/CommandTable.h"

#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

const std::vector<Row>& ViewRows() {
    // Any view but X: the switch itself does nothing for the view already shown.
    static const std::vector<Row> rows = {
        {{"ID_Gestionnairedeposte"}, {{"+", [](Context& c) { c.window->MenuStrip(QStringLiteral("A")); }}}},
        {{"ID_Reorganiser"}, {{"+", [](Context& c) { c.window->MenuStrip(QStringLiteral("T")); }}}},
        {{"ID_Bordereau"}, {{"+", [](Context& c) { c.window->MenuStrip(QStringLiteral("B")); }}}},
        {{"ID_Minutes"}, {{"+", [](Context& c) { c.window->MenuStrip(QStringLiteral("M")); }}}},
        {{"ID_Nomenclatures"}, {{"+", [](Context& c) { c.window->MenuStrip(QStringLiteral("N")); }}}},
        {{"ID_Feuilled'environnement"},
         {{"+", [](Context& c) { c.window->MenuStrip(QStringLiteral("E")); }}}},
        // Every build-up sheet laid again at the same place.
        {{"ID_Affichertouteslesminutes"},
         {{"M", [](Context& c) { c.window->BuildUp().Commands().MmnuScreenItem_Click(11); }, Undo::Commit}}},
    };
    return rows;
}

} // namespace Commands
