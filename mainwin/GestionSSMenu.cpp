/*
 * Sets the main window's menus and toolbars for the current view and keeps the list of open
 * quotations in the window menu. A refresh reads the quotation window into a ToolContext, applies
 * the tool tables and special rules for the view's letter, then writes back the values those rules
 * corrected. ToolEventsEnabled is the gate for tool clicks, closed before a full refresh and
 * opened at its end. Tool pointers, captions and preferences are cached, each beside a key that
 * shows when they are out of date. The forms without a registry argument work on the main window's
 * control.
 */
#include "mainwin/GestionSSMenu.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "mainwin/Log.h"
#include "mainwin/MDIZX.h"
#include "mainwin/ToolPersonalization.h"
#include "mainwin/ToolStateTables.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/RecentFiles.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QHash>
#include <optional>

namespace GestionSSMenu {

namespace {

// Null when there is no main window or it is not an MDIZX; the forms at the end of the namespace
// test for this.
ui::ToolBarsControl* MainBars() {
    auto* main = dynamic_cast<MDIZX*>(core::MainWindow());
    return main ? main->SSToolBarsMDIZX : nullptr;
}

Poste* CurrentPoste() {
    return dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
}

const QString WindowMenu = QStringLiteral("ID_Ecran");
const QString WindowListGroup = QStringLiteral("WindowList");
const QString MarkerTool = QStringLiteral("ID_MarquageauStabilo");

// The position of a letter in ViewCodes is also the column of that view in the tool table, so the
// two orders must change together. An unknown letter gives -1.
int ViewIndex(QChar view) {
    for (size_t i = 0; i < ViewCodes.size(); ++i)
        if (view == QLatin1Char(ViewCodes[i]))
            return int(i);
    return -1;
}

// The codes are a set of letters in a zero-terminated string, such as "ABM". The null letter
// matches none, because the loop stops at the terminator before comparing it.
bool IsView(QChar view, const char* codes) {
    for (const char* c = codes; *c; ++c)
        if (view == QLatin1Char(*c))
            return true;
    return false;
}

// The literal is read as UTF-8 because some IDs hold accents, as ID_Libérerlesvolets does.
bool SameId(const ui::Tool& tool, const char* id) {
    return tool.ID().compare(QString::fromUtf8(id), Qt::CaseInsensitive) == 0;
}

// The design tools of the tables, found once per control rather than by id in any letter case on
// every rebuild. The control's generation tells a new control at the address of an old one apart,
// and changes when a tool is removed, so that they are found again.
struct ResolvedRows {
    // Used only for comparison and not dereferenced, so it may outlive the registry it points to.
    const ui::ToolRegistry* bars = nullptr;
    quint64 generation = 0;
    // In the order of the rows, so that a row's number finds its tool. Entries can be null, and
    // users of the list test each one.
    std::vector<ui::Tool*> tools;
};

// The cache knows its registry but not its rows: each ResolvedRows must be used with one fixed
// list, or a call with a second list would get the tools of the first.
template <typename Rows> const std::vector<ui::Tool*>& Resolve(ResolvedRows& resolved, ui::ToolRegistry& bars,
                                                                 Rows rows) {
    if (resolved.bars != &bars || resolved.generation != bars.Generation()) {
        resolved.bars = &bars;
        resolved.generation = bars.Generation();
        resolved.tools.clear();
        for (const auto& row : rows)
            resolved.tools.push_back(DesignTool(bars, QString::fromUtf8(row.id)));
    }
    return resolved.tools;
}

// A row of a plain list of tools.
struct IdRow {
    const char* id;
};

const std::vector<ui::Tool*>& RowTools(ui::ToolRegistry& bars) {
    // The returned reference leads into this static, so a later call with another registry changes
    // its contents in place.
    static ResolvedRows resolved;
    return Resolve(resolved, bars, ToolStateRows());
}

const std::vector<ui::Tool*>& PendingTools(ui::ToolRegistry& bars) {
    static ResolvedRows resolved;
    return Resolve(resolved, bars, PendingToolRows());
}

// The tools whose routine of the view is still to come: disabled, after every rule above.
void DisablePendingTools(ui::ToolRegistry& bars, QChar view) {
    // The rows and the tools run in the same order, so tools[i] belongs to rows[i]. This step only
    // disables; nothing here enables a tool again when the view is left.
    const std::span<const PendingToolRow> rows = PendingToolRows();
    const std::vector<ui::Tool*>& tools = PendingTools(bars);
    for (size_t i = 0; i < rows.size(); ++i)
        if (tools[i] && IsView(view, rows[i].views))
            tools[i]->SetEnabled(false);
}

// The two letters of one cell on one tool. The rules F, R and S of the first letter name tools
// whose visibility a rule below decides.
void ApplyCell(ui::Tool& tool, const char* cell, const ToolContext& c) {
    // The first letter sets the visibility and the second the enabled state, independently of each
    // other. "GP", for instance, shows a tool on a rate sheet only and enables it there while the
    // environment is not locked. A letter without a case changes nothing, so what an earlier rule
    // or view set remains.
    switch (cell[0]) {
    case 'V':
        ToolStates::Show(tool, true);
        break;
    case 'H':
        ToolStates::Show(tool, false);
        break;
    case 'G':
        ToolStates::Show(tool, c.OnRateSheet());
        break;
    case 'F': {
        // The bill looks at its frozen rows, the other views at the build-up's frozen columns.
        // With two rows frozen in B, ID_Libérerlesvolets is shown and any other tool with this
        // letter is hidden; with none frozen it is the reverse.
        const bool frozen = c.view == u'B' ? c.billFrozenRows > 0 : c.buildUpFrozenCols > 0;
        ToolStates::Show(tool, SameId(tool, "ID_Libérerlesvolets") ? frozen : !frozen);
        break;
    }
    case 'R':
        // Works as a pair like F: ID_Ajustementautomatique shows while row heights are manual, and
        // the other tools with this letter show while they are not.
        ToolStates::Show(tool, SameId(tool, "ID_Ajustementautomatique") ? c.setRowManual : !c.setRowManual);
        break;
    default: // '-' and the sum rule, which UpdateSumAndModeTools applies
        break;
    }
    switch (cell[1]) {
    case 'E':
        tool.SetEnabled(true);
        break;
    case 'D':
        tool.SetEnabled(false);
        break;
    case 'W':
        tool.SetEnabled(!c.readOnly);
        break;
    case 'C':
        // Only the bit 0x800 counts: a word of 0x0C00 enables the tool and 0x0400 disables it.
        tool.SetEnabled((c.envirWord & 0x800) != 0);
        break;
    case 'L':
        tool.SetEnabled(!c.environLocked);
        break;
    // Off a rate sheet the enabled state is left as it was, unlike P, which disables the tool
    // there.
    case 'Q':
        if (c.OnRateSheet())
            tool.SetEnabled(true);
        break;
    case 'P':
        tool.SetEnabled(c.OnRateSheet() && !c.environLocked);
        break;
    case 'K':
        tool.SetEnabled(!c.rowsInColumns);
        break;
    case 'N':
        tool.SetEnabled(!c.nomRowMode);
        break;
    case 'R':
        tool.SetEnabled(c.setRowManual);
        break;
    default:
        break;
    }
}

// A combo's item, kept in its range (the window holds what the user chose last).
void SelectKey(ToolStates& tools, const QString& id, int& key, int last) {
    // The key is a reference into the context, so a reset reaches the window when StoreContext
    // runs. With a last item of 6, a stored 9 becomes 0 and a stored 6 stays.
    if (key < 0 || key > last)
        key = 0;
    tools.SelectItem(id, key);
}

// The states of one kind, in the order that makes its own rules win: the formatting rule first
// (but in E, where it runs last so that the environment lock decides), the table, the sum rule,
// the toolbars, the check states and combos, the clipboard captions.
void RunSetup(ToolStates& tools, ToolContext& c) {
    const int column = ViewIndex(c.view);
    // A view without a column, such as the null letter, leaves the tools as they were.
    if (column < 0)
        return;
    ui::ToolRegistry& bars = tools.Bars();
    // The environment lock is not checked in these views, so the format tools start enabled; the
    // table that follows can still disable single ones.
    if (IsView(c.view, "ATBMN"))
        EnableFormatTools(tools, c, false);

    // One index serves both lists, and a row whose tool was not found is skipped.
    const std::span<const ToolStateRow> rows = ToolStateRows();
    const std::vector<ui::Tool*>& rowTools = RowTools(bars);
    for (size_t i = 0; i < rows.size(); ++i)
        if (ui::Tool* tool = rowTools[i])
            ApplyCell(*tool, rows[i].cells[size_t(column)], c);

    // Has to follow the table, because it enables the three sum tools and decides which of them
    // show whatever their cells said.
    if (IsView(c.view, "ABME"))
        UpdateSumAndModeTools(tools, c);

    tools.SetToolbarVisible(QStringLiteral("General"), true);
    tools.SetToolbarVisible(QStringLiteral("Poste"), c.view != u'X');
    // The marker bar shows only in A, B and M, and only while the marker tool is pressed. Other
    // views hide the bar without releasing the tool, so the bar can return with the view.
    bool markers = false;
    if (IsView(c.view, "ABM"))
        if (const ui::Tool* marker = tools.Tool(MarkerTool))
            markers = marker->State() == 1;
    tools.SetToolbarVisible(QStringLiteral("Marqueurs"), markers);

    if (IsView(c.view, "AB")) {
        const QString grid = QStringLiteral("ID_Afficherlagrille");
        tools.SetState(grid, c.billGridLines ? 1 : 0);
        if (c.billGridLines)
            tools.SetCaption(grid, QStringLiteral("Affiche"));
    }
    if (IsView(c.view, "ME"))
        tools.SetState(QStringLiteral("ID_PremiereLigne"), c.displayFullBord ? 1 : 0);
    if (c.view == u'M')
        tools.SetState(QStringLiteral("ID_Masquerledétaildesgroupes"), c.rowsGrouped ? 1 : 0);
    if (c.view == u'N') {
        tools.SetState(QStringLiteral("ID_RemoveNonValuedRows"), c.nomHideNVRows ? 1 : 0);
        tools.SetState(QStringLiteral("ID_Modeligne"), c.nomRowMode ? 1 : 0);
        // Row mode excludes grouping. The reset is made in the context before the combo is set,
        // and StoreContext later carries the 0 to the window.
        if (c.nomRowMode)
            c.nomGroupTheRows = 0;
        // A value other than 1 or 2 is shown as item 0 without being changed in the context.
        tools.SelectItem(QStringLiteral("ID_GroupedStatus"),
                         c.nomGroupTheRows == 1 || c.nomGroupTheRows == 2 ? c.nomGroupTheRows : 0);
        tools.SelectItem(QStringLiteral("ID_SelectTheTree"), 0);
        SelectKey(tools, QStringLiteral("ID_KeyOne"), c.keyOne, 6);
        SelectKey(tools, QStringLiteral("ID_KeyTwo"), c.keyTwo, 7);
    }

    // The captions are set in each view and not only in M, since the same tools serve them all and
    // would otherwise keep the wording for lines after M is left.
    const bool lines = c.view == u'M';
    tools.SetCaption(QStringLiteral("ID_Cut"),
                     lines ? QStringLiteral("Couper ligne(s)") : QStringLiteral("Couper"));
    tools.SetCaption(QStringLiteral("ID_Paste"),
                     lines ? QStringLiteral("Co&ller ligne(s)") : QStringLiteral("Co&ller"));
    tools.SetCaption(QStringLiteral("ID_Copy"),
                     lines ? QStringLiteral("&Copier ligne(s)") : QStringLiteral("&Copier"));

    if (c.view == u'E')
        EnableFormatTools(tools, c, true);
    DisablePendingTools(bars, c.view);
}

// The image of each kind given to the quotation window.
QString IconKey(QChar view) {
    // X and unknown letters give an empty key, on which GiveWindowIcon leaves the window's icon
    // alone.
    switch (view.unicode()) {
    case u'A':
        return QStringLiteral("ARB");
    case u'T':
        return QStringLiteral("TREE");
    case u'B':
        return QStringLiteral("BOR");
    case u'M':
        return QStringLiteral("MIN");
    case u'N':
        return QStringLiteral("NOM");
    case u'E':
        return QStringLiteral("ENV");
    default:
        return QString();
    }
}

void GiveWindowIcon(ui::ToolRegistry& bars, QChar view) {
    // Images are asked of the toolbar control, not of the plain registry; with a registry of
    // another type the cast is null and no icon is set.
    auto* control = dynamic_cast<ui::ToolBarsControl*>(&bars);
    Poste* window = CurrentPoste();
    const QString key = IconKey(view);
    if (!control || !window || key.isEmpty())
        return;
    const QIcon icon = control->Image(key);
    // A null icon would take away the one the window has, so a missing image changes nothing.
    if (!icon.isNull())
        window->setWindowIcon(icon);
}

bool IsWindowListId(const QString& id) {
    // Asked of every tool at every view switch: the prefix is compared character by character.
    if (id.size() <= 4 || id.at(0) != u'I' || id.at(1) != u'D' || id.at(2) != u'_' || id.at(3) != u'0')
        return false;
    // The rest after the prefix must be a number as a whole: "ID_012" is the entry of slot 12,
    // while "ID_01a" is refused and "ID_0" alone is already too short.
    bool number = false;
    QStringView(id).mid(4).toInt(&number);
    return number;
}

// Four blanks and the file name without its extension, in proper case.
QString ShortCaption(const QString& path) {
    QString name = Wendrix::GetFileNameOfPath(path);
    // Four characters are dropped without looking for the dot: "HOTEL.ABC" becomes "HOTEL", then
    // "Hotel" after the blanks. A name of four characters or fewer leaves only the blanks.
    name.chop(std::min<qsizetype>(4, name.size()));
    return basic::ProperCase(QStringLiteral("    ") + name);
}

// The captions of the window list for its quotations' paths, in the list's order: two open
// quotations of the same name are told apart by their folders.
QStringList CaptionsOfPaths(const QStringList& paths) {
    QStringList captions;
    captions.reserve(paths.size());
    // Counts each caption with its case folded, so names that differ only in case are treated as
    // equal.
    QHash<QString, int> names;
    for (const QString& path : paths) {
        captions << ShortCaption(path);
        ++names[captions.back().toCaseFolded()];
    }
    // A second pass is needed because the first of two equal names is not known to be a double
    // until all are counted. Two files HOTEL in D:\A and D:\B end as "Hotel (D:\A)" and "Hotel
    // (D:\B)" after the blanks, while a single one shows no folder.
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (names.value(captions[i].toCaseFolded()) > 1) {
            QString folder = Wendrix::GetDirectoryOfPath(paths[i]);
            if (folder.endsWith(QLatin1Char('\\')))
                folder.chop(1);
            captions[i] += QStringLiteral(" (") + folder + QLatin1Char(')');
        }
    return captions;
}

// The window list's entries of a menu with their captions. The captions depend on the paths
// alone and every view switch asks for them: those of the last paths are kept, and made again
// only when a quotation opens, closes or takes another path.
std::vector<std::pair<ui::Tool*, QString>> WindowEntryCaptions(const ui::Tool& menu) {
    std::vector<std::pair<ui::Tool*, QString>> entries;
    QStringList paths;
    // The full path is read from each tool's description, where AddWindowListItem put it, so the
    // menu alone is enough to make the captions.
    for (const ui::ToolEntry& entry : menu.Entries())
        if (entry.tool && IsWindowListId(entry.tool->ID())) {
            entries.emplace_back(entry.tool, QString());
            paths << entry.tool->Description();
        }
    static thread_local struct {
        QStringList paths;
        QStringList captions;
    } last;
    // The order of the paths counts as well as their text, since captions are matched to entries
    // by position.
    if (paths != last.paths) {
        QStringList captions = CaptionsOfPaths(paths);
        // The local list is moved from here, so the code below may use only the kept one.
        last = {std::move(paths), std::move(captions)};
    }
    // After the test above the kept captions are as many as the entries, one per path, so the
    // index stays in range.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].second = last.captions[qsizetype(i)];
    return entries;
}

// Opening or closing one quotation can change another's caption, since the folder shows only while
// two names are equal. That is why every entry is named again and not just the one concerned.
void CaptionWindowEntries(ui::ToolRegistry& bars) {
    if (const ui::Tool* menu = bars.Find(WindowMenu))
        for (const auto& [entry, caption] : WindowEntryCaptions(*menu))
            entry->SetName(caption);
}

} // namespace

// --- The engine

ui::Tool* DesignTool(ui::ToolRegistry& bars, const QString& id) {
    return ToolStates::DesignTool(bars, id);
}

// This form and the six after it differ only in the letter they set. The caller must have filled
// the other fields, and finds the new letter in its context afterwards.
void SetupToolsForMainWindow(ToolStates& tools, ToolContext& context) {
    context.view = u'X';
    RunSetup(tools, context);
}
void SetupToolsForTaskTree(ToolStates& tools, ToolContext& context) {
    context.view = u'A';
    RunSetup(tools, context);
}
void SetupToolsForReorganiser(ToolStates& tools, ToolContext& context) {
    context.view = u'T';
    RunSetup(tools, context);
}
void SetupToolsForBordereau(ToolStates& tools, ToolContext& context) {
    context.view = u'B';
    RunSetup(tools, context);
}
void SetupToolsForMinute(ToolStates& tools, ToolContext& context) {
    context.view = u'M';
    RunSetup(tools, context);
}
// This view is the one whose rules correct the context (the grouping and the two keys), so a
// caller that wants the window to keep the corrections has to call StoreContext afterwards.
void SetupToolsForNomenclature(ToolStates& tools, ToolContext& context) {
    context.view = u'N';
    RunSetup(tools, context);
}
void SetupToolsForEnvironment(ToolStates& tools, ToolContext& context) {
    context.view = u'E';
    RunSetup(tools, context);
}

void UpdateSumAndModeTools(ToolStates& tools, const ToolContext& c) {
    ui::Tool* pr = tools.Tool(QStringLiteral("ID_SommePR"));
    ui::Tool* pv = tools.Tool(QStringLiteral("ID_SommePV"));
    ui::Tool* both = tools.Tool(QStringLiteral("ID_SommePRPV"));
    // If one of the three is missing, the mode combo further down is left alone too.
    if (!pr || !pv || !both)
        return;
    for (ui::Tool* tool : {pr, pv, both})
        tool->SetEnabled(true);
    // With coefficients only and none computed, one recalculation does both prices.
    const bool together = c.pvMode == 2 && !c.coeffsAutoSet;
    // Mode 2 with coeffsAutoSet false shows only ID_SommePRPV. Mode 2 with it true, or any other
    // mode, shows the two separate tools instead.
    ToolStates::Show(*pr, !together);
    ToolStates::Show(*pv, !together);
    ToolStates::Show(*both, together);
    const QString label = c.pvMode == 2 && c.coeffsAutoSet ? QStringLiteral("Coefficients calculés")
                                                           : QStringLiteral("Coefficients seuls");
    ui::Tool* mode = tools.Tool(QStringLiteral("ID_Mode"));
    if (!mode)
        return;
    // Only the third item's wording depends on the coefficients, and the list is set again only
    // when that wording changes. The selection comes afterwards, so that it is made in the list as
    // it now stands.
    if (mode->ListCount() > 2 && mode->List().at(2) != label) {
        QStringList items = mode->List();
        items[2] = label;
        mode->SetList(items);
    }
    tools.SelectItem(QStringLiteral("ID_Mode"), c.pvMode);
}

void EnableFormatTools(ToolStates& tools, const ToolContext& c, bool checkEnvironmentLock) {
    // The lock counts only when the caller asks for it, which RunSetup does for E alone; otherwise
    // the sheet and format tools are enabled even with a locked environment.
    const bool locked = checkEnvironmentLock && c.environLocked;
    static constexpr IdRow sheetTools[] = {"ID_Définirunnom...", "ID_Détruire", "ID_Format", "ID_Insérer"};
    static constexpr IdRow formatTools[] = {"ID_Font",
                                            "ID_Size",
                                            "ID_Bold",
                                            "ID_Italic",
                                            "ID_Underline",
                                            "ID_AlignLeft",
                                            "ID_Center",
                                            "ID_AlignRight",
                                            "ID_Fusionneretcentrer",
                                            "ID_Currency",
                                            "ID_Percent",
                                            "ID_Virgule",
                                            "ID_Date",
                                            "ID_Bordure",
                                            "ID_Remplissage",
                                            "ID_Couleurdecaractères",
                                            "ID_Formatnombre",
                                            "ID_Alignement",
                                            "ID_Police",
                                            "ID_Chart",
                                            "ID_InsertCheckBox",
                                            "ID_InsertListBox",
                                            "ID_InsererCLC",
                                            "ID_KillCLC",
                                            "ID_EffacerToutENV",
                                            "ID_SpreadsheetGrid",
                                            "ID_FindReplace",
                                            "ID_Iteration",
                                            "ID_Zoned'impression",
                                            "ID_Miseenpage",
                                            "ID_ImportEnviron",
                                            "ID_Chargerfeuillecomplète",
                                            "ID_Collerunnom..."};
    static constexpr IdRow optionTools[] = {"ID_OPTSafety", "ID_OPTColors", "ID_OPTCalcs",
                                            "ID_OPTRound",  "ID_OPTTree",   "ID_OPTEnv",
                                            "ID_OPTData",   "ID_OPTMethod", "ID_OPTUpgrade"};
    // Found once per control, as the table's rows are.
    static ResolvedRows sheet, format, option;
    const auto enable = [&](ResolvedRows& resolved, std::span<const IdRow> rows, bool enabled) {
        for (ui::Tool* tool : Resolve(resolved, tools.Bars(), rows))
            if (tool)
                tool->SetEnabled(enabled);
    };
    enable(sheet, sheetTools, !locked);
    // Off a rate sheet this tool keeps the state that earlier rules gave it.
    if (c.OnRateSheet())
        tools.SetEnabled(QStringLiteral("ID_Protectiondescellules..."), !locked);
    enable(format, formatTools, !locked);
    // The option tools do not depend on the lock.
    enable(option, optionTools, true);
}

void UpdateToolsForActiveWindow(ui::ToolRegistry& bars, ToolContext& context, bool keepRepaintOff) {
    {
        // The inner block destroys this object before the event gate is opened below, so whatever
        // its end still does to the tools comes first.
        ToolStates tools(bars);
        RunSetup(tools, context);
        for (const char* name : {"Poste", "General", "Marqueurs"})
            if (ui::Band* band = bars.FindBand(QString::fromLatin1(name)))
                band->SetFlag(false);
        // While a long operation runs, or when the caller asks for it, the repaint is left off and
        // nothing in this function turns it on again.
        if (!LongOperationRunning && !keepRepaintOff)
            tools.RepaintAtEnd();
        else
            tools.LeaveRepaintOff();
    }
    // Opened whether or not the repaint was left off, and whether or not the caller had closed it.
    ToolEventsEnabled = true;
}

// Works on a context the caller supplies: it neither reads the window nor stores the corrected
// values, which stay in the caller's context.
void UpdateMenusForContext(ui::ToolRegistry& bars, ToolContext& context, bool keepRepaintOff) {
    ToolEventsEnabled = false;
    UpdateToolsForActiveWindow(bars, context, keepRepaintOff);
}

void UpdateMenusForContext(ui::ToolRegistry& bars, bool keepRepaintOff) {
    // The gate is closed before the view is asked for: a window still loading may make the
    // question wait, and no click is served meanwhile.
    ToolEventsEnabled = false;
    ToolContext context = ContextOfCurrentWindow();
    UpdateToolsForActiveWindow(bars, context, keepRepaintOff);
    // Must come after the rules, because they correct the combo values in the context; stored
    // earlier, the window would keep values outside the combos' ranges.
    StoreContext(context);
    GiveWindowIcon(bars, context.view);
}

void EnableToolBars(ui::ToolRegistry& bars, bool enable) {
    ToolEventsEnabled = enable;
    // The repaint is turned on at the end without asking how it stood before, so a call made while
    // it was meant to stay off ends that state.
    bars.SetRepaint(false);
    bars.SetEnabled(enable);
    bars.SetRepaint(true);
}

void HideToolsFromIni(ui::ToolRegistry& bars, const QStringList* hidden) {
    try {
        // Null means that no list was read and the preferences must be consulted here. An empty
        // list is different: it is used as it stands.
        if (hidden)
            ToolPersonalization::HideTools(bars, *hidden);
        else
            ToolPersonalization::HideToolsOfPreferences(bars);
    } catch (const basic::Error& e) {
        // RefreshMenus makes this call outside its own try blocks, so the error has to end here
        // for the recent files and the window list still to be refreshed.
        qCWarning(lcMainwin) << "menus: the tools hidden by the user were not hidden:" << e.what();
    }
}

void RefreshMenus(ui::ToolRegistry& bars) {
    ui::RepaintSuspension quiet(bars);
    const QString view = ForMainOnly::GetWhereAmI();
    if (view.size() != 1 || ViewIndex(view.at(0)) < 0)
        return;
    // The hidden tools and the recent files live in one preference file: one reading serves both,
    // and what the menus drew from it serves again until the file may have changed (a write from
    // any window of the program, or from another program). The tools are set from it each time:
    // the views show and hide them in between.
    static thread_local struct {
        winsys::ProfileStamp stamp;
        QStringList hidden;
        ForMainOnly::RecentFileItems recent;
    } kept;
    bool drawn = false;
    // One reading can serve both menus only when both settings name the same file. Otherwise drawn
    // stays false and each menu reads its own preferences.
    if (ToolPersonalization::PreferenceFile == ForMainOnly::RecentFilesProfile)
        try {
            // The stamp is taken before the file is read. A write falling between the two leaves
            // newer content under an older stamp, and the next refresh simply reads again; in the
            // other order, old content would be kept under the new stamp.
            const winsys::ProfileStamp stamp = winsys::StampOfProfile(ToolPersonalization::PreferenceFile);
            if (!(stamp == kept.stamp)) {
                // Cleared first and set only once both lists are in, so a reading that fails
                // halfway is not taken for a complete one at the next call.
                kept.stamp = {};
                const winsys::ProfileReading preferences(ToolPersonalization::PreferenceFile);
                kept.hidden = ToolPersonalization::ReadHiddenMenuItems(preferences);
                kept.recent = ForMainOnly::RecentFileItemsOf(preferences);
                kept.stamp = stamp;
            }
            drawn = true;
        } catch (const std::exception& e) {
            kept.stamp = {};
            qCWarning(lcMainwin) << "menus: the preference file was not read:" << e.what();
        }
    HideToolsFromIni(bars, drawn ? &kept.hidden : nullptr);
    // The recent files and the window list have separate try blocks, so a failure in the first
    // does not prevent the second.
    try {
        if (drawn)
            ForMainOnly::ShowRecentFileItems(kept.recent);
        else
            ForMainOnly::RefreshRecentFilesMenu();
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "menus: the recent files were not refreshed:" << e.what();
    }
    // ContextOfCurrentWindow takes X to mean no quotation window; the window list is then left as
    // it is.
    if (view != QStringLiteral("X")) {
        try {
            RebuildWindowList(bars);
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "menus: the window list was not rebuilt:" << e.what();
        }
    }
}

// --- The window list

QString WindowListId(int16_t slot) {
    // The 0 belongs to the prefix and is not padding: slot 3 gives "ID_03" and slot 12 gives
    // "ID_012", the shape IsWindowListId recognises.
    return QStringLiteral("ID_0") + QString::number(slot);
}

void AddWindowListItem(ui::ToolRegistry& bars, const QString& quotationPath, int16_t slot) {
    ToolStates tools(bars);
    ui::Tool* menu = bars.Find(WindowMenu);
    if (!menu)
        return;
    try {
        const QString id = WindowListId(slot);
        // The slot's entry is the quotation's: one left from an earlier quotation gives way.
        if (bars.Exists(id))
            bars.RemoveTool(id);
        // This caption is provisional; CaptionWindowEntries below replaces it, with the folder
        // added where two names are equal.
        ui::Tool& entry = bars.AddTool(id, ui::ToolKind::Check, ShortCaption(quotationPath));
        // The captions and WindowListAsBuilt both read the path back from here, so it must be set
        // before the entries are captioned.
        entry.SetDescription(quotationPath);
        entry.SetGroup(WindowListGroup);
        entry.SetPicture(QStringLiteral("Check"));
        entry.SetState(1);
        menu->AddInstance(entry);
        // Tested for equality, so the separator goes in when the menu reaches twelve entries and
        // not again at each later one. WindowListAsBuilt relies on the same number and must change
        // with it.
        if (menu->EntryCount() == 12)
            menu->InsertSeparator(12);
        CaptionWindowEntries(bars);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "window list: entry not added:" << e.what();
    }
}

void RemoveWindowListItem(ui::ToolRegistry& bars) {
    ToolStates tools(bars);
    try {
        // The entry removed is that of CurrentQuotationSlot, so the call has to come while the
        // closing quotation is still the current one.
        bars.RemoveTool(WindowListId(CurrentQuotationSlot));
    } catch (const basic::Error& e) {
        qCDebug(lcMainwin) << "window list: no entry to remove:" << e.what();
    }
    // Runs after an error too. When one of two equal names has gone, the other loses its folder
    // here.
    CaptionWindowEntries(bars);
}

// Whether the window menu ends with the entries a rebuild would make for these quotations (slot
// and path, in slot order), as a rebuild leaves them, and holds no other.
bool WindowListAsBuilt(const ui::ToolRegistry& bars, const std::vector<std::pair<int16_t, QString>>& open) {
    const ui::Tool* menu = bars.Find(WindowMenu);
    // A rebuild that brings the menu to twelve entries puts a separator in.
    const int before = menu ? menu->EntryCount() - int(open.size()) : 0;
    // The count before is that of the menu's other entries. With 11 others and 3 quotations,
    // adding the three again would pass twelve and bring a separator, so the list is not accepted.
    // With 5 others the total stops at 8, and with 12 others the count starts beyond twelve; both
    // go on to the comparison.
    if (!menu || (before <= 11 && before + int(open.size()) >= 12))
        return false;
    // The registry's tools of the list's shape, counted again only when its tools may differ: a
    // tool keeps its ID, tools are added at the end (their count grows) and a removal moves the
    // registry's generation, which no other registry shares.
    static thread_local struct {
        quint64 generation = 0;
        // No registry has -1 tools, so the first call makes the count.
        int tools = -1;
        size_t listed = 0;
    } counted;
    // A removal followed by an addition leaves the tool count equal but not the generation, which
    // is why both are compared.
    if (counted.generation != bars.Generation() || counted.tools != bars.ToolCount()) {
        size_t shaped = 0;
        for (const auto& tool : bars.AllTools())
            shaped += IsWindowListId(tool->ID()) ? 1 : 0;
        counted = {bars.Generation(), bars.ToolCount(), shaped};
    }
    const size_t listed = counted.listed;
    const std::vector<std::pair<ui::Tool*, QString>> entries = WindowEntryCaptions(*menu);
    const std::vector<ui::ToolEntry>& all = menu->Entries();
    // The registry's count finds list tools that are no longer in the menu, and the menu's own
    // count finds entries too many or too few. The last test keeps the unsigned subtraction in the
    // loop from wrapping.
    if (listed != open.size() || entries.size() != open.size() || all.size() < open.size())
        return false;
    for (size_t i = 0; i < open.size(); ++i) {
        // Looks at the tail of the menu: with 8 entries and 3 quotations, the positions 5, 6 and 7
        // must hold the three slots in ascending order.
        const ui::Tool* tool = all[all.size() - open.size() + i].tool;
        const auto& [entry, caption] = entries[i];
        // Compares what a rebuild would give each entry, so one that was hidden, disabled or
        // renamed since leads to a rebuild. The pressed state is left out, because
        // RebuildWindowList sets it itself.
        if (tool != entry || tool->ID() != WindowListId(open[i].first) || tool->Description() != open[i].second ||
            tool->Name() != caption || tool->Kind() != ui::ToolKind::Check || tool->Group() != WindowListGroup ||
            tool->Picture() != QLatin1String("Check") || !tool->Visible() || !tool->Enabled() ||
            !tool->ToolTipText().isEmpty() || !tool->Shortcut().isEmpty())
            return false;
    }
    return true;
}

void RebuildWindowList(ui::ToolRegistry& bars) {
    ToolStates tools(bars);
    // The list changes only when a quotation opens, closes or is renamed: a view switch finds it
    // as it would be made again, and only the current quotation's entry is pressed.
    std::vector<std::pair<int16_t, QString>> open;
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i)
        if (ForMainOnly::Slot(i).QuotationSlotInUse)
            open.emplace_back(i, ForMainOnly::GetQuotationPath(i));
    // With no quotation open this way out is not taken, so that entries left over are removed
    // below.
    if (!open.empty() && WindowListAsBuilt(bars, open)) {
        // If the current slot has no entry, the last one is pressed instead. The comparison has
        // just found that entry in the menu.
        ui::Tool* current = bars.Find(WindowListId(CurrentQuotationSlot));
        (current ? current : bars.Find(WindowListId(open.back().first)))->SetState(1);
        return;
    }
    // The IDs are collected first, because removing a tool during the walk would change the
    // collection under the loop.
    QStringList ids;
    for (const auto& tool : bars.AllTools())
        if (IsWindowListId(tool->ID()))
            ids << tool->ID();
    for (const QString& id : ids)
        bars.RemoveTool(id);
    // Added in slot order, the order in which WindowListAsBuilt expects to find them.
    for (const auto& [slot, path] : open)
        AddWindowListItem(bars, path, slot);
    if (ui::Tool* current = bars.Find(WindowListId(CurrentQuotationSlot)))
        current->SetState(1);
}

// --- The context of the current window

ToolContext ContextOfCurrentWindow() {
    ToolContext c;
    const QString view = ForMainOnly::GetWhereAmI();
    // An answer that is not exactly one letter gives the null letter, for which RunSetup changes
    // nothing.
    c.view = view.size() == 1 ? view.at(0) : QChar();
    // In view X no window is looked for. Without a quotation window the context goes back with its
    // view set and its other fields at their defaults.
    Poste* w = c.view == u'X' ? nullptr : CurrentPoste();
    if (!w)
        return c;
    const PosteState& s = w->State();
    c.readOnly = s.MyFileIsReadOnly;
    c.pvMode = w->PVMode;
    c.coeffsAutoSet = w->CoeffsAreAutoSet;
    c.environLocked = w->EnvironIsLocked;
    c.envirWord = w->EnvirWord;
    c.displayFullBord = s.DisplayFullBord;
    c.rowsInColumns = s.ThereAreRowInColsShown;
    c.setRowManual = w->Bill().SetRowManual;
    c.rowsGrouped = w->BuildUp().TheRowsAreShownGrouped;
    c.nomHideNVRows = w->NomHideNVRows;
    c.nomRowMode = w->NomRowMode;
    c.nomGroupTheRows = w->NomGroupTheRows;
    c.keyOne = w->TheKeyOne;
    c.keyTwo = w->TheKeyTwo;
    // The sheets are read last because reading them can fail: the values taken so far are then
    // kept, the rest stay at their defaults, and the tools can still be set.
    try {
        if (s.EnvironBook)
            c.environSheet = s.EnvironBook->Sheet();
        if (s.BillBook) {
            c.billGridLines = s.BillBook->Display().View().gridLines;
            c.billFrozenRows = s.BillBook->Display().View().frozenRows;
        }
        if (s.BuildUpBook)
            c.buildUpFrozenCols = s.BuildUpBook->Display().View().frozenCols;
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "tools: a sheet of the window could not be read:" << e.what();
    }
    return c;
}

void StoreContext(const ToolContext& c) {
    // The rules correct context values in the nomenclature alone, so the other views have nothing
    // to write back.
    if (c.view != u'N')
        return;
    if (Poste* w = CurrentPoste()) {
        w->NomGroupTheRows = int16_t(c.nomGroupTheRows);
        w->TheKeyOne = int16_t(c.keyOne);
        w->TheKeyTwo = int16_t(c.keyTwo);
    }
}

QStringList NamedToolIds() {
    // Nothing removes doubles: an ID that stands in more than one of the sources below is returned
    // more than once.
    QStringList ids;
    for (const ToolStateRow& row : ToolStateRows())
        ids << QString::fromUtf8(row.id);
    for (const PendingToolRow& row : PendingToolRows())
        ids << QString::fromUtf8(row.id);
    // Kept by hand. An ID that the rules name in code, and that is in neither table, reaches the
    // result only through this list.
    ids << QStringList{QStringLiteral("ID_Ecran"),
                       MarkerTool,
                       QStringLiteral("ID_Afficherlagrille"),
                       QStringLiteral("ID_PremiereLigne"),
                       QStringLiteral("ID_Masquerledétaildesgroupes"),
                       QStringLiteral("ID_RemoveNonValuedRows"),
                       QStringLiteral("ID_Modeligne"),
                       QStringLiteral("ID_GroupedStatus"),
                       QStringLiteral("ID_SelectTheTree"),
                       QStringLiteral("ID_KeyOne"),
                       QStringLiteral("ID_KeyTwo"),
                       QStringLiteral("ID_SommePR"),
                       QStringLiteral("ID_SommePV"),
                       QStringLiteral("ID_SommePRPV"),
                       QStringLiteral("ID_Mode"),
                       QStringLiteral("ID_Cut"),
                       QStringLiteral("ID_Copy"),
                       QStringLiteral("ID_Paste"),
                       QStringLiteral("ID_Protectiondescellules..."),
                       QStringLiteral("ID_FichierMinutes"),
                       QStringLiteral("ID_EditionMinutes"),
                       QStringLiteral("ID_ChargerParamètres"),
                       QStringLiteral("ID_Nouveaudevis"),
                       QStringLiteral("ID_WorksheetMsExcel"),
                       QStringLiteral("ID_ModeLigne")};
    return ids;
}

// --- The forms on the main window's control

void HideToolsFromIni() {
    if (ui::ToolRegistry* bars = MainBars())
        HideToolsFromIni(*bars);
}

void UpdateMenusForContext(bool keepRepaintOff) {
    // Without a control the call is not made at all, so the event gate stays as it was.
    if (ui::ToolRegistry* bars = MainBars())
        UpdateMenusForContext(*bars, keepRepaintOff);
}

void UpdateToolsForActiveWindow(bool keepRepaintOff) {
    if (ui::ToolRegistry* bars = MainBars()) {
        // Unlike UpdateMenusForContext, this form does not close the event gate before it reads
        // the window, though the gate is opened at the end in the same way.
        ToolContext context = ContextOfCurrentWindow();
        UpdateToolsForActiveWindow(*bars, context, keepRepaintOff);
        StoreContext(context);
        GiveWindowIcon(*bars, context.view);
    }
}

void EnableToolBars(bool enable) {
    // The gate is set with or without a control, so a later test of the flag finds what was asked
    // for here.
    if (ui::ToolRegistry* bars = MainBars())
        EnableToolBars(*bars, enable);
    else
        ToolEventsEnabled = enable;
}

void RefreshMenus() {
    if (ui::ToolRegistry* bars = MainBars())
        RefreshMenus(*bars);
}

void AddWindowListItem(const QString& quotationPath, int16_t slot) {
    if (ui::ToolRegistry* bars = MainBars())
        AddWindowListItem(*bars, quotationPath, slot);
}

void RebuildWindowList() {
    if (ui::ToolRegistry* bars = MainBars())
        RebuildWindowList(*bars);
}

void RemoveWindowListItem() {
    if (ui::ToolRegistry* bars = MainBars())
        RemoveWindowListItem(*bars);
}

} // namespace GestionSSMenu
