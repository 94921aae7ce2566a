/*
 * Follows the environment workbook from the quotation file to the window and back. Most tests make
 * workbook bytes from the template, put them in a quotation file, open it and look at the grid,
 * the messages and the flags that tell whether something is still to be written. Between the grid
 * and the quotation lies a working file, whose path Dats gives; some tests damage, delete or block
 * it to reach the failure paths. After a save, StoredEnvironment reads the stored bytes back from
 * the file on disk. Expected dialogs need their answer queued before the step that raises them.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Reference.h"
#include "platform/ui/controls/TabStrip.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotewin/environment/EnvironTemplate.h"

#include <QDir>

namespace {

using testsupport::QuotationContent;
namespace T = EnvironTemplate;

// The environment workbook of a quotation window: where it comes from when the quotation opens,
// how a damaged or older one is replaced or brought up to date, and how it goes back at the save.
class EnvironmentBookTest : public testsupport::OpenQuotationFixture {
protected:
    // Worked out at each call, because the path depends on the slot that is current at that
    // moment.
    static QString Dats() { return ForMainOnly::EnvironmentSheetFile(CurrentQuotationSlot); }
    // Write takes a path, so the bytes go through a temporary file. It is deleted straight away,
    // and since its name is fixed each call has to finish before the next begins.
    static QByteArray FileBytes(sheet::Workbook& book) {
        const QString path = TempFolder + QStringLiteral("ENVTEST.VTS");
        book.Write(path, sheet::FileType::Workbook);
        const QByteArray bytes = Bytes(path);
        fs::Kill(path);
        return bytes;
    }
    // Without an argument the function object is empty, and calling it would throw, hence the test
    // before the call. The change is made before the workbook is written, so it is part of the
    // bytes returned.
    static QByteArray TemplateBytes(const std::function<void(sheet::Workbook&)>& change = {}) {
        sheet::Workbook book;
        T::Build(book);
        if (change)
            change(book);
        return FileBytes(book);
    }
    // Returns null when nothing was opened, so callers assert on the result. Opening can raise the
    // messages under test, so their answers must be queued before this is called.
    Poste* OpenWith(const QString& name, QuotationContent content) {
        const QString dev = Folder + name + QStringLiteral(".DEV");
        testsupport::BuildQuotation(dev, content);
        Open(dev);
        return OpenCount() ? Current() : nullptr;
    }
    // A small quotation of one chapter and two tasks.
    static QuotationContent Tasks() {
        testsupport::QuotationShape shape;
        shape.chapters = 1;
        shape.tasksPerChapter = 2;
        shape.lines = 4;
        return testsupport::RealisticContent(shape);
    }
    Poste* OpenWithEnvironment(const QString& name, const QByteArray& bytes, int sheetShown = 2) {
        QuotationContent content = Tasks();
        content.environment = bytes;
        content.environmentSheet = sheetShown;
        return OpenWith(name, content);
    }
    // The first stored-sheet row of the working copy, read back as a workbook.
    static std::unique_ptr<sheet::Workbook> StoredEnvironment(int* sheetShown = nullptr) {
        // Opens the quotation file on its own connection and closes it again, so the result is
        // what was stored and not what the window holds in memory. The first row is read without a
        // test for an empty table.
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(CurrentSlot().QuotationFilePaths, false, true);
        const db::RecordsetPtr rs = d->OpenRecordset(
            QStringLiteral("SELECT DataString, CurrentSheet FROM EnvironTable"), db::dbOpenSnapshot);
        const QByteArray bytes = rs->Fields(0).Value().toByteArray();
        if (sheetShown)
            *sheetShown = rs->Fields(1).Value().toInt();
        rs->Close();
        d->Close();
        auto book = std::make_unique<sheet::Workbook>();
        const QString path = TempFolder + QStringLiteral("STORED.VTS");
        QFile file(fs::ToNative(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        book->Read(path);
        fs::Kill(path);
        return book;
    }
    // Closes the quotation without its save prompt.
    static void CloseUnsaved(Poste* w) {
        // Both marks of pending work have to be down before the menu click, or the close would
        // stop to ask about saving.
        w->State().NeedToSave = 0;
        w->State().RecordEnvironSheet = false;
        w->MnuFileItem_Click(3);
        // Lets waiting events run so that the close is finished before the next case opens its
        // quotation. The log is emptied afterwards, as some cases count the messages they cause.
        ui::DoEvents();
        ui::TestScript::ClearLog();
    }
    // The answer for the zip window is queued first, because the menu click runs the save to its
    // end before it returns.
    static void Save(Poste* w) {
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
    }
    // Looks only at things no test overwrites, so it holds for the plain template, for a stored
    // workbook with a user's text in it and for a shorter one that was extended on opening.
    static void ExpectTemplateShape(sheet::Workbook& book) {
        EXPECT_EQ(book.NumSheets(), 37);
        EXPECT_EQ(book.SheetName(7), QStringLiteral("Champs Utilisateurs"));
        EXPECT_EQ(book.SheetName(9), QStringLiteral("Champs personnalisés"));
        EXPECT_EQ(book.TextSRC(3, 1, 1), QStringLiteral("TYPES DE PERSONNEL"));
    }
    // Expected when the bytes cannot be read as a workbook at all.
    static QString Unreadable() {
        return QStringLiteral("La feuille d'environnement est endommagée. Elle n'a pas pu être chargée !") +
               CR + CR + QStringLiteral("Reconstruisez la ou importez en une en bon état SVP !");
    }
    // Expected for a file cut to 2000 bytes, and also for a workbook that reads well but has no
    // second sheet.
    static QString TooSmall() {
        return QStringLiteral("La feuille d'environnement est endommagée, elle va être réinitialisée !");
    }
    // Expected when the last store failed and the quotation holds no earlier copy to fall back on.
    static QString BadlySaved() {
        return QStringLiteral("Au dernier chargement, les feuilles d'environnement ont été mal sauvegardées. "
                              "Elles vont être réinitialisées !");
    }
    // Expected when the last store failed but an earlier copy can still be read. It is a warning,
    // while the other three come with the critical icon.
    static QString LastGoodCopy() {
        return QStringLiteral(
                   "Les dernières modifications de l'environnement n'ont pas pu être enregistrées.") +
               CR + CR + QStringLiteral("La dernière version enregistrée de l'environnement est affichée.");
    }
};

// Samples names and headings across the template, then puts two prices in the summary to prove
// that its formulas are live.
TEST_F(EnvironmentBookTest, ANewQuotationTakesTheTemplateWithItsNamesHeadingsAndFormulas) {
    Poste* w = NewQuotation(QStringLiteral("neuf.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Only the question of the new file's creation.
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 1) << testsupport::ScriptLog();
    sheet::Workbook& book = w->Environment().Book();
    ExpectTemplateShape(book);
    // Sheets 10 to 19 are the ten "Future" sheets and 20 to 37 the eighteen free ones, which with
    // the first nine make 37.
    const struct {
        int sheet;
        const char* name;
    } names[] = {{1, "Calcul1"},
                 {2, "Calcul2"},
                 {3, "Personnel"},
                 {4, "Fournitures"},
                 {5, "Fabricants"},
                 {6, "Familles"},
                 {8, "Monnaies"},
                 {10, "Future 01"},
                 {19, "Future 10"},
                 {20, "Feuille libre N°1"},
                 {37, "Feuille libre N°18"}};
    for (const auto& n : names)
        EXPECT_EQ(book.SheetName(n.sheet), QString::fromUtf8(n.name)) << n.sheet;
    // Several samples are the far end of a numbered series, which a series one short would miss:
    // on sheet 9, number n is on row n + 3, so 60 is on row 63, and on sheet 6, type 99 is in
    // column 102.
    const struct {
        int sheet, row, col;
        const char* text;
    } cells[] = {
        {2, 7, 1, "PRIX DE VENTE"},
        {2, 11, 5, "(PV - PR) / PV"},
        {3, 3, 11, "Prix de vente effectif"},
        {3, 115, 14, "NOCOEFF"},
        {4, 1, 1, "TYPES DE FOURNITURES"},
        {5, 261, 1,
         "Aussi, si la ligne 253 est remplie, il est vraissemblable que votre devis en comporte plus."},
        {6, 3, 102, "Nb heures type 99"},
        {7, 1, 1, "LISTE DES 'CHAMPS UTILISATEURS'"},
        {8, 1, 1, "LISTE DES MONNAIES"},
        {9, 2, 1, "(Sommes arithmétiques)"},
        {9, 63, 1, "60"}};
    for (const auto& c : cells)
        EXPECT_EQ(book.TextSRC(c.sheet, c.row, c.col), QString::fromUtf8(c.text)) << c.sheet << " " << c.row;
    // The summary's coefficient and margin follow its prices.
    book.SetNumberSRC(2, 7, 3, 150);
    book.SetNumberSRC(2, 7, 8, 100);
    book.Calc().Recalc();
    // A selling price of 150 over a cost of 100 gives the coefficient 1.5. The margin is taken on
    // the selling price: (150 - 100) / 150, or 33.33 percent.
    EXPECT_DOUBLE_EQ(book.NumberSRC(2, 10, 3), 1.5);
    // The margin in percent of the selling price, as the tasks take it.
    EXPECT_NEAR(book.NumberSRC(2, 10, 8), 100.0 / 3.0, 1e-12);
}

// Takes one workbook through the whole round: stored bytes, grid, working file, an edit, a save
// and the stored bytes again.
TEST_F(EnvironmentBookTest, TheStoredEnvironmentReachesTheGridAndGoesBackAtTheSave) {
    const QString concrete = QStringLiteral("Béton prêt à l'emploi");
    QuotationContent content = Tasks();
    content.environment = TemplateBytes([&](sheet::Workbook& b) {
        b.Protection().SetProtected(false, 4);
        b.SetTextSRC(4, 5, 2, concrete);
    });
    // Differs from the sheet 2 that OpenWithEnvironment uses by default, so finding sheet 4 shown
    // means the stored number was followed.
    content.environmentSheet = 4;
    // The supply sheet shows the quotation's supply kinds: kind 1 is on row 5.
    content.supplyKinds = {{1, concrete}};
    Poste* w = OpenWith(QStringLiteral("Stade"), content);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    PosteEnvironment& env = w->Environment();
    EXPECT_EQ(env.CurrentTabVCI, 4);
    EXPECT_EQ(env.Book().Sheet(), 4);
    EXPECT_EQ(env.Book().TextSRC(4, 5, 2), concrete);
    // The opening removed the working file; a second load of the same quotation makes none.
    EXPECT_FALSE(fs::FileExists(Dats()));
    env.EmulateEnvironForm_Load();
    EXPECT_FALSE(fs::FileExists(Dats()));

    // The first write makes the file; a second one without a change writes nothing.
    env.EOverUnload();
    EXPECT_TRUE(fs::FileExists(Dats()));
    // Raised once the working file matches the workbook. While it stays up EOverUnload has nothing
    // to write, and an edit lowers it again.
    EXPECT_TRUE(w->State().UnloadIsOver);
    // Deleting the file makes a second write visible: had EOverUnload written again, the file
    // would be back.
    fs::Kill(Dats());
    env.EOverUnload();
    EXPECT_FALSE(fs::FileExists(Dats()));

    // A change in view E is written and stored at the next save, with the sheet shown.
    w->TheWhereAmIStringValue = QStringLiteral("E");
    // Lowered by hand so that the edit on the next line must be what raises it.
    w->State().RecordEnvironSheet = false;
    env.Book().SetTextSRC(4, 6, 2, QStringLiteral("Acier"));
    // A single cell edit changes both flags: the working file is out of date, and the quotation
    // has an environment to store at its next save.
    EXPECT_FALSE(w->State().UnloadIsOver);
    EXPECT_TRUE(w->State().RecordEnvironSheet);
    Save(w);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(w->State().RecordEnvironSheet);
    int shown = 0;
    const auto back = StoredEnvironment(&shown);
    // The shown sheet is stored beside the bytes, so the quotation can reopen on it.
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(back->TextSRC(4, 6, 2), QStringLiteral("Acier"));
    EXPECT_EQ(back->TextSRC(4, 5, 2), concrete);
}

// Each case stores different bytes and opens the quotation. Three must end with the template after
// one message, and the fourth must be kept and completed in silence.
TEST_F(EnvironmentBookTest, ADamagedWorkingFileIsReplacedByTheTemplateWithItsMessage) {
    const QByteArray sound = TemplateBytes();
    // Long but meaningless, so it is refused for its content; the 2000 bytes cut from a good file
    // get the message about size.
    QByteArray garbage(60000, 'x');
    sheet::Workbook lone;
    lone.SetNumSheets(1);
    lone.SetTextSRC(1, 1, 1, QStringLiteral("seule"));
    sheet::Workbook nine;
    T::Build(nine);
    // Removes the 28 sheets from 10 to 37 and leaves nine, which makes a small but valid workbook.
    nine.DeleteSheets(10, 28);
    nine.SetTextSRC(1, 2, 2, QStringLiteral("gardée"));
    const struct Case {
        const char* name;
        QByteArray bytes;
        QString message; // empty: read without a message
        // Compared with the dialog's own optional title, so an empty string here means a title
        // that was given and is empty, which differs from none.
        std::optional<QString> title;
    } cases[] = {
        {"Tronque", sound.left(2000), TooSmall(), QStringLiteral("TAILLE ENVIRONNEMENT FAIBLE")},
        {"Illisible", garbage, Unreadable(), QString()},
        // A workbook without its price summary is no environment.
        {"SansSynthese", FileBytes(lone), TooSmall(), QStringLiteral("TAILLE ENVIRONNEMENT FAIBLE")},
        // A sound workbook is read whatever its size.
        {"Petit", FileBytes(nine), QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.message.isEmpty())
            ui::TestScript::Answer(ui::vbOK);
        Poste* w = OpenWithEnvironment(QString::fromUtf8(c.name), c.bytes);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        sheet::Workbook& book = w->Environment().Book();
        // Runs for the nine-sheet workbook too, which therefore has to be extended to 37 sheets
        // while keeping its own text.
        ExpectTemplateShape(book);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
            EXPECT_EQ(book.TextSRC(1, 2, 2), QStringLiteral("gardée"));
        } else {
            const ui::DialogRecord* shown = ui::TestScript::FindMessage(c.message);
            ASSERT_NE(shown, nullptr) << testsupport::ScriptLog();
            EXPECT_EQ(ui::TestScript::Messages().size(), size_t(1)) << testsupport::ScriptLog();
            EXPECT_EQ(shown->icon, ui::vbCritical);
            EXPECT_EQ(shown->title, c.title);
            // The template replaced it, and goes back with the next save.
            EXPECT_TRUE(book.TextSRC(1, 1, 1).isEmpty());
        }
        // Closed on each pass so that the next case starts without this window or its messages.
        CloseUnsaved(w);
    }
}

// The same damage is met in two ways: the import only wants to be told by a flag, while a normal
// activation repairs the workbook and tells the user.
TEST_F(EnvironmentBookTest, AnActivationAfterDamageResetsThePricingModeOrLeavesTheDamageToTheImport) {
    Poste* w = NewQuotation(QStringLiteral("import.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ui::TestScript::ClearLog();
    PosteEnvironment& env = w->Environment();
    // Overwrites the working file with unreadable bytes and lowers the loaded flag, so the next
    // activation reads the file again. An ASSERT that fails in here leaves only the lambda, not
    // the test.
    const auto damage = [&] {
        QFile file(fs::ToNative(Dats()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(70000, '#'));
        file.close();
        env.DataSheetIsLoaded = false;
    };
    // The import asks for no message: the workbook stays and the flag tells it.
    damage();
    env.Book().SetTextSRC(1, 1, 1, QStringLiteral("avant"));
    // This global text is what tells the activation that an import is calling. It is cleared right
    // after the call, or the second activation would take the silent path as well.
    DialogText1 = QStringLiteral("FROMELOAD");
    env.EnvironForm_Activate();
    DialogText1.clear();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_TRUE(env.EnvironBookDamaged);
    EXPECT_EQ(env.Book().TextSRC(1, 1, 1), QStringLiteral("avant"));

    damage();
    // Set to 1 so that the return to 0 is seen as an effect of the repair.
    w->PVMode = 1;
    ui::TestScript::Answer(ui::vbOK);
    env.EnvironForm_Activate();
    EXPECT_TRUE(testsupport::MessageShown(Unreadable()));
    EXPECT_FALSE(env.EnvironBookDamaged);
    EXPECT_EQ(w->PVMode, 0);
    // The text typed before the first activation survived that one and is gone now, so the
    // template really took the workbook's place.
    EXPECT_TRUE(env.Book().TextSRC(1, 1, 1).isEmpty());
    ExpectTemplateShape(env.Book());
}

TEST_F(EnvironmentBookTest, AfterAFailedStoreTheLastGoodCopyIsShownOrElseTheTemplate) {
    // A note of the user's on the first calculation sheet, which nothing rebuilds from the rate
    // tables: only the stored copy can bring it back.
    const QString note = QStringLiteral("Métré du chef d'équipe");
    const QByteArray good = TemplateBytes([&](sheet::Workbook& b) {
        b.Protection().SetProtected(false, 1);
        b.SetTextSRC(1, 2, 2, note);
    });
    const struct Case {
        const char* name;
        QByteArray stored;
        QString message;
        int icon;
    } cases[] = {{"Bonne", good, LastGoodCopy(), ui::vbExclamation},
                 {"Aucune", QByteArray(), BadlySaved(), ui::vbCritical}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuotationContent content = Tasks();
        content.environment = c.stored;
        // The mark a failed store leaves in the quotation. It is read back below as the option
        // Dont_Load_Env, which the next good save sets to 0.
        content.dontLoadEnvironment = -1;
        ui::TestScript::Answer(ui::vbOK);
        Poste* w = OpenWith(QString::fromUtf8(c.name), content);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        const ui::DialogRecord* shown = ui::TestScript::FindMessage(c.message);
        ASSERT_NE(shown, nullptr) << testsupport::ScriptLog();
        EXPECT_EQ(shown->icon, c.icon);
        // Only the message about the reset workbook is checked for an empty title; the warning has
        // no such check.
        if (c.icon == ui::vbCritical) {
            EXPECT_EQ(shown->titleKind(), ui::TitleKind::Empty);
        }
        sheet::Workbook& book = w->Environment().Book();
        ExpectTemplateShape(book);
        // The note appears only if the stored copy was loaded. Without one the same cell is empty,
        // as in the template.
        EXPECT_EQ(book.TextSRC(1, 2, 2), c.stored.isEmpty() ? QString() : note);
        // The next save stores it and clears the mark.
        Save(w);
        EXPECT_EQ(Option(CurrentSlot().QuotationFilePaths, QStringLiteral("Dont_Load_Env")), 0);
        EXPECT_EQ(StoredEnvironment()->NumSheets(), 37);
        CloseUnsaved(w);
    }
}

// A save that cannot write the working file must say so, leave the stored copy as it was and keep
// the edit in memory for another try.
TEST_F(EnvironmentBookTest, AWorkingFileThatCannotBeWrittenFailsTheSaveAndKeepsTheStoredCopy) {
    const QByteArray stored = TemplateBytes([](sheet::Workbook& b) {
        b.Protection().SetProtected(false, 1);
        b.SetTextSRC(1, 2, 2, QStringLiteral("stockée"));
    });
    Poste* w = OpenWithEnvironment(QStringLiteral("Verrou"), stored);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->TheWhereAmIStringValue = QStringLiteral("E");
    w->Environment().Book().SetTextSRC(1, 2, 2, QStringLiteral("perdue"));
    // A folder where the file is written aside: neither the write nor the rename can be made.
    ASSERT_TRUE(QDir().mkpath(fs::ToNative(Dats() + QStringLiteral("~"))));
    // Queued together because the failing save raises its dialogs one after another inside a
    // single menu click.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK, ui::vbOK});
    w->MnuFileItem_Click(4);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Erreur en sauvegarde de la feuille d'environnement")))
        << testsupport::ScriptLog();
    const ui::DialogRecord* notSaved = ui::TestScript::FindMessage(QStringLiteral("Le devis n'a pas été enregistré correctement !"));
    ASSERT_NE(notSaved, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(notSaved->titleKind(), ui::TitleKind::Empty);
    // Still down, so the next save knows that the working file has to be written. If it were up,
    // that save would skip the write and the edit would not be stored.
    EXPECT_FALSE(w->State().UnloadIsOver);
    EXPECT_EQ(StoredEnvironment()->TextSRC(1, 2, 2), QStringLiteral("stockée"));
    // Once the way is free the same save stores the change.
    QDir(fs::ToNative(Dats() + QStringLiteral("~"))).removeRecursively();
    ui::TestScript::ClearLog();
    Save(w);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // The edit was not made again, so it comes from the workbook the window kept through the
    // failed save.
    EXPECT_EQ(StoredEnvironment()->TextSRC(1, 2, 2), QStringLiteral("perdue"));
}

// Workbooks with fewer sheets than the template gain the missing ones, and one with more keeps its
// extras.
TEST_F(EnvironmentBookTest, OlderWorkbooksAreBroughtToTheCurrentStructure) {
    const struct Case {
        const char* name;
        int sheets; // of the stored workbook
        int expected;
    } cases[] = {{"Sept", 7, 37}, {"Neuf", 9, 37}, {"Trenteneuf", 39, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::Workbook old;
        T::Build(old);
        // For seven sheets this deletes 30 from sheet 8 on; for 39 the other branch inserts two
        // after sheet 37.
        if (c.sheets < 37)
            old.DeleteSheets(c.sheets + 1, 37 - c.sheets);
        else
            old.InsertSheets(38, c.sheets - 37);
        // The text goes on the last sheet the old workbook has, next to where sheets are added, so
        // an insertion in the wrong place would move it.
        old.Protection().SetProtected(false, c.sheets);
        old.SetTextSRC(c.sheets, 2, 2, QStringLiteral("dernière"));
        Poste* w = OpenWithEnvironment(QString::fromUtf8(c.name), FileBytes(old));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        sheet::Workbook& book = w->Environment().Book();
        // Asserted because sheets up to number 37 are read below.
        ASSERT_EQ(book.NumSheets(), c.expected);
        // What the user had stays where it was.
        EXPECT_EQ(book.TextSRC(c.sheets, 2, 2), QStringLiteral("dernière"));
        EXPECT_EQ(book.SheetName(8), QStringLiteral("Monnaies"));
        EXPECT_EQ(book.MaxRow(8), 104);
        // The five columns of the list, and the two rate columns its data area adds: the
        // quotation's second currency, FRF, is on row 6 at 6.55957 francs to the euro.
        EXPECT_EQ(book.MaxCol(8), 7);
        EXPECT_NEAR(book.NumberSRC(8, 6, 7), 6.55957, 1e-9);
        EXPECT_TRUE(book.Protection().Protected(8));
        EXPECT_TRUE(book.Formats().LockedSRC(8, 104, 5));
        EXPECT_EQ(book.SheetName(9), QStringLiteral("Champs personnalisés"));
        // Fields 01 to 60 take rows 4 to 63, below three rows of heading.
        EXPECT_EQ(book.MaxRow(9), 63);
        EXPECT_EQ(book.MaxCol(9), 3);
        EXPECT_EQ(book.TextSRC(9, 4, 1), QStringLiteral("01"));
        EXPECT_EQ(book.TextSRC(9, 63, 1), QStringLiteral("60"));
        EXPECT_EQ(book.SheetName(10), QStringLiteral("Future 01"));
        EXPECT_EQ(book.SheetName(37), QStringLiteral("Feuille libre N°18"));
        // Protection stops typing only in locked cells, so a protected sheet with this cell
        // unlocked still lets the user fill it in.
        EXPECT_FALSE(book.Formats().LockedSRC(25, 500, 30));
        EXPECT_TRUE(book.Protection().Protected(25));
        CloseUnsaved(w);
    }
}

// Formulas refer to the summary by sheet name and the user may rename it, so the name has to be
// asked for each time a formula is built.
TEST_F(EnvironmentBookTest, FormulasNameThePriceSummaryByItsCurrentName) {
    Poste* w = NewQuotation(QStringLiteral("synthese.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ASSERT_EQ(w->Environment().Book().NumSheets(), 37);
    PosteEnvironment& env = w->Environment();
    EXPECT_EQ(env.GetCalc2SheetName(), QStringLiteral("Calcul2"));
    env.Book().SetSheetName(2, QStringLiteral("Synthèse du prix"));
    EXPECT_EQ(env.GetCalc2SheetName(), QStringLiteral("Synthèse du prix"));
    // A formula built with it reads the summary.
    env.Book().SetFormulaSRC(
        1, 1, 1, sheet::formula::SheetPrefix(env.GetCalc2SheetName()) + QStringLiteral("$C$10*2"));
    env.Book().Calc().Recalc();
    // $C$10 is row 10, column 3 of the summary, so the cell must hold twice that value; a prefix
    // that did not match the renamed sheet could not give it.
    EXPECT_DOUBLE_EQ(env.Book().NumberSRC(1, 1, 1), 2 * env.Book().NumberSRC(2, 10, 3));
    // Empties the name directly in the sheet to reach the fallback: with no name to return, the
    // method gives the template's "Calcul2".
    env.Book().SheetAt(2).name.clear();
    EXPECT_EQ(env.GetCalc2SheetName(), QStringLiteral("Calcul2"));
}

} // namespace
