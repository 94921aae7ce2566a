/*
 * Drives the build-up sheet of a quotation window with simulated key presses and checks what
 * reaches the stored line, the cell, the message log and the window's state. A test opens its
 * quotation through Opened, finds a cell by task, line and field, types through Keyboard and reads
 * the record back with Stored. Where a locked cell takes no keys, or a nested event has to be
 * imitated, the window's start-of-edit or end-of-edit handler is called directly. The cases of a
 * table run in order on one open window, so a later case starts from what the earlier ones left in
 * the line and in the current quotation slot.
 */
#include "tests/quotewin/buildup/BuildUpFixture.h"
#include "tests/quotewin/editing/EditingFixture.h"

#include "platform/ui/controls/ListControls.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <QPushButton>
#include <functional>

namespace {

using namespace BuildUpFields;
using testsupport::Keyboard;

// Typing into the build-up sheet of view M: what each column stores into its line, the cells that
// refuse an edit, the pick lists that a letter opens, and the kinds shown as columns. Task 1 has
// the lines "Brique" (supply kind 1) and "Mortier", task 2 the line "Dalle".
class BuildUpEditTest : public testsupport::BuildUpFixture {
protected:
    // The base fixture comes first because main_ is used right after it. Show also fills the
    // column catalogue, and that happens before any quotation exists, since each test opens its
    // own later through Opened.
    void SetUp() override {
        BuildUpFixture::SetUp();
        Keyboard::Show(*main_);
    }
    // An empty list of lines means the default set, so this helper cannot open a quotation without
    // lines. The result may be null; each test asserts on it before going on.
    Poste* Opened(std::vector<testsupport::QuotationLine> lines = {},
                  const std::vector<std::tuple<int, int, Fields>>& fields = {}) {
        testsupport::QuotationContent content;
        content.tasks = Tasks(2);
        // The sheet shows a kind as its number on two digits and its label, so kind 2 reads "02 -
        // Acier" and kind 3 "03 - Platre".
        content.supplyKinds = {
            {1, QStringLiteral("Cuivre")}, {2, QStringLiteral("Acier")}, {3, QStringLiteral("Platre")}};
        // Each task starts with a line numbered 0, in this set as in the one a test passes itself;
        // the numbered lines that the tests type into follow it.
        content.lines =
            lines.empty()
                ? std::vector<testsupport::QuotationLine>{Line(1, 0),
                                                          Line(1, 1, QStringLiteral("Brique"), 10, 1),
                                                          Line(1, 2, QStringLiteral("Mortier"), 5, 2),
                                                          Line(2, 0),
                                                          Line(2, 1, QStringLiteral("Dalle"), 7, 3)}
                : lines;
        Fields brique = {{QStringLiteral("SupplyKind"), 1}};
        std::vector<std::tuple<int, int, Fields>> all = {{1, 1, brique}};
        all.insert(all.end(), fields.begin(), fields.end());
        Poste* w = OpenLines(content, all);
        // The sheet is shown only for a window that did open, so a failed opening reaches the
        // caller's assertion as null instead of stopping here.
        if (w)
            ShowSheet(w, 1);
        return w;
    }
    // Index 2 is the build-up sheet, the same index the tests hand to F1Book1_StartEdit and
    // F1Book1_EndEdit. The cast result is dereferenced at once, so that control has to be a
    // SheetControl.
    static ui::SheetControl& Grid(Poste* w) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(2)); }
    static void Type(Poste* w, int row, int col, const QString& text) {
        Keyboard::Type(Grid(w), row, col, text);
    }
    // The name of this tool carries the label of the current undo point, which is how a test sees
    // that typing has opened one.
    static ui::Tool& Undo(QWidget* main) {
        return static_cast<MDIZX*>(main)->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Annuler"));
    }
};

// Each column stores into its own field of the line; a refused value leaves the cell as it was.
TEST_F(BuildUpEditTest, ATypedValueReachesTheFieldOfItsColumn) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    // A null cell leaves the displayed text unchecked; a null message means that the edit must
    // raise none.
    struct Case {
        const char* name;
        int field;
        QString typed;
        const char* stored;
        QVariant value;
        const char* cell;
        const char* message;
    };
    // The order matters: the text "abc" is expected to leave 3.0 in Quantity, which is what the
    // case before it stored. Overlong texts are cut rather than dropped: 251 characters store 250,
    // and the 12 letters of the unit store "abcdefghij".
    const Case cases[] = {
        {"a description", Description, QStringLiteral("Brique pleine"), "Description",
         QStringLiteral("Brique pleine"), "Brique pleine", nullptr},
        {"a description too long", Description, QString(251, u'd'), "Description", QString(250, u'd'),
         nullptr, "La description ne peut accepter plus de 250 caractères !"},
        {"a unit too long", Unit, QStringLiteral("abcdefghijkl"), "Unit", QStringLiteral("abcdefghij"),
         "abcdefghij", "L'unité ne peut accepter plus de 10 caractères !"},
        {"a quantity", Quantity, QStringLiteral("3"), "Quantity", 3.0, nullptr, nullptr},
        {"a quantity that is no number", Quantity, QStringLiteral("abc"), "Quantity", 3.0, nullptr,
         "abc n'est pas un nombre !"},
        {"a supply kind by its number", SupplyKind, QStringLiteral("2"), "SupplyKind", 2, "02 - Acier",
         nullptr},
        // Texts that a spreadsheet would read as a number or a percentage stay as typed.
        {"a reference that reads as a number", Reference, QStringLiteral("0123"), "Reference",
         QStringLiteral("0123"), "0123", nullptr},
        {"a maker that reads as a percentage", Supplier, QStringLiteral("100%"), "Supplier",
         QStringLiteral("100%"), "100%", nullptr},
        {"a maker", Supplier, QStringLiteral("ACME"), "Supplier", QStringLiteral("ACME"), "ACME", nullptr},
    };
    const int row = RowOf(w, 1, 1);
    for (const Case& c : cases) {
        ui::TestScript::ClearLog();
        // The answer is set before the typing because the message comes up while the keys are
        // still being handled.
        if (c.message)
            ui::TestScript::Answer(ui::vbOK);
        Type(w, row, Col(w, c.field), c.typed);
        // The editor has to be closed after Enter even when the value was refused.
        EXPECT_FALSE(Grid(w).Editing().EditInProgress()) << c.name;
        const QVariant stored = Stored(w, 1, 1, QString::fromLatin1(c.stored));
        // Strings are compared as strings and everything else as doubles, so the expected integer
        // 2 matches a stored 2 whatever numeric type the database returns.
        EXPECT_EQ(c.value.typeId() == QMetaType::QString ? QVariant(stored.toString())
                                                         : QVariant(stored.toDouble()),
                  c.value.typeId() == QMetaType::QString ? c.value : QVariant(c.value.toDouble()))
            << c.name;
        if (c.cell) {
            EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, c.field)), QString::fromUtf8(c.cell)) << c.name;
        }
        // The whole list is compared, so a second message or an unexpected one fails the case as
        // much as a missing one.
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.name;
    }
    // The line is priced as it is typed: three at 10; the quotation is modified and the undo point
    // of the typing is open.
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("TotalSupply")).toDouble(), 30);
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_EQ(Undo(main_).Name(), QStringLiteral("&Annuler la saisie"));
}

// A description fits its row's height at once.
TEST_F(BuildUpEditTest, ALongDescriptionFitsItsRow) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    const int row = RowOf(w, 1, 2);
    const int before = Sheet(w).Layout().RowHeight(row);
    // The text has 173 characters: long enough to need more height, yet under the limit of 250, so
    // no message interrupts the edit.
    Type(w, row, Col(w, Description),
         QStringLiteral(
             "Mortier de ciment dose a trois cent cinquante kilos par metre cube, gache a la main sur le "
             "chantier et applique en deux couches croisees sur un support humidifie, puis lisse"));
    EXPECT_GT(Sheet(w).Layout().RowHeight(row), before);
    EXPECT_TRUE(Stored(w, 1, 2, QStringLiteral("Description"))
                    .toString()
                    .startsWith(QStringLiteral("Mortier de ciment")));
}

// Cells whose value is not typed: a column computed by a formula, a row that holds no line.
TEST_F(BuildUpEditTest, TheCellsThatHoldNoTypedValueRefuseTheEdit) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        // The row is a function so that it is looked up after setUp has run, and again at each
        // use.
        std::function<int()> row;
        int field;
        std::function<void()> setUp;
        const char* message;
        const char* title;
    };
    // A reference into the slot itself, so the formula set by the first case stays in force until
    // the second case's setUp clears it.
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    const Case cases[] = {
        {"a column of a formula", [&] { return RowOf(w, 1, 1); }, Quantity,
         [&] { slot.MinuteColumns[Quantity].formula = QStringLiteral("=2"); },
         "Cette colonne contient une formule. Elle ne peut être éditée directement !", "Formule détectée"},
        {"the task's own row", [&] { return RowOf(w, 1, 1) - 2; }, Description,
         [&] { slot.MinuteColumns[Quantity].formula.clear(); }, "Erreur, édition impossible !", ""},
    };
    for (const Case& c : cases) {
        c.setUp();
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Keyboard::Focus(Grid(w), c.row(), Col(w, c.field));
        // A digit, into an unlocked cell, or through the start of the edit for a locked one (a
        // key switches the protection on, and a locked cell then takes no typing at all).
        if (Sheet(w).Formats().LockedSRC(0, c.row(), Col(w, c.field))) {
            QString typed = QStringLiteral("5");
            bool cancel = false;
            // The handler is called as the sheet would call it, and it refuses by setting cancel,
            // which therefore starts as false.
            w->F1Book1_StartEdit(2, typed, cancel);
            EXPECT_TRUE(cancel) << c.name;
        } else {
            Keyboard::Keys(QStringLiteral("5"));
        }
        EXPECT_FALSE(Grid(w).Editing().EditInProgress()) << c.name;
        EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                                  {QString::fromUtf8(c.message), QString::fromUtf8(c.title)}}))
            << c.name;
    }
    // Neither the typed 5 nor the 2 of the formula has reached the line, which keeps its quantity
    // of 1.
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Quantity")).toDouble(), 1);
}

// A letter typed into a pick-list column opens its list over the cell on the cell's entry; a
// digit types the number; F2 opens the list too.
TEST_F(BuildUpEditTest, ALetterInAPickListColumnOpensItsList) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    struct Case {
        int field;
        ui::ListBox* list;
        int kind;
        int selected;
    };
    // The line has supply kind 1, the first in the list, hence row 0. The other two lists are
    // expected to open with nothing selected, which is row -1.
    const Case cases[] = {{SupplyKind, b.PickLists().SupplyList, 6, 0},
                          {LocalDouble, b.PickLists().CurrencyList, 4, -1},
                          {TimeKind, b.PickLists().HoursList, 5, -1}};
    const int row = RowOf(w, 1, 1);
    for (const Case& c : cases) {
        // Hidden first, so that a visible list can only come from the letter typed next.
        c.list->setVisible(false);
        Keyboard::Focus(Grid(w), row, Col(w, c.field));
        Keyboard::Keys(QStringLiteral("a"));
        EXPECT_FALSE(Grid(w).Editing().EditInProgress()) << c.field;
        EXPECT_TRUE(c.list->isVisibleTo(w)) << c.field;
        EXPECT_EQ(c.list->currentRow(), c.selected) << c.field;
        // One field tells which list is open, so it must change with each case; the opening flag
        // must be down again once the list is shown.
        EXPECT_EQ(w->PickListKind, c.kind);
        EXPECT_FALSE(w->PickListOpening);
        ASSERT_NE(w->EditButton, nullptr);
        EXPECT_EQ(w->EditButton->text(), QStringLiteral("Editer"));
        // QRect::bottom() is the last pixel row inside the rectangle, so adding 1 puts the button
        // directly below the list. A list with top 100 and height 50 has its bottom at 149 and the
        // button at 150.
        EXPECT_EQ(w->EditButton->geometry().top(), c.list->geometry().bottom() + 1);
        EXPECT_EQ(w->EditButton->width(), c.list->width());
    }
    // Opening a list also records the line and the task it was opened for.
    EXPECT_EQ(b.Line().EditedLineNumber, 1);
    EXPECT_EQ(b.Line().EditedTaskIndex, Key(1));

    b.PickLists().SupplyList->setVisible(false);
    Keyboard::Focus(Grid(w), row, Col(w, SupplyKind));
    Keyboard::Key(Qt::Key_F2);
    EXPECT_FALSE(Grid(w).Editing().EditInProgress());
    EXPECT_TRUE(b.PickLists().SupplyList->isVisibleTo(w));

    b.PickLists().SupplyList->setVisible(false);
    Keyboard::Focus(Grid(w), row, Col(w, SupplyKind));
    // Unlike a letter, a digit goes into the cell's editor, and nothing is stored until Enter
    // confirms it.
    Keyboard::Keys(QStringLiteral("3"));
    EXPECT_TRUE(Grid(w).Editing().EditInProgress());
    EXPECT_FALSE(b.PickLists().SupplyList->isVisibleTo(w));
    Keyboard::Key(Qt::Key_Return);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("SupplyKind")).toInt(), 3);
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, SupplyKind)), QStringLiteral("03 - Platre"));
}

// While a first end of edit still shows its message, a second one is left alone.
TEST_F(BuildUpEditTest, ASecondEndOfEditMeanwhileIsIgnored) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Keyboard::Focus(Grid(w), RowOf(w, 1, 1), Col(w, Supplier));
    Keyboard::Keys(QStringLiteral("ACME"));
    // Set by hand to imitate a first end of edit that is still waiting on its message, while the
    // typed text stays open in the editor.
    w->MinuteEndEditBusy = true;
    QString text = QStringLiteral("ACME");
    bool cancel = false;
    // The text handed over is a valid maker, so the field can only stay empty because the call was
    // ignored.
    w->F1Book1_EndEdit(2, text, cancel);
    EXPECT_TRUE(Stored(w, 1, 1, QStringLiteral("Supplier")).toString().isEmpty());
    // The flag has to be lowered before Enter, or the real end of edit would be ignored as well.
    w->MinuteEndEditBusy = false;
    Keyboard::Key(Qt::Key_Return);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Supplier")).toString(), QStringLiteral("ACME"));
}

// With supply kinds shown as columns, a kind's column stores into the line's own field and gives
// the line that kind; the rows a display folds, the fields it shows apart and the lines of a
// kind it does not show refuse the edit.
TEST_F(BuildUpEditTest, KindsShownAsColumnsStoreIntoTheLineAndGuardTheirRows) {
    const Fields copper = {{QStringLiteral("Description"), QStringLiteral("Tube")},
                           {QStringLiteral("SupplyKind"), 1},
                           {QStringLiteral("PricePerUnit"), 10.0}};
    const Fields steel = {{QStringLiteral("Description"), QStringLiteral("tube")},
                          {QStringLiteral("SupplyKind"), 2},
                          {QStringLiteral("PricePerUnit"), 4.0}};
    const Fields plaster = {{QStringLiteral("Description"), QStringLiteral("Enduit")},
                            {QStringLiteral("SupplyKind"), 3},
                            {QStringLiteral("PricePerUnit"), 6.0}};
    Poste* w = Opened({Line(1, 0), Line(1, 1), Line(1, 2), Line(1, 3), Line(2, 0), Line(2, 1)},
                      {{1, 1, copper}, {1, 2, steel}, {1, 3, plaster}});
    ASSERT_NE(w, nullptr);
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // Kinds 1 and 2 get columns and kind 3 gets none, which the last refusal below depends on.
    slot.ColumnPlacement[0][0] = 1;
    slot.ColumnPlacement[1][0] = 2;
    slot.ColumnPlacement[0][1] = 2;
    slot.ColumnPlacement[1][1] = 2;
    for (int o = 0; o < 4; ++o)
        slot.RowColumnWidths[size_t(o)][0] = slot.RowColumnWidths[size_t(o)][1] = 600;
    // Placement and widths are written to the slot before the grid is bound to them, and the lines
    // are recalculated after that. The flag and the row markers checked below are read only once
    // these steps are done.
    ForMainOnly::RebindMinuteGrid(*w);
    w->CommitAndBeginTrans(false, QStringLiteral("test"));
    w->BuildUp().MinuteRecalcTask();
    ASSERT_TRUE(w->State().ThereAreRowInColsShown);
    const PosteBuildUp& b = w->BuildUp();
    // Rows are looked up after the rebinding and the recalculation, so that they match the layout
    // being typed into.
    const int carrier = RowOf(w, 1, 1), folded = RowOf(w, 1, 2), other = RowOf(w, 1, 3);
    // The marker column tells the two roles apart: "H" on the folded row, "C" on the row that
    // carries it.
    ASSERT_EQ(Sheet(w).TextSRC(1, folded, b.TheMarkerCol), QStringLiteral("H"));
    ASSERT_EQ(Sheet(w).TextSRC(1, carrier, b.TheMarkerCol), QStringLiteral("C"));

    // The price of kind 1 on its own line.
    const int copperPrice = b.TheColOfSupplyKind[1];
    Type(w, carrier, copperPrice, QStringLiteral("12"));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("PricePerUnit")).toDouble(), 12);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("SupplyKind")).toInt(), 1);
    // The typed 12 goes to the line's PricePerUnit while the cell still holds a formula, so the
    // entry must not be left in the cell as a plain number.
    EXPECT_FALSE(Sheet(w).FormulaSRC(1, carrier, copperPrice).isEmpty());

    struct Case {
        const char* name;
        int row, col;
        const char* message;
    };
    // Each case fails for a different reason: the row itself, then the column on a row that is
    // otherwise editable, then the line's own kind 3 in a column that belongs to kind 1.
    const Case cases[] = {
        {"a folded row", folded, Col(w, Description),
         "Cette ligne ne peut être saisie directement car elle fait partie d'une ligne décomposée en "
         "colonnes "
         "spéciales !"},
        {"the kind field of a carrier", carrier, Col(w, SupplyKind),
         "Les colonnes qui correspondent au type de FO ou de MO de cette ligne est déjà affichée. Utilisez "
         "ces "
         "colonnes spéciales pour saisir les valeurs !"},
        {"a line of a kind not shown", other, copperPrice,
         "Un type de fournitures (type : 03 - Platre) qui ne figure pas dans les colonnes affichées est "
         "présent sur "
         "cette ligne. Supprimez les valeurs qui y sont associées si vous souhaitez employer cette ligne "
         "avec les "
         "colonnes que vous avez définies."},
    };
    for (const Case& c : cases) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Keyboard::Focus(Grid(w), c.row, c.col);
        // A digit would normally start an edit, even in the supply kind column, so a closed editor
        // here shows that the start was refused.
        Keyboard::Keys(QStringLiteral("5"));
        EXPECT_FALSE(Grid(w).Editing().EditInProgress()) << c.name;
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.name;
    }
}

} // namespace
