// Groups going into the open build-up sheet of a real quotation through the group window: the
// order of marking, the quantities typed, one undo point for the command, the questions that stop
// or go on, the closing option and the drop on the build-up sheet.
#include "tests/bases/groups/GroupInsertFixture.h"

#include "platform/ui/controls/Frames.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QPointer>

namespace {

using namespace testsupport;
using ui::TestScript;

TEST_F(GroupInsertTest, MarkedGroupsGoInInTheOrderTheyWereMarkedUnderOneUndoPoint) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64; // no header records: the lines alone
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ASSERT_TRUE(GroupTool(*w, "ID_InsertGroup").Visible());
    Mark(*w, QStringLiteral("C"));
    Mark(*w, QStringLiteral("A"));
    Mark(*w, QStringLiteral("B"));
    List(*w).SetTextSRC(1, RowOf(*w, QStringLiteral("A")), 1, QStringLiteral("3"));
    const QStringList before = MinuteLines(q);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(MinuteLines(q).mid(0, 3),
              (QStringList{QStringLiteral("Vanne"), QStringLiteral("Tube"), QStringLiteral("Coude")}));
    // The line quantity times the group's.
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("Quantity")).toDouble(), 6.0);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("PricePerUnit")).toDouble(), 12.5);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("PriceOff")).toDouble(), 10.0);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("DatabaseSource")).toString(),
              QStringLiteral("03 - Plomberie.zxb"));
    EXPECT_EQ(MainUndo(main_).Name(), QStringLiteral("&Annuler Importer groupe(s)"));
    // The marks were consumed.
    EXPECT_EQ(List(*w).NumberRC(w->TotalRow(), 7), 0.0);
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
    EXPECT_FALSE(w->SSPanel2->isVisible());
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(MinuteLines(q), before);
}

TEST_F(GroupInsertTest, AnInvalidQuantityStopsTheCommandBeforeAnythingIsInserted) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Mark(*w, QStringLiteral("B"));
    List(*w).SetTextSRC(1, RowOf(*w, QStringLiteral("B")), 1, QStringLiteral("2x"));
    const QStringList before = MinuteLines(q);
    const QString undo = MainUndo(main_).Name();
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ((TestScript::Log().empty() ? QString() : TestScript::Log().front().text),
              QStringLiteral("Vous avez entré une quantité invalide (2x) pour le groupe :\r\n\r\nB\r\n2x."));
    EXPECT_EQ(MinuteLines(q), before);
    EXPECT_EQ(MainUndo(main_).Name(), undo);
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), RowOf(*w, QStringLiteral("B")));
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
}

TEST_F(GroupInsertTest, ATrailingSeparatorReadsAsTheNumberAndNoMarkInsertsTheCurrentGroupOnce) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64;
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Mark(*w, QStringLiteral("A"));
    List(*w).SetTextSRC(1, RowOf(*w, QStringLiteral("A")), 1, QStringLiteral("2") + DecimalSeparator);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("Quantity")).toDouble(), 4.0);

    SelectRow(*w, RowOf(*w, QStringLiteral("C")));
    Pass(300);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ(MinuteLines(q).count(QStringLiteral("Vanne")), 1);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Vanne"), QStringLiteral("Quantity")).toDouble(), 1.0);
}
}
