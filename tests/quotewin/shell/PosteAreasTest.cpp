#include "tests/support/OpenQuotationFixture.h"

#include "platform/sheet/Workbook.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/layouts/PosteLayouts.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/QuotationBuilder.h"

#include <QTreeWidget>

namespace {

using testsupport::OpenQuotationFixture;

class PosteAreasTest : public OpenQuotationFixture {};

// The window makes its six areas; what the file code asks through the window's links is what the
// areas hold.
TEST(PosteShapeTest, TheWindowsLinksAnswerWithWhatItsAreasHold) {
    Poste w;
    EXPECT_EQ(w.Catalog(), w.Tree().CatalogTree);
    EXPECT_EQ(w.Tree().CatalogTree->parent(), &w);
    EXPECT_EQ(&w.BillWorkbook(), &w.Bill().Book());
    EXPECT_EQ(&w.EnvironmentWorkbook(), &w.Environment().Book());
    EXPECT_EQ(w.Bill().Book().NumSheets(), 2);
    // Three workbooks, one per area that shows one.
    EXPECT_NE(&w.Bill().Book(), &w.Environment().Book());
    EXPECT_NE(&w.BuildUp().Book(), &w.Bill().Book());
    EXPECT_NE(&w.BuildUp().Book(), &w.Environment().Book());
    // The areas that hold nothing yet are there too.
    EXPECT_NE(static_cast<void*>(&w.Layouts()), static_cast<void*>(&w.Nomenclature()));

    w.SetCurrentTabVCI(3);
    EXPECT_EQ(w.Environment().CurrentTabVCI, 3);
    EXPECT_EQ(w.GetCurrentTabVCI(), 3);
    w.WriteSignetsDeCetteForme(4, QStringLiteral("Lot 2"));
    EXPECT_EQ(w.Tree().ReadSignetsDeCetteForme(4), QStringLiteral("Lot 2"));
    w.Bill().BillModifiedFlag = true;
    w.ClearBillModifiedFlag();
    EXPECT_FALSE(w.Bill().BillModifiedFlag);
    w.State().TaskCurrentlyOpen = QStringLiteral("0101010000000000");
    w.CloseTheTask(true, true, false);
    EXPECT_TRUE(w.State().TaskCurrentlyOpen.isEmpty());
    w.SetRecordEnvironSheet(true);
    EXPECT_TRUE(w.State().RecordEnvironSheet);
    EXPECT_TRUE(w.RecordEnvironSheetFlag());
}

// A realistic quotation opened by the file command: its tasks are in the tree, its build-up lines
// behind the shared connection, its names in the environment and its bill in the bill's workbook.
TEST_F(PosteAreasTest, AnOpenedQuotationIsReachedThroughTheAreas) {
    testsupport::QuotationShape shape;
    shape.chapters = 2;
    shape.tasksPerChapter = 3;
    shape.lines = 20;
    const QString dvz = Folder + QStringLiteral("Gymnase.DVZ");
    testsupport::BuildCompressedQuotation(dvz, testsupport::RealisticContent(shape));
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();

    // The total, its two chapters, their three tasks each.
    QTreeWidget& tree = *w->Tree().CatalogTree;
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* total = tree.topLevelItem(0);
    ASSERT_EQ(total->childCount(), 2);
    EXPECT_EQ(total->child(1)->text(0), QStringLiteral("2"));
    ASSERT_EQ(total->child(1)->childCount(), 3);
    EXPECT_EQ(total->child(1)->child(2)->text(0), QStringLiteral("2.3"));
    const QString task = testsupport::RealisticTaskIndex(2, 3);
    EXPECT_EQ(task, QStringLiteral("0102030000000000"));
    // Nodes are keyed by screen position: the total 0, chapter 1 and its tasks 1 to 4, chapter 2
    // on 5 and its third task on 8.
    const QString node = QStringLiteral("8A");
    EXPECT_EQ(w->Tree().NodeFullPath(node), std::optional<QString>(QStringLiteral("\\2\\2.3")));
    EXPECT_EQ(w->NodeFullPath(node), w->Tree().NodeFullPath(node));
    EXPECT_EQ(w->Tree().TaskNodeIsExpanded(node), std::optional<bool>(true));
    EXPECT_EQ(w->State().WPRCloneRecordset->RecordCount(), 9);

    // Six header lines and fourteen lines dealt over the six tasks: the last task has two.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("Minute"),
                   QStringLiteral("TaskIndex = ?"), {task}),
              3);
    ASSERT_TRUE(w->State().MinuteObjectDatabase && w->State().MinuteObjectDatabase->IsOpen());
    EXPECT_EQ(w->MinuteObject(), w->State().MinuteObjectDatabase);

    EXPECT_EQ(
        w->Environment().Book().DefinedNames().DefinedName(QStringLiteral("ENV_NomDeFichier")).toUpper(),
        QStringLiteral("\"GYMNASE.DVZ\""));
    EXPECT_GE(w->Bill().Book().NumSheets(), 2);
    EXPECT_TRUE(w->F1Book1(0)->isVisibleTo(w));
    EXPECT_EQ(w->TheWhereAmIString(), QStringLiteral("A"));
}

} // namespace
