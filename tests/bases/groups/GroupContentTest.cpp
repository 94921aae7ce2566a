// The content sheet of the group window: the lines of the selected group shown a quarter of a
// second after the move, the two sheets of a calculation group, the cells checked as they are
// typed in edit mode, and the lines written back when edit mode leaves the group.
#include "bases/groups/GroupWindowContent.h"
#include "tests/bases/groups/GroupWindowFixture.h"


namespace {

using testsupport::GroupRow;
using testsupport::GroupWindowTest;
using testsupport::LineRow;
using testsupport::MessageShownStartingWith;
using testsupport::NoMessageShown;
using ui::TestScript;

// The blue component sits in the high byte and red in the low one: FF red, FF green and C0 blue
// give a pale yellow. Read as RGB, the same number would be a pale cyan.
constexpr int32_t kLightYellow = 0xC0FFFF;
constexpr int32_t kWhite = 0xFFFFFF;

// The helpers act on a window the way its user would, or look behind it into the base.
// OpenChantier must come first in a test that uses SetCalculation, because it gives path_ its
// value. A test that opens several windows in a loop unloads each one before the next
// OpenChantier, which deletes and rebuilds the same file.
class GroupContentTest : public GroupWindowTest {
protected:
    // Baignoire (1001): two lines; Douche (1002): one.
    // A loop of cases makes it afresh each time.
    ListGroupMatrix* OpenChantier() {
        // The result is ignored on purpose: on the first call there may be no file to delete.
        QFile::remove(fs::ToNative(Path(3, QStringLiteral("Chantier.GRP"))));
        // Only Baignoire has the fifth value, 450.5, which Label56 later shows as "450.50". Douche
        // leaves it out, and the same label then reads "Aucun".
        path_ = MakeGroups(3, QStringLiteral("Chantier.GRP"),
                           {{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001, QStringLiteral("U"), 450.5},
                            {QStringLiteral("Douche"), QStringLiteral("DO1"), 1002}});
        // The first line leaves out the fields after its reference and takes the defaults, shown
        // as path 01, Plomberie.ZXB and OUI. The second gives its own path 3, base and "N", shown
        // as 03, Sanitaire.ZXB and NON, so the two lines differ in each column that Shown reads.
        AddLines(path_, 1001,
                 {{2, QStringLiteral("Baignoire acrylique"), QStringLiteral("BA-170")},
                  {1, QStringLiteral("Vidage"), QStringLiteral("VI-1"), 3, QStringLiteral("Sanitaire.ZXB"), {}, {}, {},
                   QStringLiteral("N")}});
        AddLines(path_, 1002, {{1, QStringLiteral("Receveur"), QStringLiteral("RE-80")}});
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value. The
        // pointer may therefore come back null, and the tests check it before they use it.
        EXPECT_NE(w, nullptr) << testsupport::ScriptLog();
        // Clearing the log here means that the message checks of a test count only what happens
        // after the opening.
        TestScript::ClearLog();
        return w;
    }
    ListGroupMatrix* OpenInEditMode() {
        ListGroupMatrix* w = OpenChantier();
        if (w)
            ClickTool(*w, "ID_EditMode");
        // A window that failed to open gives -1 here, so the check fails without the null pointer
        // being followed.
        EXPECT_EQ(w ? w->State().SharedModeEdit : -1, ListGroupMatrix::ModeEdit) << testsupport::ScriptLog();
        return w;
    }
    // The user types `text` into a cell of the content sheet and confirms it.
    static void Type(ListGroupMatrix& w, int row, int col, const QString& text) {
        // Index 1 is the content sheet, index 0 the list of groups. Going through a real cell edit
        // runs the checks made on typed text, which a direct SetTextSRC on the workbook does not
        // meet; tests use the direct way when they need a value that typing would change or
        // refuse.
        ui::SheetControl& sheet = *w.F1BookGROUP[1];
        sheet.SetSelection(row, col, row, col);
        sheet.Editing().StartCellEdit();
        // The ASSERT leaves Type only: the failure is recorded, but the calling test goes on with
        // its next line.
        ASSERT_TRUE(sheet.Editing().EditInProgress()) << row << "," << col;
        sheet.Editing().SetEditText(text);
        sheet.Editing().FinishCellEdit();
    }
    // The lines of a group, read through the base the window holds.
    static QStringList Lines(ListGroupMatrix& w, int master) {
        return LinesIn(*w.State().GroupObject, master);
    }
    // The user moves to row r of the list and the display timer runs.
    void MoveTo(ListGroupMatrix& w, int r) {
        SelectRow(w, r);
        // 250 ms is just enough for the new group to show; at 249 the sheet still holds the former
        // one. Leaving the old group, with its possible save and messages, also happens within
        // this helper, so answers to message boxes have to be queued before it is called.
        Pass(250);
    }
    // The rows of the article sheet, as "quantity|description|reference|path|base|import".
    static QStringList Shown(ListGroupMatrix& w) {
        sheet::Workbook& book = Content(w);
        // A calculation group keeps its articles on sheet 2, read from row 3, with a title in row
        // 1. A simple group has them on sheet 1 from row 1. The result depends on IntelliGroup, so
        // the group must be displayed before this is read.
        const int s = w.State().IntelliGroup ? 2 : 1;
        QStringList rows;
        for (int r = w.State().IntelliGroup ? 3 : 1; r <= book.MaxRow(s); ++r) {
            QStringList cells;
            // Columns 4 to 6 are left out of the comparison. The cells are read as displayed text,
            // which is why a stored path of 3 comes back as "03".
            for (int c : {1, 2, 3, 7, 8, 9})
                cells << book.TextSRC(s, r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // The workbook of a calculation group, as the base stores it.
    void SetCalculation(int master, const QByteArray& bytes) {
        // This goes through a connection of its own, closed again before returning. It must run
        // after OpenChantier, which rebuilds the file, and before the move to the group, since the
        // window reads the calculation when it displays the group.
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path_);
        d->Execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ?1 WHERE MasterGroupIndex = ?2"), {bytes, master});
        d->Close();
    }
    static QByteArray StoredCalculation(db::Database& d, int master) {
        const db::RecordsetPtr rs = d.OpenRecordset(
            QStringLiteral("SELECT XtendedCalc FROM Groups WHERE MasterGroupIndex = ?1"), db::dbOpenSnapshot, {master});
        // The bytes are taken out before the recordset closes. The group has to exist: the first
        // record is read without testing whether there is one.
        const QByteArray bytes = rs->Fields(0).Value().toByteArray();
        rs->Close();
        return bytes;
    }
    // Cell B2 of the quantities, the one the designer left open to typing.
    static double StoredQuantity(db::Database& d, int master) {
        sheet::Workbook book;
        // The stored bytes are loaded into a separate workbook, so the figure comes from the base
        // and not from the window's sheet. With TwoSheets stored it is 3, and 7 once edit mode has
        // saved a typed 7.
        book.FromBytes(StoredCalculation(d, master));
        return book.NumberSRC(1, 2, 2);
    }
    // The smallest calculation the tests need: a quantities sheet with 3 in B2, and an articles
    // sheet left empty. The window fills that second sheet with the title and the lines of the
    // group when it displays it.
    static QByteArray TwoSheets() {
        sheet::Workbook book;
        book.SetNumSheets(2);
        book.SetSheetName(1, QString::fromUtf8("Quantités"));
        book.SetSheetName(2, QStringLiteral("Articles"));
        book.SetNumberSRC(1, 2, 2, 3);
        // Only the locked flag of B2 changes. The test on stored quantities types into this cell
        // both in and outside edit mode.
        book.Formats().FormatRange(1, sheet::Range{2, 2, 2, 2},
                                   [](sheet::CellFormat& f) { f.locked = false; });
        return book.ToBytes();
    }

    // Set when a test builds its base, by OpenChantier or directly, and used afterwards to add
    // lines or to open the file beside the window.
    QString path_;
};

TEST_F(GroupContentTest, TheLinesShowAQuarterOfASecondAfterTheMove) {
    ListGroupMatrix* w = OpenChantier();
    ASSERT_NE(w, nullptr);
    const QStringList baignoire = {QStringLiteral("2|Baignoire acrylique|BA-170|01|Plomberie.ZXB|OUI"),
                                   QStringLiteral("1|Vidage|VI-1|03|Sanitaire.ZXB|NON")};
    EXPECT_EQ(Shown(*w), baignoire);
    sheet::Workbook& book = Content(*w);
    EXPECT_EQ(book.NumSheets(), 1);
    EXPECT_FALSE(book.ShowTabs());
    // On row 2, the quantity (1) and import (9) columns are yellow and columns 2 to 8 white.
    // Resolve turns the colour kept in the format into the actual one before the comparison.
    for (int c = 1; c <= 9; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(book.Formats().Resolve(book.Formats().PatternSRC(1, 2, c).foreground),
                  c == 1 || c == 9 ? kLightYellow : kWhite);
    }
    EXPECT_EQ(book.Display().ColHeadingText(2, 1), QStringLiteral("Libellé"));
    EXPECT_EQ(book.Display().ColHeadingText(8, 1), QStringLiteral("Base source"));
    EXPECT_EQ(book.Display().RowHeadingText(1, 1), QStringLiteral(" "));
    EXPECT_EQ(w->Label4->Caption(), QStringLiteral("Liste des articles qui composent le groupe sélectionné"));
    EXPECT_EQ(w->Label53->Caption(), QStringLiteral("Baignoire"));
    EXPECT_EQ(w->Label56->Caption(), QStringLiteral("450.50"));
    EXPECT_TRUE(w->SSCheck1[0]->isVisibleTo(w));
    EXPECT_FALSE(w->Label10->isVisibleTo(w));

    // SelectRow is used without MoveTo in order to stop the clock just short of the limit: after
    // 249 ms the lines of Baignoire are still there, and 1 ms more brings those of Douche.
    SelectRow(*w, 2);
    Pass(249);
    EXPECT_EQ(Shown(*w), baignoire);
    Pass(1);
    EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("1|Receveur|RE-80|01|Plomberie.ZXB|OUI")});
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1002);
    EXPECT_EQ(w->Label56->Caption(), QStringLiteral("Aucun"));

    // Another cell of the same row shows nothing new: what the sheet holds stays until the display
    // is forced.
    book.SetTextSRC(1, 1, 2, QStringLiteral("Autre"));
    // "Autre" was put straight into the workbook as a marker. A fresh display would overwrite it
    // with "Receveur", so its survival shows that a change of column within row 2 reloads nothing.
    w->F1BookGROUP[0]->SetSelection(2, 3, 2, 3);
    Pass(250);
    EXPECT_EQ(book.TextSRC(1, 1, 2), QStringLiteral("Autre"));
    // Once the remembered row is forgotten, a selection on the same row 2 counts as new and the
    // lines are read again.
    w->State().ForgetShownRow();
    w->F1BookGROUP[0]->SetSelection(2, 2, 2, 2);
    Pass(250);
    EXPECT_EQ(book.TextSRC(1, 1, 2), QStringLiteral("Receveur"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(GroupContentTest, TheWebIndicatorShowsForGroupsOfDownloadedBasesOnly) {
    struct Case {
        const char* name;
        std::vector<const char*> bases;
        bool web;
    };
    // A name with [~WEB] and one with a date such as [0125] both count as web bases, but a single
    // Plomberie.ZXB beside a web base takes the indicator away. The lines are all given path 9,
    // the local ones too, so the path alone cannot decide the outcome.
    const Case cases[] = {{"Locale", {"Plomberie.ZXB"}, false},
                          {"Web", {"CATALOG[~WEB].zxb", "AUTRE[0125].ZXB"}, true},
                          {"Mixte", {"CATALOG[~WEB].zxb", "Plomberie.ZXB"}, false}};
    std::vector<GroupRow> groups;
    for (size_t i = 0; i < std::size(cases); ++i)
        groups.push_back({QString::fromLatin1(cases[i].name), QStringLiteral("R%1").arg(i), 1001 + int(i)});
    path_ = MakeGroups(3, QStringLiteral("Web.GRP"), groups);
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<LineRow> lines;
        for (const char* base : cases[i].bases)
            lines.push_back({1, QStringLiteral("Article"), QStringLiteral("A1"), 9, QString::fromLatin1(base)});
        // The number is built exactly as for the group above, 1001 plus the position of the case,
        // which is what ties the lines to their group.
        AddLines(path_, 1001 + int(i), lines);
    }
    ListGroupMatrix* w = Open(3, QStringLiteral("Web.GRP"));
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is looked up by name, so the test does not depend on the order of the list.
        // indexOf counts from 0 and rows from 1; a name that is not there would give row 0.
        MoveTo(*w, int(VisibleNames(*w).indexOf(QString::fromLatin1(c.name))) + 1);
        EXPECT_EQ(w->Label53->Caption(), QString::fromLatin1(c.name));
        EXPECT_EQ(w->Label10->isVisibleTo(w), c.web);
        // Label6 and the check boxes are the counterpart of Label10: when one side shows, the
        // other is hidden.
        EXPECT_EQ(w->Label6->isVisibleTo(w), !c.web);
        for (ui::CheckBox* box : w->SSCheck1)
            EXPECT_EQ(box->isVisibleTo(w), !c.web);
    }
}

TEST_F(GroupContentTest, ACalculationGroupShowsItsTwoSheetsAndADamagedOneShowsItsLines) {
    struct Case {
        const char* name;
        bool damaged;
    };
    for (const Case& c : {Case{"valid", false}, Case{"damaged", true}}) {
        SCOPED_TRACE(c.name);
        ListGroupMatrix* w = OpenChantier();
        ASSERT_NE(w, nullptr);
        const QByteArray stored = c.damaged ? QByteArrayLiteral("pas un classeur") : TwoSheets();
        // The calculation goes in while Baignoire is shown and Douche has not yet been read, so
        // the move below is the first time the window meets it.
        SetCalculation(1002, stored);
        // The answer is queued before the move because the message appears while the group is
        // being displayed.
        if (c.damaged)
            TestScript::Answer(ui::vbOK);
        MoveTo(*w, 2);
        // The reference is kept through the moves that follow: the window reloads this same
        // workbook, whose sheet count goes from two back to one.
        sheet::Workbook& book = Content(*w);
        if (c.damaged) {
            const QString message = QStringLiteral("Impossible de lire le groupe sélectionné !\r\n\r\nLe fichier de "
                                                   "calcul étendu est endommagé. Vous pouvez tenter de le recréer.");
            EXPECT_EQ(TestScript::MessageTexts(), QStringList{message});
            EXPECT_EQ(TitleOf(message), QStringLiteral("Erreur dans le fichier de calcul étendu"));
            // With a calculation that cannot be read, the group is treated as a simple one: one
            // sheet, no tabs, and the stored quantity 1 shown again.
            EXPECT_FALSE(w->State().IntelliGroup);
            EXPECT_EQ(book.NumSheets(), 1);
            EXPECT_FALSE(book.ShowTabs());
            EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("1|Receveur|RE-80|01|Plomberie.ZXB|OUI")});
        } else {
            EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
            EXPECT_TRUE(w->State().IntelliGroup);
            ASSERT_EQ(book.NumSheets(), 2);
            EXPECT_TRUE(book.ShowTabs());
            EXPECT_EQ(book.Sheet(), 1);
            EXPECT_EQ(book.SheetName(1), QString::fromUtf8("Quantités"));
            EXPECT_EQ(book.NumberSRC(1, 2, 2), 3);
            EXPECT_EQ(book.TextSRC(2, 1, 1), QStringLiteral("GROUPE A FEUILLE DE CALCUL"));
            EXPECT_EQ(book.Formats().Resolve(book.Formats().PatternSRC(2, 1, 1).foreground), kLightYellow);
            // The quantities are the calculation's: the stored ones are not shown.
            EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("|Receveur|RE-80|01|Plomberie.ZXB|OUI")});
            EXPECT_EQ(w->Label4->Caption(), QStringLiteral("Feuille de paramétrage du groupe sélectionné"));
        }
        // Back to a simple group: one sheet again.
        MoveTo(*w, 1);
        EXPECT_EQ(book.NumSheets(), 1);
        EXPECT_EQ(Shown(*w).size(), 2);
        // Displaying and leaving the group outside edit mode must not rewrite the calculation. The
        // bytes are compared as a whole, so even the damaged text has to come back unchanged.
        EXPECT_EQ(StoredCalculation(*w->State().GroupObject, 1002), stored);
        // The window is unloaded before the next pass deletes and rebuilds the base under the same
        // name.
        w->UnloadMe();
        Settle();
    }
}

TEST_F(GroupContentTest, TheQuantitiesOfACalculationAreStoredFromEditModeOnly) {
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        ListGroupMatrix* w = OpenChantier();
        ASSERT_NE(w, nullptr);
        SetCalculation(1002, TwoSheets());
        if (edit)
            ClickTool(*w, "ID_EditMode");
        MoveTo(*w, 2);
        ASSERT_TRUE(w->State().IntelliGroup);
        Type(*w, 2, 2, QStringLiteral("7"));
        // The sheet takes the typed 7 in both modes; what differs is whether the base receives it
        // when the group is left.
        EXPECT_EQ(Content(*w).NumberSRC(1, 2, 2), 7);
        MoveTo(*w, 1);
        // Leaving the group is what stores the calculation: 7 from edit mode, and still the 3 of
        // TwoSheets otherwise. The line's own quantity follows the same rule, 0 after a save and
        // the original 1 without one.
        EXPECT_EQ(StoredQuantity(*w->State().GroupObject, 1002), edit ? 7 : 3);
        // From edit mode the lines are written too, their quantities being the calculation's.
        EXPECT_EQ(Lines(*w, 1002),
                  QStringList{edit ? QStringLiteral("1|0|Receveur|RE-80|1|Plomberie.ZXB")
                                   : QStringLiteral("1|1|Receveur|RE-80|1|Plomberie.ZXB")});
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        w->UnloadMe();
        Settle();
    }
}

TEST_F(GroupContentTest, EditModeWritesTheLinesWhenItLeavesTheGroup) {
    ListGroupMatrix* w = OpenInEditMode();
    ASSERT_NE(w, nullptr);
    // Row 1 loses its description and its reference but keeps its quantity of 2 and its path. That
    // is enough for it to count as blank and be dropped on saving.
    Type(*w, 1, 2, QString());
    Type(*w, 1, 3, QString());
    Type(*w, 2, 1, QStringLiteral("5"));
    Type(*w, 2, 2, QStringLiteral("Vidage \"rapide\""));
    // Typing alone writes nothing: the base still has both lines until the group is left.
    EXPECT_EQ(Lines(*w, 1001).size(), 2);
    MoveTo(*w, 2);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    // The blank row dropped, the others renumbered from 1 in sheet order.
    EXPECT_EQ(Lines(*w, 1001), QStringList{QStringLiteral("1|5|Vidage 'rapide'|VI-1|3|Sanitaire.ZXB")});
    EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("1|Receveur|RE-80|01|Plomberie.ZXB|OUI")});
    // Coming back reads the lines from the base again, so this checks what was really saved: one
    // row, with the double quotes turned into apostrophes.
    MoveTo(*w, 1);
    EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("5|Vidage 'rapide'|VI-1|03|Sanitaire.ZXB|NON")});
    // Moving away from a group that did not change writes nothing: a stored name without its
    // extension, which a save would complete, stays as it is.
    w->State().GroupObject->Execute(
        QStringLiteral("UPDATE ArticlesInGroup SET ArticleDatabase = 'Brut' WHERE AuxGroupIndex = 1002"));
    MoveTo(*w, 2);
    // This makes sure the sheet really held the bare name before the group is left. Otherwise the
    // check on the stored line would prove nothing.
    EXPECT_EQ(Content(*w).TextSRC(1, 1, 8), QStringLiteral("Brut"));
    MoveTo(*w, 1);
    EXPECT_EQ(Lines(*w, 1002), QStringList{QStringLiteral("1|1|Receveur|RE-80|1|Brut")});
}

TEST_F(GroupContentTest, ChangesMadeOutsideEditModeAreNeverWritten) {
    ListGroupMatrix* w = OpenChantier();
    ASSERT_NE(w, nullptr);
    const QStringList before = Lines(*w, 1001);
    struct Case {
        const char* name;
        const char* tool; // the tool clicked after the change, or none: a move to Douche and back
    };
    // The order of the cases matters: the second leaves the window in edit mode, where a change
    // followed by a move would be saved.
    for (const Case& c : {Case{"move", nullptr}, Case{"edit mode", "ID_EditMode"}}) {
        SCOPED_TRACE(c.name);
        w->F1BookGROUP[1]->SetSelection(2, 9, 2, 9);
        // 46 is the code of the Delete key, which puts the default OUI in the import column in
        // place of the stored NON.
        w->F1BookGROUP[1]->SendKey(46);
        EXPECT_EQ(Content(*w).TextSRC(1, 2, 9), QStringLiteral("OUI"));
        if (c.tool) {
            ClickTool(*w, c.tool);
            Pass(250);
        } else {
            MoveTo(*w, 2);
            MoveTo(*w, 1);
        }
        // NON is back because both ways reload the group from the base, which drops the change
        // made on the sheet.
        EXPECT_EQ(Content(*w).TextSRC(1, 2, 9), QStringLiteral("NON"));
        EXPECT_EQ(Lines(*w, 1001), before);
    }
    // Now in edit mode, the group left unchanged writes nothing either.
    MoveTo(*w, 2);
    EXPECT_EQ(Lines(*w, 1001), before);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(GroupContentTest, AFailedSaveKeepsTheFormerLinesAndStaysOnTheGroup) {
    ListGroupMatrix* w = OpenInEditMode();
    ASSERT_NE(w, nullptr);
    const QStringList before = Lines(*w, 1001);
    // This valid change on the first line would show in the base if the save kept the lines that
    // come before the failing one.
    Type(*w, 1, 1, QStringLiteral("7"));
    // A name longer than the field, which typing would have refused.
    const QString tooLong = QString(37, QLatin1Char('B')) + QStringLiteral(".ZXB");
    Content(*w).SetTextSRC(1, 2, 8, tooLong);
    TestScript::Answer(ui::vbOK);
    MoveTo(*w, 2);
    const QString prefix = QStringLiteral("Les lignes du groupe n'ont pas pu être enregistrées : le groupe garde ses "
                                          "lignes précédentes et la feuille garde vos modifications.\r\n\r\n");
    // Only the start of the message is compared, since more text follows the blank line.
    EXPECT_TRUE(MessageShownStartingWith(prefix));
    ASSERT_EQ(TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()),
              QStringLiteral("Enregistrement de la liste d'articles impossible"));
    EXPECT_EQ(Lines(*w, 1001), before);
    // The list has gone back to row 1, so that the selected row, the group shown and the sheet
    // with its unsaved changes still agree.
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), 1);
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1001);
    EXPECT_EQ(Content(*w).TextSRC(1, 1, 1), QStringLiteral("7"));
    EXPECT_EQ(Content(*w).TextSRC(1, 2, 8), tooLong);

    // Corrected, the group is written when the user leaves it.
    Type(*w, 2, 8, QStringLiteral("Sanitaire"));
    MoveTo(*w, 2);
    // The second name ends in a small ".zxb" because "Sanitaire" was typed without an extension
    // and completed. The first was not retyped and keeps its capitals. The 7 typed before the
    // failure is saved now.
    EXPECT_EQ(Lines(*w, 1001),
              (QStringList{QStringLiteral("1|7|Baignoire acrylique|BA-170|1|Plomberie.ZXB"),
                           QStringLiteral("2|1|Vidage|VI-1|3|Sanitaire.zxb")}));
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1002);
}

TEST_F(GroupContentTest, WebLinesWithoutAReferenceAreDroppedOnlyWhenTheUserAgrees) {
    const QString question = QStringLiteral(
        "Une ligne du groupe désigne un article d'une base Web sans donner sa référence : elle ne peut être "
        "enregistrée et sera retirée du groupe.\r\n\r\nVoulez-vous enregistrer le groupe sans elles ? (Non : retour "
        "au groupe)");
    ListGroupMatrix* w = OpenInEditMode();
    ASSERT_NE(w, nullptr);
    const QStringList before = Lines(*w, 1001);
    // Row 1 on a dated web base with its reference; row 2 without.
    Type(*w, 1, 7, QStringLiteral("9"));
    // Written directly because typing this name under path 9 would turn it into CATALOG[~WEB].zxb
    // at once. Here it is the save that has to make that change.
    Content(*w).SetTextSRC(1, 1, 8, QStringLiteral("CATALOG[0397].ZXB"));
    Type(*w, 2, 7, QStringLiteral("10"));
    Content(*w).SetTextSRC(1, 2, 8, QStringLiteral("AUTRE[0125].ZXB"));
    // The description stays, so the row is not blank and cannot be dropped silently: the user has
    // to be asked.
    Type(*w, 2, 3, QString());

    TestScript::Answer(ui::vbNo);
    MoveTo(*w, 2);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
    EXPECT_EQ(TitleOf(question), QStringLiteral("Articles Web sans référence"));
    // The second button of the question is No, so confirming by reflex returns to the group and
    // loses no line.
    EXPECT_EQ(TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(Lines(*w, 1001), before);
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), 1);
    // After No, the sheet keeps both rows as the user left them, and the second attempt can start
    // from there without typing them again.
    EXPECT_EQ(Shown(*w).size(), 2);

    // Without this, the list of messages would hold the question twice and the comparison below
    // would fail.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    MoveTo(*w, 2);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
    EXPECT_EQ(Lines(*w, 1001), QStringList{QStringLiteral("1|2|Baignoire acrylique|BA-170|9|CATALOG[~WEB].zxb")});
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1002);
}

TEST_F(GroupContentTest, TypedCellsAreCheckedAndCompleted) {
    struct Case {
        // The path decides how a dated name is treated. Under 9, CATALOG[0397].ZXB becomes
        // CATALOG[~WEB].zxb and [97] is refused; under 1, the same CATALOG[0397].ZXB stays as
        // typed.
        int path; // typed first in column 7
        int col;
        const char* typed;
        const char* shown;   // the cell afterwards
        const char* message; // the refusal, or none
    };
    const char* const paths = "Le chemins vont de 01 à 10 seulement !";
    // A refused entry leaves the cell as it was prepared: "abc" as a quantity gives 2 again. A
    // base name of 29 letters is accepted and completed to 33 characters, while one of 31 letters
    // is refused. For the import column, " n ", "no" and "NON" give NON and "x" gives OUI. A
    // description loses its outer spaces, and its double quotes become apostrophes.
    const Case cases[] = {
        {1, 1, "abc", "2", "Quantité invalide !"},
        {1, 1, "4.5", "4.5", nullptr},
        {1, 7, "0", "01", paths},
        {1, 7, "11", "01", paths},
        {1, 7, "abc", "01", paths},
        {1, 7, "3", "03", nullptr},
        {1, 8, "CATALOG", "CATALOG.zxb", nullptr},
        {9, 8, "CATALOG[0397].ZXB", "CATALOG[~WEB].zxb", nullptr},
        {9, 8, "CATALOG[97].ZXB", "Plomberie.ZXB",
         "Si vous employez une date dans le nom de base, son format doit impérativement être [MMYY].ZXB"},
        {1, 8, "CATALOG[0397].ZXB", "CATALOG[0397].ZXB", nullptr},
        {1, 8, "UNNOMDEBASEBEAUCOUPTROPLONGXXXX", "Plomberie.ZXB",
         "La longueur des noms de bases de données ne peut excèder 40 caractères au total !"},
        {1, 8, "UNNOMDEBASEASSEZLONGXXXXXXXXX", "UNNOMDEBASEASSEZLONGXXXXXXXXX.zxb", nullptr},
        {1, 9, " n ", "NON", nullptr},
        {1, 9, "no", "NON", nullptr},
        {1, 9, "NON", "NON", nullptr},
        {1, 9, "x", "OUI", nullptr},
        {1, 2, "  Baignoire \"ilot\"  ", "Baignoire 'ilot'", nullptr},
    };
    ListGroupMatrix* w = OpenInEditMode();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in column %2, path %3").arg(QString::fromUtf8(c.typed)).arg(c.col).arg(c.path).toStdString());
        // Row 1 is put back before each case, directly and so without checks, because a refused
        // entry must fall back to a known value and the cases must not depend on one another.
        Content(*w).SetNumberSRC(1, 1, 7, c.path);
        Content(*w).SetNumberSRC(1, 1, 1, 2);
        Content(*w).SetTextSRC(1, 1, 8, QStringLiteral("Plomberie.ZXB"));
        TestScript::ClearLog();
        if (c.message)
            TestScript::Answer(ui::vbOK);
        Type(*w, 1, c.col, QString::fromUtf8(c.typed));
        EXPECT_EQ(Content(*w).TextSRC(1, 1, c.col), QString::fromUtf8(c.shown));
        // The whole list is compared, so an accepted entry must show no message and a refused one
        // exactly one.
        EXPECT_EQ(TestScript::MessageTexts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
}

TEST_F(GroupContentTest, TheDeleteKeyGivesTheDefaultOfItsColumn) {
    struct Case {
        bool edit;
        int col;
        const char* shown; // the cell afterwards: elsewhere the key is the sheet's own
        bool beep;
    };
    // On the description the cell is emptied in both modes, but the beep comes only outside edit
    // mode. The cases use row 2, stored with path 3, Sanitaire.ZXB and NON, so 01, .zxb and OUI
    // can only come from the key.
    const Case cases[] = {{false, 9, "OUI", false}, {false, 7, "01", false}, {false, 8, ".zxb", false},
                          {false, 2, "", true},  {true, 2, "", false},     {true, 8, ".zxb", false}};
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        ListGroupMatrix* w = edit ? OpenInEditMode() : OpenChantier();
        ASSERT_NE(w, nullptr);
        for (const Case& c : cases) {
            // One window serves the cases of one mode; those of the other mode wait for the next
            // pass.
            if (c.edit != edit)
                continue;
            SCOPED_TRACE(c.col);
            TestScript::ClearLog();
            w->F1BookGROUP[1]->SetSelection(2, c.col, 2, c.col);
            w->F1BookGROUP[1]->SendKey(46);
            EXPECT_EQ(Content(*w).TextSRC(1, 2, c.col), QString::fromLatin1(c.shown));
            // Only the last entry of the log is looked at, after a test that there is one, since
            // back() on an empty log is undefined.
            const bool beeped = !TestScript::Log().empty() && TestScript::Log().back().kind == ui::DialogKind::Beep;
            EXPECT_EQ(beeped, c.beep) << testsupport::ScriptLog();
        }
        w->UnloadMe();
        Settle();
    }
}

} // namespace
