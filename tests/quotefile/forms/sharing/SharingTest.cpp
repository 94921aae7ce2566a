/*
 * Tests sharing a quotation between task owners: a copy is generated for one owner, edited as if
 * it had been sent back, and merged into the open quotation. The fixture builds a compressed
 * quotation with a parent task and three leaves, and writes owner names into the bill as well.
 * Most tests drive the dialog by hand: Form_Load and Timer1_Timer fill the list, an owner is
 * chosen, then Command2_Click(1) generates and Command2_Click(0) merges. Answers to message boxes,
 * path choosers and the compression window have to be queued before the click that needs them.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "platform/zip/Archive.h"
#include "quotefile/TaskSharing.h"
#include "quotefile/forms/Sharing.h"

#include "platform/basic/Strings.h"

#include "platform/sheet/Workbook.h"
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

namespace {

using testsupport::OpenQuotationFixture;

// The leading pairs of digits give the place in the tree: 01 is the parent, 0101 to 0103 are its
// leaves, and zeros fill the index up to 16 characters.
const QString Parent = QStringLiteral("0100000000000000");
const QString PaulsLeaf = QStringLiteral("0101000000000000");
const QString JeansLeaf = QStringLiteral("0102000000000000");
const QString PaulsTop = QStringLiteral("0103000000000000");

class SharingTest : public OpenQuotationFixture {
protected:
    void TearDown() override {
        // The command is a global that would outlast the test, so it is cleared before the base
        // fixture takes down the rest.
        ForMainOnly::SharingSaveCommand = nullptr;
        OpenQuotationFixture::TearDown();
    }

    static void AddTask(const QString& path, const QString& index, int position, const QString& owner) {
        // Each task gets one build-up line reading "ours", so a merge shows itself by which lines
        // have changed to another text.
        testsupport::AddToQuotation(
            path, {.tasks = {{.index = index,
                              .position = position,
                              .label = QStringLiteral("Poste %1").arg(position),
                              .owner = owner}},
                   .lines = {{.task = index, .line = 1, .description = QStringLiteral("ours")}}});
    }
    static void SetOwnersInBill(Poste& window, const QStringList& owners) {
        sheet::Workbook& bill = window.BillWorkbook();
        // Name i goes to position i + 3, so four names fill 3 to 6.
        for (int i = 0; i < owners.size(); ++i)
            bill.SetTextSRC(1, i + 3, 41, owners[i]);
    }
    // A compressed quotation worked on in the cache, with a parent task and three leaves.
    QString SharedQuotation() {
        Poste* w = NewQuotation(QStringLiteral("rue.dev"));
        EXPECT_NE(w, nullptr);
        const QString working = CurrentSlot().QuotationFilePaths;
        // The rows that came with the new quotation are removed, so that the tree holds just the
        // four tasks added below.
        Execute(working, QStringLiteral("DELETE FROM Minute"));
        Execute(working, QStringLiteral("DELETE FROM WordProc"));
        AddTask(working, Parent, 0, QStringLiteral("PAUL"));
        AddTask(working, PaulsLeaf, 1, QStringLiteral(" paul "));
        AddTask(working, JeansLeaf, 2, QStringLiteral("Jean"));
        AddTask(working, PaulsTop, 3, QStringLiteral("Paul"));
        // The tasks were written straight into the file, so the window has to load again before it
        // can know them.
        w->EmulateFormLoading();
        // Spaces, mixed case, a repeated name and a blank are there to show how the dialog reduces
        // the names to a list of owners.
        SetOwnersInBill(*w, {QStringLiteral(" paul "), QStringLiteral("JEAN"), QStringLiteral(""),
                             QStringLiteral("Paul")});
        // The answer is queued first because the menu item opens the compression window, which
        // writes the quotation into its archive.
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
        return Folder + QStringLiteral("Rue.DVZ");
    }
    static void Choose(Sharing& dialog, const QString& owner) {
        // The match is exact and owners are listed in capitals, so callers must pass PAUL and not
        // Paul.
        const QList<QListWidgetItem*> found = dialog.List1->findItems(owner, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog.List1->setCurrentItem(found[0]);
    }
    // The owner's copy as the owner sends it back: every build-up line rewritten, the tree
    // changed when asked.
    static void EditCopy(const QString& copy, const QString& text, bool addTask) {
        const QString unpacked = Folder + QStringLiteral("retour.dev");
        zip::Extract(copy, 0, unpacked);
        // The update has no WHERE clause, so Jean's line in Paul's copy is rewritten as well; the
        // merge has to leave that one out.
        Execute(unpacked, QStringLiteral("UPDATE Minute SET Description = ?"), {text});
        if (addTask)
            AddTask(unpacked, QStringLiteral("0300000000000000"), 5, QStringLiteral("PAUL"));
        // The archive is written again under the same path, so the dialog finds the edited copy
        // where it generated the first one.
        zip::Create(copy, {{unpacked, QStringLiteral("Rue {Paul}.DEV")}});
        fs::Kill(unpacked);
    }
    // The texts of a task's build-up lines after its header line (the reindex of the load writes
    // the header from the task).
    static QString LineOf(const QString& task) {
        // The working file is opened read-only, so looking at the result cannot alter it.
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(CurrentSlot().QuotationFilePaths, false, true);
        const db::RecordsetPtr r = d->OpenRecordset(
            QStringLiteral("SELECT Description FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"),
            db::dbOpenSnapshot, {task});
        QStringList texts;
        for (; !r->EOF_(); r->MoveNext())
            texts << r->Fields(0).Value().toString();
        r->Close();
        // A task without lines gives an empty string, and several lines are joined with a bar, so
        // one unexpected line more would fail the comparison.
        return texts.join('|');
    }
};

TEST_F(SharingTest, ACopyGoesOutAndOnlyTheOwnersLeavesComeBack) {
    const QString dvz = SharedQuotation();
    ASSERT_TRUE(fs::FileExists(dvz)) << testsupport::ScriptLog();
    const QString working = CurrentSlot().QuotationFilePaths;

    Sharing dialog;
    dialog.Form_Load();
    dialog.Timer1_Timer();
    // " paul " and "Paul" fall together once trimmed and put in capitals, and the blank name is
    // skipped: four names give two owners, in alphabetical order.
    ASSERT_EQ(dialog.List1->count(), 2);
    EXPECT_EQ(dialog.List1->item(0)->text(), QStringLiteral("JEAN"));
    EXPECT_EQ(dialog.List1->item(1)->text(), QStringLiteral("PAUL"));
    EXPECT_TRUE(dialog.Command2[1]->isEnabled());
    Choose(dialog, QStringLiteral("PAUL"));
    EXPECT_EQ(dialog.Command2[1]->text(), QStringLiteral("&Générer un fichier pour PAUL"));
    EXPECT_EQ(dialog.Command2[0]->text(), QStringLiteral("&Fusionner avec le fichier de PAUL"));

    // Generating locks the structure, which asks for the save first.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    AnswerZipWindow();
    dialog.Command2_Click(1);
    const ui::DialogRecord* ask = ui::TestScript::FindMessage(QStringLiteral(
        "Votre devis n'a pas été sauvegardé. Il est impératif de le faire avant de générer des "
        "fichiers pour les autres utilisateurs.\r\rDésirez vous sauvegarder maitenant ?"));
    ASSERT_NE(ask, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(ask->title, QStringLiteral("Sauvegarder ?"));
    EXPECT_TRUE(Current()->LockTheStructure);
    // Zero shows that answering Yes really saved the quotation before the copy was made.
    EXPECT_EQ(Current()->State().NeedToSave, 0);
    const QString copy = Folder + QStringLiteral("Rue {Paul}.dvz");
    ASSERT_TRUE(fs::FileExists(copy));
    // The owner opens the copy as a fresh quotation; ours keeps its record and its lock.
    EXPECT_EQ(Compression::GetCommentInZip(copy), QString());
    EXPECT_TRUE(fs::IsInUse(dvz));
    // The archive's comment names the working copy; both sides are put in capitals because Windows
    // paths ignore case.
    EXPECT_EQ(CommentUnlocked(dvz).toUpper(), working.toUpper());
    EXPECT_TRUE(dialog.Command3->isEnabled());
    EXPECT_TRUE(dialog.SSFrame2->isHidden());

    EditCopy(copy, QStringLiteral("theirs"), false);
    ui::TestScript::ClearLog();
    // The merge expands the copy through the compression window and then reports in a message box,
    // so both answers are queued.
    AnswerZipWindow();
    ui::TestScript::Answer(ui::vbOK);
    dialog.Command2_Click(0);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Traitement correct !")))
        << testsupport::ScriptLog();
    EXPECT_EQ(LineOf(PaulsLeaf), QStringLiteral("theirs"));
    EXPECT_EQ(LineOf(PaulsTop), QStringLiteral("theirs"));
    // The copy held "theirs" for this task too, so "ours" proves that the merge goes by owner.
    EXPECT_EQ(LineOf(JeansLeaf), QStringLiteral("ours"));
    // A task with sub-tasks holds no lines once reindexed.
    EXPECT_EQ(LineOf(Parent), QString());
    // The merge changes only the working copy, so the quotation must count as unsaved afterwards.
    EXPECT_NE(Current()->State().NeedToSave, 0);
    // The expanded copy must not stay behind in the cache.
    EXPECT_FALSE(fs::FileExists(Cache + QStringLiteral("Rue {Paul}.DEV")));

    // A copy whose tree differs changes nothing at all.
    EditCopy(copy, QStringLiteral("other"), true);
    ui::TestScript::ClearLog();
    AnswerZipWindow();
    ui::TestScript::Answer(ui::vbOK);
    dialog.Command2_Click(0);
    const ui::DialogRecord* refused = ui::TestScript::FindMessage(
        QStringLiteral("L'arborescence du fichier ") +
        TaskSharing::CopyPathFor(ForMainOnly::GetQuotationPath(CurrentQuotationSlot), QStringLiteral("PAUL"),
                                 false) +
        QStringLiteral(" n'est pas strictement conforme à celle du fichier courant !"));
    ASSERT_NE(refused, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(refused->title, QStringLiteral("Fusion impossible"));
    EXPECT_FALSE(testsupport::MessageShown(QStringLiteral("Traitement correct !")));
    // "theirs" dates from the first merge; "other" would mean that the refused copy had been
    // partly taken over.
    EXPECT_EQ(LineOf(PaulsLeaf), QStringLiteral("theirs"));
    EXPECT_EQ(LineOf(JeansLeaf), QStringLiteral("ours"));

    // Generating again asks before replacing; No keeps the copy and gives the lock back.
    const QByteArray before = Bytes(copy);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    dialog.Command2_Click(1);
    const ui::DialogRecord* replace =
        ui::TestScript::FindMessage(QStringLiteral("Le fichier ") + basic::ProperCase(copy) +
                                    QStringLiteral(" existe déjà.\r\rDésirez vous le remplacer ?"));
    ASSERT_NE(replace, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(replace->title, QStringLiteral("Remplacer ?"));
    EXPECT_EQ(Bytes(copy), before);
    EXPECT_TRUE(fs::IsInUse(dvz));
    EXPECT_EQ(CommentUnlocked(dvz).toUpper(), working.toUpper());
}

TEST_F(SharingTest, AMissingCopyMayBeSoughtButNotTheQuotationItself) {
    const QString dvz = SharedQuotation();
    Sharing dialog;
    dialog.Form_Load();
    dialog.Timer1_Timer();
    Choose(dialog, QStringLiteral("JEAN"));
    // No copy was generated for Jean, so the merge finds none and asks for another file.
    const QString question =
        QStringLiteral("Le fichier C:\\devis\\rue {JEAN}.dvz est introuvable.\r\rDésirez vous le "
                       "rechercher dans un autre emplacement ou spécifier un autre fichier "
                       "pour la fusion ?");

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    dialog.Command2_Click(0);
    const ui::DialogRecord* ask = ui::TestScript::FindMessage(question);
    ASSERT_NE(ask, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(ask->title, QStringLiteral("Fichier introuvable"));

    ui::TestScript::ClearLog();
    // Yes opens the path chooser, which is given the current quotation's own archive, and OK
    // closes the refusal that follows.
    ui::TestScript::Answer(ui::vbYes);
    ui::TestScript::AnswerPaths({dvz});
    ui::TestScript::Answer(ui::vbOK);
    dialog.Command2_Click(0);
    EXPECT_TRUE(
        testsupport::MessageShown(QStringLiteral("Le fichier sélectionné est aussi le devis courant !")))
        << testsupport::ScriptLog();
    EXPECT_EQ(LineOf(JeansLeaf), QStringLiteral("ours"));

    // No or Cancel at the save question abandons the merge before anything is sought.
    Current()->SetNeedToSave();
    for (int answer : {ui::vbNo, ui::vbCancel}) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(answer);
        dialog.Command2_Click(0);
        EXPECT_TRUE(testsupport::MessageShownStartingWith(
            QStringLiteral("Votre devis n'a pas été sauvegardé. Il est vivement conseillé")));
        // The question about the missing copy would appear if the merge went on, as Jean still has
        // none.
        EXPECT_EQ(ui::TestScript::FindMessage(question), nullptr);
    }
}

TEST_F(SharingTest, WithoutOwnersTheListAndTheActionsStayDisabled) {
    ASSERT_NE(NewQuotation(QStringLiteral("rue.dev")), nullptr);
    // A name made of spaces and a null one both count as no owner.
    SetOwnersInBill(*Current(), {QStringLiteral("  "), QString()});
    bool checked = false;
    ui::TestScript::AnswerFormAs<Sharing>([&](Sharing& dialog) {
        dialog.Timer1_Timer();
        checked = true;
        EXPECT_EQ(dialog.List1->count(), 0);
        EXPECT_FALSE(dialog.List1->isEnabled());
        EXPECT_FALSE(dialog.Command2[0]->isEnabled());
        EXPECT_FALSE(dialog.Command2[1]->isEnabled());
        EXPECT_TRUE(dialog.Command3->isEnabled());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Partage des tâches"));
        dialog.Command3_Click();
    });
    ForMainOnly::ShowSharing();
    // The checks above run only if the dialog opens; without this flag the test would pass even if
    // ShowSharing showed nothing.
    EXPECT_TRUE(checked) << testsupport::ScriptLog();
}

TEST(SharingCopyNameTest, TheOwnerGoesBetweenBracesBeforeTheExtension) {
    // With the flag set, the whole path after the drive letter is lower-cased, the owner included;
    // without it the case is kept.
    EXPECT_EQ(TaskSharing::CopyPathFor(QStringLiteral("C:\\Devis\\Rue.dvz"), QStringLiteral("PAUL"), true),
              QStringLiteral("C:\\devis\\rue {paul}.dvz"));
    EXPECT_EQ(TaskSharing::CopyPathFor(QStringLiteral("C:\\Devis\\Rue.dvz"), QStringLiteral("PAUL"), false),
              QStringLiteral("C:\\Devis\\Rue {PAUL}.dvz"));
}

} // namespace
