// The environment workbook and the spreadsheet application: the export written and opened in the
// program the paths file names (asked for and remembered when missing), and the import of a
// workbook edited there, brought back to the program's sheets, or refused with the previous
// workbook back.
#include "tests/quotewin/environment/EnvironCommandsFixture.h"

#include "core/SpreadsheetProgram.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Worksheet.h"
#include "quotewin/environment/EnvironTemplate.h"

#include <QDir>
#include <QFile>

namespace {

using testsupport::EnvironCommandsFixture;
using ui::TestScript;
namespace Tmpl = EnvironTemplate;

// Blank line between the paragraphs of the messages these tests expect. Texts are compared whole
// or by their start, so the line ends count: the message about locked sheets, for one, uses a lone
// \r instead.
const QString CRLF2 = QStringLiteral("\r\n\r\n");

// The helpers put programs and workbooks on disk, queue the user's answers, send the tool through
// Dispatch, and read the outcome from the script log, the files and the open workbook.
class EnvironExchangeTest : public EnvironCommandsFixture {
protected:
    // The base set-up opens the window first. The paths file, the default program and the export
    // file sit at fixed paths, so one left by an earlier test would decide whether the user is
    // asked for the program.
    void SetUp() override {
        EnvironCommandsFixture::SetUp();
        for (const QString& f : {SpreadsheetProgram::PathsFile(), SpreadsheetProgram::DefaultProgramPath(),
                                 EnvironmentImports::ExportFile()})
            if (fs::FileExists(f))
                fs::Kill(f);
        if (!fs::FolderExists(Programs))
            fs::MkDir(Programs);
    }
    // Ends with a backslash so that file names are appended directly.
    static inline const QString Programs = QStringLiteral("C:\\TABLEURS\\");
    // A program that may be started.
    static QString Program(const QString& path) {
        // Qt needs the host's form of the path, while the caller gets back the path it gave: that
        // form goes into the paths file, and ToNative is applied again when a launch is compared.
        const QString native = fs::ToNative(path);
        QDir().mkpath(QFileInfo(native).absolutePath());
        QFile file(native);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // A newly created file normally has no execute right; it is added to the rights the file
        // already has.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // The programs started since the log was cleared, each with its arguments.
    static QStringList Launches() { return testsupport::LaunchesShown(); }
    // Gives the last file dialog of the log, or null when none was shown. The pointer refers to a
    // log record, so use it before the log is cleared.
    static const ui::DialogRecord* FileDialog() {
        const ui::DialogRecord* found = nullptr;
        for (const ui::DialogRecord& r : TestScript::Log())
            if (r.kind == ui::DialogKind::FileOpen)
                found = &r;
        return found;
    }
    // A flat picture of the workbook, compared before and after a refused import. Each sheet gives
    // its name, then its non-empty entries with their position: row 3, column 3 of sheet 20 starts
    // with "20!3,3=". Formats and locks are not part of it.
    QStringList AllCells() {
        QStringList cells;
        sheet::Workbook& b = Env1();
        for (int s = 1; s <= b.NumSheets(); ++s) {
            cells << b.SheetName(s);
            // Stored rows count from 0 and the workbook's calls from 1, hence the r + 1 below.
            const auto& rows = b.SheetAt(s).Rows();
            for (size_t r = 0; r < rows.size(); ++r)
                for (const sheet::CellRec& c : rows[r].cells)
                    if (const QString e = b.EntrySRC(s, int(r) + 1, c.col); !e.isEmpty())
                        cells << QStringLiteral("%1!%2,%3=").arg(s).arg(r + 1).arg(c.col) + e;
        }
        return cells;
    }
    // Compared to the letter with the message shown, so a change of wording or spelling in the
    // program has to be made here too.
    static QString Warning() {
        return QStringLiteral("CETTE FONTION EST RESERVEE A DES UTILISAEURS AVERTIS") + CRLF2 +
               QStringLiteral("Il est impératif que les documents Ms Excel importés respectent précisément le "
                              "format de Zexora et comportent toutes les formules nécessaires à la logique du "
                              "programme.") +
               CRLF2 +
               QStringLiteral("La solution la plus simple pour s'en assurer consiste à exporter la feuille vers "
                              "Excel, à y faire les modifications souhaitées sous Excel et à ré-importer ce ficher "
                              "vers Zexora.") +
               CRLF2 + QStringLiteral("TOUTE AUTRE METHODE EST FORTEMENT DECONSEILLEE !") + CRLF2 +
               QStringLiteral("Ne touchez pas, sous Excel aux onglets 'Personnel', 'Fournitures', 'Fabricants', "
                              "'Familles', 'Champs utilisateurs' et 'Monnaies' et ne renommez surtout aucun onglet !");
    }
    // The file is named as the user chose it, not in its native form.
    static QString Unreadable(const QString& file) {
        return QStringLiteral("Impossible de lire ou d'interpréter le fichier : ") + file + CRLF2 +
               QStringLiteral("Assurez vous que le format est bien Excel 5, Excel 95 ou Excel 97");
    }
    // The import of `file` as the user asks for it: the warning read, the file chosen.
    void Import(const QString& file, std::initializer_list<int> then = {}) {
        // The dialogs run inside Dispatch, so every answer is queued before it. `then` holds the
        // buttons for messages after the file is chosen: {ui::vbOK} closes a refusal, and an empty
        // list means that only the warning is expected.
        TestScript::Answer(ui::vbOK);
        TestScript::AnswerPaths({file});
        for (int b : then)
            TestScript::Answer(b);
        Dispatch("ID_ImportEnviron");
    }
    // The workbook as the export writes it, read back by the engine.
    static std::unique_ptr<sheet::Workbook> Exported() {
        auto book = std::make_unique<sheet::Workbook>();
        // EXPECT rather than ASSERT, because a Google Test ASSERT cannot be used in a function
        // that returns a value.
        EXPECT_EQ(book->Read(EnvironmentImports::ExportFile()), sheet::FileType::Spreadsheet);
        return book;
    }
};

TEST_F(EnvironExchangeTest, TheExportWritesTheWorkbookAndStartsTheProgramThePathsFileNames) {
    const QString excel = Program(Programs + QStringLiteral("tableur"));
    // The two-line form of the paths file: a title, then the program's path.
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {QStringLiteral("MS EXCEL"), excel});
    sheet::Workbook& book = Env1();
    // A mark typed after the set-up, to tell that the file holds the workbook as it stands at the
    // export.
    book.SetTextSRC(kFree, 2, 3, QStringLiteral("premier"));
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const QString workbook = fs::ToNative(EnvironmentImports::ExportFile());
    // A launch is logged as the program, a space and its argument, both paths in native form.
    EXPECT_EQ(Launches(), QStringList{fs::ToNative(excel) + u' ' + workbook});
    {
        const std::unique_ptr<sheet::Workbook> exported = Exported();
        const sheet::Workbook& back = *exported;
        EXPECT_EQ(back.NumSheets(), book.NumSheets());
        EXPECT_EQ(back.SheetName(3), book.SheetName(3));
        EXPECT_EQ(back.TextSRC(kFree, 2, 3), QStringLiteral("premier"));
        // The formulas and names the program relies on come back as the engine wrote them.
        for (int row = 4; row <= 11; ++row)
            EXPECT_EQ(back.FormulaSRC(Tmpl::SummarySheet, row, 3), book.FormulaSRC(Tmpl::SummarySheet, row, 3))
                << row;
        // The formula's text is compared above; this compares the value it shows.
        EXPECT_DOUBLE_EQ(back.NumberSRC(Tmpl::SummarySheet, 7, 3), book.NumberSRC(Tmpl::SummarySheet, 7, 3));
        EXPECT_EQ(back.DefinedNames().DefinedName(QStringLiteral("ENV_NomDeFichier")),
                  book.DefinedNames().DefinedName(QStringLiteral("ENV_NomDeFichier")));
    }
    // After the export the window is as before: no sheet tabs showing and its windows unlocked.
    EXPECT_FALSE(book.ShowTabs());
    EXPECT_FALSE(WindowsLocked);

    // A second export replaces the first.
    book.SetTextSRC(kFree, 2, 3, QStringLiteral("second"));
    // Without this the launch of the first export would be counted in the size checked below.
    TestScript::ClearLog();
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(Exported()->TextSRC(kFree, 2, 3), QStringLiteral("second"));
    EXPECT_EQ(Launches().size(), 1);
}

// One row of the table: `lines`, `atDefault` and `chosen` set the scene, while `asked`, `started`
// and `after` are what the export must do. An empty `after` stands for no paths file at all.
struct LocateCase {
    const char* name;
    QStringList lines;  // of ZXAPPPaths.INI; none: no file
    bool atDefault;     // a program at the default path
    bool asked;         // the user is asked where the program is
    QString chosen;     // what the user answers when asked; "" cancels
    QString started;    // the program started, "" none
    QStringList after;  // the paths file afterwards
};

TEST_F(EnvironExchangeTest, TheProgramIsFoundInThePathsFileAtTheDefaultPathOrAskedForAndRemembered) {
    const QString tableur = Programs + QStringLiteral("tableur");
    const QString autre = Programs + QStringLiteral("autre");
    const QString absent = Programs + QStringLiteral("absent");
    const QString byDefault = SpreadsheetProgram::DefaultProgramPath();
    // The rows also fix the order of the search: a path in the file wins over a program at the
    // default place, and a lone path is not rewritten with a title. A program found at the default
    // place is not written to the paths file; one the user chose is, under the title line.
    const std::vector<LocateCase> cases = {
        {"the title line then the path", {QStringLiteral("MS EXCEL"), tableur}, false, false, QString(), tableur,
         {QStringLiteral("MS EXCEL"), tableur}},
        {"a lone path", {tableur}, true, false, QString(), tableur, {tableur}},
        {"no paths file: the default path", {}, true, false, QString(), byDefault, {}},
        {"a program gone: asked for and remembered", {QStringLiteral("MS EXCEL"), absent}, false, true, autre, autre,
         {QStringLiteral("MS EXCEL"), autre}},
        {"nothing anywhere: asked for", {}, false, true, tableur, tableur, {QStringLiteral("MS EXCEL"), tableur}},
        {"asked for and cancelled", {}, false, true, QString(), QString(), {}},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both programs exist in every case, whereas `absent` is never created: that is what makes
        // the fourth case ask.
        Program(tableur);
        Program(autre);
        // Each case starts clean. The fifth one leaves a paths file naming `tableur`; if it
        // stayed, the cancelled case would find that program and ask nothing.
        for (const QString& f : {SpreadsheetProgram::PathsFile(), byDefault})
            if (fs::FileExists(f))
                fs::Kill(f);
        if (c.atDefault)
            Program(byDefault);
        if (!c.lines.isEmpty())
            fs::WriteTextLines(SpreadsheetProgram::PathsFile(), c.lines);
        const bool asked = c.asked;
        TestScript::ClearLog();
        // An answer is queued only where the question is expected. An empty `chosen` is the user
        // cancelling.
        if (asked) {
            if (c.chosen.isEmpty())
                TestScript::AnswerCancel();
            else
                TestScript::AnswerPaths({c.chosen});
        }
        Dispatch("ID_WorkSheetMsExcel");
        const ui::DialogRecord* dialog = FileDialog();
        EXPECT_EQ(dialog != nullptr, asked);
        // The check above does not stop the test, so a missing dialog must not be dereferenced
        // here.
        if (dialog) {
            EXPECT_EQ(dialog->text, QStringLiteral("Spécifier l'emplacement de Ms EXCEL"));
        }
        EXPECT_EQ(Launches(), c.started.isEmpty()
                                  ? QStringList()
                                  : QStringList{fs::ToNative(c.started) + u' ' +
                                                fs::ToNative(EnvironmentImports::ExportFile())});
        // A missing paths file reads as an empty list, so that it can be compared with `after`.
        EXPECT_EQ(fs::FileExists(SpreadsheetProgram::PathsFile()) ? fs::ReadTextLines(SpreadsheetProgram::PathsFile())
                                                                  : QStringList(),
                  c.after);
        EXPECT_TRUE(fs::FileExists(EnvironmentImports::ExportFile())) << "written whatever the program";
        EXPECT_FALSE(WindowsLocked);
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    }
    // Remembered: the next export asks nothing.
    TestScript::ClearLog();
    // The last case was cancelled and left no paths file, so the remembered state is written here
    // by hand.
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {QStringLiteral("MS EXCEL"), tableur});
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(FileDialog(), nullptr);
}

// An export file the application still has open cannot be replaced: the first message, and
// nothing written; a file that cannot be written is told and leaves the windows usable.
TEST_F(EnvironExchangeTest, AnExportFileInUseOrUnwritableIsToldAndNothingIsWritten) {
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {Program(Programs + QStringLiteral("tableur"))});
    Dispatch("ID_WorkSheetMsExcel");
    const QString file = EnvironmentImports::ExportFile();
    // The reference for "nothing written". The workbook is changed right after, so an export that
    // did go through would give other bytes.
    const QByteArray first = Bytes(file);
    Env1().SetTextSRC(kFree, 1, 1, QStringLiteral("changé"));
    // The name office suites such as LibreOffice give the lock file beside an open document:
    // ".~lock.", the document's name, "#". It has to follow the name of the export file.
    const QString officeLock = TempFolder + QStringLiteral(".~lock.XLHeadSh.xlsx#");
    // Round 0 has only the suite's lock file, round 1 only a real lock on the export file; both
    // must give the same message.
    for (int held = 0; held < 2; ++held) {
        SCOPED_TRACE(held ? "held by another opener" : "open in the office suite");
        // Declared outside the `if` so that the lock lasts through the checks and is released at
        // the end of the round.
        std::optional<fs::FileLock> lock;
        if (held)
            lock.emplace(fs::FileLock::Acquire(file, fs::Access::ReadWrite, fs::Share::LockReadWrite));
        else
            fs::WriteTextLines(officeLock, {QStringLiteral("tableur")});
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Dispatch("ID_WorkSheetMsExcel");
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Impossible de détruire le fichier ") + file +
                              QStringLiteral(" assurez vous qu'il n'est pas ouvert sous Ms Excel SVP.")});
        EXPECT_EQ(Launches(), QStringList());
        EXPECT_EQ(Bytes(file), first);
        EXPECT_FALSE(WindowsLocked);
        // Removed before round 1, where the refusal must come from the held lock alone.
        if (!held)
            fs::Kill(officeLock);
    }

    // The temporary folder gone: the write fails with its message.
    const QString temp = TempFolder;
    // The export path follows TempFolder, as the message below shows. It is put back right after
    // the command, before an ASSERT can leave the test.
    TempFolder = QStringLiteral("C:\\ABSENT\\");
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Dispatch("ID_WorkSheetMsExcel");
    TempFolder = temp;
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    // Only the start is compared; what follows the blank line is left open.
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Impossible d'enregistrer : C:\\ABSENT\\XLHeadSh.xlsx") +
                                            CRLF2))
        << messages[0].text.toStdString();
    EXPECT_EQ(Launches(), QStringList());
    EXPECT_FALSE(WindowsLocked);
    EXPECT_EQ(Env1().TextSRC(kFree, 1, 1), QStringLiteral("changé"));
}

// A workbook exported, edited outside (a sheet renamed, its headings and the custom-columns sheet
// gone, a value typed) and imported again: the program's sheets, names and headings come back,
// the value stays and the quotation is in pricing mode 0.
TEST_F(EnvironExchangeTest, AnEditedWorkbookComesBackWithTheProgramsSheetsInModeZero) {
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {Program(Programs + QStringLiteral("tableur"))});
    Dispatch("ID_WorkSheetMsExcel");
    // A separate workbook read from the file: the edits below do not touch the one in the window.
    const std::unique_ptr<sheet::Workbook> exported = Exported();
    sheet::Workbook& edited = *exported;
    edited.SetSheetName(3, QStringLiteral("Main d'oeuvre"));
    edited.SetTextSRC(3, 1, 1, QString());
    edited.SetTextSRC(1, 40, 2, QStringLiteral("saisi sous le tableur"));
    // The custom-columns, reserved and free sheets gone.
    edited.DeleteSheets(9, 29);
    const QString file = QStringLiteral("C:\\TABLEURS\\Edite.xlsx");
    edited.Write(file, sheet::FileType::SpreadsheetV5);

    // Mode 2 and cleared flags, so that mode 0 and the save mark found afterwards can only come
    // from the import.
    w_->PVMode = 2;
    ClearFlags();
    TestScript::ClearLog();
    Import(file);
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, Warning());
    EXPECT_EQ(messages[0].title.value_or(QString()),
              QStringLiteral("TRES IMPORTANT : ATTENTION A LA CONFORMITE DU DOCUMENT IMPORTE"));
    EXPECT_EQ(messages[0].icon, ui::vbInformation);
    const ui::DialogRecord* dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text, QStringLiteral("Importer un fichier Ms EXCEL"));

    sheet::Workbook& book = Env1();
    // The 8 sheets of the file and the 29 put back.
    EXPECT_EQ(book.NumSheets(), 37);
    EXPECT_EQ(book.SheetName(3), QStringLiteral("Personnel"));
    EXPECT_EQ(book.TextSRC(3, 1, 1), QStringLiteral("TYPES DE PERSONNEL"));
    EXPECT_EQ(book.SheetName(9), QStringLiteral("Champs personnalisés"));
    // Sheet 7 was not deleted. Its name is close to that of sheet 9, and each must keep its own
    // place.
    EXPECT_EQ(book.SheetName(7), QStringLiteral("Champs Utilisateurs"));
    EXPECT_EQ(book.TextSRC(9, 1, 1), QStringLiteral("COLONNES PERSONNALISEES"));
    EXPECT_EQ(book.SheetName(kFree), QStringLiteral("Feuille libre N°1"));
    EXPECT_EQ(book.TextSRC(1, 40, 2), QStringLiteral("saisi sous le tableur"));
    EXPECT_EQ(w_->PVMode, 0);
    EXPECT_EQ(Env().Imports().YPortMyFile, file);
    EXPECT_FALSE(book.ShowTabs());
    // Protection is laid again as well: on the summary sheet the cell at row 7, column 3 stays
    // open to typing, while the one at row 10, column 1 is locked.
    EXPECT_TRUE(book.Protection().Protected(3));
    EXPECT_FALSE(book.Formats().LockedSRC(Tmpl::SummarySheet, 7, 3));
    EXPECT_TRUE(book.Formats().LockedSRC(Tmpl::SummarySheet, 10, 1));
    EXPECT_TRUE(Marked());
    EXPECT_FALSE(Env().EnvironImportRunning);
    EXPECT_FALSE(WindowsLocked);

    // The next import starts where the last one was taken.
    TestScript::ClearLog();
    // The warning is accepted and the file dialog then cancelled, which must also end the running
    // import, as the last check tells.
    TestScript::Answer(ui::vbOK);
    TestScript::AnswerCancel();
    Dispatch("ID_ImportEnviron");
    ASSERT_NE(FileDialog(), nullptr);
    EXPECT_EQ(FileDialog()->defaultText, QStringLiteral("Edite.xlsx"));
    EXPECT_FALSE(Env().EnvironImportRunning);
}

// A file that is no workbook, or a workbook without the program's sheets, is read twice and
// refused: the previous workbook comes back from the safety copy, the pricing mode as it was.
TEST_F(EnvironExchangeTest, AFileThatIsNoEnvironmentLeavesThePreviousWorkbookAndMode) {
    const QString text = QStringLiteral("C:\\TABLEURS\\Notes.xlsx");
    // Starts with "PK" like a real zipped workbook, but nothing readable follows.
    fs::WriteTextLines(text, {QStringLiteral("PK pas un classeur")});
    // Reads as a workbook but has only three sheets, where the edited one of the test above was
    // accepted with eight.
    sheet::Workbook three;
    three.SetNumSheets(3);
    three.SetTextSRC(1, 1, 1, QStringLiteral("trois feuilles"));
    const QString small = QStringLiteral("C:\\TABLEURS\\Trois.xlsx");
    three.Write(small, sheet::FileType::SpreadsheetV5);
    w_->PVMode = 2;
    Env1().SetTextSRC(kFree, 3, 3, QStringLiteral("avant"));
    // Taken after "avant" is typed, so the workbook brought back must include changes not yet
    // saved in the quotation.
    const QStringList before = AllCells();
    for (const QString& file : {text, small}) {
        SCOPED_TRACE(file.toStdString());
        TestScript::ClearLog();
        Import(file, {ui::vbOK});
        const QStringList texts = TestScript::MessageTexts();
        // The first text is the warning, the second the refusal; the size is asserted because
        // texts[1] is read next.
        ASSERT_EQ(texts.size(), 2) << testsupport::ScriptLog();
        EXPECT_EQ(texts[1], Unreadable(file));
        EXPECT_EQ(AllCells(), before);
        EXPECT_EQ(w_->PVMode, 2);
        EXPECT_FALSE(Env().EnvironImportRunning);
        EXPECT_FALSE(WindowsLocked);
        EXPECT_TRUE(Env1().RepaintOn());
    }

    // No safety copy, no import: the workbook is not touched.
    const QString temp = TempFolder;
    // The safety copy goes to TempFolder too. The same small file now gives the message of a
    // failed save instead of the unreadable one: the import stops at the copy.
    TempFolder = QStringLiteral("C:\\ABSENT\\");
    TestScript::ClearLog();
    Import(small, {ui::vbOK});
    TempFolder = temp;
    const QStringList texts = TestScript::MessageTexts();
    ASSERT_EQ(texts.size(), 2) << testsupport::ScriptLog();
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Impossible d'enregistrer : C:\\ABSENT\\ZXXPTXL.TMP") + CRLF2))
        << texts[1].toStdString();
    EXPECT_EQ(AllCells(), before);
    EXPECT_FALSE(WindowsLocked);
}

// Rates the quotation keeps locked stay as they were: the imported workbook's labour sheet gives
// way to the current one, and the user is told.
TEST_F(EnvironExchangeTest, LockedRateSheetsOfTheCurrentWorkbookAreKept) {
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {Program(Programs + QStringLiteral("tableur"))});
    Dispatch("ID_WorkSheetMsExcel");
    const QString labour = Env1().TextSRC(kLabour, 5, 2);
    const std::unique_ptr<sheet::Workbook> exported = Exported();
    sheet::Workbook& edited = *exported;
    // One change on the sheet to be locked and one on a sheet left free, to show that the rest of
    // the workbook is still imported.
    edited.SetTextSRC(kLabour, 5, 2, QStringLiteral("Changé sous le tableur"));
    edited.SetTextSRC(kSupply, 2, 2, QStringLiteral("fourniture changée"));
    const QString file = QStringLiteral("C:\\TABLEURS\\Taux.xlsx");
    edited.Write(file, sheet::FileType::SpreadsheetV5);
    // Set after the export, so only the import meets the lock.
    w_->WFKindIsLocked = -1;
    TestScript::ClearLog();
    Import(file, {ui::vbOK});
    const QStringList texts = TestScript::MessageTexts();
    ASSERT_EQ(texts.size(), 2) << testsupport::ScriptLog();
    // The sheets kept are named after the lone \r; here only the labour sheet, under its tab name.
    EXPECT_EQ(texts[1], QStringLiteral("Les feuilles suivantes sont verrouillées sur ce devis : elles n'ont pas été "
                                       "importées et restent telles qu'elles étaient.\rPersonnel"));
    EXPECT_EQ(Env1().TextSRC(kLabour, 5, 2), labour);
    EXPECT_EQ(Env1().TextSRC(kSupply, 2, 2), QStringLiteral("fourniture changée"));
}

} // namespace
