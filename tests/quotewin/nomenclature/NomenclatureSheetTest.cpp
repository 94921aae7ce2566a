// The nomenclature sheet of the derived quotation, switched to view N through the real view
// switch and rebuilt as the restart timer rebuilds it, read back row by row and cell by cell.
#include "tests/quotewin/nomenclature/NomenclatureFixture.h"

#include "platform/db/Collation.h"

#include <algorithm>

using namespace testsupport;
using namespace BuildUpFields;

namespace {

class NomenclatureSheetTest : public NomenclatureFixture {
protected:
    // The options as the view's tools set them, then the build that their timer starts.
    static void Show(Poste* w, bool lineMode, int grouping, int keyOne, int keyTwo) {
        w->NomRowMode = lineMode;
        w->NomGroupTheRows = int16_t(grouping);
        w->TheKeyOne = int16_t(keyOne);
        w->TheKeyTwo = int16_t(keyTwo);
        w->State().ExitPaging = true;
        w->Timer11->SetEnabled(true);
        basic::TestClock::Active()->Advance(250);
    }
    static QString TreeMessage() {
        return QStringLiteral("MsgBox \"Erreur, impossible de trouver la quantité dans l'arborescence !\" "
                              "title=\"ERREUR\" buttons=OK icon=Critical -> OK");
    }
};

TEST_F(NomenclatureSheetTest, EachModeGroupingAndKeyListsTheRowsInOrderWithTheirSums) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    ASSERT_EQ(w->TheWhereAmIString(), QStringLiteral("N"));
    ui::TestScript::ClearLog();
    struct Case {
        bool lineMode;
        int grouping, keyOne, keyTwo;
        QStringList rows;
    };
    const Case cases[] = {
        // By supplier: the Null and the empty supplier share one group; three tubes of one article
        // make a visible block; the line of a task that the tree lacks has no quantity.
        {false,
         0,
         0,
         0,
         {"L|Coude|88", "S|Sous total :|SUM(G1:G1)|hidden", "L|Vanne 1/4|33", "S|Sous total :|SUM(G3:G3)|hidden",
          "S|Total fabricant : |SUM(G1:G4)/2", "L|Raccord|#N/A", "S|Sous total :|SUM(G6:G6)|hidden",
          "L|Tube cuivre 12|66", "L|Tube cuivre 12|66", "L|Tube cuivre 12|120", "S|Sous total :|SUM(G8:G10)",
          "S|Total fabricant : Alpha|SUM(G6:G11)/2", "L|Etiquette|0", "S|Sous total :|SUM(G13:G13)|hidden",
          "L|Joint|220", "S|Sous total :|SUM(G15:G15)|hidden", "S|Total fabricant : Beta|SUM(G13:G16)/2",
          "S|TOTAL GENERAL :|SUM(G1:G17)/3"}},
        // One row per article: the tube at another price is another article.
        {false,
         1,
         0,
         0,
         {"L|Coude|88|hidden", "S|Coude|SUM(G1:G1)", "L|Vanne 1/4|33|hidden", "S|Vanne 1/4|SUM(G3:G3)",
          "S|Total fabricant : |SUM(G1:G4)/2", "L|Raccord|#N/A|hidden", "S|Raccord|SUM(G6:G6)",
          "L|Tube cuivre 12|66|hidden", "L|Tube cuivre 12|66|hidden", "S|Tube cuivre 12|SUM(G8:G9)",
          "L|Tube cuivre 12|120|hidden", "S|Tube cuivre 12|SUM(G11:G11)", "S|Total fabricant : Alpha|SUM(G6:G12)/2",
          "L|Etiquette|0|hidden", "S|Etiquette|SUM(G14:G14)", "L|Joint|220|hidden", "S|Joint|SUM(G16:G16)",
          "S|Total fabricant : Beta|SUM(G14:G17)/2", "S|TOTAL GENERAL :|SUM(G1:G18)/3"}},
        // Totals only, by labour kind: the articles hide with their lines.
        {false,
         2,
         6,
         0,
         {"L|Etiquette|0|hidden", "H|Etiquette|SUM(G1:G1)|hidden", "L|Joint|220|hidden", "H|Joint|SUM(G3:G3)|hidden",
          "L|Raccord|#N/A|hidden", "H|Raccord|SUM(G5:G5)|hidden", "L|Vanne 1/4|33|hidden",
          "H|Vanne 1/4|SUM(G7:G7)|hidden", "S|Total type de MO 00 - |SUM(G1:G8)/2", "L|Coude|88|hidden",
          "H|Coude|SUM(G10:G10)|hidden", "S|Total type de MO 01 - [Heure] Ouvrier 1|SUM(G10:G11)/2",
          "L|Tube cuivre 12|66|hidden", "L|Tube cuivre 12|66|hidden", "H|Tube cuivre 12|SUM(G13:G14)|hidden",
          "L|Tube cuivre 12|120|hidden", "H|Tube cuivre 12|SUM(G16:G16)|hidden",
          "S|Total type de MO 03 - [Jour] Ouvrier 3|SUM(G13:G17)/2", "S|TOTAL GENERAL :|SUM(G1:G18)/3"}},
        // By supply kind then family, every line shown.
        {false,
         0,
         5,
         2,
         {"L|Etiquette|0", "S|Sous total :|SUM(G1:G1)|hidden", "L|Joint|220", "S|Sous total :|SUM(G3:G3)|hidden",
          "S|Total type de FO 00 - |SUM(G1:G4)/2", "L|Tube cuivre 12|66", "L|Tube cuivre 12|66",
          "L|Tube cuivre 12|120", "S|Sous total :|SUM(G6:G8)", "L|Vanne 1/4|33", "S|Sous total :|SUM(G10:G10)|hidden",
          "S|Total type de FO 05 - Fourniture 5|SUM(G6:G11)/2", "L|Coude|88", "S|Sous total :|SUM(G13:G13)|hidden",
          "L|Raccord|#N/A", "S|Sous total :|SUM(G15:G15)|hidden", "S|Total type de FO 07 - Fourniture 7|SUM(G13:G16)/2",
          "S|TOTAL GENERAL :|SUM(G1:G17)/3"}},
        // By family then supplier, one row per article.
        {false,
         1,
         1,
         1,
         {"L|Coude|88|hidden", "S|Coude|SUM(G1:G1)", "L|Raccord|#N/A|hidden", "S|Raccord|SUM(G3:G3)",
          "L|Tube cuivre 12|66|hidden", "L|Tube cuivre 12|66|hidden", "S|Tube cuivre 12|SUM(G5:G6)",
          "L|Tube cuivre 12|120|hidden", "S|Tube cuivre 12|SUM(G8:G8)", "S|Total famille : Cuivre|SUM(G1:G9)/2",
          "L|Etiquette|0|hidden", "S|Etiquette|SUM(G11:G11)", "L|Joint|220|hidden", "S|Joint|SUM(G13:G13)",
          "S|Total famille : Divers|SUM(G11:G14)/2", "L|Vanne 1/4|33|hidden", "S|Vanne 1/4|SUM(G16:G16)",
          "S|Total famille : Robinetterie|SUM(G16:G17)/2", "S|TOTAL GENERAL :|SUM(G1:G18)/3"}},
        // Line mode: the quantities of the build-up lines under a header of each group; the first
        // header of a blank supplier says so.
        {true,
         0,
         0,
         0,
         {"S|Fabricant non spécifié|", "L|Coude|4", "L|Vanne 1/4|1", "S|Alpha|", "L|Raccord|2",
          "L|Tube cuivre 12|3", "L|Tube cuivre 12|2", "L|Tube cuivre 12|1", "S|Beta|", "L|Etiquette|5",
          "L|Joint|10"}},
        // Line mode by labour kind then supplier; grouping has no meaning there.
        {true,
         2,
         6,
         1,
         {"S|00 - |", "L|Vanne 1/4|1", "L|Raccord|2", "L|Etiquette|5", "L|Joint|10", "S|01 - [Heure] Ouvrier 1|",
          "L|Coude|4", "S|03 - [Jour] Ouvrier 3|", "L|Tube cuivre 12|3", "L|Tube cuivre 12|2",
          "L|Tube cuivre 12|1"}},
    };
    const sheet::Workbook& book = Nom(w);
    for (const Case& c : cases) {
        const std::string name = "line " + std::to_string(c.lineMode) + " grouping " + std::to_string(c.grouping) +
                                 " keys " + std::to_string(c.keyOne) + "/" + std::to_string(c.keyTwo);
        ui::TestScript::ClearLog();
        if (!c.lineMode)
            ui::TestScript::Answer(ui::vbOK);
        Show(w, c.lineMode, c.grouping, c.keyOne, c.keyTwo);
        EXPECT_EQ(Rows(w), c.rows) << name;
        // Total mode tells once a build that a task is missing; line mode looks nothing up.
        EXPECT_EQ(testsupport::ScriptLog(), c.lineMode ? std::string("  (empty)") : "  " + TreeMessage().toStdString())
            << name;
        EXPECT_EQ(w->State().TotalAreShownInNomenclatures, !c.lineMode) << name;
        if (c.lineMode) {
            EXPECT_EQ(w->NomGroupTheRows, 0) << name;
            continue;
        }
        // The general total of every amount is the sum of the lines' amounts.
        const int total = book.LastUsedRow(1);
        for (Field f : {TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice}) {
            double lines = 0;
            for (int r = 1; r < total; ++r)
                if (book.TextSRC(1, r, 2).size() == 16)
                    lines += book.NumberSRC(1, r, Col(w, f));
            EXPECT_NEAR(book.NumberSRC(1, total, Col(w, f)), lines, 1e-9) << name << " field " << f;
        }
    }
    ExpectWindowsBack(w);
}

TEST_F(NomenclatureSheetTest, EachKindOfRowHasItsLook) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    const int32_t zone = 0x80C0FF;
    ForMainOnly::Slot(CurrentQuotationSlot).NomenclatureExtendColors = zone;
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    const sheet::Workbook& book = Nom(w);
    const int description = Col(w, Description), last = book.MaxCol(1);
    const auto fill = [&](int r, int c) { return book.Formats().PatternSRC(1, r, c); };
    const auto font = [&](int r, int c) { return book.Formats().FontSRC(1, r, c); };
    const auto border = [&](int r, int c, sheet::BorderIndex side) {
        return int(book.Formats().BorderSRC(1, r, c, side).style);
    };
    // A line keeps the look of its columns; the description column is not locked.
    EXPECT_FALSE(book.Formats().LockedSRC(1, 1, description));
    EXPECT_FALSE(font(1, description).bold);
    // A block summary: the zone colour, bold, locked, the description on the right; a block of
    // three lines is framed with its summary.
    for (int c = 4; c <= last; ++c) {
        EXPECT_EQ(fill(11, c).pattern, 1) << c;
        EXPECT_EQ(fill(11, c).foreground.value, zone) << c;
        EXPECT_EQ(fill(11, c).background.value, zone) << c;
        EXPECT_TRUE(font(11, c).bold) << c;
        EXPECT_TRUE(book.Formats().LockedSRC(1, 11, c)) << c;
        EXPECT_EQ(border(8, c, sheet::kTop), 1) << c;
        EXPECT_EQ(border(11, c, sheet::kBottom), 1) << c;
    }
    EXPECT_EQ(book.Formats().FormatSRC(1, 11, description).alignment.horizontal, 4);
    EXPECT_TRUE(book.Formats().FormatSRC(1, 11, description).alignment.wrap);
    EXPECT_EQ(book.Formats().FormatSRC(1, 11, description).alignment.vertical, 2);
    // A subtotal: white bold letters on black; the total: the zone colour.
    for (int c = 4; c <= last; ++c) {
        EXPECT_EQ(fill(12, c).foreground.value, 0) << c;
        EXPECT_EQ(font(12, c).color.value, 0xFFFFFF) << c;
        EXPECT_TRUE(font(12, c).bold) << c;
        EXPECT_EQ(fill(18, c).foreground.value, zone) << c;
        EXPECT_TRUE(font(18, c).bold) << c;
        EXPECT_TRUE(book.Formats().LockedSRC(1, 18, c)) << c;
    }
    // The sheet: a thick frame, thin lines between the columns.
    for (int r : {1, 9, 18}) {
        EXPECT_EQ(border(r, 1, sheet::kLeft), 5) << r;
        EXPECT_EQ(border(r, last, sheet::kRight), 5) << r;
        EXPECT_EQ(border(r, description, sheet::kLeft), 1) << r;
        EXPECT_EQ(border(r, description, sheet::kRight), 1) << r;
    }
    for (int c : {1, description, last}) {
        EXPECT_EQ(border(1, c, sheet::kTop), 5) << c;
        EXPECT_EQ(border(18, c, sheet::kBottom), 5) << c;
    }
    // A protected sheet without row headings, repainted, the cursor on row 1 in the first wide
    // column.
    EXPECT_TRUE(book.Protection().Protected(1));
    EXPECT_TRUE(book.RepaintOn());
    EXPECT_EQ(book.Display().RowHeadingText(1), QString());
    EXPECT_EQ(book.Row(), 1);
    EXPECT_EQ(book.Col(), ForMainOnly::FindFirstWideColumn(*w));
    EXPECT_EQ(book.MaxRow(1), 18);

    // Line mode: the headers in white bold letters on black, centred, every header framing the
    // rows from 1; a thin line under the last line of each article.
    w->NomRowMode = true;
    w->Nomenclature().GroupTheRowsInNom();
    ASSERT_EQ(book.TextSRC(1, 4, description), QStringLiteral("Alpha"));
    for (int c = 4; c <= last; ++c) {
        EXPECT_EQ(fill(4, c).foreground.value, 0) << c;
        EXPECT_EQ(font(4, c).color.value, 0xFFFFFF) << c;
        EXPECT_TRUE(book.Formats().LockedSRC(1, 4, c)) << c;
        EXPECT_EQ(border(4, c, sheet::kBottom), 1) << c;
        EXPECT_EQ(border(5, c, sheet::kBottom), 1) << c;
        EXPECT_EQ(border(6, c, sheet::kBottom), 0) << c;
        EXPECT_EQ(border(8, c, sheet::kBottom), 1) << c;
    }
    EXPECT_EQ(book.Formats().FormatSRC(1, 4, description).alignment.horizontal, 3);
    EXPECT_EQ(border(1, 4, sheet::kTop), 5);
    EXPECT_EQ(border(7, 4, sheet::kLeft), 1);
}

TEST_F(NomenclatureSheetTest, OneRowPerArticleRepeatsItsLastLineWithTheSumsOfItsBlock) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomGroupTheRows = 1;
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    const sheet::Workbook& book = Nom(w);
    // Rows 8 and 9 are the first two tubes, row 10 their article.
    ASSERT_EQ(Rows(w).value(9), QStringLiteral("S|Tube cuivre 12|SUM(G8:G9)"));
    for (Field f : {Description, Unit, PricePerUnit, Supplier, Reference, Familly, SupplyKind, TimeKind}) {
        const int c = Col(w, f);
        EXPECT_EQ(book.FormulaSRC(1, 10, c), Wendrix::GetColumnLetters(c) + QStringLiteral("9")) << f;
        EXPECT_EQ(book.TextSRC(1, 10, c), book.TextSRC(1, 9, c)) << f;
    }
    for (Field f : {Quantity, TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice}) {
        const QString letters = Wendrix::GetColumnLetters(Col(w, f));
        EXPECT_EQ(book.FormulaSRC(1, 10, Col(w, f)),
                  QStringLiteral("SUM(") + letters + QStringLiteral("8:") + letters + QStringLiteral("9)"))
            << f;
        EXPECT_DOUBLE_EQ(book.NumberSRC(1, 10, Col(w, f)), book.NumberSRC(1, 8, Col(w, f)) + book.NumberSRC(1, 9, Col(w, f)))
            << f;
    }
    EXPECT_EQ(book.ValueSRC(1, 10, Col(w, LineNumber)).kind, sheet::CellKind::Empty);
    EXPECT_EQ(book.TextSRC(1, 10, 2), QString());
    EXPECT_FALSE(book.Layout().RowHidden(10, 1));
}

TEST_F(NomenclatureSheetTest, TheLinesOfNoValueAndTheBranchDecideWhatIsListed) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    const auto lines = [&] {
        QStringList listed;
        for (const QString& row : Rows(w))
            if (row.startsWith(QLatin1Char('L')))
                listed << row.section(QLatin1Char('|'), 1, 1);
        return listed;
    };
    EXPECT_TRUE(lines().contains(QStringLiteral("Etiquette")));
    // Without a price nor a time a line is left out when asked.
    w->NomHideNVRows = true;
    w->Nomenclature().GroupTheRowsInNom();
    EXPECT_FALSE(lines().contains(QStringLiteral("Etiquette")));
    EXPECT_EQ(lines().size(), 7);
    w->NomHideNVRows = false;
    struct Case {
        QString selector;
        QStringList listed;
    };
    const QStringList everything{"Coude", "Vanne 1/4", "Raccord", "Tube cuivre 12", "Tube cuivre 12",
                                 "Tube cuivre 12", "Etiquette", "Joint"};
    const Case cases[] = {
        {Task({1}), everything},
        // Chapter 1 with its sub-task; chapter 2's lines and the missing task's are not in it.
        {Task({1, 1}), {"Coude", "Tube cuivre 12", "Tube cuivre 12", "Joint"}},
        {Task({1, 1, 2, 1}), {"Tube cuivre 12"}},
        // A selector too short, or naming no task, lists the whole quotation.
        {QStringLiteral("0101"), everything},
        {Task({1, 9}), everything},
        {QString(), everything},
    };
    for (const Case& c : cases) {
        w->State().TheNomTreeSelector = c.selector;
        w->Nomenclature().GroupTheRowsInNom();
        EXPECT_EQ(lines(), c.listed) << c.selector.toStdString();
        EXPECT_EQ(testsupport::ScriptLog(), std::string("  (empty)")) << c.selector.toStdString();
    }
    // An eight-level index lists that task's own lines only.
    const QString deep = QStringLiteral("0101020301020304");
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) VALUES (?, 1, 'Profond', 1)"),
        {deep});
    w->State().TheNomTreeSelector = deep;
    w->Nomenclature().GroupTheRowsInNom();
    // The task is not in the tree: everything is listed, the deep line with it.
    EXPECT_EQ(lines().size(), 9);
}

TEST_F(NomenclatureSheetTest, TheOrderIsThatOfTheFileEngineIgnoringCase) {
    QuotationContent c = RealisticPricedContent({1, 1, 0});
    QuotationLine header;
    header.task = RealisticTaskIndex(1, 1);
    c.lines.push_back(header);
    const QStringList suppliers{"beta", "Alpha", "éclair", "ALPHA", "Eclair", "zinc", "10 tubes", "Été"};
    for (int i = 0; i < suppliers.size(); ++i)
        c.lines.push_back(Line(RealisticTaskIndex(1, 1), i + 1, QStringLiteral("Article %1").arg(i), &suppliers[i], 1, 1,
                               {}));
    Poste* w = OpenLines(c, {}, QStringLiteral("Ordre"));
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    QStringList shown;
    const sheet::Workbook& book = Nom(w);
    for (int r = 1; r <= book.LastUsedRow(1); ++r)
        if (book.TextSRC(1, r, 2).size() == 16)
            shown << book.TextSRC(1, r, Col(w, Supplier));
    QStringList sorted = suppliers;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        const int byText = db::compareText(a, b);
        return byText != 0 ? byText < 0 : false;
    });
    ASSERT_EQ(shown.size(), sorted.size());
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(db::compareText(shown[i], sorted[i]), 0) << i << " " << shown.join(QLatin1Char(',')).toStdString();
}

TEST_F(NomenclatureSheetTest, AQuotationWithoutLinesShowsItsTotalAloneInTotalModeAndNothingInLineMode) {
    QuotationContent c = RealisticPricedContent({1, 2, 0});
    Poste* w = OpenLines(c, {}, QStringLiteral("Vide"));
    ASSERT_NE(w, nullptr);
    EnterNomenclature(w);
    // The total covers its own row alone: nothing to sum.
    EXPECT_EQ(Rows(w), QStringList{QStringLiteral("S|TOTAL GENERAL :|SUM(G1:G1)/3")});
    EXPECT_EQ(Nom(w).TextSRC(1, 1, Col(w, Quantity)), QString());
    EXPECT_EQ(Nom(w).MaxRow(1), 5);
    w->NomRowMode = true;
    w->Nomenclature().GroupTheRowsInNom();
    EXPECT_TRUE(Rows(w).isEmpty());
    EXPECT_EQ(Nom(w).MaxRow(1), 5);
    EXPECT_EQ(testsupport::ScriptLog(), std::string("  (empty)"));
}

TEST_F(NomenclatureSheetTest, KeysAndGroupingOutOfRangeAreWrittenBackAsTheyAreUsed) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    // As the file may hold them; the build clamps them before the tools show them.
    w->TheKeyOne = 9;
    w->TheKeyTwo = -1;
    w->NomGroupTheRows = 5;
    ui::TestScript::Answer(ui::vbOK);
    w->Nomenclature().GroupTheRowsInNom();
    EXPECT_EQ(w->TheKeyOne, 6);
    EXPECT_EQ(w->TheKeyTwo, 0);
    EXPECT_EQ(w->NomGroupTheRows, 0);
    // Sorted by labour kind only before the fixed fields.
    EXPECT_EQ(Rows(w).value(8), QStringLiteral("S|Total type de MO 00 - |SUM(G1:G8)/2"));
}

} // namespace
