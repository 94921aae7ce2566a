#include "tests/support/OpenQuotationFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"

#include <QLabel>
#include <algorithm>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

constexpr int Task = 1;
constexpr int Edition = 2;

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
    for (int k = 0; k + 1 < index.size(); k += 2) {
        const int n = index.mid(k, 2).toInt(nullptr, 16);
        if (n == 0)
            break;
        parts << QString::number(n);
    }
    return parts.join(QLatin1Char('.'));
}

const QString kNoLeaf = QStringLiteral("Zexora n'a trouvé aucune minute dans votre devis. Par sécurité, la "
                                       "réindexation va être stoppée !");

// The reindex of a quotation opened from built fixtures, read from its working copy and its bill.
class PosteReindexTest : public testsupport::OpenQuotationFixture {
protected:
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
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_FALSE(w->State().RunningRecall);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(w->SSPanel5->isVisibleTo(w));
        EXPECT_TRUE(w->Catalog()->isVisibleTo(w));
        EXPECT_TRUE(w->F1Book1(0)->isVisibleTo(w));
    }
    void Close(Poste* w) {
        w->State().NeedToSave = 0;
        w->MnuFileItem_Click(3);
        ui::DoEvents();
    }
};

struct LinesCase {
    const char* name;
    std::vector<QuotationTask> tasks;
    std::vector<QuotationLine> lines;
    QStringList expected;
};

TEST_F(PosteReindexTest, BuildUpLinesFollowTheTaskTable) {
    const QString wall = QStringLiteral("Maçonnerie de parpaings creux de 20 cm, hourdés au mortier");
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
        {"a quotation of the total alone prices the total",
         {T({1}, 0, "Lot")},
         {},
         {"1|0|Lot||0", "1|1|||0"}},
    };
    int n = 0;
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenWith(c.tasks, c.lines, QStringLiteral("Lines%1").arg(n++));
        ASSERT_NE(w, nullptr);
        w->State().ErrorWhileLoadingIt = true;
        w->State().NeedToSave = 0;
        ui::TestScript::ClearLog();
        w->ReindexCurrentFile(true);
        EXPECT_EQ(Lines(), c.expected);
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
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    }
}

TEST_F(PosteReindexTest, ATableWithoutAnyTaskKeepsEveryLine) {
    Poste* w = OpenWith({T({1}, 0, "Lot"), T({1, 1}, 1, "Mur")},
                        {L({1, 1}, 0, "Mur"), L({1, 5}, 0, "Perdu"), L({1, 5}, 1, "Perdu aussi")},
                        QStringLiteral("NoLeaf"));
    ASSERT_NE(w, nullptr);
    const QStringList before = Lines();
    // The first row of the screen order is a temporary one: no task is met before it.
    Execute(WorkingCopy(), QStringLiteral("UPDATE WordProc SET WPRIndex = 'FF' || substr(WPRIndex, 3) "
                                          "WHERE WPRPosOnScreen = 0"));
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    w->ReindexCurrentFile(true);
    const ui::DialogRecord* box = ui::TestScript::FindMessage(kNoLeaf);
    ASSERT_NE(box, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(box->icon, ui::vbCritical);
    EXPECT_EQ(box->titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(Lines().size(), before.size());
    ExpectWindowBack(w);
    Close(w);
}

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
    w->State().MinuteObjectDatabase->SetWriteFilter(refusing);
    w->State().ErrorWhileLoadingIt = true;
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    w->ReindexCurrentFile(true);
    const ui::DialogRecord* box = ui::TestScript::FindMessageStartingWith(QStringLiteral(
        "La réindexation des minutes a échoué : le devis est resté tel qu'il était.\r"
        "La réindexation vous sera proposée à la prochaine ouverture du devis.\r\rErreur N°: "));
    ASSERT_NE(box, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(box->icon, ui::vbCritical);
    EXPECT_FALSE(ui::TestScript::FindMessage(kNoLeaf));
    EXPECT_EQ(Lines(), before);
    EXPECT_TRUE(w->State().ErrorWhileLoadingIt);
    EXPECT_FALSE(w->MyWorkspace()->InTransaction());
    ExpectWindowBack(w);
    w->State().MinuteObjectDatabase->SetWriteFilter(db::WriteFilter{});
    Close(w);
}

} // namespace
