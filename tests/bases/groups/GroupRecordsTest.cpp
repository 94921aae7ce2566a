// The group records of edit mode through the real window and its toolbar: a new group numbered
// after the base's highest number, its name opened for editing; names and references typed into
// the list, required and unique case aside; unit and price; the deletion of a group with its lines
// and where the cursor goes after it; the list's keys.
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowTree.h"
#include "platform/basic/Regional.h"
#include "tests/bases/groups/GroupWindowFixture.h"

#include <QApplication>
#include <QTest>

namespace {

using testsupport::GroupRow;
using testsupport::GroupWindowTest;
using testsupport::MessageShown;
using testsupport::NoMessageShown;
using ui::TestScript;
// Changes the groups of a base through the window's list, toolbar and keys, and compares what the
// list shows with what the base holds. Most tests start from OpenInEditMode, which makes a fresh
// base and empties the log, then find their row by name, act on it and read the groups back
// through the window's own connection. Answers are queued before the click or key that raises the
// message. A refused change must leave both the cell and the base as they were. Row numbers hold
// only until the next refill of the list, so they are looked up again.
const QString CrLf = QStringLiteral("\r\n");

// Brings together the steps of a user on the list: entering edit mode, finding a group, typing
// into a cell, pressing a key. In the list, column 1 is the mark, 2 the name, 3 the reference, 4
// the unit, 5 the price and 7 the counting formula.
class GroupRecordsTest : public GroupWindowTest {
protected:
    // Gives a window in edit mode on a new Chantier.GRP, with an empty log. It returns a value and
    // so cannot use the ASSERT macros; it returns null when the base does not open, and the caller
    // must test for that.
    ListGroupMatrix* OpenInEditMode(const std::vector<GroupRow>& groups) {
        QFile::remove(fs::ToNative(Path(3, QStringLiteral("Chantier.GRP"))));
        path_ = MakeGroups(3, QStringLiteral("Chantier.GRP"), groups);
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        EXPECT_NE(w, nullptr) << testsupport::ScriptLog();
        if (!w)
            return nullptr;
        ClickTool(*w, "ID_EditMode");
        EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit) << testsupport::ScriptLog();
        // Gives the window time for what it does after the click, so that the log is cleared once
        // that is over.
        Pass(250);
        TestScript::ClearLog();
        return w;
    }
    // The groups of the base the window holds: "number|name|reference|unit|price" by number.
    static QStringList Groups(ListGroupMatrix& w) {
        QStringList out;
        // Read through the base object that the window holds, not by opening the file a second
        // time, so the changes are seen while edit mode still has the base.
        w.State().GroupObject->ReadRows(
            QStringLiteral("SELECT MasterGroupIndex, GroupName, GroupReference, GroupUnit, GroupSellingPrice "
                           "FROM Groups ORDER BY MasterGroupIndex, GroupName"),
            {}, [&](const db::RowView& r) {
                out << QStringList{r.Text(0), r.Text(1), r.Text(2), r.Text(3), r.Text(4)}.join(QLatin1Char('|'));
            });
        return out;
    }
    // Rows start at 1, so 0 means that the name is not listed. The comparison is exact, capitals
    // included.
    static int RowOf(ListGroupMatrix& w, const QString& name) {
        for (int r = 1; r <= w.State().ListedGroupCount(); ++r)
            if (List(w).TextSRC(1, r, 2) == name)
                return r;
        return 0;
    }
    // The user types `text` into a cell of the list and confirms it.
    static void TypeInList(ListGroupMatrix& w, int row, int col, const QString& text) {
        ui::SheetControl& list = *w.F1BookGROUP[0];
        // The cell is selected, opened, filled and confirmed through the list's own editor, so
        // that the checks made for a typed value run. Writing into the workbook directly would
        // pass them by.
        list.SetSelection(row, col, row, col);
        list.Editing().StartCellEdit();
        ASSERT_TRUE(list.Editing().EditInProgress()) << row << "," << col;
        list.Editing().SetEditText(text);
        list.Editing().FinishCellEdit();
    }
    // The key goes to whichever control has the focus, so a test must give the focus to the list
    // first.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Path of the base made by OpenInEditMode, for the tests that read or add lines in the file
    // itself.
    QString path_;
};

TEST_F(GroupRecordsTest, ANewGroupIsNumberedAfterTheHighestNumberOfTheBase) {
    struct Case {
        const char* what;
        std::vector<int> numbers;
        int orphanLines; // a line numbered so without its group; 0 for none
        int expected;
    };
    // The new number is one above the highest, but at least 1000: after 40 comes 1000, not 41, and
    // after 1500 comes 1501. An empty base starts at 1001. Lines count as well as groups: with
    // group 1000 and a lost line under 2000, the new group gets 2001.
    const Case cases[] = {
        {"empty base", {}, 0, 1001},
        {"low numbers", {5, 12, 40}, 0, 1000},
        {"high numbers", {1000, 1500}, 0, 1501},
        {"an orphan line counts", {1000}, 2000, 2001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GroupRow> groups;
        for (int n : c.numbers)
            groups.push_back({QStringLiteral("Groupe %1").arg(n), QStringLiteral("R%1").arg(n), n});
        QFile::remove(fs::ToNative(Path(3, QStringLiteral("Chantier.GRP"))));
        const QString path = MakeGroups(3, QStringLiteral("Chantier.GRP"), groups);
        // Added before the window opens the base. Lines belong to a group by its number, so a new
        // group numbered 2000 would inherit this lost line.
        if (c.orphanLines)
            AddLines(path, c.orphanLines, {{1, QStringLiteral("Ligne perdue")}});
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        ASSERT_NE(w, nullptr);
        ClickTool(*w, "ID_EditMode");
        TestScript::ClearLog();
        ClickTool(*w, "ID_NewGroup");
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        // Kept for the second click below, which must leave exactly these groups.
        const QStringList stored = Groups(*w);
        // A new group has its provisional name, no reference, no unit and a price of 0.
        EXPECT_TRUE(stored.contains(QStringLiteral("%1|Nouveau groupe|||0").arg(c.expected))) << stored.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(stored.size(), int(c.numbers.size()) + 1);
        EXPECT_FALSE(w->State().EmptyDatabase);
        // The list holds it, its name opened for editing.
        const int row = RowOf(*w, QStringLiteral("Nouveau groupe"));
        // A row of 0 would mean that the group is in the base but not in the list; the checks on
        // the cursor would then make no sense.
        ASSERT_GT(row, 0);
        EXPECT_EQ(w->F1BookGROUP[0]->Row(), row);
        EXPECT_EQ(w->F1BookGROUP[0]->CurrentColumn(), 2);
        EXPECT_TRUE(w->F1BookGROUP[0]->Editing().EditInProgress());
        const int count = int(c.numbers.size()) + 1;
        // The caption must follow the creation: "1 groupe" in the base that was empty, "4 groupes"
        // after the three low numbers.
        EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (%1 %2)")
                                            .arg(count)
                                            .arg(count > 1 ? QStringLiteral("groupes") : QStringLiteral("groupe")));
        // A second click goes back to it and creates nothing.
        w->F1BookGROUP[0]->Editing().CancelCellEdit();
        ClickTool(*w, "ID_NewGroup");
        EXPECT_EQ(Groups(*w), stored);
        // Going back to the group also opens its name again, as the first click did.
        EXPECT_TRUE(w->F1BookGROUP[0]->Editing().EditInProgress());
        w->F1BookGROUP[0]->Editing().CancelCellEdit();
        // The window must let go of the base before the next case deletes the file and makes it
        // anew.
        CloseGroupWindows();
    }
}

TEST_F(GroupRecordsTest, TheHighestPossibleNumberRefusesANewGroup) {
    // 2147483647 is the largest signed 32-bit integer, so there is no next number. The command has
    // to say so and create nothing, rather than wrap round to a negative number.
    ListGroupMatrix* w = OpenInEditMode({{QStringLiteral("Dernier"), QStringLiteral("D1"), 2147483647}});
    ASSERT_NE(w, nullptr);
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_NewGroup");
    EXPECT_TRUE(MessageShown(QStringLiteral("La base contient trop de groupes pour en créer un nouveau.")))
        << testsupport::ScriptLog();
    EXPECT_EQ(Groups(*w), QStringList{QStringLiteral("2147483647|Dernier|D1|Ens|0")});
}

TEST_F(GroupRecordsTest, NamesAndReferencesAreRequiredAndUniqueCaseAside) {
    // Evier has no reference, so its name is the one thing that identifies it; the third refusal
    // below relies on that.
    ListGroupMatrix* w = OpenInEditMode({{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001},
                                         {QStringLiteral("Douche"), QStringLiteral("DO1"), 1002},
                                         {QStringLiteral("Evier"), QString(), 1003}});
    ASSERT_NE(w, nullptr);
    const QStringList before = Groups(*w);
    // The message quotes the text as it was typed, BAIGNOIRE, and not the name Baignoire that the
    // base holds.
    const QString nameTaken = QStringLiteral("Un groupe portant le libellé : ") + CrLf + CrLf +
                              QStringLiteral("BAIGNOIRE") + CrLf + CrLf + QStringLiteral("existe déjà dans cette base !");
    const QString referenceTaken = QStringLiteral("Un groupe portant la référence : ") + CrLf + CrLf +
                                   QStringLiteral("ba1") + CrLf + CrLf + QStringLiteral("existe déjà dans cette base !");
    const QString required = QStringLiteral("Un groupe doit comporter impérativement un libellé et/ou une référence !");
    struct Case {
        const char* what;
        const char* group;
        int col;
        QString typed;
        QString message; // empty when the value is stored
        QString title;
    };
    // Two clashes that differ from the stored value in case alone, then a name of three spaces,
    // which counts as empty.
    const Case refused[] = {
        {"another's name in capitals", "Douche", 2, QStringLiteral("BAIGNOIRE"), nameTaken, QStringLiteral("Libellé existant")},
        {"another's reference in lower case", "Douche", 3, QStringLiteral("ba1"), referenceTaken,
         QStringLiteral("Référence existante")},
        {"no name and no reference", "Evier", 2, QStringLiteral("   "), required, QStringLiteral("Impossible d'effacer")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        const int row = RowOf(*w, QString::fromLatin1(c.group));
        // The text of the cell before typing. After a refusal it must be back, or the list would
        // show a value that the base does not have.
        const QString old = List(*w).TextSRC(1, row, c.col);
        TypeInList(*w, row, c.col, c.typed);
        EXPECT_TRUE(MessageShown(c.message)) << testsupport::ScriptLog();
        EXPECT_EQ(TitleOf(c.message), c.title);
        EXPECT_EQ(List(*w).TextSRC(1, row, c.col), old);
        EXPECT_EQ(Groups(*w), before);
    }
    // Its own name in another case, a reference of its own, a unit cut to 20 characters.
    TestScript::ClearLog();
    // The spaces at both ends are dropped and the double quotes become single ones, so the base
    // receives DOUCHE 'italienne'.
    TypeInList(*w, RowOf(*w, QStringLiteral("Douche")), 2, QStringLiteral("  DOUCHE \"italienne\" "));
    // The row is looked up again for each value, because a stored name can move the groups in the
    // list.
    TypeInList(*w, RowOf(*w, QStringLiteral("Evier")), 3, QStringLiteral("EV1"));
    TypeInList(*w, RowOf(*w, QStringLiteral("Evier")), 4, QStringLiteral("Unité bien trop longue pour le champ"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    // The unit stops after 20 characters, at "Unité bien trop long", without a message. The
    // numbers and the untouched fields stay as they were.
    EXPECT_EQ(Groups(*w), (QStringList{QStringLiteral("1001|Baignoire|BA1|Ens|0"),
                                       QStringLiteral("1002|DOUCHE 'italienne'|DO1|Ens|0"),
                                       QStringLiteral("1003|Evier|EV1|Unité bien trop long|0")}));
    // The tree shows names and references too, so a stored change must mark it as out of date.
    EXPECT_TRUE(w->State().TreeNeedsRebuild_);
}

TEST_F(GroupRecordsTest, ThePriceIsReadInTheRegionalFormatAndShownWithSixDecimals) {
    // Sets the French regional format for this test, whatever the machine uses, and lets it go at
    // the end of the scope.
    basic::ScopedRegional french(basic::RegionalSettings::French());
    ListGroupMatrix* w = OpenInEditMode({{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001}});
    ASSERT_NE(w, nullptr);
    // Typed with a decimal comma, stored as the number 12.5; Groups writes it with a point.
    TypeInList(*w, 1, 5, QStringLiteral("12,5"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Groups(*w), QStringList{QStringLiteral("1001|Baignoire|BA1|Ens|12.5")});
    EXPECT_DOUBLE_EQ(List(*w).NumberSRC(1, 1, 5), 12.5);

    TestScript::Answer(ui::vbOK);
    // A text that is no number is refused: the cell goes back to 12.5 and the base keeps it.
    TypeInList(*w, 1, 5, QStringLiteral("douze"));
    EXPECT_TRUE(MessageShown(QStringLiteral("Quantité invalide !"))) << testsupport::ScriptLog();
    EXPECT_EQ(Groups(*w), QStringList{QStringLiteral("1001|Baignoire|BA1|Ens|12.5")});
    EXPECT_DOUBLE_EQ(List(*w).NumberSRC(1, 1, 5), 12.5);

    // An empty price is not an error, it is stored as 0.
    TypeInList(*w, 1, 5, QString());
    EXPECT_EQ(Groups(*w), QStringList{QStringLiteral("1001|Baignoire|BA1|Ens|0")});
}

TEST_F(GroupRecordsTest, DeleteEmptiesAFieldAndIsRefusedOnTheOnlyKey) {
    // The group has a name and no reference, with a unit and a price to empty.
    ListGroupMatrix* w = OpenInEditMode({{QStringLiteral("Baignoire"), QString(), 1001, QStringLiteral("U"), 9.0}});
    ASSERT_NE(w, nullptr);
    ui::SheetControl& list = *w->F1BookGROUP[0];
    // Qt gives the keyboard focus to controls of the active window, and Key sends its key to the
    // focused one.
    QApplication::setActiveWindow(w->window());
    // Presses Delete on a selected cell without opening its editor, which is another way into the
    // same rules as typing.
    const auto deleteIn = [&](int col) {
        list.SetSelection(1, col, 1, col);
        list.setFocus();
        Key(Qt::Key_Delete);
    };
    // The unit becomes an empty text and the price becomes 0; neither is required.
    deleteIn(4);
    deleteIn(5);
    EXPECT_EQ(Groups(*w), QStringList{QStringLiteral("1001|Baignoire|||0")});
    TestScript::Answer(ui::vbOK);
    // With no reference to fall back on, emptying the name would leave the group without a key, so
    // the cell and the base keep Baignoire.
    deleteIn(2);
    EXPECT_TRUE(MessageShown(QStringLiteral("Un groupe doit comporter impérativement un libellé et/ou une référence !")))
        << testsupport::ScriptLog();
    EXPECT_EQ(List(*w).TextSRC(1, 1, 2), QStringLiteral("Baignoire"));
    EXPECT_EQ(Groups(*w), QStringList{QStringLiteral("1001|Baignoire|||0")});
}

TEST_F(GroupRecordsTest, AGroupIsDeletedWithItsLinesAndTheCursorGoesToTheNext) {
    ListGroupMatrix* w = OpenInEditMode({{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001},
                                         {QStringLiteral("Douche"), QStringLiteral("DO1"), 1002},
                                         {QStringLiteral("Evier"), QStringLiteral("EV1"), 1003}});
    ASSERT_NE(w, nullptr);
    // Edit mode is left while the two lines are written into the file from outside the window, and
    // entered again afterwards.
    ClickTool(*w, "ID_Large");
    AddLines(path_, 1002, {{1, QStringLiteral("Receveur")}, {2, QStringLiteral("Paroi")}});
    ClickTool(*w, "ID_EditMode");
    Pass(250);
    const QString question = QStringLiteral("Etes vous certain de vouloir détruire le groupe : Douche / DO1 ?");

    // The group must be the current one before the command, and the window is given time to follow
    // the selection.
    SelectRow(*w, RowOf(*w, QStringLiteral("Douche")));
    Pass(250);
    TestScript::ClearLog();
    // The question names the group by name and reference; No must leave the three groups in place.
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, "ID_KillGroup");
    EXPECT_TRUE(MessageShown(question)) << testsupport::ScriptLog();
    EXPECT_EQ(TitleOf(question), QStringLiteral("Détruire le groupe ?"));
    EXPECT_EQ(Groups(*w).size(), 3);

    TestScript::Answer(ui::vbYes);
    ClickTool(*w, "ID_KillGroup");
    EXPECT_EQ(Groups(*w), (QStringList{QStringLiteral("1001|Baignoire|BA1|Ens|0"), QStringLiteral("1003|Evier|EV1|Ens|0")}));
    // The lines must go with their group. Left behind, they would be orphans that still count when
    // the next group is numbered.
    EXPECT_TRUE(LinesIn(*w->State().GroupObject, 1002).isEmpty());
    // The cursor is on Evier, the group that followed the deleted one, and not back at the top of
    // the list.
    EXPECT_EQ(List(*w).TextSRC(1, w->F1BookGROUP[0]->Row(), 2), QStringLiteral("Evier"));
    EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (2 groupes)"));
    Pass(250);
    // Leaving the next group writes nothing back for the deleted one.
    ClickTool(*w, "ID_Large");
    EXPECT_TRUE(LinesOf(path_, 1002).isEmpty());
    ClickTool(*w, "ID_EditMode");
    Pass(250);

    // The last row: the cursor stays where the refill put it; the only group: an empty base.
    for (const char* name : {"Evier", "Baignoire"}) {
        SCOPED_TRACE(name);
        // The first pass deletes the last row of the list, the second the one group that is left.
        // The list has been refilled in between, so the row is looked up by name.
        SelectRow(*w, RowOf(*w, QString::fromLatin1(name)));
        Pass(250);
        TestScript::Answer(ui::vbYes);
        ClickTool(*w, "ID_KillGroup");
    }
    EXPECT_TRUE(Groups(*w).isEmpty());
    EXPECT_TRUE(w->State().EmptyDatabase);
    EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (0 groupe)"));
    // In an empty base there is nothing to delete; a group can be created again.
    EXPECT_FALSE(GroupTool(*w, "ID_KillGroup").Enabled());
    EXPECT_TRUE(GroupTool(*w, "ID_NewGroup").Enabled());
}

// The list refilled with fewer rows, then with more: each row counts its mark, the total counts
// the rows the list holds, and nothing of the former rows stays under it.
TEST_F(GroupRecordsTest, TheListCountsItsMarksAfterItShrinksAndGrows) {
    ListGroupMatrix* w = OpenInEditMode({{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001},
                                         {QStringLiteral("Douche"), QStringLiteral("DO1"), 1002},
                                         {QStringLiteral("Evier"), QStringLiteral("EV1"), 1003}});
    ASSERT_NE(w, nullptr);
    // Checks the counting column for a given number of rows. With 3 rows, rows 1 to 3 each hold
    // their own formula in column 7 and row 4 holds SUM(G1:G3).
    const auto expectCounting = [&](int rows) {
        SCOPED_TRACE(rows);
        sheet::Workbook& list = List(*w);
        ASSERT_EQ(w->State().ListedGroupCount(), rows);
        ASSERT_EQ(w->State().TotalRow(), rows + 1);
        for (int r = 1; r <= rows; ++r)
            EXPECT_EQ(list.FormulaSRC(1, r, 7), QStringLiteral("IF(A%1<>\"\",1,0)").arg(r)) << r;
        EXPECT_EQ(list.FormulaSRC(1, rows + 1, 7), QStringLiteral("SUM(G1:G%1)").arg(rows));
        // Looks below the total down to row 6, past the longest list of this test, whose total is
        // in row 4. A total left from a longer list would show here.
        for (int r = rows + 2; r <= 6; ++r)
            EXPECT_TRUE(list.EntrySRC(1, r, 7).isEmpty()) << r;
        EXPECT_EQ(list.NumberRC(rows + 1, 7), 0);
        // Marks every second row and lets the formulas count: with 3 rows, rows 1 and 3 give (3 +
        // 1) / 2 = 2; with 2 rows, row 1 alone gives 1, by integer division.
        for (int r = 1; r <= rows; r += 2)
            list.SetNumberSRC(1, r, 1, 1);
        EXPECT_EQ(list.NumberRC(rows + 1, 7), (rows + 1) / 2);
        // The marks are taken off again, because the next call expects a total of 0 before it sets
        // its own.
        for (int r = 1; r <= rows; r += 2)
            list.Ranges().ClearRange(r, 1, r, 1, sheet::ClearKind::Contents);
    };
    expectCounting(3);
    // Shrinks the list from 3 rows to 2; the total must move up from row 4 to row 3.
    SelectRow(*w, RowOf(*w, QStringLiteral("Douche")));
    Pass(250);
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, "ID_KillGroup");
    expectCounting(2);
    ClickTool(*w, "ID_NewGroup");
    // The new group comes with its name being edited. The edit is cancelled before the cells are
    // read and written.
    w->F1BookGROUP[0]->Editing().CancelCellEdit();
    expectCounting(3);
    // No row is selected here: the cursor is still on the group just created, and that is the one
    // deleted.
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, "ID_KillGroup");
    expectCounting(2);
}

TEST_F(GroupRecordsTest, TheRecordCommandsAskToLeaveTheTreeFirst) {
    ListGroupMatrix* w = OpenInEditMode({{QStringLiteral("Baignoire"), QStringLiteral("AB1"), 1001}});
    ASSERT_NE(w, nullptr);
    // The base needs its tree table before the window can change to the tree order.
    w->Tree().CreateTreeGroupsTable();
    ClickTool(*w, "ID_Tree");
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree) << testsupport::ScriptLog();
    const QString ask = QStringLiteral("Vous devez sortir de l'affichage arborescent pour créer un nouveau groupe, pour "
                                       "détruire un groupe ou pour importer une liste Excel.") +
                        CrLf + CrLf + QStringLiteral("Voulez vous le faire maintenant ?");
    TestScript::ClearLog();
    // No leaves the window in the tree and creates nothing.
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, "ID_NewGroup");
    EXPECT_TRUE(MessageShown(ask)) << testsupport::ScriptLog();
    EXPECT_EQ(TitleOf(ask), QStringLiteral("Changer le mode de classement ?"));
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    EXPECT_EQ(Groups(*w).size(), 1);

    // Yes does both things in one click: the window leaves the tree, then the command goes on and
    // creates the group, so the base goes from 1 group to 2.
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, "ID_NewGroup");
    EXPECT_NE(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    EXPECT_EQ(Groups(*w).size(), 2);
    // The name of the new group is open for editing here too; it is cancelled so that the test
    // does not end in the middle of an edit.
    w->F1BookGROUP[0]->Editing().CancelCellEdit();
}

TEST_F(GroupRecordsTest, TheListKeysOutsideEditMode) {
    // OpenInEditMode is not used here, because the keys have another meaning outside edit mode:
    // Delete takes away the mark instead of emptying a field of the group.
    QFile::remove(fs::ToNative(Path(3, QStringLiteral("Chantier.GRP"))));
    MakeGroups(3, QStringLiteral("Chantier.GRP"),
               {{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001},
                {QStringLiteral("Douche"), QStringLiteral("DO1"), 1002},
                {QStringLiteral("Evier"), QStringLiteral("EV1"), 1003}});
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    ui::SheetControl& list = *w->F1BookGROUP[0];
    QApplication::setActiveWindow(w->window());
    const auto focusRow = [&](int row) {
        SelectRow(*w, row);
        list.setFocus();
    };
    // Space and Enter mark and unmark; Ctrl and digits type the quantity; Backspace takes back.
    focusRow(1);
    // Space writes a quantity of 1 into the mark column; Enter on a marked row empties it again.
    Key(Qt::Key_Space);
    EXPECT_EQ(List(*w).TextSRC(1, 1, 1), QStringLiteral("1"));
    Key(Qt::Key_Return);
    EXPECT_EQ(List(*w).TextSRC(1, 1, 1), QString());
    focusRow(2);
    // The digits are added one after the other: 2, then 25. Backspace below takes off the last one
    // and leaves 2, and Delete takes off the rest.
    Key(Qt::Key_2, Qt::ControlModifier);
    Key(Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(List(*w).TextSRC(1, 2, 1), QStringLiteral("25"));
    list.setFocus();
    Key(Qt::Key_Backspace);
    EXPECT_EQ(List(*w).TextSRC(1, 2, 1), QStringLiteral("2"));
    list.setFocus();
    Key(Qt::Key_Delete);
    EXPECT_EQ(List(*w).TextSRC(1, 2, 1), QString());
    // The mark of row 1 was taken off by Enter and that of row 2 by Delete, so the total must be
    // back at 0.
    EXPECT_EQ(List(*w).NumberRC(w->State().TotalRow(), 7), 0);

    // Right goes to the reference order, then beeps; Left comes back to the name order.
    focusRow(1);
    Key(Qt::Key_Right);
    EXPECT_EQ(w->Label2->Caption(), QStringLiteral("Référence :"));
    // The log is emptied so that the one beep counted is that of the second Right, which finds no
    // further order to go to.
    TestScript::ClearLog();
    Key(Qt::Key_Right);
    EXPECT_EQ(Beeps(), 1) << testsupport::ScriptLog();
    Key(Qt::Key_Left);
    EXPECT_EQ(w->Label2->Caption(), QStringLiteral("Libellé :"));

    // A letter starts the search box with it.
    list.setFocus();
    // Without Shift the letter arrives in lower case. It moves the focus to the search box, and
    // the list is already on Evier, the name that starts with it.
    Key(Qt::Key_E);
    EXPECT_EQ(w->Text1->Text(), QStringLiteral("e"));
    EXPECT_EQ(QApplication::focusWidget(), w->Text1);
    EXPECT_EQ(List(*w).TextSRC(1, list.Row(), 2), QStringLiteral("Evier"));
    // Escape closes the window.
    list.setFocus();
    Key(Qt::Key_Escape);
    // The closing finishes here, so w and list must not be used after this point.
    Settle();
    EXPECT_EQ(GroupWindowsInUse(), 0);
}

} // namespace
