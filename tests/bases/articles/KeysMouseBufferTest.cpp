// Keys, mouse and the selection buffer of the article window's grid.
#include "tests/bases/articles/ArticleWindowFixture.h"

#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/windows/DragDrop.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QWheelEvent>

namespace {

using ui::TestScript;
using namespace testsupport;

// One text for each way of choosing an article, so that the test can demand the same refusal from
// all of them.
const QString kFull =
    QStringLiteral("La sélection comporte déjà 100 articles. Il s'agit de la quantité maximale autorisée.");

// The tests call the window's own handlers, directly or through Key, on a window showing at most
// 50 rows of a large base. A row number is therefore only a place on screen; an article is
// followed by its bookmark or by its place in the order.
class KeysMouseBufferTest : public ThousandArticlesTest {
protected:
    int32_t FillOf(int row, int col) const {
        return w->F1BookART->Book().Formats().FormatSRC(0, row, col).fill.foreground.value;
    }
    // Column 2 stands for the whole row here; the quantity is in column 1 and is read by Quantity.
    bool Marked(int row) const { return FillOf(row, 2) == ListArtMatrix::kMarkColour; }
    // A point of a row in twips of the grid, away from the selector zone.
    QPoint PointOf(int row, int col = 2) const { return w->F1BookART->View().CellRectangle(row, col).center(); }
    // Sends the press without a release. A right press acts at once, while a left one starts the
    // hold delay, which runs on until a release, a move away or its end.
    void Press(int button, int row) {
        const QPoint p = PointOf(row);
        w->F1BookART_MouseDown(button, 0, p.x(), p.y());
    }
    QString Quantity(int row) const { return Cell(*w, row, 1); }
    // Lists the free slots too, as a bare "=", because SelectionBuffer returns the whole buffer
    // and not just the first SelectionCount entries.
    QStringList Slots() const {
        QStringList s;
        for (const auto& slot : w->Selection().SelectionBuffer())
            s << slot.bookmark + QLatin1Char('=') + slot.quantity;
        return s;
    }
    // A digit's character code is also its key code, but the comma's is not and has to be turned
    // into VkComma. The keys act on the current row.
    void TypeCtrl(const QString& keys) {
        for (QChar c : keys)
            Key(*w, c == QLatin1Char(',') ? int(VkComma) : int(c.unicode()), ui::vbCtrlMask);
    }
};

TEST_F(KeysMouseBufferTest, TheBufferHoldsAHundredArticlesAndRefusesTheNextByEveryRoad) {
    OpenThousand();
    // Enter chooses the current article and leaves the cursor there; Down then moves on. After the
    // loop the cursor stands on the 101st article, which is not chosen.
    for (int i = 0; i < 100; ++i) {
        Key(*w, VkReturn);
        Key(*w, VkDown);
    }
    ASSERT_EQ(w->Selection().SelectionCount(), 100);
    // A hundred distinct bookmarks show that no article took two slots, which the count alone
    // would not reveal.
    QSet<QString> unique;
    for (const auto& slot : w->Selection().SelectionBuffer()) {
        EXPECT_FALSE(slot.bookmark.isEmpty());
        EXPECT_EQ(slot.quantity, QStringLiteral("1"));
        unique.insert(slot.bookmark);
    }
    EXPECT_EQ(unique.size(), 100);
    // Read back, not computed: the rows slide whenever Down passes row 50, so the 101st article is
    // not in row 101.
    const int row = Row(*w);
    ASSERT_TRUE(Quantity(row).isEmpty());
    ASSERT_TRUE(Marked(row - 1));

    struct Road {
        const char* name;
        std::function<void()> take;
    };
    // The functions capture by reference and use the same row, the first article beyond the full
    // buffer. Each must be refused without leaving a trace for the next.
    const Road roads[] = {
        {"Enter", [&] { Key(*w, VkReturn); }},
        {"Space", [&] { Key(*w, VkSpace); }},
        {"right button", [&] { Press(ui::vbRightButton, row); }},
        {"hold",
         [&] {
             Press(ui::vbLeftButton, row);
             // The hold chooses after 600 ms, so its message comes up only during this wait.
             Wait(600);
         }},
        {"Ctrl + digit", [&] { Key(*w, '5', ui::vbCtrlMask); }},
        {"row heading", [&] { w->F1BookART_Click(row, 0); }},
        {"double click", [&] { w->F1BookART_DblClick(row, 3); }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        // The cursor is set again for each road, since the keyboard roads act on the current row
        // while the mouse ones name theirs.
        w->F1BookART->SetActiveCell(row, 2);
        r.take();
        ASSERT_TRUE(MessageShown(kFull)) << ScriptLog();
        EXPECT_EQ(TestScript::FindMessage(kFull)->title, QStringLiteral("Tampon de sélection plein"));
        EXPECT_EQ(TestScript::FindMessage(kFull)->icon, ui::vbExclamation);
        EXPECT_EQ(w->Selection().SelectionCount(), 100);
        // The refusal must come before anything is written to the row: Ctrl + 5 may not leave a 5
        // in column 1, nor any road its mark.
        EXPECT_EQ(Quantity(row), QString());
        EXPECT_FALSE(Marked(row));
    }

    // One dropped frees its slot; the buffer stays packed and the next choice succeeds.
    TestScript::ClearLog();
    w->F1BookART->SetActiveCell(row - 1, 2);
    // Taken before the Delete, while the article is certain to be in this row.
    const QString dropped = w->Grid().RowBookmark(row - 1);
    Key(*w, VkDelete);
    EXPECT_EQ(w->Selection().SelectionCount(), 99);
    EXPECT_TRUE(w->Selection().SelectionBuffer()[99].bookmark.isEmpty());
    // The "=" closes the bookmark, so a longer one that begins with the same characters is not
    // taken for it.
    EXPECT_FALSE(Slots().join(QLatin1Char(' ')).contains(dropped + QLatin1Char('=')));
    w->F1BookART->SetActiveCell(row, 2);
    Key(*w, VkReturn);
    EXPECT_EQ(w->Selection().SelectionCount(), 100);
    // Slots count from 0: with 99 articles kept in slots 0 to 98, the new choice goes to slot 99,
    // the last.
    EXPECT_EQ(w->Selection().GetBookmark(99), w->Grid().RowBookmark(row));
    EXPECT_TRUE(Marked(row));
    EXPECT_TRUE(NoMessageShown());
}

// The quantity is held twice, as text in column 1 and in the article's slot, and the cases check
// that both agree. An article whose quantity is emptied leaves the buffer and loses its mark.
TEST_F(KeysMouseBufferTest, QuantitiesAreTypedWithCtrlUnderTheUsersSeparator) {
    OpenThousand();
    // Set before any key, because both the comma and the keypad's decimal key must write this
    // separator.
    DecimalSeparator = QStringLiteral(",");
    struct Case {
        const char* name;
        std::function<void()> type;
        QString quantity;
    };
    // Each case starts on an untouched row. Among them, "1,,5" ignores the second comma and gives
    // 1,5; "07" lets the 7 take the place of the 0; and the twelve digits lose the last two,
    // leaving 1234567890.
    const Case cases[] = {
        {"digits and the separator", [&] { TypeCtrl(QStringLiteral("12,5")); }, QStringLiteral("12,5")},
        {"a second separator adds nothing", [&] { TypeCtrl(QStringLiteral("1,,5")); }, QStringLiteral("1,5")},
        {"the keypad's decimal key",
         [&] {
             TypeCtrl(QStringLiteral("3"));
             Key(*w, VkDecimal, ui::vbCtrlMask);
             TypeCtrl(QStringLiteral("2"));
         },
         QStringLiteral("3,2")},
        {"a first 0 is replaced", [&] { TypeCtrl(QStringLiteral("07")); }, QStringLiteral("7")},
        {"ten characters at most", [&] { TypeCtrl(QStringLiteral("123456789012")); }, QStringLiteral("1234567890")},
        {"Backspace keeps the article", [&] {
             TypeCtrl(QStringLiteral("12"));
             Key(*w, VkBack);
         },
         QStringLiteral("1")},
        {"Backspace on one digit drops it", [&] {
             TypeCtrl(QStringLiteral("1"));
             Key(*w, VkBack);
         },
         QString()},
        {"Delete drops it", [&] {
             TypeCtrl(QStringLiteral("45"));
             Key(*w, VkDelete);
         },
         QString()},
        {"moving away starts a new quantity", [&] {
             // Without the move the 3 would be added and give 123. Leaving the row ends the
             // typing, so coming back replaces the 12.
             TypeCtrl(QStringLiteral("12"));
             Key(*w, VkDown);
             Key(*w, VkUp);
             TypeCtrl(QStringLiteral("3"));
         },
         QStringLiteral("3")},
    };
    int row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->F1BookART->SetActiveCell(row, 2);
        c.type();
        EXPECT_EQ(Row(*w), row);
        EXPECT_EQ(Quantity(row), c.quantity);
        // Finds the slot by bookmark, as slot numbers follow the order of choice and not the rows.
        // It gives -1 for an article that is not chosen.
        const int slot = [&] {
            for (int i = 0; i < w->Selection().SelectionCount(); ++i)
                if (w->Selection().GetBookmark(i) == w->Grid().RowBookmark(row))
                    return i;
            return -1;
        }();
        if (c.quantity.isEmpty()) {
            EXPECT_EQ(slot, -1);
            EXPECT_FALSE(Marked(row));
        } else {
            ASSERT_GE(slot, 0);
            EXPECT_EQ(w->Selection().SelectionBuffer()[size_t(slot)].quantity, c.quantity);
            EXPECT_TRUE(Marked(row));
        }
        // Two rows further on, so the case that steps down and up again never lands on another
        // case's row.
        row += 2;
    }
    // The same keys in the search box type into the current row.
    w->F1BookART->SetActiveCell(40, 2);
    int key = '8';
    // The handler takes the key by reference and sets it to 0 once it has used it, which keeps the
    // 8 out of the search text.
    w->Grid().Text1_KeyDown(key, ui::vbCtrlMask);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Quantity(40), QStringLiteral("8"));
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(KeysMouseBufferTest, TheKeyMapSearchesConsumesClosesAndChangesTheSortKey) {
    OpenThousand();
    // Letters and digits start a search with themselves alone, in capitals.
    Key(*w, 'A');
    // The second key replaces the first: after A and then 0 the box holds "0", not "A0".
    EXPECT_EQ(w->Text1->Text(), QStringLiteral("A"));
    EXPECT_EQ(CurrentKey(*w), QStringLiteral("Article numéro 0"));
    Key(*w, '0');
    EXPECT_EQ(w->Text1->Text(), QStringLiteral("0"));

    // Keys that mean nothing here are consumed, function keys included: no search starts and
    // the search box shows the current article's key.
    for (int code : {9, 45, 107, 109, int(VkF5), int(VkF12), 189}) {
        SCOPED_TRACE(code);
        w->F1BookART->SetActiveCell(7, 2);
        const QString article = w->Grid().RowBookmark(7);
        int k = code, s = 0;
        w->F1BookART_KeyDown(k, s);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(w->Grid().RowBookmark(Row(*w)), article);
        EXPECT_EQ(w->Text1->Text(), CurrentKey(*w));
    }
    // Home and End are the grid's.
    int home = 36, none = 0;
    w->F1BookART_KeyDown(home, none);
    // The unchanged code is the sign that the handler left the key to the grid; a consumed one
    // comes back as 0.
    EXPECT_EQ(home, 36);

    // F9 runs the tool that empties the selection.
    Key(*w, VkReturn);
    ASSERT_EQ(w->Selection().SelectionCount(), 1);
    Key(*w, VkF9);
    EXPECT_EQ(w->Selection().SelectionCount(), 0);

    // Left and Right move through the sort keys, beeping at the ends.
    Key(*w, VkLeft);
    EXPECT_EQ(w->ActiveIndexArticles, 0);
    EXPECT_EQ(Beeps(), 1);
    for (int k = 1; k <= 4; ++k) {
        Key(*w, VkRight);
        EXPECT_EQ(w->ActiveIndexArticles, k);
    }
    Key(*w, VkRight);
    EXPECT_EQ(w->ActiveIndexArticles, 4);
    EXPECT_EQ(Beeps(), 2);

    // In the edit layout the keys reach the grid.
    ClickTool(*w, QStringLiteral("ID_EditMode"));
    for (int code : {int(VkEscape), int('A'), int(VkF5), int(VkReturn)}) {
        int k = code, s = 0;
        w->F1BookART_KeyDown(k, s);
        EXPECT_EQ(k, code);
    }
    // The layout has to change back before Escape, which in the edit layout goes to the grid and
    // would not close the window.
    ClickTool(*w, QStringLiteral("ID_Large"));

    // Escape closes the window in consultation.
    Key(*w, VkEscape);
    Settle();
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_TRUE(NoMessageShown());
}

// Runs the same moves on the unfiltered base and under the pattern "*". That pattern keeps each
// article but makes the window read from a dynaset, so both must give the same places.
TEST_F(KeysMouseBufferTest, TheArrowAndPageKeysSlideToExactWindowStarts) {
    path = MakeFilledBase(3, QStringLiteral("Mille.zxb"), 1000);
    for (const QString& pattern : {QString(), QStringLiteral("*")}) {
        SCOPED_TRACE(pattern.toStdString());
        w = Open(3, QStringLiteral("Mille.zxb"));
        ASSERT_NE(w, nullptr);
        if (!pattern.isEmpty()) {
            ArticleSearchPattern = pattern;
            w->Grid().ApplyFilter();
            ASSERT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenDynaset);
        }
        const Order order = OrderOf(path, 0);
        TestScript::ClearLog();

        // Up on the first article beeps.
        Key(*w, VkUp);
        EXPECT_EQ(Beeps(), 1);
        EXPECT_EQ(Row(*w), 1);

        // Down on row 50: the former last article sits 25 rows from the top, the next is current.
        w->F1BookART->SetActiveCell(50, 2);
        Key(*w, VkDown);
        EXPECT_EQ(PlaceOf(order, *w, 1), 49 - 25);
        EXPECT_EQ(PlaceOf(order, *w, Row(*w)), 50);
        EXPECT_EQ(Row(*w), 27);

        // Page Down at the edge moves a page further.
        w->F1BookART->SetActiveCell(50, 2);
        // A page is the number of rows in view, held between 1 and 20, so the expected place
        // depends on the size of the grid.
        const int page = std::clamp(w->F1BookART->View().BottomVisibleRow() - w->F1BookART->View().TopRow() + 1, 1, 20);
        const int last = PlaceOf(order, *w, 50);
        // With the top at 24, row 50 is place 73. The new top is 73 - 25 = 48, and with a page of
        // 20 the cursor goes to place 93, row 46.
        Key(*w, VkPageDown);
        EXPECT_EQ(PlaceOf(order, *w, 1), last - 25);
        EXPECT_EQ(PlaceOf(order, *w, Row(*w)), last + page);

        // Up on row 1 brings the article before it, which becomes the top row.
        w->F1BookART->SetActiveCell(1, 2);
        const int first = PlaceOf(order, *w, 1);
        Key(*w, VkUp);
        EXPECT_EQ(PlaceOf(order, *w, Row(*w)), first - 1);
        // Sliding upwards keeps no rows in view above the new article, unlike Down, which leaves
        // some before it.
        EXPECT_EQ(w->F1BookART->View().TopRow(), Row(*w));

        // Near the end: Down shows the last 50 articles, Page Down the last 46, and Down on the
        // last article beeps.
        w->VScroll1->SetValue(964);
        ASSERT_EQ(PlaceOf(order, *w, 1), 940);
        w->F1BookART->SetActiveCell(50, 2);
        Key(*w, VkDown);
        EXPECT_EQ(Rows(*w), 50);
        EXPECT_EQ(PlaceOf(order, *w, 1), 950);
        EXPECT_EQ(PlaceOf(order, *w, Row(*w)), 990);
        w->VScroll1->SetValue(964);
        w->F1BookART->SetActiveCell(50, 2);
        // Page Down takes the last 46 articles, places 954 to 999, and puts the cursor on the last
        // of them.
        Key(*w, VkPageDown);
        EXPECT_EQ(Rows(*w), 46);
        EXPECT_EQ(PlaceOf(order, *w, 1), 954);
        EXPECT_EQ(Row(*w), 46);
        // Beeps has been counting since the first Up, so the checks below compare with the value
        // reached here.
        const int beeps = Beeps();
        Key(*w, VkDown);
        EXPECT_EQ(Row(*w), 46);
        EXPECT_EQ(Beeps(), beeps) << "a move inside the rows shown";
        // The same position again, so that Down brings the last 50 articles. Row 50 then holds
        // place 999, and a second Down has nowhere to go.
        w->VScroll1->SetValue(964);
        w->F1BookART->SetActiveCell(50, 2);
        Key(*w, VkDown);
        w->F1BookART->SetActiveCell(50, 2);
        Key(*w, VkDown);
        EXPECT_EQ(Beeps(), beeps + 1);
        EXPECT_EQ(PlaceOf(order, *w, 50), 999);
        EXPECT_EQ(Row(*w), 50);
        EXPECT_TRUE(NoMessageShown());
        w->close();
        Settle();
    }
}

// The window must choose on a timer after the press, provided the pointer stays less than 50 twips
// from it on both axes. A distance of 49 still counts as holding; 50 in either direction cancels
// it.
TEST_F(KeysMouseBufferTest, HoldingChoosesAfter600MsUnlessThePointerLeavesTheSquare) {
    OpenThousand();
    struct Case {
        int dx, dy;
        bool chosen;
    };
    int row = 3;
    for (const Case& c : {Case{49, 0, true}, Case{0, 49, true}, Case{50, 0, false}, Case{0, -50, false}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.dx).arg(c.dy).toStdString());
        const QPoint p = PointOf(row);
        w->F1BookART_MouseDown(ui::vbLeftButton, 0, p.x(), p.y());
        w->F1BookART_MouseMove(0, 0, p.x() + c.dx, p.y() + c.dy);
        // At 599 ms nothing may be chosen yet, and 2 ms later the delay is over. The pair of waits
        // fixes the delay at both ends.
        Wait(599);
        EXPECT_FALSE(Marked(row));
        Wait(2);
        EXPECT_EQ(Marked(row), c.chosen);
        EXPECT_EQ(Quantity(row), c.chosen ? QStringLiteral("1") : QString());
        row += 2;
    }
    // Holding a chosen row keeps it, with the quantity of its column 1.
    w->F1BookART->SetActiveCell(3, 2);
    // Row 3 already has the 1 from its hold. Since the cursor has just been set there, the 4
    // starts a new quantity and does not make 14.
    TypeCtrl(QStringLiteral("4"));
    const QPoint p = PointOf(3);
    w->F1BookART_MouseDown(ui::vbLeftButton, 0, p.x(), p.y());
    Wait(700);
    EXPECT_TRUE(Marked(3));
    EXPECT_EQ(Quantity(3), QStringLiteral("4"));
    // A release before the delay chooses nothing.
    const QPoint q = PointOf(20);
    // Press and release at the same point, so only the release can be what stops the choice.
    w->F1BookART_MouseDown(ui::vbLeftButton, 0, q.x(), q.y());
    w->F1BookART_MouseUp(ui::vbLeftButton, 0, q.x(), q.y());
    Wait(700);
    EXPECT_FALSE(Marked(20));
    // Only rows 3 and 5 of the first loop are chosen. The second hold on row 3 added no slot, and
    // row 20 took none.
    EXPECT_EQ(w->Selection().SelectionCount(), 2);
}

// The press names its own row, 5, while the cursor stays on 2. The mouse pointer follows the
// buffer: 99 as long as an article is chosen, 0 again when the last one is dropped.
TEST_F(KeysMouseBufferTest, TheRightButtonTogglesInEveryLayoutWithoutMovingTheCursor) {
    OpenThousand();
    for (const QString& layout : {QStringLiteral("ID_Reduced"), QStringLiteral("ID_EditMode"), QStringLiteral("ID_Large")}) {
        SCOPED_TRACE(layout.toStdString());
        ClickTool(*w, layout);
        w->F1BookART->SetActiveCell(2, 2);
        Press(ui::vbRightButton, 5);
        EXPECT_EQ(Row(*w), 2);
        EXPECT_TRUE(Marked(5));
        EXPECT_EQ(Quantity(5), QStringLiteral("1"));
        EXPECT_EQ(w->F1BookART->Display().MousePointer(), 99);
        Press(ui::vbRightButton, 5);
        EXPECT_FALSE(Marked(5));
        EXPECT_EQ(w->Selection().SelectionCount(), 0);
        EXPECT_EQ(w->F1BookART->Display().MousePointer(), 0);
    }
    // The narrow layout shows the current row's quantity in its panel.
    ClickTool(*w, QStringLiteral("ID_Reduced"));
    w->F1BookART->SetActiveCell(4, 2);
    TypeCtrl(QStringLiteral("25"));
    EXPECT_FALSE(w->SSPanel1->isHidden());
    EXPECT_EQ(w->SSPanel1->text(), QStringLiteral("25"));
    // The next row has no quantity, so the panel is hidden instead of showing an empty text.
    Key(*w, VkDown);
    EXPECT_TRUE(w->SSPanel1->isHidden());
}

// Row 0 stands for the headings, and heading column 2 belongs to sort key 0 as column 4 does to
// key 2. A click on the active key changes nothing but the cursor, so the filter survives it.
TEST_F(KeysMouseBufferTest, HeadingClicksSortOrPutTheCursorBack) {
    OpenThousand();
    ArticleSearchPattern = QStringLiteral("*1");
    w->Grid().ApplyFilter();
    w->F1BookART->SetActiveCell(8, 2);
    const QString article = w->Grid().RowBookmark(8);
    // The sort key's own heading: the whole column was selected, the cursor goes back to its row.
    w->F1BookART->SetSelection(1, 2, 50, 2);
    w->F1BookART_Click(0, 2);
    EXPECT_EQ(Row(*w), 8);
    EXPECT_EQ(w->ActiveIndexArticles, 0);
    EXPECT_EQ(w->ThePattern, QStringLiteral("*1"));
    // Another key's heading sorts by it and drops the filter.
    w->F1BookART_Click(0, 4);
    EXPECT_EQ(w->ActiveIndexArticles, 2);
    EXPECT_EQ(w->ThePattern, QString());
    // Compared by bookmark: under the new key the same article may stand in another row.
    EXPECT_EQ(w->Grid().RowBookmark(Row(*w)), article);
    EXPECT_TRUE(NoMessageShown());
}

// A notch of -1 moves down and +1 up, three rows at a time, with the sliding of the arrow keys.
TEST_F(KeysMouseBufferTest, OneWheelNotchIsThreeKeysAndSlidesAtTheEdge) {
    OpenThousand();
    w->F1BookART->SetActiveCell(10, 2);
    w->MouseWheel_Moved(-1);
    EXPECT_EQ(Row(*w), 13);
    w->MouseWheel_Moved(1);
    EXPECT_EQ(Row(*w), 10);
    const Order order = OrderOf(path, 0);
    w->F1BookART->SetActiveCell(49, 2);
    w->MouseWheel_Moved(-1);
    // Row 49 is place 48, and three steps lead to place 51. The slide falls in the middle of the
    // notch, so the place is checked and not the row.
    EXPECT_EQ(PlaceOf(order, *w, Row(*w)), 51);

    // A notch turned over the grid reaches the window's wheel as the user's does: through the
    // widget under the pointer, the grid's inner one, not the control around it.
    w->F1BookART->SetActiveCell(10, 2);
    const QPoint at(60, 60);
    QWidget* under = w->F1BookART->childAt(at);
    ASSERT_NE(under, nullptr);
    const QPoint local = under->mapFrom(w->F1BookART, at);
    // An angle of -120 is one notch towards the user in Qt. The position is given in the inner
    // widget's own coordinates, as Qt would deliver it.
    QWheelEvent notch(local, under->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent returns after the event has been handled, so the row can be read straight away and
    // the event can live on the stack.
    QApplication::sendEvent(under, &notch);
    EXPECT_EQ(Row(*w), 13);
}

TEST_F(KeysMouseBufferTest, ADragNamesItsWindowAndTheDropLineIsCleanedUp) {
    OpenThousand();
    ListArtMatrix* other = nullptr;
    MakeFilledBase(3, QStringLiteral("Autre.zxb"), 10);
    other = Open(3, QStringLiteral("Autre.zxb"));
    ASSERT_NE(other, nullptr);
    QVariant carried;
    // Takes the place of the system's drag, which would wait for a real mouse. It notes the window
    // id carried in the data and reports that nothing was dropped.
    ui::SetDragRunner([&](QWidget&, QMimeData* data, const QPixmap&) {
        if (const ui::DragSource* s = ui::DragSourceOf(data))
            carried = s->myId;
        return Qt::IgnoreAction;
    });
    const QPoint p = PointOf(5);
    w->F1BookART_MouseDown(ui::vbLeftButton, 0, p.x(), p.y());
    // With the button down, a move of 200 twips leaves the hold's square, so it starts a drag
    // where a still pointer would have chosen the row.
    w->F1BookART_MouseMove(ui::vbLeftButton, 0, p.x() + 200, p.y());
    // Removed straight after the move, because the function refers to carried, a local variable of
    // this test.
    ui::SetDragRunner({});
    EXPECT_EQ(carried, QVariant(w->MyID));
    // QPixmap has no comparison of its own; equal cache keys show that both are the same picture.
    EXPECT_EQ(w->DragIcon.cacheKey(), w->Cursors[5].cacheKey());

    // The drop side showed its line and changed the source's icon: Timer2 puts both back.
    other->Frame2->show();
    other->DragSourceWindow = w;
    w->DragIcon = w->Cursors[4];
    // Long enough for the timer to fire. It must also forget the source window, which the null
    // check at the end covers.
    Wait(1000);
    EXPECT_TRUE(other->Frame2->isHidden());
    EXPECT_EQ(w->DragIcon.cacheKey(), w->Cursors[5].cacheKey());
    EXPECT_TRUE(other->DragSourceWindow.isNull());
}

} // namespace
