// The environment workbook of another quotation taken into the open one through the tool of view
// E: from a .DEV or a .DVZ of the same pricing mode, the refusals, a damaged workbook and an
// unreadable file, the locked rates, and the other file left as it was.
#include "tests/quotewin/environment/EnvironCommandsFixture.h"

#include "core/Wendrix_System.h"
#include "platform/fs/TextFile.h"
#include "quotefile/ForMainOnly_Options.h"
#include "platform/sheet/Worksheet.h"
#include "quotewin/environment/EnvironTemplate.h"

#include <QDir>
#include <QFile>

namespace {

using testsupport::EnvironCommandsFixture;
using testsupport::QuotationContent;
using ui::TestScript;
namespace Tmpl = EnvironTemplate;

const QString Marker = QStringLiteral("ENVIRONNEMENT IMPORTE");

class EnvironImportTest : public EnvironCommandsFixture {
protected:
    // The other quotation's workbook: the template with a mark on a free sheet, a rate label, a
    // name of another language and a formula reading it.
    static QByteArray OtherWorkbook() {
        sheet::Workbook book;
        Tmpl::Build(book);
        book.SetTextSRC(kFree, 1, 1, Marker);
        book.SetTextSRC(kLabour, 5, 2, QStringLiteral("Poseur importé"));
        book.DefinedNames().SetDefinedName(QStringLiteral("ENV_FileName"), QStringLiteral("\"autre.dev\""));
        book.SetFormulaSRC(1, 5, 2, QStringLiteral("ENV_FileName"));
        return book.ToBytes();
    }
    // A quotation of two tasks in pricing mode `mode`, with its workbook shown on sheet 4.
    static QuotationContent Other(int mode, const std::optional<QByteArray>& workbook = OtherWorkbook()) {
        QuotationContent content = testsupport::RealisticContent({1, 2, 4});
        content.environment = workbook;
        content.environmentSheet = 4;
        content.options = {{QStringLiteral("Envir_Mode"), mode},
                           {QStringLiteral("SecondEnvir_Word"), 4},
                           {QStringLiteral("ThirdEnvir_Word"), 9}};
        return content;
    }
    QString BuildOther(const QString& name, const QuotationContent& content) {
        const QString path = Folder + name;
        if (name.endsWith(QLatin1String(".DVZ"), Qt::CaseInsensitive))
            testsupport::BuildCompressedQuotation(path, content);
        else
            testsupport::BuildQuotation(path, content);
        return path;
    }
    // The import of `path` as the user asks for it.
    void Import(const QString& path, std::initializer_list<int> buttons = {}) {
        TestScript::AnswerPaths({path});
        if (path.endsWith(QLatin1String(".DVZ"), Qt::CaseInsensitive))
            AnswerZipWindow();
        for (int b : buttons)
            TestScript::Answer(b);
        Dispatch("ID_Chargerfeuillecomplète");
    }
    // Every entry of every sheet, to tell that a workbook came back exactly.
    QStringList AllCells() {
        QStringList cells;
        sheet::Workbook& b = Env1();
        for (int s = 1; s <= b.NumSheets(); ++s) {
            cells << b.SheetName(s);
            const auto& rows = b.SheetAt(s).Rows();
            for (size_t r = 0; r < rows.size(); ++r)
                for (const sheet::CellRec& c : rows[r].cells)
                    if (const QString e = b.EntrySRC(s, int(r) + 1, c.col); !e.isEmpty())
                        cells << QStringLiteral("%1!%2,%3=").arg(s).arg(r + 1).arg(c.col) + e;
        }
        return cells;
    }
    // What the import may leave in the private temporary folder and the cache: nothing of its own.
    static QStringList ScratchFiles() {
        QStringList found;
        for (const QString& folder : {TempFolder, Cache})
            for (const QString& name : QDir(fs::ToNative(folder)).entryList(QDir::Files))
                if (name.startsWith(QLatin1String("DATALOAD"), Qt::CaseInsensitive) ||
                    name.startsWith(QLatin1String("DATACOPY"), Qt::CaseInsensitive) ||
                    name.startsWith(QLatin1String("ENVDVZ"), Qt::CaseInsensitive) ||
                    name.startsWith(QLatin1String("ENVOLD"), Qt::CaseInsensitive))
                    found << name;
        return found;
    }
    static QStringList CacheFiles() { return QDir(fs::ToNative(Cache)).entryList(QDir::Files); }
};

TEST_F(EnvironImportTest, AnotherQuotationOfTheSameModeGivesItsWorkbookAndOptionWords) {
    for (const char* name : {"Autre.DEV", "Compresse.DVZ"}) {
        SCOPED_TRACE(name);
        const QString other = BuildOther(QString::fromLatin1(name), Other(0));
        const QByteArray before = Bytes(other);
        const QStringList cache = CacheFiles();
        ClearFlags();
        w_->SecondEnvirWord = 0;
        w_->ThirdEnvirWord = 0;
        OnSheet(kLabour);
        const QString labour = Env1().TextSRC(kLabour, 5, 2);
        TestScript::ClearLog();
        Import(other);
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        const ui::DialogRecord* dialog = nullptr;
        for (const ui::DialogRecord& r : TestScript::Log())
            if (r.kind == ui::DialogKind::FileOpen)
                dialog = &r;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text, QStringLiteral("Importer feuille"));

        sheet::Workbook& book = Env1();
        EXPECT_EQ(book.NumSheets(), 37);
        EXPECT_EQ(book.TextSRC(kFree, 1, 1), Marker);
        // The rates are this quotation's: its rate sheets show its own tables.
        EXPECT_EQ(book.TextSRC(kLabour, 5, 2), labour);
        EXPECT_EQ(w_->SecondEnvirWord, 4);
        EXPECT_EQ(w_->ThirdEnvirWord, 9);
        EXPECT_EQ(Env().CurrentTabVCI, 4);
        EXPECT_EQ(book.Sheet(), 4);
        // The names of the other language in their French form, the file's names this quotation's.
        EXPECT_EQ(book.FormulaSRC(1, 5, 2), QStringLiteral("ENV_NomDeFichier"));
        EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("ENV_FileName")));
        EXPECT_EQ(book.TextSRC(1, 5, 2).toUpper(), QStringLiteral("FENETRE.DEV"));
        EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("ENV_CheminDeFichier")));
        EXPECT_FALSE(Env().EnvironImportRunning);
        EXPECT_TRUE(Marked()) << "stored at the next save";
        // The other file as it was, its expanded copy gone, the cache folder untouched.
        EXPECT_EQ(Bytes(other), before);
        EXPECT_EQ(ScratchFiles(), QStringList());
        EXPECT_EQ(CacheFiles(), cache);
    }

    // The save stores the imported workbook with the quotation.
    TestScript::ClearLog();
    AnswerZipWindow();
    w_->MnuFileItem_Click(4);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(CurrentSlot().QuotationFilePaths, false, true);
    const db::RecordsetPtr rs = d->OpenRecordset(QStringLiteral("SELECT DataString FROM EnvironTable"),
                                                 db::dbOpenSnapshot);
    sheet::Workbook stored;
    stored.FromBytes(rs->Fields(0).Value().toByteArray());
    rs->Close();
    d->Close();
    EXPECT_EQ(stored.TextSRC(kFree, 1, 1), Marker);
}

// The imported workbook is the one the opening of the quotation lays out from the same working
// file: the same records with the same entries, shown values and formats, the same rows, columns,
// names and locks.
TEST_F(EnvironImportTest, TheImportedWorkbookIsTheOneTheOpeningLaysOutFromTheSameFile) {
    const QString other = BuildOther(QStringLiteral("Autre.DEV"), Other(0));
    TestScript::ClearLog();
    Import(other);
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const std::unique_ptr<sheet::Workbook> imported = Env1().Clone();
    w_->State().UnloadIsOver = false;
    Env().EOverUnload();
    Env().DataSheetIsLoaded = false;
    Env().EnvironForm_Activate();
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    const sheet::Workbook& opened = Env1();
    ASSERT_EQ(opened.NumSheets(), imported->NumSheets());
    EXPECT_EQ(opened.DefinedNames().Names().size(), imported->DefinedNames().Names().size());
    for (const auto& [key, entry] : imported->DefinedNames().Names())
        EXPECT_EQ(opened.DefinedNames().DefinedName(entry.name), imported->DefinedNames().DefinedName(entry.name))
            << entry.name.toStdString();
    for (int s = 1; s <= opened.NumSheets(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(opened.SheetName(s), imported->SheetName(s));
        EXPECT_EQ(opened.Protection().Protected(s), imported->Protection().Protected(s));
        const auto& rows = opened.SheetAt(s).Rows();
        const auto& others = imported->SheetAt(s).Rows();
        ASSERT_EQ(rows.size(), others.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            const int row = int(r) + 1;
            ASSERT_EQ(rows[r].cells.size(), others[r].cells.size()) << "row " << row;
            EXPECT_EQ(opened.Layout().RowHeight(row, s), imported->Layout().RowHeight(row, s)) << "row " << row;
            EXPECT_EQ(opened.Layout().RowHidden(row, s), imported->Layout().RowHidden(row, s)) << "row " << row;
            for (size_t i = 0; i < rows[r].cells.size(); ++i) {
                const int col = rows[r].cells[i].col;
                ASSERT_EQ(col, others[r].cells[i].col) << "row " << row;
                EXPECT_EQ(opened.EntrySRC(s, row, col), imported->EntrySRC(s, row, col)) << row << "," << col;
                EXPECT_EQ(opened.TextSRC(s, row, col), imported->TextSRC(s, row, col)) << row << "," << col;
                EXPECT_TRUE(opened.Formats().FormatSRC(s, row, col) == imported->Formats().FormatSRC(s, row, col))
                    << row << "," << col;
            }
        }
        for (int col = 1; col <= sheet::kMaxCols; ++col) {
            EXPECT_EQ(opened.Layout().ColWidthTwips(col, s), imported->Layout().ColWidthTwips(col, s)) << col;
            EXPECT_EQ(opened.Layout().ColHidden(col, s), imported->Layout().ColHidden(col, s)) << col;
        }
    }
}

struct RefusalCase {
    const char* name;
    int openMode;
    std::function<QString()> file;
    QString message;
    QString title;
    int icon;
};

TEST_F(EnvironImportTest, TheOwnFileAnEmptyEnvironmentAndAnotherPricingModeAreRefused) {
    const QString modeLead = QStringLiteral(
        "Le devis sélectionné n'emploie pas le même mode d'évaluation des prix de vente que le devis ouvert.\r"
        "Placez vous en mode '");
    const std::vector<RefusalCase> cases = {
        {"the open quotation, named in other letters", 0, [this] { return path_.toLower(); },
         QStringLiteral("Le devis sélectionné est aussi\rcelui qui est actuellement chargé !"), QString(),
         ui::vbExclamation},
        {"an empty stored environment", 0,
         [this] { return BuildOther(QStringLiteral("Vide.DEV"), Other(0, QByteArray())); },
         QStringLiteral("Le devis demandé ne comporte\rpas de feuille d'environnement\rparamétrée !"), QString(),
         ui::vbExclamation},
        {"mode 1 against 0", 0,
         [this] { return BuildOther(QStringLiteral("Mode1.DEV"), Other(1)); },
         modeLead + QStringLiteral("Environnement + coefficients' et essayez à nouveau."),
         QStringLiteral("Mode différent"), ui::vbExclamation},
        {"mode 2 against 0", 0,
         [this] { return BuildOther(QStringLiteral("Mode2.DEV"), Other(2)); },
         modeLead + QStringLiteral("Coefficients seuls' et essayez à nouveau."), QStringLiteral("Mode différent"),
         ui::vbExclamation},
        {"mode 0 against 1", 1,
         [this] { return BuildOther(QStringLiteral("Mode0.DEV"), Other(0)); },
         modeLead + QStringLiteral("Environnement seul' et essayez à nouveau."), QStringLiteral("Mode différent"),
         ui::vbExclamation},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        w_->PVMode = int16_t(c.openMode);
        const QString file = c.file();
        const QStringList before = AllCells();
        w_->SecondEnvirWord = 32;
        const int16_t sheetBefore = Env().CurrentTabVCI;
        TestScript::ClearLog();
        Import(file, {ui::vbOK});
        const auto messages = TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].title.value_or(QStringLiteral("<absent>")), c.title);
        EXPECT_EQ(messages[0].icon, c.icon);
        EXPECT_EQ(AllCells(), before);
        EXPECT_EQ(w_->SecondEnvirWord, 32);
        EXPECT_EQ(Env().CurrentTabVCI, sheetBefore);
        EXPECT_FALSE(Env().EnvironImportRunning);
        EXPECT_TRUE(Env1().RepaintOn());
        EXPECT_EQ(ScratchFiles(), QStringList());
    }
}

// A workbook that does not read brings the previous one back exactly; a file that is no
// quotation, or one without its pricing mode, is told with the message of an unreadable file.
TEST_F(EnvironImportTest, ADamagedWorkbookOrAnUnreadableFileLeavesTheWorkbookAsItWas) {
    Env1().SetTextSRC(kFree, 2, 2, QStringLiteral("de ce devis"));
    const QStringList before = AllCells();
    // Bytes that are no workbook, and a workbook of one sheet that the grid takes before it fails.
    sheet::Workbook lone;
    lone.SetTextSRC(1, 1, 1, QStringLiteral("seul"));
    const std::vector<QByteArray> payloads = {QByteArray(60000, 'x'), lone.ToBytes()};
    for (size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(i);
        const QString damaged = BuildOther(QStringLiteral("Abime%1.DEV").arg(i), Other(0, payloads[i]));
        TestScript::ClearLog();
        Import(damaged, {ui::vbOK});
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral(
                      "La feuille n'a pas pu être chargée car elle est endommagée ou dans un format non reconnu.")});
        EXPECT_EQ(AllCells(), before);
        EXPECT_EQ(w_->SecondEnvirWord & 4, 0) << "the other quotation's words are not taken";
        EXPECT_EQ(ScratchFiles(), QStringList());
    }

    const QString text = Folder + QStringLiteral("Texte.DEV");
    fs::WriteTextLines(text, {QStringLiteral("ceci n'est pas un devis")});
    const QString noMode = BuildOther(QStringLiteral("SansMode.DEV"), Other(0));
    Execute(noMode, QStringLiteral("DELETE FROM OptionsTable WHERE OptionLabel = 'Envir_Mode'"));
    // The catalogue no longer describes the table of the stored workbook: a damaged file.
    const QString badEntry = BuildOther(QStringLiteral("CatalogueAbime.DEV"), Other(0));
    Execute(badEntry, QStringLiteral("DELETE FROM MSysDaoFields WHERE Name = 'CurrentSheet' AND TableId IN "
                                     "(SELECT TableId FROM MSysDaoTables WHERE Name = 'EnvironTable')"));
    for (const QString& file : {text, noMode, badEntry}) {
        SCOPED_TRACE(file.toStdString());
        TestScript::ClearLog();
        Import(file, {ui::vbOK});
        const auto messages = TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
        EXPECT_TRUE(messages[0].text.startsWith(
            QStringLiteral("Le fichier demandé ne peut être lu. Il se peut que son format soit incompatible avec "
                           "cette version de Zexora !\rEmployez les fonctions copier/coller de Windows pour "
                           "récupèrer les données.\r\r")))
            << messages[0].text.toStdString();
        EXPECT_EQ(messages[0].title.value_or(QString()), QStringLiteral("Impossible de charger la feuille"));
        EXPECT_EQ(messages[0].icon, ui::vbCritical);
        EXPECT_EQ(AllCells(), before);
        EXPECT_EQ(ScratchFiles(), QStringList());
    }
}

// Rates the quotation keeps locked would come in with another workbook: the import is refused
// before anything is asked.
TEST_F(EnvironImportTest, LockedRatesRefuseTheImport) {
    const QString other = BuildOther(QStringLiteral("Autre.DEV"), Other(0));
    w_->WFKindIsLocked = -1;
    w_->CurrencyIsLocked = -1;
    const QStringList before = AllCells();
    TestScript::Answer(ui::vbOK);
    Dispatch("ID_Chargerfeuillecomplète");
    const auto messages = TestScript::Messages();
    ASSERT_EQ(TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("L'environnement d'un autre devis ne peut être importé : des tables de taux sont "
                             "verrouillées sur ce devis.\r"
                             "L'accès aux types de main d'oeuvre a été verrouillé sur ce devis !\r"
                             "L'accès à la définition des monnaies a été verrouillé sur ce devis !"));
    EXPECT_EQ(messages[0].title.value_or(QString()), QStringLiteral("Accès interdit"));
    EXPECT_EQ(AllCells(), before);
    (void)other;
}

// An older quotation is brought to the current layout on a private copy: the file chosen keeps
// every byte.
TEST_F(EnvironImportTest, AnOlderQuotationIsConvertedOnACopy) {
    QuotationContent content = Other(0);
    content.version = 602;
    const QString other = BuildOther(QStringLiteral("Ancien.DEV"), content);
    const QByteArray before = Bytes(other);
    Import(other);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Env1().TextSRC(kFree, 1, 1), Marker);
    EXPECT_EQ(Bytes(other), before);
    EXPECT_EQ(Option(other, QStringLiteral("VersionIdentifier")), 602);
    EXPECT_EQ(ScratchFiles(), QStringList());
    EXPECT_FALSE(fs::FileExists(Folder + QStringLiteral("Ancienne version de Ancien.DEV")));
}

} // namespace
