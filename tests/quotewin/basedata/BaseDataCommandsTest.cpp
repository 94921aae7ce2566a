// The data menu of the build-up view end to end: a real quotation whose lines came from real
// bases, the tools clicked on the main window, the chooser, SUdtLines, NewGroup and
// OverWriteArticles answered through their own controls, the bases and the lines read back.
#include "tests/quotewin/basedata/BaseDataFixture.h"

#include "bases/articles/OverWriteArticles.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/groups/NewGroup.h"
#include "core/GetUserName.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/update/SUdtLines.h"
#include "tests/support/OtherProcess.h"

#include <QCheckBox>

namespace {

using testsupport::AnswerBaseChooser;
using ui::TestScript;

// Runs the data commands of the build-up sheet through their real dialogs and checks both sides
// afterwards: the bases on disk and the lines of the quotation. A typical test creates bases,
// opens a quotation with OpenTask, queues the answers for the chooser, the forms and the message
// boxes, and only then runs the command, because the command blocks on its dialogs and has to find
// the answers waiting. Messages gather in one script log until ClearLog, so a test running several
// commands clears it in between. ExpectFrameLeft closes most scenarios, since a command must
// release the window whether it succeeded, was refused or was cancelled.
class BaseDataCommandsTest : public testsupport::BaseDataFixture {
protected:
    // The group dialog answered once its list is read: `look` sees it first.
    static void AnswerNewGroup(const QString& name, const QString& reference, const QString& price = {},
                               std::function<void(NewGroup&)> look = nullptr) {
        // The dialog exists only while the command runs, after this helper has returned, so the
        // texts and `look` are captured by value; references to the parameters would be dangling
        // by then.
        TestScript::AnswerFormAs<NewGroup>([=](NewGroup& d) {
            d.LoadGroupList();
            if (look)
                look(d);
            // Filled after `look`, which therefore sees the values the dialog proposes. Text3 is
            // left alone, so a recorded group keeps the proposed unit.
            d.Text1->SetText(name);
            d.Text2->SetText(reference);
            d.Text4->SetText(price);
            d.Command1_Click();
        });
    }
    // Button 0 overwrites the article shown, button 1 keeps it, and button 2 overwrites it
    // together with the later ones of the same command. Only the pointer `labels` is stored, so
    // the list must outlive the command that opens the form.
    static void AnswerOverwrite(int button, QStringList* labels = nullptr) {
        TestScript::AnswerFormAs<OverWriteArticles>([=](OverWriteArticles& d) {
            // The form's labels are read from index 1 to 7 into a list that starts at 0, so
            // labels[0] is Label[1] and labels[2] is Label[3].
            if (labels)
                for (int i = 1; i <= 7; ++i)
                    *labels << d.Label[size_t(i)]->text();
            d.Command_Click(button);
        });
    }
    static void AnswerUpdate(std::initializer_list<int> fields, bool confirm = true) {
        TestScript::AnswerFormAs<SUdtLines>([=](SUdtLines& d) {
            // All boxes are cleared first, so one that the dialog opens already ticked cannot add
            // a field to the update.
            for (QCheckBox* b : d.SSCheck1)
                b->setChecked(false);
            for (int f : fields)
                d.SSCheck1[size_t(f)]->setChecked(true);
            if (confirm)
                d.Command1_Click();
            else
                d.reject();
        });
    }
    // Holds the messages logged since the last ClearLog. Comparing the whole list, and not just
    // searching it, also catches a message too many.
    static QStringList Texts() { return TestScript::MessageTexts(); }
};

// Every road out of every command unlocks the windows and ends the long operation; an index
// without a command runs only the frame, index 13 inserts through its hook and recalculates.
TEST_F(BaseDataCommandsTest, EveryRoadOutOfTheFrameUnlocksTheWindows) {
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1")), {}});
    ASSERT_NE(w, nullptr);
    PosteBuildUpCommands& commands = w->BuildUp().Commands();
    CursorOn(w, 1);
    // An unknown index must neither fail nor show a message, and must still leave through the same
    // exit as a real command.
    commands.MMnuDataItem_Click(99);
    ExpectFrameLeft(w);
    EXPECT_TRUE(Texts().empty()) << testsupport::ScriptLog();

    // A cell, not whole rows: the update is refused.
    Sheet(w).Selections().SetSelection(RowOf(w, 1, 1), Col(w, BuildUpFields::Description), RowOf(w, 1, 1),
                          Col(w, BuildUpFields::Description));
    CursorOn(w, 1);
    // The answer is queued before the click because the message box opens inside the call.
    TestScript::Answer(ui::vbOK);
    commands.MMnuDataItem_Click(5);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Sélectionnez les lignes à mettre à jour\ravant d'appeler la fonction !")});
    ExpectFrameLeft(w);

    // A group recording cancelled in the chooser, a base that throws in the middle of a line.
    TestScript::ClearLog();
    // Without a base as argument the chooser is answered by a cancel, so the command ends before
    // any group dialog opens; none is queued here.
    AnswerBaseChooser();
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
    ExpectFrameLeft(w);

    int inserted = 0;
    // The hook stands in for the real insertion. It counts its calls, to prove that index 13
    // reaches it exactly once, and looks at the state from inside the command, which cannot be
    // seen once the call has returned.
    PosteBaseData::ImportExcelLines = [&] {
        ++inserted;
        // Checked here because the flag has to be up while the lines are inserted; ExpectFrameLeft
        // below then covers the state after the command.
        EXPECT_TRUE(LongOperationRunning);
    };
    CursorOn(w, 1);
    commands.MMnuDataItem_Click(13);
    EXPECT_EQ(inserted, 1);
    ExpectFrameLeft(w);
}

// The update of the selected lines: the chosen fields taken from the line's own base, Cancel
// leaving the quotation as it was, and the undo tool taking the whole update back.
TEST_F(BaseDataCommandsTest, TheSelectedLinesAreUpdatedFromTheirOwnBases) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    // The base differs from the line in two fields, price 200 against 3 and a time of 0.75 against
    // none. Choosing only the price shows whether an unchosen field is copied as well.
    testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 200,
                                             {{QStringLiteral("WorkTime"), 0.75}}));
    testsupport::AddArticleFields(base, Item(QStringLiteral("Vanne"), QStringLiteral("V1"), 40));
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("PricePerUnit"), 3.0}}),
                         FromBase(Plomberie(), QStringLiteral("Vanne"), QStringLiteral("V1"), {{QStringLiteral("PricePerUnit"), 4.0}}),
                         {}});
    ASSERT_NE(w, nullptr);
    // The dialog is rejected, so the price must stay at 3 although the base offers 200.
    AnswerUpdate({0}, false);
    RunOnLines(w, QStringLiteral("ID_Mettreàjourligne(s)"), 1, 2);
    EXPECT_EQ(Num(w, 1, "PricePerUnit"), 3);
    ExpectFrameLeft(w);

    // This global decides how a line is matched with its article, so it has to be set before the
    // command runs.
    RecognitionFieldsMask = 2; // by reference
    AnswerUpdate({0});
    RunOnLines(w, QStringLiteral("ID_Mettreàjourligne(s)"), 1, 2);
    EXPECT_TRUE(Texts().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(Num(w, 1, "PricePerUnit"), 200);
    EXPECT_EQ(Num(w, 2, "PricePerUnit"), 40);
    EXPECT_EQ(Num(w, 1, "TimePerUnit"), 0) << "the time was not chosen";
    // The choice made in the dialog stays in the global mask: box 0 alone gives bit 0, hence 1.
    EXPECT_EQ(UpdateFieldsMask, 1);
    ExpectFrameLeft(w);
    // One click has to restore both lines, 200 back to 3 and 40 back to 4. If each line were its
    // own undo step, one of them would keep the price of the base.
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(Num(w, 1, "PricePerUnit"), 3);
    EXPECT_EQ(Num(w, 2, "PricePerUnit"), 4);
}

// The selected lines become a group: the lines without a source left out after the question, the
// rows numbered without gaps and pointing to their bases, a group of the same name replaced only
// after Yes, and the group windows of the base refreshed.
TEST_F(BaseDataCommandsTest, TheSelectedLinesBecomeAGroupReplacingOneOfTheSameName) {
    const QString groups = testsupport::MakeGroupBase(DataPaths[4], QStringLiteral("Groupes.grp"));
    // Index 7 is the highest in the base, so the next group recorded is expected to get 8.
    testsupport::AddGroups(groups, {{QStringLiteral("Ancien"), QStringLiteral("G1"), 7, QStringLiteral("U"), 12.0}});
    // This row belongs to group 7 and has to disappear with it when the group is replaced later
    // on.
    testsupport::AddGroupLines(groups, 7, {{2, QStringLiteral("Vieux")}});
    // The line without a source lies between two valid ones. Numbering by sheet position would
    // give the rows 1 and 3; the recorded order has to be 1 and 2.
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("Quantity"), 3.0}}),
                         {{QStringLiteral("Description"), QStringLiteral("Libre")}},
                         FromBase(Source(9, QStringLiteral("Tarif [0305].zxb")), QStringLiteral("Coude"), QStringLiteral("C9"),
                                  {{QStringLiteral("Quantity"), 2.5}, {QStringLiteral("Unit"), QStringLiteral("ml")}})});
    ASSERT_NE(w, nullptr);
    TestScript::Answer(ui::vbYes); // the line without a source left out
    Choose(4, QStringLiteral("Groupes.grp"));
    QString boxes;
    // `boxes` is captured by reference and filled while the command runs, so it is declared in the
    // test and read only after RunOnLines.
    AnswerNewGroup(QStringLiteral("Mon \"groupe\""), QString(), QStringLiteral("12,5"), [&](NewGroup& d) {
        boxes = d.Text1->text() + QLatin1Char('|') + d.Text2->text() + QLatin1Char('|') + d.Text3->text();
    });
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 3);
    // Name, reference and unit as the dialog proposes them, before the answer typed anything: a
    // default name, no reference and the unit U.
    EXPECT_EQ(boxes, QStringLiteral("Nouveau groupe||U"));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                           "Parmi les lignes enregistrables sélectionnées, certaines ne correpondent pas à des articles "
                           "provenant de bases de données.\rElles ne peuvent être enregistrées dans un groupe ou dans une "
                           "base virtuelle !\r\rSouhaitez vous continuer en ignorant ces lignes ?")})
        << testsupport::ScriptLog();
    // Rows joins the columns of a record with a bar, and its last argument is the number of
    // columns. What was typed is normalised on the way in: double quotes in the name become single
    // ones, the empty reference becomes "Non spécifiée", and "12,5" with its decimal comma is
    // stored as 12.5.
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT GroupName, GroupReference, GroupUnit, GroupSellingPrice, MasterGroupIndex "
                                          "FROM Groups ORDER BY MasterGroupIndex"), 5),
              (QStringList{"Ancien|G1|U|12|7", "Mon 'groupe'|Non spécifiée|U|12.5|8"}));
    // Each row carries the folder number and file name of its own base, 3 for the first and 9 for
    // the second, so one group can mix articles from several bases.
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT ArticleOrder, ArticleDescription, ArticleReference, ArticleQuantity, "
                                          "ArticlePath, ArticleDatabase FROM ArticlesInGroup WHERE AuxGroupIndex = 8 "
                                          "ORDER BY ArticleOrder"), 6),
              (QStringList{"1|Tube|T1|3|3|Plomberie.zxb", "2|Coude|C9|2.5|9|Tarif [0305].zxb"}));
    // The lock file lies beside the group base, under the same name with the extension LCK. It
    // must be removed after a successful recording.
    EXPECT_FALSE(QFile::exists(fs::ToNative(DataPaths[4] + QStringLiteral("Groupes.LCK")))) << "the lock is gone";
    ExpectFrameLeft(w);

    // Found by name: No shows the dialog again, Yes replaces the group and its rows.
    TestScript::ClearLog();
    // Two dialogs and two answers are queued, because No does not end the command: it opens the
    // dialog again, and the same name brings up the same question a second time.
    Choose(4, QStringLiteral("Groupes.grp"));
    AnswerNewGroup(QStringLiteral("Ancien"), QString());
    TestScript::Answer(ui::vbNo);
    AnswerNewGroup(QStringLiteral("Ancien"), QString());
    TestScript::Answer(ui::vbYes);
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
    // Both rounds ask, so the message is expected twice. A single entry would mean that the second
    // attempt skipped the check.
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Un groupe dont le nom est : Ancien existe déjà dans cette base.\r\r"
                                                   "Désirez vous le remplacer ?"),
                                    QStringLiteral("Un groupe dont le nom est : Ancien existe déjà dans cette base.\r\r"
                                                   "Désirez vous le remplacer ?")}))
        << testsupport::ScriptLog();
    // Replacing does not reuse the old number. Group 7 is removed and the new one is numbered
    // after the highest remaining, 8, which gives 9.
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT GroupName, MasterGroupIndex FROM Groups ORDER BY MasterGroupIndex"), 2),
              (QStringList{"Mon 'groupe'|8", "Ancien|9"}));
    // The row "Vieux" of the old group 7 is gone and no row is left without a group, while the two
    // rows of group 8 are untouched.
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT AuxGroupIndex, ArticleDescription FROM ArticlesInGroup "
                                          "ORDER BY AuxGroupIndex, ArticleOrder"), 2),
              (QStringList{"8|Tube", "8|Coude", "9|Tube"}));
}

// A group is made of the lines and writes nothing into them: the sheet stays as laid, with the
// cursor, the selection and the first row shown where the user had them.
TEST_F(BaseDataCommandsTest, RecordingAGroupLeavesTheSheetWhereTheUserHadIt) {
    const QString groups = testsupport::MakeGroupBase(DataPaths[4], QStringLiteral("Groupes.grp"));
    std::vector<Fields> lines;
    // Forty lines with distinct names leave room around the selection, so a shift of a single line
    // would show up in the recorded names.
    for (int k = 1; k <= 40; ++k)
        lines.push_back(FromBase(Plomberie(), QStringLiteral("Tube %1").arg(k), QStringLiteral("T%1").arg(k)));
    Poste* w = OpenTask(lines);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    // Reads the text of every used cell through a reference to the book, so calling it again after
    // the command gives the current content and the two lists can be compared.
    const auto cells = [&] {
        QStringList texts;
        for (int r = 1; r <= book.LastUsedRow(); ++r)
            for (int c = 1; c <= book.LastUsedColumn(); ++c)
                texts << book.TextRC(r, c);
        return texts;
    };
    SelectLines(w, 12, 20);
    book.SetActiveCell(RowOf(w, 1, 15), Col(w, BuildUpFields::Reference));
    book.Display().SetTopLeft(RowOf(w, 1, 9), book.Display().View().leftCol);
    const QStringList before = cells();
    // A copy taken before the command; the display object itself would show whatever the command
    // left behind.
    const sheet::SheetView view = book.Display().View();
    Choose(4, QStringLiteral("Groupes.grp"));
    AnswerNewGroup(QStringLiteral("Quarante"), QStringLiteral("Q40"));
    // Clicked directly, because RunOnLines takes its own range of lines, and here the command has
    // to meet the cursor and selection laid out above.
    Click(QStringLiteral("ID_Enregistrerungroupe"));
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT ArticleDescription FROM ArticlesInGroup ORDER BY ArticleOrder"), 1),
              (QStringList{"Tube 12", "Tube 13", "Tube 14", "Tube 15", "Tube 16", "Tube 17", "Tube 18", "Tube 19",
                           "Tube 20"}))
        << testsupport::ScriptLog();
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(book.Display().View().topRow, view.topRow);
    EXPECT_EQ(book.Row(), RowOf(w, 1, 15));
    EXPECT_EQ(book.Col(), Col(w, BuildUpFields::Reference));
    // An assertion and not an expectation: front() in the next check is undefined on an empty
    // selection.
    ASSERT_EQ(book.Selections().Selection().size(), 1u);
    // Still one block of whole rows, from column 1 to the last sheet column, not split or cut down
    // to the columns the recording reads.
    EXPECT_EQ(book.Selections().Selection().front(),
              (sheet::Range{RowOf(w, 1, 12), 1, RowOf(w, 1, 20), BuildUpFields::kLastSheetColumn}));
    ExpectFrameLeft(w);
}

// A group found by its reference is offered with the reference message; a cancelled dialog puts
// the dialog values back and writes nothing.
TEST_F(BaseDataCommandsTest, AGroupFoundByReferenceIsReplacedAndACancelWritesNothing) {
    const QString groups = testsupport::MakeGroupBase(DataPaths[4], QStringLiteral("Groupes.grp"));
    testsupport::AddGroups(groups, {{QStringLiteral("Ancien"), QStringLiteral("G1"), 7}});
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"))});
    ASSERT_NE(w, nullptr);
    // A marker value in a global that the dialog works with. After the cancel it must read "avant"
    // again; an empty string would mean it was cleared and not restored.
    DialogText4 = QStringLiteral("avant");
    Choose(4, QStringLiteral("Groupes.grp"));
    // Command2 is the cancel button of the group dialog. The list is read first, as in the
    // accepted answers, so the cancel happens in a fully loaded dialog.
    TestScript::AnswerFormAs<NewGroup>([](NewGroup& d) {
        d.LoadGroupList();
        d.Command2_Click();
    });
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
    EXPECT_EQ(DialogText4, QStringLiteral("avant"));
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT GroupName FROM Groups"), 1), QStringList{"Ancien"});

    TestScript::ClearLog();
    Choose(4, QStringLiteral("Groupes.grp"));
    // With no name typed, only the reference can match the existing group, so the question has to
    // be the one that speaks of the reference.
    AnswerNewGroup(QString(), QStringLiteral("G1"));
    TestScript::Answer(ui::vbYes);
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Un groupe dont la référence est : G1 existe déjà dans cette base.\r\r"
                                                  "Désirez vous le remplacer ?")})
        << testsupport::ScriptLog();
    // The empty name is recorded as "Non spécifié". The replaced group 7 was the only one and is
    // removed before the new number is taken, so counting starts again at 1 and does not go on to
    // 8.
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT GroupName, GroupReference, MasterGroupIndex FROM Groups"), 3),
              QStringList{"Non spécifié|G1|1"});
    ExpectFrameLeft(w);
}

// Another program recording into the same group base holds its lock: the user is told who; a lock
// file left behind by a program that ended refuses nothing. Rights short of full writing refuse.
TEST_F(BaseDataCommandsTest, AGroupBaseLockedByAnotherProgramOrWithoutRightsIsRefused) {
    const QString groups = testsupport::MakeGroupBase(DataPaths[4], QStringLiteral("Groupes.grp"));
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"))});
    ASSERT_NE(w, nullptr);
    const QString lockFile = fs::ToNative(DataPaths[4] + QStringLiteral("Groupes.LCK"));
    {
        // The lock is taken in a process of its own, so the command meets it as it would meet
        // another running program.
        testsupport::OtherProcess other([&] {
            QFile f(lockFile);
            f.open(QIODevice::WriteOnly);
            f.write("File locked by DUPONT jean\r\n");
            // Closed before the lock is taken, so the owner line is written out and the lock call
            // opens the file by itself.
            f.close();
            // Static so that the lock outlives this function and is held until the process ends; a
            // local object would release it on return.
            static fs::FileLock held;
            held = fs::FileLock::AcquireNative(lockFile, fs::Access::ReadWrite, fs::Share::LockWrite);
        });
        // The command may only start once the other process holds the lock. Running it earlier
        // would let the recording go through.
        ASSERT_TRUE(other.Ready());
        Choose(4, QStringLiteral("Groupes.grp"));
        TestScript::Answer(ui::vbOK);
        RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
        // The owner is read from the line in the lock file and shown in capitals, although the
        // file has the first name in small letters.
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("La base que vous souhaitez employer (Groupes.grp) est actuellement "
                                                      "ouverte en lecture/écriture par DUPONT JEAN.\r\rVous ne pouvez "
                                                      "pas y écrire pour l'instant.")})
            << testsupport::ScriptLog();
        ExpectFrameLeft(w);
    }
    // The block has ended the other process: its lock is gone but its file remains. This is the
    // precondition of the next step, which shows that the held lock refuses, not the mere presence
    // of the file.
    ASSERT_TRUE(QFile::exists(lockFile)) << "left behind by the program that ended";
    TestScript::ClearLog();
    Choose(4, QStringLiteral("Groupes.grp"));
    AnswerNewGroup(QStringLiteral("Après"), QStringLiteral("R"));
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
    // Only this group is in the base, so the attempt refused above wrote nothing.
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT GroupName FROM Groups"), 1), QStringList{"Après"}) << testsupport::ScriptLog();

    // "RWEP" still lets articles be written without their prices, but for a group base it refuses
    // just as "RO" does.
    for (const char* right : {"RWEP", "RO"}) {
        SCOPED_TRACE(right);
        // Of the five rights only the third varies, the one that counts for group bases; the
        // others stay at "RW", so nothing else can cause the refusal. The user is entered in
        // capitals.
        ForMainOnly::SaveRightsFile(DataPaths[4], {{NetworkUserName.toUpper(), {"RW", "RW", QString::fromLatin1(right), "RW", "RW"}}});
        TestScript::ClearLog();
        Choose(4, QStringLiteral("Groupes.grp"));
        TestScript::Answer(ui::vbOK);
        RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Vous ne disposez pas des droits nécessaires pour écrire dans cette base !")});
    }
}

// Lines recorded as articles: a new one added, an existing one overwritten after the question, the
// lines then pointing to the base; the extended-calculation article kept, the next one added.
TEST_F(BaseDataCommandsTest, LinesAreRecordedAsNewOrOverwrittenArticles) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    // The family matches that of the first line, and BaseDate is given a known value so that the
    // test can tell whether an overwrite changes it.
    testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 5,
                                             {{QStringLiteral("Familly"), QStringLiteral("CU")}, {QStringLiteral("BaseDate"), 40000.0}}));
    testsupport::AddArticleFields(base, Item(QStringLiteral("Vanne"), QStringLiteral("V1"), 6));
    // None of the three lines has a source yet, so a source found afterwards can only come from
    // the recording.
    Poste* w = OpenTask({{{QStringLiteral("Description"), QStringLiteral("Tube")}, {QStringLiteral("Reference"), QStringLiteral("T1")},
                          {QStringLiteral("Familly"), QStringLiteral("CU")}, {QStringLiteral("PricePerUnit"), 7.0}},
                         {{QStringLiteral("Description"), QStringLiteral("Vanne")}, {QStringLiteral("Reference"), QStringLiteral("V1")},
                          {QStringLiteral("PricePerUnit"), 8.0}},
                         {{QStringLiteral("Description"), QStringLiteral("Neuf")}, {QStringLiteral("Reference"), QStringLiteral("N1")},
                          {QStringLiteral("PricePerUnit"), 9.0}, {QStringLiteral("TimePerUnit"), 0.5}}});
    ASSERT_NE(w, nullptr);
    Choose(3, QStringLiteral("Plomberie.zxb"));
    QStringList labels;
    // Two forms for three lines: T1 is overwritten, V1 is kept, and N1 is not in the base, so it
    // is added without a question.
    AnswerOverwrite(0, &labels);
    AnswerOverwrite(1);
    RunOnLines(w, QStringLiteral("ID_Enregistrerarticle(s)senbase"), 1, 3);
    EXPECT_TRUE(Texts().empty()) << testsupport::ScriptLog();
    ASSERT_EQ(labels.size(), 7);
    EXPECT_EQ(labels[0], QStringLiteral("L'article suivant est déjà répertorié dans la base :"));
    EXPECT_EQ(labels[2], QStringLiteral("Reference : T1"));
    // T1 goes from 5 to 7 and takes the line's time of 0. V1 keeps its 6 although the line says 8,
    // and its time stays empty because nothing was written. N1 arrives with 9 and 0.5.
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT Description, Reference, HardPrice, WorkTime FROM Articles "
                                        "ORDER BY Reference"), 4),
              (QStringList{"Neuf|N1|9|0.5", "Tube|T1|7|0", "Vanne|V1|6|"}));
    // Overwriting replaces the price but leaves the article's own base date as it was.
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT BaseDate FROM Articles WHERE Reference = 'T1'"), 1), QStringList{"40000"});
    EXPECT_EQ(Text(w, 1, "DatabaseSource"), Plomberie());
    // A line whose article was kept has not been recorded, so it must not claim to come from this
    // base.
    EXPECT_EQ(Text(w, 2, "DatabaseSource"), QString()) << "kept";
    EXPECT_EQ(Text(w, 3, "DatabaseSource"), Plomberie());
    EXPECT_GT(Num(w, 3, "ArticleDate"), 40000);
    ExpectFrameLeft(w);

    // "Always" holds for the rest of the command; a single line asks its own question.
    TestScript::ClearLog();
    Choose(3, QStringLiteral("Plomberie.zxb"));
    // All three articles exist by now, yet a single form is queued: button 2 on the first also
    // answers for the other two. That is how V1 at last goes from 6 to 8.
    AnswerOverwrite(2);
    RunOnLines(w, QStringLiteral("ID_Enregistrerarticle(s)senbase"), 1, 3);
    EXPECT_TRUE(Texts().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT HardPrice FROM Articles ORDER BY Reference"), 1), (QStringList{"9", "7", "8"}));
    TestScript::ClearLog();
    Choose(3, QStringLiteral("Plomberie.zxb"));
    // With a single line selected the question comes as an ordinary message box instead of the
    // form, so it is answered with a button code.
    TestScript::Answer(ui::vbNo);
    RunOnLines(w, QStringLiteral("ID_Enregistrerarticle(s)senbase"), 2, 2);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("L'article suivant est déjà répértorié\rdans la base :\r\rDescription : "
                                                  "Vanne\rRéférence : V1\rFamille : \rFabricant : \rChamp utilisateur : \r\rDésirez vous "
                                                  "l'écraser ?")})
        << testsupport::ScriptLog();
    ExpectFrameLeft(w);
}

// A price typed as text in the new-group dialog is recorded as 0.
TEST_F(BaseDataCommandsTest, AGroupPriceTypedAsTextIsRecordedAsZero) {
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("Quantity"), 3.0}})});
    ASSERT_NE(w, nullptr);
    const QString groups = testsupport::MakeGroupBase(DataPaths[4], QStringLiteral("Groupes.grp"));
    Choose(4, QStringLiteral("Groupes.grp"));
    // "12,5" is read as 12.5 in another test; this text holds no number at all. It must neither
    // stop the recording nor raise a message.
    AnswerNewGroup(QStringLiteral("Texte"), QStringLiteral("GT"), QStringLiteral("douze euros"));
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 1);
    EXPECT_TRUE(Texts().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT GroupName, GroupReference, GroupSellingPrice FROM Groups"), 3),
              QStringList{"Texte|GT|0"});
    ExpectFrameLeft(w);
}

// A chosen base that is damaged or no base at all is refused with its message: nothing is written,
// the lines keep what they had and the frame lets the window go.
TEST_F(BaseDataCommandsTest, ADamagedChosenBaseIsRefusedAndTheLinesStayAsTheyWere) {
    // `path` serves twice, as the index into DataPaths and as the folder given to the chooser. The
    // messages are compared character for character, line breaks included.
    const struct {
        const char* command;
        int path;
        const char* file;
        QString message;
    } cases[] = {
        {"ID_Enregistrerarticle(s)senbase", 3, "Casse.zxb",
         QStringLiteral("Le format de la base d'articles sélectionnée\rn'est pas reconnu. Assurez vous qu'il s'agit "
                        "bien d'une base Zexora V3, 5, 5 ou 6 et tentez de la réparer à l'aide de Ms Access.")},
        {"ID_Enregistrerungroupe", 4, "Casse.grp",
         QStringLiteral("Le format de la base de groupes sélectionnée\rn'est pas reconnu. Assurez vous qu'il s'agit\r"
                        "bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide Ms Access.")},
    };
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("Quantity"), 3.0}}),
                         FromBase(Plomberie(), QStringLiteral("Vanne"), QStringLiteral("V1"), {})});
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString file = DataPaths[c.path] + QString::fromLatin1(c.file);
        fs::WriteAllBytesAtomic(file, QByteArray("pas une base de données, seulement du texte"));
        // Taken after the damaged file is written and before the command, as the reference for the
        // byte comparison.
        const QByteArray before = fs::ReadAllBytes(file);
        TestScript::ClearLog();
        Choose(c.path, QString::fromLatin1(c.file));
        TestScript::Answer(ui::vbOK);
        RunOnLines(w, QString::fromLatin1(c.command), 1, 2);
        // Two lines are selected but a single message is expected: the base is refused as a whole,
        // not once for each line.
        EXPECT_EQ(Texts(), QStringList{c.message}) << testsupport::ScriptLog();
        EXPECT_EQ(fs::ReadAllBytes(file), before) << "nothing written into it";
        EXPECT_EQ(Text(w, 1, "Description"), QStringLiteral("Tube"));
        EXPECT_EQ(Text(w, 2, "DatabaseSource"), Plomberie());
        ExpectFrameLeft(w);
    }
}

// Lines shown in columns: the carrier row and its folded rows are told apart by their numbers for
// the recording alone; the lines keep their own user field.
TEST_F(BaseDataCommandsTest, LinesShownInColumnsAreRecordedUnderTheirNumbers) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    // The lines share description and user field and differ in kind and price only, so without an
    // added number the recorded articles could hardly be told apart.
    const auto kind = [](int supply, double price) {
        return Fields{{QStringLiteral("Description"), QStringLiteral("Tube")}, {QStringLiteral("UserDefinedField"), QStringLiteral("MIEN")},
                      {QStringLiteral("SupplyKind"), supply}, {QStringLiteral("PricePerUnit"), price},
                      {QStringLiteral("Quantity"), 1.0}};
    };
    Poste* w = OpenTask({kind(1, 10), kind(3, 4)});
    ASSERT_NE(w, nullptr);
    ShowFields(w, {BuildUpFields::UserDefinedField});
    KindsAsColumns(w, {1, 3}, {});
    // Both assertions make sure the lines really are folded into columns. In the plain layout the
    // rest would not test what it is meant to test.
    ASSERT_TRUE(w->State().ThereAreRowInColsShown);
    ASSERT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 1), w->BuildUp().TheMarkerCol), QStringLiteral("C"));
    Choose(3, QStringLiteral("Plomberie.zxb"));
    RunOnLines(w, QStringLiteral("ID_Enregistrerarticle(s)senbase"), 1, 1);
    EXPECT_TRUE(Texts().empty()) << testsupport::ScriptLog();
    // The number replaces the user field in the base only: the first line becomes RECORD 001 with
    // price 10, the second RECORD 002 with price 4.
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT UserDefinedField, HardPrice FROM Articles ORDER BY UserDefinedField"), 2),
              (QStringList{"RECORD 001|10", "RECORD 002|4"}));
    EXPECT_EQ(Text(w, 1, "UserDefinedField"), QStringLiteral("MIEN"));
    EXPECT_EQ(Text(w, 2, "UserDefinedField"), QStringLiteral("MIEN"));
    ExpectFrameLeft(w);
}

// "RWEP": the write-back keeps the base's prices without a question; the recording asks once and
// then writes every field but the prices, new article or not.
TEST_F(BaseDataCommandsTest, PricesReadOnlyRightsKeepThePricesOfTheBase) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 5));
    // The second right is the one that counts for article bases; the rest are full.
    ForMainOnly::SaveRightsFile(DataPaths[3], {{NetworkUserName.toUpper(), {"RW", "RWEP", "RW", "RW", "RW"}}});
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"),
                                  {{QStringLiteral("PricePerUnit"), 7.0}, {QStringLiteral("TimePerUnit"), 2.0}}),
                         {{QStringLiteral("Description"), QStringLiteral("Neuf")}, {QStringLiteral("PricePerUnit"), 4.0},
                          {QStringLiteral("TimePerUnit"), 1.0}}});
    ASSERT_NE(w, nullptr);
    RunOnLines(w, QStringLiteral("ID_Actualiserarticle(s)enbase"), 1, 1);
    EXPECT_TRUE(Texts().empty()) << testsupport::ScriptLog();
    // The line has price 7 and time 2. The time is written and the price stays at the base's 5,
    // without a message.
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT HardPrice, WorkTime FROM Articles"), 2), QStringList{"5|2"});
    ExpectFrameLeft(w);

    Choose(3, QStringLiteral("Plomberie.zxb"));
    TestScript::Answer(ui::vbYes);
    RunOnLines(w, QStringLiteral("ID_Enregistrerarticle(s)senbase"), 2, 2);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                           "Vous n'avez pas l'autorisation nécessaire pour remplacer des prix, remises et monnaies dans "
                           "la base sélectionnée !\r\rSouhaitez-vous continuer en y inscrivant seulement les autres "
                           "données (temps, types, etc...) ?")})
        << testsupport::ScriptLog();
    // The new article gets its time of 1 but no price: the field stays empty, neither the line's 4
    // nor a 0.
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT Description, HardPrice, WorkTime FROM Articles ORDER BY Description"), 3),
              (QStringList{"Neuf||1", "Tube|5|2"}));
}

// The write-back: the article of each line's own base written, a missing base and a missing
// article asked about, never created.
TEST_F(BaseDataCommandsTest, LinesAreWrittenBackIntoTheArticlesOfTheirOwnBases) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 5));
    // One line for each outcome: an article that is found, a base that is missing, an article
    // missing from an existing base, and a line without a source.
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("PricePerUnit"), 7.0}}),
                         FromBase(Source(9, QStringLiteral("Tarif [0305].zxb")), QStringLiteral("Coude"), QStringLiteral("C9")),
                         FromBase(Plomberie(), QStringLiteral("Absent"), QStringLiteral("A1")),
                         {{QStringLiteral("Description"), QStringLiteral("Libre")}}});
    ASSERT_NE(w, nullptr);
    // The answers follow the order of the messages: OK to the notice about lines without a source,
    // then Yes to go on after the missing base and again after the missing article.
    TestScript::Answers({ui::vbOK, ui::vbYes, ui::vbYes});
    RunOnLines(w, QStringLiteral("ID_Actualiserarticle(s)enbase"), 1, 4);
    const QStringList texts = Texts();
    // Asserted because the three entries are read by index below.
    ASSERT_EQ(texts.size(), 3) << testsupport::ScriptLog();
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("Ou encore, elles ne proviennent pas de\rbases de données.\r\rSeules les "
                                                 "lignes valides seront actualisées.")));
    EXPECT_EQ(texts[1], QStringLiteral("Le fichier : ") + Path(9, QStringLiteral("Tarif [0305].zxb")) +
                            QStringLiteral(" ne peut être trouvé. L'article affiché ne pourra donc pas être actualisé.\r\r"
                                           "S'agissant d'une base WEB, il est conseillé de mettre à jour les lignes avant "
                                           "de mettre à jour les données dans la base.\rCeci évitera l'apparition de ce "
                                           "message et vous garantira des prix actualisés !\r\rSouhaitez vous continuer "
                                           "sans actualiser l'article ?"));
    EXPECT_EQ(texts[2], QStringLiteral("L'article affiché ne peut être trouvé dans\rla base de données spécifiée. La mise\rà "
                                       "jour est impossible.\r\rSouhaitez vous continuer ?"));
    // T1 has the line's price, 7 instead of 5, and there is no A1: going on after the question
    // skips the article and does not add it.
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT Reference, HardPrice FROM Articles ORDER BY Reference"), 2), QStringList{"T1|7"});
    EXPECT_GT(Num(w, 1, "ArticleDate"), 0);
    ExpectFrameLeft(w);
}

// "RO" on the folder of the last line: a plain warning and the command stops; before the last, a
// question whose No stops too.
TEST_F(BaseDataCommandsTest, ReadOnlyRightsOnALineAskOrStopTheWriteBack) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    testsupport::AddArticleFields(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 5));
    ForMainOnly::SaveRightsFile(DataPaths[3], {{NetworkUserName.toUpper(), {"RW", "RO", "RW", "RW", "RW"}}});
    // Both lines point to the same article, so the two runs below differ only in whether the
    // refused line is the last of the selection.
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("PricePerUnit"), 7.0}}),
                         FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"))});
    ASSERT_NE(w, nullptr);
    const QString refusal = QStringLiteral("Vous n'avez pas l'autorisation nécessaire pour écrire dans la base ") + base;
    TestScript::Answer(ui::vbOK);
    RunOnLines(w, QStringLiteral("ID_Actualiserarticle(s)enbase"), 2, 2);
    EXPECT_EQ(Texts(), QStringList{refusal});
    TestScript::ClearLog();
    TestScript::Answer(ui::vbNo);
    RunOnLines(w, QStringLiteral("ID_Actualiserarticle(s)enbase"), 1, 2);
    EXPECT_EQ(Texts(), QStringList{refusal + QStringLiteral("\r\rDésirez vous continuer avec les autres articles de la "
                                                            "sélection ?")})
        << testsupport::ScriptLog();
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    // The question opens with its second button as the default, so pressing Enter does not mean
    // going on.
    EXPECT_EQ(TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT HardPrice FROM Articles"), 1), QStringList{"5"});
    ExpectFrameLeft(w);
}

// From a line to its base: refused without a valid source or with a missing base, the base
// window opened on the article otherwise.
TEST_F(BaseDataCommandsTest, FindingTheCurrentArticleNeedsAValidExistingBase) {
    // Four sources, from worst to nearly right: none at all, folder number 11 with a familiar file
    // name, a valid source whose base was not created here, and a dated base that does not exist
    // yet.
    Poste* w = OpenTask({{{QStringLiteral("Description"), QStringLiteral("Libre")}},
                         FromBase(Source(11, QStringLiteral("Plomberie.zxb")), QStringLiteral("Tube"), QStringLiteral("T1")),
                         FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1")),
                         FromBase(Source(9, QStringLiteral("Tarif [0305].zxb")), QStringLiteral("Coude"), QStringLiteral("C9"))});
    ASSERT_NE(w, nullptr);
    const QString invalid = QStringLiteral("La ligne sélectionnée ne provient pas d'une base de données valide !");
    // A missing source and a folder number that is not accepted get the same message; the second
    // shows that a plausible file name is not enough.
    for (int line : {1, 2}) {
        TestScript::ClearLog();
        CursorOn(w, line);
        TestScript::Answer(ui::vbOK);
        Click(QStringLiteral("ID_FindCurrentArticle"));
        EXPECT_EQ(Texts(), QStringList{invalid}) << line;
    }
    TestScript::ClearLog();
    CursorOn(w, 3);
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_FindCurrentArticle"));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("La base ") + Path(3, QStringLiteral("Plomberie.zxb")) +
                                   QStringLiteral(" est introuvable.")});
    TestScript::ClearLog();
    CursorOn(w, 4);
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_FindCurrentArticle"));
    // The issue between the brackets is shown as four question marks: a dated base is looked up by
    // pattern and not by the exact 0305 kept in the line.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("La base ") + Path(9, QStringLiteral("Tarif [????].zxb")) +
                                   QStringLiteral(" est introuvable.")});
    // A newer issue of the dated base is the one the line finds.
    const QString issue = MakeBase(9, QStringLiteral("Tarif [0306].zxb"));
    // The line still says 0305, but the file 0306 fits the same pattern, so the article is looked
    // for there.
    testsupport::AddArticleFields(issue, Item(QStringLiteral("Coude"), QStringLiteral("C9"), 3));
    TestScript::ClearLog();
    CursorOn(w, 4);
    Click(QStringLiteral("ID_FindCurrentArticle"));
    EXPECT_FALSE(TestScript::FindMessageStartingWith(QStringLiteral("La base "))) << testsupport::ScriptLog();
    EXPECT_TRUE(DialogText10.isEmpty());
    // The reference of the line is passed on as the search text, which shows that the command got
    // beyond finding the base.
    EXPECT_EQ(DialogText5, QStringLiteral("C9"));
}

// The prefixed reference: the cursor column and the length of the text checked first.
TEST_F(BaseDataCommandsTest, APrefixedReferenceNeedsAKeyColumnAndMoreThanThePrefix) {
    // The text is exactly three characters long, the length of the base code, so it is the longest
    // one that must still be refused.
    Poste* w = OpenTask({{{QStringLiteral("Description"), QStringLiteral("ABC")}, {QStringLiteral("Quantity"), 2.0}}});
    ASSERT_NE(w, nullptr);
    // Quantity is not a key column, so the command stops at its first check, before the length of
    // any text matters.
    CursorOn(w, 1, BuildUpFields::Quantity);
    TestScript::Answer(ui::vbOK);
    w->BuildUp().Commands().BaseData().ReplaceMyReference();
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("Pour employer cette fonction, le curseur doit être positionné")));
    TestScript::ClearLog();
    // Away from Quantity the column check passes, and the length check refuses: "ABC" is only the
    // base code, with no reference after it.
    CursorOn(w, 1);
    TestScript::Answer(ui::vbOK);
    w->BuildUp().Commands().BaseData().ReplaceMyReference();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("La référence se trouvant sous le curseur doit être composé du code base "
                                                  "à trois caractères ou chiffres suivi de la référence dans la base !")});
}

} // namespace
