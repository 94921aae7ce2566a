// "Supprimer un signet...": the bookmarks of the window by their labels, one or all of them
// emptied, the slots packed and the bookmark tool refilled.
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include "platform/ui/controls/Buttons.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/tree/RemoveBookmark.h"

#include <QListWidget>

namespace {

using ui::TestScript;

// Sets and reads the window's 25 bookmark slots directly, so the tests can compare the raw stored
// texts with the labels that the dialog and the tool show.
class RemoveBookmarkTest : public testsupport::QuotationWindowFixture {
protected:
    QStringList Slots() {
        QStringList marks;
        for (int16_t i = 0; i < 25; ++i)
            marks << w_->ReadSignetsDeCetteForme(i);
        return marks;
    }
    // Writes all 25 slots, blanking those beyond the given texts, so nothing is left from an
    // earlier step.
    void Mark(const QStringList& texts) {
        for (int16_t i = 0; i < 25; ++i)
            w_->WriteSignetsDeCetteForme(i, i < texts.size() ? texts[i] : QString());
    }
    // Fills up to 25 entries, since Slots() returns the empty slots too and the lists are compared
    // whole.
    QStringList Padded(QStringList texts) {
        while (texts.size() < 25)
            texts << QString();
        return texts;
    }
};

TEST_F(RemoveBookmarkTest, OneOrAllBookmarksGoAndTheRestStayPackedInOrder) {
    Mark({QStringLiteral("3|  fondations BÉTON "), QStringLiteral("5|charpente"),
          QStringLiteral("9|toiture")});
    // The handler only runs when RemoveZeBookmark shows the dialog, so it is registered before
    // that call.
    TestScript::AnswerFormAs<RemoveBookmark>([](RemoveBookmark& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Supprimer un signet..."));
        // The buttons wait for the list.
        EXPECT_FALSE(d.Command1->isEnabled());
        // The timer's handler fills the list; calling it by hand spares the test the wait.
        d.Timer1_Timer();
        QStringList labels;
        for (int i = 0; i < d.List1->count(); ++i)
            labels << d.List1->item(i)->text();
        // Labels lose the number and the outer spaces and are recased: "3|  fondations BÉTON "
        // shows as "Fondations Béton".
        EXPECT_EQ(labels, (QStringList{"Fondations Béton", "Charpente", "Toiture"}));
        EXPECT_EQ(d.List1->currentRow(), 0);
        EXPECT_TRUE(d.Command1->isEnabled());
        d.List1->setCurrentRow(1);
        d.Command1->Press();
    });
    w_->Tree().RemoveZeBookmark();
    // The remaining slots keep their raw text, and toiture moves from slot 2 to slot 1.
    EXPECT_EQ(Slots(), Padded({QStringLiteral("3|  fondations BÉTON "), QStringLiteral("9|toiture")}));
    const ui::Tool& box = Tool(QStringLiteral("ID_Bookmark"));
    EXPECT_EQ(box.List(), (QStringList{"Fondations Béton", "Toiture"}));

    TestScript::AnswerFormAs<RemoveBookmark>([](RemoveBookmark& d) {
        d.Timer1_Timer();
        // Command2 empties all the slots, whatever row is selected.
        d.Command2->Press();
    });
    w_->Tree().RemoveZeBookmark();
    EXPECT_EQ(Slots(), Padded({}));
    EXPECT_EQ(box.ListCount(), 0);

    // Without bookmarks the dialog says so and closes; "&Annuler" changes nothing.
    TestScript::AnswerFormAs<RemoveBookmark>([](RemoveBookmark& d) {
        // The message comes up inside the timer's handler, so its answer must be queued first.
        TestScript::Answer(ui::vbOK);
        d.Timer1_Timer();
        EXPECT_FALSE(d.isVisible());
    });
    w_->Tree().RemoveZeBookmark();
    // The log has not been cleared since SetUp, so this also shows that the two earlier removals
    // raised no message.
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages()[0].text, QStringLiteral("Ce devis ne comporte pas de signet !"));
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("Pas de signet"));
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbExclamation);
    Mark({QStringLiteral("2|mur")});
    TestScript::AnswerFormAs<RemoveBookmark>([](RemoveBookmark& d) {
        d.Timer1_Timer();
        d.Command3->Press();
    });
    w_->Tree().RemoveZeBookmark();
    EXPECT_EQ(Slots(), Padded({QStringLiteral("2|mur")}));
}

} // namespace
