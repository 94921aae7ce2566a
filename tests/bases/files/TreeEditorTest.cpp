// The tree editor on real bases: its headings in both modes, the list filled from the table, a new
// row on typing past the last one, the closing refused while it works, and the two saves, read
// back from the tables.
#include "bases/files/EditTheTree.h"
#include "bases/files/FamilyTree.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableLayout.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "tests/bases/BasesFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using ui::TestScript;
using Rows = std::vector<std::pair<QVariant, QVariant>>;

// Runs the tree editor as a modal form over a real article or group base, with a scripted user in
// front of it. A test first makes its base, then calls Edit, which picks the mode, queues the
// user's actions and shows the form until those actions close it. What the editor did is then read
// from outside: the tables through SQL, the global DialogText1 for the outcome, and codeField for
// the field reported through the callback. The base has to exist before Edit, since the editor
// receives it on construction.
class TreeEditorTest : public BasesTest {
protected:
    basic::ScopedTestClock clock;

    void SetUp() override {
        DialogText1.clear();
        DialogText9.clear();
    }
    void TearDown() override {
        // A test may make only one of the two bases, or close one itself, hence both checks.
        for (const db::DatabasePtr& d : {articles, groups})
            if (d && d->IsOpen())
                d->Close();
        DialogText9.clear();
    }

    db::DatabasePtr articles;
    db::DatabasePtr groups;
    // Stays at -1 until the editor reports a field, so a test can tell "no report" from field 0.
    int codeField = -1;

    // An article base whose TreeTable holds the rows (code, label) with the marker 1, and the
    // special row with `marker` unless it is invalid.
    void MakeFamilies(const Rows& rows, const QVariant& marker = {}) {
        bool failed = false;
        Temporary::CreateArticleDatabase(Folder(), QStringLiteral("Familles.zxb"), failed, 0, true, false,
                                         false, false, false);
        ASSERT_FALSE(failed);
        articles = Open(PathOf(QStringLiteral("Familles.zxb")));
        db::CreateTableFromLayout(*articles, Temporary::TreeTableLayout());
        // A default QVariant as the code makes a row without a code, which the list and the save
        // have to cope with.
        for (const auto& [code, label] : rows)
            articles->Execute(QStringLiteral("INSERT INTO TreeTable (FamilyValue, FamilyText, MarkerField) "
                                             "VALUES (?1, ?2, 1)"),
                              {code, label});
        if (marker.isValid())
            articles->Execute(
                QStringLiteral("INSERT INTO TreeTable (FamilyValue, MarkerField) VALUES (?1, ?2)"),
                {FamilyTree::kSpecialCode, marker});
    }
    void MakeGroupTree(const Rows& rows) {
        bool failed = false;
        Temporary::CreateGroupDatabase(Folder(), QStringLiteral("Groupes.grp"), failed, 0, true, false);
        ASSERT_FALSE(failed);
        groups = Open(PathOf(QStringLiteral("Groupes.grp")), true);
        // The rows go in with MasterGroupIndex 0, while the editor's save writes -1; that tells
        // rewritten rows from the original ones.
        for (const auto& [code, label] : rows)
            groups->Execute(
                QStringLiteral("INSERT INTO TreeGroupsTable (GroupReference, GroupName, MasterGroupIndex) "
                               "VALUES (?1, ?2, 0)"),
                {code, label});
    }
    // The editor as its callers show it; `act` gets it once its list is filled.
    void Edit(bool groupMode, std::function<void(EditTheTree&)> act, bool fill = true) {
        // The mode travels through this global, so it's set before the editor is constructed. The
        // scripted answer is also queued beforehand, because ShowModal returns only once the form
        // has closed.
        DialogText9 = groupMode ? QStringLiteral("GROUPS") : QString();
        TestScript::AnswerFormAs<EditTheTree>([this, act, fill](EditTheTree& f) {
            // With `fill` false, `act` starts while the list is still loading, which is the only
            // way to test what the editor refuses at that stage.
            if (fill)
                ui::LetTimePass(150);
            // The action must end by closing the form, with a button or close(), or ShowModal
            // wouldn't return.
            act(f);
        });
        EditTheTree editor({db::DBEngine().DefaultWorkspace(), groupMode ? groups : articles,
                            [this](int field) { codeField = field; }});
        ui::ShowModal(editor);
        DialogText9.clear();
    }
    static QString Cell(EditTheTree& f, int row, int col) { return f.F1Book1->Book().TextRC(row, col); }
    static QStringList Column(EditTheTree& f, int col) {
        // Runs to the last row of the sheet, so the empty entry row shows up as a final "" in the
        // expected lists.
        QStringList out;
        for (int r = EditTheTree::kFirstRow; r <= f.F1Book1->Book().MaxRow(); ++r)
            out << Cell(f, r, col);
        return out;
    }
    // Writes straight into the workbook without keystrokes, so the row added on typing isn't
    // relied on here: tests that need more rows raise MaxRow first.
    static void Type(EditTheTree& f, int row, int col, const QString& code, const QString& label) {
        f.F1Book1->Book().SetTextRC(row, col, code);
        f.F1Book1->Book().SetTextRC(row, col + 1, label);
    }
    // The rows of a query, their `columns` fields joined by "|".
    static QStringList Table(db::Database& d, const QString& sql, int columns) {
        QStringList out;
        d.ReadRows(sql, {}, [&](const db::RowView& r) {
            QStringList fields;
            // Null is spelled out so that it can't be mistaken for an empty text, which gives
            // nothing between the bars.
            for (int i = 0; i < columns; ++i)
                fields << (r.IsNull(i) ? QStringLiteral("<null>") : r.Text(i));
            out << fields.join(QLatin1Char('|'));
        });
        return out;
    }
    QStringList Families() {
        return Table(
            *articles,
            QStringLiteral("SELECT FamilyValue, FamilyText, MarkerField FROM TreeTable ORDER BY FamilyValue"),
            3);
    }
};

TEST_F(TreeEditorTest, TheHeadingsAndTheOptionWordsOfBothModes) {
    MakeFamilies({{"10", "plomberie"}});
    Edit(false, [](EditTheTree& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Edition des familles arborescentes"));
        EXPECT_EQ(f.Label1->text(), QStringLiteral("Le code article se trouve dans le champ :"));
        EXPECT_TRUE(f.Label1->isVisible());
        // Each heading spans two sheet rows, so the cells are listed in pairs, upper line then
        // lower line, column by column.
        EXPECT_EQ((QStringList{Cell(f, 1, 1), Cell(f, 2, 1), Cell(f, 1, 2), Cell(f, 2, 2), Cell(f, 1, 3),
                               Cell(f, 2, 3)}),
                  (QStringList{"Code de", "Champ utilisateur", "Libellé de", "la famille de produits",
                               "Texte imprimé pour", "Champ utilisateur"}));
        EXPECT_EQ(f.F1Book1->Book().Formats().PatternSRC(0, 1, 1).foreground.value, 0xC0E0FF);
        // This base has no special row, so the editor falls back on option 3. The lower headings
        // still show their opening text until an option is clicked.
        EXPECT_EQ(f.SelectedOption(), 3);
        const char* words[4] = {"la référence", "la famille", "champ utilisateur", "fabricant"};
        // Starting at 0 moves the choice away from option 3, so the last click is a real change
        // too. Columns 1 and 3 must both follow the option.
        for (int i = 0; i < 4; ++i) {
            f.Option1[size_t(i)]->click();
            EXPECT_EQ(Cell(f, 2, 1), QString::fromUtf8(words[i])) << i;
            EXPECT_EQ(Cell(f, 2, 3), QString::fromUtf8(words[i])) << i;
        }
        f.Command->click();
    });
    MakeGroupTree({{"AB", "sanitaire"}});
    Edit(true, [](EditTheTree& f) {
        EXPECT_EQ(f.windowTitle(),
                  QStringLiteral("Edition de l'arborescence basée sur les références des groupes"));
        EXPECT_FALSE(f.Label1->isVisible());
        // In group mode the code is a prefix of the group reference, so there is no field to
        // choose and the third heading stays empty.
        for (ui::OptionButton* o : f.Option1)
            EXPECT_FALSE(o->isVisible());
        EXPECT_EQ((QStringList{Cell(f, 1, 1), Cell(f, 2, 1), Cell(f, 1, 2), Cell(f, 2, 2), Cell(f, 1, 3)}),
                  (QStringList{"Préfixe figurant", "dans la référence", "Libellé de",
                               "la famille correspondante", ""}));
        EXPECT_EQ(Column(f, 1), (QStringList{"AB", ""}));
        f.Command->click();
    });
}

TEST_F(TreeEditorTest, TheListShowsEveryRowButTheSpecialOneAndEndsWithAnEmptyRow) {
    // The special row chooses the option, read as the editor numbers it.
    struct Case {
        int marker;
        int option;
    };
    // Markers and options agree for 0 and 1 but cross over after that: marker 2 selects option 3
    // and marker 3 selects option 2. An unknown marker such as 7 is treated like 3.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 2}, Case{7, 2}}) {
        SCOPED_TRACE(c.marker);
        // Inserted out of order on purpose: the list must come back sorted by code, with the row
        // lacking one first.
        MakeFamilies({{"20", "chauffage"}, {QVariant(), "sans code"}, {"10", "plomberie"}}, c.marker);
        Edit(false, [c](EditTheTree& f) {
            EXPECT_EQ(f.SelectedOption(), c.option);
            EXPECT_EQ(Cell(f, 2, 1), QString::fromUtf8(FamilyTree::ByOption(c.option).words));
            EXPECT_EQ(Column(f, 1), (QStringList{"", "10", "20", ""}));
            EXPECT_EQ(Column(f, 2), (QStringList{"sans code", "plomberie", "chauffage", ""}));
            EXPECT_TRUE(f.F1Book1->isVisible());
            EXPECT_TRUE(f.Command3->isEnabled());
            // Row 3 is the first of the list, just below the two heading rows.
            EXPECT_EQ(f.F1Book1->Row(), 3);
            f.Command->click();
        });
        // The next case creates a base of the same name, so this one has to be closed and deleted
        // first.
        articles->Close();
        QFile::remove(NativeOf(QStringLiteral("Familles.zxb")));
    }
    // Beyond the 4,998 entries of the grid of old: every row, and still the empty one.
    Rows many;
    // Codes are padded to five digits so that text order equals number order, and the family
    // numbered i lands on row kFirstRow + i.
    for (int i = 0; i < 6000; ++i)
        many.push_back(
            {QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("famille %1").arg(i)});
    MakeFamilies(many);
    Edit(false, [](EditTheTree& f) {
        // The 6000 families fill rows 3 to 6002, and row 6003 is the empty one.
        EXPECT_EQ(f.F1Book1->Book().MaxRow(), EditTheTree::kFirstRow + 6000);
        EXPECT_EQ(Cell(f, EditTheTree::kFirstRow + 5999, 1), QStringLiteral("C05999"));
        EXPECT_EQ(Cell(f, EditTheTree::kFirstRow + 6000, 1), QString());
        f.Command3->click();
    });
    // The base had no special row before; the save adds it, which makes 6001.
    EXPECT_EQ(Families().size(), 6001) << "every family kept, and the special row";
}

TEST_F(TreeEditorTest, TypingOnTheLastRowAddsARowAndClosingWaitsForTheList) {
    MakeFamilies({{"10", "plomberie"}});
    Edit(
        false,
        [](EditTheTree& f) {
            // While the list loads, neither the close box nor Escape closes the editor.
            EXPECT_FALSE(f.Command3->isEnabled());
            f.close();
            QTest::keyClick(&f, Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible());
            ui::LetTimePass(150);
            EXPECT_TRUE(f.Command3->isEnabled());
            const int last = f.F1Book1->Book().MaxRow();
            // One family on row 3 and the empty row on 4.
            ASSERT_EQ(last, 4);
            f.F1Book1->SetActiveCell(last, 1);
            f.F1Book1->setFocus();
            // Real keystrokes are needed here, since the new row comes from typing. The focus
            // widget is looked up again for the Return key, so it goes wherever cell editing has
            // put the focus.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2010"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ui::LetTimePass(150);
            EXPECT_EQ(f.F1Book1->Book().MaxRow(), last + 1);
            EXPECT_EQ(Column(f, 1), (QStringList{"10", "2010", ""}));
            // The headings are not the list: they take no typing.
            f.F1Book1->SetActiveCell(1, 1);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(Cell(f, 1, 1), QStringLiteral("Code de"));
            // The same call that was refused during loading now closes the form, and it counts as
            // a cancel: the table checked below doesn't contain the 2010 just typed.
            f.close();
        },
        false);
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_EQ(Families(), QStringList{"10|plomberie|1"});
}

TEST_F(TreeEditorTest, TheFamilySaveRewritesTheTableInOneGoAndSaysWhatItCut) {
    MakeFamilies({{"10", "plomberie"}, {"20", "chauffage"}, {"30", "gone"}, {QVariant(), "sans code"}}, 1);
    // The code has 25 characters and the label 260, beyond the 20 and 250 that the save keeps.
    const QString longCode = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    const QString longLabel = QString(260, QLatin1Char('l'));
    Edit(false, [&](EditTheTree& f) {
        sheet::Workbook& book = f.F1Book1->Book();
        // Four families gave rows 3 to 7; nine rows make room for the entries below and leave row
        // 9 empty.
        book.SetMaxRow(9);
        // A label without a code is dropped by the save, and so is the blank row 6; neither is
        // mentioned in the message.
        Type(f, 3, 1, QString(), QStringLiteral("row without code"));
        Type(f, 4, 1, QStringLiteral(" 10 "), QStringLiteral(" sanitaire "));
        Type(f, 5, 1, QStringLiteral("20"), QStringLiteral("chauffage"));
        Type(f, 6, 1, QString(), QString());
        Type(f, 7, 1, longCode, longLabel);
        // Repeats the code of row 5. For families the later row wins, so only "chauffage central"
        // is stored under 20.
        Type(f, 8, 1, QStringLiteral("20"), QStringLiteral("chauffage central"));
        f.Option1[3]->click();
        // Queued before the click, because the message about cut texts opens while the save is
        // running.
        TestScript::Answer(ui::vbOK);
        f.Command3->click();
    });
    EXPECT_EQ(DialogText1, QStringLiteral("OK"));
    // Option 3 is stored as field 2, the reverse of the crossing seen when the marker is read.
    EXPECT_EQ(codeField, 2);
    // The message gives the sheet row and the code as typed, not the cut one. Trimming the blanks
    // around " 10 " doesn't count as cutting.
    EXPECT_EQ(
        TestScript::MessageTexts(),
        QStringList{"Les codes ou libellés trop longs des lignes suivantes ont été tronqués :\r\nLigne 7 : " +
                    longCode});
    // Family 30 was overwritten in the list and is gone from the table: the save replaces the old
    // rows instead of adding to them. The code stops at T, its 20th character.
    EXPECT_EQ(Families(), (QStringList{"10|sanitaire|1", "20|chauffage central|1",
                                       "ABCDEFGHIJKLMNOPQRST|" + QString(250, QLatin1Char('l')) + "|1",
                                       FamilyTree::kSpecialCode + "|<null>|2"}));

    // An empty list leaves only the special row, written with the field chosen.
    TestScript::ClearLog();
    Edit(false, [](EditTheTree& f) {
        sheet::Workbook& book = f.F1Book1->Book();
        for (int r = EditTheTree::kFirstRow; r <= book.MaxRow(); ++r)
            Type(f, r, 1, QString(), QString());
        f.Option1[0]->click();
        f.Command3->click();
    });
    EXPECT_TRUE(TestScript::Messages().empty());
    // Field 0 is a real choice here, distinct from the initial -1.
    EXPECT_EQ(codeField, 0);
    EXPECT_EQ(Families(), QStringList{FamilyTree::kSpecialCode + "|<null>|0"});
}

TEST_F(TreeEditorTest, TheGroupSaveReplacesEveryRowAndCancelTouchesNothing) {
    MakeGroupTree({{"AB", "sanitaire"}, {"F", "vide"}});
    const QString names =
        QStringLiteral("SELECT GroupReference, GroupName FROM TreeGroupsTable ORDER BY GroupReference");
    // Taken before the first edit, so the comparison shows that a changed cell followed by the
    // cancel button never reaches the table.
    const QStringList before = Table(*groups, names, 2);
    Edit(true, [](EditTheTree& f) {
        Type(f, 3, 1, QStringLiteral("ZZ"), QStringLiteral("changé"));
        f.Command->click();
    });
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_EQ(Table(*groups, names, 2), before);

    Edit(true, [](EditTheTree& f) {
        // Two groups gave rows 3 to 5, and the entries below go down to row 6.
        f.F1Book1->Book().SetMaxRow(7);
        Type(f, 3, 1, QStringLiteral("AB"), QStringLiteral("sanitaire"));
        Type(f, 4, 1, QString(), QString());
        // The code is trimmed to "ABC" and the label, 256 characters long, is cut to 254, a
        // different limit from the 250 of the families.
        Type(f, 5, 1, QStringLiteral(" ABC "), QString(256, QLatin1Char('s')));
        // Unlike the family save, the group save keeps both rows of a repeated code, so AB appears
        // twice in the result.
        Type(f, 6, 1, QStringLiteral("AB"), QStringLiteral("encore"));
        TestScript::Answer(ui::vbOK);
        f.Command3->click();
    });
    EXPECT_EQ(DialogText1, QStringLiteral("OK"));
    EXPECT_EQ(codeField, -1) << "the group tree names no field";
    // Group F isn't in the new list and disappears. The rows are written with -1 as the master
    // index, an empty unit rather than null, and a price of 0.
    EXPECT_EQ(
        Table(*groups,
              QStringLiteral("SELECT GroupReference, GroupName, MasterGroupIndex, GroupUnit, "
                             "GroupSellingPrice FROM TreeGroupsTable ORDER BY GroupReference, GroupName"),
              5),
        (QStringList{"AB|encore|-1||0", "AB|sanitaire|-1||0",
                     "ABC|" + QString(254, QLatin1Char('s')) + "|-1||0"}));
    EXPECT_EQ(
        TestScript::MessageTexts(),
        QStringList{
            "Les codes ou libellés trop longs des lignes suivantes ont été tronqués :\r\nLigne 5 : ABC"});
}

TEST_F(TreeEditorTest, AFailedSaveChangesNothingAndTheEditorStays) {
    MakeFamilies({{"10", "plomberie"}}, 1);
    // Closed first so that the same file can be opened again in the other mode.
    articles->Close();
    // The caller's base opened read-only: the writes fail and roll back.
    articles = Open(PathOf(QStringLiteral("Familles.zxb")), false, true);
    Edit(false, [](EditTheTree& f) {
        Type(f, 3, 1, QStringLiteral("99"), QStringLiteral("nouveau"));
        TestScript::Answer(ui::vbOK);
        f.Command3->click();
        // After a failed save the form stays open with its save button enabled, so the typed list
        // isn't lost and another try is possible. The cancel button then ends the test.
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.Command3->isEnabled());
        f.Command->click();
    });
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    // Only the start is compared, because the text after the blank line varies with the error.
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(
        "L'arborescence n'a pas pu être enregistrée : la base garde son arborescence précédente.\r\n\r\n"));
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()),
              QStringLiteral("Enregistrement impossible"));
    // Left empty, as after a cancel, so a failed save isn't reported as "OK".
    EXPECT_TRUE(DialogText1.isEmpty());
    // The row typed as 99 is absent, and both the old family and the special row's marker 1 are
    // intact.
    EXPECT_EQ(Families(), (QStringList{"10|plomberie|1", FamilyTree::kSpecialCode + "|<null>|1"}));
}

} // namespace
