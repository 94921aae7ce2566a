// The selling prices of a group base forced into the build-up lines of a contract priced at the
// bill ("Marchés au bordereau"): the lines each command treats, the questions of the walk, the
// coefficient, the base, the broken sheets, the settings and the undo point.
#include "tests/quotewin/tree/TreeFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix_Settings.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/tree/BPUControl.h"
#include "tests/support/BaseChooser.h"
#include "tests/support/GroupBaseBuilder.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <sqlite3.h>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::TaskIndex;
using ui::TestScript;

// Drives the price-forcing dialog against a real quotation window and reads the forced prices back
// from the quotation's database. The fixture builds two small group bases in a scratch folder and
// points the global path and dialog settings at them, and OpenPrices loads a quotation whose lines
// each stand for one situation. Each test then queues a script that plays the user, opens the
// dialog by menu or toolbar, presses its buttons and closes it with button 2. Answers must be
// queued before the press that raises the message. Buttons 0 and 1 assign and remove the prices,
// and Forced reads the result line by line.
const QString Base = QStringLiteral("03 - Prix.GRP");
const QString Other = QStringLiteral("03 - Autre.GRP");
const QString Articles = QStringLiteral("01 - Articles.ZXB");
// A and B are the two leaf tasks of the first chapter, at positions 2 and 3. C is the second
// chapter at position 4, which has a sub-task of its own.
const QString A = TaskIndex({1, 1, 1});
const QString B = TaskIndex({1, 1, 2});
const QString C = TaskIndex({1, 2});
const QString Continue = QStringLiteral("\r\rSouhaitez vous continuer ?");

class GroupBasePricesTest : public testsupport::TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        // These are process-wide globals that the fixture overwrites, so they are saved here and
        // put back in TearDown; otherwise the scratch folder and the coefficient would leak into
        // later tests.
        savedPaths_ = DataPaths;
        savedNumber_ = CurrentPathNumber;
        savedName_ = BPUGroupBaseName;
        savedCoefficient_ = BPUCoefficient;
        const QString folder = QStringLiteral("C:\\BASES3");
        // A folder left by an earlier run is removed first, so that each test starts with only the
        // bases made below. A stray file would matter to the cases that expect a base to be
        // missing.
        if (fs::FolderExists(folder))
            QDir(fs::ToNative(folder)).removeRecursively();
        fs::MkDir(folder);
        // The "03" at the head of the base names is the index into DataPaths, so "03 - Prix.GRP"
        // is found as Prix.GRP in this folder.
        DataPaths[3] = folder + QLatin1Char('\\');
        CurrentPathNumber = 3;
        // With the coefficient 2 set below, R1 gives 100 x 2 = 200 and R3 gives 55.555 x 2 =
        // 111.11. R2 has a price of zero, which the walk asks about instead of writing.
        testsupport::AddGroups(testsupport::MakeGroupBase(DataPaths[3], QStringLiteral("Prix.GRP")),
                               {{QStringLiteral("Baignoire"), QStringLiteral("R1"), 1001, QStringLiteral("U"), 100.0},
                                {QStringLiteral("Gratuit"), QStringLiteral("R2"), 1002, QStringLiteral("U"), 0.0},
                                {QStringLiteral("Douche"), QStringLiteral("R3"), 1003, QStringLiteral("U"), 55.555}});
        // This base holds the same reference R1 at another price. A line priced from the wrong
        // base would show 900 x 2 = 1800 instead of keeping its own value.
        testsupport::AddGroups(testsupport::MakeGroupBase(DataPaths[3], QStringLiteral("Autre.GRP")),
                               {{QStringLiteral("Baignoire"), QStringLiteral("R1"), 1001, QStringLiteral("U"), 900.0}});
        BPUGroupBaseName = Base;
        BPUCoefficient = QStringLiteral("2");
    }
    void TearDown() override {
        DataPaths = savedPaths_;
        CurrentPathNumber = savedNumber_;
        BPUGroupBaseName = savedName_;
        BPUCoefficient = savedCoefficient_;
        TreeFixture::TearDown();
    }

    // Builds one build-up line. The mark goes in the third character of FreeField, after two
    // blanks: F on a group line, G on a line of its content. An empty mark leaves just the blanks,
    // as on a line the user typed or a group not grouped for printing.
    static QuotationLine Line(const QString& task, int n, const QString& source, const QString& reference,
                              const QString& mark, double quantity, double forced) {
        QuotationLine l;
        l.task = task;
        l.line = n;
        l.description = QStringLiteral("Ligne %1").arg(n);
        l.quantity = quantity;
        l.reference = reference;
        l.fields = {{QStringLiteral("DatabaseSource"), source},
                    {QStringLiteral("FreeField"), QStringLiteral("  ") + mark},
                    {QStringLiteral("FreeDouble2"), forced}};
        return l;
    }
    // A total over two chapters: the first with two tasks, the second a task with a sub-task and
    // build-up lines of its own. `questions` gives the second task the lines the walk asks about.
    Poste* OpenPrices(bool questions = false) {
        // The second number of each task is its screen position, which the walk's messages turn
        // into a path. The sixth task makes C a parent.
        std::vector<testsupport::QuotationTask> tasks = {
            Task({1}, 0, QStringLiteral("Total")),  Task({1, 1}, 1, QStringLiteral("1")),
            Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 1, 2}, 3, QStringLiteral("1.2")),
            Task({1, 2}, 4, QStringLiteral("2")),   Task({1, 2, 1}, 5, QStringLiteral("2.1")),
        };
        std::vector<QuotationLine> lines;
        for (const QString& t : {A, B, TaskIndex({1, 2, 1})}) {
            QuotationLine header;
            header.task = t;
            header.line = 0;
            lines.push_back(header);
        }
        lines.push_back(Line(A, 1, Base, QStringLiteral("R1"), QStringLiteral("F"), 1, 0));
        lines.push_back(Line(A, 2, Articles, QStringLiteral("V1"), QStringLiteral("G"), 2, 0));
        lines.push_back(Line(A, 3, Articles, QStringLiteral("V2"), QStringLiteral("G"), 0, 7));
        lines.push_back(Line(A, 4, Other, QStringLiteral("R1"), QStringLiteral("F"), 1, 9));
        lines.push_back(Line(A, 5, Articles, QStringLiteral("V3"), QStringLiteral("G"), 1, 5));
        // The source differs from the base name in case and outer blanks, and the reference has a
        // trailing blank. The line must still match and get R3's price.
        lines.push_back(Line(A, 6, QStringLiteral(" 03 - prix.grp "), QStringLiteral("R3 "), QStringLiteral("F"), 1, 0));
        lines.push_back(Line(A, 7, Articles, QStringLiteral("V4"), QString(), 1, 12));
        if (questions) {
            lines.push_back(Line(B, 1, Base, QStringLiteral("  "), QStringLiteral("F"), 1, 0));
            lines.push_back(Line(B, 2, Base, QStringLiteral("R1"), QString(), 1, 0));
            lines.push_back(Line(B, 3, Base, QStringLiteral("R9"), QStringLiteral("F"), 1, 0));
            lines.push_back(Line(B, 4, Base, QStringLiteral("R2"), QStringLiteral("F"), 1, 0));
            lines.push_back(Line(B, 5, Base, QStringLiteral("R3"), QStringLiteral("F"), 1, 0));
        } else {
            lines.push_back(Line(B, 1, Base, QStringLiteral("R3"), QStringLiteral("F"), 1, 0));
        }
        Poste* w = Shown(OpenTasks(tasks, QStringLiteral("Bordereau"), lines));
        // A task with sub-tasks keeps no sheet of its own once loaded: its line comes afterwards.
        if (w)
            w->State().MinuteObjectDatabase->Execute(
                QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, DatabaseSource, Reference, FreeField, "
                               "Quantity, FreeDouble2) VALUES (?, 1, ?, 'R1', '  F', 1, 0)"),
                {C, Base});
        return w;
    }
    // Returns the forced price stored for one line, or -999 when the line does not exist, so that
    // a missing row cannot pass for an expected 0 or -1.
    double Forced(Poste* w, const QString& task, int line) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT FreeDouble2 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), db::dbOpenSnapshot,
            {task, line});
        const double v = r->EOF_() ? -999 : r->Fields(0).Value().toDouble();
        r->Close();
        return v;
    }
    // Clears the forced prices of task B alone, so that a price found there after a run was
    // written by that run.
    static void Reset(Poste* w) {
        w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0 WHERE TaskIndex = ?"),
                                                 {B});
    }
    // The dialog as the tool shows it, `act` playing the user.
    void ShowDialog(Poste* w, const std::function<void(BPUControl&)>& act) {
        // The script is registered before the menu call because it has to be waiting when the
        // dialog opens. Each script ends with Command1_Click(2), which closes the dialog and lets
        // the test go on.
        TestScript::AnswerFormAs<BPUControl>(act);
        w->Menus().MnuToolsItem_Click(3);
    }
    QString Warning() const {
        return QStringLiteral("La colonne PV forcé n'est pas affichée dans les minutes. Vous allez devoir "
                              "l'afficher pour voir les prix forcés !");
    }
    // The messages of a command, the warning of a hidden forced-price column left out.
    QStringList MessagesBut(const QStringList& texts) const {
        // The warning depends on whether the forced-price column is shown in the build-up view,
        // not on the command under test. Dropping it lets the tests compare exact message lists
        // whatever the column layout.
        QStringList kept;
        for (const QString& t : texts)
            if (t != Warning())
                kept << t;
        return kept;
    }
    static QString Path(int position) { return ForMainOnly::GetTaskPathText(int16_t(position)); }

    std::array<QString, 11> savedPaths_;
    int16_t savedNumber_ = 1;
    QString savedName_, savedCoefficient_;
};

// One line of the quotation with the forced price expected after the assignment and then after the
// removal. Equal values mean that neither command may touch the line.
struct LineCase {
    const char* kind;
    QString task;
    int line;
    double assigned;
    double removed;
};

// Assign, then remove, over the kinds of lines a quotation holds; the dialog stays open after
// each; every sheet is marked for recalculation and the selling prices out of date.
TEST_F(GroupBasePricesTest, AssignAndRemoveTreatTheLinesOfTheBaseAndTheirGroups) {
    Poste* w = OpenPrices();
    ASSERT_NE(w, nullptr);
    const std::vector<LineCase> cases = {
        {"a group of the base", A, 1, 200, 0},
        {"its content with a quantity", A, 2, -1, 0},
        {"its content without quantity keeps its price", A, 3, 7, 0},
        {"a group of another base", A, 4, 9, 9},
        {"content after another base's group", A, 5, 5, 5},
        {"the base named in other letters and blanks", A, 6, 111.11, 0},
        {"a line typed by the user", A, 7, 12, 12},
        {"another task's group", B, 1, 111.11, 0},
        {"a task with sub-tasks", C, 1, 0, 0},
    };
    // Cleared first, so that finding it true at the end proves that the commands set it.
    w->GlobalPVIsWrong = false;
    ShowDialog(w, [&](BPUControl& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Contrôle des marchés au bordereau"));
        EXPECT_EQ(d.Label1->text(), Base);
        EXPECT_EQ(d.Text2->Text(), QStringLiteral("2"));
        EXPECT_FALSE(d.SSFrame3->isVisible());
        TestScript::ClearLog();
        d.Command1_Click(0);
        EXPECT_EQ(MessagesBut(TestScript::MessageTexts()), QStringList()) << testsupport::ScriptLog();
        // The command rewrites the coefficient with four decimals, so the typed 2 comes back as
        // 2.0000 with the local separator.
        EXPECT_EQ(d.Text2->Text(), QStringLiteral("2") + DecimalSeparator + QStringLiteral("0000"));
        for (const LineCase& c : cases)
            EXPECT_DOUBLE_EQ(Forced(w, c.task, c.line), c.assigned) << c.kind;
        EXPECT_EQ(d.Label6->text(), QStringLiteral("00003"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.Command1[0]->isVisible());
        EXPECT_TRUE(d.Command1[1]->isVisible());
        EXPECT_FALSE(d.SSFrame3->isVisible());

        // The removal says first how many forced prices go.
        TestScript::ClearLog();
        TestScript::Answer(ui::vbYes);
        d.Command1_Click(1);
        const QStringList texts = MessagesBut(TestScript::MessageTexts());
        ASSERT_FALSE(texts.isEmpty()) << testsupport::ScriptLog();
        // The five are the lines under this base that hold a non-zero forced price: 200, -1, 7 and
        // 111.11 in task A, and 111.11 in task B. The 7 was never assigned by the tool but goes
        // too, because its line belongs to a group of the base. The lines at 9, 5 and 12 are not
        // counted.
        EXPECT_EQ(texts[0], QStringLiteral("Le prix de vente forcé de 5 ligne(s) des minutes provenant de la base ") +
                                Base + QStringLiteral(" va être supprimé.") + Continue);
        for (const LineCase& c : cases)
            EXPECT_DOUBLE_EQ(Forced(w, c.task, c.line), c.removed) << c.kind;
        // "No" to the question clears nothing.
        w->State().MinuteObjectDatabase->Execute(
            QStringLiteral("UPDATE Minute SET FreeDouble2 = 33 WHERE TaskIndex = ? AND LineNumber = 1"), {A});
        TestScript::Answer(ui::vbNo);
        d.Command1_Click(1);
        EXPECT_DOUBLE_EQ(Forced(w, A, 1), 33);
        d.Command1_Click(2);
        EXPECT_FALSE(d.isVisible());
    });
    // A column number below 4 is taken to mean that the field is not displayed. The warning must
    // appear in exactly that case, so the test holds for either layout.
    const bool hidden = w->BuildUp().GetTheColFromField(BuildUpFields::FreeDouble2) < 4;
    EXPECT_EQ(TestScript::MessageTexts().contains(Warning()), hidden);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    // Comparing the marked headers with all headers shows that no sheet was left out, including
    // one where no price changed.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("Minute"),
                   QStringLiteral("LineNumber = 0 AND Unit = 'RECALC!'")),
              Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("Minute"), QStringLiteral("LineNumber = 0")));
    // Six is the number of tasks OpenPrices creates. The position limit leaves out rows stored at
    // 20000 and beyond, which are not tasks on screen.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("WordProc"),
                   QStringLiteral("WPRDataIsWrong <> 0 AND WPRPosOnScreen < 20000")),
              6);
}

// The walk's four questions with Yes go on and skip the line; a No at any of them stops the walk
// and keeps what was written before it.
TEST_F(GroupBasePricesTest, TheQuestionsOfTheWalkGoOnOrStopIt) {
    Poste* w = OpenPrices(true);
    ASSERT_NE(w, nullptr);
    const QString path = Path(3);
    const QStringList questions = {
        QStringLiteral("La référence du groupe n'a pas été spécifiée en ligne 1 du poste ") + path + Continue,
        QStringLiteral("La référence  n'a pu être trouvée dans la base. Cette référence est spécifiée en ligne 1 du "
                       "poste ") +
            path + Continue,
        QStringLiteral("La groupe situé en ligne 2 du poste ") + path +
            QStringLiteral(" n'a pas été groupé à l'impression. Il ne pourra être mis à jour. ") + Continue,
        QStringLiteral("La référence R9 n'a pu être trouvée dans la base. Cette référence est spécifiée en ligne 3 "
                       "du poste ") +
            path + Continue,
        QStringLiteral("Le prix de vente du groupe référencé R2 est nul. Cette référence est spécifiée en ligne 4 du "
                       "poste ") +
            path + Continue,
    };
    // Run number `no` answers Yes to the questions before it and No to that one. The last run, 5,
    // has no question left to refuse, so each answer is Yes and the walk completes.
    for (int no = 0; no <= int(questions.size()); ++no) {
        SCOPED_TRACE(no);
        Reset(w);
        ShowDialog(w, [&](BPUControl& d) {
            TestScript::ClearLog();
            for (int i = 0; i < int(questions.size()); ++i)
                if (i <= no)
                    TestScript::Answer(i == no ? ui::vbNo : ui::vbYes);
            d.Command1_Click(0);
            const QStringList asked = MessagesBut(TestScript::MessageTexts());
            // A No at question `no` must be the last thing asked, so run 2 sees three messages.
            // The count is capped at five for the run without a No.
            EXPECT_EQ(asked, questions.mid(0, std::min(no + 1, int(questions.size()))));
            for (const ui::DialogRecord& r : TestScript::Messages())
                if (r.text != Warning()) {
                    EXPECT_EQ(r.buttons, ui::vbYesNo);
                    EXPECT_EQ(r.titleKind(), ui::TitleKind::Empty);
                }
            d.Command1_Click(2);
        });
        EXPECT_DOUBLE_EQ(Forced(w, A, 1), 200) << "written before the stop, kept";
        EXPECT_DOUBLE_EQ(Forced(w, B, 5), no == int(questions.size()) ? 111.11 : 0);
        for (int line = 1; line <= 4; ++line)
            EXPECT_DOUBLE_EQ(Forced(w, B, line), 0) << line;
    }
}

// A coefficient as typed, with a dot as separator, whether it is accepted, and the price then
// expected for R1, which is 100 times the coefficient in effect.
struct CoefficientCase {
    QString typed;
    bool accepted;
    double r1;
};

// The coefficient box takes digits and one decimal separator; 0 counts as 1; out of range or not a
// number is refused with the focus on the box and nothing written.
TEST_F(GroupBasePricesTest, TheCoefficientIsFilteredBoundedAndZeroCountsAsOne) {
    Poste* w = OpenPrices();
    ASSERT_NE(w, nullptr);
    ShowDialog(w, [&](BPUControl& d) {
        d.Text2->SetText(QString());
        d.Text2->setFocus();
        // The keys below go to the widget holding the focus, so the pending focus change is
        // processed before any is sent.
        QApplication::processEvents();
        TestScript::ClearLog();
        for (const QChar ch : QStringLiteral("1,5x.7"))
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        // The comma is taken as the decimal separator, whatever the local one is. The x and then
        // the dot, a second separator, are refused with one beep each, which leaves 1, separator,
        // 57.
        EXPECT_EQ(d.Text2->Text(), QStringLiteral("1") + DecimalSeparator + QStringLiteral("57"));
        int beeps = 0;
        for (const ui::DialogRecord& r : TestScript::Log())
            beeps += r.kind == ui::DialogKind::Beep;
        EXPECT_EQ(beeps, 2);
        d.Command1_Click(2);
    });
    // The range is 0.05 to 5, both ends included, and the values just outside it are refused. Zero
    // lies below the range but is accepted as 1, giving 100, whereas an empty box is refused and
    // not read as zero.
    const std::vector<CoefficientCase> cases = {
        {QStringLiteral("0"), true, 100},         {QStringLiteral("5"), true, 500},
        {QStringLiteral("0.05"), true, 5},        {QStringLiteral("5.0001"), false, 0},
        {QStringLiteral("0.0499"), false, 0},     {QStringLiteral("abc"), false, 0},
        {QString(), false, 0},
    };
    for (const CoefficientCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Task A is cleared before each case, so a refused coefficient must leave 0 and not the
        // price of the case before.
        w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0 WHERE TaskIndex = ?"),
                                                 {A});
        ShowDialog(w, [&](BPUControl& d) {
            d.Text2->SetText(QString(c.typed).replace(QLatin1Char('.'), DecimalSeparator));
            TestScript::ClearLog();
            // Only a refusal raises a message, so an answer is queued only then; an unused one
            // could be taken by a later message.
            if (!c.accepted)
                TestScript::Answer(ui::vbOK);
            d.Command1_Click(0);
            const QStringList texts = MessagesBut(TestScript::MessageTexts());
            if (c.accepted) {
                EXPECT_EQ(texts, QStringList());
            } else {
                EXPECT_EQ(texts, QStringList{QStringLiteral("Coefficient invalide !")});
                EXPECT_TRUE(d.Text2->hasFocus());
            }
            d.Command1_Click(2);
        });
        EXPECT_DOUBLE_EQ(Forced(w, A, 1), c.r1);
    }
}

// A base setting that cannot be used and the exact message expected for it.
struct BaseCase {
    const char* name;
    QString base;
    QString message;
};

// A base that cannot be used says so and writes nothing; no base at all is asked for.
TEST_F(GroupBasePricesTest, ABaseMissingNotRecognisedOrUnnamedWritesNothing) {
    Poste* w = OpenPrices();
    ASSERT_NE(w, nullptr);
    // This file has the right extension and folder but is plain text, so it passes the search for
    // the file and fails when its format is checked.
    fs::WriteTextLines(DataPaths[3] + QStringLiteral("Texte.GRP"), {QStringLiteral("pas une base")});
    const QString unknown =
        QStringLiteral("Le format de la base de groupes sélectionnée n'est pas reconnu. Assurez vous qu'il s'agit "
                       "bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide de Ms Access.");
    // The second case leads back through the parent folder to the existing Prix.GRP and is still
    // reported as not found, so a name that steps out of its folder is refused even when the file
    // is there. A name made of blanks counts as no name.
    const std::vector<BaseCase> cases = {
        {"missing", QStringLiteral("03 - Absente.GRP"),
         QStringLiteral("La base de groupes ") + DataPaths[3] + QStringLiteral("Absente.GRPest introuvable.")},
        {"outside its folder", QStringLiteral("03 - ..\\BASES3\\Prix.GRP"),
         QStringLiteral("La base de groupes ") + DataPaths[3] + QStringLiteral("..\\BASES3\\Prix.GRPest introuvable.")},
        {"no group base", QStringLiteral("03 - Texte.GRP"), unknown},
        {"no name", QStringLiteral("   "), QStringLiteral("La base de groupes à employer n'a pas été spécifiée.")},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        BPUGroupBaseName = c.base;
        ShowDialog(w, [&](BPUControl& d) {
            TestScript::ClearLog();
            TestScript::Answer(ui::vbOK);
            d.Command1_Click(0);
            EXPECT_EQ(MessagesBut(TestScript::MessageTexts()), QStringList{c.message});
            EXPECT_TRUE(d.Command1[0]->isVisible());
            d.Command1_Click(2);
        });
        EXPECT_DOUBLE_EQ(Forced(w, A, 1), 0);
        EXPECT_DOUBLE_EQ(Forced(w, A, 3), 7);
    }
}

// A sheet whose line numbers break, or a write the file refuses, undoes the whole command with
// one message.
TEST_F(GroupBasePricesTest, ABrokenSheetOrARefusedWriteUndoesTheCommand) {
    Poste* w = OpenPrices(true);
    ASSERT_NE(w, nullptr);
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = 3"), {B});
    ShowDialog(w, [&](BPUControl& d) {
        TestScript::ClearLog();
        TestScript::Answers({ui::vbYes, ui::vbYes, ui::vbYes, ui::vbOK});
        d.Command1_Click(0);
        const QStringList texts = MessagesBut(TestScript::MessageTexts());
        ASSERT_EQ(texts.size(), 4) << testsupport::ScriptLog();
        EXPECT_EQ(texts[3], QStringLiteral("Une suite incorrecte de numéros de lignes ont été trouvés lors de "
                                           "l'arrivée à la ligne 0003.\rDétruisez toutes les lignes qui suivent la "
                                           "ligne en erreur en les copiant auparavant.\r\rErreur N° : 003021\r"
                                           "Aucun enregistrement en cours.\r\r"
                                           "Aucun prix de vente forcé n'a été modifié."));
        d.Command1_Click(2);
    });
    EXPECT_DOUBLE_EQ(Forced(w, A, 1), 0) << "written before the broken sheet, undone";
    EXPECT_DOUBLE_EQ(Forced(w, A, 2), 0);

    // The file refuses one of the prices.
    sqlite3* raw = w->State().MinuteObjectDatabase->Conn()->Handle();
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER Refuse BEFORE UPDATE ON Minute WHEN NEW.FreeDouble2 > 111 AND "
                           "NEW.FreeDouble2 < 112 BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ShowDialog(w, [&](BPUControl& d) {
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        d.Command1_Click(0);
        const QStringList texts = MessagesBut(TestScript::MessageTexts());
        ASSERT_EQ(texts.size(), 1) << testsupport::ScriptLog();
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Les prix de vente forcés n'ont pas pu être enregistrés. Aucun "
                                                       "prix de vente forcé n'a été modifié.\r\rErreur N°: ")))
            << texts[0].toStdString();
        d.Command1_Click(2);
    });
    EXPECT_DOUBLE_EQ(Forced(w, A, 1), 0) << "written before the refusal, undone";
    // The failed command must also release the window lock, or the application would stay blocked
    // after the message.
    EXPECT_FALSE(WindowsLocked);
}

// The base is chosen in the data-file chooser and the coefficient typed: both go into the settings
// file at once.
TEST_F(GroupBasePricesTest, TheBaseAndTheCoefficientAreKeptInTheSettings) {
    Poste* w = OpenPrices();
    ASSERT_NE(w, nullptr);
    ShowDialog(w, [&](BPUControl& d) {
        // The chooser returns a bare file name, and the dialog shows it with the number of the
        // current path in front, as "03 - Autre.GRP".
        testsupport::AnswerBaseChooser(QStringLiteral("Autre.GRP"));
        d.Command2_Click();
        EXPECT_EQ(d.Label1->text(), Other);
        EXPECT_EQ(BaseKindFilter, QStringLiteral("ANY"));
        // A cancelled chooser changes nothing.
        testsupport::AnswerBaseChooser();
        d.Command2_Click();
        EXPECT_EQ(d.Label1->text(), Other);
        d.Text2->SetText(QStringLiteral(" 1") + DecimalSeparator + QStringLiteral("25 "));
        // Leaving the box is what stores the coefficient, so the handler is called directly. The
        // blanks around the value are trimmed before it is kept.
        d.Text2_LostFocus();
        d.Command1_Click(2);
    });
    EXPECT_EQ(BPUGroupBaseName, Other);
    EXPECT_EQ(BPUCoefficient, QStringLiteral("1") + DecimalSeparator + QStringLiteral("25"));
    const QStringList lines = fs::ReadTextLines(Wendrix::SettingsFilePath());
    // The two settings are the 41st and 42nd lines of the file, so it must have at least 42 lines
    // before they are indexed.
    ASSERT_GE(lines.size(), 42);
    EXPECT_EQ(lines[40], Other);
    EXPECT_EQ(lines[41], BPUCoefficient);
}

// From the tasks view through the tools menu; in the build-up view the command is one undo point,
// and the undo gives every line back.
TEST_F(GroupBasePricesTest, TheToolServesViewsABAndMWhereTheCommandIsOneUndoPoint) {
    Poste* w = OpenPrices();
    ASSERT_NE(w, nullptr);
    for (const char* view : {"A", "B", "M"}) {
        SCOPED_TRACE(view);
        // The view is switched first and the menus are then updated for it, so that the tool is
        // clicked in the state that view gives it.
        w->MenuStrip(QString::fromLatin1(view));
        main_->UpdateMenusForContext(false);
        // The flag is set only inside the script, so it proves that the click opened the dialog; a
        // tool that did nothing would otherwise go unnoticed.
        bool shown = false;
        TestScript::AnswerFormAs<BPUControl>([&](BPUControl& d) {
            shown = true;
            d.Command1_Click(2);
        });
        main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Marchésaubordereau")));
        EXPECT_TRUE(shown) << testsupport::ScriptLog();
    }
    // View M: the assignment undone.
    ui::TestScript::ClearLog();
    // The loop ended on view M, so the window is still in the build-up view. No price was assigned
    // during the loop, where the dialog was only opened and closed.
    TestScript::AnswerFormAs<BPUControl>([&](BPUControl& d) {
        d.Command1_Click(0);
        d.Command1_Click(2);
    });
    main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Marchésaubordereau")));
    EXPECT_DOUBLE_EQ(Forced(w, A, 1), 200);
    // The transaction stays open after the dialog closes, which is what makes the command
    // undoable, and the undo tool's caption names the command.
    EXPECT_TRUE(w->TransactionOpen);
    EXPECT_EQ(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Annuler")).Name(),
              QStringLiteral("&Annuler Marchés au bordereau"));
    // One rollback has to restore all the lines at once: the group and its content in task A, and
    // the group in task B, a different sheet.
    w->RollBackTheTrans();
    EXPECT_DOUBLE_EQ(Forced(w, A, 1), 0);
    EXPECT_DOUBLE_EQ(Forced(w, A, 2), 0);
    EXPECT_DOUBLE_EQ(Forced(w, B, 1), 0);
}

} // namespace
