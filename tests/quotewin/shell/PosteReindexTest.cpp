/*
 * Runs the reindex of real quotation windows and checks what it leaves in the database, the bill
 * workbook, the task tree and the window. A test builds a quotation file, opens it through
 * OpenWith, puts the window or its working copy into the state under test, runs the reindex and
 * compares the result, then closes the window. Opening a file without a bill already reindexes it,
 * so whatever is read after OpenWith is the outcome of a first reindex and not the raw fixture.
 * Message answers are queued and the log cleared before the call, because the boxes come up inside
 * it. When a reindex stops, the build-up lines must stay and ErrorWhileLoadingIt must remain set.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/TaskTextForm.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/tree/PosteTree.h"

#include <QLabel>
#include <algorithm>
#include <functional>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

// Sheet numbers in the bill's workbook, which has two sheets once it is filled.
constexpr int Task = 1;
constexpr int Edition = 2;

// The position counts from 0 in screen order, with the total {1} first. Tests lean on it in two
// ways: it gives the tree node, as in NodeKey(1) for the task at position 1, and the row on the
// task sheet, which is the position plus 3. Tasks listed out of step with their positions would
// break both.
QuotationTask T(std::initializer_list<int> numbers, int position, const QString& label,
                std::optional<QString> thirdLines = std::nullopt) {
    QuotationTask t;
    t.index = TaskIndex(numbers);
    t.position = position;
    t.label = label;
    t.quantity = 1;
    t.thirdLines = std::move(thirdLines);
    return t;
}

QuotationLine L(std::initializer_list<int> task, int line, const QString& description) {
    QuotationLine l;
    l.task = TaskIndex(task);
    l.line = line;
    l.description = description;
    return l;
}

// "1.2.1" for the index of that task.
QString Dotted(const QString& index) {
    QStringList parts;
    // Each level of an index is two hexadecimal digits, and 00 ends it: "010A00" gives "1.10". A
    // pair that is not hexadecimal converts to 0 as well and ends the loop the same way.
    for (int k = 0; k + 1 < index.size(); k += 2) {
        const int n = index.mid(k, 2).toInt(nullptr, 16);
        if (n == 0)
            break;
        parts << QString::number(n);
    }
    return parts.join(QLatin1Char('.'));
}

// Shared by two tests: one expects this message, the other checks that a database failure is not
// reported with it.
const QString kNoLeaf = QStringLiteral("Zexora n'a trouvé aucune minute dans votre devis. Par sécurité, la "
                                       "réindexation va être stoppée !");

// The reindex of a quotation opened from built fixtures, read from its working copy and its bill.
class PosteReindexTest : public testsupport::OpenQuotationFixture {
protected:
    // Returns null when nothing opened, so callers assert on the result before using it. The check
    // on the count is an EXPECT because a fatal gtest assertion cannot be used in a function that
    // returns a value. It wants exactly one open quotation, so a test that loops over cases has to
    // close each window before the next call.
    Poste* OpenWith(const std::vector<QuotationTask>& tasks, const std::vector<QuotationLine>& lines,
                    const QString& name) {
        const QString dev = Folder + name + QStringLiteral(".DEV");
        QuotationContent content;
        content.tasks = tasks;
        content.lines = lines;
        testsupport::BuildQuotation(dev, content);
        Open(dev);
        EXPECT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        return OpenCount() ? Current() : nullptr;
    }
    // The reindex writes to this file of the current slot, so the tests read and alter it here
    // rather than in the .DEV file they built.
    static QString WorkingCopy() { return CurrentSlot().QuotationFilePaths; }
    // Every build-up line as "task|line|description|family|mark", in task and line order.
    static QStringList Lines() {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(WorkingCopy(), false, true);
        const db::RecordsetPtr r = d->OpenRecordset(
            QStringLiteral(
                "SELECT TaskIndex, LineNumber, Description, Familly, IndexForWholeMinute FROM Minute "
                "ORDER BY TaskIndex, LineNumber"),
            db::dbOpenSnapshot);
        QStringList out;
        // A header line of task 1.1 with an empty family and mark reads "1.1|0|Mur||0". The order
        // comes from the query, so lists can be compared whole.
        for (; !r->EOF_(); r->MoveNext())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(Dotted(r->Fields(0).asText()))
                       .arg(r->Fields(1).asInt())
                       .arg(r->Fields(2).asText(), r->Fields(3).asText())
                       .arg(r->Fields(4).asInt());
        r->Close();
        d->Close();
        return out;
    }
    static sheet::Workbook& Book(Poste* w) { return w->Bill().Book(); }
    // Nothing of the reindex is left locked or hidden.
    static void ExpectWindowBack(Poste* w) {
        // Holds after a completed reindex and after one that stopped, so both kinds of test end
        // with it. isVisibleTo(w) asks whether the control would show if the window did, which
        // makes the answer independent of the window being on screen.
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_FALSE(w->State().RunningRecall);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(w->SSPanel5->isVisibleTo(w));
        EXPECT_TRUE(w->Catalog()->isVisibleTo(w));
        EXPECT_TRUE(w->F1Book1(0)->isVisibleTo(w));
    }
    void Close(Poste* w) {
        // A reindex leaves NeedToSave set, so it is cleared first and the window closes with
        // nothing marked as unsaved. DoEvents then lets the pending events of the closing run,
        // before a caller counts the open quotations.
        w->State().NeedToSave = 0;
        w->MnuFileItem_Click(3);
        ui::DoEvents();
    }
};

// Tasks and lines go into the built file; expected is in the format of Lines().
struct LinesCase {
    const char* name;
    std::vector<QuotationTask> tasks;
    std::vector<QuotationLine> lines;
    QStringList expected;
};

// Each case checks two runs. The opening does the first one, and the lines are compared after it.
// The second is asked for explicitly and is checked for its flags, its silence and the RECALC!
// marks.
TEST_F(PosteReindexTest, BuildUpLinesFollowTheTaskTable) {
    const QString wall = QStringLiteral("Maçonnerie de parpaings creux de 20 cm, hourdés au mortier");
    // The lengths behind the expected headers: "Ancienne désignation" is 8 + 1 + 11 = 20
    // characters. After "Cloison 100 mm", 32 characters of text would end in the "m" of
    // "métallique", so the cut falls back to the 30 characters of "Plaques de plâtre sur
    // ossature". Where a header line existed before, its old description appears in the family
    // column, even when it equals the new one, hence "Mur|Mur".
    const std::vector<LinesCase> cases = {
        {"a leaf without lines gets its header line and an empty first line",
         {T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")},
         {},
         {"1.1|0|Mur||0", "1.1|1|||0"}},
        {"a task that gained sub-tasks loses its lines",
         {T({1}, 0, "Lot"), T({1, 1}, 1, "Mur"), T({1, 1, 1}, 2, "Enduit")},
         {L({1, 1}, 0, "Mur"), L({1, 1}, 1, "Parpaing"), L({1, 1}, 2, "Ciment")},
         {"1.1.1|0|Enduit||0", "1.1.1|1|||0"}},
        {"lines of a task no longer in the table go, a leaf keeps its own",
         {T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")},
         {L({1, 1}, 0, "Mur"), L({1, 1}, 1, "Parpaing"), L({1, 1}, 2, "Ciment"), L({1, 5}, 0, "Perdu"),
          L({1, 5}, 1, "Perdu aussi")},
         {"1.1|0|Mur|Mur|0", "1.1|1|Parpaing||0", "1.1|2|Ciment||0"}},
        {"the header's former description survives, cut to 20 characters, in its family",
         {T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")},
         {L({1, 1}, 0, "Ancienne désignation du poste"), L({1, 1}, 1, "Parpaing")},
         {"1.1|0|Mur|Ancienne désignation|0", "1.1|1|Parpaing||0"}},
        {"the header is the label and the start of the text, double quotes made apostrophes",
         {T({1}, 0, "Lot"), T({1, 1}, 1, "Mur \"A\"", wall)},
         {},
         {"1.1|0|Mur 'A' - Maçonnerie de parpaings creux de 20||0", "1.1|1|||0"}},
        {"a label of 14 characters leaves at most 32 for the text, cut before its last word",
         {T({1}, 0, "Lot"), T({1, 1}, 1, "Cloison 100 mm",
                              QStringLiteral("Plaques de plâtre sur ossature métallique galvanisée"))},
         {},
         {"1.1|0|Cloison 100 mm - Plaques de plâtre sur ossature||0", "1.1|1|||0"}},
        {"a quotation of the total alone gains a first task at its opening, which is priced",
         {T({1}, 0, "Lot")},
         {},
         {"1.1|0|Lot||0", "1.1|1|||0"}},
    };
    int n = 0;
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a file of its own: Lines0.DEV, Lines1.DEV and so on.
        Poste* w = OpenWith(c.tasks, c.lines, QStringLiteral("Lines%1").arg(n++));
        ASSERT_NE(w, nullptr);
        // A file without a bill is reindexed by its opening.
        EXPECT_EQ(Lines(), c.expected);
        // Both flags are set to the opposite of what a successful reindex leaves, so the checks
        // below cannot pass on values left by the opening.
        w->State().ErrorWhileLoadingIt = true;
        w->State().NeedToSave = 0;
        ui::TestScript::ClearLog();
        w->ReindexCurrentFile(true);
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        EXPECT_FALSE(w->State().ErrorWhileLoadingIt);
        EXPECT_NE(w->State().NeedToSave, 0);
        EXPECT_TRUE(w->GlobalPVIsWrong);
        EXPECT_TRUE(w->State().CalcReallyEverything);
        // Every build-up sheet is priced again when it opens.
        EXPECT_EQ(Rows(WorkingCopy(), QStringLiteral("Minute"), QStringLiteral("LineNumber = 0 AND Unit = ?"),
                       {QStringLiteral("RECALC!")}),
                  Rows(WorkingCopy(), QStringLiteral("Minute"), QStringLiteral("LineNumber = 0")));
        ExpectWindowBack(w);
        Close(w);
        // Fatal, since a window left open would make the next case's OpenWith fail its count and
        // confuse the current slot.
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    }
}

// With no task met, every line would look as if it belonged to no task, and a reindex that carried
// on would delete them all. It must stop with a message instead and leave the bill alone.
TEST_F(PosteReindexTest, ATableWithoutAnyTaskKeepsEveryLine) {
    Poste* w = OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")},
                        {L({1, 1}, 0, "Mur"), L({1, 5}, 0, "Perdu"), L({1, 5}, 1, "Perdu aussi")},
                        QStringLiteral("NoLeaf"));
    ASSERT_NE(w, nullptr);
    // Read after the opening has reindexed the file, so the lines of 1.5, absent from the table,
    // are already gone from this list.
    const QStringList before = Lines();
    // A drawing of the user's: the bill is not refilled, so it is there once, as before.
    sheet::DrawingObject logo;
    logo.type = sheet::ObjectType::Picture;
    Book(w).Objects().AddObject(logo, Edition);
    const int drawings = Book(w).Objects().ObjectCount(Edition);
    // The first row of the screen order is a temporary one: no task is met before it.
    Execute(WorkingCopy(), QStringLiteral("UPDATE WordProc SET WPRIndex = 'FF' || substr(WPRIndex, 3) "
                                          "WHERE WPRPosOnScreen = 0"));
    w->State().ErrorWhileLoadingIt = true;
    ui::TestScript::ClearLog();
    // The box is answered from this queue while ReindexCurrentFile is still running, so the answer
    // has to be there before the call.
    ui::TestScript::Answer(ui::vbOK);
    w->ReindexCurrentFile(true);
    EXPECT_TRUE(w->State().ErrorWhileLoadingIt);
    const ui::DialogRecord* box = ui::TestScript::FindMessage(kNoLeaf);
    ASSERT_NE(box, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(box->icon, ui::vbCritical);
    EXPECT_EQ(box->titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(Lines().size(), before.size());
    EXPECT_EQ(Book(w).Objects().ObjectCount(Edition), drawings);
    ExpectWindowBack(w);
    Close(w);
}

// The refusal comes in the middle of the work, after some lines have been written. Equal lists
// before and after, together with no transaction left open, show that the whole run was undone and
// not just the refused write.
TEST_F(PosteReindexTest, ADatabaseFailureLeavesEveryLineAsItWas) {
    Poste* w =
        OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur"), T({1, 2}, 2, "Dalle")},
                 {L({1, 1}, 0, "Ancienne désignation"), L({1, 5}, 0, "Perdu")}, QStringLiteral("Refused"));
    ASSERT_NE(w, nullptr);
    const QStringList before = Lines();
    // The header of the first task cannot be written: the lines marked and inserted before it
    // go back too.
    db::WriteFilter refusing;
    refusing.table = QStringLiteral("Minute");
    refusing.protectedFields = {QStringLiteral("Familly")};
    // The filter sits on the window's own database object. It is set after the opening, whose
    // reindex needs to write the same field.
    w->State().MinuteObjectDatabase->SetWriteFilter(refusing);
    w->State().ErrorWhileLoadingIt = true;
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    w->ReindexCurrentFile(true);
    // Matched by its beginning, because the error number follows the fixed text.
    const ui::DialogRecord* box = ui::TestScript::FindMessageStartingWith(QStringLiteral(
        "La réindexation des minutes a échoué : le devis est resté tel qu'il était.\r"
        "La réindexation vous sera proposée à la prochaine ouverture du devis.\r\rErreur N°: "));
    ASSERT_NE(box, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(box->icon, ui::vbCritical);
    EXPECT_FALSE(ui::TestScript::FindMessage(kNoLeaf));
    EXPECT_EQ(Lines(), before);
    // The flag staying set goes with the message, which promises that the reindex will be offered
    // again at the next opening.
    EXPECT_TRUE(w->State().ErrorWhileLoadingIt);
    EXPECT_FALSE(w->MyWorkspace()->InTransaction());
    ExpectWindowBack(w);
    // An empty filter lifts the refusal before the window closes.
    w->State().MinuteObjectDatabase->SetWriteFilter(db::WriteFilter{});
    Close(w);
}

// The task member is the label expected between the brackets of the message, in UTF-8.
struct TreeCase {
    const char* name;
    // The tree on screen put out of step with the table, as a reorganisation not yet written
    // leaves it.
    std::function<void(ui::TreeView&)> change;
    const char* task;
};

// Leaves and branches are treated differently: a leaf keeps its lines and a branch loses them. If
// the tree and the table disagree on which a task is, lines could be deleted by mistake, so the
// reindex has to stop first and name the task.
TEST_F(PosteReindexTest, ATreeOutOfStepWithTheTableStopsBeforeAnyLineIsDeleted) {
    // Position 1 is "Mur", a leaf that gains a child under the unused key 99A. Position 3 is
    // "Chape", the single child of "Dalle", so removing it makes "Dalle" look like a leaf. The
    // message names the task whose nature differs, not the node added or removed.
    const std::vector<TreeCase> cases = {
        {"a leaf of the table shown with a sub-task",
         [](ui::TreeView& tree) {
             tree.Add(PosteTree::NodeKey(1), ui::tvwChild, QStringLiteral("99A"), "Enduit");
         },
         "Mur"},
        {"a branch of the table shown without its sub-task",
         [](ui::TreeView& tree) { tree.Remove(PosteTree::NodeKey(3)); }, "Dalle"},
    };
    int n = 0;
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w =
            OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur"), T({1, 2}, 2, "Dalle"), T({1, 2, 1}, 3, "Chape")},
                     {L({1, 1}, 0, "Mur"), L({1, 1}, 1, "Parpaing"), L({1, 1}, 2, "Ciment"),
                      L({1, 2, 1}, 0, "Chape"), L({1, 2, 1}, 1, "Sable")},
                     QStringLiteral("Tree%1").arg(n++));
        ASSERT_NE(w, nullptr);
        const QStringList before = Lines();
        // Only the control changes; the table in the working copy stays as it was.
        c.change(*w->Tree().CatalogTree);
        w->State().ErrorWhileLoadingIt = true;
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        w->ReindexCurrentFile(true);
        const ui::DialogRecord* box = ui::TestScript::FindMessage(
            QStringLiteral(
                "L'arborescence des postes à l'écran ne correspond plus à la table des postes du devis "
                "(poste [ %1 ]).\rPar sécurité, la réindexation est stoppée : aucune minute n'a été "
                "supprimée.\rFermez puis rouvrez le devis avant de le réindexer.")
                .arg(QString::fromUtf8(c.task)));
        ASSERT_NE(box, nullptr) << testsupport::ScriptLog();
        EXPECT_EQ(box->icon, ui::vbCritical);
        EXPECT_EQ(box->titleKind(), ui::TitleKind::Empty);
        // One box and no more: the run ends at the first mismatch, without a second message about
        // missing lines or a failure.
        EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(Lines(), before);
        // Still to be reindexed, once the tree shows the table again.
        EXPECT_TRUE(w->State().ErrorWhileLoadingIt);
        EXPECT_FALSE(w->MyWorkspace()->InTransaction());
        ExpectWindowBack(w);
        Close(w);
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    }
}

// fromOrder is the argument of ReindexCurrentFile: true for a reindex that is asked for, false for
// the one made at loading. zoom is set before the run and zoomAfter expected after it.
struct LayoutCase {
    const char* name;
    bool fromOrder;
    int zoom;
    bool userLayoutKept;
    int zoomAfter;
    // Row heights set by hand: kept, or fitted to the designations again.
    bool rowManual = true;
};

// Changes are made to cells, formats, columns, rows, page setup, view and drawings, then a task is
// added and the bill refilled. Some survive in every case, while others survive only when
// userLayoutKept is true.
TEST_F(PosteReindexTest, TheUsersLayoutOfTheBillSurvivesTheRefill) {
    const std::vector<LayoutCase> cases = {
        {"asked for, a zoom below 50 comes back as 100", true, 40, true, 100},
        {"asked for, a zoom of 120 stays", true, 120, true, 120},
        {"at loading only the display, the page and the row heights stay", false, 120, false, 100},
        {"row heights not set by hand are fitted again", true, 100, true, 100, false},
    };
    int n = 0;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur"), T({1, 2}, 2, "Dalle")}, {},
                            QStringLiteral("Layout%1").arg(n++));
        ASSERT_NE(w, nullptr);
        sheet::Workbook& book = Book(w);
        // Set before the refill on the next line so that the bill is laid out with free lines
        // under its total. One of them takes the payment conditions written at total + 1.
        w->FreeBottomLines = 3;
        w->Bill().ReindexCurrentFile(-1);
        w->Bill().SetRowManual = c.rowManual;
        // Read before the column is widened: this is the width expected back when the user's
        // layout is not kept.
        const int templateWidth = book.Layout().ColWidth(3, Edition);
        // Counted before the run and compared after it, so a sheet left behind in the buffer shows
        // up.
        const int bufferSheets = main_->F1BookBuffer[0]->NumSheets();
        // Row 4 is a task row, and columns 30 and 31 lie outside the headed columns 1 to 9. A text
        // and a formula are both written, as each is read back by a call of its own.
        book.SetTextSRC(Edition, 4, 30, QStringLiteral("note"));
        book.SetFormulaSRC(Edition, 4, 31, QStringLiteral("1+2"));
        book.Formats().FormatRange(Task, sheet::Range{4, 1, 4, 1}, [&](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = book.Formats().MakeColor(0x00FF00);
        });
        book.Layout().SetColWidth(3, 3, templateWidth + 3000, Edition);
        book.Layout().SetColHidden(28, 28, true, Edition);
        book.Display().SetZoom(c.zoom, Edition);
        sheet::DrawingObject logo;
        logo.type = sheet::ObjectType::Picture;
        logo.name = QStringLiteral("Logo");
        logo.row1 = 8;
        logo.col1 = 29;
        logo.row2 = 12;
        logo.col2 = 31;
        logo.picture = QByteArray("PNG");
        book.Objects().AddObject(logo, Edition);
        // Cell (1, 13) of the Edition sheet holds the row number of the total. It is read again
        // after the reindex, because the added task moves that row.
        const int total = int(book.NumberSRC(Edition, 1, 13));
        book.SetTextSRC(Edition, total + 1, 2, QStringLiteral("Conditions de paiement"));
        book.Display().SetGridLines(false, Edition);
        sheet::PageSetup page = book.Print().Page(Edition);
        page.header = QStringLiteral("Devis &P");
        page.landscape = true;
        book.Print().SetPageSetup(page, Edition);
        // Whether this height is still 600 afterwards depends on rowManual alone, not on who asked
        // for the reindex.
        book.Layout().SetRowHeight(5, 5, 600, Edition);
        // A task more: the total and the free lines under it move down.
        QuotationContent more;
        more.tasks = {T({1, 3}, 3, "Toit")};
        testsupport::AddToQuotation(WorkingCopy(), more);

        w->ReindexCurrentFile(c.fromOrder);
        const bool kept = c.userLayoutKept;
        EXPECT_EQ(book.TextSRC(Edition, 4, 30), kept ? QStringLiteral("note") : QString());
        EXPECT_EQ(book.FormulaSRC(Edition, 4, 31), kept ? QStringLiteral("1+2") : QString());
        // The fill was put on column 1 alone but is read at column 4: the refill is expected to
        // carry it along the row.
        EXPECT_EQ(book.Formats().PatternSRC(Task, 4, 4).pattern, kept ? 1 : 0);
        if (kept) {
            EXPECT_EQ(book.Formats().Resolve(book.Formats().PatternSRC(Task, 4, 1).foreground), 0x00FF00);
        }
        EXPECT_EQ(book.Layout().ColWidth(3, Edition), kept ? templateWidth + 3000 : templateWidth);
        EXPECT_EQ(book.Layout().ColHidden(28, Edition), kept);
        // The zoom is not simply kept or dropped with the rest: 40 comes back as 100 although the
        // layout is kept, and 120 becomes 100 at loading.
        EXPECT_EQ(book.Display().View(Edition).zoom, c.zoomAfter);
        std::vector<sheet::DrawingObject> drawings;
        // Walks the objects until the next id is 0. Objects with ids up to 6 are left out, so only
        // the user's drawing is counted.
        for (int id = book.Objects().FirstObjectId(Edition); id != 0;
             id = book.Objects().NextObjectId(id, Edition))
            if (id > 6)
                drawings.push_back(book.Objects().Object(id, Edition));
        ASSERT_EQ(drawings.size(), kept ? 1u : 0u);
        if (kept) {
            // The drawing comes back renamed, with its anchor cells and picture bytes unchanged.
            EXPECT_EQ(drawings[0].name, QStringLiteral("0001"));
            EXPECT_EQ((std::array{drawings[0].row1, drawings[0].col1, drawings[0].row2, drawings[0].col2}),
                      (std::array{8, 29, 12, 31}));
            EXPECT_EQ(drawings[0].picture, QByteArray("PNG"));
            EXPECT_EQ(drawings[0].fillColor, 0xFFFFFF);
        }
        const int newTotal = int(book.NumberSRC(Edition, 1, 13));
        // One more task moves the total down by two rows, and the text below it must follow to
        // stay directly under the total.
        EXPECT_EQ(newTotal, total + 2);
        EXPECT_EQ(book.TextSRC(Edition, newTotal + 1, 2),
                  kept ? QStringLiteral("Conditions de paiement") : QString());
        // Grid lines, header and orientation are checked without a condition, as they stay at
        // loading too.
        EXPECT_FALSE(book.Display().View(Edition).gridLines);
        EXPECT_EQ(book.Print().Page(Edition).header, QStringLiteral("Devis &P"));
        EXPECT_TRUE(book.Print().Page(Edition).landscape);
        EXPECT_EQ(book.Layout().RowHeight(5, Edition) == 600, c.rowManual);
        for (int col : {10, 17, 26})
            EXPECT_TRUE(book.Layout().ColHidden(col, Edition)) << col;
        // Task 1.3 is at position 3, so its row is 3 + 3 = 6, and column 10 holds its index.
        EXPECT_EQ(book.TextSRC(Task, 6, 10), TaskIndex({1, 3}));
        // The buffer keeps nothing of the bill.
        EXPECT_EQ(main_->F1BookBuffer[0]->NumSheets(), bufferSheets);
        ExpectWindowBack(w);
        Close(w);
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    }
}

// row1 and row2 are the two heading rows, columns 1 to 9. An empty string means the cell must be
// empty, so a caption left over from another mode is caught.
struct HeadingsCase {
    const char* name;
    int16_t envirWord;
    int16_t printWord;
    QStringList row1;
    QStringList row2;
};

// 0x800 in EnvirWord changes the cost heading and turns "Incidence / % PV" into "Coefficient /
// Marché". Adding 0x200 in EHPrintWord brings "Déboursé" back but leaves the coefficient column as
// it is.
TEST_F(PosteReindexTest, HeadingsFollowThePricingMode) {
    const std::vector<HeadingsCase> cases = {
        {"plain pricing",
         0,
         0,
         {"Repère", "Libellé", "Unité", "Quantité", "Déboursé", "", "Incidence", "Prix de vente", ""},
         {"du poste", "", "", "", "Unitaire", "Total", "% PV", "Unitaire", "Total"}},
        {"market coefficients",
         0x800,
         0,
         {"Repère", "Libellé", "Unité", "Quantité", "PV avant coeff marché", "", "Coefficient",
          "Prix de vente", ""},
         {"du poste", "", "", "", "Unitaire", "Total", "Marché", "Unitaire", "Total"}},
        {"market coefficients printed on costs",
         0x800,
         0x200,
         {"Repère", "Libellé", "Unité", "Quantité", "Déboursé", "", "Coefficient", "Prix de vente", ""},
         {"du poste", "", "", "", "Unitaire", "Total", "Marché", "Unitaire", "Total"}},
    };
    Poste* w = OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")}, {}, QStringLiteral("Headings"));
    ASSERT_NE(w, nullptr);
    // The cases share one window, so each reindex also has to overwrite the headings of the mode
    // before it.
    for (const HeadingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->EnvirWord = c.envirWord;
        w->EHPrintWord = c.printWord;
        w->ReindexCurrentFile(true);
        for (int s : {Task, Edition}) {
            QStringList row1, row2;
            for (int col = 1; col <= 9; ++col) {
                row1 << Book(w).TextSRC(s, 1, col);
                row2 << Book(w).TextSRC(s, 2, col);
            }
            EXPECT_EQ(row1, c.row1) << "sheet " << s;
            EXPECT_EQ(row2, c.row2) << "sheet " << s;
        }
    }
    Close(w);
}

TEST_F(PosteReindexTest, AMemoCompactedByTheRefillOffersToOptimise) {
    Poste* w = OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")}, {}, QStringLiteral("Memo"));
    ASSERT_NE(w, nullptr);
    // A block of one row followed by blank blocks, past the length that calls for a compaction.
    Execute(WorkingCopy(), QStringLiteral("UPDATE WordProc SET WPRDataMemo = ? WHERE WPRIndex = ?"),
            {TaskTextForm::ToStored(TaskTextForm::DefaultMemo()).leftJustified(20000, QLatin1Char(' ')),
             TaskIndex({1, 1})});
    ui::TestScript::ClearLog();
    // Declining keeps this window and its quotation in use for the second reindex below.
    ui::TestScript::Answer(ui::vbNo);
    w->ReindexCurrentFile(true);
    const ui::DialogRecord* box = ui::TestScript::FindMessage(QStringLiteral(
        "L'indexation a considérablement réduit la taille du devis. Pour bénéficier d'une vitesse "
        "accrue, il est souhaitable d'effectuer une optimisation.\r\rSouhaitez-vous optimiser le "
        "devis dès maintenant !"));
    ASSERT_NE(box, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(box->buttons, ui::vbYesNo);
    EXPECT_EQ(box->icon, ui::vbQuestion);
    EXPECT_EQ(box->title, QStringLiteral("Optimiser ?"));
    EXPECT_FALSE(ForMainOnly::ReindexInProgress);
    // The memo is compacted: a second reindex has nothing to offer.
    ui::TestScript::ClearLog();
    w->ReindexCurrentFile(true);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    ExpectWindowBack(w);
    Close(w);
}

// view, fromLoad and expandFirst set up the call of CheckNeedsReindex. The two folded lists name
// branch nodes by key.
struct FoldCase {
    const char* name;
    QString view;
    bool fromLoad;
    bool expandFirst;
    // Task-sheet rows hidden, and nodes folded by hand before the check.
    std::vector<int> hiddenRows;
    QStringList foldedBefore;
    QStringList foldedAfter;
};

// A node's row is its number plus 3. Hiding rows 5 and 6 hides 2A and 3A, which folds 1A. Hiding
// row 9 hides 6A and folds 5A, whose own row 8 still shows. With row 8 hidden too, the folding
// goes on upwards in row order to 1A on row 4, which shows, although 1A is not a parent of 5A.
TEST_F(PosteReindexTest, TheTreeFoldsOverTheHiddenRowsOfTheTaskSheet) {
    // 0A the total, 1A a branch of 2A and 3A, 4A a task; 5A a branch of 6A.
    const std::vector<FoldCase> cases = {
        {"hidden leaves fold their branch", "A", true, false, {5, 6}, {}, {"1A"}},
        {"a hidden row folds every branch above it up to a branch that shows",
         "A",
         true,
         false,
         {8, 9},
         {},
         {"1A", "5A"}},
        {"nothing hidden leaves a folded branch folded", "A", true, false, {}, {"1A"}, {"1A"}},
        {"expanding first opens what nothing hides", "A", true, true, {}, {"1A", "0A"}, {}},
        {"expanding first, then folding over the hidden rows", "A", true, true, {9}, {"1A"}, {"5A"}},
        {"outside the task view the check waits for it", "B", false, true, {5, 6}, {"0A"}, {"0A"}},
        {"at loading the check runs in any view", "B", true, false, {5, 6}, {}, {"1A"}},
    };
    Poste* w =
        OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Murs"), T({1, 1, 1}, 2, "Mur A"), T({1, 1, 2}, 3, "Mur B"),
                  T({1, 2}, 4, "Dalle"), T({1, 3}, 5, "Toiture"), T({1, 3, 1}, 6, "Tuiles")},
                 {}, QStringLiteral("Fold"));
    ASSERT_NE(w, nullptr);
    ui::TreeView& tree = *w->Tree().CatalogTree;
    sheet::Workbook& book = Book(w);
    const QStringList branches = {"0A", "1A", "5A"};
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Brackets the folding done by the test itself and is lowered before the check, which must
        // leave it lowered as well.
        w->State().SyncingTreeExpansion = true;
        for (const QString& key : branches)
            tree.SetExpanded(key, !c.foldedBefore.contains(key));
        w->State().SyncingTreeExpansion = false;
        // The window is shared by the cases, so the rows hidden by the previous one are shown
        // again first.
        book.Layout().SetRowHidden(3, 9, false, Task);
        for (int row : c.hiddenRows)
            book.Layout().SetRowHidden(row, row, true, Task);
        w->TheWhereAmIStringValue = c.view;
        w->Tree().CheckNeedsReindex(c.fromLoad, c.expandFirst);
        // Collected in the order of branches, so foldedAfter has to list its keys in that order:
        // 0A, 1A, 5A.
        QStringList folded;
        for (const QString& key : branches)
            if (!tree.Expanded(key))
                folded << key;
        EXPECT_EQ(folded, c.foldedAfter);
        EXPECT_FALSE(w->State().SyncingTreeExpansion);
        EXPECT_TRUE(tree.isVisibleTo(w));
    }
    w->TheWhereAmIStringValue = QStringLiteral("A");
    Close(w);
}

// With one sheet left there is no Edition sheet to refill. The reindex must bring it back and fill
// both sheets, without a message.
TEST_F(PosteReindexTest, ABillThatLostASheetIsFilledAgainAllTheSame) {
    Poste* w =
        OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")}, {L({1, 1}, 0, "Mur")}, QStringLiteral("Damaged"));
    ASSERT_NE(w, nullptr);
    Book(w).SetNumSheets(1);
    ui::TestScript::ClearLog();
    w->ReindexCurrentFile(true);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    ASSERT_EQ(Book(w).NumSheets(), 2);
    EXPECT_EQ(Book(w).TextSRC(Task, 4, 10), TaskIndex({1, 1}));
    EXPECT_EQ(Book(w).TextSRC(Edition, 1, 1), QStringLiteral("Repère"));
    ExpectWindowBack(w);
    Close(w);
}

// A reindex not asked for (false) keeps the view. One that is asked for goes to view A from M and
// E but stays in B.
TEST_F(PosteReindexTest, AReindexAskedForLeavesTheBuildUpAndEnvironmentViews) {
    Poste* w = OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")}, {}, QStringLiteral("Views"));
    ASSERT_NE(w, nullptr);
    for (const char* view : {"M", "E", "B"}) {
        SCOPED_TRACE(view);
        w->TheWhereAmIStringValue = QString::fromLatin1(view);
        w->ReindexCurrentFile(false);
        EXPECT_EQ(w->TheWhereAmIStringValue, QString::fromLatin1(view));
        // The build-up sheet of the view is closed before its lines are reindexed.
        QString task = TaskIndex({1, 1});
        w->BuildUp().OpenQuotation(task, false);
        w->ReindexCurrentFile(true);
        // The conversion to std::string makes this a comparison of text; two const char pointers
        // would be compared by address.
        EXPECT_EQ(w->TheWhereAmIStringValue, QString::fromLatin1(view == std::string("B") ? "B" : "A"));
        EXPECT_TRUE(w->State().TaskCurrentlyOpen.isEmpty());
    }
    w->TheWhereAmIStringValue = QStringLiteral("A");
    Close(w);
}

} // namespace
