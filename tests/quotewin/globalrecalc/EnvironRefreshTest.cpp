#include "tests/quotewin/globalrecalc/EnvironFixture.h"

#include "platform/basic/Regional.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Frames.h"
#include "quotewin/environment/RefreshEnv.h"

#include "platform/db/Collation.h"
#include "platform/fs/Path.h"

#include <QFile>
#include <QPushButton>
#include <sqlite3.h>

namespace {

using testsupport::EnvironFixture;
using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::TaskIndex;

const QString Chapter = TaskIndex({1, 1});
const QString TaskA = TaskIndex({1, 1, 1}); // quantity 3 under a chapter of 2: each line counts 6 times
const QString TaskB = TaskIndex({1, 1, 2}); // 1 under the chapter: twice
const QString TaskC = TaskIndex({1, 2});    // 5
const QString TaskD = TaskIndex({1, 3});    // 0: nothing

QuotationLine LineOf(const QString& task, int line, std::vector<std::pair<QString, QVariant>> fields) {
    struct Lines : EnvironFixture {
        using RecalcFixture::Line;
    };
    return Lines::Line(task, line, std::move(fields));
}

// A chapter of two tasks and two tasks beside it; the lines name manufacturers, families and user
// fields, two kinds of supplies and of labour, two currency lines, a discount of 20 % with a
// negotiation and one of 100 %.
QuotationContent Fixture() {
    QuotationContent c;
    const auto task = [](std::initializer_list<int> n, int position, double quantity, bool leaf) {
        testsupport::QuotationTask t;
        t.index = TaskIndex(n);
        t.position = position;
        t.label = QStringLiteral("T%1").arg(position);
        t.quantity = quantity;
        t.isAMinute = leaf;
        return t;
    };
    c.tasks = {task({1}, 0, 1, false),   task({1, 1}, 1, 2, false), task({1, 1, 1}, 2, 3, true),
               task({1, 1, 2}, 3, 1, true), task({1, 2}, 4, 5, true),  task({1, 3}, 5, 0, true)};
    const QString Q = QStringLiteral("Quantity"), S = QStringLiteral("TotalSupply"),
                  K = QStringLiteral("SupplyKind"), M = QStringLiteral("Supplier"), F = QStringLiteral("Familly"),
                  U = QStringLiteral("UserDefinedField");
    for (const QString& t : {Chapter, TaskA, TaskB, TaskC, TaskD})
        c.lines.push_back(LineOf(t, 0, {}));
    c.lines.push_back(LineOf(Chapter, 1, {{Q, 1}, {S, 1000}, {K, 1}, {M, QStringLiteral("Chapitre")}}));
    c.lines.push_back(LineOf(TaskA, 1,
                             {{Q, 2}, {S, 100}, {K, 1}, {QStringLiteral("PricePerUnit"), 50}, {QStringLiteral("LocalDouble"), 0},
                              {QStringLiteral("TimeKind"), 1}, {QStringLiteral("TotalTime"), 1},
                              {QStringLiteral("TotalAmountForTime"), 40}, {M, QStringLiteral("Zeta")},
                              {F, QStringLiteral("CABLES")}}));
    c.lines.push_back(LineOf(TaskA, 2,
                             {{Q, 1}, {S, 90}, {K, 2}, {QStringLiteral("CoeffOnPrice"), 1.125},
                              {QStringLiteral("PriceOff"), 20}, {QStringLiteral("PricePerUnit"), 100},
                              {QStringLiteral("LocalDouble"), 2}, {M, QStringLiteral("ZETA")}}));
    c.lines.push_back(LineOf(TaskB, 1,
                             {{Q, 1}, {S, 50}, {K, 1}, {QStringLiteral("PriceOff"), 100},
                              {QStringLiteral("PricePerUnit"), 10}, {QStringLiteral("TimeKind"), 2},
                              {QStringLiteral("TotalTime"), 3}, {QStringLiteral("TotalAmountForTime"), 60},
                              {M, QStringLiteral("Fabricant A")}, {F, QStringLiteral("cables")}}));
    c.lines.push_back(LineOf(TaskC, 1, {{Q, 0}, {S, 999}, {K, 1}, {M, QStringLiteral("Zeta")}}));
    c.lines.push_back(LineOf(TaskC, 2,
                             {{Q, 1}, {S, 20}, {K, 3}, {F, QStringLiteral("Divers")}, {U, QStringLiteral("U1")}}));
    c.lines.push_back(LineOf(TaskD, 1, {{Q, 1}, {S, 777}, {K, 1}, {M, QStringLiteral("Zeta")}}));
    c.currencies = {{1, QStringLiteral("EUR"), 1}, {2, QStringLiteral("USD"), 0.9}};
    return c;
}

class EnvironRefreshTest : public EnvironFixture {
protected:
    Poste* OpenFixture(int16_t envirWord = 7) {
        Poste* w = OpenInViewE(Fixture(), QStringLiteral("Refresh"));
        if (w)
            w->EnvirWord = envirWord;
        return w;
    }
    // The refresh as view E's calculation runs it, the progress window's task labels recorded.
    QStringList Refresh(Poste* w) {
        QStringList shown;
        const QMetaObject::Connection seen = QObject::connect(
            &RefreshEnv::Notices(), &RefreshEnvNotices::TaskShown, [&shown](const QString& t) { shown << t; });
        EXPECT_EQ(w, Current());
        main_->CalculPartiel();
        QObject::disconnect(seen);
        return shown;
    }
    // Every cell of the six statistics sheets, as text.
    std::vector<QString> Figures(Poste* w) {
        std::vector<QString> cells;
        for (int s : {Supply, Labour, Makers, Families, UserFields, Currencies})
            for (int r = 1; r <= 260; ++r)
                for (int c = 1; c <= 8; ++c)
                    cells.push_back(Text(w, s, r, c));
        return cells;
    }
};

TEST_F(EnvironRefreshTest, TheLeafTasksLinesAreSummedIntoTheStatisticsSheets) {
    Poste* w = OpenFixture();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Env(w);
    book.SetTextSRC(1, 1, 3, QStringLiteral("{scanrows}"));
    book.SetTextSRC(1, 6, 3, QStringLiteral("{HIDEROW}"));
    book.SetTextSRC(1, 7, 3, QStringLiteral("{SHOWROW}"));
    book.Layout().SetRowHeight(7, 7, 0, 1);
    book.SetFormulaSRC(1, 10, 1, QStringLiteral("PxNetFourn._ZETA"));
    book.SetTextSRC(Labour, 120, 1, QStringLiteral("V"));
    book.SetSheet(Supply);
    book.SetActiveCell(9, 2, Supply);

    const QStringList shown = Refresh(w);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(shown, (QStringList{Path(2), Path(3), Path(4)}));

    struct Cell {
        int sheet, row, col;
        double value;
    };
    const Cell cells[] = {
        // Supplies per kind: cost and pre-negotiation cost; the chapter and the tasks of
        // quantity 0 count nothing.
        {Supply, 5, 3, 600 + 100}, {Supply, 6, 3, 540},  {Supply, 7, 3, 100},  {Supply, 5, 5, 600 + 100},
        {Supply, 6, 5, 480},       {Supply, 106, 3, 1340},
        // Hours and labour cost per kind.
        {Labour, 5, 4, 6},         {Labour, 5, 3, 240},  {Labour, 6, 4, 6},    {Labour, 6, 3, 120},
        {Labour, 106, 3, 12},      {Labour, 108, 3, 360},
        // Manufacturers in their order: list, pre-negotiation and negotiated amounts.
        {Makers, 4, 2, 100},       {Makers, 4, 3, 100},  {Makers, 4, 4, 100},  {Makers, 5, 2, 1200},
        {Makers, 5, 3, 1080},      {Makers, 5, 4, 1140}, {Makers, 254, 4, 100}, {Makers, 257, 2, 1340},
        // Families in the order met, with their hours per labour kind; the lines without one.
        {Families, 4, 2, 700},     {Families, 4, 4, 6},  {Families, 4, 5, 6},  {Families, 5, 2, 100},
        {Families, 254, 2, 540},
        // User fields.
        {UserFields, 4, 2, 100},   {UserFields, 254, 2, 1240},
        // Amounts per currency line and in the main currency.
        {Currencies, 4, 3, 600},   {Currencies, 6, 3, 540}, {Currencies, 6, 4, 486},
        // The name of a manufacturer read by a formula of the user's.
        {1, 10, 1, 1140},
    };
    for (const Cell& c : cells)
        EXPECT_NEAR(Number(w, c.sheet, c.row, c.col), c.value, 1e-9) << c.sheet << " R" << c.row << "C" << c.col;

    EXPECT_EQ(Text(w, Makers, 4, 1), QStringLiteral("FABRICANT A"));
    EXPECT_EQ(Text(w, Makers, 5, 1), QStringLiteral("ZETA"));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("PxNetFourn._ZETA")),
              QStringLiteral("Fabricants!$D$5"));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("PxNetFourn._FABRICANT_A")),
              QStringLiteral("Fabricants!$D$4"));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("PxNetFamille_CABLES")),
              QStringLiteral("Familles!$B$4"));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("PxNetUtilis._U1")),
              QStringLiteral("'Champs Utilisateurs'!$B$4"));
    EXPECT_EQ(Text(w, Families, 4, 1), QStringLiteral("CABLES"));
    EXPECT_EQ(Text(w, Families, 5, 1), QStringLiteral("Divers"));
    // Four hours columns at least: kinds 1 and 2 have hours, kinds 0 and 3 join them.
    for (int kind = 0; kind <= 4; ++kind)
        EXPECT_EQ(book.Layout().ColWidth(kind + 3, Families), kind <= 3 ? 2560 : 0) << kind;
    EXPECT_EQ(book.Layout().RowHeight(6, Families), 0);
    EXPECT_EQ(Formula(w, Supply, 6, 6), QStringLiteral("IF(E6<>0,ROUND((E6-C6)/E6,4),0)"));
    // Rows of kinds without figures are hidden; the filter "V" of the labour sheet applied again.
    EXPECT_EQ(book.Layout().RowHeight(5, Supply), 256);
    EXPECT_EQ(book.Layout().RowHeight(10, Supply), 0);
    EXPECT_EQ(book.Layout().RowHeight(7, Labour), 0);
    // Two currencies: the notice of the price summary in red.
    EXPECT_EQ(Text(w, Calc, 8, 3), QStringLiteral("Plusieurs monnaies différentes"));
    EXPECT_EQ(Text(w, Calc, 9, 3), QStringLiteral("(voir détail dans onglet 'Monnaies')"));
    EXPECT_EQ(book.Formats().FontSRC(Calc, 8, 3).color.value, 0x0000FF);
    // The markers of sheet 1.
    EXPECT_EQ(book.Layout().RowHeight(6, 1), 0);
    EXPECT_EQ(book.Layout().RowHeight(7, 1), 256);
    // Custom columns: none computed.
    EXPECT_EQ(Text(w, Custom, 4, 2), QStringLiteral("N/A"));
    // The view as it was.
    EXPECT_EQ(book.Sheet(), Supply);
    EXPECT_EQ(book.Row(), 9);
    EXPECT_EQ(book.Col(), 2);
    EXPECT_FALSE(w->Environment().EnvironBusy);
    EXPECT_FALSE(w->NeedEnvirRefresh);
    EXPECT_TRUE(w->isEnabled());
}

// Lines stored in another order than their keys' (a file edited for years) are walked as the keys
// order them: the progress names the tasks in the same order and every figure is the same.
TEST_F(EnvironRefreshTest, LinesStoredAgainstTheKeysOrderGiveTheSameWalkAndFigures) {
    Poste* w = OpenFixture();
    ASSERT_NE(w, nullptr);
    const QStringList before = Refresh(w);
    ASSERT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    const auto figures = [&] { return Figures(w); };
    const std::vector<QString> expected = figures();

    // The rows' order in the table turned round: the last line stored comes first.
    w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET _rid = -_rid"));
    w->NeedEnvirRefresh = true;
    EXPECT_EQ(Refresh(w), before);
    EXPECT_EQ(before, (QStringList{Path(2), Path(3), Path(4)}));
    EXPECT_EQ(figures(), expected);
}

// A refresh with nothing changed since the one before reads no line again and gives the same
// figures; a line changed through the window's own file, or committed by another program, is read
// and summed by the next refresh.
TEST_F(EnvironRefreshTest, ARefreshAfterNothingChangedReadsNoLineAndAChangedLineIsReadAgain) {
    Poste* w = OpenFixture();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Refresh(w), (QStringList{Path(2), Path(3), Path(4)}));
    ASSERT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    const auto figures = [&] { return Figures(w); };
    const std::vector<QString> expected = figures();
    ASSERT_EQ(Text(w, Makers, 4, 1), QStringLiteral("FABRICANT A"));

    w->NeedEnvirRefresh = true;
    EXPECT_EQ(Refresh(w), QStringList());
    EXPECT_EQ(figures(), expected);
    // Rows of the tasks written, as the bill's pricing writes them, leave the lines as they were.
    w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE WordProc SET WPRTotalPrice = WPRTotalPrice + 1"));
    w->NeedEnvirRefresh = true;
    EXPECT_EQ(Refresh(w), QStringList());
    EXPECT_EQ(figures(), expected);

    const QString lineOfB = QStringLiteral("TaskIndex = '%1' AND LineNumber = 1").arg(TaskB);
    w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET Supplier = 'Fabricant B' WHERE ") +
                                             lineOfB);
    w->NeedEnvirRefresh = true;
    EXPECT_EQ(Refresh(w), (QStringList{Path(2), Path(3), Path(4)}));
    EXPECT_EQ(Text(w, Makers, 4, 1), QStringLiteral("FABRICANT B"));

    // A change another program commits into the file.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fs::ToNative(w->OwnSlot()->QuotationFilePaths)).constData(), &other),
              SQLITE_OK);
    db::detail::RegisterFunctions(other);
    const QByteArray change = ("UPDATE Minute SET Supplier = 'Fabricant C', TotalSupply = 70 WHERE " + lineOfB).toUtf8();
    EXPECT_EQ(sqlite3_exec(other, change.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
    w->NeedEnvirRefresh = true;
    EXPECT_EQ(Refresh(w), (QStringList{Path(2), Path(3), Path(4)}));
    EXPECT_EQ(Text(w, Makers, 4, 1), QStringLiteral("FABRICANT C"));
    // Task B counts twice: 70 instead of 50.
    EXPECT_NEAR(Number(w, Makers, 4, 4), 140, 1e-9);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
}

// Under regional settings with a decimal comma, the figures written into the sheets are numbers
// still: amounts with cents stay in the totals that the price summary reads.
TEST_F(EnvironRefreshTest, FiguresWithCentsAreNumbersUnderADecimalComma) {
    basic::ScopedRegional french(basic::RegionalSettings::French());
    QuotationContent content = Fixture();
    for (QuotationLine& line : content.lines)
        if (line.task == TaskC && line.line == 2)
            for (auto& [name, value] : line.fields)
                if (name == QLatin1String("TotalSupply"))
                    value = 20.25;
    Poste* w = OpenInViewE(content, QStringLiteral("Virgule"));
    ASSERT_NE(w, nullptr);
    w->EnvirWord = 7;
    Refresh(w);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    const sheet::Workbook& book = Env(w);
    for (const auto& [row, value] : std::vector<std::pair<int, double>>{{7, 101.25}, {106, 1341.25}}) {
        EXPECT_EQ(book.ValueSRC(Supply, row, 3).kind, sheet::CellKind::Number) << row;
        EXPECT_NEAR(Number(w, Supply, row, 3), value, 1e-9) << row;
    }
    EXPECT_NEAR(Number(w, Supply, 104, 3), 1341.25, 1e-9);
}

TEST_F(EnvironRefreshTest, ListsSwitchedOffHideTheirRowsAndDefineNoNames) {
    Poste* w = OpenFixture(0);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Env(w);
    book.DefinedNames().SetDefinedName(QStringLiteral("PxNetFourn._ANCIEN"),
                                       QStringLiteral("Fabricants!$D$9"));
    book.DefinedNames().SetDefinedName(QStringLiteral("MaMarge"), QStringLiteral("0.15"));
    Refresh(w);
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("PxNetFourn._ANCIEN")));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("PxNetFourn._ZETA")));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("MaMarge")));
    EXPECT_EQ(book.Layout().RowHeight(4, Makers), 0);
    EXPECT_EQ(book.Layout().RowHeight(254, Makers), 0);
    EXPECT_EQ(book.Layout().RowHeight(100, Families), 0);
    EXPECT_NEAR(Number(w, Supply, 106, 3), 1340, 1e-9);
}

TEST_F(EnvironRefreshTest, OneCurrencyIsNamedInBlack) {
    QuotationContent c = Fixture();
    for (QuotationLine& l : c.lines)
        for (auto& [name, value] : l.fields)
            if (name == QLatin1String("LocalDouble"))
                value = 0;
    Poste* w = OpenInViewE(c, QStringLiteral("Monnaie"));
    ASSERT_NE(w, nullptr);
    Refresh(w);
    EXPECT_EQ(Text(w, Calc, 8, 3), QStringLiteral("Montants exprimés en EUR"));
    EXPECT_EQ(Text(w, Calc, 9, 3), QString());
    EXPECT_EQ(Env(w).Formats().FontSRC(Calc, 8, 3).color.value, 0);
    EXPECT_NEAR(Number(w, Currencies, 4, 3), 600 + 540, 1e-9);
}

TEST_F(EnvironRefreshTest, BeyondTwoHundredAndFiftyManufacturersTheRestGoesToTheUnnamedRow) {
    QuotationContent c = Leaves(1);
    const QString task = TaskIndex({1, 1});
    for (int k = 1; k <= 252; ++k)
        c.lines.push_back(LineOf(task, k,
                                 {{QStringLiteral("Quantity"), 1}, {QStringLiteral("TotalSupply"), 1},
                                  {QStringLiteral("Supplier"), QStringLiteral("F%1").arg(k, 3, 10, QLatin1Char('0'))}}));
    // A listed manufacturer after the overflow keeps its own line.
    c.lines.push_back(LineOf(task, 253, {{QStringLiteral("Quantity"), 1}, {QStringLiteral("TotalSupply"), 10},
                                         {QStringLiteral("Supplier"), QStringLiteral("F001")}}));
    Poste* w = OpenInViewE(c, QStringLiteral("Fabricants"));
    ASSERT_NE(w, nullptr);
    w->EnvirWord = 1;
    ui::TestScript::Answer(ui::vbOK);
    Refresh(w);
    ASSERT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Votre devis contient plus de 250 fabricants\rdifférents. Zexora ne peut les "
                                         "lister\rtous dans la feuille d'environnement. Seuls les\r250 premiers "
                                         "seront listés.")});
    EXPECT_EQ(ui::TestScript::Messages().front().icon, ui::vbExclamation);
    EXPECT_EQ(Text(w, Makers, 4, 1), QStringLiteral("F001"));
    EXPECT_NEAR(Number(w, Makers, 4, 4), 11, 1e-9);
    EXPECT_EQ(Text(w, Makers, 253, 1), QStringLiteral("F250"));
    EXPECT_NEAR(Number(w, Makers, 254, 4), 2, 1e-9);
    double total = 0;
    for (int r = 4; r <= 254; ++r)
        total += Number(w, Makers, r, 4);
    EXPECT_NEAR(total, 262, 1e-9);
}

TEST_F(EnvironRefreshTest, AFailingWalkTellsItsNumberAndWritesNothing) {
    QuotationContent c = Fixture();
    // A supply kind beyond the tables: the walk cannot place the line.
    c.lines.push_back(LineOf(TaskC, 3, {{QStringLiteral("Quantity"), 1}, {QStringLiteral("TotalSupply"), 5},
                                        {QStringLiteral("SupplyKind"), 140}}));
    Poste* w = OpenInViewE(c, QStringLiteral("Echec"));
    ASSERT_NE(w, nullptr);
    Env(w).SetNumberSRC(Supply, 5, 3, 123);
    ui::TestScript::Answer(ui::vbOK);
    Refresh(w);
    ASSERT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral(
                  "Une erreur s'est produite durant le recalcul\rd'environnement. Il se peut que les "
                  "montants\rsoient trop importants pour être représentés.\rLes données affichées dans les feuilles "
                  "seront\rprobablement invalides !\r\rErreur N°: 000009")});
    EXPECT_DOUBLE_EQ(Number(w, Supply, 5, 3), 123);
    EXPECT_FALSE(w->Environment().EnvironBusy);
    EXPECT_EQ(RefreshEnv::Shown(), nullptr);
}

TEST_F(EnvironRefreshTest, TheRateSheetButtonsFilterTheRowsAndKeepTheirChoice) {
    Poste* w = OpenFixture();
    ASSERT_NE(w, nullptr);
    Refresh(w);
    sheet::Workbook& book = Env(w);
    book.SetSheet(Supply);
    book.SetTextSRC(Supply, 20, 2, QStringLiteral("Menuiserie"));
    w->CommandX[0]->click();
    EXPECT_EQ(Text(w, Supply, 120, 1), QStringLiteral("V"));
    EXPECT_EQ(book.Layout().RowHeight(6, Supply), 256);
    EXPECT_EQ(book.Layout().RowHeight(20, Supply), 0);
    w->CommandX[1]->click();
    EXPECT_EQ(Text(w, Supply, 120, 1), QStringLiteral("L"));
    EXPECT_EQ(book.Layout().RowHeight(20, Supply), 256);
    EXPECT_EQ(book.Layout().RowHeight(30, Supply), 0);
    w->CommandX[2]->click();
    EXPECT_EQ(Text(w, Supply, 120, 1), QStringLiteral("A"));
    EXPECT_EQ(book.Layout().RowHeight(30, Supply), 256);
    book.Layout().SetColHidden(3, 3, true, Supply);
    w->CommandX[4]->click();
    EXPECT_TRUE(book.Layout().IsColumnVisible(3, Supply));
    EXPECT_EQ(book.Layout().RowHeight(3, Supply), 1200);
}

TEST_F(EnvironRefreshTest, AWorkbookWithoutItsListSheetsGetsWhatItHasAndNamesTheRest) {
    Poste* w = OpenFixture();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Env(w);
    // An older workbook that stops after the manufacturers.
    book.DeleteSheets(Families, book.NumSheets() - Makers);
    ASSERT_EQ(book.NumSheets(), Makers);
    ui::TestScript::Answer(ui::vbOK);
    Refresh(w);
    ASSERT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Les opérations suivantes n'ont pas pu être effectuées dans "
                                         "l'environnement :\r- Familles\r- Champs Utilisateurs\r- Monnaies\r- "
                                         "Champs personnalisés")})
        << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages().front().icon, ui::vbExclamation);
    // The sheets that are there hold their figures.
    EXPECT_NEAR(Number(w, Supply, 106, 3), 1340, 1e-9);
    EXPECT_NEAR(Number(w, Labour, 108, 3), 360, 1e-9);
    EXPECT_NEAR(Number(w, Makers, 5, 4), 1140, 1e-9);
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("PxNetFourn._ZETA")),
              QStringLiteral("Fabricants!$D$5"));
    EXPECT_EQ(Text(w, Calc, 8, 3), QStringLiteral("Plusieurs monnaies différentes"));
    EXPECT_FALSE(w->Environment().EnvironBusy);
    EXPECT_TRUE(w->isEnabled());
}

} // namespace
