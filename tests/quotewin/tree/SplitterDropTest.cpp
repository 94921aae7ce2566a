#include "tests/quotewin/tree/ReorgFixture.h"

#include "platform/ui/controls/Frames.h"
#include "platform/ui/metrics/Twips.h"

namespace {

using testsupport::ReorgFixture;

constexpr int Edition = 2;

class SplitterDropTest : public ReorgFixture {
protected:
    // The splitter of the view dragged by the user and let go over the tree at `x` pixels from the
    // tree's left edge (its viewport's pixels).
    static void DropSplitter(Poste& w, ui::Frame3D* splitter, int x) {
        ui::DragSource source;
        source.controlName = splitter->objectName();
        source.formName = w.objectName();
        source.myId = int(w.QuotationIDValue);
        source.control = splitter;
        ui::DragData data(source);
        QWidget* viewport = Tree(w).viewport();
        const QPoint at(x, 10);
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
    }
    // The three widths as the bill's cells store them.
    static std::array<double, 3> Stored(Poste& w) {
        const sheet::Workbook& bill = Bill(w);
        return {bill.NumberSRC(Edition, 1, 21), bill.NumberSRC(Edition, 1, 22),
                bill.NumberSRC(Edition, 2, 23)};
    }
    static std::array<int, 3> Widths(Poste& w) {
        return {w.TaskViewTreeWidth, w.BordereauTreeWidth, w.MinuteTreeWidth};
    }
};

// Where a splitter is let go over the tree sets the tree's width of the view: the task view keeps
// 500 twips of tree and the window 500 twips of sheet; the other views fold the tree away below
// 10 twips; the layout shows no tree wider than 3500 twips, while the cells keep the width dropped.
TEST_F(SplitterDropTest, ASplitterDroppedOnTheTreeSetsTheTreeWidthOfTheView) {
    Poste* w = OpenKinds({"A", "  A.1", "B"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const int room = w->WidthTwips() - 500;
    struct Case {
        const char* view;
        bool editionSheet;
        int which; // 0 task view, 1 bill view, 2 build-up and nomenclature views
        int farLeft;
    };
    const Case cases[] = {
        {"A", false, 0, 500}, {"A", true, 1, 0}, {"B", false, 1, 0}, {"M", false, 2, 0}, {"N", false, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + (c.editionSheet ? " on the bill's sheet" : ""));
        w->MenuStrip(QString::fromLatin1(c.view));
        if (c.editionSheet)
            Bill(*w).SetSheet(Edition);
        ui::Frame3D* splitter = c.which == 0 ? w->Frame1 : c.which == 1 ? w->Frame5 : w->Frame3;
        const int left = ui::ToTwips(Tree(*w).x());
        const struct {
            int x;
            int stored;
            int shown;
        } drops[] = {{-20, c.farLeft, c.farLeft},
                     {0, c.which == 0 ? 500 : left, c.which == 0 ? 500 : left},
                     {100, left + 1500, left + 1500},
                     {300, left + 4500, 3500},
                     {5000, room, 3500}};
        for (const auto& drop : drops) {
            SCOPED_TRACE(drop.x);
            DropSplitter(*w, splitter, drop.x);
            EXPECT_EQ(Stored(*w)[size_t(c.which)], drop.stored);
            EXPECT_EQ(Widths(*w)[size_t(c.which)], drop.shown);
        }
        // The widths of the other views are stored as they stand.
        const std::array<int, 3> widths = Widths(*w);
        const std::array<double, 3> stored = Stored(*w);
        for (size_t other = 0; other < 3; ++other) {
            if (int(other) != c.which) {
                EXPECT_EQ(stored[other], widths[other]) << other;
            }
        }
        if (c.editionSheet)
            Bill(*w).SetSheet(1);
    }
    EXPECT_TRUE(testsupport::NoMessageShown());

    // In the task view the selected task stays shown while a splitter passes over the tree.
    w->MenuStrip(QStringLiteral("A"));
    Tree(*w).SetSelectedItem(QStringLiteral("2A"));
    w->Tree().LastReadTaskIndex.clear();
    ui::DragSource source;
    source.controlName = w->Frame1->objectName();
    source.control = w->Frame1;
    emit Tree(*w).DragOver(source, 100, 100, ui::DropOver);
    EXPECT_EQ(w->Tree().LastReadTaskIndex, testsupport::TaskIndex({1, 1, 1}));
}

// The widths travel with the quotation; stored widths of no use give the defaults back, one too
// wide the widest tree.
TEST_F(SplitterDropTest, TheWidthsAreKeptAfterSaveAndReopenAndBadWidthsAreMended) {
    Poste* w = OpenKinds({"A", "  A.1", "B"}, {}, QStringLiteral("Largeurs"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QString dvz = Folder + QStringLiteral("Largeurs.DVZ");
    const auto reopen = [&] {
        w->MenuStrip(QStringLiteral("A"));
        // Each close keeps a copy named after its minute.
        clock_.Advance(60000);
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
        CloseWindow(w);
        AnswerZipWindow();
        Open(dvz);
        w = OpenCount() ? Current() : nullptr;
    };
    w->MenuStrip(QStringLiteral("A"));
    DropSplitter(*w, w->Frame1, 100);
    w->MenuStrip(QStringLiteral("B"));
    DropSplitter(*w, w->Frame5, 150);
    w->MenuStrip(QStringLiteral("M"));
    DropSplitter(*w, w->Frame3, 200);
    const std::array<int, 3> dropped = Widths(*w);
    EXPECT_EQ(dropped, (std::array<int, 3>{1500, 2250, 3000}));
    // A width alone is no change of the quotation: they go with the next save of one.
    EXPECT_EQ(w->State().NeedToSave, 0);
    w->SetNeedToSave();
    reopen();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(Widths(*w), dropped);

    struct Case {
        const char* name;
        QVariant stored;
        std::array<int, 3> shown;
    };
    const Case cases[] = {{"nothing", 0, {1800, 2000, 1500}},
                          {"negative", -400, {1800, 2000, 1500}},
                          {"too wide", 5000, {3500, 3500, 3500}},
                          {"a text", QStringLiteral("large"), {1500, 2000, 1500}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::Workbook& bill = Bill(*w);
        for (const auto& [row, col] : {std::pair{1, 21}, std::pair{1, 22}, std::pair{2, 23}}) {
            if (c.stored.typeId() == QMetaType::QString)
                bill.SetTextSRC(Edition, row, col, c.stored.toString());
            else
                bill.SetNumberSRC(Edition, row, col, c.stored.toDouble());
        }
        w->SetNeedToSave();
        reopen();
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        EXPECT_EQ(Widths(*w), c.shown);
    }
}

} // namespace
