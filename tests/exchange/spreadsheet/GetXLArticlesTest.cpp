#include "tests/exchange/spreadsheet/SpreadsheetImportFixture.h"

#include "platform/sheet/WorkbookLayout.h"
#include "quotewin/environment/EnvironmentImports.h"
#include "quotewin/environment/PosteEnvironment.h"

namespace {

using testsupport::Keyboard;
using ui::TestScript;

const QString kUnit = QStringLiteral("[Unité] - Texte");
const QString kQuantity = QStringLiteral("[Quantité] - Numérique");
const QString kDescription = QStringLiteral("[Description] - Texte");
const QString kCost = QStringLiteral("[Coût unitaire FO] - Numérique");

class GetXLArticlesTest : public testsupport::SpreadsheetImportFixture {
protected:
    // Task 1 with one line, the cursor on it.
    Poste* Open() {
        Poste* w = OpenTask({{{QStringLiteral("Description"), QStringLiteral("L1")}}});
        if (w)
            CursorOn(w, 1);
        return w;
    }
    static QStringList Descriptions(Poste* w) {
        QStringList texts;
        for (int line = 1; line <= 4; ++line)
            texts << Text(w, line, "Description");
        return texts;
    }
};

// The file's rows under the heading row of the field names; the heading row and cell ranges
// refused; the rows chosen with the keyboard become lines at the cursor line, and the headings
// and the file are remembered.
TEST_F(GetXLArticlesTest, ChosenRowsBecomeBuildUpLinesUnderTheirHeadings) {
    Poste* w = Open();
    ASSERT_NE(w, nullptr);
    const QString file = Workbook(QStringLiteral("Lignes.xlsx"),
                                  {{{QStringLiteral("Liste du lot 2")},
                                    {QStringLiteral("Tube cuivre"), QStringLiteral("ml"), 12.0},
                                    {QStringLiteral("Coude"), QStringLiteral("u"), 4.0},
                                    {QStringLiteral("Vanne"), QStringLiteral("u"), 1.0}}});
    TestScript::ClearLog();
    ThroughTheTool<GetXLArticles>(file, [&](GetXLArticles& f) {
        Loaded(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Importer des articles de Ms Excel"));
        EXPECT_EQ(f.HeadingRow().mid(0, 16), GetXLArticles::FieldNames());
        EXPECT_EQ(f.HeadingRow().mid(0, 3), (QStringList{kDescription, kUnit, kQuantity}));
        const sheet::Workbook& book = f.F1Book1->Book();
        EXPECT_EQ(book.TextSRC(0, 2, 1), QStringLiteral("Liste du lot 2"));
        EXPECT_EQ(book.TextSRC(0, 3, 1), QStringLiteral("Tube cuivre"));
        EXPECT_EQ(book.Layout().RowHeight(1), 1500);
        EXPECT_EQ(book.Formats().PatternSRC(0, 1, 3).foreground.value, 12632256);
        EXPECT_TRUE(book.Protection().Protected(0));
        EXPECT_TRUE(f.Command3->isEnabled());
        EXPECT_EQ(w->Environment().Imports().YPortMyFile, file);

        // The heading row, then a block of cells that are no whole rows.
        f.F1Book1->SetSelectionRange(QStringLiteral("$A$1:$IV$3"));
        TestScript::Answer(ui::vbOK);
        QTest::mouseClick(f.Command1, Qt::LeftButton);
        f.F1Book1->SuspendSelChange();
        f.F1Book1->SetSelection(3, 2, 4, 4);
        f.F1Book1->ResumeSelChange();
        TestScript::Answer(ui::vbOK);
        QTest::mouseClick(f.Command1, Qt::LeftButton);
        EXPECT_EQ(TestScript::MessageTexts(),
                  (QStringList{QStringLiteral("La ligne 1 est une ligne d'entête. Elle ne peut être importée !"),
                               QStringLiteral("Il est nécessaire de sélectionner les lignes à importer (lignes "
                                              "entières) !")}));
        EXPECT_TRUE(f.isVisible());

        // Below the heading row the selection takes whole rows and the chooser is off.
        On(f, 3, 2);
        EXPECT_FALSE(f.Command3->isEnabled());
        Keyboard::Key(Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(f.F1Book1->SelectionRange(), QStringLiteral("$A$3:$IV$4"));
        QTest::mouseClick(f.Command1, Qt::LeftButton);
    });
    EXPECT_TRUE(TestScript::Unused().isEmpty());
    EXPECT_EQ(Descriptions(w), (QStringList{QStringLiteral("Tube cuivre"), QStringLiteral("Coude"),
                                            QStringLiteral("L1"), QString()}));
    EXPECT_EQ(Text(w, 1, "Unit"), QStringLiteral("ml"));
    EXPECT_EQ(Num(w, 1, "Quantity"), 12);
    EXPECT_TRUE(DialogText9.isEmpty());

    // The heading row kept: 256 lines of the system code page.
    QByteArray expected;
    for (const QString& name : GetXLArticles::FieldNames())
        expected += name.toLatin1() + "\r\n";
    for (int c = 17; c <= 256; ++c)
        expected += "\r\n";
    EXPECT_EQ(fs::ReadAllBytes(SpreadsheetTransfer::ArticleColumnsFile()), expected);

    // The next import proposes the file imported, and a cancel there changes nothing.
    TestScript::ClearLog();
    TestScript::AnswerCancel();
    Click(QStringLiteral("ID_InsertXLArticles"));
    ASSERT_NE(testsupport::LastFileDialog(), nullptr);
    EXPECT_EQ(testsupport::LastFileDialog()->text, QStringLiteral("Importer des lignes d'un fichier Ms EXCEL"));
    EXPECT_EQ(testsupport::LastFileDialog()->defaultText, QStringLiteral("Lignes.xlsx"));
    EXPECT_EQ(Text(w, 4, "Description"), QString());
}

// The chooser puts a name into one column only; Delete empties a heading; each sheet is prepared
// when first shown; the next file shows the headings of the last import, a short heading file the
// field names.
TEST_F(GetXLArticlesTest, HeadingsMoveBetweenColumnsAndAreRememberedForTheNextFile) {
    Poste* w = Open();
    ASSERT_NE(w, nullptr);
    const QString file = Workbook(QStringLiteral("Deux.xlsx"), {{{QStringLiteral("Joint"), QString(), 3.0, QString(), QStringLiteral("u")}},
                                                                {{QStringLiteral("Second")}},
                                                                {{QStringLiteral("Troisième")}}});
    ThroughTheTool<GetXLArticles>(file, [&](GetXLArticles& f) {
        Loaded(f);
        EXPECT_FALSE(f.SheetPrepared(2));
        On(f, 1, 5);
        Choose(kUnit);
        QTest::mouseClick(f.Command3, Qt::LeftButton);
        On(f, 1, 2);
        Keyboard::Key(Qt::Key_Delete);
        On(f, 1, 3);
        Choose(kQuantity);
        QTest::mouseClick(f.Command3, Qt::LeftButton);
        On(f, 1, 1);
        TestScript::AnswerFormAs<FieldsList>(
            [](FieldsList& chooser) { QTest::mouseClick(chooser.Command2, Qt::LeftButton); });
        QTest::mouseClick(f.Command3, Qt::LeftButton);
        EXPECT_EQ(f.HeadingRow().mid(0, 5), (QStringList{kDescription, QString(), kQuantity, kCost, kUnit}));

        f.F1Book1->SetActiveSheet(2);
        EXPECT_TRUE(f.SheetPrepared(2));
        EXPECT_FALSE(f.SheetPrepared(3));
        EXPECT_EQ(f.F1Book1->Book().TextSRC(0, 2, 1), QStringLiteral("Second"));
        f.F1Book1->SetActiveSheet(1);
        EXPECT_EQ(f.F1Book1->Book().TextSRC(0, 2, 1), QStringLiteral("Joint"));
        On(f, 2, 1);
        QTest::mouseClick(f.Command1, Qt::LeftButton);
    });
    EXPECT_EQ(Text(w, 1, "Description"), QStringLiteral("Joint"));
    EXPECT_EQ(Num(w, 1, "Quantity"), 3);
    EXPECT_EQ(Text(w, 1, "Unit"), QStringLiteral("u"));

    ThroughTheTool<GetXLArticles>(file, [&](GetXLArticles& f) {
        Loaded(f);
        EXPECT_EQ(f.HeadingRow().mid(0, 6), (QStringList{kDescription, QString(), kQuantity, kCost, kUnit,
                                                         QStringLiteral("[Type FO] - Numérique")}));
        QTest::mouseClick(f.Command2, Qt::LeftButton);
    });

    // A heading file cut short: its lines, then the field names over columns 1 to 16.
    fs::WriteTextLines(SpreadsheetTransfer::ArticleColumnsFile(),
                       QStringList(20, QString()) << QStringLiteral("[Référence] - Texte"));
    ThroughTheTool<GetXLArticles>(file, [&](GetXLArticles& f) {
        Loaded(f);
        EXPECT_EQ(f.HeadingRow().mid(0, 16), GetXLArticles::FieldNames());
        EXPECT_EQ(f.HeadingRow().at(20), QStringLiteral("[Référence] - Texte"));
        QTest::mouseClick(f.Command2, Qt::LeftButton);
    });
    EXPECT_EQ(Text(w, 3, "Description"), QString());
}

// A file that is no workbook: read twice, then refused with its message; nothing inserted.
TEST_F(GetXLArticlesTest, AnUnreadableFileIsRefused) {
    Poste* w = Open();
    ASSERT_NE(w, nullptr);
    const QString file = QStringLiteral("C:\\TABLEURS\\Abime.xlsx");
    fs::WriteAllBytesAtomic(file, QByteArray("PK\x03\x04 pas un classeur", 24));
    TestScript::ClearLog();
    ThroughTheTool<GetXLArticles>(file, [&](GetXLArticles& f) {
        TestScript::Answer(ui::vbOK);
        Loaded(f);
        EXPECT_FALSE(f.isVisible());
    });
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Impossible de lire ou d'interpréter le fichier : ") + file +
                                    QStringLiteral("\r\n\r\nAssurez vous que le format est bien Excel 5, Excel 95 ou "
                                                   "Excel 97"));
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
    EXPECT_EQ(Text(w, 2, "Description"), QString());
    EXPECT_FALSE(fs::FileExists(SpreadsheetTransfer::ArticleColumnsFile()));
}

} // namespace
