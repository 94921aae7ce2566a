// The sliding grid of the article window: 50 rows over a base of any size, the scroll bar standing
// for the whole recordset, the recordset placed on a row's article, the window's place and close.
#include "tests/bases/articles/ArticleWindowFixture.h"

#include <QLabel>
#include <QTabBar>
#include <cmath>
#include <sqlite3.h>

namespace {

using ui::TestScript;
using namespace testsupport;

class SlidingGridTest : public ArticleWindowTest {};

TEST_F(SlidingGridTest, OpensOnTheFirstFiftyArticlesAndEachMoveCostsOnePage) {
    const QString path = MakeFilledBase(3, QStringLiteral("Grande.zxb"), 20000);
    const Order order = OrderOf(path, 0);
    ListArtMatrix* w = Open(3, QStringLiteral("Grande.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    ASSERT_FALSE(w->OpenFailed());
    EXPECT_EQ(Rows(*w), 50);
    EXPECT_EQ(Shown(*w), order.keys.mid(0, 50));
    // The first page is read once (the panel places the recordset on its first article again):
    // the opening placed the window's recordset on it already.
    EXPECT_LE(RowsRead(*w), 60u);
    EXPECT_EQ(w->F1BookART->Book().Display().ColHeadingText(2), QStringLiteral("Libellé >>\n"));
    EXPECT_EQ(w->F1BookART->Book().Display().ColHeadingText(3), QStringLiteral("Référence\n"));
    EXPECT_EQ(w->VScroll1->Max(), 20000);
    EXPECT_DOUBLE_EQ(w->Grid().RecordsPerPercent(), 200.0);
    EXPECT_EQ(w->F1BookART->findChild<QTabBar*>(), nullptr) << "the grid hides its tabs before it is shown";

    // The first rows of each sort key are shown without scanning an index; the first places away
    // from the top build the ladder of their key once, and then moves, slides, jumps, searches and
    // a return to a sort key already used compute no figure again. A fill reads the rows it shows.
    for (int key : {1, 2, 3, 4, 0}) {
        w->ActiveIndexArticles = key;
        w->Grid().SizeColumns();
    }
    EXPECT_EQ(Conn(*w).laddersBuilt, 0u);
    auto moves = [&] {
        Keys(*w, VkDown, 60);
        Keys(*w, VkPageDown, 4);
        w->VScroll1->SetValue(15000);
        w->Text1->SetText(QStringLiteral("Article numéro 5"));
        Key(*w, VkRight);
        Key(*w, VkLeft);
    };
    moves();
    EXPECT_EQ(Conn(*w).laddersBuilt, 2u);
    const uint64_t counts = Conn(*w).countsTaken;
    moves();
    EXPECT_EQ(Conn(*w).countsTaken, counts);
    EXPECT_EQ(Conn(*w).laddersBuilt, 2u);

    bool wrong = true;
    w->F1BookART->SetActiveCell(10, 2);
    w->Grid().PositionRecordset(wrong);
    ASSERT_FALSE(wrong);
    const uint64_t before = RowsRead(*w);
    w->Grid().FillFivtyRows();
    EXPECT_LE(RowsRead(*w) - before, 50u);
    EXPECT_EQ(Rows(*w), 50);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SlidingGridTest, TheScrollRangeStopsAt32767AndAnEmptyBaseHasOneEmptyRow) {
    struct Case {
        int articles;
        int max;
    };
    for (const Case& c : {Case{0, 0}, Case{40000, 32767}}) {
        SCOPED_TRACE(c.articles);
        const QString name = QStringLiteral("B%1.zxb").arg(c.articles);
        const QString path = MakeFilledBase(3, name, c.articles);
        ListArtMatrix* w = Open(3, name);
        ASSERT_NE(w, nullptr) << ScriptLog();
        EXPECT_EQ(w->VScroll1->Min(), 0);
        EXPECT_EQ(w->VScroll1->Max(), c.max);
        EXPECT_DOUBLE_EQ(w->Grid().RecordsPerPercent(), c.max / 100.0);
        if (c.articles == 0) {
            EXPECT_EQ(Rows(*w), 1);
            EXPECT_EQ(w->Grid().RowBookmark(1), QString());
            continue;
        }
        // The percent mapping covers the whole base: the end of the bar shows its last articles.
        const Order order = OrderOf(path, 0);
        w->VScroll1->SetValue(c.max);
        EXPECT_EQ(Shown(*w), order.keys.mid(order.keys.size() - 25));
        EXPECT_EQ(Row(*w), 25);
        w->close();
        Settle();
    }
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SlidingGridTest, ABaseLargerThanTheRangeShowsItsFirstPageUncountedAndTheThumbStandsWhereTheCountPutsIt) {
    const QString path = MakeFilledBase(3, QStringLiteral("B40000.zxb"), 40000);
    const Order order = OrderOf(path, 0);
    ListArtMatrix* w = Open(3, QStringLiteral("B40000.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    EXPECT_EQ(Conn(*w).countsTaken, 0u) << "the range stops at 32767 whatever the count";
    EXPECT_EQ(w->VScroll1->Max(), 32767);
    EXPECT_EQ(w->VScroll1->Value(), 0);
    // Away from the top, the place of the row in a base of 40,000 articles: a rung every 40 rows.
    Keys(*w, VkPageDown, 3);
    const int place = PlaceOf(order, *w, Row(*w));
    ASSERT_GE(place, 40);
    EXPECT_EQ(w->VScroll1->Value(), int(std::lround(100.0 * (place / 40 * 40) / 40000 * 327.67)));
    EXPECT_EQ(Conn(*w).countsTaken, 1u);
    w->close();
    Settle();

    // Left on its first page, the base is counted a moment later.
    w = Open(3, QStringLiteral("B40000.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    EXPECT_EQ(Conn(*w).countsTaken, 0u);
    Wait(600);
    EXPECT_EQ(Conn(*w).countsTaken, 1u);
    EXPECT_TRUE(NoMessageShown());
}

// The row ids vouch for the range at once; a base that lost many of its articles since sees its
// range narrowed to the count a moment later, and the end of the bar still shows its last articles.
TEST_F(SlidingGridTest, TheRowIdsGiveTheRangeAtOnceAndTheCountNarrowsItWhenArticlesWereDeleted) {
    const QString path = MakeFilledBase(3, QStringLiteral("Moitie.zxb"), 40000);
    {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        d->Execute(QStringLiteral("DELETE FROM Articles WHERE _rid % 2 = 0"));
        d->Close();
    }
    const Order order = OrderOf(path, 0);
    ASSERT_EQ(order.keys.size(), 20000);
    ListArtMatrix* w = Open(3, QStringLiteral("Moitie.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    EXPECT_EQ(Conn(*w).countsTaken, 0u);
    EXPECT_EQ(w->VScroll1->Max(), 32767);
    EXPECT_EQ(Shown(*w), order.keys.mid(0, 50));
    Wait(600);
    EXPECT_EQ(Conn(*w).countsTaken, 1u);
    EXPECT_EQ(w->VScroll1->Max(), 20000);
    EXPECT_DOUBLE_EQ(w->Grid().RecordsPerPercent(), 200.0);
    // The next rebuild keeps the counted range.
    Key(*w, VkRight);
    Key(*w, VkLeft);
    EXPECT_EQ(w->VScroll1->Max(), 20000);
    w->VScroll1->SetValue(20000);
    EXPECT_EQ(Shown(*w), order.keys.mid(order.keys.size() - 25));
    EXPECT_TRUE(NoMessageShown());
}

// Each move of the current row reads its article's row and nothing else from the base: its place
// for the scroll bar comes from what earlier moves read. The check of other programs' commits is
// counted apart: it is asked at most once a move.
TEST_F(SlidingGridTest, EachMoveOfTheCurrentRowReadsOneStatementFromTheBase) {
    const Order order = OrderOf(MakeFilledBase(3, QStringLiteral("Dix.zxb"), 10000), 0);
    ListArtMatrix* w = Open(3, QStringLiteral("Dix.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    const int col = w->ActiveIndexArticles + 2;
    w->F1BookART->SetActiveCell(12, col);
    struct Statements {
        int reads = 0;
        int versionChecks = 0;
    } counted;
    sqlite3* handle = Conn(*w).Handle();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* c, void*, void* x) {
            auto& n = *static_cast<Statements*>(c);
            (qstrncmp(static_cast<const char*>(x), "PRAGMA data_version", 19) == 0 ? n.versionChecks : n.reads)++;
            return 0;
        },
        &counted);
    constexpr int kMoves = 20;
    QStringList shown;
    for (int i = 0; i < kMoves; ++i) {
        w->F1BookART->SetActiveCell(i % 2 ? 12 : 13, col);
        shown << w->ShowInfo[0]->text();
    }
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    EXPECT_EQ(counted.reads, kMoves);
    EXPECT_LE(counted.versionChecks, kMoves);
    EXPECT_EQ(shown.value(0), KeyOf(*w, 13));
    EXPECT_EQ(shown.value(1), KeyOf(*w, 12));
    // A rung every 10 rows.
    const int place = PlaceOf(order, *w, 12);
    EXPECT_EQ(w->VScroll1->Value(), int(std::lround(100.0 * (place / 10 * 10) / 10000 * 100)));
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SlidingGridTest, DraggingTheThumbMovesTheTipAloneAndTheReleaseShowsTheArticleUnderIt) {
    const QString path = MakeFilledBase(3, QStringLiteral("Mille.zxb"), 1000);
    const Order order = OrderOf(path, 0);
    ListArtMatrix* w = Open(3, QStringLiteral("Mille.zxb"));
    ASSERT_NE(w, nullptr);
    const QString firstRow = w->Grid().RowBookmark(1);

    w->VScroll1->setSliderDown(true);
    w->VScroll1->SetValue(500);
    EXPECT_TRUE(!w->Text4->isHidden());
    const QString tip = w->Text4->text();
    EXPECT_TRUE(order.keys.contains(tip)) << tip.toStdString();
    const QRect tipAt = ListArtMatrix::TwipsOf(w->Text4);
    EXPECT_NEAR(tipAt.width(), 5000, 15);
    w->VScroll1->SetValue(700);
    EXPECT_NE(w->Text4->text(), tip);
    EXPECT_GT(ListArtMatrix::TwipsOf(w->Text4).top(), tipAt.top());
    EXPECT_EQ(w->Grid().RowBookmark(1), firstRow) << "the grid is not refilled while the thumb moves";

    const QString target = w->Text4->text();
    w->VScroll1->setSliderDown(false);
    EXPECT_FALSE(!w->Text4->isHidden());
    EXPECT_EQ(CurrentKey(*w), target);
    EXPECT_NE(w->Grid().RowBookmark(1), firstRow);
    EXPECT_EQ(w->VScroll1->Value(), 700);
}

TEST_F(SlidingGridTest, ATrackClickLandsOnRow25AndAnArrowClickMovesOneRow) {
    const QString path = MakeFilledBase(3, QStringLiteral("Mille.zxb"), 1000);
    const Order order = OrderOf(path, 0);
    ListArtMatrix* w = Open(3, QStringLiteral("Mille.zxb"));
    ASSERT_NE(w, nullptr);
    w->VScroll1->SetValue(500);
    const int before = PlaceOf(order, *w, Row(*w));
    EXPECT_EQ(Row(*w), 25);

    w->VScroll1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Row(*w), 25);
    const int landed = PlaceOf(order, *w, 25);
    EXPECT_NEAR(landed, before + 10, 2);
    EXPECT_EQ(PlaceOf(order, *w, 1), landed - 24);

    const QString first = w->Grid().RowBookmark(1);
    w->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Row(*w), 26);
    EXPECT_EQ(PlaceOf(order, *w, 26), landed + 1);
    w->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Row(*w), 25);
    EXPECT_EQ(w->Grid().RowBookmark(1), first);
}

TEST_F(SlidingGridTest, RowsOfEmptyKeysAreSkippedAndIdenticalArticlesKeepTheirOwnRows) {
    const QString path = MakeFilledBase(3, QStringLiteral("Doubles.zxb"), 3000, ArticleFill{true, true});
    ListArtMatrix* w = Open(3, QStringLiteral("Doubles.zxb"));
    ASSERT_NE(w, nullptr);
    const Order order = OrderOf(path, 0);
    // The three articles without keys come first in the index and show nowhere.
    ASSERT_EQ(order.keys.mid(0, 3), (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(Shown(*w), order.keys.mid(3, 50));
    for (int r = 1; r <= 50; ++r)
        EXPECT_NE(RowKeys(*w, r), QStringList(5, QString())) << r;

    // Two articles with the same five keys are two rows, each placed on its own article: article
    // 99 repeats article 98, "Article numéro 2062".
    w->Text1->SetText(QStringLiteral("Article numéro 2062"));
    int twin = 0;
    for (int r = 1; r < 50 && twin == 0; ++r)
        if (RowKeys(*w, r) == RowKeys(*w, r + 1))
            twin = r;
    ASSERT_GT(twin, 0);
    for (int r : {twin, twin + 1}) {
        w->F1BookART->SetActiveCell(r, 2);
        bool wrong = true;
        w->Grid().PositionRecordset(wrong);
        EXPECT_FALSE(wrong);
        EXPECT_EQ(w->ListArtArticleRecordset->Bookmark(), w->Grid().RowBookmark(r));
    }
    EXPECT_NE(w->Grid().RowBookmark(twin), w->Grid().RowBookmark(twin + 1));
}

TEST_F(SlidingGridTest, PositioningWorksOnBothCursorsAndAMissingArticleIsReported) {
    const QString path = MakeFilledBase(3, QStringLiteral("Mille.zxb"), 1000);
    ListArtMatrix* w = Open(3, QStringLiteral("Mille.zxb"));
    ASSERT_NE(w, nullptr);
    for (const QString& pattern : {QString(), QStringLiteral("Article numéro 1*")}) {
        SCOPED_TRACE(pattern.toStdString());
        if (!pattern.isEmpty()) {
            ArticleSearchPattern = pattern;
            w->Grid().ApplyFilter();
            ASSERT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenDynaset);
        }
        for (int r : {1, 17, Rows(*w)}) {
            w->F1BookART->SetActiveCell(r, 2);
            bool wrong = true;
            w->Grid().PositionRecordset(wrong);
            EXPECT_FALSE(wrong);
            EXPECT_EQ(w->ListArtArticleRecordset->Bookmark(), w->Grid().RowBookmark(r));
        }
    }
    // An article deleted by another user: a filtered set finds it no more.
    const qlonglong rid = RidOf(w->Grid().RowBookmark(5));
    auto other = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    other->Execute(QStringLiteral("DELETE FROM Articles WHERE _rid = ?1"), {rid});
    other->Close();
    // The cursor moved onto it places the recordset, as every selection change does.
    TestScript::Answer(ui::vbOK);
    w->F1BookART->SetActiveCell(5, 2);
    EXPECT_EQ(w->ShowTotal[0]->text(), QStringLiteral("ERREUR"));
    TestScript::Answer(ui::vbOK);
    bool wrong = false;
    w->Grid().PositionRecordset(wrong);
    EXPECT_TRUE(wrong);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList(2, QStringLiteral("Erreur de positionnement dans la base !")));
    EXPECT_TRUE(MessageShown(QStringLiteral("Erreur de positionnement dans la base !")));
    const ui::DialogRecord* m = TestScript::FindMessage(QStringLiteral("Erreur de positionnement dans la base !"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->icon, ui::vbCritical);
    EXPECT_EQ(m->titleKind(), ui::TitleKind::Empty);

    // An empty row is no article, and says nothing.
    ui::TestScript::ClearLog();
    w->F1BookART->Book().SetMaxRow(50);
    w->F1BookART->SetActiveCell(Rows(*w), 2);
    for (int c = 2; c <= 6; ++c)
        w->F1BookART->Book().SetTextRC(Rows(*w), c, QString());
    w->Grid().PositionRecordset(wrong);
    EXPECT_TRUE(wrong);
    EXPECT_TRUE(NoMessageShown());
}

// The pages are walked by cursors of their own, one a sort key, which learn to read the keys
// alone: under every key, long after they learnt it, across a filter, and
// with articles added and deleted by another user between two moves, each page down shows the
// next articles in the key's order and the panel the current one.
TEST_F(SlidingGridTest, PageDownsUnderEveryKeyShowTheNextArticlesInItsOrderAfterAFilterAndAnotherUsersWrites) {
    const QString path = MakeFilledBase(3, QStringLiteral("Trois.zxb"), 3000);
    ListArtMatrix* w = Open(3, QStringLiteral("Trois.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    auto pageDowns = [&](int key, int times) {
        SCOPED_TRACE(key);
        const Order order = OrderOf(path, key);
        for (int i = 0; i < times; ++i) {
            w->F1BookART->SetActiveCell(50, key + 2);
            const int last = PlaceOf(order, *w, 50);
            ASSERT_GE(last, 0) << i;
            const int page = std::clamp(w->F1BookART->View().BottomVisibleRow() - w->F1BookART->View().TopRow() + 1, 1, 20);
            Key(*w, VkPageDown);
            ASSERT_EQ(PlaceOf(order, *w, 1), last - 25) << i;
            ASSERT_EQ(Shown(*w), order.keys.mid(last - 25, 50)) << i;
            ASSERT_EQ(PlaceOf(order, *w, Row(*w)), last + page) << i;
            ASSERT_EQ(w->ListArtArticleRecordset->Bookmark(), w->Grid().RowBookmark(Row(*w))) << i;
            ASSERT_EQ(w->ShowInfo[0]->text(), Cell(*w, Row(*w), 2)) << i;
        }
    };
    for (int key : {0, 3, 1, 0}) {
        w->ActiveIndexArticles = key;
        w->Grid().SizeColumns();
        w->VScroll1->SetValue(w->VScroll1->Max() / 20 + key);
        pageDowns(key, 30);
    }
    // A filter, and back to every article.
    ArticleSearchPattern = QStringLiteral("Article numéro 1*");
    w->Grid().ApplyFilter();
    ASSERT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenDynaset);
    ArticleSearchPattern = QStringLiteral("Tous les articles");
    w->Grid().ApplyFilter();
    ASSERT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenTable);
    pageDowns(0, 3);

    // Another user adds an article just after the page and deletes the first one after that.
    auto other = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    const QString after = CurrentKey(*w);
    other->Execute(QStringLiteral("INSERT INTO Articles (Description, Reference, Supplier, Familly, UserDefinedField) "
                                  "VALUES (?1, 'ZZ', 'ZZ', 'ZZ', 'ZZ')"),
                   {after});
    {
        const Order order = OrderOf(path, 0);
        const int last = PlaceOf(order, *w, 50);
        other->Execute(QStringLiteral("DELETE FROM Articles WHERE _rid = ?1"), {order.rids[size_t(last + 2)]});
    }
    other->Close();
    pageDowns(0, 3);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SlidingGridTest, AViewNearTheEndShowsOnlyTheArticlesLeft) {
    const QString path = MakeFilledBase(3, QStringLiteral("Cent.zxb"), 120);
    const Order order = OrderOf(path, 0);
    ListArtMatrix* w = Open(3, QStringLiteral("Cent.zxb"));
    ASSERT_NE(w, nullptr);
    db::Recordset& rs = *w->ListArtArticleRecordset;
    rs.MoveLast();
    rs.Move(-29);
    w->Grid().FillFivtyRows();
    EXPECT_EQ(Rows(*w), 30);
    EXPECT_EQ(Shown(*w), order.keys.mid(90));
}

TEST_F(SlidingGridTest, ASecondWindowAtAnOccupiedPlaceOpensLowerAndFurtherRight) {
    MakeFilledBase(3, QStringLiteral("Un.zxb"), 10);
    MakeFilledBase(3, QStringLiteral("Deux.zxb"), 10);
    ListArtMatrix* one = Open(3, QStringLiteral("Un.zxb"));
    ListArtMatrix* two = Open(3, QStringLiteral("Deux.zxb"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    const QPoint moved = two->WindowTwips().topLeft() - one->WindowTwips().topLeft();
    EXPECT_NEAR(moved.x(), 250, 15);
    EXPECT_NEAR(moved.y(), 250, 15);
    EXPECT_EQ(two->WindowTwips().size(), one->WindowTwips().size());
}

TEST_F(SlidingGridTest, ClosingIsRefusedWhileBusy) {
    MakeFilledBase(3, QStringLiteral("Un.zxb"), 10);
    ListArtMatrix* w = Open(3, QStringLiteral("Un.zxb"));
    ASSERT_NE(w, nullptr);
    w->EnableDisable(false, false);
    EXPECT_TRUE(w->Busy);
    w->close();
    Settle();
    ASSERT_EQ(ArticleWindow(0), w);
    w->EnableDisable(true, false);
    EXPECT_FALSE(w->Busy);
    w->close();
    Settle();
    EXPECT_EQ(ArticleWindowsInUse(), 0);

}

} // namespace
