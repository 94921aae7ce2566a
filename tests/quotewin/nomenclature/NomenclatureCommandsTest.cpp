// The commands of view N through the main window's tools: the refresh that finds the cursor's row
// again, the export that asks for grouped rows first, the paste of one copied cell played as a
// typed one, and the repricing of one row that leaves its task unmarked.
#include "tests/quotewin/nomenclature/NomenclatureFixture.h"

#include "mainwin/MDIZX.h"
#include "platform/db/Database.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

namespace {

using testsupport::NomenclatureFixture;
using namespace BuildUpFields;

class NomenclatureCommandsTest : public NomenclatureFixture {
protected:
    void Click(const char* id) {
        main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QString::fromUtf8(id)));
        ui::DoEvents();
    }
    // The row of line 1 of task 1.1.1 in the nomenclature of lines only, 0 when none.
    static int RowOfFirstTube(Poste* w) {
        const sheet::Workbook& book = Nom(w);
        for (int r = 1; r <= book.LastUsedRow(1); ++r)
            if (book.TextSRC(1, r, 2) == Task({1, 1, 1}) && book.NumberSRC(1, r, 3) == 1)
                return r;
        return 0;
    }
    static bool Journaled(Poste* w, const QString& call) {
        for (const QString& c : w->CommandJournal())
            if (c == call)
                return true;
        return false;
    }
};

TEST_F(NomenclatureCommandsTest, TheRefreshPutsTheCursorBackOnTheFirstVisibleRowOfTheSameValues) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    sheet::Workbook& book = Nom(w);
    ASSERT_EQ(Rows(w).value(9), QStringLiteral("L|Tube cuivre 12|120"));
    struct Case {
        int row, found;
    };
    // Rows 9 and 10 (sheet rows, from 1) show the same values: the first of them is found.
    for (const Case c : {Case{10, 10}, Case{9, 8}}) {
        book.SetActiveCell(c.row, 5, 1);
        book.SetTopLeft(book.View(1).topRow, 5, 1);
        const int rebuilds = w->Nomenclature().Rebuilds;
        ui::TestScript::Answer(ui::vbOK);
        Click("ID_RefreshNOM");
        EXPECT_EQ(w->Nomenclature().Rebuilds, rebuilds + 1) << c.row;
        EXPECT_EQ(book.Row(1), c.found) << c.row;
        EXPECT_EQ(book.Col(1), 5) << c.row;
        EXPECT_EQ(book.View(1).leftCol, 5) << c.row;
        EXPECT_EQ(NomenclatureSavedColumn, 5);
        EXPECT_EQ(NomenclatureSavedLeftColumn, 5);
        // The scratch row is emptied after.
        EXPECT_EQ(Poste::ScratchBook()->LastUsedRow(1), 0) << c.row;
    }
    ExpectWindowsBack(w);
}

TEST_F(NomenclatureCommandsTest, TheExportAsksForGroupedRowsAndOpensTheOrderingWindowOnlyWithThem) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    const QString question = QStringLiteral("Les lignes doivent être groupées pour accèder à cette fonction.\r\r"
                                            "Voulez-vous les grouper maintenant ?");
    w->NomGroupTheRows = 0;
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    Click("ID_Exportverssystèmedecommande");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], (std::pair{question, QStringLiteral("Grouper les lignes ?")}));
    EXPECT_EQ(w->NomGroupTheRows, 0);
    EXPECT_FALSE(w->Timer11->Enabled());
    EXPECT_FALSE(Journaled(w, QStringLiteral("Commande.Show(0)")));

    ui::TestScript::Answer(ui::vbYes);
    Click("ID_Exportverssystèmedecommande");
    EXPECT_EQ(w->NomGroupTheRows, 1);
    EXPECT_TRUE(w->Timer11->Enabled());
    // No export yet: the rebuild follows, the user asks again.
    EXPECT_FALSE(Journaled(w, QStringLiteral("Commande.Show(1)")));
    ui::TestScript::Answer(ui::vbOK);
    w->Nomenclature().Timer11_Timer();
    EXPECT_FALSE(w->Timer11->Enabled());
    for (const int grouping : {1, 2}) {
        w->NomGroupTheRows = int16_t(grouping);
        ui::TestScript::ClearLog();
        Click("ID_Exportverssystèmedecommande");
        EXPECT_TRUE(Messages().empty()) << grouping;
        EXPECT_TRUE(Journaled(w, QStringLiteral("Commande.Show(%1)").arg(grouping))) << grouping;
    }
}

TEST_F(NomenclatureCommandsTest, APasteIsRefusedOnALockedCellAndStoredAsTypedElsewhere) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    sheet::Workbook& book = Nom(w);
    const int row = RowOfFirstTube(w);
    ASSERT_GT(row, 0);
    const int description = Col(w, Description);
    ASSERT_FALSE(book.LockedSRC(1, row, description));
    NomenclatureCellClipboard = QStringLiteral("Tube inox 14");
    // The task key column is locked: a beep and nothing stored.
    book.SetActiveCell(row, 2, 1);
    Click("ID_Paste");
    EXPECT_EQ(book.TextSRC(1, row, 2), Task({1, 1, 1}));
    const auto stored = [&] {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT Description FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), db::dbOpenSnapshot,
            {Task({1, 1, 1})});
        const QString text = r->Fields(0).Value().toString();
        r->Close();
        return text;
    };
    EXPECT_EQ(stored(), QStringLiteral("Tube cuivre 12"));
    // The description is stored as typed, the copied text kept for the next paste.
    book.SetActiveCell(row, description, 1);
    Click("ID_Paste");
    EXPECT_EQ(stored(), QStringLiteral("Tube inox 14"));
    EXPECT_EQ(book.TextSRC(1, row, description), QStringLiteral("Tube inox 14"));
    EXPECT_EQ(NomenclatureCellClipboard, QStringLiteral("Tube inox 14"));
    ExpectWindowsBack(w);
}

TEST_F(NomenclatureCommandsTest, ARowRepricedFromTheNomenclatureLeavesItsTaskUnmarked) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    sheet::Workbook& book = Nom(w);
    const int row = RowOfFirstTube(w);
    ASSERT_GT(row, 0);
    const db::DatabasePtr& d = w->State().MinuteObjectDatabase;
    const auto field = [&](const char* name, int line) {
        const db::RecordsetPtr r = d->OpenRecordset(QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND "
                                                                   "LineNumber = ?")
                                                        .arg(QString::fromLatin1(name)),
                                                    db::dbOpenSnapshot, {Task({1, 1, 1}), line});
        const QVariant v = r->Fields(0).Value();
        r->Close();
        return v;
    };
    const double supply = field("TotalSupply", 1).toDouble();
    ASSERT_GT(supply, 0);
    // The row's unit price doubled, as a typed value leaves it: the line is priced from its row.
    const int price = Col(w, PricePerUnit);
    book.SetNumberSRC(1, row, price, book.NumberSRC(1, row, price) * 2);
    w->BuildUp().RecalcTheLineInNom(row);
    EXPECT_NEAR(field("TotalSupply", 1).toDouble(), 2 * supply, 0.01);
    EXPECT_NE(field("Unit", 0).toString(), QStringLiteral("RECALC!"));
    EXPECT_FALSE(w->BuildUp().Line().RecalcingNomenclatureLine);
}

} // namespace
