/*
 * Checks the import of group pointers from a spreadsheet in three stages: workbook rows turned
 * into transfer lines, the import window driven from its tool, and the groups of the open list
 * marked from a transfer file. The stages meet in files on disk, one holding the transfer lines
 * and one the headings chosen for the columns, and the set-up deletes both so that a test starts
 * from neither. A scripted answer has to be queued before its dialog appears. Cells are addressed
 * as sheet, row, column, with rows and columns counted from 1.
 */
#include "tests/bases/groups/GroupWindowFixture.h"

#include "bases/groups/GroupListTransfer.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "exchange/GetXLGroups.h"
#include "exchange/GroupsList.h"
#include "exchange/SpreadsheetTransfer.h"
#include "platform/basic/Regional.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Timer.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <tuple>

namespace {

using namespace testsupport;
using ui::TestScript;

// These texts must equal the entries of GroupListTransfer::Headings() exactly: the chooser's row
// is found with indexOf, and a text not in the list would give -1, which selects nothing. The part
// in brackets is also the tag that begins the transfer line, so "[Nom du groupe] - Texte" over
// "Mur" gives "[Nom du groupe]Mur".
const QString kName = QStringLiteral("[Nom du groupe] - Texte");
const QString kReference = QStringLiteral("[Référence du groupe] - Texte");
const QString kQuantity = QStringLiteral("[Quantité] - Numérique");

class GetXLGroupsTest : public GroupWindowTest {
protected:
    // The expected texts, such as "2,50" and "3,5", hold only under French settings with a comma
    // as separator. DecimalSeparator is a global separate from those settings, so it is set on its
    // own and its former value kept for TearDown.
    void SetUp() override {
        GroupWindowTest::SetUp();
        regional_ = std::make_unique<basic::ScopedRegional>(basic::RegionalSettings::French());
        savedDecimal_ = DecimalSeparator;
        DecimalSeparator = QStringLiteral(",");
        GetXLGroups::Install();
        for (const QString& f : {SpreadsheetTransfer::GroupColumnsFile(), GroupWindowInsertion::GroupListFile()})
            if (fs::FileExists(f))
                fs::Kill(f);
        if (!fs::FolderExists(QStringLiteral("C:\\TABLEURS")))
            fs::MkDir(QStringLiteral("C:\\TABLEURS"));
    }
    // Undoes SetUp in the reverse order, so the base fixture is taken down with the separator and
    // regional settings it was set up with.
    void TearDown() override {
        GetXLGroups::Uninstall();
        DecimalSeparator = savedDecimal_;
        regional_.reset();
        GroupWindowTest::TearDown();
    }
    // Writes the rows to sheet 1 from row 1 and returns the path. An empty string leaves its cell
    // unwritten, so a missing reference is a really empty cell. The file name is fixed, so a
    // second call replaces the first workbook.
    static QString ListFile(const std::vector<QStringList>& rows) {
        sheet::Workbook book;
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    book.SetEntrySRC(1, int(r) + 1, c + 1, rows[r][c]);
        const QString path = QStringLiteral("C:\\TABLEURS\\Groupes.xlsx");
        book.Write(path, sheet::FileType::SpreadsheetV5);
        return path;
    }
    // The window reads its file from a timer. If waiting does not fire it, the handler is called
    // directly; the second test of Enabled keeps the load from running twice.
    void Loaded(GetXLGroups& f) {
        if (f.Timer1->Enabled())
            Pass(300);
        if (f.Timer1->Enabled())
            f.Timer1_Timer();
    }
    static void On(GetXLGroups& f, int row, int col) {
        f.F1Book1->SetSelection(row, col, row, col);
        f.F1Book1->SetActiveCell(row, col);
    }
    // Element 0 is list row 1. The texts are taken as displayed, so an unmarked group gives an
    // empty string, not "0".
    static QStringList Quantities(ListGroupMatrix& w, int rows) {
        QStringList q;
        for (int r = 1; r <= rows; ++r)
            q << List(w).TextSRC(1, r, 1);
        return q;
    }

    std::unique_ptr<basic::ScopedRegional> regional_;
    QString savedDecimal_;
};

// Each heading kind gives its line, with the user's decimal separator; cells of no instruction and
// columns of no heading give none; the file reads back block by block.
TEST_F(GetXLGroupsTest, TheTransferLinesFollowTheHeadingOfEachColumn) {
    sheet::Workbook book;
    // One heading for each of the columns A to H. "Autre" is no known heading, so the "x" below it
    // gives no line. Under the cell headings, "abc" has no equals sign and "=B2" names no cell
    // before it, so they give none either.
    const QStringList headings = {kReference, kName, kQuantity, QStringLiteral("[Cellule A] - Spécial ex:'B12=7,30'"),
                                  QStringLiteral("[Cellule B] - Spécial ex:'B12=7,30'"),
                                  QStringLiteral("[Cellule C] - Spécial ex:'B12=7,30'"), QStringLiteral("Autre"),
                                  QStringLiteral("[Cellule D] - Spécial ex:'B12=7,30'")};
    const QStringList row2 = {QStringLiteral("R7"), QStringLiteral("Mur"), QStringLiteral("2,5"),
                              QStringLiteral("B12=7,30"), QStringLiteral("B3= \"Zone 2\" fin"), QStringLiteral("abc"),
                              QStringLiteral("x"), QStringLiteral("=B2")};
    for (int c = 0; c < row2.size(); ++c)
        book.SetEntrySRC(1, 2, c + 1, row2[c]);
    // Only the name is filled in row 3. Reference and quantity still give their lines, empty and
    // "0,00", whereas empty instruction cells give nothing.
    book.SetTextSRC(1, 3, 2, QStringLiteral("Dalle"));
    const QStringList lines = GetXLGroups::BlocksOf(book, headings, {{2, 3}});
    // Quantities carry two decimals and cell numbers five. The quoted entry becomes text without
    // its quotes; the closing one leaves a blank next to the blank already there, hence the two
    // spaces before "fin".
    EXPECT_EQ(lines, (QStringList{"[Référence du groupe]R7", "[Nom du groupe]Mur", "[Quantité]2,50",
                                  "[Cellule]NUMBER:B12=7,30000", "[Cellule]TEXT:B3=Zone 2  fin", "---END GROUP---",
                                  "[Référence du groupe]", "[Nom du groupe]Dalle", "[Quantité]0,00",
                                  "---END GROUP---"}));
    const QString file = GroupWindowInsertion::GroupListFile();
    GroupListTransfer::Write(file, lines);
    // The file is Latin-1 with CR LF after every line, the last included.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    EXPECT_EQ(fs::ReadAllBytes(file), bytes);
    const auto blocks = GroupListTransfer::Read(file);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].reference, QStringLiteral("R7"));
    EXPECT_EQ(blocks[0].quantity, QStringLiteral("2,50"));
    EXPECT_EQ(blocks[0].cells, (QStringList{"NUMBER:B12=7,30000", "TEXT:B3=Zone 2  fin"}));
    EXPECT_EQ(blocks[1].name, QStringLiteral("Dalle"));
    // Areas from column A to IV, the 256th, are whole rows and give their first and last row.
    // $B$9:$C$9 is not one, and neither it nor row 12 after it is returned.
    EXPECT_EQ(GetXLGroups::RowRanges(QStringLiteral("$A$2:$IV$4,$A$7:$IV$7,$B$9:$C$9,$A$12:$IV$12")),
              (std::vector<std::pair<int, int>>{{2, 4}, {7, 7}}));
}

// The list read through the window's tool: headings chosen once per column, a hundred rows
// refused, the rows chosen written and their groups marked with their quantities; a group not
// found asked about, and No keeping the groups found so far.
TEST_F(GetXLGroupsTest, TheGroupsOfTheChosenRowsAreMarkedWithTheirQuantities) {
    MakeGroups(2, QStringLiteral("Chantier.GRP"), testsupport::NumberedGroups(5));
    ListGroupMatrix* w = Open(2, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    std::vector<QStringList> rows = {{QStringLiteral("Lot 3"), QString(), QString()}};
    rows.push_back({QStringLiteral("Groupe 00002"), QStringLiteral("R00002"), QStringLiteral("3,5")});
    rows.push_back({QStringLiteral("Inconnu"), QStringLiteral("R99999"), QStringLiteral("1")});
    rows.push_back({QStringLiteral("Groupe 00004"), QString(), QStringLiteral("2")});
    // These rows make the file long enough for a selection of a hundred filled rows.
    for (int n = 0; n < 100; ++n)
        rows.push_back({QStringLiteral("Groupe 00001"), QString(), QStringLiteral("1")});
    const QString file = ListFile(rows);

    TestScript::ClearLog();
    TestScript::AnswerPaths({file});
    TestScript::AnswerFormAs<GetXLGroups>([&](GetXLGroups& f) {
        Loaded(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Import de pointeurs vers des groupes, à partir d'une trame Ms Excel"));
        EXPECT_EQ(f.HeadingRow().mid(0, 29), GroupListTransfer::Headings());
        // The window puts its heading row above the file's rows, so each moves down by one: "Lot
        // 3" is now in row 2, "Groupe 00002" in 3, "Inconnu" in 4 and "Groupe 00004" in 5.
        EXPECT_EQ(f.F1Book1->Book().TextSRC(0, 2, 1), QStringLiteral("Lot 3"));
        // Name in column A, reference in B: A's reference heading goes.
        for (const auto& [column, heading] : {std::pair{1, kName}, std::pair{2, kReference}}) {
            On(f, 1, column);
            TestScript::AnswerFormAs<GroupsList>([heading](GroupsList& chooser) {
                chooser.List1->setCurrentRow(int(GroupListTransfer::Headings().indexOf(heading)));
                QTest::mouseClick(chooser.Command1, Qt::LeftButton);
            });
            QTest::mouseClick(f.Command3, Qt::LeftButton);
        }
        EXPECT_EQ(f.HeadingRow().mid(0, 3), (QStringList{kName, kReference, kQuantity}));

        // Rows 3 to 102 are 100 rows, one more than the limit. The refusal must leave the window
        // open and its button enabled, since the same window is used again below.
        f.F1Book1->SetSelectionRange(QStringLiteral("$A$3:$IV$102"));
        TestScript::Answer(ui::vbOK);
        QTest::mouseClick(f.Command1, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.Command1->isEnabled());
        f.F1Book1->SetSelectionRange(QStringLiteral("$A$3:$IV$3,$A$4:$IV$6"));
        QTest::mouseClick(f.Command1, Qt::LeftButton);
        // Queued after the click because these questions come from the marking, which follows the
        // window's own work: No to the unknown group, then OK to the closing message.
        TestScript::Answers({ui::vbNo, ui::vbOK});
    });
    ClickTool(*w, "ID_ImportXLFrame");
    Pass(50);
    EXPECT_TRUE(TestScript::Unused().isEmpty()) << ScriptLog();
    const auto messages = TestScript::MessageTexts();
    ASSERT_EQ(messages.size(), 3) << ScriptLog();
    EXPECT_EQ(messages[0], QStringLiteral("Impossible d'importer plus de 99 lignes à la fois !"));
    EXPECT_EQ(messages[1], QStringLiteral("Le groupe : Inconnu / R99999 est introuvable dans cette base.\r\n\r\nVoulez "
                                          "vous néanmoins continuer ?"));
    EXPECT_EQ(TitleOf(messages[1]), QStringLiteral("Groupe introuvable"));
    EXPECT_EQ(messages[2], QStringLiteral("Les groupes sont maintenant sélectionnés à l'exception de ceux mentionné "
                                          "comme introuvables précédemment."));
    // "Groupe 00002" was marked before the unknown one stopped the run, so 00004 and 00001, which
    // come after it in the selection, stay unmarked.
    EXPECT_EQ(Quantities(*w, 5), (QStringList{QString(), QStringLiteral("3,5"), QString(), QString(), QString()}));
    QStringList order = SpreadsheetTransfer::ReadHeadings(SpreadsheetTransfer::GroupColumnsFile()).lines;
    EXPECT_EQ(order.size(), 256);
    EXPECT_EQ(order.mid(0, 4), (QStringList{kName, kReference, kQuantity, GroupListTransfer::Headings()[3]}));
}

// Pointers by name and reference, by name alone and by reference alone, compared trimmed and case
// aside: each marks the first row of the list that matches it, a later pointer to the same row
// giving it its own quantity, and the list's count of marked groups follows.
TEST_F(GetXLGroupsTest, EachPointerMarksTheFirstListedGroupItNames) {
    // Poutre comes first in the base and shares the reference M2 with a Mur, but the list sorts it
    // last. A search by reference alone therefore shows whether base order or list order decides.
    MakeGroups(2, QStringLiteral("Lots.GRP"),
               {{QStringLiteral("Poutre"), QStringLiteral("M2"), 1001},
                {QStringLiteral("Mur"), QStringLiteral("M1"), 1002},
                {QStringLiteral("Mur"), QStringLiteral("M2"), 1003},
                {QStringLiteral("Dalle"), QStringLiteral("D1"), 1004}});
    ListGroupMatrix* w = Open(2, QStringLiteral("Lots.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    const auto rowOf = [&](const QString& name, const QString& reference) {
        for (int r = 1; r <= 4; ++r)
            if (List(*w).TextSRC(1, r, 2) == name && List(*w).TextSRC(1, r, 3) == reference)
                return r;
        return 0;
    };
    // By name: Dalle, then the two Mur in the base's order, then Poutre.
    ASSERT_EQ(rowOf(QStringLiteral("Dalle"), QStringLiteral("D1")), 1);
    ASSERT_EQ(rowOf(QStringLiteral("Mur"), QStringLiteral("M1")), 2);
    ASSERT_EQ(rowOf(QStringLiteral("Mur"), QStringLiteral("M2")), 3);
    QStringList lines;
    // In turn: "m2" with " mur " marks row 3 with 2; "MUR" alone marks row 2, the first Mur, with
    // 3; " M2" alone finds row 3 before Poutre and replaces its 2 by 4; "d1" with "Dalle" marks
    // row 1 with 5.
    for (const auto& [reference, name, quantity] :
         {std::tuple{QStringLiteral("m2"), QStringLiteral(" mur "), 2.0},
          std::tuple{QString(), QStringLiteral("MUR"), 3.0},
          std::tuple{QStringLiteral(" M2"), QString(), 4.0},
          std::tuple{QStringLiteral("d1"), QStringLiteral("Dalle"), 5.0}}) {
        lines << *GroupListTransfer::LineOf(kReference, reference, 0)
              << *GroupListTransfer::LineOf(kName, name, 0)
              << *GroupListTransfer::LineOf(kQuantity, QString(), quantity) << GroupListTransfer::kEndOfGroup;
    }
    GroupListTransfer::Write(GroupWindowInsertion::GroupListFile(), lines);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w->SelectGroupsFromList();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Les groupes sont maintenant sélectionnés.")});
    EXPECT_EQ(Quantities(*w, 4),
              (QStringList{QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("4"), QString()}));
    // Four pointers but three distinct rows: the row marked twice counts once.
    EXPECT_EQ(List(*w).NumberSRC(1, w->State().TotalRow(), 7), 3);
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), 1);
}

} // namespace
