// The ways out of the program on real quotations: the quit command and the main window's close
// requests close every quotation, each with its own save prompt, in the order the user sees them
// brought forward; a quotation kept open keeps the program running; the session's end saves what
// it can without asking when it may not ask.
#include "tests/support/OpenQuotationFixture.h"

#include "mainwin/MainUpdateCheck.h"
#include "quotefile/ForMainOnly_StoredSheets.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

namespace {

class QuitTest : public testsupport::OpenQuotationFixture {
protected:
    // Quotations in slots 0, 1, 2, each changed since it was opened, and their save prompts.
    void OpenThree() {
        for (const char* name : {"Un.dev", "Deux.dev", "Trois.dev"}) {
            Poste* w = NewQuotation(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
            w->SetNeedToSave();
        }
        ASSERT_EQ(OpenCount(), 3);
        for (int16_t slot = 0; slot < 3; ++slot)
            prompts_ << Prompt(slot);
        ui::TestScript::ClearLog();
    }
    static QString Prompt(int16_t slot) {
        return QStringLiteral("Voulez vous enregistrer les modifications dans ") +
               ForMainOnly::GetQuotationPath(slot) + QStringLiteral(" ?");
    }
    static Poste* WindowIn(int16_t slot) {
        return slot < ForMainOnly::QuotationSlotCount() && ForMainOnly::Slot(slot).QuotationSlotInUse
                   ? dynamic_cast<Poste*>(ForMainOnly::Slot(slot).QuotationWindows)
                   : nullptr;
    }
    bool Ended() const { return main_->StatusText(1) == QStringLiteral("Fermeture de Zexora en cours..."); }
    // Runs `act` in the application's event loop; true when the program ended it (the exit
    // command quits the loop), false when the loop had to be stopped after a while.
    static bool EndsTheProgram(const std::function<void()>& act) {
        const bool closingForUpdate = ClosingForUpdate;
        ClosingForUpdate = false;
        QTimer::singleShot(0, act);
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stop.start(5000);
        const int code = QCoreApplication::exec();
        ClosingForUpdate = closingForUpdate;
        return code == 0;
    }

    QStringList prompts_;
};

TEST_F(QuitTest, EveryQuotationGetsItsPromptAndOneKeptOpenKeepsTheProgramRunning) {
    OpenThree();
    CurrentQuotationSlot = 1;
    // Slot 1 closes unsaved, slot 0 is kept open, slot 2 is still asked and closes saved.
    ui::TestScript::Answers({ui::vbNo, ui::vbCancel, ui::vbYes});
    AnswerZipWindow();
    main_->QuitAnyway();
    EXPECT_EQ(ui::TestScript::MessageTexts(), (QStringList{prompts_[1], prompts_[0], prompts_[2]}));
    ui::DoEvents();
    EXPECT_EQ(OpenCount(), 1);
    ASSERT_NE(WindowIn(0), nullptr);
    EXPECT_EQ(CurrentQuotationSlot, 0);
    EXPECT_TRUE(ForMainOnly::CloseAllCancelled);
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);
    // Saved as an archive beside its first file, which no longer names a working copy.
    const QString saved = Folder + QStringLiteral("Trois.DVZ");
    EXPECT_TRUE(fs::FileExists(saved));
    EXPECT_FALSE(fs::FileExists(Folder + QStringLiteral("Trois.dev")));
    EXPECT_TRUE(Compression::GetCommentInZip(saved).isEmpty());

    // Asked again, the last quotation closes and the program ends.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    EXPECT_TRUE(EndsTheProgram([this] { main_->QuitAnyway(); }));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{prompts_[0]});
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_FALSE(ForMainOnly::CloseAllCancelled);
}

TEST_F(QuitTest, WithNoQuotationOpenTheQuitEndsTheProgramAtOnce) {
    ASSERT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("X"));
    EXPECT_TRUE(EndsTheProgram([this] { main_->QuitAnyway(); }));
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_TRUE(Ended());
}

TEST_F(QuitTest, InTheBuildUpViewsTheUndoPointIsCommittedBeforeAnyPrompt) {
    const struct {
        const char* view;
        bool commits;
    } cases[] = {{"M", true}, {"N", true}, {"A", false}, {"B", false}, {"T", false}, {"E", false}};
    Poste* w = NewQuotation(QStringLiteral("Rue.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        w->TheWhereAmIStringValue = QString::fromLatin1(c.view);
        w->SetNeedToSave();
        w->State().CommandJournal.clear();
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbCancel);
        main_->QuitAnyway();
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{Prompt(0)});
        const std::vector<QString>& journal = w->CommandJournal();
        const bool committedFirst =
            !journal.empty() && journal.front() == QStringLiteral("CommitAndBeginTrans(true,)");
        EXPECT_EQ(committedFirst, c.commits) << testsupport::ScriptLog();
        EXPECT_EQ(OpenCount(), 1);
        EXPECT_TRUE(ForMainOnly::CloseAllCancelled);
    }
}

TEST_F(QuitTest, TheCloseBoxIsRefusedWhileTheWindowsAreLockedAndUnloadsTheBaseWindowsOtherwise) {
    OpenThree();
    // The window of the group base refuses its close: it stays.
    struct Stubborn : QWidget {
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    };
    auto* articleWindow = new QWidget;
    Stubborn stubborn;
    stubborn.show();
    articleWindow->show();
    QPointer<QWidget> article2(articleWindow);
    ArticleBaseSlots = {ArticleBaseSlot{}, ArticleBaseSlot{articleWindow, true}};
    GroupBaseSlots = {GroupBaseSlot{&stubborn, true}};

    // A recalculation holds the windows: the close box does nothing at all.
    WindowsLocked = true;
    main_->MDIForm_QueryUnload(0);
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(OpenCount(), 3);
    EXPECT_TRUE(ArticleBaseSlots[1].ArticleWindowInUse);
    EXPECT_TRUE(articleWindow->isVisible());
    WindowsLocked = false;

    // The close box again: the base windows go first, even though the user then keeps every
    // quotation open.
    ui::TestScript::Answers({ui::vbCancel, ui::vbCancel, ui::vbCancel});
    main_->MDIForm_QueryUnload(0);
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 3);
    EXPECT_EQ(OpenCount(), 3);
    EXPECT_TRUE(ForMainOnly::CloseAllCancelled);
    EXPECT_FALSE(ArticleBaseSlots[1].ArticleWindowInUse);
    EXPECT_EQ(ArticleBaseSlots[1].ArticleBaseWindows, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(article2.isNull());
    EXPECT_TRUE(GroupBaseSlots[0].GroupWindowInUse);
    EXPECT_TRUE(stubborn.isVisible());
    ArticleBaseSlots.clear();
    GroupBaseSlots.clear();
    ForMainOnly::ResetDatabaseWindowSlots();

    // A request that does not come from the close box goes on while the windows are locked, and
    // the main window itself is never unloaded by a request: it stays shown.
    main_->show();
    WindowsLocked = true;
    ui::TestScript::ClearLog();
    ui::TestScript::Answers({ui::vbCancel, ui::vbCancel, ui::vbCancel});
    EXPECT_FALSE(main_->close());
    // The pass before left the last quotation it asked about current.
    EXPECT_EQ(ui::TestScript::MessageTexts(), (QStringList{prompts_[1], prompts_[0], prompts_[2]}));
    EXPECT_TRUE(main_->isVisible());
    EXPECT_EQ(OpenCount(), 3);
}

TEST_F(QuitTest, TheSessionsEndAsksWhenItMayAndOtherwiseKeepsTheWorkForRecovery) {
    Poste* first = NewQuotation(QStringLiteral("Un.dev"));
    ASSERT_NE(first, nullptr) << testsupport::ScriptLog();
    first->SetNeedToSave();
    const QString dvz = SavedCompressed(QStringLiteral("Deux"));
    Current()->SetNeedToSave();
    ui::TestScript::ClearLog();

    // The user may be asked, but not in the middle of a long operation: the end of the session is
    // refused without a word.
    WindowsLocked = true;
    EXPECT_FALSE(main_->SessionEndRequest(true));
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(OpenCount(), 2);
    WindowsLocked = false;

    // Then a cancelled prompt cancels the end of the session.
    ui::TestScript::Answers({ui::vbCancel, ui::vbNo});
    EXPECT_FALSE(main_->SessionEndRequest(true));
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 2);
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 1);
    EXPECT_EQ(ForMainOnly::Slot(CurrentQuotationSlot).QuotationOriginalPaths.toUpper(), dvz.toUpper());
    EXPECT_FALSE(Ended());

    // It may not: nothing is asked, the work stays in the working copy, which the quotation still
    // names; the next opening takes it back.
    Poste* w = Current();
    const int16_t slot = CurrentQuotationSlot;
    const QString working = ForMainOnly::Slot(slot).QuotationFilePaths;
    w->TheWhereAmIStringValue = QStringLiteral("M");
    w->State().CommandJournal.clear();
    ForMainOnly::SetQuotationOptionIn(*w->MinuteObject(), QStringLiteral("QuitMark"), 7);
    ui::TestScript::ClearLog();
    EXPECT_TRUE(main_->SessionEndRequest(false));
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(OpenCount(), 1);
    ASSERT_FALSE(w->CommandJournal().empty());
    EXPECT_EQ(w->CommandJournal().front(), QStringLiteral("CommitAndBeginTrans(true,)"));
    EXPECT_TRUE(fs::FileExists(ForMainOnly::EnvironmentSheetFile(slot)));
    EXPECT_EQ(CommentUnlocked(dvz).toUpper(), working.toUpper());

    // The program ends there: the window goes without its close.
    w->CloseDataConnections();
    w->ReleaseQuotationFileLock();
    ForMainOnly::FreeQuotationSlot(slot);
    ui::DoEvents();
    ui::TestScript::ClearLog();
    // A copy taken back after a session's end was not closed properly: the reindex is offered.
    ui::TestScript::Answer(ui::vbNo);
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Ce devis a été fermé d'une manière anormale.")))
        << testsupport::ScriptLog();
    EXPECT_EQ(CurrentSlot().QuotationFilePaths.toUpper(), working.toUpper());
    EXPECT_EQ(Option(working, QStringLiteral("QuitMark")), 7);
    EXPECT_EQ(FilesIn(QStringLiteral("C:\\RecoverZXV\\")).size(), 1);
}

TEST_F(QuitTest, TheInformationPageClosesTheQuotationsBeforeTheProgramEnds) {
    FirstSiteAddress = QStringLiteral("https://maj.example.fr");
    UseSecondSite = false;
    for (const char* name : {"Un.dev", "Deux.dev"}) {
        Poste* w = NewQuotation(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        w->SetNeedToSave();
    }
    ui::TestScript::ClearLog();
    const auto launches = [] {
        QStringList found;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::Launch)
                found << r.launchKind + QLatin1Char(' ') + r.text;
        return found;
    };

    // The user keeps a quotation open at its save prompt: nothing is opened, the program goes on.
    ui::TestScript::Answers({ui::vbCancel, ui::vbNo});
    main_->CallTheInfoWebPage();
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 2);
    EXPECT_TRUE(launches().isEmpty());
    ui::DoEvents();
    EXPECT_EQ(OpenCount(), 1);

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    try {
        main_->CallTheInfoWebPage();
        ADD_FAILURE() << "the program did not end";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 9999);
    }
    EXPECT_EQ(launches(),
              QStringList{QStringLiteral("OpenUrl https://maj.example.fr") + MainUpdateCheck::InfoPagePath});
    EXPECT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("X"));
}

} // namespace
