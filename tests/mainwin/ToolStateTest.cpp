// The tool-state engine: what each view shows and enables, the conditions of the tables, the
// states kept from one context to the next, the tools the user hid, the window list, and the
// rebuild on the real main window with its quotations.
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/CommandTable.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/MainToolSet.h"
#include "mainwin/ToolStateTables.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Profile.h"
#include "tests/mainwin/DispatchFixture.h"

#include <QTimer>
#include <time.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <chrono>
#include <QFile>
#include <cstring>
#include <functional>

namespace {

using GestionSSMenu::ToolContext;

// The design set with the combo lists the main window fills at start-up.
class ToolStateEngine : public ::testing::Test {
public:
    // The combos need their lists before a context is applied, because the engine selects entries
    // by index and rewrites the third entry of ID_Mode.
    ToolStateEngine() {
        MainToolSet::Build(bars);
        bars.Tools(QStringLiteral("ID_Mode"))
            .SetList({QStringLiteral("Environnement seul"), QStringLiteral("Environnement + Coefficients"),
                      QStringLiteral("Coefficients seuls")});
        bars.Tools(QStringLiteral("ID_GroupedStatus")).SetList({"a", "b", "c"});
        // The lengths of the two key lists set the ranges tried below: 0 to 6 for the first key, 0
        // to 7 for the second.
        bars.Tools(QStringLiteral("ID_KeyOne")).SetList({"0", "1", "2", "3", "4", "5", "6"});
        bars.Tools(QStringLiteral("ID_KeyTwo")).SetList({"0", "1", "2", "3", "4", "5", "6", "7"});
        bars.Tools(QStringLiteral("ID_SelectTheTree")).SetList({QStringLiteral("Devis complet")});
    }
    // The context is taken by value and corrected by the engine during the update; last then keeps
    // the corrected copy for the tests to read. The false lets the update draw at its end.
    void Show(char view, ToolContext c = {}) {
        c.view = QLatin1Char(view);
        GestionSSMenu::UpdateMenusForContext(bars, c, false);
        last = c;
    }
    // The ids are UTF-8 and some carry accents, such as ID_Libérerlesvolets, so fromUtf8 is needed
    // for them to be found.
    bool Visible(const char* id) { return bars.Tools(QString::fromUtf8(id)).Visible(); }
    bool Enabled(const char* id) { return bars.Tools(QString::fromUtf8(id)).Enabled(); }
    // A tool whose routine in the view is still to come stays disabled there whatever its rules say.
    static bool Pending(char view, const char* id) {
        // A row pairs an id with a string of view letters. Tests expect Enabled to equal !Pending,
        // so they hold both while a tool is listed here and after its row has been removed.
        for (const GestionSSMenu::PendingToolRow& row : GestionSSMenu::PendingToolRows())
            if (QString::fromUtf8(row.id) == QString::fromUtf8(id) && std::strchr(row.views, view))
                return true;
        return false;
    }
    ui::Tool& T(const char* id) { return bars.Tools(QString::fromUtf8(id)); }
    QStringList MenuBarShown() {
        QStringList ids;
        // Entries without a tool, such as separators, are passed over, and the order of the band
        // is kept.
        for (const ui::ToolEntry& e : bars.Bands(QStringLiteral("Menu")).Entries())
            if (e.tool && e.tool->Visible())
                ids << e.tool->ID();
        return ids;
    }

    ui::ToolRegistry bars;
    // Shows what the engine corrected in the context, which the tools alone would not tell.
    ToolContext last;
};

// The order matters: entry t is the switch to the view at place t of the string "ATBMNE" in the
// test below, so a view and its switch must move together.
const char* const ViewSwitchTools[] = {"ID_Gestionnairedeposte", "ID_Reorganiser",
                                       "ID_Bordereau",           "ID_Minutes",
                                       "ID_Nomenclatures",       "ID_Feuilled'environnement"};
const char* const OptionDialogTools[] = {"ID_OPTCalcs", "ID_OPTColors", "ID_OPTRound",  "ID_OPTTree",
                                         "ID_OPTData",  "ID_OPTEnv",    "ID_OPTMethod", "ID_OPTSafety"};

TEST_F(ToolStateEngine, WithNoQuotationOnlyTheMainWindowsMenusShowAndEachViewLocksItsOwnSwitch) {
    // Leaves the states of a quotation's view behind, so that X has something to undo.
    Show('B'); // whatever came before, X sets its own
    Show('X');
    EXPECT_EQ(MenuBarShown(),
              (QStringList{"ID_Fichier", "ID_DonnéesMDI", "ID_Options", "ID_OutilsMDI", "ID_Help"}));
    // These two stay in the menu but are greyed, so both visibility and state are checked.
    for (const char* id : {"ID_Imprimer", "ID_Generateuretats"}) {
        EXPECT_TRUE(Visible(id)) << id;
        EXPECT_FALSE(Enabled(id)) << id;
    }
    EXPECT_TRUE(Visible("ID_Pennat"));
    EXPECT_TRUE(Visible("ID_Réparerundevisouunebase..."));
    for (const char* id : ViewSwitchTools)
        EXPECT_FALSE(Enabled(id)) << id;
    for (const char* id : OptionDialogTools)
        EXPECT_FALSE(Enabled(id)) << id;
    // The one option tool checked here that works without a quotation, which is why it is not in
    // OptionDialogTools.
    EXPECT_TRUE(Enabled("ID_OPTUpgrade"));
    EXPECT_FALSE(bars.Bands(QStringLiteral("Poste")).Visible());
    EXPECT_TRUE(bars.Bands(QStringLiteral("General")).Visible());

    const char views[] = "ATBMNE";
    // The bound is 6 and not the array's size, which also counts the closing zero.
    for (int v = 0; v < 6; ++v) {
        Show(views[v]);
        // A view disables the switch to itself and leaves the other five enabled: for v = 2, view
        // B, ID_Bordereau alone is off.
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ(Enabled(ViewSwitchTools[t]), t != v) << views[v] << ' ' << ViewSwitchTools[t];
        for (const char* id : OptionDialogTools)
            EXPECT_TRUE(Enabled(id)) << views[v] << ' ' << id;
        EXPECT_TRUE(bars.Bands(QStringLiteral("Poste")).Visible()) << views[v];
    }
    // The file menu of the view.
    Show('M');
    EXPECT_TRUE(Visible("ID_FichierMinutes"));
    EXPECT_FALSE(Visible("ID_Fichier"));
    Show('E');
    EXPECT_TRUE(Visible("ID_Fichierenvironnement"));
    EXPECT_FALSE(Visible("ID_FichierMinutes"));
    // An update must leave the gate for tool events open, or later clicks would be ignored.
    EXPECT_TRUE(ToolEventsEnabled);
}

// One case of a condition letter: a context, the view, and what it leaves on a few tools.
struct ConditionCase {
    const char* name;
    char view;
    // Changes a default context, so a case states only what matters to it.
    std::function<void(ToolContext&)> context;
    // Gets the fixture as an argument because the table's lambdas capture nothing; the fixture's
    // helpers are public so that they can be called this way.
    std::function<void(ToolStateEngine&)> expect;
};

TEST_F(ToolStateEngine, EachConditionLetterFollowsItsCondition) {
    const auto none = [](ToolContext&) {};
    // The letter that opens a name is the rule being tried. For C the word is tested against
    // 0x800: 0x801 has the bit and enables the tool, 0x7FF has all the lower bits but not this one
    // and disables it, and in N the tool is off even with the bit set.
    const std::vector<ConditionCase> cases = {
        {"W read-only", 'B', [](ToolContext& c) { c.readOnly = true; },
         [](ToolStateEngine& e) { EXPECT_FALSE(e.Enabled("ID_Save")); }},
        {"W writable", 'B', none, [](ToolStateEngine& e) { EXPECT_TRUE(e.Enabled("ID_Save")); }},
        {"W read-only in N", 'N', [](ToolContext& c) { c.readOnly = true; },
         [](ToolStateEngine& e) { EXPECT_FALSE(e.Enabled("ID_Save")); }},
        {"C bit 0x800", 'M', [](ToolContext& c) { c.envirWord = 0x801; },
         [](ToolStateEngine& e) { EXPECT_TRUE(e.Enabled("ID_Coefficientsbordereau")); }},
        {"C without the bit", 'E', [](ToolContext& c) { c.envirWord = 0x7FF; },
         [](ToolStateEngine& e) { EXPECT_FALSE(e.Enabled("ID_Coefficientsbordereau")); }},
        {"C is D in N", 'N', [](ToolContext& c) { c.envirWord = 0x800; },
         [](ToolStateEngine& e) { EXPECT_FALSE(e.Enabled("ID_Coefficientsbordereau")); }},
        {"L locked", 'E', [](ToolContext& c) { c.environLocked = true; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // The lock greys these tools but leaves the menus visible, so both properties are
             // checked for the two menus.
             EXPECT_FALSE(t.Enabled("ID_Iteration"));
             EXPECT_TRUE(t.Visible("ID_Format"));
             EXPECT_FALSE(t.Enabled("ID_Format"));
             EXPECT_TRUE(t.Visible("ID_Miseenpage"));
             EXPECT_FALSE(t.Enabled("ID_Miseenpage"));
         }},
        {"L unlocked", 'E', none, [](ToolStateEngine& e) { EXPECT_TRUE(e.Enabled("ID_Iteration")); }},
        {"P and G on a rate sheet", 'E', [](ToolContext& c) { c.environSheet = 25; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // In this test 25 and 2 stand for rate sheets and 5 for another sheet. The sheet
             // decides whether the grid and the search show; protection needs a rate sheet and no
             // lock as well.
             EXPECT_TRUE(t.Enabled("ID_Protectiondescellules..."));
             EXPECT_TRUE(t.Visible("ID_SpreadsheetGrid"));
             EXPECT_TRUE(t.Visible("ID_FindReplace"));
         }},
        {"P locked on a rate sheet", 'E', [](ToolContext& c) { c.environSheet = 2, c.environLocked = true; },
         [](ToolStateEngine& e) { EXPECT_FALSE(e.Enabled("ID_Protectiondescellules...")); }},
        {"P and G on sheet 5", 'E', [](ToolContext& c) { c.environSheet = 5; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             EXPECT_FALSE(t.Enabled("ID_Protectiondescellules..."));
             EXPECT_FALSE(t.Visible("ID_SpreadsheetGrid"));
             EXPECT_FALSE(t.Visible("ID_FindReplace"));
         }},
        {"K lines in columns", 'M', [](ToolContext& c) { c.rowsInColumns = true; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // With the lines laid out in columns the two tools that copy values on are disabled;
             // the next case shows the first of them enabled again with lines in rows.
             EXPECT_FALSE(t.Enabled("ID_Recopierverslebas"));
             EXPECT_FALSE(t.Enabled("ID_Reportersurtoutledevis"));
         }},
        {"K lines in rows", 'M', none,
         [](ToolStateEngine& e) { EXPECT_TRUE(e.Enabled("ID_Recopierverslebas")); }},
        {"S computed coefficients", 'B', [](ToolContext& c) { c.pvMode = 2, c.coeffsAutoSet = true; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // Mode 2 with computed coefficients shows the two separate sums and renames the third
             // entry of the combo.
             EXPECT_TRUE(t.Visible("ID_SommePR"));
             EXPECT_TRUE(t.Visible("ID_SommePV"));
             EXPECT_FALSE(t.Visible("ID_SommePRPV"));
             EXPECT_EQ(t.T("ID_Mode").List().at(2), QStringLiteral("Coefficients calculés"));
             EXPECT_EQ(t.T("ID_Mode").ListIndex(), 2);
         }},
        {"S coefficients only", 'E', [](ToolContext& c) { c.pvMode = 2; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // Mode 2 without computed coefficients swaps the two sums for the combined one. The
             // combo's third entry must also return to its first wording, since the case before
             // renamed it in the same registry.
             EXPECT_FALSE(t.Visible("ID_SommePR"));
             EXPECT_FALSE(t.Visible("ID_SommePV"));
             EXPECT_TRUE(t.Visible("ID_SommePRPV"));
             EXPECT_EQ(t.T("ID_Mode").List().at(2), QStringLiteral("Coefficients seuls"));
         }},
        {"S mode 0", 'A', [](ToolContext& c) { c.coeffsAutoSet = true; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // The computed flag counts in mode 2 only: in mode 0 it changes neither the sums nor
             // the wording of the third entry.
             EXPECT_TRUE(t.Visible("ID_SommePR"));
             EXPECT_FALSE(t.Visible("ID_SommePRPV"));
             EXPECT_EQ(t.T("ID_Mode").List().at(2), QStringLiteral("Coefficients seuls"));
             EXPECT_EQ(t.T("ID_Mode").ListIndex(), 0);
         }},
        {"F frozen bill rows", 'B', [](ToolContext& c) { c.billFrozenRows = 2; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // Freeze and unfreeze share one place: one of the two shows, depending on whether
             // something is frozen.
             EXPECT_FALSE(t.Visible("ID_Figerlesvolets"));
             EXPECT_TRUE(t.Visible("ID_Libérerlesvolets"));
         }},
        {"F bill rows free, build-up columns frozen", 'B', [](ToolContext& c) { c.buildUpFrozenCols = 2; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // In B the bill's rows decide. Frozen columns of the build-up do not count there,
             // though in M they do, as the next case shows.
             EXPECT_TRUE(t.Visible("ID_Figerlesvolets"));
             EXPECT_FALSE(t.Visible("ID_Libérerlesvolets"));
         }},
        {"F frozen build-up columns", 'M', [](ToolContext& c) { c.buildUpFrozenCols = 1; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             EXPECT_FALSE(t.Visible("ID_Figerlesvolets"));
             EXPECT_TRUE(t.Visible("ID_Libérerlesvolets"));
         }},
        {"R heights by hand", 'B', [](ToolContext& c) { c.setRowManual = true; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // The tool offered is the opposite of the mode in force: with heights set by hand the
             // automatic one shows.
             EXPECT_FALSE(t.Visible("ID_Ajustementmanuel"));
             EXPECT_TRUE(t.Visible("ID_Ajustementautomatique"));
             // By its rule the height tool is enabled here, unless it is listed as pending for B.
             EXPECT_EQ(t.Enabled("ID_Hauteur..."), !Pending('B', "ID_Hauteur..."));
         }},
        {"R heights fitted", 'B', none,
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             EXPECT_TRUE(t.Visible("ID_Ajustementmanuel"));
             EXPECT_FALSE(t.Visible("ID_Ajustementautomatique"));
             EXPECT_FALSE(t.Enabled("ID_Hauteur..."));
         }},
        {"N row mode", 'N', [](ToolContext& c) { c.nomRowMode = true, c.nomGroupTheRows = 2; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             // Row mode and grouping exclude each other. The asked grouping of 2 is dropped, in
             // the combo as well as in the context.
             EXPECT_EQ(t.T("ID_Modeligne").State(), 1);
             EXPECT_FALSE(t.Enabled("ID_GroupedStatus"));
             EXPECT_EQ(t.T("ID_GroupedStatus").ListIndex(), 0);
             EXPECT_EQ(t.last.nomGroupTheRows, 0);
         }},
        {"N grouped totals", 'N', [](ToolContext& c) { c.nomGroupTheRows = 2, c.keyOne = 9, c.keyTwo = 7; },
         [](ToolStateEngine& e) {
             ToolStateEngine& t = e;
             EXPECT_TRUE(t.Enabled("ID_GroupedStatus"));
             EXPECT_EQ(t.T("ID_GroupedStatus").ListIndex(), 2);
             // The first key was 9, outside 0 to 6, and falls back to 0. The second was 7, the
             // last entry of its list, and is kept.
             EXPECT_EQ(t.last.keyOne, 0);
             EXPECT_EQ(t.T("ID_KeyOne").ListIndex(), 0);
             EXPECT_EQ(t.T("ID_KeyTwo").ListIndex(), 7);
         }},
    };
    for (const ConditionCase& c : cases) {
        // The context is new for each case but the registry is shared, so a case starts from the
        // tool states left by the one before.
        ToolContext context;
        c.context(context);
        Show(c.view, context);
        SCOPED_TRACE(c.name);
        c.expect(*this);
    }
}

TEST_F(ToolStateEngine, WhatAViewDoesNotSetStaysAsTheViewBeforeLeftIt) {
    ToolContext locked;
    locked.environLocked = true;
    // Sheet 2 is a rate sheet, so without the lock the protection tool would be enabled; its being
    // off below is due to the lock.
    locked.environSheet = 2;
    Show('E', locked);
    // The formatting rule runs last in E: the lock decides every format and environment tool.
    for (const char* id : {"ID_Font", "ID_Size", "ID_Bold", "ID_Underline", "ID_Formatnombre", "ID_Police",
                           "ID_Alignement", "ID_Chart", "ID_ImportEnviron", "ID_Collerunnom...",
                           "ID_Définirunnom...", "ID_Insérer", "ID_Détruire", "ID_Protectiondescellules..."})
        EXPECT_FALSE(Enabled(id)) << id;
    // B enables the character formats whatever the lock.
    ToolContext bill = locked;
    // Sheet 5 is no rate sheet, so B has no say on the protection tool and must leave it as E did.
    bill.environSheet = 5;
    Show('B', bill);
    for (const char* id : {"ID_Font", "ID_Size", "ID_Bold", "ID_Italic", "ID_Underline"}) {
        EXPECT_TRUE(Visible(id)) << id;
        // The lock is still set in this context, so these tools are enabled by B itself, save
        // those listed as pending.
        EXPECT_EQ(Enabled(id), !Pending('B', id)) << id;
    }
    // Off the rate sheets the protection tool keeps what E left; on them B enables it.
    EXPECT_FALSE(Enabled("ID_Protectiondescellules..."));
    bill.environSheet = 1;
    Show('B', bill);
    EXPECT_EQ(Enabled("ID_Protectiondescellules..."), !Pending('B', "ID_Protectiondescellules..."));

    // Outside E the formatting rule runs first and the view's own states win over it.
    Show('E');
    // Makes sure that the tool was enabled before A, so that finding it off afterwards is the work
    // of A.
    ASSERT_TRUE(Enabled("ID_Définirunnom..."));
    Show('A');
    for (const char* id :
         {"ID_Définirunnom...", "ID_Collerunnom...", "ID_Format", "ID_Insérer", "ID_Détruire"})
        EXPECT_FALSE(Enabled(id)) << id;
    // A sets nothing of its own on this one, so what the formatting rule gave it stays.
    EXPECT_TRUE(Enabled("ID_Police"));

    // T sets nothing on the coefficients tool: the state of A stays.
    ToolContext direct;
    // The bit enables the coefficients tool in A. The T that follows gets a default context
    // without the bit, so the tool could only stay enabled if T leaves it alone.
    direct.envirWord = 0x800;
    Show('A', direct);
    Show('T');
    EXPECT_TRUE(Enabled("ID_Coefficientsbordereau"));
    // The same pair without the bit: now A disables the tool and T keeps that too, so T neither
    // enables nor disables it.
    Show('A');
    Show('T');
    EXPECT_FALSE(Enabled("ID_Coefficientsbordereau"));
}

TEST_F(ToolStateEngine, ARebuildIsDrawnOnceAndNotAtAllWhileItsCallerOrALongOperationKeepsTheRepaintOff) {
    Show('X');
    // Taken after a first setup, so the differences below count the paints of the later updates
    // alone.
    int painted = bars.PaintCount();
    Show('M');
    EXPECT_EQ(bars.PaintCount(), painted + 1);
    EXPECT_TRUE(bars.Repaint());

    ToolContext bill;
    bill.view = u'B';
    // With true the caller keeps the repaint off after the update, so that it can change more and
    // draw it all at once.
    GestionSSMenu::UpdateMenusForContext(bars, bill, true);
    EXPECT_FALSE(bars.Repaint());
    EXPECT_EQ(bars.PaintCount(), painted + 1);
    // The repaint and the gate for tool events are separate: the gate is open again even though
    // nothing has been drawn yet.
    EXPECT_TRUE(ToolEventsEnabled);
    // Switching the toolbars on pays the one paint that is owed, however many tools have changed
    // since.
    GestionSSMenu::EnableToolBars(bars, true);
    EXPECT_EQ(bars.PaintCount(), painted + 2);

    // Here the update was asked to draw, but the running operation holds the repaint off. The flag
    // is global and is lowered at once, so that it reaches neither the paint below nor another
    // test.
    LongOperationRunning = true;
    Show('N');
    LongOperationRunning = false;
    EXPECT_FALSE(bars.Repaint());
    EXPECT_EQ(bars.PaintCount(), painted + 2);
    GestionSSMenu::EnableToolBars(bars, true);
    EXPECT_EQ(bars.PaintCount(), painted + 3);
}

TEST_F(ToolStateEngine, ClipboardCaptionsMarkersAndChecks) {
    for (char view : std::string("XATBMNE")) {
        Show(view);
        // M works on whole lines, so its captions say so. Going on to N and E afterwards shows
        // that the plain captions come back.
        const bool lines = view == 'M';
        EXPECT_EQ(T("ID_Cut").Name(), lines ? QStringLiteral("Couper ligne(s)") : QStringLiteral("Couper"))
            << view;
        EXPECT_EQ(T("ID_Paste").Name(),
                  lines ? QStringLiteral("Co&ller ligne(s)") : QStringLiteral("Co&ller"))
            << view;
        EXPECT_EQ(T("ID_Copy").Name(), lines ? QStringLiteral("&Copier ligne(s)") : QStringLiteral("&Copier"))
            << view;
    }
    // Held by reference, so it shows the band's present state after each update.
    const ui::Band& markers = bars.Bands(QStringLiteral("Marqueurs"));
    for (char view : std::string("XATBMNE")) {
        T("ID_MarquageauStabilo").SetState(1);
        Show(view);
        // The markers need both a view that can be marked and the highlighter pressed; the second
        // half of the loop releases it and expects the band gone in all the views.
        const bool shown = view == 'A' || view == 'B' || view == 'M';
        EXPECT_EQ(markers.Visible(), shown) << view;
        T("ID_MarquageauStabilo").SetState(0);
        Show(view);
        EXPECT_FALSE(markers.Visible()) << view;
    }
    ToolContext c;
    c.billGridLines = true;
    c.displayFullBord = true;
    c.rowsGrouped = true;
    Show('B', c);
    EXPECT_EQ(T("ID_Afficherlagrille").State(), 1);
    // The name is the same whether the grid is on or off: the pressed state alone tells them
    // apart.
    EXPECT_EQ(T("ID_Afficherlagrille").Name(), QStringLiteral("Affiche"));
    Show('M', c);
    EXPECT_EQ(T("ID_PremiereLigne").State(), 1);
    EXPECT_EQ(T("ID_Masquerledétaildesgroupes").State(), 1);
    Show('A');
    // A gets a default context, so the state that B left pressed is released again.
    EXPECT_EQ(T("ID_Afficherlagrille").State(), 0);
    EXPECT_EQ(T("ID_Afficherlagrille").Name(), QStringLiteral("Affiche"));
}

TEST_F(ToolStateEngine, NoSetupShowsAToolTheUserHid) {
    // As the start-up leaves them.
    for (const char* id : {"ID_Glossaire", "ID_SommePR", "ID_Libérerlesvolets", "ID_Ajustementautomatique"}) {
        // The tag is the mark that counts. A tool that is merely invisible would be shown again by
        // the next view that has a rule for it.
        T(id).SetTagVariant(1);
        T(id).SetVisible(false);
    }
    ToolContext c;
    // These flags would each show one of the hidden tools: frozen columns in M or frozen rows in B
    // the unfreeze tool, heights by hand the automatic adjustment. ID_SommePR would show by the
    // default mode 0.
    c.buildUpFrozenCols = 1;
    c.setRowManual = true;
    c.billFrozenRows = 1;
    // M comes first and last, so that returning to a view is tried as well as entering it.
    for (char view : std::string("MBAM")) {
        Show(view, c);
        for (const char* id :
             {"ID_Glossaire", "ID_SommePR", "ID_Libérerlesvolets", "ID_Ajustementautomatique"})
            EXPECT_FALSE(Visible(id)) << view << ' ' << id;
    }
    // The counter-check: a sum without the mark still follows its rule and shows.
    EXPECT_TRUE(Visible("ID_SommePV"));
}

TEST_F(ToolStateEngine, TheWindowListIsKeyedBySlotAndTellsSameNamesApart) {
    // The caption is made from the path: folder and extension are dropped, each word gets a
    // capital and small letters after it, and four blanks go in front.
    GestionSSMenu::AddWindowListItem(bars, QStringLiteral("c:\\devis\\mon DEVIS test.dvz"), 0);
    ui::Tool& menu = T("ID_Ecran");
    // The id is "ID_0" followed by the slot number as it is: slot 0 gives ID_00 and slot 12 gives
    // ID_012.
    ASSERT_TRUE(bars.FindExact(QStringLiteral("ID_00")));
    EXPECT_EQ(T("ID_00").Name(), QStringLiteral("    Mon Devis Test"));
    EXPECT_EQ(T("ID_00").Group(), QStringLiteral("WindowList"));
    EXPECT_EQ(T("ID_00").State(), 1);
    // The separator comes with the first entry, between the design entries and the list.
    ASSERT_EQ(menu.EntryCount(), 13);
    // The eleven design entries take places 0 to 10, the separator 11 and the first window 12,
    // which makes the 13.
    EXPECT_TRUE(menu.Entries()[11].IsSeparator());
    EXPECT_EQ(menu.Entries()[12].tool, &T("ID_00"));

    // A.DEV and a.dvz both come out as "A", since names are compared without extension or case.
    // Both entries then carry their folder, so the older one is renamed when the second arrives.
    GestionSSMenu::AddWindowListItem(bars, QStringLiteral("C:\\Autre\\A.DEV"), 12);
    GestionSSMenu::AddWindowListItem(bars, QStringLiteral("C:\\Devis\\a.dvz"), 3);
    EXPECT_EQ(T("ID_012").Name(), QStringLiteral("    A (C:\\Autre)"));
    EXPECT_EQ(T("ID_03").Name(), QStringLiteral("    A (C:\\Devis)"));
    // The entry added last is the pressed one, and the others of its group are released.
    EXPECT_EQ(T("ID_03").State(), 1);
    EXPECT_EQ(T("ID_012").State(), 0);

    // The removal takes no slot as an argument: it reads CurrentQuotationSlot, which must be set
    // before the call.
    CurrentQuotationSlot = 12;
    GestionSSMenu::RemoveWindowListItem(bars);
    EXPECT_FALSE(bars.Exists(QStringLiteral("ID_012")));
    // With its namesake gone the remaining entry drops its folder, so a removal renames too.
    EXPECT_EQ(T("ID_03").Name(), QStringLiteral("    A"));
    for (int16_t slot : {0, 3}) {
        CurrentQuotationSlot = slot;
        GestionSSMenu::RemoveWindowListItem(bars);
    }
    // The slot is a global, so it is put back for what follows.
    CurrentQuotationSlot = 0;
    // The separator stays, and a new entry brings no second one.
    ASSERT_EQ(menu.EntryCount(), 12);
    EXPECT_TRUE(menu.Entries()[11].IsSeparator());
    GestionSSMenu::AddWindowListItem(bars, QStringLiteral("C:\\Devis\\B.dev"), 0);
    EXPECT_EQ(menu.EntryCount(), 13);
    EXPECT_EQ(menu.Entries()[12].tool, &T("ID_00"));
}

TEST(ToolStateIds, EveryIdTheDispatcherTheEngineAndTheTablesNameIsInTheDesign) {
    ui::ToolRegistry reg;
    MainToolSet::Build(reg);
    // The dispatcher's ids must match in their exact spelling; those of the engine and the tables
    // below are found without regard to case.
    for (const QString& id : Commands::Table::Instance().Ids())
        EXPECT_NE(reg.FindExact(id), nullptr) << id.toStdString();
    for (const QString& id : GestionSSMenu::NamedToolIds())
        EXPECT_NE(reg.Find(id), nullptr) << id.toStdString();
    for (const GestionSSMenu::ToolStateRow& row : GestionSSMenu::ToolStateRows()) {
        EXPECT_NE(reg.Find(QString::fromUtf8(row.id)), nullptr) << row.id;
        // A cell is two letters: the first is a rule for showing the tool, the second one for
        // enabling it, and a dash is accepted in either place.
        for (const char* cell : row.cells) {
            EXPECT_NE(std::string("VH-FGSR").find(cell[0]), std::string::npos) << row.id << ' ' << cell;
            EXPECT_NE(std::string("EDWCLQPKNR-").find(cell[1]), std::string::npos) << row.id << ' ' << cell;
            // The zero in third place fixes the length at two. A one-letter cell already fails the
            // check before, because the closing zero is not among the accepted letters.
            EXPECT_EQ(cell[2], '\0') << row.id;
        }
    }
}

// --- The engine on the real main window and its quotations.

class ToolStateWindow : public testsupport::DispatchFixture {
protected:
    // The lists are filled after the base set-up, because the tools belong to the window that it
    // makes.
    void SetUp() override {
        DispatchFixture::SetUp();
        // The combo lists of the start-up.
        Tool(QStringLiteral("ID_Mode"))
            .SetList({QStringLiteral("Environnement seul"), QStringLiteral("Environnement + Coefficients"),
                      QStringLiteral("Coefficients seuls")});
        Tool(QStringLiteral("ID_KeyOne")).SetList({"0", "1", "2", "3", "4", "5", "6"});
        Tool(QStringLiteral("ID_KeyTwo")).SetList({"0", "1", "2", "3", "4", "5", "6", "7"});
        Tool(QStringLiteral("ID_GroupedStatus")).SetList({"a", "b", "c"});
        Tool(QStringLiteral("ID_SelectTheTree")).SetList({QStringLiteral("Devis complet")});
    }
    // Goes through the window's own method, so unlike Show it also covers the reading of the
    // context from the quotation and the writing back of corrections.
    void Rebuild() { main_->UpdateMenusForContext(false); }
};

TEST_F(ToolStateWindow, TheRebuildReadsTheWindowAndCorrectsItsNomenclatureKeys) {
    Poste* w = OpenIn(QStringLiteral("N"));
    ASSERT_TRUE(w);
    // One key above its range of 0 to 6 and one below zero: both must come back as 0 in the
    // quotation itself and not just in the combos.
    w->TheKeyOne = 9;
    w->TheKeyTwo = -1;
    w->NomRowMode = true;
    // Grouping 1 contradicts the row mode set above it, so the rebuild clears it.
    w->NomGroupTheRows = 1;
    Rebuild();
    EXPECT_EQ(w->TheKeyOne, 0);
    EXPECT_EQ(w->TheKeyTwo, 0);
    EXPECT_EQ(w->NomGroupTheRows, 0);
    EXPECT_EQ(Tool(QStringLiteral("ID_KeyOne")).ListIndex(), 0);
    EXPECT_EQ(Tool(QStringLiteral("ID_Modeligne")).State(), 1);
    EXPECT_FALSE(Tool(QStringLiteral("ID_Nomenclatures")).Enabled());

    // Writing the letter is enough to change the view for the next rebuild; the quotation is not
    // opened again.
    w->TheWhereAmIStringValue = QStringLiteral("B");
    w->PVMode = 2;
    w->CoeffsAreAutoSet = true;
    w->State().MyFileIsReadOnly = true;
    Rebuild();
    // The text is that of the selected entry, so this checks the index 2 and the renamed third
    // entry together.
    EXPECT_EQ(Tool(QStringLiteral("ID_Mode")).Text(), QStringLiteral("Coefficients calculés"));
    EXPECT_FALSE(Tool(QStringLiteral("ID_SommePRPV")).Visible());
    EXPECT_FALSE(Tool(QStringLiteral("ID_Save")).Enabled());
    EXPECT_TRUE(ToolEventsEnabled);
}

TEST_F(ToolStateWindow, TheWindowListHoldsEveryOpenQuotationByItsPath) {
    Poste* first = NewQuotation(QStringLiteral("Rue.dev"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(NewQuotation(QStringLiteral("Parc des sports.dev")));
    // The list follows the slots' paths, not what the windows' captions happen to show.
    first->SetCaptionText(QStringLiteral("Devis"));
    main_->RefreshMenus();
    EXPECT_EQ(Tool(QStringLiteral("ID_00")).Name(), QStringLiteral("    Rue"));
    EXPECT_EQ(Tool(QStringLiteral("ID_01")).Name(), QStringLiteral("    Parc Des Sports"));
    const QStringList captions = Tool(QStringLiteral("ID_Ecran")).EntryCaptions();
    // The windows stand at the end of the menu in the order of their slots, so the last two
    // captions are compared.
    EXPECT_EQ(captions.mid(captions.size() - 2),
              (QStringList{QStringLiteral("    Rue"), QStringLiteral("    Parc Des Sports")}));
    // The id is derived from the current slot, so the check holds whichever of the two quotations
    // is active.
    EXPECT_EQ(Tool(GestionSSMenu::WindowListId(CurrentQuotationSlot)).State(), 1);
}

TEST_F(ToolStateWindow, TheUsersHiddenToolsStayHiddenThroughTheViews) {
    const auto write = [](int n, const QString& id) {
        winsys::WritePrivateProfileString(QStringLiteral("NoVisibleMenu"),
                                          QStringLiteral("NoVisibleItem%1").arg(n), id,
                                          QStringLiteral("ZXV.INI"));
    };
    write(1, QStringLiteral("ID_Glossaire"));
    // The empty second key ends the list: ID_Annuler and the unknown id after it are never
    // reached, so ID_Annuler stays visible.
    write(2, QString());
    write(3, QStringLiteral("ID_Annuler"));
    write(4, QStringLiteral("ID_Inconnu"));
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    // The refresh reads the preference file and hides the tool; the rebuild after it applies the
    // view's rules and must not show it again.
    main_->RefreshMenus();
    Rebuild();
    EXPECT_FALSE(Tool(QStringLiteral("ID_Glossaire")).Visible());
    EXPECT_TRUE(Tool(QStringLiteral("ID_Annuler")).Visible());
    // The preference file outlives the test, so the keys still holding a name are cleared; key 2
    // is empty already.
    write(1, QString());
    write(3, QString());
    write(4, QString());
}

// The menus draw the recent files and the hidden tools from the preference file, and what they drew
// serves while the file stays as it was: each change below is made to a file that has settled (so
// that what the refresh before it drew may be kept), and must show at the next refresh, made once
// the file has settled again.
TEST_F(ToolStateWindow, EachRefreshShowsThePreferenceFileAsItIsThen) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    // The system calls below need the file's native path as bytes, not the program's own form of
    // it.
    const QByteArray ini = QFile::encodeName(fs::ToNative(winsys::WindowsFolder() + QStringLiteral("ZXV.INI")));
    const auto write = [](const char* section, const char* key, const QString& value) {
        ASSERT_TRUE(winsys::WritePrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                      value, QStringLiteral("ZXV.INI")));
    };
    // The file's times put an hour back, and long enough ago that they would show a change.
    const auto settle = [&] {
        // Taken from the system's real clock: file times follow that one and not the manual clock
        // of the fixture.
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, ini.constData(), times, 0), 0);
        // utimensat moves the access and modification times back, but the system sets the change
        // time to the present and a program cannot choose it. The wait lets that time grow old
        // too.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    // Another program's write: a new file put in the place of the old one, with its times.
    const auto replace = [&](const QByteArray& bytes) {
        // In the same folder as the old file, so that the rename puts it in place in one step.
        const QByteArray other = ini + ".NEW";
        QFile file(QFile::decodeName(other));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        struct stat old {};
        ASSERT_EQ(::stat(ini.constData(), &old), 0);
        // Copying both times makes the new file look as old as the one it replaces, so its
        // modification time alone cannot reveal the change.
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, other.constData(), times, 0), 0);
        ASSERT_EQ(::rename(other.constData(), ini.constData()), 0);
    };
    write("Zexora", "RecentFile1", QStringLiteral("C:\\DEVIS\\Un.dvz"));
    struct Case {
        const char* change;
        // Makes the change between the two refreshes; the first case makes none and shows that a
        // kept drawing is still right.
        std::function<void()> make;
        const char* firstRecent; // "" when the entry is hidden
        bool glossaryShown;
    };
    // The cases build on one another in one file: Un becomes Deux, the replacement leaves Autre as
    // the file's one entry, and the removal then hides it. The last case therefore still expects
    // no recent file.
    const Case cases[] = {
        {"nothing", [] {}, "&1 C:\\DEVIS\\Un.dvz", true},
        {"a recent file written", [&] { write("Zexora", "RecentFile1", QStringLiteral("C:\\DEVIS\\Deux.dvz")); },
         "&1 C:\\DEVIS\\Deux.dvz", true},
        {"the file replaced by another program",
         [&] { replace("[Zexora]\r\nRecentFile1=C:\\Autre.dvz\r\n"); }, "&1 C:\\Autre.dvz", true},
        {"the recent file removed", [&] { write("Zexora", "RecentFile1", QString()); }, "", true},
        // Last: a tool the user hid stays hidden for the session.
        {"a tool hidden by the user", [&] { write("NoVisibleMenu", "NoVisibleItem1", QStringLiteral("ID_Glossaire")); },
         "", false},
    };
    for (const Case& c : cases) {
        settle();
        // Draws from the settled file, so that this drawing may be kept. Without it the second
        // refresh would have nothing outdated to fall for.
        main_->RefreshMenus();
        c.make();
        // Settled again: only what the file holds now may tell the refresh that it changed.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        main_->RefreshMenus();
        // The rebuild applies the view's rules on top of the refresh, so the visibility read below
        // is the one the user ends up with.
        Rebuild();
        const ui::Tool& first = Tool(QStringLiteral("ID_RecentFile1"));
        // A hidden entry may keep its old caption, so it is counted as empty instead of being
        // compared by name.
        EXPECT_EQ(first.Visible() ? first.Name() : QString(), QString::fromLatin1(c.firstRecent)) << c.change;
        EXPECT_EQ(Tool(QStringLiteral("ID_Glossaire")).Visible(), c.glossaryShown) << c.change;
    }
}

TEST_F(ToolStateWindow, AWindowStillLoadingMakesTheRebuildWaitAndAClickMeanwhileIsDropped) {
    Poste* w = OpenIn(QStringLiteral("B"));
    ASSERT_TRUE(w);
    RecordFileCommands();
    // An empty view letter stands for a window that is still loading: the rebuild waits for a
    // letter to appear.
    w->TheWhereAmIStringValue.clear();
    bool clicked = false;
    // A zero timer fires when events are next handled, which happens inside the rebuild's wait.
    // The click thus arrives in the middle of the rebuild without a second thread.
    QTimer::singleShot(0, main_, [&] { clicked = Bars().UserClick(QStringLiteral("ID_Open...")); });
    basic::TestClock* clock = basic::TestClock::Active();
    const int64_t before = clock->MonotonicMs();
    Rebuild();
    // The wait is measured on the manual clock, which it moves forward itself: at least 2000 ms
    // must pass before the rebuild goes on without a letter.
    EXPECT_GE(clock->MonotonicMs() - before, 2000);
    // The click reached the control but not the dispatcher.
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(fileCommands_.isEmpty()) << fileCommands_.join(',').toStdString();
    // The tools of the tasks view.
    EXPECT_FALSE(Tool(QStringLiteral("ID_Gestionnairedeposte")).Enabled());
    // This switch on and the one before it off is the pattern of A, the view taken when no letter
    // has come.
    EXPECT_TRUE(Tool(QStringLiteral("ID_Bordereau")).Enabled());
    // Once the rebuild is over, clicks are served again.
    w->TheWhereAmIStringValue = QStringLiteral("A");
    // The same click as before now reaches the dispatcher, so it was the rebuild that held it back
    // and not the state of the tool.
    ASSERT_TRUE(Bars().UserClick(QStringLiteral("ID_Open...")));
    EXPECT_FALSE(fileCommands_.isEmpty());
}

} // namespace
