// The highlighter on the bill of an open quotation: the marks drawn on the bill of quantities are
// copies of the sheet's templates made inside the workbook, the eraser removes the marks under the
// active cell, and on the task sheet a marker colours the selected rows.
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

constexpr int MarkSheet = 2;
const QString UsersClipboard = QStringLiteral("ce que l'utilisateur a copié");

class Highlighter : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        window_ = NewQuotation(QStringLiteral("MARQUES.dev"));
        ASSERT_NE(window_, nullptr);
        ASSERT_NE(Book(), nullptr);
        QGuiApplication::clipboard()->setText(UsersClipboard);
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        HighlighterColor = 0;
        window_ = nullptr;
        OpenQuotationFixture::TearDown();
    }
    sheet::Workbook* Book() const { return window_->State().BillBook; }

    // The bill as a reindexed quotation has it: on the bill of quantities the six templates, one
    // per marker, each of its own colour, with the ids 1 to 6 (the first objects of the workbook).
    void LoadBill(bool withTemplates) {
        sheet::Workbook bill;
        bill.SetNumSheets(2);
        for (int marker = 1; marker <= 6; ++marker) {
            sheet::DrawingObject t;
            t.fillColor = MDIZX::MarkerColor(marker);
            t.visible = false;
            t.name = QStringLiteral("Modele%1").arg(marker);
            const int id = bill.Objects().AddObject(t, MarkSheet);
            ui::SetObjectPosition(bill, id, 1, 1, 3, 3, MarkSheet);
            if (!withTemplates)
                bill.Objects().DeleteObject(id, MarkSheet);
        }
        Book()->FromBytes(bill.ToBytes());
        Book()->SetSheet(MarkSheet);
    }
    // What the user drew: a rectangle, selected.
    int Draw(double x1, double y1, double x2, double y2) {
        const int id = Book()->Objects().AddObject(sheet::DrawingObject{}, MarkSheet);
        ui::SetObjectPosition(*Book(), id, x1, y1, x2, y2, MarkSheet);
        Book()->Objects().SelectObject(id, false, MarkSheet);
        return id;
    }
    // The mouse-up of a drawing with `marker` chosen, and the tick a quarter of a second later.
    void MarkWith(int marker) {
        HighlighterColor = int16_t(marker);
        main_->StabiloTimer->SetEnabled(true);
        clock_.Advance(250);
        EXPECT_FALSE(main_->StabiloTimer->Enabled());
        EXPECT_EQ(HighlighterColor, 0);
        EXPECT_FALSE(window_->State().RunningRecall);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (int id = Book()->Objects().FirstObjectId(MarkSheet); id;
             id = Book()->Objects().NextObjectId(id, MarkSheet))
            ids.push_back(id);
        return ids;
    }
    static std::vector<int> Templates() { return {1, 2, 3, 4, 5, 6}; }
    void ExpectSingleMessage(const QString& text, int icon) {
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
        const ui::DialogRecord shown = ui::TestScript::Messages()[0];
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.titleKind(), ui::TitleKind::Empty);
        EXPECT_EQ(shown.icon, icon);
    }

    Poste* window_ = nullptr;
};

TEST_F(Highlighter, ADrawnRectangleBecomesACopyOfTheMarkersTemplateWidenedToBeSeen) {
    LoadBill(true);
    struct Case {
        ui::ObjectPosition drawn, mark;
    };
    const Case cases[] = {
        {{4.25, 6.5, 7.75, 9.0}, {4.25, 6.5, 7.75, 9.0}},
        // Drawn as a thin line: at least a tenth of a column and half a row.
        {{5.0, 12.0, 5.02, 12.1}, {5.0, 12.0, 5.1, 12.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn.x2);
        ui::TestScript::ClearLog();
        const std::vector<int> before = Ids();
        const int drawn = Draw(c.drawn.x1, c.drawn.y1, c.drawn.x2, c.drawn.y2);
        MarkWith(3);

        EXPECT_FALSE(Book()->Objects().HasObject(drawn, MarkSheet));
        std::vector<int> after = Ids();
        ASSERT_EQ(after.size(), before.size() + 1);
        const int mark = after.back();
        EXPECT_GT(mark, drawn);
        after.pop_back();
        EXPECT_EQ(after, before);
        const sheet::DrawingObject& copy = Book()->Objects().Object(mark, MarkSheet);
        EXPECT_EQ(copy.fillColor, MDIZX::MarkerColor(3));
        EXPECT_EQ(copy.name, QStringLiteral("Modele3"));
        EXPECT_TRUE(copy.visible);
        const ui::ObjectPosition p = ui::GetObjectPosition(*Book(), mark, MarkSheet);
        EXPECT_NEAR(p.x1, c.mark.x1, 0.02);
        EXPECT_NEAR(p.y1, c.mark.y1, 0.02);
        EXPECT_NEAR(p.x2, c.mark.x2, 0.02);
        EXPECT_NEAR(p.y2, c.mark.y2, 0.02);
        EXPECT_GE(p.x2 - p.x1, 0.1 - 0.01);
        EXPECT_GE(p.y2 - p.y1, 0.5 - 0.01);
        EXPECT_EQ(Book()->Objects().SelectedObjectCount(MarkSheet), 0);
        EXPECT_TRUE(testsupport::NoMessageShown());
    }
    // Made inside the workbook: what the user had copied is still there.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), UsersClipboard);
}

TEST_F(Highlighter, TheEraserDeletesEveryMarkOverTheActiveCellAndNeverATemplate) {
    LoadBill(true);
    const auto markAt = [&](double x1, double y1, double x2, double y2) {
        Draw(x1, y1, x2, y2);
        MarkWith(2);
        return Ids().back();
    };
    // Two marks over cell (row 2, column 2), which the templates cover too; one elsewhere.
    const int first = markAt(1.5, 1.5, 2.5, 2.5);
    const int second = markAt(2.0, 2.0, 4.0, 3.0);
    const int elsewhere = markAt(8.0, 20.0, 9.0, 21.0);
    Book()->SetActiveCell(2, 2);
    Book()->Objects().ClearObjectSelection(MarkSheet);
    ui::TestScript::ClearLog();

    MarkWith(7);

    EXPECT_FALSE(Book()->Objects().HasObject(first, MarkSheet));
    EXPECT_FALSE(Book()->Objects().HasObject(second, MarkSheet));
    std::vector<int> expected = Templates();
    expected.push_back(elsewhere);
    EXPECT_EQ(Ids(), expected);
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), UsersClipboard);
}

TEST_F(Highlighter, WithoutTemplatesOrWithoutARectangleNothingIsMarked) {
    LoadBill(false);
    const int drawn = Draw(3, 3, 5, 5);
    ui::TestScript::Answer(ui::vbOK);
    MarkWith(3);
    ExpectSingleMessage(
        QStringLiteral("Votre devis doit être réindexé pour utiliser la fonction de marquage !"),
        ui::vbCritical);
    // What was drawn goes, and nothing takes its place.
    EXPECT_FALSE(Book()->Objects().HasObject(drawn, MarkSheet));
    EXPECT_TRUE(Ids().empty());

    TearDown();
    SetUp();
    LoadBill(true);
    // A click: nothing drawn, nothing selected.
    Book()->Objects().ClearObjectSelection(MarkSheet);
    ui::TestScript::Answer(ui::vbOK);
    MarkWith(4);
    ExpectSingleMessage(QStringLiteral("Pour tracer une zone, choissez un marqueur et tracez une zone "
                                       "rectangulaire en maintenant la souris enfoncée."),
                        ui::vbInformation);
    EXPECT_EQ(Ids(), Templates());
}

TEST_F(Highlighter, OnTheTaskSheetAMarkerColoursTheFirstFourColumnsOfTheSelectedRows) {
    sheet::Workbook& book = *Book();
    book.SetSheet(1);
    book.Selections().SetSelection(5, 3, 8, 6);
    MarkWith(3);

    const sheet::Fill marked = book.Formats().PatternSRC(1, 5, 1);
    EXPECT_EQ(marked.pattern, 2);
    EXPECT_EQ(marked.foreground.value, 1048575);
    EXPECT_EQ(marked.background.value, 0xFFFFFF);
    for (int row = 4; row <= 9; ++row)
        for (int col = 1; col <= 5; ++col) {
            SCOPED_TRACE(row * 100 + col);
            const bool inside = row >= 5 && row <= 8 && col <= 4;
            EXPECT_EQ(book.Formats().PatternSRC(1, row, col) == marked, inside);
        }
    // The cursor is back on the first selected cell, alone.
    EXPECT_EQ(book.Row(), 5);
    EXPECT_EQ(book.Col(), 3);
    ASSERT_EQ(book.Selections().Selection().size(), 1u);
    EXPECT_EQ(book.Selections().Selection().front(), (sheet::Range{5, 3, 5, 3}));
    EXPECT_TRUE(testsupport::NoMessageShown());

    // The eraser takes the colour off.
    book.Selections().SetSelection(6, 1, 6, 1);
    MarkWith(7);
    EXPECT_EQ(book.Formats().PatternSRC(1, 6, 2).pattern, 0);
    EXPECT_EQ(book.Formats().PatternSRC(1, 5, 2), marked);
}

TEST(MarkerColours, AreTheMarkersOwnTable) {
    const int32_t colours[] = {-1, 15634355, 16776960, 1048575, 255, 1048335, 16711935, -1};
    for (int marker = 0; marker <= 7; ++marker)
        EXPECT_EQ(MDIZX::MarkerColor(marker), colours[marker]) << marker;
}

} // namespace
