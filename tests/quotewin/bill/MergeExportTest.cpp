// The form letter through the main window's tool: the question without management data, the
// template dialog, the merge source written beside the template and read back, its replacement
// and its removal when the quotation closes, and the word processor found, asked for or missing.
#include "tests/quotewin/bill/BillFixture.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/MergeRecord.h"
#include "core/SpreadsheetProgram.h"
#include "mainwin/ForMainOnly_OfficeExports.h"
#include "management/ManagementForm.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/LaunchHook.h"
#include "tests/reportgen/ProgramsOnPath.h"
#include "tests/support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

using testsupport::kBill;
using testsupport::kTaskSheet;
using ui::TestScript;

// Compared as a whole, line breaks included, so it must match the message letter for letter.
const QString kNoManagementData = QStringLiteral(
    "Le devis courant ne comporte aucune donnée de gestion.\r\rSouhaitez vous tout de même accèder aux lettres types.");

// Each test starts with a fresh template and with neither a merge source nor a paths file. It
// queues its answers, presses the tool with Dispatch, then looks at the messages, the recorded
// launches and the file read back by Written.
class MergeExportTest : public testsupport::BillFixture {
protected:
    void SetUp() override {
        BillFixture::SetUp();
        QDir().mkpath(fs::ToNative(kFolder));
        // Leftovers would change the course of a test: a paths file names a word processor, and a
        // source already there brings up the question about replacing it.
        for (const QString& f : {Paths(), Source(), kTemplate})
            if (fs::FileExists(f))
                fs::Kill(f);
        fs::WriteTextLines(kTemplate, {QStringLiteral("modèle")});
        FormLetterFolder = kFolder;
        // Dialogs shown while the fixture was set up must not be counted among the test's own.
        TestScript::ClearLog();
    }
    void TearDown() override {
        FormLetterFolder.clear();
        BillFixture::TearDown();
        // Launches are the script's again.
        TestScript::Install();
    }
    sheet::Workbook& Bill() { return Book(kBill); }
    // Goes through the main window's tool, as a click would, so the tool's own dispatch is tested
    // too.
    void Dispatch() { main_->SSToolBarsMDIZX_ToolClick(Tool(QStringLiteral("ID_DocumentMsWord"))); }
    static QString Paths() { return SpreadsheetProgram::PathsFile(SpreadsheetProgram::WordProcessor()); }
    // The source's path is derived from the template's, which is why the tests can look for it
    // before the export has run.
    static QString Source() { return ForMainOnly::MergeSourceFile(kTemplate); }
    // An executable stand-in for the word processor, named in its paths file.
    static QString NameWordProcessor() {
        // The order matters: the folder, then the file, then its permissions, which can only be
        // set on a file that exists. The paths file has the program's name on its first line and
        // its path on the second.
        const QString native = fs::ToNative(kProgram);
        QDir().mkpath(QFileInfo(native).absolutePath());
        fs::WriteTextLines(kProgram, {QStringLiteral("#!/bin/sh")});
        QFile(native).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        fs::WriteTextLines(Paths(), {QStringLiteral("MS WINWORD"), kProgram});
        return kProgram;
    }
    static QString Started() { return fs::ToNative(kProgram) + u' ' + fs::ToNative(kTemplate); }
    // The client and two revisions in the quotation's register: the letter reads the latest.
    void Register() {
        // The contact is stored as one text and comes out as two fields, "Madame" and "Durand".
        // The address is cut at the bars, its third part being the town. The 27 is expected as AA,
        // counting A to Z and then AA.
        db::Database& d = *w_->State().MinuteObjectDatabase;
        d.Execute(QStringLiteral("INSERT INTO ManagementQuotationTable (\"QUO-Database\", \"QUO-ClientNumber\", "
                                 "\"QUO-Title\", \"QUO-Contact\", \"QUO-Address\", \"QUO-StoredState\") "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("C:\\GESTION\\registre.mdb"), QStringLiteral("C042"), QStringLiteral("Préau"),
                   QStringLiteral("MADAME Durand"), QStringLiteral("1 rue Haute|62300|Lens"), 27});
        // Two revisions with different estimators, so that a letter reading the wrong one shows:
        // 0002 and Leroy are expected, not Martin.
        for (const auto& [number, estimator] : {std::pair{1, "Martin"}, std::pair{2, "Leroy"}})
            d.Execute(QStringLiteral("INSERT INTO ManagementVersionTable (\"VS-VersionNumber\", "
                                     "\"VS-WhoQuoteString\", \"VS-Result\") VALUES (?, ?, ?)"),
                      {number, QString::fromLatin1(estimator), 1});
    }
    // The merge source as the word processor reads it: row 1 the names, row 2 the values.
    static std::vector<MergeRecord::Field> Written() {
        // The source is a workbook file and is read from the disk again, not from the export's own
        // workbook. The loop stops at the first column without a name; a field with a name and an
        // empty value is kept.
        sheet::Workbook file;
        file.Read(Source());
        std::vector<MergeRecord::Field> fields;
        for (int c = 1; !file.TextSRC(1, 1, c).isEmpty(); ++c)
            fields.push_back({file.TextSRC(1, 1, c), file.TextSRC(1, 2, c)});
        return fields;
    }
    // A missing field gives "<absent>", so a test that expects an empty value fails when the field
    // was not written at all.
    static QString Value(const std::vector<MergeRecord::Field>& fields, const QString& name) {
        for (const MergeRecord::Field& f : fields)
            if (f.name == name)
                return f.value;
        return QStringLiteral("<absent>");
    }
    // Holds for each way out, whether success, cancel, refusal or error: the windows are free
    // again, and the export workbook, which is shared, keeps nothing for the next export.
    void ExpectFinished() {
        EXPECT_FALSE(WindowsLocked);
        EXPECT_TRUE(main_->isEnabled());
        EXPECT_EQ(Poste::ScratchBook()->LastDataRow(1), 0) << "the export workbook is empty again";
    }

    inline static const QString kFolder = QStringLiteral("C:\\LETTRES\\");
    inline static const QString kTemplate = QStringLiteral("C:\\LETTRES\\offre.dot");
    inline static const QString kProgram = QStringLiteral("C:\\TRAITEMENT\\traitement");
};

// The tool of views A and B: the template asked for in the form-letter folder, the record written
// beside it and the word processor started on the template.
TEST_F(MergeExportTest, TheRecordIsWrittenBesideTheTemplateAndTheWordProcessorOpensIt) {
    EXPECT_EQ(ForMainOnly::ExportToWordMerge, &ForMainOnly::ExportQuotationToWordMerge)
        << "the management window's letter is this export";
    Register();
    NameWordProcessor();
    // One named variable in the current slot becomes one more field after the fixed ones. The
    // decimal point in its value is there to come out as a comma.
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    slot.EnvironmentVariableNames[2] = QStringLiteral("Chantier");
    slot.EnvironmentVariableValues[2] = QStringLiteral("Préau 2.5");
    // The prices up to date, the root task's selling total 1000 as the recalculation leaves it, and
    // a tax of 19.6 %.
    w_->TVADouble = 19.6;
    ForMainOnly::SetGlobalPVIsWrong(0);
    // The amount is put into column 40 and read through column 9, the cell the letter's amounts
    // come from. The assertion stops the test here if the one no longer gives the other.
    Bill().SetNumberSRC(kTaskSheet, 3, 40, 1000);
    ASSERT_EQ(Bill().NumberSRC(kTaskSheet, 3, 9), 1000);
    // The second pass finds the source written by the first. The empty message list therefore also
    // shows that this session's own file is replaced without a question.
    for (const char* view : {"A", "B"}) {
        SCOPED_TRACE(view);
        w_->MenuStrip(QString::fromLatin1(view));
        ASSERT_TRUE(Tool(QStringLiteral("ID_DocumentMsWord")).Enabled());
        TestScript::ClearLog();
        // Has to be queued before Dispatch, which shows the dialog and returns only when the
        // export is over.
        TestScript::AnswerPaths({kTemplate});
        Dispatch();
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{}) << testsupport::ScriptLog();
        const ui::DialogRecord* dialog = testsupport::LastFileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text, QStringLiteral("Exporter vers Ms WORD"));
        EXPECT_EQ(dialog->defaultText, QStringLiteral("*.dot"));
        EXPECT_EQ(dialog->arguments, QStringList{QStringLiteral("Fichiers Ms WORD fusion (*.dot)|*.dot")});
        EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started()});
        ExpectFinished();

        const std::vector<MergeRecord::Field> fields = Written();
        // The 31 fixed fields have the indexes 0 to 30, so the variable is at 31, and the 7 fields
        // of the amounts' group come last.
        ASSERT_EQ(fields.size(), 31u + 1 + 7);
        EXPECT_EQ(fields.front().name, QStringLiteral("ENV_NomDeFichier"));
        // The path as the window shows it, in proper case.
        EXPECT_EQ(fields.front().value, QStringLiteral("fenetre.dev"));
        EXPECT_EQ(fields[1].value, basic::ProperCase(Folder));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Num_Client")), QStringLiteral("C042"));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Nom_Contact")), QStringLiteral("Durand"));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_ContactSex")), QStringLiteral("Madame"));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Ville_Client")), QStringLiteral("Lens"));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Revision_Devis")), QStringLiteral("AA"));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Num_Révision")), QStringLiteral("0002"));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Nom_Chiffreur")), QStringLiteral("Leroy"));
        EXPECT_EQ(fields[31].name, QStringLiteral("Chantier"));
        EXPECT_EQ(fields[31].value, QStringLiteral("Préau 2,5"));
        // The tax is 1000 * 19.6 / 100 = 196, the total with tax 1196. Each amount is written with
        // a decimal comma and once more in words.
        EXPECT_EQ(Value(fields, QStringLiteral("MAI_PVBordereau")), QStringLiteral("1000,00"));
        EXPECT_EQ(Value(fields, QStringLiteral("MAI_PVBordereauEnLettres")), QStringLiteral("Mille euros."));
        EXPECT_EQ(Value(fields, QStringLiteral("TVA_PVBordereau")), QStringLiteral("196,00"));
        EXPECT_EQ(Value(fields, QStringLiteral("TVA_PVBordereauEnLettres")),
                  QStringLiteral("Cent quatre-vingt seize euros."));
        EXPECT_EQ(Value(fields, QStringLiteral("TTC_PVBordereau")), QStringLiteral("1196,00"));
        EXPECT_EQ(Value(fields, QStringLiteral("TTC_PVBordereauEnLettres")),
                  QStringLiteral("Mille cent quatre-vingt seize euros."));
    }
}

// Without management data: the question; no stops there, yes goes on to the template dialog,
// whose cancel writes nothing.
TEST_F(MergeExportTest, WithoutManagementDataTheUserIsAskedAndMayCancelTheTemplate) {
    NameWordProcessor();
    w_->MenuStrip(QStringLiteral("A"));
    // With "no" the export ends before the template dialog, so no path is queued here.
    TestScript::Answer(ui::vbNo);
    Dispatch();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{kNoManagementData});
    const ui::DialogRecord question = TestScript::Messages().front();
    EXPECT_EQ(question.title, QStringLiteral("Pas de données de gestion !"));
    EXPECT_EQ(question.buttons, ui::vbYesNo);
    EXPECT_EQ(question.icon, ui::vbQuestion);
    // The second of the two buttons is "no", so a hasty Enter does not go on.
    EXPECT_EQ(question.defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(testsupport::LastFileDialog(), nullptr);
    ExpectFinished();

    TestScript::ClearLog();
    // Two answers for two windows: "yes" for the question, then the cancel for the template
    // dialog.
    TestScript::Answer(ui::vbYes);
    TestScript::AnswerCancel();
    Dispatch();
    EXPECT_NE(testsupport::LastFileDialog(), nullptr);
    EXPECT_FALSE(fs::FileExists(Source()));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
    ExpectFinished();

    // Yes with a template: the management fields are empty, the others filled.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    TestScript::AnswerPaths({kTemplate});
    Dispatch();
    // The management fields are still written, only empty. A template that refers to them finds
    // their names in the source.
    const std::vector<MergeRecord::Field> fields = Written();
    EXPECT_EQ(Value(fields, QStringLiteral("GES_Num_Client")), QString());
    EXPECT_EQ(Value(fields, QStringLiteral("GES_Revision_Devis")), QString());
    EXPECT_EQ(Value(fields, QStringLiteral("ENV_NomDeFichier")), QStringLiteral("fenetre.dev"));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started()});
}

// A total the bill cannot vouch for ("#N/A", or no number at all): the six amounts say so.
TEST_F(MergeExportTest, AnOutOfDateTotalGivesRecalculateInTheSixAmounts) {
    Register();
    NameWordProcessor();
    w_->MenuStrip(QStringLiteral("B"));
    // Two ways for the total to be no amount: an error value, then an empty text. Neither may
    // appear in the letter as a number such as 0.
    for (const bool asError : {true, false}) {
        SCOPED_TRACE(asError);
        if (asError)
            Bill().SetFormulaSRC(kTaskSheet, 3, 9, QStringLiteral("NA()"));
        else
            Bill().SetTextSRC(kTaskSheet, 3, 9, QString());
        TestScript::ClearLog();
        TestScript::AnswerPaths({kTemplate});
        Dispatch();
        const std::vector<MergeRecord::Field> fields = Written();
        for (const char* name : {"MAI_PVBordereau", "MAI_PVBordereauEnLettres", "TVA_PVBordereau",
                                 "TVA_PVBordereauEnLettres", "TTC_PVBordereau", "TTC_PVBordereauEnLettres"})
            EXPECT_EQ(Value(fields, QString::fromLatin1(name)), QStringLiteral("RECALULEZ!")) << name;
        // Only the amounts are replaced; the client's fields are written as usual.
        EXPECT_EQ(Value(fields, QStringLiteral("GES_ContactSex")), QStringLiteral("Madame"));
    }
}

// A merge source this session did not write is replaced only when the user agrees; one it wrote is
// replaced without a question, one still held open is told with E1, and the quotation's close
// takes its source away.
TEST_F(MergeExportTest, TheSourceBesideTheTemplateIsReplacedWithCareAndGoesWithTheQuotation) {
    Register();
    NameWordProcessor();
    w_->MenuStrip(QStringLiteral("B"));
    // Written directly and not by the export, so the program has no record of it as its own.
    fs::WriteTextLines(Source(), {QStringLiteral("source d'un autre")});
    const QString question = QStringLiteral("Le dossier du modèle contient déjà le fichier ") + Source() +
                             QStringLiteral(", que ce programme n'a pas écrit. Voulez vous le remplacer ?");
    // The template is accepted and the replacement refused: the file must keep its line and
    // nothing may be started on it.
    TestScript::AnswerPaths({kTemplate});
    TestScript::Answer(ui::vbNo);
    Dispatch();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
    EXPECT_EQ(fs::ReadTextLines(Source()), QStringList{QStringLiteral("source d'un autre")});
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
    ExpectFinished();

    TestScript::ClearLog();
    TestScript::AnswerPaths({kTemplate});
    TestScript::Answer(ui::vbYes);
    Dispatch();
    // The client's number shows that the old text file has really become a merge source.
    EXPECT_EQ(Value(Written(), QStringLiteral("GES_Num_Client")), QStringLiteral("C042"));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started()});

    // Written by this session: replaced without a question.
    TestScript::ClearLog();
    TestScript::AnswerPaths({kTemplate});
    Dispatch();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started()});

    // Held open elsewhere: E1, nothing started.
    {
        // The lock shuts out reading and writing by others. It must end with this block, before
        // the window closes, or the source could not be deleted then.
        const fs::FileLock lock = fs::FileLock::Acquire(Source(), fs::Access::ReadWrite, fs::Share::LockReadWrite);
        TestScript::ClearLog();
        TestScript::AnswerPaths({kTemplate});
        TestScript::Answer(ui::vbOK);
        Dispatch();
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Impossible de détruire le fichier temporaire : ") + Source().toUpper() +
                              QStringLiteral(" assurez vous SVP que ce fichier n'est pas actuellement ouvert par Ms "
                                             "Excel.")});
        EXPECT_EQ(TestScript::Messages().front().title, QStringLiteral("Export impossible"));
        EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
        ExpectFinished();
    }

    CloseWindow(w_);
    // The window no longer exists, so the fixture must not be left with a pointer to it.
    w_ = nullptr;
    // Qt keeps deferred deletions until control is back in an event loop. They are forced here, so
    // that whatever the close leaves to the deletion is done before the file is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(fs::FileExists(Source())) << "the client's data does not stay beside the template";
    EXPECT_TRUE(fs::FileExists(kTemplate));
}

// No word processor named and none on the desktop: the user is asked; a cancel leaves the source
// written, a program chosen is remembered and started.
TEST_F(MergeExportTest, AMissingWordProcessorIsAskedForAndRemembered) {
    Register();
    w_->MenuStrip(QStringLiteral("B"));
    // No desktop opener either.
    reportgentest::ProgramsOnPath noOpener({});
    // Takes the place of the script's own interceptor until TearDown installs that one again. A
    // launch of kind OpenUrl is answered with false, as if the desktop could not open the
    // template. Any other launch is recorded in the form the script uses, so LaunchesShown still
    // sees it.
    winsys::SetLaunchInterceptor([](const winsys::LaunchRequest& r) {
        if (r.kind == QStringLiteral("OpenUrl"))
            return false;
        ui::DialogRecord launch;
        launch.kind = ui::DialogKind::Launch;
        launch.launchKind = r.kind;
        launch.text = r.program;
        launch.arguments = r.arguments;
        TestScript::Record(std::move(launch));
        return true;
    });
    // Two file dialogs follow each other: the first gets the template, the second, which asks for
    // the program, is cancelled.
    TestScript::AnswerPaths({kTemplate});
    TestScript::AnswerCancel();
    Dispatch();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
    // The last dialog is the one asking for the program; the template's came before it.
    const ui::DialogRecord* asked = testsupport::LastFileDialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text, QStringLiteral("Spécifier l'emplacement de Ms Winword"));
    EXPECT_EQ(asked->defaultText, QStringLiteral("WINWORD.EXE"));
    // The source is written before a program is looked for, so it outlives the cancel. The paths
    // file is not created, and the next export will ask again.
    EXPECT_TRUE(fs::FileExists(Source()));
    EXPECT_FALSE(fs::FileExists(Paths()));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
    ExpectFinished();

    // Creates the program together with its paths file, then removes the latter: the program
    // exists but is not named anywhere, so it has to be asked for.
    NameWordProcessor();
    fs::Kill(Paths());
    TestScript::ClearLog();
    TestScript::AnswerPaths({kTemplate});
    TestScript::AnswerPaths({kProgram});
    Dispatch();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started()});
    // The chosen program is now remembered in the same two lines that NameWordProcessor writes.
    EXPECT_EQ(fs::ReadTextLines(Paths()), (QStringList{QStringLiteral("MS WINWORD"), kProgram}));

    // A program that cannot start: told with the template and the source.
    QFile(fs::ToNative(kProgram)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The choice remembered by the step before would otherwise be used without asking.
    fs::Kill(Paths());
    TestScript::ClearLog();
    TestScript::AnswerPaths({kTemplate});
    TestScript::AnswerPaths({kProgram});
    // Two messages are expected, each with its own answer. The count is asserted first because the
    // second message is then read by its index.
    TestScript::Answers({ui::vbOK, ui::vbOK});
    Dispatch();
    ASSERT_EQ(TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(TestScript::Messages()[1].text,
              QStringLiteral("Le traitement de texte n'a pas pu être lancé sur le modèle ") + kTemplate +
                  QStringLiteral(". Le fichier de fusion se trouve ici : ") + Source());
    ExpectFinished();
}

// A template folder on a full disk: told with the path, nothing started.
TEST_F(MergeExportTest, AFullDiskStopsTheExportWithThePath) {
    // A small disk of its own, under the letter S, makes a full disk possible without touching the
    // machine's. Where it cannot be mounted the test is skipped, not failed.
    testsupport::SmallDisk disk(QLatin1Char('S'), 1);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    Register();
    NameWordProcessor();
    w_->MenuStrip(QStringLiteral("B"));
    const QString letter = disk.Root() + QStringLiteral("offre.dot");
    // The template has to be written before the disk is filled, or there would be no room for it
    // either.
    fs::WriteTextLines(letter, {QStringLiteral("modèle")});
    // Leaves a little space, too little for the merge source, so the failure comes while the
    // source is being saved.
    disk.FillLeaving(64);
    const QString source = ForMainOnly::MergeSourceFile(letter);
    TestScript::AnswerPaths({letter});
    TestScript::Answer(ui::vbOK);
    Dispatch();
    // Only the beginning is compared, up to the path, so the rest of the message may vary.
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Impossible d'enregistrer le fichier : ") + source))
        << testsupport::ScriptLog();
    // No half-written source may stay beside the template.
    EXPECT_FALSE(fs::FileExists(source));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
    ExpectFinished();
    disk.Empty();
}

} // namespace
