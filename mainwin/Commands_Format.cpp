// The format tools of the main window: the bill's formats (fonts, alignment, borders, fill,
// number formats, row heights, protection, the styles of the task rows) and the style buttons
// of the build-up lines, which store the style in the lines and are undoable. The environment's
// own format commands and the bill's format dialogs of its edit menu are the window menus' rows.
#include "mainwin/CommandTable.h"

#include "core/Localize.h"
#include "mainwin/MDIZX.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

namespace Commands {

namespace {

// The bill's bold, italic and underline tools pass their attribute, set or cleared by the state.
template <const char* Style> void ToolFormat(Context& c) {
    const QString style = QString::fromLatin1(Style);
    c.window->Bill().FormatCommands().TheToolFormat(Localize::KeepLiteral(c.toolState == 1 ? style : QStringLiteral("NO") + style));
}
constexpr char Bold[] = "BOLD";
constexpr char Italic[] = "ITALIC";
constexpr char Underline[] = "UNDERLINE";

template <int Index> void Align(Context& c) {
    c.window->Bill().FormatCommands().ToolAlign(Index);
}

template <int Format> void FormatCell(Context& c) {
    c.window->Bill().FormatCommands().ToolFormatCell(Format);
}

template <int Kind, bool Alignment> void TaskRowsFont(Context& c) {
    c.window->Bill().RowStyles().SetTheFontsMenu(Kind, Alignment);
}

// The row heights of the bill, automatic or by hand; the tools follow the new mode.
template <bool Manual> void RowHeights(Context& c) {
    c.window->Bill().Display().AutoRowSettings(Manual);
    c.main.UpdateMenusForContext(false);
}

// The style tools pass their new state for their own style and leave the two others; another
// state calls nothing, once the undo point is open.
template <int Style> void MinuteStyle(Context& c) {
    if (c.toolState != 0 && c.toolState != 1)
        return;
    int styles[3] = {-1, -1, -1};
    styles[Style] = c.toolState;
    c.window->BuildUp().Commands().MinuteSetFont(styles[0], styles[1], styles[2]);
}

} // namespace

const std::vector<Row>& FormatRows() {
    static const std::vector<Row> rows = {
        {{"ID_Couleurdecaractères"}, {{"E", [](Context& c) { c.window->Environment().Commands().EFontMnu_Click(); }}}},
        {{"ID_Bordure"}, {{"B", [](Context& c) { c.window->Bill().FormatCommands().BorderMnu_Click(); }}}},
        {{"ID_Remplissage"}, {{"B", [](Context& c) { c.window->Bill().FormatCommands().FillMnu_Click(); }}}},
        {{"ID_Formatnombre"}, {{"B", [](Context& c) { c.window->Bill().FormatCommands().FmnNumberMnu_Click(); }}}},
        {{"ID_Hauteur..."}, {{"B", [](Context& c) { c.window->Bill().Display().RowHeight(); }}}},
        {{"ID_Ajustementautomatique"}, {{"B", RowHeights<false>}}},
        {{"ID_Ajustementmanuel"}, {{"B", RowHeights<true>}}},
        {{"ID_Protectiondescellules..."}, {{"B", [](Context& c) { c.window->Bill().FormatCommands().ProtectMnu_Click(); }}}},
        // --- The styles of the task rows, in every view.
        {{"ID_Policesdespostessimples"}, {{"+", TaskRowsFont<0, false>}}},
        {{"ID_Policesdessoustotaux"}, {{"+", TaskRowsFont<1, false>}}},
        {{"ID_Policesdutotalgénéral"}, {{"+", TaskRowsFont<2, false>}}},
        {{"ID_Alignementdessoustotaux"}, {{"+", TaskRowsFont<1, true>}}},
        {{"ID_Alignementdutotalgénéral"}, {{"+", TaskRowsFont<2, true>}}},
        // --- The format bar: the bill decides what the selection of its current sheet allows.
        {{"ID_Bold"}, {{"+", ToolFormat<Bold>}}},
        {{"ID_Italic"}, {{"+", ToolFormat<Italic>}}},
        {{"ID_Underline"}, {{"+", ToolFormat<Underline>}}},
        {{"ID_AlignLeft"}, {{"+", Align<0>}}},
        {{"ID_AlignRight"}, {{"+", Align<1>}}},
        {{"ID_Center"}, {{"+", Align<2>}}},
        {{"ID_Fusionneretcentrer"}, {{"+", Align<3>}}},
        {{"ID_Currency"}, {{"+", FormatCell<0>}}},
        {{"ID_Percent"}, {{"+", FormatCell<1>}}},
        {{"ID_Virgule"}, {{"+", FormatCell<2>}}},
        {{"ID_Date"}, {{"+", FormatCell<3>}}},
        // --- The styles of the build-up lines: the undo point opens in any view, and acts in M.
        {{"ID_Italic_Minutes"}, {{"+", MinuteStyle<0>, Undo::Point, "italique"}}},
        {{"ID_Bold_Minutes"}, {{"+", MinuteStyle<1>, Undo::Point, "gras"}}},
        {{"ID_Underline_Minutes"}, {{"+", MinuteStyle<2>, Undo::Point, "souligné"}}},
    };
    return rows;
}

} // namespace Commands
