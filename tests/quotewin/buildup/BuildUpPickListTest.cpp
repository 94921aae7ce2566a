// The rate pick lists over the build-up sheet driven by real keys and clicks: what picks, what
// only moves, what closes without picking; the button under a list that leaves for its rate sheet,
// and the way back to where the sheet stood.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "platform/ui/controls/ListControls.h"
#include "quotewin/environment/EnvironCellMap.h"

#include <QPushButton>
#include <QTest>

namespace {

using testsupport::BuildUpDisplayFixture;
using testsupport::Keyboard;
using namespace BuildUpFields;

class BuildUpPickListTest : public BuildUpDisplayFixture {
protected:
    struct List {
        const char* name;
        int field;
        ui::ListBox* PosteBuildUpPickLists::*list;
        int sheet;
        const char* caption;
    };
    static const std::vector<List>& Lists() {
        static const std::vector<List> lists = {
            {"supply kinds", SupplyKind, &PosteBuildUpPickLists::SupplyList, EnvironCellMap::SupplySheet,
             "Edition des types de fournitures..."},
            {"labour kinds", TimeKind, &PosteBuildUpPickLists::HoursList, EnvironCellMap::LabourSheet,
             "Edition des types de personnels..."},
            {"currencies", LocalDouble, &PosteBuildUpPickLists::CurrencyList, EnvironCellMap::CurrencySheet,
             "Edition des monnaies..."},
        };
        return lists;
    }
    // The list opened on line 1's cell by a letter, as the user opens it.
    static ui::ListBox& Open(Poste* w, const List& l) {
        CursorOn(w, 1, l.field);
        Keyboard::Keys(QStringLiteral("a"));
        ui::ListBox& list = *(w->BuildUp().PickLists().*l.list);
        EXPECT_TRUE(list.isVisibleTo(w)) << l.name;
        EXPECT_EQ(QApplication::focusWidget(), &list) << l.name;
        return list;
    }
    static void ClickItem(ui::ListBox& list, int item, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(list.viewport(), button, {}, list.visualItemRect(list.item(item)).center());
    }
    static int Picked(Poste* w, const List& l) { return int(Num(w, 1, l.field == SupplyKind   ? "SupplyKind"
                                                                   : l.field == TimeKind   ? "TimeKind"
                                                                                           : "LocalDouble")); }
};

// The events of each list, row by row: navigation keys and Enter, a click, Space, Escape, another
// key, the right button, the focus going elsewhere.
TEST_F(BuildUpPickListTest, EachListPicksAndClosesAsTheUserExpects) {
    Poste* w = OpenTask({{}});
    ASSERT_NE(w, nullptr);
    for (const List& l : Lists()) {
        SCOPED_TRACE(l.name);
        // A list with no line selected stores 0 on Enter.
        ui::ListBox* list = &Open(w, l);
        EXPECT_EQ(list->currentRow(), -1);
        Keyboard::Key(Qt::Key_Return);
        EXPECT_FALSE(list->isVisibleTo(w));
        EXPECT_FALSE(w->EditButton->isVisibleTo(w));
        EXPECT_EQ(Picked(w, l), 0);
        EXPECT_EQ(Tool(QStringLiteral("ID_Annuler")).Name(), QStringLiteral("&Annuler la saisie"));
        // The arrows move without picking; Enter picks the line reached.
        list = &Open(w, l);
        Keyboard::Key(Qt::Key_Down);
        Keyboard::Key(Qt::Key_Down);
        Keyboard::Key(Qt::Key_PageDown);
        Keyboard::Key(Qt::Key_Home);
        Keyboard::Key(Qt::Key_Down);
        EXPECT_TRUE(list->isVisibleTo(w));
        EXPECT_EQ(Picked(w, l), 0);
        Keyboard::Key(Qt::Key_Return);
        EXPECT_EQ(Picked(w, l), 2);
        // The list opens on the cell's line; a click picks the line clicked.
        list = &Open(w, l);
        EXPECT_EQ(list->currentRow(), 1);
        ClickItem(*list, 4);
        EXPECT_FALSE(list->isVisibleTo(w));
        EXPECT_EQ(Picked(w, l), 5);
        EXPECT_TRUE(w->F1Book1(2) == QApplication::focusWidget() || w->F1Book1(2)->isAncestorOf(QApplication::focusWidget()));
        // Space picks; another key only beeps.
        list = &Open(w, l);
        Keyboard::Keys(QStringLiteral("x"));
        EXPECT_TRUE(list->isVisibleTo(w));
        Keyboard::Key(Qt::Key_Down);
        Keyboard::Key(Qt::Key_Down);
        EXPECT_EQ(Picked(w, l), 5);
        Keyboard::Key(Qt::Key_Space);
        EXPECT_EQ(Picked(w, l), 7);
        // Escape, the right button and a click elsewhere close without picking.
        for (int how = 0; how < 3; ++how) {
            list = &Open(w, l);
            if (how == 0)
                Keyboard::Key(Qt::Key_Escape);
            else if (how == 1)
                ClickItem(*list, 2, Qt::RightButton);
            else
                w->Tree().CatalogTree->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            EXPECT_FALSE(list->isVisibleTo(w)) << how;
            EXPECT_FALSE(w->EditButton->isVisibleTo(w)) << how;
            EXPECT_EQ(Picked(w, l), 7) << how;
        }
    }
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
}

// The button under each list stores the line picked, then shows its rate sheet on that line; the
// way back puts the build-up sheet where it stood.
TEST_F(BuildUpPickListTest, TheEditButtonLeavesForTheRateSheetAndComesBack) {
    Poste* w = OpenTask({{}, {}, {}});
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    QPushButton* back = w->CommandX[5];
    for (const List& l : Lists()) {
        SCOPED_TRACE(l.name);
        ui::ListBox& list = Open(w, l);
        const sheet::SheetView before = book.Display().View();
        Keyboard::Key(Qt::Key_Home);
        for (int i = 0; i < 11; ++i)
            Keyboard::Key(Qt::Key_Down);
        ASSERT_EQ(list.currentRow(), 11);
        QTest::mouseClick(w->EditButton, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(Picked(w, l), 12);
        EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("E"));
        const sheet::Workbook& rates = w->Environment().Book();
        EXPECT_EQ(rates.Sheet(), l.sheet);
        EXPECT_EQ(rates.Row(), 16);
        EXPECT_EQ(rates.Col(), 2);
        EXPECT_EQ(w->SSPanel5->text(), QString::fromUtf8(l.caption));
        EXPECT_FALSE(w->SSPanel5->isVisibleTo(w));
        EXPECT_FALSE(w->KeepWaitPanel);
        EXPECT_FALSE(list.isVisibleTo(w));
        EXPECT_FALSE(w->EditButton->isVisibleTo(w));
        EXPECT_TRUE(back->isVisibleTo(w));
        EXPECT_EQ(back->text(), QStringLiteral("Revenir aux minutes"));
        // The input columns are shown.
        EXPECT_EQ(rates.TextSRC(l.sheet, 121, 1), QStringLiteral("E"));
        EXPECT_EQ(w->State().TaskOpenBeforeEnviron, Key(1));

        back->click();
        QApplication::processEvents();
        EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
        EXPECT_FALSE(back->isVisibleTo(w));
        EXPECT_FALSE(w->SSPanel5->isVisibleTo(w));
        EXPECT_FALSE(w->KeepWaitPanel);
        EXPECT_EQ(book.Row(), before.activeRow);
        EXPECT_EQ(book.Col(), before.activeCol);
        EXPECT_EQ(book.Display().View().topRow, before.topRow);
    }
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
}

// The way back after the task changed restores nothing; a noted row beyond the sheet is skipped
// and the rest restored; the currency sheet hidden keeps the user in the build-up sheet.
TEST_F(BuildUpPickListTest, TheWayBackRestoresOnlyWhatStillHolds) {
    Poste* w = OpenTask({{}, {}, {}});
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const List& labour = Lists()[1];
    for (const bool taskChanged : {true, false}) {
        SCOPED_TRACE(taskChanged);
        Open(w, labour);
        Keyboard::Key(Qt::Key_Home);
        QTest::mouseClick(w->EditButton, Qt::LeftButton);
        ASSERT_EQ(w->TheWhereAmIStringValue, QStringLiteral("E"));
        std::array<int32_t, 4>& noted = w->State().MinutePositionBeforeEnviron;
        if (taskChanged) {
            w->State().TaskOpenBeforeEnviron = Key(2);
            noted = {1, 4, RowOf(w, 1, 3), Col(w, Unit)};
        } else {
            noted = {1, 4, 100000, Col(w, Unit)};
        }
        w->CommandX[5]->click();
        QApplication::processEvents();
        EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
        if (taskChanged) {
            EXPECT_NE(book.Col(), Col(w, Unit));
        } else {
            EXPECT_EQ(book.Col(), Col(w, Unit));
        }
        EXPECT_LE(book.Row(), book.MaxRow());
    }

    w->SecondEnvirWord = int16_t(w->SecondEnvirWord | 4);
    Open(w, Lists()[2]);
    Keyboard::Key(Qt::Key_Home);
    Keyboard::Key(Qt::Key_Down);
    Keyboard::Key(Qt::Key_Down);
    ui::TestScript::Answer(ui::vbOK);
    QTest::mouseClick(w->EditButton, Qt::LeftButton);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("La feuille d'entrée des monnaies n'est pas affichée. Utilisez le menu "
                                              "'Option' / 'Environnement' pour l'afficher SVP."),
                               QStringLiteral("Feuille masquée")}}));
    EXPECT_EQ(Num(w, 1, "LocalDouble"), 3);
    EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
    EXPECT_FALSE(w->EditButton->isVisibleTo(w));
}

} // namespace
