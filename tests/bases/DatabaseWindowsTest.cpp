/*
 * Follows a database from the command or designation that asks for it to the window that shows it.
 * OpenDatabaseWindow either opens a base directly or goes through the chooser, then reserves a
 * slot in ArticleBaseSlots or GroupBaseSlots and passes the slot number on through
 * NextArticleWindowId or NextGroupWindowId. Globals such as DialogText9, DialogText10 and
 * BaseToOpen carry the request between the steps, so the tests check that they are left as the
 * next request needs them. Whatever the outcome, WindowsLocked must be false again at the end, and
 * a request that opens nothing must leave no slot in use.
 */
#include "tests/bases/BaseWindowsFixture.h"

#include "core/Wendrix_System.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/QuotationSettings.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

namespace {

using testsupport::BaseWindowsTest;
using testsupport::MessageShown;
using testsupport::NoMessageShown;
using ui::TestScript;
const QString CrLf = QStringLiteral("\r\n");

class DatabaseWindowsTest : public BaseWindowsTest {
protected:
    // DialogText10 marks the call as a retrieval and must be cleared afterwards, or the next
    // opening in the same test would be taken for one too. The direct flag is passed by reference,
    // hence the local variable.
    static void Retrieve(const QString& designation) {
        DialogText10 = QStringLiteral("FORRETRIEVING");
        bool direct = true;
        ForMainOnly::OpenDatabaseWindow(designation, direct, CurrentMain());
        DialogText10.clear();
    }
    // Gives null when there is no main window, instead of calling through a null pointer.
    static QWidget* CurrentMain() { return core::MainWindow() ? core::MainWindow()->Window() : nullptr; }
    // The file name appears as the request spelled it, so callers pass that spelling and not the
    // one on disk.
    static QString AlreadyOpen(const QString& file) {
        return QStringLiteral("La base : ") + file + QStringLiteral(" est déjà présente à l'écran !") + CrLf +
               CrLf + QStringLiteral("Souhaitez vous en ouvrir une seconde instance ?");
    }
};

// --- The slots.

struct SlotStep {
    const char* what;
    bool allocate; // else free `slot`
    int slot;      // the slot freed, or the slot the reservation must give
    // The last valid index after the step, which is the array size less one; 0 therefore means a
    // single slot is left.
    int upperBound;
};

TEST_F(DatabaseWindowsTest, SlotsReuseTheLowestFreeOneAndShrinkOnlyFromTheTop) {
    // The steps form one sequence and each depends on the slots left by those before it. With 0, 1
    // and 2 taken, freeing 1 keeps the bound at 2 and the next reservation gets 1; freeing 2 then
    // brings the bound down to 1. The last step shows that a release drops one slot at most: slot
    // 1 is already free, yet the bound stops at 1 and not 0.
    const std::vector<SlotStep> steps = {
        {"first window", true, 0, 0},
        {"second", true, 1, 1},
        {"third", true, 2, 2},
        {"closing the middle one keeps the bounds", false, 1, 2},
        {"the next takes the middle slot", true, 1, 2},
        {"closing the last shrinks by one", false, 2, 1},
        {"closing slot 1 while it is the top shrinks again", false, 1, 0},
        {"slot 0 freed is never removed", false, 0, 0},
        {"a new window takes slot 0 again", true, 0, 0},
        {"two more", true, 1, 1},
        {"...", true, 2, 2},
        {"slot 1 freed", false, 1, 2},
        {"slot 2 freed with slot 1 free: one slot less only", false, 2, 1},
    };
    // Both kinds of window must obey the same table. The unary plus turns each lambda into a plain
    // function pointer, which gives the two tuples the same type; without it the braced list could
    // not be looped over.
    for (auto [allocate, free, bound] :
         {std::tuple{&ForMainOnly::AllocateArticleWindowSlot, &ForMainOnly::FreeArticleWindowSlot,
                     +[] { return int(ArticleBaseSlots.size()) - 1; }},
          std::tuple{&ForMainOnly::AllocateGroupWindowSlot, &ForMainOnly::FreeGroupWindowSlot,
                     +[] { return int(GroupBaseSlots.size()) - 1; }}}) {
        // Puts the array back to its starting state, so that the second kind does not inherit
        // slots from an earlier run.
        ForMainOnly::ResetDatabaseWindowSlots();
        for (const SlotStep& s : steps) {
            SCOPED_TRACE(s.what);
            if (s.allocate)
                EXPECT_EQ(allocate(), s.slot);
            else
                free(s.slot);
            EXPECT_EQ(bound(), s.upperBound);
        }
    }
    EXPECT_TRUE(NoMessageShown());

    // A slot that does not exist cannot be released: the box of each kind.
    TestScript::Answers({ui::vbOK, ui::vbOK});
    // The sequence above ends with slots 0 and 1, so 7 lies past the end and -1 before the start.
    // Both must end in a message and not in an access outside the array.
    ForMainOnly::FreeArticleWindowSlot(7);
    ForMainOnly::FreeGroupWindowSlot(-1);
    EXPECT_EQ(TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Impossible de libérer la mémoire pour la gestion d'articles !"),
                           QStringLiteral("Impossible de libérer la mémoire pour la gestion de groupes !")}));
    ForMainOnly::ResetDatabaseWindowSlots();
}

// --- The main window's command.

TEST_F(DatabaseWindowsTest, TheAccessToolOpensTheChooserAndACancelOpensNothing) {
    // No quotation open: the chooser of every kind, cancelled.
    QString title;
    // An empty file name makes the scripted user cancel; the callback runs while the chooser is
    // still up, when its title can be read.
    AnswerChooser(QString(), [&title](GetDataF& f) { title = f.windowTitle(); });
    Click(QStringLiteral("ID_AccessData"));
    EXPECT_EQ(title, QStringLiteral("Bases de données"));
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    // One slot remains even when no window is open, so an empty state is a size of 1 with nothing
    // in use.
    EXPECT_EQ(ArticleBaseSlots.size(), 1u);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_EQ(BaseKindFilter, "ANY");

    // A quotation in its tasks view, with an automatic base in its options that counts only in
    // the build-up view: the chooser again, and the quotation gets the keys back.
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    Poste* window = OpenIn(QStringLiteral("A"));
    ASSERT_NE(window, nullptr);
    // The flag, the name and the folder together describe a complete automatic base. The file
    // exists too, so only the view can explain why the chooser appears.
    CurrentQuotationSettings()->Parameters().EnvirWord |= 0x20;
    CurrentQuotationSettings()->Parameters().NameOneDataBase = QStringLiteral("Plomberie.ZXB");
    CurrentQuotationSettings()->Parameters().PathOneDataBase = 3;
    AnswerChooser();
    Click(QStringLiteral("ID_AccessData"));
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_TRUE(NoMessageShown());
    EXPECT_EQ(Journal(), QStringList{"GiveFocusTOActiveControl()"});
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(window->isEnabled());
}

// The rows of the chooser, "display|date" each, and the file of its selected row.
QStringList ChooserRows(const GetDataF& f) {
    // The list counts its rows from 1, hence the loop up to and including Count.
    QStringList rows;
    for (int i = 1; i <= f.ListView1->Count(); ++i)
        rows << f.ListView1->Text(i, 1) + QLatin1Char('|') + f.ListView1->Text(i, 2);
    return rows;
}
QString ChooserSelection(const GetDataF& f) {
    // A row number of 0 or less means nothing is selected and gives an empty name. The file name
    // sits in the third column, whereas the first shows it without its extension.
    const int row = f.ListView1->SelectedItem();
    return row > 0 ? f.ListView1->Text(row, 3) : QString();
}

TEST_F(DatabaseWindowsTest, TheAccessToolOpensTheBaseTheUserPicksInTheChooser) {
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    MakeBase(3, QStringLiteral("Chauffage.vdb"), Temporary::ArticleKind::Virtual);
    MakeGroupBase(3, QStringLiteral("Ensembles.GRP"));
    MakeBase(10, QStringLiteral("Dix.ZXB"));
    struct Case {
        const char* what;
        int16_t inUse;  // the folder the chooser opens on
        int nextArrows; // clicks on the arrow to the next folder
        QString file;
        int folder;
    };
    const Case cases[] = {
        {"a base of the folder in use", 3, 0, QStringLiteral("Plomberie.ZXB"), 3},
        {"a virtual base", 3, 0, QStringLiteral("Chauffage.vdb"), 3},
        {"a base of folder 10, reached with the arrow", 9, 1, QStringLiteral("Dix.ZXB"), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, because the chooser opens on the folder in use.
        CurrentPathNumber = c.inUse;
        // Without this, a message from an earlier case would fail the check for silence in this
        // one.
        TestScript::ClearLog();
        QStringList rows;
        bool lockedMeanwhile = false;
        AnswerChooser(c.file, [&](GetDataF& f) {
            rows = ChooserRows(f);
            // The lock must be sampled inside the callback, since it is released by the time the
            // click returns.
            lockedMeanwhile = WindowsLocked;
            // The callback runs before the file is picked, so from folder 9 one click brings up
            // folder 10, where Dix.ZXB is.
            for (int i = 0; i < c.nextArrows; ++i)
                f.Picture1[1]->click();
        });
        Click(QStringLiteral("ID_AccessData"));
        EXPECT_TRUE(lockedMeanwhile) << "the other windows wait while the chooser is up";
        // The rows were read before any arrow was clicked, so they can be compared only when the
        // chooser opened on folder 3. They come sorted by name, mix the three kinds of base and
        // have an empty date.
        if (c.inUse == 3) {
            EXPECT_EQ(rows, (QStringList{QStringLiteral("Chauffage|"), QStringLiteral("Ensembles|"),
                                         QStringLiteral("Plomberie|")}));
        }
        ListArtMatrix* w = ArticleWindow(0);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        EXPECT_TRUE(NoMessageShown());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Base d'articles : ") + Path(c.folder, c.file));
        // The title keeps the path as it was built, while ZeFullBaseName holds it in proper case.
        // Comparisons with that field must convert the path first.
        EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(Path(c.folder, c.file)));
        EXPECT_EQ(w->MyPathNum, c.folder);
        EXPECT_EQ(ArticleWindowsShown(), QList<ListArtMatrix*>{w});
        EXPECT_FALSE(WindowsLocked);
        EXPECT_TRUE(DialogText9.isEmpty());
        // The window has to go before the next case, which looks for its own in slot 0.
        CloseArticleWindows();
    }

    // A group base picked takes the group road.
    QString groupBase = QStringLiteral("none asked");
    // The replacement notes which base it was asked for and returns null, so no group window
    // exists and the slot must come back free.
    ForMainOnly::MakeGroupWindow = [&groupBase](QWidget*) -> QWidget* {
        groupBase = BaseToOpen;
        return nullptr;
    };
    CurrentPathNumber = 3;
    AnswerChooser(QStringLiteral("Ensembles.GRP"));
    Click(QStringLiteral("ID_AccessData"));
    EXPECT_EQ(groupBase, Path(3, QStringLiteral("Ensembles.GRP")));
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_FALSE(GroupBaseSlots[0].GroupWindowInUse);
    EXPECT_FALSE(WindowsLocked);
}

TEST_F(DatabaseWindowsTest, TheBuildUpViewsBaseIsPreselectedInTheChooser) {
    MakeBase(3, QStringLiteral("Chauffage.ZXB"));
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    MakeBase(9, QStringLiteral("BATIMENT [0305].ZXB"));
    MakeBase(9, QStringLiteral("BATIMENT [0106].ZXB"));
    ASSERT_NE(OpenIn(QStringLiteral("M")), nullptr);
    struct Case {
        QString designation; // the base of the current line
        QString preselection;
        QString label; // the folder line of the chooser begins with its number
        QString selected;
    };
    // The second case shows that spaces around the name are dropped and that the row is matched
    // whatever the letter case. In the third, the line names issue [0305] but the chooser is given
    // [0106].
    const Case cases[] = {
        {Designation(3, QStringLiteral("Plomberie.ZXB")), QStringLiteral("03 - Plomberie.ZXB"),
         QStringLiteral("03  "), QStringLiteral("Plomberie.ZXB")},
        {QStringLiteral("03 -  plomberie.zxb "), QStringLiteral("03 - plomberie.zxb"), QStringLiteral("03  "),
         QStringLiteral("Plomberie.ZXB")},
        // A downloaded base: the newest issue of its family.
        {QStringLiteral("09 - Batiment [0305].ZXB"), QStringLiteral("09 - BATIMENT [0106].ZXB"),
         QStringLiteral("09  "), QStringLiteral("BATIMENT [0106].ZXB")},
        // Gone since the line named it: its folder, and the first row.
        {Designation(3, QStringLiteral("Disparue.ZXB")), QStringLiteral("03 - Disparue.ZXB"),
         QStringLiteral("03  "), QStringLiteral("Chauffage.ZXB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.designation.toStdString());
        // Folder 1 holds no base here, so a label starting with 03 or 09 can only come from the
        // designation.
        CurrentPathNumber = 1;
        QString preselection, label, selected;
        AnswerChooser(c.selected, [&](GetDataF& f) {
            // DialogText9 carries the preselection to the chooser and is emptied afterwards, so it
            // is read while the chooser is up.
            preselection = DialogText9;
            label = f.Label1->text();
            selected = ChooserSelection(f);
        });
        bool direct = false;
        ForMainOnly::OpenDatabaseWindow(c.designation, direct, main_);
        EXPECT_EQ(preselection, c.preselection);
        EXPECT_TRUE(label.startsWith(c.label)) << label.toStdString();
        EXPECT_EQ(selected, c.selected);
        EXPECT_TRUE(DialogText9.isEmpty());
        EXPECT_FALSE(direct);
        ListArtMatrix* w = ArticleWindow(0);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        // The first two characters of the label give the folder, for example "09  " becomes 9.
        EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(Path(c.label.left(2).toInt(), c.selected)));
        EXPECT_TRUE(NoMessageShown());
        CloseArticleWindows();
    }

    // The chooser cancelled: nothing opens and the quotation gets the keys back.
    ClearJournal();
    AnswerChooser();
    bool direct = false;
    ForMainOnly::OpenDatabaseWindow(Designation(3, QStringLiteral("Plomberie.ZXB")), direct, main_);
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_EQ(Journal(), QStringList{"GiveFocusTOActiveControl()"});
    EXPECT_FALSE(WindowsLocked);
}

TEST_F(DatabaseWindowsTest, ABasePickedAgainInTheChooserAsksBeforeASecondWindow) {
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    MakeBase(3, QStringLiteral("Chauffage.ZXB"));
    CurrentPathNumber = 3;
    // The two bases are opened in this order so that Plomberie takes slot 0 and Chauffage slot 1.
    for (const char* file : {"Plomberie.ZXB", "Chauffage.ZXB"}) {
        AnswerChooser(QString::fromLatin1(file));
        Click(QStringLiteral("ID_AccessData"));
    }
    ASSERT_EQ(ArticleWindowsInUse(), 2) << testsupport::ScriptLog();
    // The user brings the second one forward.
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(ArticleWindow(1)->parentWidget()));
    ASSERT_NE(main_->MdiArea()->activeSubWindow(), nullptr);

    // No: the window already there comes to the front, and stays the only one on its base.
    TestScript::ClearLog();
    AnswerChooser(QStringLiteral("Plomberie.ZXB"));
    // Two answers are needed for one click: the chooser picks the base, then the question about a
    // second window is refused.
    TestScript::Answer(ui::vbNo);
    Click(QStringLiteral("ID_AccessData"));
    const ui::DialogRecord* asked = TestScript::FindMessage(AlreadyOpen(QStringLiteral("Plomberie.ZXB")));
    ASSERT_NE(asked, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(asked->title, QStringLiteral("Base déjà ouverte"));
    EXPECT_EQ(asked->defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(TestScript::MessageTexts().size(), 1);
    EXPECT_EQ(ArticleWindowsInUse(), 2);
    ASSERT_NE(main_->MdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(main_->MdiArea()->activeSubWindow()->widget(), ArticleWindow(0));
    EXPECT_FALSE(WindowsLocked);

    // Yes: a second window on it, in the next slot.
    AnswerChooser(QStringLiteral("Plomberie.ZXB"));
    TestScript::Answer(ui::vbYes);
    Click(QStringLiteral("ID_AccessData"));
    ASSERT_EQ(ArticleWindowsInUse(), 3);
    // Two windows may share one base; they differ by slot, not by name.
    EXPECT_EQ(ArticleWindow(2)->ZeFullBaseName, ArticleWindow(0)->ZeFullBaseName);
    EXPECT_EQ(ArticleWindowsShown().size(), 3);
    EXPECT_FALSE(WindowsLocked);
}

TEST_F(DatabaseWindowsTest, TheAutomaticBaseOpensDirectlyInTheBuildUpViewOrIsReportedMissing) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_NE(OpenIn(QStringLiteral("M")), nullptr);
    QuotationParameters& options = CurrentQuotationSettings()->Parameters();
    options.EnvirWord |= 0x20;
    // The spaces around the name are deliberate input: the base must still be found as
    // Plomberie.ZXB.
    options.NameOneDataBase = QStringLiteral(" Plomberie.ZXB ");
    options.PathOneDataBase = 3;
    // A leftover search key. Opening the automatic base must empty it, unlike a retrieval, which
    // keeps it for the window.
    DialogText4 = QStringLiteral("left over");

    bool direct = false;
    // An empty designation leaves the choice to the options. The flag goes in false and comes back
    // true when the base opened without the chooser.
    ForMainOnly::OpenDatabaseWindow(QString(), direct, main_);
    EXPECT_TRUE(direct);
    EXPECT_TRUE(DialogText4.isEmpty());
    ListArtMatrix* w = ArticleWindow(0);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_TRUE(NoMessageShown());
    EXPECT_EQ(w->MyID, 0);
    // The window has taken its number, 0, into MyID, and the shared variable is back at -1,
    // meaning no number is pending.
    EXPECT_EQ(NextArticleWindowId, -1);
    EXPECT_EQ(w->MyPathNum, 3);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Base d'articles : ") + base);
    EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(base));
    EXPECT_EQ(ArticleWindowsShown(), QList<ListArtMatrix*>{w});
    EXPECT_FALSE(w->F1BookART->isHidden());
    EXPECT_FALSE(w->VScroll1->isHidden());
    // Reading a cell proves that the articles were loaded and not just that a window appeared.
    EXPECT_EQ(w->F1BookART->Book().TextRC(1, 2), QStringLiteral("Article 0000"));
    EXPECT_FALSE(WindowsLocked);

    // Closing the window gives its slot back.
    w->close();
    Settle();
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_TRUE(ArticleWindowsShown().isEmpty());

    // The base gone: the box names the folder and the file, then the chooser opens.
    QFile::remove(NativeFolder(3) + QStringLiteral("/Plomberie.ZXB"));
    // The missing base costs two answers, first the message box and then the chooser, which is
    // cancelled.
    TestScript::Answer(ui::vbOK);
    AnswerChooser();
    // Reset because the first opening left it true; it must now stay false, as nothing was opened
    // directly.
    direct = false;
    ForMainOnly::OpenDatabaseWindow(QString(), direct, main_);
    EXPECT_FALSE(direct);
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("La base unique spécifiée dans les options :") + CrLf + base + CrLf +
                          QStringLiteral("ne peut être trouvée.")});
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_FALSE(WindowsLocked);
}

TEST_F(DatabaseWindowsTest, RetrievalOpensTheNamedBaseAndTheNewestIssueOfADatedOne) {
    const QString plumbing = MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    MakeBase(9, QStringLiteral("BATIMENT [0305].ZXB"));
    const QString newest = MakeBase(9, QStringLiteral("BATIMENT [0106].ZXB"));
    // Three issues of one family make the order clear: [0106] is newer than [0305] and [1204], so
    // the digits are not compared as one plain number, which would have put 1204 first.
    MakeBase(9, QStringLiteral("BATIMENT [1204].ZXB"));
    DialogText4 = QStringLiteral("Article 0002");

    Retrieve(Designation(3, QStringLiteral("Plomberie.ZXB")));
    // Asks for issue [0305] in another letter case and must get [0106], although the named file
    // exists.
    Retrieve(QStringLiteral("09 - Batiment [0305].ZXB"));
    ASSERT_EQ(ArticleWindowsInUse(), 2) << testsupport::ScriptLog();
    EXPECT_EQ(ArticleWindow(0)->ZeFullBaseName, basic::ProperCase(plumbing));
    EXPECT_EQ(ArticleWindow(1)->ZeFullBaseName, basic::ProperCase(newest));
    EXPECT_EQ(ArticleWindow(1)->MyPathNum, 9);
    EXPECT_EQ(DialogText4, QStringLiteral("Article 0002")) << "the keys stay for the window to find";
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(DatabaseWindowsTest, ADesignationThatLeavesItsFolderNamesNoBase) {
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    // A base beside the data folders, which no designation of folder 3 may reach.
    bool failed = false;
    // The file is really created, so a path that climbed out of the folder would find it. The
    // refusals below therefore cannot be put down to a missing file.
    Temporary::CreateArticleDatabase(fs::ToWindows(root.path()) + QLatin1Char('\\'),
                                     QStringLiteral("Dehors.ZXB"), failed, 0, true, false, false, false,
                                     false);
    ASSERT_FALSE(failed);
    // This one exists inside folder 3 itself, which shows that a leading dot is refused because of
    // the name alone.
    MakeBase(3, QStringLiteral(".Cache.ZXB"));
    // The list covers climbing with either slash or by way of a subfolder, a hidden name, a
    // control character, a drive letter, folder numbers outside 1 to 10 or not numeric, and an
    // empty name.
    const QStringList designations = {QStringLiteral("03 - ..\\Dehors.ZXB"),
                                      QStringLiteral("03 - ../Dehors.ZXB"),
                                      QStringLiteral("03 - P3\\..\\..\\Dehors.ZXB"),
                                      QStringLiteral("03 - .Cache.ZXB"),
                                      QStringLiteral("03 - Plom\tberie.ZXB"),
                                      QStringLiteral("03 - C:Dehors.ZXB"),
                                      QStringLiteral("11 - Plomberie.ZXB"),
                                      QStringLiteral("00 - Plomberie.ZXB"),
                                      QStringLiteral("xx - Plomberie.ZXB"),
                                      QStringLiteral("03 - "),
                                      QStringLiteral("03 - ..")};
    for (const QString& d : designations) {
        SCOPED_TRACE(d.toStdString());
        EXPECT_FALSE(ForMainOnly::ParseBaseDesignation(d).has_value());
        // Naming no base, it leaves the user the chooser with nothing preselected.
        QString preselected = QStringLiteral("not shown");
        AnswerChooser(QString(), [&preselected](GetDataF&) { preselected = DialogText9; });
        Retrieve(d);
        EXPECT_EQ(preselected, QString());
        EXPECT_EQ(ArticleWindowsInUse(), 0);
        EXPECT_EQ(ArticleBaseSlots.size(), 1u);
        EXPECT_FALSE(WindowsLocked);
    }
    EXPECT_TRUE(NoMessageShown());
    // The counterpart to the refusals: extra spaces on either side of the name are accepted and
    // removed.
    const auto good = ForMainOnly::ParseBaseDesignation(QStringLiteral("03 -  Plomberie.ZXB "));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->pathNumber, 3);
    EXPECT_EQ(good->fileName, QStringLiteral("Plomberie.ZXB"));
}

TEST_F(DatabaseWindowsTest, ABaseAlreadyOnScreenAsksBeforeASecondWindow) {
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    Retrieve(Designation(3, QStringLiteral("Plomberie.ZXB")));
    ASSERT_EQ(ArticleWindowsInUse(), 1);

    // The same base named in another letter case: the question, No by default; No keeps one window.
    TestScript::Answer(ui::vbNo);
    // The comparison with open windows ignores letter case, but the question repeats the name as
    // given here.
    Retrieve(Designation(3, QStringLiteral("PLOMBERIE.zxb")));
    const ui::DialogRecord* asked = TestScript::FindMessage(AlreadyOpen(QStringLiteral("PLOMBERIE.zxb")));
    ASSERT_NE(asked, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(asked->title, QStringLiteral("Base déjà ouverte"));
    EXPECT_EQ(asked->buttons, ui::vbYesNo);
    EXPECT_EQ(asked->icon, ui::vbQuestion);
    EXPECT_EQ(asked->defaultButton, ui::vbDefaultButton2);
    // The size is asserted first because the next line reads an entry by index. The beep has to
    // come before the question.
    ASSERT_GE(TestScript::Log().size(), 2u);
    EXPECT_EQ(TestScript::Log()[0].kind, ui::DialogKind::Beep);
    EXPECT_EQ(ArticleWindowsInUse(), 1);
    EXPECT_EQ(main_->MdiArea()->activeSubWindow()->widget(), ArticleWindow(0));
    EXPECT_FALSE(WindowsLocked);

    // Yes: a second window in the next slot, on the same base.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    Retrieve(Designation(3, QStringLiteral("Plomberie.ZXB")));
    ASSERT_EQ(ArticleWindowsInUse(), 2);
    EXPECT_EQ(ArticleWindow(1)->ZeFullBaseName, ArticleWindow(0)->ZeFullBaseName);
    EXPECT_EQ(ArticleWindowsShown().size(), 2);
}

TEST_F(DatabaseWindowsTest, ARefusedCheckOpensNothingAndUnlocksEverything) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_NE(OpenIn(QStringLiteral("M")), nullptr);
    // Keeps the base held for the rest of the test, so it must be created before the retrieval and
    // still be alive during it.
    HeldElsewhere other(base);
    ASSERT_TRUE(other.Held());
    TestScript::Answer(ui::vbOK);
    Retrieve(Designation(3, QStringLiteral("Plomberie.ZXB")));
    EXPECT_TRUE(MessageShown(QStringLiteral(
        "La base d'articles sélectionnée est employée en écriture par un autre utilisateur.")));
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    // The refusal leaves no trace: a single free slot, no number pending, no lock, and the focus
    // handed back to the quotation.
    EXPECT_EQ(ArticleBaseSlots.size(), 1u);
    EXPECT_EQ(NextArticleWindowId, -1);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_EQ(Journal(), QStringList{"GiveFocusTOActiveControl()"});
}

TEST_F(DatabaseWindowsTest, AGroupBaseInAnyCaseTakesTheGroupRoad) {
    MakeGroupBase(4, QStringLiteral("Ensembles.grp"));
    QFile transfer(QDir(fs::ToNative(TempFolder)).filePath(QStringLiteral("ZXGroups.TMP")));
    // Leaves an old transfer file behind and closes it again; opening a group base must delete it.
    ASSERT_TRUE(transfer.open(QIODevice::WriteOnly));
    transfer.close();

    // A stand-in that makes no window: the check runs and the slot goes back at once.
    ForMainOnly::MakeGroupWindow = [](QWidget*) -> QWidget* { return nullptr; };
    Retrieve(Designation(4, QStringLiteral("Ensembles.grp")));
    EXPECT_FALSE(transfer.exists());
    EXPECT_EQ(GroupBaseSlots.size(), 1u);
    EXPECT_FALSE(GroupBaseSlots[0].GroupWindowInUse);
    EXPECT_EQ(NextGroupWindowId, -1);
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_FALSE(WindowsLocked);

    // With one, it takes the group slot with what its load reads.
    QString nineAtCreation;
    QWidget* made = nullptr;
    ForMainOnly::MakeGroupWindow = [&](QWidget*) {
        // Both values are read at the moment the window is made, because that is when its load
        // would use them.
        nineAtCreation = DialogText9;
        made = new QWidget;
        // A plain QWidget has no such member, so the name is attached as a dynamic property. It
        // uses the same proper-case form as the article windows.
        made->setProperty("ZeFullBaseName", basic::ProperCase(BaseToOpen.trimmed()));
        return made;
    };
    Retrieve(Designation(4, QStringLiteral("Ensembles.grp")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(nineAtCreation, QStringLiteral("FINDIN4AND5"));
    EXPECT_EQ(DialogNumber7, 4);
    // The number stays at 0 because this replacement never takes it, whereas a real article window
    // sets its own back to -1.
    EXPECT_EQ(NextGroupWindowId, 0);
    EXPECT_EQ(GroupBaseSlots[0].GroupBaseWindows, made);
    EXPECT_TRUE(GroupBaseSlots[0].GroupWindowInUse);
    EXPECT_EQ(BaseToOpen, Path(4, QStringLiteral("Ensembles.grp")));

    // The same group base again: the question of the group windows.
    TestScript::Answer(ui::vbNo);
    // Only the letter case differs from the open base, so the question must appear and No must not
    // add a slot.
    Retrieve(Designation(4, QStringLiteral("ENSEMBLES.GRP")));
    EXPECT_TRUE(MessageShown(AlreadyOpen(QStringLiteral("ENSEMBLES.GRP"))));
    EXPECT_EQ(GroupBaseSlots.size(), 1u);
    // The slot holds a pointer to the widget, so it is emptied before the widget is deleted; the
    // number left pending is withdrawn as well.
    GroupBaseSlots[0] = GroupBaseSlot{};
    NextGroupWindowId = -1;
    delete made;
}

} // namespace
