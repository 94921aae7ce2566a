// The current article's panel under the grid, the follow-up that evaluates its calculation sheet
// a quarter of a second after the last move, the discount file's rule, and the insert tools that
// follow the quotation's view.
#include "tests/bases/articles/ArticlePanelFixture.h"

#include "bases/articles/DiscountRule.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "platform/basic/Regional.h"

namespace {

using ui::TestScript;
using namespace testsupport;

// The panel is filled in two steps: at once on a move, from the article's own fields, and later by
// the follow-up, from its calculation sheet. Tests that check the second step have to wait for it;
// the others read the labels straight after GoTo.
class PanelTest : public ArticlePanelTest {
protected:
    // Gives the labels in index order, so one comparison covers price, discount, net price and the
    // two that follow.
    QStringList Totals(ListArtMatrix& w) {
        QStringList t;
        for (QLabel* l : w.ShowTotal)
            t << l->text();
        return t;
    }
    QStringList Infos(ListArtMatrix& w) {
        QStringList t;
        for (QLabel* l : w.ShowInfo)
            t << l->text();
        return t;
    }
    // Looks at the palette the label really carries, as the colour is how the panel marks a
    // discount it could not apply.
    static bool Red(QLabel* l) { return l->palette().color(QPalette::WindowText) == QColor(Qt::red); }
};

TEST_F(PanelTest, TheStandardPanelShowsAmountsWithTheCurrencyDatesTextsTimeAndKinds) {
    const QString path = MakeBase(3, QStringLiteral("Prix.zxb"), Temporary::ArticleKind::Standard, 0);
    AddArticle(path, With(Keys(QStringLiteral("Carrelage")),
                          {{QStringLiteral("UserDefinedField"), QStringLiteral("U1")},
                           {QStringLiteral("HardPrice"), 200.0},
                           {QStringLiteral("PriceOff"), 12.5},
                           {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                           {QStringLiteral("WorkTime"), 1.25},
                           {QStringLiteral("KindOfWork"), 3},
                           {QStringLiteral("SupplyKind"), 7},
                           {QStringLiteral("BaseDate"), At(2024, 3, 5, 14, 7, 9)},
                           {QStringLiteral("AlterDate"), At(2025, 1, 2)}}));
    // No price, currency or date is given here, so this article shows what the panel makes of
    // missing fields.
    AddArticle(path, Keys(QStringLiteral("Sans date")));
    // In this kind of base the currency is a number and not a text, so the panel has no name to
    // show and puts the number between brackets.
    const QString old = MakeNumericCurrencyBase(3, QStringLiteral("Ancienne.zxb"));
    AddArticle(old, With(Keys(QStringLiteral("Tuile")), {{QStringLiteral("HardPrice"), 200.0},
                                                          {QStringLiteral("Currencies"), 1}}));

    ListArtMatrix* w = Open(3, QStringLiteral("Prix.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    GoTo(*w, QStringLiteral("Carrelage"));
    // 200 less 12.5 % is 200 - 25 = 175. A date stored without a time is shown with 00:00:00.
    EXPECT_EQ(Totals(*w), (QStringList{QStringLiteral("200,00 EUR"), QStringLiteral("12,500 %"),
                                       QStringLiteral("175,00 EUR"), QStringLiteral("05/03/2024 - 14:07:09"),
                                       QStringLiteral("02/01/2025 - 00:00:00")}));
    // The work time has four decimals and is followed by the kind of work on two digits, so 1.25
    // and 3 become "1,2500 - [03] ". The blank at the end belongs to the text.
    EXPECT_EQ(Infos(*w), (QStringList{QStringLiteral("Carrelage"), QStringLiteral("R-Carrelage"), QStringLiteral("F1"),
                                      QStringLiteral("U1"), QStringLiteral("S"), QStringLiteral("m2"),
                                      QStringLiteral("1,2500 - [03] "), QStringLiteral("[07]")}));
    EXPECT_FALSE(Red(w->ShowTotal[1]));
    // A missing date shows an empty label; missing numbers count as 0.
    GoTo(*w, QStringLiteral("Sans date"));
    EXPECT_EQ(Text(w->ShowTotal[3]), QString());
    // With no currency the amount keeps the blank that separates the two.
    EXPECT_EQ(Text(w->ShowTotal[0]), QStringLiteral("0,00 "));
    // The figures shown before follow a change of the regional separators.
    {
        // The English separators last for this block and the former ones return at its end.
        // Figures are formatted when the panel is filled, so a move to the article is needed
        // before the new separators show.
        basic::ScopedRegional english(basic::RegionalSettings::English());
        GoTo(*w, QStringLiteral("Carrelage"));
        EXPECT_EQ(Text(w->ShowTotal[0]), QStringLiteral("200.00 EUR"));
        EXPECT_EQ(Infos(*w).value(6), QStringLiteral("1.2500 - [03] "));
    }
    // Moves away and back so that the panel is filled again with the restored separators.
    GoTo(*w, QStringLiteral("Sans date"));
    GoTo(*w, QStringLiteral("Carrelage"));
    EXPECT_EQ(Text(w->ShowTotal[0]), QStringLiteral("200,00 EUR"));

    ListArtMatrix* o = Open(3, QStringLiteral("Ancienne.zxb"));
    ASSERT_NE(o, nullptr) << ScriptLog();
    GoTo(*o, QStringLiteral("Tuile"));
    EXPECT_EQ(Text(o->ShowTotal[0]), QStringLiteral("200,00 [01]"));
    EXPECT_TRUE(NoMessageShown());
}

// A forced price of zero has to be told from no forced price at all, so the stored value needs a
// convention, which the table below spells out.
TEST_F(PanelTest, AForcedPriceBaseShowsItsForcedPriceAndARowWithoutArticleShowsErreur) {
    const QString path = MakeBase(3, QStringLiteral("Force.zxb"), Temporary::ArticleKind::ForcedPrice, 0);
    struct Case {
        const char* description;
        QVariant forced;
        const char* shown;
    };
    // A missing value and 0 both mean that no price is forced. -1 stands for a price forced to
    // zero, and 250 is shown as it is.
    const Case cases[] = {{"Sans prix", QVariant(), "Non forcé"},
                          {"Prix zero", 0.0, "Non forcé"},
                          {"Force a zero", -1.0, "0,00 EUR"},
                          {"Force", 250.0, "250,00 EUR"}};
    for (const Case& c : cases) {
        QVariantMap fields = With(Keys(QString::fromUtf8(c.description)), {{QStringLiteral("Currencies"), QStringLiteral("EUR")}});
        // For the first case the field is left out of the record altogether, so that it differs
        // from a stored 0.
        if (c.forced.isValid())
            fields.insert(QStringLiteral("SellingPriceForced"), c.forced);
        AddArticle(path, fields);
    }
    ListArtMatrix* w = Open(3, QStringLiteral("Force.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    for (const Case& c : cases) {
        GoTo(*w, QString::fromUtf8(c.description));
        EXPECT_EQ(Text(w->ShowTotal[3]), QString::fromUtf8(c.shown)) << c.description;
    }
    // A row past the last article.
    w->F1BookART->SetActiveCell(10, 2);
    // The handler is called directly after the cell is set. With no article on the row, all five
    // totals show the error word and none keeps a figure of the article seen before.
    w->Panel().F1BookART_SelChange();
    EXPECT_EQ(Totals(*w), QStringList(5, QStringLiteral("ERREUR")));
}

// Each article has a price of 100 and a discount of 5 of its own. In this kind of base that 5 is
// ignored: no case gives a net price of 95.
TEST_F(PanelTest, ADiscountCodedBaseTakesTheFamilyDiscountOfTheFileOrSaysWhyThereIsNone) {
    const QString file = QStringLiteral("BATIMENT [0305].ZXB");
    // The four families cover a valid discount, a missing one, one too large and a negative one.
    // F9, used below, is absent on purpose.
    const QString path = MakeDiscountBase(
        file, {{QStringLiteral("FAB1"), QStringLiteral("F1"), QStringLiteral("Famille 1"), {}, 20.0, {}},
               {QStringLiteral("FAB1"), QStringLiteral("F2"), QStringLiteral("Famille 2"), {}, QVariant(), {}},
               {QStringLiteral("FAB1"), QStringLiteral("F3"), QStringLiteral("Famille 3"), {}, 150.0, {}},
               {QStringLiteral("FAB1"), QStringLiteral("F4"), QStringLiteral("Famille 4"), {}, -1.0, {}}});
    struct Case {
        const char* description;
        QVariant family;
        const char* discount;
        const char* net;
    };
    // Only the first case finds a usable discount: 100 less 20 % is 80. In the others the reason
    // replaces the percentage and the net price stays at 100.
    const Case cases[] = {{"A trouvee", QStringLiteral("F1"), "20,000 %", "80,00 EUR"},
                          {"B sans famille", QStringLiteral("  "), "pas de code famille", "100,00 EUR"},
                          {"C inconnue", QStringLiteral("F9"), "code remise introuvable", "100,00 EUR"},
                          {"D vide", QStringLiteral("F2"), "non spécifiée", "100,00 EUR"},
                          {"E trop", QStringLiteral("F3"), "erreur de remise", "100,00 EUR"},
                          {"F refusee", QStringLiteral("F4"), "erreur de remise", "100,00 EUR"}};
    for (const Case& c : cases)
        AddArticle(path, With(Keys(QString::fromUtf8(c.description), c.family.toString()),
                              {{QStringLiteral("HardPrice"), 100.0},
                               {QStringLiteral("PriceOff"), 5.0},
                               {QStringLiteral("Currencies"), QStringLiteral("EUR")}}));
    ListArtMatrix* w = Open(9, file);
    ASSERT_NE(w, nullptr) << ScriptLog();
    // Without the discount file the cases below would fail for a reason that has nothing to do
    // with the rule, so the test stops here.
    ASSERT_TRUE(w->Panel().DiscountBaseOpen());
    for (const Case& c : cases) {
        GoTo(*w, QString::fromUtf8(c.description));
        EXPECT_EQ(Text(w->ShowTotal[1]), QString::fromUtf8(c.discount)) << c.description;
        EXPECT_EQ(Text(w->ShowTotal[2]), QString::fromUtf8(c.net)) << c.description;
        // The description is wrapped in a QByteArray so that its characters are compared and not
        // two pointers. Red is expected for each case but the one whose discount was found.
        EXPECT_EQ(Red(w->ShowTotal[1]), QByteArray(c.description) != "A trouvee") << c.description;
    }
}

TEST_F(PanelTest, TheFollowUpRunsOnceAfterABurstAndShowsTheResultsOfTheCalculationSheet) {
    const QString path = MakeBase(3, QStringLiteral("Calcul.zxb"), Temporary::ArticleKind::Standard, 0);
    // The number is padded to two digits, "Article 00" to "Article 11", so that the names sort in
    // the order of their numbers.
    for (int i = 0; i < 12; ++i)
        AddArticle(path, With(Keys(QStringLiteral("Article %1").arg(i, 2, 10, QLatin1Char('0'))),
                              {{QStringLiteral("HardPrice"), 50.0}, {QStringLiteral("Currencies"), QStringLiteral("EUR")}}));
    // The sheet reads the article's own price through its name.
    AddArticle(path, With(Keys(QStringLiteral("Calcule")),
                          {{QStringLiteral("HardPrice"), 50.0},
                           {QStringLiteral("KindOfWork"), 2},
                           {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                           {QStringLiteral("SpreadSheet"), SheetFile({QStringLiteral("=ART_PrixUnit*2"), 0.1, 2.0})}}));
    // The first cell holds a word where a price is expected, which makes the sheet's result
    // unusable.
    AddArticle(path, With(Keys(QStringLiteral("Errone")),
                          {{QStringLiteral("HardPrice"), 50.0},
                           {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                           {QStringLiteral("SpreadSheet"), SheetFile({QStringLiteral("abc"), 0.1, 2.0})}}));
    ListArtMatrix* w = Open(3, QStringLiteral("Calcul.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    // Lets the follow-up caused by the opening pass, so that it is not counted with those of the
    // burst.
    Wait(300);
    const int before = w->Panel().FollowUps();
    w->F1BookART->SetActiveCell(1, 2);
    // The moves are about 20 ms apart, well under the quarter of a second, so each one puts the
    // follow-up off. The count has not moved when the burst ends.
    for (int i = 0; i < 10; ++i) {
        Key(*w, VkDown);
        Wait(20);
    }
    EXPECT_EQ(w->Panel().FollowUps(), before);
    // With the 20 ms already waited after the last key, this goes past the delay. One follow-up
    // runs for the ten moves, not ten.
    Wait(260);
    EXPECT_EQ(w->Panel().FollowUps(), before + 1);
    EXPECT_FALSE(w->Label4->isVisible());

    GoTo(*w, QStringLiteral("Calcule"));
    // Before the delay is over the panel shows the article's own price; the sheet's result
    // replaces it afterwards.
    EXPECT_EQ(Text(w->ShowTotal[0]), QStringLiteral("50,00 EUR"));
    Wait(260);
    EXPECT_TRUE(w->Label4->isVisible());
    EXPECT_EQ(Text(w->Label4), QStringLiteral("Résultats issus d'un calcul étendu"));
    // The sheet doubles the article's price, 50 x 2 = 100. Its second value, 0.1, is shown as 10
    // %, which gives a net price of 90, and its third, 2.0, takes the place of the work time.
    EXPECT_EQ(Text(w->ShowTotal[0]), QStringLiteral("100,00 EUR"));
    EXPECT_EQ(Text(w->ShowTotal[1]), QStringLiteral("10,000 %"));
    EXPECT_EQ(Text(w->ShowTotal[2]), QStringLiteral("90,00 EUR"));
    EXPECT_EQ(Text(w->ShowInfo[6]), QStringLiteral("2,0000 - [02]"));
    // Shown, never stored: the shared base keeps the article's own figures.
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
    auto rs = d->OpenRecordset(QStringLiteral("SELECT HardPrice, PriceOff, WorkTime FROM Articles WHERE Description = 'Calcule'"),
                               db::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0).Value().toDouble(), 50.0);
    // The article was added without a discount or a work time, so null and 0 are both accepted;
    // the sheet's 0.1 or 2.0 would fail.
    EXPECT_TRUE(rs->Fields(1).Value().isNull() || rs->Fields(1).Value().toDouble() == 0);
    EXPECT_TRUE(rs->Fields(2).Value().isNull() || rs->Fields(2).Value().toDouble() == 0);
    rs->Close();
    d->Close();

    GoTo(*w, QStringLiteral("Errone"));
    Wait(260);
    // One bad cell spoils the three amounts together, and no mix of sheet results and stored
    // figures is shown.
    EXPECT_EQ(Totals(*w).mid(0, 3), QStringList(3, QStringLiteral("Erreur !")));
    GoTo(*w, QStringLiteral("Article 00"));
    // The label goes away with the follow-up of an article that has no sheet, hence the wait
    // before the check.
    Wait(260);
    EXPECT_FALSE(w->Label4->isVisible());
    EXPECT_TRUE(NoMessageShown());
}

// The insert tools depend on the quotation's view, the cancel tool on the selection alone. The
// first need a wait of more than a second, while the second is checked right after each change.
TEST_F(PanelTest, TheInsertToolsFollowTheQuotationsViewWithinASecond) {
    const QString path = MakeBase(3, QStringLiteral("Outils.zxb"));
    Poste* quotation = OpenIn(QStringLiteral("M"));
    ASSERT_NE(quotation, nullptr);
    ListArtMatrix* w = Open(3, QStringLiteral("Outils.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    Wait(1100);
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_InsertSelection")).Visible());
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_InsertSelection")).Enabled());
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_InsertOneOnly")).Enabled());
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_CancelSelection")).Enabled());
    // Space selects the current article, which gives the cancel tool something to cancel.
    Key(*w, VkSpace);
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_CancelSelection")).Enabled());
    // The view is changed by assigning the string, so the tools catch up during the wait that
    // follows.
    quotation->TheWhereAmIStringValue = QStringLiteral("B");
    Wait(1100);
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_InsertSelection")).Visible());
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_InsertOneOnly")).Visible());
    // The selection outlives the change of view, so it can still be cancelled while the insert
    // tools are hidden.
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_CancelSelection")).Enabled());
    w->Selection().DeselectAllBmks();
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_CancelSelection")).Enabled());
}

TEST(DiscountRuleTest, ValuesOutsideZeroToNinetyNineAndMissingOnesGiveNoDiscount) {
    // The panel and the transfers apply the same rule; its cases through a real table.
    QTemporaryDir dir;
    const QString path = fs::ToWindows(dir.path()) + QStringLiteral("\\Remises.rem");
    // The values stand on both sides of the limits: 99 and 0 are the last ones accepted, 99.5 and
    // -1 the first ones tried beyond them.
    WriteDiscountFile(path, {},
                      {{QStringLiteral("FAB"), QStringLiteral("A"), {}, {}, 99.0, {}},
                       {QStringLiteral("FAB"), QStringLiteral("B"), {}, {}, 99.5, {}},
                       {QStringLiteral("FAB"), QStringLiteral("C"), {}, {}, 0.0, {}},
                       {QStringLiteral("FAB"), QStringLiteral("D"), {}, {}, -1.0, {}},
                       {QStringLiteral("FAB"), QStringLiteral("E"), {}, {}, QVariant(), {}}});
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
    auto t = d->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
    // Look receives the table as it stands, so the index is chosen before the first call. An index
    // can be set on a recordset opened as a table, not on a snapshot.
    t->SetIndex(QStringLiteral("MainIndex"));
    using O = DiscountRule::Outcome;
    // A discount of 0 is returned both for family C, where it was found, and for each failure. The
    // outcome has to be read to tell them apart. A blank family and a null one count alike as no
    // family.
    const std::tuple<QVariant, O, double> cases[] = {
        {QStringLiteral("A"), O::Found, 99.0},      {QStringLiteral("B"), O::OutOfRange, 0.0},
        {QStringLiteral("C"), O::Found, 0.0},       {QStringLiteral("D"), O::OutOfRange, 0.0},
        {QStringLiteral("E"), O::NotSpecified, 0.0}, {QStringLiteral("Z"), O::NotFound, 0.0},
        {QStringLiteral(" "), O::NoFamily, 0.0},    {QVariant(), O::NoFamily, 0.0}};
    for (const auto& [family, outcome, discount] : cases) {
        const DiscountRule::Result r = DiscountRule::Look(*t, QStringLiteral("FAB"), family);
        EXPECT_EQ(r.outcome, outcome) << family.toString().toStdString();
        EXPECT_EQ(r.discount, discount) << family.toString().toStdString();
    }
    t->Close();
    d->Close();
}

} // namespace
