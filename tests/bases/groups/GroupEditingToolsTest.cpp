// The commands of the group window's toolbar on the content sheet and around it: which sheet tools
// each context enables, as the real toolbar shows them; the undo point of a tool and its restoring
// by "Annuler"; styles and alignments; the refusals on whole rows and columns; the removal of an
// article line; the tree tool with and without a tree table.
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowState.h"
#include "platform/ui/sheetcontrol/dialogs/ColorButton.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"
#include "tests/bases/groups/GroupWindowFixture.h"

namespace {

using testsupport::GroupRow;
using testsupport::GroupWindowTest;
using testsupport::MessageShown;
using testsupport::NoMessageShown;
using ui::TestScript;
const QString CrLf = QStringLiteral("\r\n");

// The tests drive the toolbar in two ways: ClickTool goes through the real tool, while
// RunSheetTool calls the content sheet's command directly. The second is needed for tools such as
// ID_Bold, which the toolbar disables on the simple groups used here.
class GroupEditingToolsTest : public GroupWindowTest {
protected:
    // Baignoire (1001) with three lines, Douche (1002) with one.
    ListGroupMatrix* OpenChantier(bool edit, bool tree = true) {
        QFile::remove(fs::ToNative(Path(3, QStringLiteral("Chantier.GRP"))));
        path_ = MakeGroups(3, QStringLiteral("Chantier.GRP"),
                           {{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001},
                            {QStringLiteral("Douche"), QStringLiteral("DO1"), 1002}});
        AddLines(path_, 1001,
                 {{2, QStringLiteral("Baignoire acrylique"), QStringLiteral("BA-170")},
                  {1, QStringLiteral("Vidage"), QStringLiteral("VI-1")},
                  {4, QStringLiteral("Robinet"), QStringLiteral("RO-2")}});
        AddLines(path_, 1002, {{1, QStringLiteral("Receveur"), QStringLiteral("RE-80")}});
        // The tree table is taken out after the base is made and before the window opens, through
        // a connection closed again at once, so the window finds a base that never had a tree.
        if (!tree) {
            const db::DatabasePtr d = TheWorkspace->OpenDatabase(path_);
            d->TableDefs().Delete(QStringLiteral("TreeGroupsTable"));
            d->Close();
        }
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        EXPECT_NE(w, nullptr) << testsupport::ScriptLog();
        if (w && edit)
            ClickTool(*w, "ID_EditMode");
        // The quarter of a second lets the first group reach the content sheet, so the tests can
        // work on its cells straight away.
        if (w)
            Pass(250);
        TestScript::ClearLog();
        return w;
    }
    // Reads sheet 1, so it suits simple groups only. A group emptied of its lines still has one
    // blank row, and gives a list of one empty text rather than an empty list.
    static QStringList Descriptions(ListGroupMatrix& w) {
        QStringList out;
        for (int r = 1; r <= Content(w).MaxRow(1); ++r)
            out << Content(w).TextSRC(1, r, 2);
        return out;
    }
    QString path_;
};

TEST_F(GroupEditingToolsTest, TheSheetToolsFollowTheGroupKindTheSheetAndWhatIsShown) {
    using Context = GroupWindowContent::SheetToolContext;
    struct Case {
        const char* what;
        Context context;
        bool cut, copy, bold, killArticles, writeVar;
    };
    // The first value of a context is the mode, 1 being edit mode, and the second tells a
    // calculation group. Going by the cases, the third is true on the quantities sheet, the fourth
    // is false on a tree branch and the fifth is true for an empty base.
    const Case cases[] = {
        {"quantities of a calculation group", {1, true, true, true, false}, true, true, true, false, true},
        {"the same outside edit mode", {0, true, true, true, false}, true, true, true, false, true},
        {"articles of a calculation group", {1, true, false, true, false}, false, true, false, true, false},
        {"a simple group", {1, false, false, true, false}, false, true, false, true, false},
        {"a tree branch", {1, true, true, false, false}, false, false, false, false, false},
        {"an empty base", {1, false, false, true, true}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The states are worked out from the context alone, without a window. Reading them with
        // at() makes a tool absent from the map an error instead of a silent false.
        const std::map<QString, bool> s = GroupWindowContent::SheetToolStates(c.context);
        // Cutting and erasing share one expected value, as do copying and printing: each pair must
        // be enabled or disabled together.
        EXPECT_EQ(s.at(QStringLiteral("ID_Couper")), c.cut);
        EXPECT_EQ(s.at(QStringLiteral("ID_Erase")), c.cut);
        EXPECT_EQ(s.at(QStringLiteral("ID_Copier")), c.copy);
        EXPECT_EQ(s.at(QStringLiteral("ID_Print")), c.copy);
        EXPECT_EQ(s.at(QStringLiteral("ID_Bold")), c.bold);
        EXPECT_EQ(s.at(QStringLiteral("ID_KillArticles")), c.killArticles);
        EXPECT_EQ(s.at(QStringLiteral("ID_WriteVar")), c.writeVar);
        // This tool depends on the group kind and the mode alone. The tree branch case, with
        // calculation true and mode 1, expects it enabled although the other tools checked here
        // are off.
        EXPECT_EQ(s.at(QStringLiteral("ID_CalcEditor")), c.context.calculation && c.context.mode == 1);
    }
    // The real toolbar of a simple group in edit mode.
    ListGroupMatrix* w = OpenChantier(true);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(GroupTool(*w, "ID_Copier").Enabled());
    EXPECT_TRUE(GroupTool(*w, "ID_KillArticles").Enabled());
    EXPECT_FALSE(GroupTool(*w, "ID_Couper").Enabled());
    EXPECT_FALSE(GroupTool(*w, "ID_Bold").Enabled());
    // Nothing has been done to the sheet yet, so there is no undo point to go back to.
    EXPECT_FALSE(GroupTool(*w, "ID_Cancel").Enabled());
}

TEST_F(GroupEditingToolsTest, AToolRecordsItsUndoPointAndCancelRestoresIt) {
    ListGroupMatrix* w = OpenChantier(true);
    ASSERT_NE(w, nullptr);
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    sheet.SetSelection(2, 2, 2, 2);
    // Wrapping, vertical position 1 and orientation 90 are set first, so the test can see that
    // aligning to the right changes the horizontal value only.
    Content(*w).Formats().SetAlignment(-1, 1, 1, 90);
    ClickTool(*w, "ID_Copier");
    // Copying changes no cell, yet it records an undo point of its own and puts its name in the
    // caption.
    EXPECT_EQ(GroupTool(*w, "ID_Cancel").Name(), QStringLiteral("&Annuler Copier"));
    EXPECT_TRUE(GroupTool(*w, "ID_Cancel").Enabled());
    // A style through the content sheet's own tool: the engine's state, the undo point, the caption.
    w->Content().RunSheetTool(QStringLiteral("ID_AlignRight"));
    const sheet::Alignment a = Content(*w).Formats().FormatSRC(1, 2, 2).alignment;
    EXPECT_EQ(a.horizontal, 4);
    EXPECT_TRUE(a.wrap);
    EXPECT_EQ(a.vertical, 1);
    EXPECT_EQ(a.orientation, 90);
    // The new undo point takes the place of the copy's. Only one is kept, which is why a single
    // "Annuler" below leaves the tool disabled.
    EXPECT_EQ(GroupTool(*w, "ID_Cancel").Name(), QStringLiteral("&Annuler Aligner à droite"));

    ClickTool(*w, "ID_Cancel");
    EXPECT_NE(Content(*w).Formats().FormatSRC(1, 2, 2).alignment.horizontal, 4);
    EXPECT_EQ(GroupTool(*w, "ID_Cancel").Name(), QStringLiteral("&Annuler"));
    EXPECT_FALSE(GroupTool(*w, "ID_Cancel").Enabled());

    // A new display clears it.
    w->Content().RunSheetTool(QStringLiteral("ID_Center"));
    EXPECT_TRUE(GroupTool(*w, "ID_Cancel").Enabled());
    // Showing Douche replaces the cells that the undo point described, so "Annuler" must be
    // disabled again after the display delay.
    SelectRow(*w, 2);
    Pass(250);
    EXPECT_EQ(GroupTool(*w, "ID_Cancel").Name(), QStringLiteral("&Annuler"));
    EXPECT_FALSE(GroupTool(*w, "ID_Cancel").Enabled());
}

// Bold, a fill and borders on a range each keep only the look of the range for their undo point;
// "Annuler" gives the sheet back as it was, cell for cell, with the lines untouched.
TEST_F(GroupEditingToolsTest, BoldFillAndBorderOnARangeAreUndoneToTheSheetAsItWas) {
    ListGroupMatrix* w = OpenChantier(true);
    ASSERT_NE(w, nullptr);
    // A picture of the sheet as text: the height of each row, then the entry, bold, fill and
    // borders of each cell. Two pictures are equal only if these agree throughout, which is how
    // the undo is judged.
    const auto look = [w] {
        const sheet::Workbook& book = Content(*w);
        QStringList cells;
        // The area, 5 rows by 10 columns, is wider than the selection from B2 to D4, so a trace
        // left on the neighbouring cells would be seen too.
        for (int r = 1; r <= 5; ++r) {
            cells << QString::number(book.Layout().RowHeight(r, 1));
            for (int c = 1; c <= 10; ++c) {
                // The top and left border styles are packed into one number: top 2 and left 1
                // would give 21.
                const sheet::CellFormat& f = book.Formats().FormatSRC(1, r, c);
                cells << QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(book.EntrySRC(1, r, c))
                             .arg(f.font.bold)
                             .arg(f.fill.pattern)
                             .arg(book.Formats().Resolve(f.fill.foreground))
                             .arg(f.borders[sheet::kTop].style * 10 + f.borders[sheet::kLeft].style);
            }
        }
        return cells;
    };
    struct Case {
        const char* tool;
        const char* label;
        // Runs before the tool. For bold it presses the button, whose state the command uses; for
        // the others it queues what the user will do in the dialog, which opens only once the tool
        // runs.
        std::function<void()> answer;
        std::function<bool(const sheet::Workbook&)> applied;
    };
    const Case cases[] = {
        {"ID_Bold", "&Annuler Gras", [w] { GroupTool(*w, "ID_Bold").SetState(1); },
         [](const sheet::Workbook& b) { return b.Formats().FormatSRC(1, 3, 4).font.bold; }},
        {"ID_Filling", "&Annuler Remplissage",
         [] {
             TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& d) {
                 d.Pattern->Foreground->SetValue(0xC0C0FF);
                 d.OkButton->click();
             });
         },
         [](const sheet::Workbook& b) {
             return b.Formats().Resolve(b.Formats().FormatSRC(1, 2, 3).fill.foreground) == 0xC0C0FF;
         }},
        {"ID_Border", "&Annuler Format bordure",
         [] {
             TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& d) {
                 // Entry 3 of the outline list gives border style 2, checked on the top edge of
                 // B2, the first corner of the selection.
                 d.Border->Outline->setCurrentIndex(3);
                 d.OkButton->click();
             });
         },
         [](const sheet::Workbook& b) {
             return b.Formats().FormatSRC(1, 2, 2).borders[sheet::kTop].style == 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // The same range is selected again for each case, and the picture is taken before the tool
        // runs, so each undo is compared with its own starting point.
        w->F1BookGROUP[1]->SetSelection(2, 2, 4, 4);
        const QStringList before = look();
        c.answer();
        w->Content().RunSheetTool(QString::fromLatin1(c.tool));
        EXPECT_TRUE(c.applied(Content(*w)));
        // This shows that the picture does notice the change. Without it, the equality after
        // "Annuler" could hold for a tool that did nothing.
        EXPECT_NE(look(), before);
        EXPECT_EQ(GroupTool(*w, "ID_Cancel").Name(), QString::fromUtf8(c.label));
        ClickTool(*w, "ID_Cancel");
        EXPECT_EQ(look(), before);
        EXPECT_EQ(Descriptions(*w), (QStringList{QStringLiteral("Baignoire acrylique"),
                                                 QStringLiteral("Vidage"), QStringLiteral("Robinet")}));
        EXPECT_FALSE(GroupTool(*w, "ID_Cancel").Enabled());
    }
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
}

TEST_F(GroupEditingToolsTest, RowHeightAndColumnWidthAreRefusedOnWholeColumnsAndRows) {
    ListGroupMatrix* w = OpenChantier(true);
    ASSERT_NE(w, nullptr);
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    const QString refused = QStringLiteral("Affectation impossible à la sélection !");
    struct Case {
        const char* tool;
        sheet::Range selection;
    };
    // The first range runs from row 1 to the last row, which makes columns 2 and 3 whole, and a
    // row height is refused there. The second takes rows 2 and 3 from the first column to the
    // last, where a column width is refused.
    const Case cases[] = {{"ID_Hauteurdeligne...", {1, 2, sheet::kMaxRows, 3}},
                          {"ID_Largeurdescolonnes...", {2, 1, 3, sheet::kMaxCols}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // Both cases show the same text, so the log is emptied to keep the first message from
        // satisfying the second check.
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        sheet.SetSelection(c.selection.row1, c.selection.col1, c.selection.row2, c.selection.col2);
        w->Content().RunSheetTool(QString::fromLatin1(c.tool));
        EXPECT_TRUE(MessageShown(refused)) << testsupport::ScriptLog();
        EXPECT_FALSE(GroupTool(*w, "ID_Cancel").Enabled()) << "no undo point";
    }
}

TEST_F(GroupEditingToolsTest, AnArticleLineIsRemovedAloneFromTheGroupShown) {
    ListGroupMatrix* w = OpenChantier(true);
    ASSERT_NE(w, nullptr);
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    ASSERT_EQ(Descriptions(*w),
              (QStringList{QStringLiteral("Baignoire acrylique"), QStringLiteral("Vidage"), QStringLiteral("Robinet")}));
    const QString tooMany = QStringLiteral("Sélectionnez un article et un seul pour exécuter cette fonction SVP !");
    TestScript::Answer(ui::vbOK);
    // Two rows are selected, so the tool must refuse and leave the three lines in place.
    sheet.SetSelection(1, 2, 2, 2);
    ClickTool(*w, "ID_KillArticles");
    EXPECT_TRUE(MessageShown(tooMany)) << testsupport::ScriptLog();
    EXPECT_EQ(TitleOf(tooMany), QStringLiteral("Sélection trop grande"));
    EXPECT_EQ(Content(*w).MaxRow(1), 3);

    sheet.SetSelection(2, 2, 2, 2);
    ClickTool(*w, "ID_KillArticles");
    EXPECT_EQ(Descriptions(*w), (QStringList{QStringLiteral("Baignoire acrylique"), QStringLiteral("Robinet")}));
    // The last line: the cursor follows it up.
    sheet.SetSelection(2, 2, 2, 2);
    ClickTool(*w, "ID_KillArticles");
    EXPECT_EQ(Descriptions(*w), QStringList{QStringLiteral("Baignoire acrylique")});
    // Two lines were left and the second is gone, so row 2 no longer exists and the cursor must
    // stand on row 1.
    EXPECT_EQ(sheet.Row(), 1);
    sheet.SetSelection(1, 2, 1, 2);
    ClickTool(*w, "ID_KillArticles");
    // The sheet never falls below one row: with the last article removed, a blank one stays.
    EXPECT_EQ(Content(*w).MaxRow(1), 1);
    EXPECT_EQ(Content(*w).TextSRC(1, 1, 2), QString());
    // Leaving the group writes what is left.
    ClickTool(*w, "ID_Large");
    // The blank row that stayed on the sheet is not saved as a line, so the group ends with none.
    // The file is read by its path, not through the window.
    EXPECT_TRUE(LinesOf(path_, 1001).isEmpty()) << LinesOf(path_, 1001).join(QLatin1Char(';')).toStdString();
    // Saving Baignoire must touch its own lines only; Douche still has its one line.
    EXPECT_EQ(LinesOf(path_, 1002).size(), 1);
}

TEST_F(GroupEditingToolsTest, TheTreeToolOffersATreeOnlyInEditMode) {
    const QString noTree = QStringLiteral("Cette base ne comporte pas encore de structure arborescente. Pour en créer "
                                          "une, vous devez au préalable passer en mode 'Edition' !");
    const QString create = QStringLiteral("Cette base ne comporte pas encore de structure arborescente.") + CrLf + CrLf +
                           QStringLiteral("Désirez vous en créer une ?");
    ListGroupMatrix* w = OpenChantier(false, false);
    ASSERT_NE(w, nullptr);
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_Tree");
    EXPECT_TRUE(MessageShown(noTree)) << testsupport::ScriptLog();
    EXPECT_EQ(TitleOf(noTree), QStringLiteral("Pas d'arborescence"));
    // After the refusal the list is still sorted by name and the button is up again, although the
    // click was on a tool that stays pressed when it succeeds.
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByName);
    EXPECT_EQ(GroupTool(*w, "ID_Tree").State(), 0);

    ClickTool(*w, "ID_EditMode");
    Pass(250);
    TestScript::ClearLog();
    // Answering No must leave the base as it was: no tree table is made and the button comes up
    // again.
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, "ID_Tree");
    EXPECT_TRUE(MessageShown(create)) << testsupport::ScriptLog();
    EXPECT_EQ(TitleOf(create), QStringLiteral("Créer une arborescence ?"));
    EXPECT_FALSE(w->State().HasTreeTable());
    EXPECT_EQ(GroupTool(*w, "ID_Tree").State(), 0);

    // With Yes, one click both creates the table and switches the list to the tree.
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, "ID_Tree");
    EXPECT_TRUE(w->State().HasTreeTable());
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    EXPECT_EQ(GroupTool(*w, "ID_Tree").State(), 1);
    // And back to the list.
    ClickTool(*w, "ID_Tree");
    // The tool works as a switch: now that the table exists, a second click returns to the sort by
    // name. No answer is queued for it, as there is nothing left to ask.
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByName);
    EXPECT_EQ(GroupTool(*w, "ID_Tree").State(), 0);
}

TEST_F(GroupEditingToolsTest, NoActionRunsOnAWindowWhoseBaseCannotBeReopened) {
    // Set before the window is opened, so that the wait below is long enough for the base to be
    // released.
    IdleDisconnectDelay = 30;
    ListGroupMatrix* w = OpenChantier(false);
    ASSERT_NE(w, nullptr);
    // A minute without action reduces the window, then lets go of the base; the file then goes.
    Pass(60000);
    // The file may only be removed once the window has let go of it, so the test stops here if it
    // has not.
    ASSERT_TRUE(w->State().Disconnected());
    ASSERT_TRUE(QFile::remove(fs::ToNative(path_)));
    // Queued for the message that comes when the click tries to open the missing file again.
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_Tree");
    Settle();
    // The failed reopening closes the window, so w must not be used after the click; the count of
    // windows is read instead.
    EXPECT_EQ(GroupWindowsInUse(), 0) << testsupport::ScriptLog();
    // The two messages of the tree tool, the refusal and the offer, both begin with these words.
    // Neither may appear, since the click has to end at the failed reopening.
    EXPECT_FALSE(testsupport::MessageShownStartingWith(QStringLiteral("Cette base ne comporte pas")));
}

TEST_F(GroupEditingToolsTest, TheWholeExportStaysHiddenAndSaysItIsNotReady) {
    ListGroupMatrix* w = OpenChantier(false);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(GroupTool(*w, "ID_WholeExport").Visible());
    // A hidden tool cannot be clicked; its command still answers.
    TestScript::Answer(ui::vbOK);
    // The toolbar's handler is called directly with the hidden tool, which gets past the
    // visibility that would stop a click.
    w->SSActiveToolBars1_ToolClick(GroupTool(*w, "ID_WholeExport"));
    EXPECT_TRUE(MessageShown(QStringLiteral("En cours de développement..."))) << testsupport::ScriptLog();
}

} // namespace
