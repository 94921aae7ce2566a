// Sorting of the report-mode list view: the key column, the order, rows added and changed while
// sorted, and header clicks.
#include "platform/basic/Error.h"
#include "platform/ui/controls/ListView.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fills a three-column list view with rows that are out of order and checks how sorting rearranges
// them, first through the setters and then through real clicks on the header. Rows and columns are
// numbered from 1, and a row's number is its current place, so it changes with each sort while its
// key stays. Column reads the displayed order back for comparison, and ClickHeader turns a column
// number into a mouse click. The window is shown before the tests run because header positions
// depend on the layout.
struct Sorting : ::testing::Test {
    ui::ListView list;
    void SetUp() override {
        list.AddColumn(QStringLiteral("Préfixe"), 1500);
        list.AddColumn(QStringLiteral("Base"), 2700);
        list.AddColumn(QStringLiteral("Plus récent"), 1500);
        list.AddItem({QStringLiteral("maçonnerie"), QStringLiteral("C:\\BASES\\MAC"), QStringLiteral("2003")},
                     QStringLiteral("m"));
        list.AddItem({QStringLiteral("Bois"), QStringLiteral("C:\\BASES\\BOIS"), QStringLiteral("2001")},
                     QStringLiteral("b"));
        list.AddItem(
            {QStringLiteral("électricité"), QStringLiteral("C:\\BASES\\ELEC"), QStringLiteral("2002")},
            QStringLiteral("e"));
        list.resize(500, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    QStringList Column(int column) const {
        QStringList texts;
        for (int i = 1; i <= list.Count(); ++i)
            texts << list.Text(i, column);
        return texts;
    }
    void ClickHeader(int column) {
        QHeaderView* header = list.header();
        // Header sections count from 0, so column 3 is section 2. The click goes to the middle of
        // the section, away from the edges where a press would start a resize.
        const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
};

TEST_F(Sorting, SortedRowsFollowTheKeyAndOrderWithoutRegardToCase) {
    EXPECT_FALSE(list.Sorted());
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("maçonnerie"), QStringLiteral("Bois"),
                                      QStringLiteral("électricité")}));
    list.SetSelectedItem(1); // "maçonnerie"
    list.SetSorted(true);
    // The accented "électricité" comes between B and m. A plain comparison of character codes
    // would put it last, since é has a higher code than m.
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("Bois"), QStringLiteral("électricité"),
                                      QStringLiteral("maçonnerie")}));
    // Indexes follow the order shown; keys and the selection stay with their rows.
    EXPECT_EQ(list.IndexOf(QStringLiteral("m")), 3);
    EXPECT_EQ(list.SelectedItem(), 3);

    // The list is already sorted, so changing the key or the order rearranges the rows at once,
    // with no further call.
    list.SetSortKey(3);
    list.SetSortOrder(ui::lvwDescending);
    EXPECT_EQ(Column(3),
              (QStringList{QStringLiteral("2003"), QStringLiteral("2002"), QStringLiteral("2001")}));

    // New and changed rows go to their place.
    EXPECT_EQ(list.AddItem({QStringLiteral("Peinture"), QString(), QStringLiteral("2004")}), 1);
    // The years now run 2004, 2003, 2002, 2001. The new 2002 goes after the existing one, in place
    // 4, and AddItem returns that place rather than the row count.
    EXPECT_EQ(list.AddItem({QStringLiteral("Zinc"), QString(), QStringLiteral("2002")}), 4)
        << "equal keys keep the order they came in";
    // Row 1 is "Peinture" with 2004. At 1999 it has the lowest year, so in descending order it
    // drops from first to last.
    list.SetText(1, 3, QStringLiteral("1999"));
    EXPECT_EQ(Column(1),
              (QStringList{QStringLiteral("maçonnerie"), QStringLiteral("électricité"),
                           QStringLiteral("Zinc"), QStringLiteral("Bois"), QStringLiteral("Peinture")}));
    // Rows added in bulk are sorted in as well: 2010 is the highest year and goes to the top.
    list.AddItems({{QStringLiteral("Acier"), QString(), QStringLiteral("2010")}});
    EXPECT_EQ(list.Text(1), QStringLiteral("Acier"));

    // Switched off, the rows keep their order and new ones go to the end.
    list.SetSorted(false);
    list.AddItem({QStringLiteral("Verre"), QString(), QStringLiteral("2020")});
    EXPECT_EQ(list.Text(list.Count()), QStringLiteral("Verre"));
    EXPECT_EQ(list.Text(1), QStringLiteral("Acier"));
    // The list has three columns, so 4 is outside the range of keys.
    EXPECT_THROW(list.SetSortKey(4), basic::Error);
}

TEST_F(Sorting, HeaderClicksSortWhenAskedAndAlwaysRaiseColumnClick) {
    QSignalSpy clicks(&list, &ui::ListView::ColumnClick);
    ClickHeader(3);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 3);
    EXPECT_FALSE(list.Sorted()) << "header clicks sort only when asked";

    list.SetSortOnColumnClick(true);
    ClickHeader(3);
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(list.SortKey(), 3);
    EXPECT_EQ(list.SortOrder(), ui::lvwAscending);
    EXPECT_EQ(Column(3),
              (QStringList{QStringLiteral("2001"), QStringLiteral("2002"), QStringLiteral("2003")}));
    // A second click on the column that is already the key reverses the order.
    ClickHeader(3);
    EXPECT_EQ(list.SortOrder(), ui::lvwDescending);
    EXPECT_EQ(Column(3),
              (QStringList{QStringLiteral("2003"), QStringLiteral("2002"), QStringLiteral("2001")}));
    // A click on another column makes it the key and starts again in ascending order, although the
    // previous sort was descending.
    ClickHeader(1);
    EXPECT_EQ(list.SortKey(), 1);
    EXPECT_EQ(list.SortOrder(), ui::lvwAscending);
    EXPECT_EQ(list.Text(1), QStringLiteral("Bois"));
    // One signal for each of the four clicks, including the first, which did not sort.
    EXPECT_EQ(clicks.count(), 4);
}

} // namespace
