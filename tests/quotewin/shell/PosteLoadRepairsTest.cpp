/*
 * These tests build quotation files whose task table is damaged in a chosen way, open them through
 * the fixture, and compare the dialogs shown and the rows left with what is expected. The repairs
 * are looked for in the working copy of the open slot, while the built file must keep its rows.
 * Answers to dialogs have to be queued before Open, because the boxes come up while it runs. A
 * table of cases covers damage that differs by its rows; separate tests cover a sound file, a
 * refused repair, a file with a lone total and a file that is large for its tasks.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "quotefile/TaskTextForm.h"

#include <QFile>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::QuotationTask;

const QString CR = QStringLiteral("\r");
const QString RepairPrompt =
    QStringLiteral(
        "Zexora va tenter de réparer le devis. Il vous faudra vérifier que votre arborescence n'a pas "
        "été altérée par l'opération. Il est probable que des postes soient détruits.") +
    CR + CR +
    QStringLiteral(
        "Pressez 'Annuler' pour abandonner l'ouverture de ce devis et pouvoir ainsi isoler manuellement le "
        "fichier avant de le réparer ou 'Ok' pour réparer tout de suite.");
const QString TotalLevel =
    QStringLiteral("Une anomalie a été rencontrée. Un poste se trouve au niveau du total du devis.");
const QString MisplacedGap = QStringLiteral(
    "Une anomalie a été rencontrée dans la logique d'apparition des postes (00 mal placé dans WprIndex)");
const QString Duplicate = QStringLiteral("Une anomalie a été rencontrée dans la logique d'apparition des "
                                         "postes (doublon rencontré dans WprIndex)");
const QString BrokenSequence = QStringLiteral(
    "Une anomalie a été rencontrée dans la logique d'apparition des postes (suite incorrecte dans "
    "WprPosOnScreen) !");

// Quantity is 1 rather than 0 unless a test changes it afterwards. Label and third lines can be
// left out, as the cases do for rows whose title is not checked.
QuotationTask Row(const QString& index, int position, const QString& label = QString(),
                  const QString& thirdLines = QString()) {
    QuotationTask t;
    t.index = index;
    t.position = position;
    t.label = label;
    t.thirdLines = thirdLines;
    t.quantity = 1;
    return t;
}

// The task table as "index@position" in screen order.
QStringList TaskRows(const QString& path) {
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
    // The index is the second sort key so that two rows sharing a position still come back in a
    // fixed order.
    const db::RecordsetPtr r = d->OpenRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
        db::dbOpenSnapshot);
    QStringList rows;
    for (; !r->EOF_(); r->MoveNext())
        rows << r->Fields(0).Value().toString() + QLatin1Char('@') + r->Fields(1).Value().toString();
    r->Close();
    d->Close();
    return rows;
}

// Gives the same text form as TaskRows but keeps the order of the vector. The two compare equal
// only if the tasks are listed in screen order, so a test must list them by rising position.
QStringList RowsOf(const std::vector<QuotationTask>& tasks) {
    QStringList rows;
    for (const QuotationTask& t : tasks)
        rows << t.index + QLatin1Char('@') + QString::number(t.position);
    return rows;
}

class PosteLoadRepairsTest : public testsupport::OpenQuotationFixture {
protected:
    QString Build(const QString& name, const QuotationContent& content) {
        const QString dev = Folder + name + QStringLiteral(".DEV");
        testsupport::BuildQuotation(dev, content);
        return dev;
    }
    QString Build(const QString& name, const std::vector<QuotationTask>& tasks) {
        QuotationContent content;
        content.tasks = tasks;
        return Build(name, content);
    }
    // Read through the current slot, so it names the right file only while the quotation under
    // test is open and current.
    static QString Working() { return CurrentSlot().QuotationFilePaths; }
    // The one anomaly box of a load, checked whole; the text of the sentence it told.
    static void ExpectAnomaly(const ui::DialogRecord& box, const QString& sentence, const QString& title) {
        EXPECT_EQ(box.text, sentence + CR + CR + RepairPrompt);
        EXPECT_EQ(box.title, std::optional<QString>(title));
        EXPECT_EQ(box.icon, ui::vbCritical);
        EXPECT_EQ(box.buttons, ui::vbOKCancel);
        // With OK and Cancel the second button is Cancel, so pressing Enter without reading
        // abandons the opening instead of starting a repair that may delete tasks.
        EXPECT_EQ(box.defaultButton, ui::vbDefaultButton2);
    }
};

// Cases that differ only by the rows of the task table.
struct RepairCase {
    const char* name;
    std::vector<QuotationTask> tasks;
    // The one anomaly told, with the title of the row it names; none when empty.
    QString sentence;
    // The title is "Poste : ", the label, two blanks, then the third lines. "Lot B" with "Béton"
    // gives "Poste : Lot B  Béton"; a row without third lines keeps the two blanks at the end, so
    // they must stay in the expected text.
    QString title;
    // Written as TaskRows writes them, index@position in screen order.
    QStringList rowsAfter;
    bool renumbered = false;
};

// GoogleTest finds this overload by the type's namespace and prints the case name; otherwise a
// failing case would be shown as raw bytes.
void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.name;
}

class PosteLoadRepairsCaseTest : public PosteLoadRepairsTest,
                                 public ::testing::WithParamInterface<RepairCase> {};

// Indexes are read in pairs of digits, one pair for each level, with 00 below the last level used:
// the total is 01, A is 01 01 and B is 01 02. These constants must stand above kCases, since
// objects of one source file are initialised from top to bottom and the cases copy them.
const QString Total = QStringLiteral("0100000000000000");
const QString A = QStringLiteral("0101000000000000");
const QString B = QStringLiteral("0102000000000000");

// In 0102000301000000 the levels read 01 02 00 03 01. The 00 in third place is the gap; clearing
// what follows it leaves 0102000000000000, which is B. The last case combines two faults: the row
// outside the total goes, B moves from position 4 to 2, and the box tells of the first fault
// alone.
const RepairCase kCases[] = {
    {"LevelsAfterAGapAreClearedAndTheCheckStartsAgain",
     {Row(Total, 0), Row(A, 1),
      Row(QStringLiteral("0102000301000000"), 2, QStringLiteral("Lot B"), QStringLiteral("Béton"))},
     MisplacedGap,
     QStringLiteral("Poste : Lot B  Béton"),
     {Total + "@0", A + "@1", B + "@2"}},
    // The cleared row now comes first in index order: the check starts again, so the other one
    // is the later duplicate and goes, and the positions still follow each other.
    {"AClearedIndexEqualToAnotherLeavesTheLaterRow",
     {Row(Total, 0), Row(QStringLiteral("0102000301000000"), 1, QStringLiteral("Lot B2")), Row(B, 2)},
     MisplacedGap,
     QStringLiteral("Poste : Lot B2  "),
     {Total + "@0", B + "@1"}},
    {"ASingleDuplicateGoesWithoutAWord",
     {Row(Total, 0), Row(A, 1), Row(A, 2, QStringLiteral("Copie"))},
     QString(),
     QString(),
     {Total + "@0", A + "@1"}},
    {"TheSecondDuplicateOfAPassIsTold",
     {Row(Total, 0), Row(A, 1), Row(B, 2), Row(A, 3, QStringLiteral("Copie A")),
      Row(B, 4, QStringLiteral("Copie B"), QStringLiteral("ml"))},
     Duplicate,
     QStringLiteral("Poste : Copie B  ml"),
     {Total + "@0", A + "@1", B + "@2"}},
    {"AnIndexOutsideTheTotalIsDeleted",
     {Row(Total, 0), Row(A, 1), Row(QStringLiteral("0201000000000000"), 2, QStringLiteral("Hors total"))},
     TotalLevel,
     QStringLiteral("Poste : Hors total  "),
     {Total + "@0", A + "@1"}},
    {"LeftoversOfABranchMoveGoSilently",
     {Row(Total, 0), Row(A, 1), Row(QStringLiteral("ZZ01000000000000"), 2),
      Row(QStringLiteral("FF01000000000000"), 3)},
     QString(),
     QString(),
     {Total + "@0", A + "@1"}},
    {"PositionsThatSkipAreNumberedAgain",
     {Row(Total, 0), Row(A, 1), Row(B, 3, QStringLiteral("Lot B"))},
     BrokenSequence,
     QStringLiteral("Poste : Lot B  "),
     {Total + "@0", A + "@1", B + "@2"},
     true},
    {"OnlyTheFirstAnomalyOfALoadIsTold",
     {Row(Total, 0), Row(A, 1), Row(QStringLiteral("0201000000000000"), 2, QStringLiteral("Hors total")),
      Row(B, 4)},
     TotalLevel,
     QStringLiteral("Poste : Hors total  "),
     {Total + "@0", A + "@1", B + "@2"},
     true},
};

TEST_P(PosteLoadRepairsCaseTest, TheTaskTableIsRepairedBeforeTheQuotationShows) {
    const RepairCase& c = GetParam();
    QuotationContent content;
    content.tasks = c.tasks;
    // One line under A gives the Minute table a row for the last check, which looks for lines
    // numbered 0 without the recalculation mark.
    QuotationLine header;
    header.task = A;
    content.lines.push_back(header);
    const QString dev = Build(QStringLiteral("Repare"), content);
    // Read before the opening, so that the comparison further down shows whether the opening
    // touched the built file.
    const QStringList asBuilt = TaskRows(dev);
    if (!c.sentence.isEmpty())
        ui::TestScript::Answer(ui::vbOK);
    Open(dev);
    // A fatal check, because the rest reads the current slot and window, which would not be those
    // of this file if the opening had failed.
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    const std::vector<ui::DialogRecord> boxes = ui::TestScript::Messages();
    if (c.sentence.isEmpty()) {
        EXPECT_TRUE(testsupport::NoMessageShown());
    } else {
        ASSERT_EQ(boxes.size(), 1u) << testsupport::ScriptLog();
        ExpectAnomaly(boxes[0], c.sentence, c.title);
    }
    EXPECT_EQ(TaskRows(Working()), c.rowsAfter);
    // The repairs reach the quotation's own file only when it is saved.
    EXPECT_EQ(TaskRows(dev), asBuilt);
    // This holds for the cases without a box too: a silent repair still leaves the quotation
    // modified.
    EXPECT_NE(Current()->State().NeedToSave, 0);
    // These files hold no bill: the opening reindexes them without a question, which settles a
    // renumbering and marks every price for recalculation whatever the repairs did.
    EXPECT_FALSE(Current()->State().ErrorWhileLoadingIt);
    EXPECT_TRUE(Current()->GlobalPVIsWrong);
    // The count must equal the rows left after the repair, 3 in the first case, so a surviving row
    // without the mark fails the test.
    const int wrong = Rows(Working(), QStringLiteral("WordProc"), QStringLiteral("WPRDataIsWrong <> 0"));
    EXPECT_EQ(wrong, int(c.rowsAfter.size()));
    EXPECT_EQ(Rows(Working(), QStringLiteral("Minute"), QStringLiteral("LineNumber = 0 AND Unit <> ?"),
                   {QString::fromLatin1(ForMainOnly::RecalcMark)}),
              0);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PosteLoadRepairsCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RepairCase>& info) { return info.param.name; });

// The counterpart of the repair cases: with nothing to repair, the opening leaves NeedToSave at 0,
// so a value other than 0 there is not a plain effect of opening a file.
TEST_F(PosteLoadRepairsTest, ASoundTableIsLeftAsItIs) {
    QuotationContent content = testsupport::RealisticContent({});
    const QString dev = Build(QStringLiteral("Sain"), content);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(TaskRows(Working()), RowsOf(content.tasks));
    EXPECT_EQ(Current()->State().NeedToSave, 0);
    EXPECT_FALSE(Current()->State().ErrorWhileLoadingIt);
}

TEST_F(PosteLoadRepairsTest, CancelAbandonsThisQuotationOnlyAndWritesNothing) {
    // Another quotation is opened first, to show that abandoning the second one leaves it alone.
    ASSERT_NE(NewQuotation(QStringLiteral("Autre.dev")), nullptr) << testsupport::ScriptLog();
    const int16_t other = CurrentQuotationSlot;
    // Drops what the first quotation logged, so that the messages counted below belong to the
    // damaged file.
    ui::TestScript::ClearLog();
    // Three faults at once: a duplicate of A, a row outside the total, and a jump from position 3
    // to 5. The single duplicate gets no box, so the row outside the total is the first anomaly
    // told.
    const std::vector<QuotationTask> tasks = {
        Row(Total, 0), Row(A, 1), Row(A, 2),
        Row(QStringLiteral("0201000000000000"), 3, QStringLiteral("Hors")), Row(B, 5)};
    const QString dev = Build(QStringLiteral("Abime"), tasks);
    // Listed before the opening; the names that appear afterwards are then the files it left in
    // the cache.
    const QStringList cacheBefore = FilesIn(Cache);
    // Answers are taken in the order of the boxes: Cancel for the anomaly, then OK for the notice
    // that the quotation was not opened.
    ui::TestScript::Answers({ui::vbCancel, ui::vbOK});
    Open(dev);
    const std::vector<ui::DialogRecord> boxes = ui::TestScript::Messages();
    ASSERT_EQ(boxes.size(), 2u) << testsupport::ScriptLog();
    ExpectAnomaly(boxes[0], TotalLevel, QStringLiteral("Poste : Hors  "));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Le devis n'a pas été ouvert et n'a pas été modifié."));
    // The other quotation stays open and current; the slot of this one is free again.
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_EQ(CurrentQuotationSlot, other);
    for (int16_t s = 0; s < ForMainOnly::QuotationSlotCount(); ++s)
        EXPECT_EQ(ForMainOnly::Slot(s).QuotationSlotInUse, s == other) << s;
    EXPECT_FALSE(fs::IsInUse(dev));
    EXPECT_EQ(TaskRows(dev), RowsOf(tasks));
    // The working copy stays in the cache for a recovery, as it was.
    QStringList added;
    for (const QString& name : FilesIn(Cache))
        if (!cacheBefore.contains(name))
            added << name;
    ASSERT_EQ(added.size(), 1) << added.join('|').toStdString();
    EXPECT_TRUE(added[0].startsWith(QStringLiteral("Abime~"), Qt::CaseInsensitive)) << added[0].toStdString();
    // The duplicate of A must still be there too, although it goes without a question in a repair
    // that is accepted.
    EXPECT_EQ(TaskRows(Cache + added[0]), RowsOf(tasks));
}

// A file with the total as its one task gets a first task under index A at position 1. The total's
// texts, figures, memo and lines move there, and the total goes back to blank texts, quantity 1
// and zero prices.
TEST_F(PosteLoadRepairsTest, ALoneTotalGivesItsContentToAFirstTask) {
    QuotationContent content;
    QuotationTask total = Row(Total, 0, QStringLiteral("Maison"), QStringLiteral("Tout compris"));
    total.unit = QStringLiteral("u");
    total.quantity = 3;
    total.pricePerUnit = 12.5;
    total.totalPrice = 37.5;
    total.isAMinute = true;
    total.memo = testsupport::DescriptionMemo({QStringLiteral("Maison individuelle")});
    // Two fields that behave differently: WPRBordText01 ends up on both rows, while WPRFullPath
    // stays on the total and is empty on the new task.
    total.fields = {{QStringLiteral("WPRBordText01"), QStringLiteral("Lot unique")},
                    {QStringLiteral("WPRFullPath"), QStringLiteral("X")}};
    content.tasks = {total};
    for (int line = 0; line < 3; ++line) {
        QuotationLine l;
        l.task = Total;
        l.line = line;
        l.description = QStringLiteral("Ligne %1").arg(line);
        content.lines.push_back(l);
    }
    // A line left by a task that is gone, under the index the first task takes.
    QuotationLine orphan;
    // It has the same task and line number as "Ligne 1" will have once moved to A, so the two
    // would collide if the orphan were kept.
    orphan.task = A;
    orphan.line = 1;
    orphan.description = QStringLiteral("Orpheline");
    content.lines.push_back(orphan);
    Open(Build(QStringLiteral("Seul"), content));
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown());
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(TaskRows(Working()), (QStringList{Total + "@0", A + "@1"}));

    const db::DatabasePtr d = TheWorkspace->OpenDatabase(Working(), false, true);
    const db::RecordsetPtr r = d->OpenRecordset(
        QStringLiteral(
            "SELECT WPRLabel, WPRThirdLines, WPRUnit, WPRQuantity, WPRPricePerUnit, WPRTotalPrice, "
            "WPRIsAMinute, WPRBordText01, WPRDataMemo, WPRFullPath FROM WordProc ORDER BY "
            "WPRPosOnScreen"),
        db::dbOpenSnapshot);
    // Reads the record the cursor is on at the time of the call, in the column order of the
    // SELECT, so the same lambda serves the total and, after MoveNext, the new task. Null is
    // written as a word to tell it from an empty text.
    const auto values = [&] {
        QStringList v;
        for (int f = 0; f < r->FieldCount(); ++f)
            v << (r->Fields(f).IsNull() ? QStringLiteral("null") : r->Fields(f).Value().toString());
        return v;
    };
    EXPECT_EQ(values(), (QStringList{"", "", "", "1", "0", "0", "0", "Lot unique", "", "X"}));
    r->MoveNext();
    // The memo is written in whole blocks, the last one padded with blanks.
    EXPECT_EQ(values(), (QStringList{"Maison", "Tout compris", "u", "3", "12.5", "37.5", "-1", "Lot unique",
                                     TaskTextForm::ToStored(*total.memo), ""}));
    r->Close();
    d->Close();
    EXPECT_EQ(Rows(Working(), QStringLiteral("Minute"), QStringLiteral("TaskIndex = ?"), {A}), 3);
    EXPECT_EQ(Rows(Working(), QStringLiteral("Minute")), 3);
    EXPECT_EQ(Rows(Working(), QStringLiteral("Minute"), QStringLiteral("Description = ?"),
                   {QStringLiteral("Ligne 1")}),
              1);
}

// The size of a file of 100 tasks beyond which the user is advised to optimise it.
TEST_F(PosteLoadRepairsTest, ALargeFileForItsTasksIsToldOnce) {
    const QString warning =
        QStringLiteral("La taille du fichier devis que vous ouvrez est très importante.") +
        QStringLiteral("\r\n") +
        QStringLiteral("Peut-être avez vous une quantité importante de 'photos' stockées dans le générateur "
                       "d'états...") +
        QStringLiteral("\r\n\r\n") +
        QStringLiteral("Fermez le devis et optimisez avec la fonction 'Optimiser' du menu 'Outils' !");
    std::vector<QuotationTask> tasks = {Row(Total, 0)};
    // Positions run from 1 to 99 without a gap, which with the total makes 100 sound rows, so no
    // repair box can mix with the size warning.
    for (int k = 1; k < 100; ++k)
        tasks.push_back(Row(testsupport::TaskIndex({1, k}), k));
    // The two sides of the limit: 30000 KB for 100 tasks is still accepted in silence, one KB more
    // brings the warning.
    for (const int kilobytes : {30000, 30001}) {
        SCOPED_TRACE(kilobytes);
        const QString dev = Build(QStringLiteral("Gros%1").arg(kilobytes), tasks);
        // Bytes past the database's last page, which the engine leaves alone.
        QFile file(fs::ToNative(dev));
        ASSERT_TRUE(file.resize(qint64(kilobytes) * 1024));
        file.close();
        ui::TestScript::ClearLog();
        if (kilobytes > 30000)
            ui::TestScript::Answer(ui::vbOK);
        Open(dev);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        const std::vector<ui::DialogRecord> boxes = ui::TestScript::Messages();
        if (kilobytes == 30000) {
            EXPECT_TRUE(testsupport::NoMessageShown());
        } else {
            ASSERT_EQ(boxes.size(), 1u) << testsupport::ScriptLog();
            EXPECT_EQ(boxes[0].text, warning);
            EXPECT_EQ(boxes[0].titleKind(), ui::TitleKind::Empty);
            EXPECT_EQ(boxes[0].icon, ui::vbExclamation);
        }
        EXPECT_EQ(TaskRows(Working()), RowsOf(tasks));
        // Closes the quotation so that the next size starts with none open; DoEvents lets the
        // closing finish before the count is read.
        Current()->MnuFileItem_Click(3);
        ui::DoEvents();
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    }
}

} // namespace
