// The question about an article already in the base: its labels with the quotation's own caption
// of the user field, and the answer of each way out.
#include "bases/articles/OverWriteArticles.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

void Ask() {
    DialogText1 = QStringLiteral("Tube");
    DialogText2 = QStringLiteral("T1");
    DialogText3 = QStringLiteral("CU");
    DialogText4 = QStringLiteral("FAB");
    DialogText5 = QStringLiteral("U1");
}

TEST(OverWriteArticlesTest, TheLabelsNameTheArticleAndEachWayOutAnswers) {
    if (ForMainOnly::QuotationSlotCount() == 0)
        ForMainOnly::AllocateQuotationSlot();
    CurrentQuotationSlot = 0;
    ForMainOnly::Slot(0).MinuteColumns[21].name = QStringLiteral("Code chantier");
    Ask();
    OverWriteArticles dialog;
    QStringList labels;
    for (int i = 1; i <= 7; ++i)
        labels << dialog.Label[size_t(i)]->text();
    EXPECT_EQ(labels, (QStringList{"L'article suivant est déjà répertorié dans la base :", "Description : Tube",
                                   "Reference : T1", "Famille : CU", "Fabricant : FAB", "Code chantier : U1",
                                   "Vous souhaitez ?"}));
    EXPECT_EQ(DialogText1, QString());
    EXPECT_EQ(dialog.Command[3]->text(), QStringLiteral("Ne ja&mais écraser l'article"));
    for (int button = 0; button < 4; ++button) {
        Ask();
        OverWriteArticles d;
        d.Command_Click(button);
        EXPECT_EQ(DialogText1, QString::number(button));
    }
    // The close box keeps this article and every later one; Escape only this one.
    {
        Ask();
        OverWriteArticles d;
        d.show();
        d.close();
        EXPECT_EQ(DialogText1, QStringLiteral("3"));
    }
    {
        Ask();
        OverWriteArticles d;
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(DialogText1, QStringLiteral("1"));
    }
}

} // namespace
