#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "core/Globals.h"
#include "core/InsertDeleteLine.h"
#include "platform/basic/Clock.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/buildup/BuildUpLineBuffer.h"
#include "quotewin/buildup/Glossary.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"

namespace {

using namespace BuildUpFields;
using testsupport::Keyboard;

const QString kCopy = QStringLiteral("Z-COPY-BUFFER-ZZ");

// The edit menu of view M on whole lines through the main window's tools: task 1 holds the lines
// "L1".."Ln" with supplies of 10, 20, ... and hours of 1, 2, ...; the copy buffer and the glossary
// are the program's own GLBUFFER.TMP, read back after each command.
class BuildUpEditCommandsTest : public testsupport::BuildUpDisplayFixture {
protected:
    // The main window loaded as the program starts: GLBUFFER.TMP opened, made when new.
    void SetUp() override {
        BuildUpDisplayFixture::SetUp();
        StartProgram();
    }
    void TearDown() override {
        EndProgram();
        BuildUpDisplayFixture::TearDown();
    }
    Poste* Opened(int lines, const QString& name = QStringLiteral("Minutes")) {
        std::vector<Fields> fields;
        for (int n = 1; n <= lines; ++n)
            fields.push_back({{QStringLiteral("Description"), QStringLiteral("L%1").arg(n)},
                              {QStringLiteral("PricePerUnit"), 10.0 * n},
                              {QStringLiteral("TotalSupply"), 10.0 * n},
                              {QStringLiteral("TimePerUnit"), double(n)},
                              {QStringLiteral("TotalTime"), double(n)}});
        Poste* w = OpenTask(fields, {}, name);
        if (w) {
            // The buffer as a fresh program run leaves it: no line under the copy key.
            BufferDatabase->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex <> ?"),
                                    {BuildUpLineBuffer::GlossaryTitlesKey});
            ForMainOnly::ReloadMinuteGrid(*w, RowOf(w, 1, 1), Col(w, Description), false, 0, 0, QString());
            CursorOn(w, 1);
        }
        return w;
    }
    // The lines under a buffer key, "n:Description", header line 0 included.
    static QStringList Buffer(const QString& key) {
        QStringList lines;
        BufferDatabase->ReadRows(
            QStringLiteral("SELECT LineNumber, Description FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"), {key},
            [&](const db::RowView& row) { lines << QStringLiteral("%1:%2").arg(row.Number(0)).arg(row.Text(1)); });
        return lines;
    }
    static QVariant BufferField(const QString& key, int line, const QString& field) {
        QVariant value;
        BufferDatabase->ReadRows(QStringLiteral("SELECT ") + field +
                                     QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                                 {key, line}, [&](const db::RowView& row) { value = row.Value(0); });
        return value;
    }
    static void AnswerCount(int n) {
        ui::TestScript::AnswerFormAs<InsertDeleteLine>([n](InsertDeleteLine& d) {
            d.TextBox->SetText(QString::number(n));
            d.Command1->Press();
        });
    }
    // The glossary window answered on its row `entry` by the button given, once its list is there;
    // what it showed is noted.
    struct Shown {
        QString title, button, row;
    };
    static void AnswerGlossary(int entry, int button, Shown* shown = nullptr) {
        ui::TestScript::AnswerFormAs<Glossary>([=](Glossary& g) {
            g.Timer1_Timer();
            g.F1Book1->Book().SetActiveCell(entry, 3);
            if (shown)
                *shown = {g.windowTitle(), g.Command[0]->Caption(), g.F1Book1->Book().TextSRC(0, entry, 3)};
            g.Command_Click(button);
            if (button == 1)
                g.Command_Click(2);
        });
    }
    // Lines 1..n of task 1 with one field each, "n:value".
    static QStringList Lines(Poste* w, const QString& field = QStringLiteral("Description")) {
        QStringList lines = LinesOf(w, 1, field);
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("0:")); });
        return lines;
    }
    static QStringList Descriptions(Poste* w) { return Lines(w); }
    // A click on a cell of line n of task 1: the cell alone selected and the cursor on it.
    static void At(Poste* w, int line, int field = Description) {
        Sheet(w).Selections().SetSelection(RowOf(w, 1, line), Col(w, field), RowOf(w, 1, line),
                                           Col(w, field));
        CursorOn(w, line, field);
    }
    static size_t LineCount(Poste* w) { return LineNumbers(w, 1).size() - 1; }
    QString UndoName() { return main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Annuler")).Name(); }
};

// A copy puts the selected lines under the copy key as lines 1..n with a header line of their
// count and sums, and leaves the quotation unchanged; each paste inserts them before the cursor
// line, again and again.
TEST_F(BuildUpEditCommandsTest, CopiedLinesPasteBeforeTheCursorLineAgainAndAgain) {
    Poste* w = Opened(4);
    ASSERT_NE(w, nullptr);
    const double supply = Stored(w, 1, 2, QStringLiteral("TotalSupply")).toDouble() +
                          Stored(w, 1, 3, QStringLiteral("TotalSupply")).toDouble();
    w->State().NeedToSave = 0;
    SelectLines(w, 2, 3);
    Click(QStringLiteral("ID_Copy"));
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(Buffer(kCopy), (QStringList{"0:", "1:L2", "2:L3"}));
    EXPECT_EQ(BufferField(kCopy, 0, QStringLiteral("PricePerUnit")).toInt(), 2);
    EXPECT_DOUBLE_EQ(BufferField(kCopy, 0, QStringLiteral("TotalSupply")).toDouble(), supply);
    EXPECT_DOUBLE_EQ(BufferField(kCopy, 0, QStringLiteral("TotalTime")).toDouble(), 5);
    EXPECT_EQ(w->State().NeedToSave, 0);
    EXPECT_EQ(UndoName(), QStringLiteral("&Annuler copier ligne(s)"));

    CursorOn(w, 1);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L2", "2:L3", "3:L1", "4:L2", "5:L3", "6:L4"}));
    CursorOn(w, 6);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L2", "2:L3", "3:L1", "4:L2", "5:L3", "6:L2", "7:L3", "8:L4"}));
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 7), Col(w, Description)), QStringLiteral("L3"));
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    ExpectWindowsBack(w);

    // The undo point takes the whole paste back.
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L2", "2:L3", "3:L1", "4:L2", "5:L3", "6:L4"}));
}

// A cut closes the gap and fills the buffer; every line cut leaves the task one empty line 1.
TEST_F(BuildUpEditCommandsTest, ACutClosesTheGapAndCuttingEveryLineLeavesAnEmptyLineOne) {
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    SelectLines(w, 2, 2);
    Click(QStringLiteral("ID_Cut"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L3"}));
    EXPECT_EQ(Buffer(kCopy), (QStringList{"0:", "1:L2"}));
    EXPECT_EQ(UndoName(), QStringLiteral("&Annuler couper cellule(s)"));
    EXPECT_NE(w->State().NeedToSave, 0);
    // Nothing stays under the task's own key.
    EXPECT_TRUE(Buffer(Key(1)).isEmpty());

    SelectLines(w, 1, 2);
    Click(QStringLiteral("ID_Cut"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:"}));
    EXPECT_EQ(Buffer(kCopy), (QStringList{"0:", "1:L1", "2:L3"}));
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    ExpectWindowsBack(w);
}

// A cut whose deletion the working copy refuses (a full disk) leaves the task and the buffer as
// they were, says so, and gives every window back.
TEST_F(BuildUpEditCommandsTest, ARefusedCutLeavesTheTaskAndTheBufferAsTheyWere) {
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    SelectLines(w, 1, 1);
    Click(QStringLiteral("ID_Copy"));
    RefuseUpdates(w, QStringLiteral("1"), "DELETE");
    SelectLines(w, 2, 3);
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Cut"));
    AcceptUpdates(w);
    ASSERT_EQ(ui::TestScript::MessageTexts().size(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(ui::TestScript::MessageTexts()[0].startsWith(
        QStringLiteral("Les lignes sélectionnées n'ont pas pu être coupées : la minute est restée telle qu'elle était.")))
        << ui::TestScript::MessageTexts()[0].toStdString();
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L2", "3:L3"}));
    EXPECT_EQ(Buffer(kCopy), (QStringList{"0:", "1:L1"}));
    EXPECT_TRUE(Buffer(Key(1)).isEmpty());
    ExpectWindowsBack(w);
}

// A paste over selected lines replaces them; with the buffer empty it is refused before anything
// goes, the selected lines kept.
TEST_F(BuildUpEditCommandsTest, APasteReplacesTheSelectedLinesOrIsRefusedWithNothingChanged) {
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    SelectLines(w, 1, 2);
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Le tampon de copie ne contient aucune ligne !")});
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L2", "3:L3"}));

    SelectLines(w, 1, 1);
    Click(QStringLiteral("ID_Copy"));
    // A selection ending on the last line leaves an empty line after the pasted ones.
    SelectLines(w, 2, 3);
    ui::TestScript::ClearLog();
    Click(QStringLiteral("ID_Paste"));
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L1", "3:"}));
    ExpectWindowsBack(w);
}

// Lines copied in one quotation window paste into another one.
TEST_F(BuildUpEditCommandsTest, LinesCopiedInOneQuotationPasteIntoAnother) {
    Poste* first = Opened(2, QStringLiteral("Premier"));
    ASSERT_NE(first, nullptr);
    SelectLines(first, 1, 2);
    Click(QStringLiteral("ID_Copy"));
    Poste* second = OpenTask({{{QStringLiteral("Description"), QStringLiteral("Autre")}}}, {}, QStringLiteral("Second"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    CursorOn(second, 1);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(Descriptions(second), (QStringList{"1:L1", "2:L2", "3:Autre"}));
    EXPECT_EQ(Descriptions(first), (QStringList{"1:L1", "2:L2"}));
}

// The limit of 9,999 lines: a full task refuses a paste, one line below it takes part of it.
TEST_F(BuildUpEditCommandsTest, APasteStopsAtTheLimitOfLines) {
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    SelectLines(w, 1, 3);
    Click(QStringLiteral("ID_Copy"));
    const db::DatabasePtr& d = w->State().MinuteObjectDatabase;
    d->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 9997) "
                              "INSERT INTO Minute (TaskIndex, LineNumber, Description) SELECT ?, i, 'X' FROM n"),
               {Key(1)});
    ForMainOnly::ReloadMinuteGrid(*w, RowOf(w, 1, 1), Col(w, Description), false, 0, 0, QString());
    CursorOn(w, 1);
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Vous atteignez la limite des lignes pour une minute, soit 9999.\rSeules les 2 "
                                         "lignes pourront être insérées.")});
    EXPECT_EQ(LineCount(w), 9999u);
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Description")).toString(), QStringLiteral("L2"));
    EXPECT_EQ(Stored(w, 1, 3, QStringLiteral("Description")).toString(), QStringLiteral("L1"));

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Vous avez atteint la limite des lignes\rpour une minute, soit 9999.\rIl est "
                                         "impossible d'insérer de nouvelles\rdonnées.")});
    EXPECT_EQ(LineCount(w), 9999u);
    ExpectWindowsBack(w);
}

// Empty lines before the cursor line as many as the dialog says, one after it with the button or
// Ctrl+Down, and whole lines deleted with the window's totals lowered by theirs.
TEST_F(BuildUpEditCommandsTest, LinesInsertedBeforeOrAfterAndDeleted) {
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    CursorOn(w, 2);
    AnswerCount(2);
    Click(QStringLiteral("ID_InsérerAvant"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:", "3:", "4:L2", "5:L3"}));
    EXPECT_EQ(UndoName(), QStringLiteral("&Annuler insérer ligne(s)"));

    // After the last line one more comes at the end.
    CursorOn(w, 5);
    Click(QStringLiteral("ID_Insérer_minutes_Button"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:", "3:", "4:L2", "5:L3", "6:"}));
    // Ctrl+Down on line 1: an empty line between it and the next.
    CursorOn(w, 1);
    Keyboard::Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:", "3:", "4:", "5:L2", "6:L3", "7:"}));

    SelectLines(w, 2, 4);
    Click(QStringLiteral("ID_Détruireligne_Minutes"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L2", "3:L3", "4:"}));
    // From the dialog on the cursor line: the count asked, the supplies of the line taken off.
    const double before = w->BuildUp().PxTotalFo;
    const double supply = Stored(w, 1, 2, QStringLiteral("TotalSupply")).toDouble();
    CursorOn(w, 2);
    AnswerCount(1);
    Click(QStringLiteral("ID_Détruireligne_Minutes"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L3", "3:"}));
    EXPECT_NEAR(w->BuildUp().PxTotalFo, before - supply, 1e-6);
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    ExpectWindowsBack(w);
}

// Fill down by the class of the cursor's column: a text or a number goes to the next lines, a
// count past the task's end stops at its last line, a computed column beeps.
TEST_F(BuildUpEditCommandsTest, FillDownByTheColumnsClass) {
    Poste* w = Opened(4);
    ASSERT_NE(w, nullptr);
    CursorOn(w, 1, Description);
    AnswerCount(2);
    Click(QStringLiteral("ID_Recopierverslebas"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L1", "3:L1", "4:L4"}));

    Type(w, RowOf(w, 1, 2), Col(w, Quantity), QStringLiteral("3"));
    CursorOn(w, 2, Quantity);
    AnswerCount(50);
    Click(QStringLiteral("ID_Recopierverslebas"));
    EXPECT_EQ(Lines(w, QStringLiteral("Quantity")), (QStringList{"1:1", "2:3", "3:3", "4:3"}));
    // The number class recalculates the lines: four times 40 on line 4.
    EXPECT_DOUBLE_EQ(Stored(w, 1, 4, QStringLiteral("TotalSupply")).toDouble(), 120);

    ui::TestScript::ClearLog();
    CursorOn(w, 1, TotalSupply);
    Click(QStringLiteral("ID_Recopierverslebas"));
    ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Beep);
    ExpectWindowsBack(w);
}

// The glossary keeps lines under a hundred entries: written from a selection (entry 100 beside
// entry 10, each its own key), listed by their titles, inserted before the cursor line, erased.
TEST_F(BuildUpEditCommandsTest, TheGlossaryWritesListsInsertsAndErasesEntries) {
    EXPECT_EQ(BuildUpLineBuffer::GlossaryKey(7), QStringLiteral("GLOSSARY------07"));
    EXPECT_EQ(BuildUpLineBuffer::GlossaryKey(100), QStringLiteral("GLOSSARY-----100"));
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    SelectLines(w, 3, 3);
    Shown shown;
    AnswerGlossary(10, 0, &shown);
    Click(QStringLiteral("ID_Glossaire"));
    EXPECT_EQ(shown.title, QStringLiteral("Enregistrer dans le glossaire"));
    EXPECT_EQ(shown.button, QStringLiteral("&Ecrire dans glossaire"));
    SelectLines(w, 1, 2);
    AnswerGlossary(100, 0);
    Click(QStringLiteral("ID_Glossaire"));
    EXPECT_EQ(Buffer(BuildUpLineBuffer::GlossaryKey(10)), (QStringList{"0:", "1:L3"}));
    EXPECT_EQ(Buffer(BuildUpLineBuffer::GlossaryKey(100)), (QStringList{"0:", "1:L1", "2:L2"}));
    EXPECT_EQ(BufferField(BuildUpLineBuffer::GlossaryTitlesKey, 100, QStringLiteral("Description")).toString(),
              QStringLiteral("L1"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L2", "3:L3"}));

    // Read: the list shows the titles, the entry's lines come before the cursor line.
    At(w, 2);
    AnswerGlossary(100, 0, &shown);
    Click(QStringLiteral("ID_Glossaire"));
    EXPECT_EQ(shown.title, QStringLiteral("Insèrer à partir du glossaire"));
    EXPECT_EQ(shown.button, QStringLiteral("&Insèrer dans devis"));
    EXPECT_EQ(shown.row, QStringLiteral("L1"));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L1", "3:L2", "4:L2", "5:L3"}));
    EXPECT_EQ(UndoName(), QStringLiteral("&Annuler lire glossaire"));

    // Erased from the list, then an empty entry refused.
    AnswerGlossary(10, 1);
    Click(QStringLiteral("ID_Glossaire"));
    EXPECT_TRUE(Buffer(BuildUpLineBuffer::GlossaryKey(10)).isEmpty());
    EXPECT_EQ(BufferField(BuildUpLineBuffer::GlossaryTitlesKey, 10, QStringLiteral("Description")).toString(),
              QString());
    AnswerGlossary(10, 0);
    ui::TestScript::Answer(ui::vbOK);
    ui::TestScript::ClearLog();
    Click(QStringLiteral("ID_Glossaire"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("La mémoire N° 10 du glossaire ne contient aucune ligne !")});
    EXPECT_EQ(Buffer(BuildUpLineBuffer::GlossaryKey(100)), (QStringList{"0:", "1:L1", "2:L2"}));
    ExpectWindowsBack(w);

    // The entries and the copy buffer outlive the program's run.
    SelectLines(w, 1, 1);
    Click(QStringLiteral("ID_Copy"));
    CloseWindow(w);
    RestartProgram();
    EXPECT_EQ(Buffer(BuildUpLineBuffer::GlossaryKey(100)), (QStringList{"0:", "1:L1", "2:L2"}));
    EXPECT_EQ(Buffer(kCopy), (QStringList{"0:", "1:L1"}));
    EXPECT_EQ(BufferField(BuildUpLineBuffer::GlossaryTitlesKey, 100, QStringLiteral("Description")).toString(),
              QStringLiteral("L1"));
}

// One cell copied and pasted as typed; the refusals leave the line as it was.
TEST_F(BuildUpEditCommandsTest, OneCellCopiedAndPastedAsTyped) {
    Poste* w = Opened(2);
    ASSERT_NE(w, nullptr);
    MinuteCellClipboard.clear();
    CursorOn(w, 2);
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_PasteCell"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le tampon de copie pour les cellules est vide !\rCopiez une cellule à "
                                         "l'aide de la fonction appropriée SVP.")});
    CursorOn(w, 1);
    Click(QStringLiteral("ID_CopyCell"));
    EXPECT_EQ(MinuteCellClipboard, QStringLiteral("L1"));
    CursorOn(w, 2);
    ui::TestScript::ClearLog();
    Click(QStringLiteral("ID_PasteCell"));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Description")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(MinuteCellClipboard, QStringLiteral("L1"));
    // Several cells selected.
    Sheet(w).Selections().SetSelection(RowOf(w, 1, 1), Col(w, Description), RowOf(w, 1, 2),
                                       Col(w, Description));
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_CopyCell"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Une sélection est en cours. Cette fonction ne peut s'appliquer qu'a une "
                                         "seule cellule !")});
    EXPECT_EQ(MinuteCellClipboard, QStringLiteral("L1"));
}

// The task's bill line becomes the cursor line's description and unit, cut to their widths, with a
// quantity of 1; a row that holds no line beeps.
TEST_F(BuildUpEditCommandsTest, TheBillLineComesIntoTheCursorLine) {
    Poste* w = Opened(2);
    ASSERT_NE(w, nullptr);
    // Task 1 is on row 2 + 3 of the bill's task sheet.
    sheet::Workbook& bill = *w->State().BillBook;
    const QString description = QStringLiteral("Mur en briques ") + QString(250, u'x');
    bill.SetTextSRC(1, 5, 2, description);
    bill.SetTextSRC(1, 5, 3, QStringLiteral("mètres carrés"));
    At(w, 2);
    Click(QStringLiteral("ID_Premierelignedubordereau"));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Description")).toString(), description.left(250));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Unit")).toString(), QStringLiteral("mètres car"));
    EXPECT_DOUBLE_EQ(Stored(w, 1, 2, QStringLiteral("Quantity")).toDouble(), 1);
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("Description")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(UndoName(), QStringLiteral("&Annuler copier ligne du bordereau"));
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    ExpectWindowsBack(w);
}

// Rows chosen in a spreadsheet become lines at the cursor line, each labelled column into its
// field by its rule; the font marks go into the line's attributes.
TEST_F(BuildUpEditCommandsTest, SpreadsheetRowsBecomeLinesByTheirLabels) {
    Poste* w = Opened(1);
    ASSERT_NE(w, nullptr);
    ui::SheetControl import;
    sheet::Workbook& book = import.Book();
    const QStringList labels = {"[description] - texte", "[Quantité] - Numérique", "[Remise] - Numérique",
                                "[Quantité] - Numérique", "[Unité] - Texte"};
    for (int c = 0; c < labels.size(); ++c)
        book.SetTextRC(1, c + 1, labels[c]);
    const struct {
        const char* description;
        double quantityLeft, discount, quantity;
        const char* unit;
    } rows[] = {{"Tube \"cuivre\"", 9, 10, 2, "mètre linéaire"}, {"Coude", 9, 150, 3, "u"}, {"Hors", 9, 0, 4, "u"}};
    for (int r = 0; r < 3; ++r) {
        book.SetTextRC(r + 2, 1, QString::fromUtf8(rows[r].description));
        book.SetNumberRC(r + 2, 2, rows[r].quantityLeft);
        book.SetNumberRC(r + 2, 3, rows[r].discount);
        book.SetNumberRC(r + 2, 4, rows[r].quantity);
        book.SetTextRC(r + 2, 5, QString::fromUtf8(rows[r].unit));
    }
    book.Formats().FormatRange(0, sheet::Range{2, 1, 2, 1}, [](sheet::CellFormat& f) { f.font.bold = true; });

    CursorOn(w, 1);
    bool canceled = true;
    QString selection = QStringLiteral("$A$2:$IV$3");
    ui::TestScript::Answer(ui::vbOK);
    w->BuildUp().Commands().InsertXLLinesInMinute(import, selection, canceled);
    EXPECT_FALSE(canceled);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Certaines valeurs chiffrées dépassaient les limites admissibles. Les "
                                              "champs correspondant ont reçues leurs valeurs par défaut."),
                               QStringLiteral("Import limité")}}));
    EXPECT_EQ(Descriptions(w), (QStringList{"1:Tube 'cuivre'", "2:Coude", "3:L1"}));
    EXPECT_EQ(Lines(w, QStringLiteral("Quantity")), (QStringList{"1:2", "2:3", "3:1"}));
    EXPECT_EQ(Lines(w, QStringLiteral("PriceOff")), (QStringList{"1:10", "2:0", "3:0"}));
    EXPECT_EQ(Lines(w, QStringLiteral("Unit")), (QStringList{"1:mètre liné", "2:u", "3:m"}));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("FreeField")).toString().mid(5, 1), QStringLiteral("X"));
    EXPECT_NE(Stored(w, 1, 2, QStringLiteral("FreeField")).toString().mid(5, 1), QStringLiteral("X"));

    // A selection of cells rather than whole rows, and too many rows, change nothing.
    ui::TestScript::ClearLog();
    selection = QStringLiteral("$B$2:$C$3");
    ui::TestScript::Answer(ui::vbOK);
    w->BuildUp().Commands().InsertXLLinesInMinute(import, selection, canceled);
    EXPECT_TRUE(canceled);
    selection = QStringLiteral("$A$2:$IV$10000");
    ui::TestScript::Answer(ui::vbOK);
    w->BuildUp().Commands().InsertXLLinesInMinute(import, selection, canceled);
    EXPECT_TRUE(canceled);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Pas de sélection !"),
                           QStringLiteral("Vous avez sélectionné trop de lignes. Un minute ne peut en accepter que "
                                          "10000 !")}));
    EXPECT_EQ(LineCount(w), 3u);
}

// Saving from the build-up view keeps the sheet open with its task's figures in line 0; the screen command lays the sheet again at the same
// place with its tool pressed.
TEST_F(BuildUpEditCommandsTest, SaveKeepsTheSheetOpenAndShowAllKeepsThePlace) {
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    const QString task = w->State().TaskCurrentlyOpen;
    AnswerZipWindow();
    Click(QStringLiteral("ID_Save"));
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(w->State().TaskCurrentlyOpen, task);
    // The totals reached line 0 before the file was written; the sheet is marked open again after.
    EXPECT_EQ(Committed(w, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(Committed(w, 1, 0, QStringLiteral("TotalSupply")).toDouble(), w->BuildUp().PxTotalFo);
    EXPECT_TRUE(fs::FileExists(Folder + QStringLiteral("Minutes.DVZ")));
    ExpectWindowsBack(w);

    At(w, 3, Quantity);
    const int row = Sheet(w).Row(), col = Sheet(w).Col();
    Click(QStringLiteral("ID_Affichertouteslesminutes"));
    EXPECT_EQ(Sheet(w).Row(), row);
    EXPECT_EQ(Sheet(w).Col(), col);
    const ui::Tool& all = Tool(QStringLiteral("ID_Affichertouteslesminutes"));
    EXPECT_FALSE(all.Visible());
    EXPECT_EQ(Descriptions(w), (QStringList{"1:L1", "2:L2", "3:L3"}));
    ExpectWindowsBack(w);
}

// The print previews the task block from the print buffer with the quotation's header and the
// page footer, and empties the buffer after.
TEST_F(BuildUpEditCommandsTest, ThePrintPreviewsTheTaskBlockWithItsHeaderAndFooter) {
    Poste* w = Opened(3);
    ASSERT_NE(w, nullptr);
    At(w, 2);
    sheet::PageSetup shown;
    QString line;
    ui::TestScript::AnswerForm(QStringLiteral("SheetPreview"), [&](QWidget& preview) {
        const sheet::Workbook& buffer = *Poste::ScratchBook();
        shown = buffer.Print().Page(1);
        for (int r = 1; r <= buffer.LastUsedRow(1) && line.isEmpty(); ++r)
            for (int c = 1; c <= buffer.LastUsedColumn(1); ++c)
                if (buffer.TextSRC(1, r, c) == QLatin1String("L2"))
                    line = buffer.TextSRC(1, r, c);
        preview.close();
    });
    Click(QStringLiteral("ID_Imprimer"));
    EXPECT_TRUE(Messages().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(shown.header, QStringLiteral("MINUTE : ") + w->windowTitle());
    EXPECT_EQ(shown.footer, QStringLiteral("Zexora V6") + QString(30, u' ') + QStringLiteral("Page &P/&N") +
                                QString(20, u' ') + QStringLiteral("Date ") +
                                basic::Clock::Current().Now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    EXPECT_TRUE(shown.fitToPage);
    EXPECT_EQ(shown.fitWidth, 1);
    EXPECT_EQ(shown.fitHeight, 1000);
    EXPECT_EQ(line, QStringLiteral("L2"));
    EXPECT_EQ(Poste::ScratchBook()->LastUsedRow(1), 0);
    ExpectWindowsBack(w);
}

} // namespace
