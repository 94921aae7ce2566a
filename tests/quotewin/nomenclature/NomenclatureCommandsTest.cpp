// The commands of view N through the main window's tools: the refresh that finds the cursor's row
// again, the export that asks for grouped rows first, the paste of one copied cell played as a
// typed one, and the repricing of one row that leaves its task unmarked.
#include "tests/quotewin/nomenclature/NomenclatureFixture.h"

#include "management/Commande.h"
#include "mainwin/MDIZX.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <sqlite3.h>

namespace {

using testsupport::NomenclatureFixture;
using namespace BuildUpFields;

class NomenclatureCommandsTest : public NomenclatureFixture {
protected:
    void Click(const char* id) {
        main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QString::fromUtf8(id)));
        ui::DoEvents();
    }
    // The derived quotation in view N by lines only (no totals).
    Poste* OpenByLines() {
        Poste* w = OpenDerived();
        if (!w)
            return nullptr;
        w->NomRowMode = true;
        EnterNomenclature(w);
        return w;
    }
    // The row of line 1 of task 1.1.1 in the nomenclature of lines only, 0 when none.
    static int RowOfFirstTube(Poste* w) {
        const sheet::Workbook& book = Nom(w);
        for (int r = 1; r <= book.LastUsedRow(1); ++r)
            if (book.TextSRC(1, r, 2) == Task({1, 1, 1}) && book.NumberSRC(1, r, 3) == 1)
                return r;
        return 0;
    }
    // A field of a stored line, Null when there is no such line.
    static QVariant StoredIn(Poste* w, const QString& task, int line, const char* field) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(QString::fromLatin1(field)),
            db::dbOpenSnapshot, {task, line});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    // A field of the stored line that row `r` of the nomenclature shows.
    static QVariant StoredAt(Poste* w, int r, const char* field) {
        const sheet::Workbook& book = Nom(w);
        return StoredIn(w, book.TextSRC(1, r, 2), int(book.NumberSRC(1, r, 3)), field);
    }
    // The line rows of the group around `row`, up to the borders that close the groups.
    static std::vector<int> GroupAround(Poste* w, int row) {
        const sheet::Workbook& book = Nom(w);
        const int c0 = ForMainOnly::FindFirstWideColumn(*w);
        const auto bordered = [&](int r) {
            return book.Formats().FormatSRC(1, r, c0).borders[sheet::kBottom].style != 0;
        };
        const auto lineRow = [&](int r) { return book.TextSRC(1, r, 2).size() == 16 && book.NumberSRC(1, r, 3) != 0; };
        std::vector<int> group;
        for (int r = row - 1; r > 0 && lineRow(r) && !bordered(r); --r)
            group.push_back(r);
        if (!bordered(row))
            for (int r = row + 1; r <= book.LastUsedRow(1) && lineRow(r); ++r) {
                group.push_back(r);
                if (bordered(r))
                    break;
            }
        return group;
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
        book.Display().SetTopLeft(book.Display().View(1).topRow, 5, 1);
        const int rebuilds = w->Nomenclature().Rebuilds;
        ui::TestScript::Answer(ui::vbOK);
        Click("ID_RefreshNOM");
        EXPECT_EQ(w->Nomenclature().Rebuilds, rebuilds + 1) << c.row;
        EXPECT_EQ(book.Row(1), c.found) << c.row;
        EXPECT_EQ(book.Col(1), 5) << c.row;
        EXPECT_EQ(book.Display().View(1).leftCol, 5) << c.row;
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
        bool shown = false;
        ui::TestScript::AnswerFormAs<Commande>([&](Commande& d) {
            shown = true;
            d.Command3->click();
        });
        Click("ID_Exportverssystèmedecommande");
        EXPECT_TRUE(shown) << grouping;
        EXPECT_TRUE(Messages().empty()) << grouping;
        EXPECT_TRUE(Journaled(w, QStringLiteral("Commande.Show(%1)").arg(grouping))) << grouping;
    }
}

TEST_F(NomenclatureCommandsTest, APasteIsRefusedOnALockedCellAndStoredAsTypedElsewhere) {
    Poste* w = OpenByLines();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Nom(w);
    const int row = RowOfFirstTube(w);
    ASSERT_GT(row, 0);
    const int description = Col(w, Description);
    ASSERT_FALSE(book.Formats().LockedSRC(1, row, description));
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
    Poste* w = OpenByLines();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Nom(w);
    const int row = RowOfFirstTube(w);
    ASSERT_GT(row, 0);
    const auto field = [&](const char* name, int line) { return StoredIn(w, Task({1, 1, 1}), line, name); };
    const double supply = field("TotalSupply", 1).toDouble();
    ASSERT_GT(supply, 0);
    // The row's unit price doubled, as a typed value leaves it: the line is priced from its row.
    const int price = Col(w, PricePerUnit);
    book.SetNumberSRC(1, row, price, book.NumberSRC(1, row, price) * 2);
    w->BuildUp().Pricing().RecalcTheLineInNom(row);
    EXPECT_NEAR(field("TotalSupply", 1).toDouble(), 2 * supply, 0.01);
    EXPECT_NE(field("Unit", 0).toString(), QStringLiteral("RECALC!"));
    EXPECT_FALSE(w->BuildUp().Line().RecalcingNomenclatureLine);
}

// The current line's values carried over its group of the real nomenclature, by lines only: the
// copied fields in every record of the group, the quantities and amounts left, each task marked.
TEST_F(NomenclatureCommandsTest, TheValuesOfALineAreCarriedToTheOtherLinesOfItsGroup) {
    Poste* w = OpenByLines();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Nom(w);
    const int row = RowOfFirstTube(w);
    ASSERT_GT(row, 0);
    const std::vector<int> group = GroupAround(w, row);
    ASSERT_FALSE(group.empty()) << Rows(w).join(QLatin1Char('\n')).toStdString();
    const db::DatabasePtr& d = w->State().MinuteObjectDatabase;
    const auto read = [&](int r, const char* field) { return StoredAt(w, r, field); };
    struct Kept {
        QVariant quantity, supply, selling;
    };
    std::vector<Kept> kept;
    for (int r : group)
        kept.push_back({read(r, "Quantity"), read(r, "TotalSupply"), read(r, "LineSellingPrice")});
    // The carried line's price coefficient neutral, as 0.
    d->Execute(QStringLiteral("UPDATE Minute SET CoeffOnPrice = 0 WHERE TaskIndex = ? AND LineNumber = ?"),
               {book.TextSRC(1, row, 2), int(book.NumberSRC(1, row, 3))});
    book.SetActiveCell(row, Col(w, Description), 1);
    main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Reporterlesvaleurs")));
    ui::DoEvents();
    for (size_t i = 0; i < group.size(); ++i) {
        const int r = group[i];
        for (const char* field : {"Description", "PricePerUnit", "FreeDouble1", "Supplier", "EncodingFreeTextField"})
            EXPECT_EQ(read(r, field).toString(), read(row, field).toString()) << r << " " << field;
        // A neutral coefficient reaches the records as the 1 that laying a row with its column keeps.
        for (const auto& [field, name] : {std::pair{CoeffOnPrice, "CoeffOnPrice"}, std::pair{CoeffOnTime, "CoeffOnTime"}}) {
            const double carried = read(row, name).toDouble();
            EXPECT_EQ(read(r, name).toDouble(), carried == 0 && Col(w, field) > 0 ? 1.0 : carried) << r << " " << name;
        }
        EXPECT_EQ(read(r, "Quantity"), kept[i].quantity) << r;
        EXPECT_EQ(read(r, "TotalSupply"), kept[i].supply) << r;
        EXPECT_EQ(read(r, "LineSellingPrice"), kept[i].selling) << r;
        // The row is laid again from its record, and its task marked for recalculation.
        EXPECT_EQ(book.TextSRC(1, r, Col(w, Description)), book.TextSRC(1, row, Col(w, Description))) << r;
        const db::RecordsetPtr header = d->OpenRecordset(
            QStringLiteral("SELECT Unit FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), db::dbOpenSnapshot,
            {book.TextSRC(1, r, 2)});
        EXPECT_EQ(header->EOF_() ? QString() : header->Fields(0).Value().toString(), QStringLiteral("RECALC!")) << r;
        header->Close();
    }
    EXPECT_TRUE(w->BuildUp().MinuteInErrorCalc);
    EXPECT_EQ(book.Row(1), row);
    // The bill's totals are those of its rows as the closed tasks left them.
    sheet::Workbook& bill = *w->State().BillBook;
    std::vector<double> shown;
    for (int sheet = 1; sheet <= bill.NumSheets(); ++sheet)
        for (int r = 1; r <= bill.LastDataRow(sheet); ++r)
            for (int c = 1; c <= 30; ++c)
                shown.push_back(bill.NumberSRC(sheet, r, c));
    bill.Calc().Recalc();
    size_t k = 0;
    for (int sheet = 1; sheet <= bill.NumSheets(); ++sheet)
        for (int r = 1; r <= bill.LastDataRow(sheet); ++r)
            for (int c = 1; c <= 30; ++c)
                ASSERT_EQ(bill.NumberSRC(sheet, r, c), shown[k++]) << sheet << " " << r << " " << c;
    ExpectWindowsBack(w);
}

// A record the file refuses half-way through the group takes back the rows already carried: the
// message is shown, the file holds every line as before, and the nomenclature is drawn again.
TEST_F(NomenclatureCommandsTest, ACarryTheFileRefusesHalfWayLeavesTheWholeGroupAsItWas) {
    Poste* w = OpenByLines();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Nom(w);
    const int row = RowOfFirstTube(w);
    ASSERT_GT(row, 0);
    const std::vector<int> group = GroupAround(w, row);
    ASSERT_GE(group.size(), 2u);
    const auto read = [&](int r) { return StoredAt(w, r, "Description").toString(); };
    std::vector<QString> before;
    for (int r : group)
        before.push_back(read(r));
    const int refused = group.back();
    const QString sql = QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF Description ON Minute WHEN "
                                       "NEW.TaskIndex = '%1' AND NEW.LineNumber = %2 BEGIN SELECT "
                                       "RAISE(ABORT, 'disk full'); END")
                            .arg(book.TextSRC(1, refused, 2))
                            .arg(int(book.NumberSRC(1, refused, 3)));
    sqlite3* raw = w->State().MinuteObjectDatabase->Conn()->Handle();
    ASSERT_EQ(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    w->State().NeedANomRefresh = false;
    book.SetActiveCell(row, Col(w, Description), 1);
    ui::TestScript::Answer(ui::vbOK);
    Click("ID_Reporterlesvaleurs");
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_TRUE(ui::TestScript::Messages().front().text.startsWith(
        QStringLiteral("Erreur durant la copie des données sur tous les articles !")));
    ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    for (size_t i = 0; i < group.size(); ++i)
        EXPECT_EQ(read(group[i]), before[i]) << group[i];
    EXPECT_TRUE(w->State().NeedANomRefresh);
    ExpectWindowsBack(w);
}

} // namespace
