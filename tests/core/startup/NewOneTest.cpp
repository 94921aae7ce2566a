// The update notice: what it shows, and where a click on it leads.
#include "core/NewOne.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The message texts expected here break their lines with a lone carriage return, without a line
// feed.
const QString CR = QStringLiteral("\r");

// The main window as the notice sees it: every call is noted; the quit path closes what the test
// lets it close.
class FakeHost : public core::UpdateNoticeHost {
public:
    QWidget* NoticeOwner() override { return &window; }
    QString NoticeRevision() const override { return revision; }
    // Handed out by reference, so the notice counts its attempts directly in the field that the
    // tests read and reset.
    int16_t& NoticeRetryCount() override { return tries; }
    void StopUpdateTimers() override { calls << QStringLiteral("StopTimers"); }
    void QuitBrowser() override { calls << QStringLiteral("QuitBrowser"); }
    void QuitAnyway() override {
        // The text noted depends on ClosingForUpdate at the moment of the call. That is how a test
        // can tell that the flag was up during the quit, although it is down again afterwards.
        calls << (ClosingForUpdate ? QStringLiteral("QuitForUpdate") : QStringLiteral("Quit"));
        // With closesQuotations false the slots stay in use, as when the user cancels a save
        // prompt.
        if (closesQuotations)
            for (QuotationSlot& slot : QuotationSlots)
                slot.QuotationSlotInUse = false;
    }
    void CallTheUpdateWebPage() override { calls << QStringLiteral("UpdatePage"); }
    void CallTheUpdateBetaWebPage() override { calls << QStringLiteral("UpdateBetaPage"); }
    void CallTheInfoWebPage() override { calls << QStringLiteral("InfoPage"); }
    void CallTheInfoBetaWebPage() override { calls << QStringLiteral("InfoBetaPage"); }

    QWidget window;
    // Without the beta word at its start, so the ordinary pages are expected unless a test changes
    // it.
    QString revision = QStringLiteral("mineure (6.04.122)");
    int16_t tries = 0;
    bool closesQuotations = true;
    QStringList calls;
};

class NewOneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals steer the notice, so each test starts unlocked, with updates allowed and
        // no closing under way.
        WindowsLocked = false;
        UpdateAllowPolicy = 0;
        ClosingForUpdate = false;
        host_.window.setGeometry(100, 100, 800, 600);
    }
    void TearDown() override {
        // The notice works with host_, so it has to go while the fixture still exists. Deleting a
        // null pointer does nothing, which covers tests that removed their notice themselves.
        delete NewOne::Current();
        WindowsLocked = false;
        UpdateAllowPolicy = 0;
        QuotationSlots.clear();
        ForMainOnly::ResetQuotationSlots();
    }
    // Call it with WindowsLocked false: under the lock ShowNotice returns null. EXPECT_NE only
    // records the failure, so the caller would still receive the null pointer.
    NewOne* Show() {
        NewOne* notice = NewOne::ShowNotice(host_);
        EXPECT_NE(notice, nullptr);
        return notice;
    }
    // Open quotations without windows: they read as the tasks view.
    void OpenQuotations(int count) {
        QuotationSlots.resize(count);
        for (QuotationSlot& slot : QuotationSlots)
            slot.QuotationSlotInUse = true;
        CurrentQuotationSlot = 0;
    }
    // A closed notice may be deleted or merely hidden. The QPointer turns null in the first case,
    // and isVisible() covers the second.
    static bool Closing(QPointer<NewOne>& notice) { return !notice || !notice->isVisible(); }

    // Replaces waiting: Advance() moves the time that the notice's delays run on.
    basic::ScopedTestClock clock_;
    FakeHost host_;
};

} // namespace

TEST_F(NewOneTest, TheNoticeSaysWhatTheUserMayDoAndSitsAtTheBottomRight) {
    for (const int policy : {0, 1}) {
        UpdateAllowPolicy = policy;
        const QRect owner = host_.window.frameGeometry();
        NewOne* notice = Show();
        EXPECT_EQ(notice->Label1->text(),
                  QStringLiteral("Une mise à jour mineure (6.04.122) de Zexora est disponible en ligne."));
        EXPECT_EQ(notice->Link->text(), policy == 0 ? QStringLiteral("Cliquez ici pour l'installer.")
                                                    : QStringLiteral("Cliquez ici pour plus d'information."));
        // Owner and notice are reckoned in fifteenths of a pixel. For an owner frame at 100, 100
        // of 800 by 600 this gives x = (1500 + 12000 - 3555 - 150) / 15 = 653 and y = (1500 + 9000
        // - 1065 - 400) / 15 = 602, the fraction being dropped.
        EXPECT_EQ(notice->x(), (owner.left() * 15 + owner.width() * 15 - 3555 - 150) / 15);
        EXPECT_EQ(notice->y(), (owner.top() * 15 + owner.height() * 15 - 1065 - 400) / 15);
        delete notice;
    }
    // Not while the windows are locked.
    WindowsLocked = true;
    EXPECT_EQ(NewOne::ShowNotice(host_), nullptr);
}

TEST_F(NewOneTest, ItClosesAfterEightSecondsAndStopsTheCheck) {
    QPointer<NewOne> notice = Show();
    // One millisecond short of the limit, so that the next step pins the closing to exactly 8000.
    clock_.Advance(7999);
    EXPECT_TRUE(notice && notice->isVisible());
    clock_.Advance(1);
    EXPECT_TRUE(Closing(notice));
    EXPECT_EQ(host_.calls, QStringList{QStringLiteral("StopTimers")});
}

TEST_F(NewOneTest, WithUpdatesForbiddenAClickOpensTheInformationPageOfItsKind) {
    UpdateAllowPolicy = 1;
    // Open quotations would bring up the question if updates were allowed; here neither the
    // question nor the quit path may appear.
    OpenQuotations(2);
    // The beta word is in capitals here and in small letters in a later test, and both must lead
    // to the beta page, so case must not matter.
    for (const auto& [revision, page] :
         {std::pair{QStringLiteral("mineure (6.04.122)"), QStringLiteral("InfoPage")},
          std::pair{QStringLiteral("BÊTA (6.04.130)"), QStringLiteral("InfoBetaPage")}}) {
        host_.calls.clear();
        host_.revision = revision;
        NewOne* notice = Show();
        notice->OpenUpdatePage();
        EXPECT_EQ(host_.calls, (QStringList{QStringLiteral("QuitBrowser"), page}));
        EXPECT_TRUE(testsupport::NoMessageShown());
        delete notice;
    }
}

TEST_F(NewOneTest, WithoutQuotationsTheUpdatePageFollowsTheQuitPath) {
    NewOne* notice = Show();
    notice->OpenUpdatePage();
    EXPECT_EQ(host_.calls, (QStringList{QStringLiteral("QuitBrowser"), QStringLiteral("QuitForUpdate"),
                                        QStringLiteral("UpdatePage")}));
    // Left set, the flag would make a later ordinary quit look like one for the update.
    EXPECT_FALSE(ClosingForUpdate);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(NewOneTest, WithQuotationsOpenTheUserIsAskedFirst) {
    const QString question = QStringLiteral("La mise à jour nécessite de fermer Zexora au préalable.") + CR +
                             QStringLiteral("Désirez vous fermer Zexora maintenant ?");
    OpenQuotations(2);

    // No: the notice closes, the quotations stay.
    QPointer<NewOne> notice = Show();
    ui::TestScript::Answer(ui::vbNo);
    notice->OpenUpdatePage();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].text, question);
    EXPECT_EQ(ui::TestScript::Messages()[0].title, QStringLiteral("Fermer Zexora ?"));
    EXPECT_EQ(ui::TestScript::Messages()[0].buttons, ui::vbYesNo);
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbQuestion);
    EXPECT_TRUE(Closing(notice));
    // "A" shows that a quotation is still open; with none in use the code would be "X".
    EXPECT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("A"));
    // The closed notice may still exist hidden. If it is already gone, data() is null and the
    // delete does nothing.
    delete notice.data();

    // Yes, but a save prompt is cancelled: no page, and the notice stays.
    host_.calls.clear();
    host_.closesQuotations = false;
    notice = Show();
    ui::TestScript::Answer(ui::vbYes);
    notice->OpenUpdatePage();
    EXPECT_EQ(host_.calls, (QStringList{QStringLiteral("QuitBrowser"), QStringLiteral("QuitForUpdate")}));
    // The page depends on what the quit path left behind: quotations still in use mean that the
    // user backed out.
    EXPECT_TRUE(notice && notice->isVisible());

    // Yes, and every quotation closes: the beta page of a beta.
    host_.calls.clear();
    host_.closesQuotations = true;
    host_.revision = QStringLiteral("bêta (6.04.130)");
    // The notice of the cancelled attempt is still up and was made for the earlier revision.
    delete notice.data();
    notice = Show();
    ui::TestScript::Answer(ui::vbYes);
    notice->OpenUpdatePage();
    EXPECT_EQ(host_.calls, (QStringList{QStringLiteral("QuitBrowser"), QStringLiteral("QuitForUpdate"),
                                        QStringLiteral("UpdateBetaPage")}));
    EXPECT_FALSE(ClosingForUpdate);
}

TEST_F(NewOneTest, AClickDuringALongOperationIsRetriedEveryThreeSecondsUpToTheLimit) {
    WindowsLocked = false;
    // Shown before the lock is set, because ShowNotice refuses while the windows are locked.
    QPointer<NewOne> notice = Show();
    WindowsLocked = true;
    notice->OpenUpdatePage();
    EXPECT_EQ(host_.tries, 1);
    EXPECT_TRUE(host_.calls.isEmpty());
    // The click itself counts as the first attempt and nine retries follow, which gives 10. The
    // notice outlives its usual eight seconds during these 27.
    clock_.Advance(3000 * 9);
    EXPECT_EQ(host_.tries, 10);
    EXPECT_TRUE(notice && notice->isVisible());
    // The next retry finds the limit reached: the notice closes, and the log holds no quit and no
    // update page.
    clock_.Advance(3000);
    EXPECT_TRUE(Closing(notice));
    EXPECT_EQ(host_.calls, (QStringList{QStringLiteral("QuitBrowser"), QStringLiteral("StopTimers")}));

    // The operation ended in time: the retry goes through.
    delete notice.data();
    host_.calls.clear();
    // The count lives in the host, not in the notice, so a new notice would go on from the old
    // value.
    host_.tries = 0;
    WindowsLocked = false;
    notice = Show();
    WindowsLocked = true;
    notice->OpenUpdatePage();
    // Released before the first retry is due, so that one retry is enough.
    WindowsLocked = false;
    clock_.Advance(3000);
    EXPECT_EQ(host_.calls, (QStringList{QStringLiteral("QuitBrowser"), QStringLiteral("QuitForUpdate"),
                                        QStringLiteral("UpdatePage")}));
}
