// The report sent by mail through the real report window: the export's workbook in the temporary
// folder, the size question, the report generator's zip job, the body file and the hand-off to the
// desktop's mail program (launches caught).
#include "core/Globals.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/LaunchHook.h"
#include "platform/winsys/Mail.h"
#include "platform/winsys/Protect.h"
#include "platform/zip/Archive.h"
#include "quotefile/forms/ZipUnzip.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaExcel.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include <QLabel>

namespace {

// Only the fixed beginning of the question; the size that follows depends on the workbook and is
// worked out in the test.
const QString kSizeQuestionStart =
    QStringLiteral("Le fichier Ms Excel que vous souhaitez envoyer par mail a une taille de : ");

// Drives the mail tool of a real report window and records what would have been launched. SetUp
// opens the window on a quotation, removes files and logins left from before and installs the
// interceptor. SendMail then queues the answers to the dialogs and clicks the tool, after which a
// test reads the recorded launch, the messages and the files in the temporary folder.
class ReportMailTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(Folder + QStringLiteral("Courrier.DEV"), {2, 3, 20});
        // A fatal failure inside StartOnQuotation ends only that function, so without this return
        // the next line could use a window that was never opened.
        if (HasFatalFailure())
            return;
        bars_ = g_->SSActiveToolBars1;
        PassedGlobalPVIsWrong = false;
        for (const QString& f : {Devis(), Archive(), ProgramFolder + QStringLiteral("MsgEmail.TXT"),
                                 ProgramFolder + QStringLiteral("ZXPSWD.SYS")})
            if (fs::FileExists(f)) {
                // The export leaves its workbook read-only, and that attribute has to be cleared
                // before the file can be deleted.
                fs::SetAttr(f, 0);
                fs::Kill(f);
            }
        // The credential store is not part of the program folder, so its entry is removed both
        // before and after each test.
        winsys::Credentials::Remove(ReportOutputs::MailLoginName());
        winsys::Mail::SetMailHelper(QStringLiteral("xdg-email"));
        // Launches of kind "Query" are answered with true but not recorded, so launches_ holds
        // only the others.
        winsys::SetLaunchInterceptor([this](const winsys::LaunchRequest& r) {
            if (r.kind == QStringLiteral("Query"))
                return true;
            launches_.push_back(r);
            return true;
        });
    }
    void TearDown() override {
        winsys::Credentials::Remove(ReportOutputs::MailLoginName());
        ReportWindowFixture::TearDown();
    }
    static QString Devis() { return TempFolder + QStringLiteral("DEVIS.xlsx"); }
    static QString Archive() { return TempFolder + QStringLiteral("DEVIS.ZIP"); }
    // The mail tool clicked, the export's automation run, the size question answered.
    void SendMail(int answer) {
        // The forms and questions open while the click is being handled, so their answers are all
        // queued beforehand. The handler fires the export's timer itself instead of waiting for
        // it.
        ui::TestScript::AnswerFormAs<ShowViaExcel>([](ShowViaExcel& w) { w.Timer1_Timer(); });
        ui::TestScript::Answer(answer);
        if (answer == ui::vbYes)
            ui::TestScript::AnswerFormAs<ZipUnzip>([this](ZipUnzip& z) {
                EXPECT_EQ(z.OldFormCaption->text(), QStringLiteral("Compression..."));
                EXPECT_EQ(z.Label1->text(), QStringLiteral("Compression de :"));
                EXPECT_FALSE(z.Command1->isVisible());
                // Moving the test clock forward makes the zip job run while its form is open.
                clock_.Advance(250);
            });
        ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_SendMail")));
    }
    // Gives the first launch of kind "Mail", or null when there is none. The pointer goes into
    // launches_, so it must not be used after the list is cleared or grows.
    const winsys::LaunchRequest* MailLaunch() const {
        for (const winsys::LaunchRequest& r : launches_)
            if (r.kind == QStringLiteral("Mail"))
                return &r;
        return nullptr;
    }
    // Takes the argument that follows the name: from "--subject", "Devis" it returns "Devis". A
    // name that is absent or stands last gives an empty string.
    static QString Arg(const winsys::LaunchRequest& r, const QString& name) {
        const qsizetype i = r.arguments.indexOf(name);
        return i >= 0 && i + 1 < r.arguments.size() ? r.arguments[i + 1] : QString();
    }

    ui::ToolBarsControl* bars_ = nullptr;
    std::vector<winsys::LaunchRequest> launches_;
};

TEST_F(ReportMailTest, NoSendsTheWorkbookWithTheDefaultBodyAndTheWindowComesBack) {
    SendMail(ui::vbNo);
    ASSERT_TRUE(fs::FileExists(Devis()));
    const QStringList messages = ui::TestScript::MessageTexts();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    // The size is rounded to the nearest whole Ko: 1536 bytes would give 1.5 and read as 2.
    EXPECT_EQ(messages[0], kSizeQuestionStart + QString::number(qRound(fs::FileLen(Devis()) / 1024.0)) +
                               QStringLiteral(" Ko.\n\nSouhaitez-vous le transmettre au format compressé (.ZIP) "
                                              "plutôt qu'au format XLS ?"));
    const winsys::LaunchRequest* mail = MailLaunch();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(Arg(*mail, QStringLiteral("--subject")), QStringLiteral("Devis"));
    EXPECT_EQ(Arg(*mail, QStringLiteral("--body")), ReportOutputs::DefaultMailBody());
    // The text is spelled out as well, because comparing the mail with DefaultMailBody alone would
    // not notice a change in the default itself.
    EXPECT_EQ(ReportOutputs::DefaultMailBody(),
              QStringLiteral("Messieurs,\n\nNous vous prions de bien vouloir trouver ci-joint notre devis.\n\n"
                             "Salutations,\n\n\n\n\n\n\n\n-Zexora V6-"));
    EXPECT_TRUE(Arg(*mail, QStringLiteral("--attach")).endsWith(QStringLiteral("DEVIS.xlsx")));
    // Bit 1 of the attributes is the read-only flag.
    EXPECT_EQ(fs::GetAttr(Devis()) & 1, 1) << "offered read-only";
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_SendMail")).Enabled());
    EXPECT_TRUE(g_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(g_->Timer6->Enabled());
    // The window is kept on top only for a while after the hand-off; once the clock has moved on,
    // the flag is gone again.
    clock_.Advance(1500);
    EXPECT_FALSE(g_->windowFlags() & Qt::WindowStaysOnTopHint);

    // The next mail replaces the read-only workbook.
    launches_.clear();
    // The first mail's launch and messages are dropped, so that the launch found below can only
    // come from the second one.
    ui::TestScript::ClearLog();
    SendMail(ui::vbNo);
    EXPECT_NE(MailLaunch(), nullptr);
}

TEST_F(ReportMailTest, YesSendsATestedArchiveHoldingTheWorkbookOnlyAndCancelSendsNothing) {
    // These bytes are no archive. Listing a single item afterwards shows that the old file was
    // replaced and not added to.
    fs::WriteAllBytesAtomic(Archive(), QByteArray("an old archive"));
    SendMail(ui::vbYes);
    const winsys::LaunchRequest* mail = MailLaunch();
    ASSERT_NE(mail, nullptr) << ui::TestScript::DescribeLog().join(u'\n').toStdString();
    EXPECT_TRUE(Arg(*mail, QStringLiteral("--attach")).endsWith(QStringLiteral("DEVIS.ZIP")));
    const std::vector<zip::Item> items = zip::List(Archive());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, QStringLiteral("DEVIS.xlsx"));
    // The size compared is that of the workbook before compression.
    EXPECT_EQ(items[0].size, fs::FileLen(Devis()));
    // DialogText5 carries the path of the file to the zip job and must be empty again once the job
    // is done.
    EXPECT_TRUE(DialogText5.isEmpty());

    launches_.clear();
    SendMail(ui::vbCancel);
    EXPECT_EQ(MailLaunch(), nullptr);
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_SendMail")).Enabled());
}

TEST_F(ReportMailTest, TheZipJobOfAMissingWorkbookSaysSoAndAnswersError) {
    // Set by hand here, since the job is called directly and not through the mail tool.
    DialogText5 = TempFolder + QStringLiteral("ABSENT.xlsx");
    ui::TestScript::AnswerFormAs<ZipUnzip>([this](ZipUnzip&) {
        // Queued from within the form's handler, because the message appears when the clock sets
        // the job going, while the form is still open.
        ui::TestScript::Answer(ui::vbOK);
        clock_.Advance(250);
    });
    EXPECT_EQ(ZipUnzip::RunReportArchive(g_), QStringLiteral("ERROR"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le fichier ") + TempFolder + QStringLiteral("ABSENT.xlsx est introuvable !")});
    EXPECT_FALSE(fs::FileExists(Archive()));
    // The variable is global and would otherwise hand this path on to the next test.
    DialogText5.clear();
}

TEST_F(ReportMailTest, TheBodyFileStartsAtItsFirstTextAndStopsAfterLine501) {
    const QString file = ProgramFolder + QStringLiteral("MsgEmail.TXT");
    QStringList many;
    for (int i = 1; i <= 600; ++i)
        many << QStringLiteral("L%1").arg(i);
    struct Case {
        QStringList lines;
        QString body;
    };
    // Empty lines before the first text are dropped, while those inside the body stay. mid(0, 501)
    // is L1 to L501: a file of exactly that length comes back whole, and the one of 600 lines
    // loses L502 to L600.
    const std::vector<Case> cases{
        {{QString(), QString(), QStringLiteral("Bonjour,"), QString(), QStringLiteral("Cordialement")},
         QStringLiteral("Bonjour,\n\nCordialement")},
        {many.mid(0, 501), many.mid(0, 501).join(u'\n')},
        {many, many.mid(0, 501).join(u'\n')},
        {{QString(), QString(), QStringLiteral("L1")}, QStringLiteral("L1")},
    };
    for (const Case& c : cases) {
        fs::WriteTextLines(file, c.lines);
        EXPECT_EQ(ReportOutputs::MailBody(), c.body) << c.lines.size();
    }
    // Without the file, the default body takes over.
    fs::Kill(file);
    EXPECT_EQ(ReportOutputs::MailBody(), ReportOutputs::DefaultMailBody());
}

TEST_F(ReportMailTest, TheOldLoginFileMovesIntoTheCredentialStoreAndIsDeleted) {
    const QString legacy = ProgramFolder + QStringLiteral("ZXPSWD.SYS");
    // The first line is the user name and the second the password.
    fs::WriteTextLines(legacy, {QStringLiteral("devis@exemple.fr"), QStringLiteral("secret")});
    // The import does not depend on a mail being sent: it takes place even though the size
    // question is cancelled.
    SendMail(ui::vbCancel);
    EXPECT_FALSE(fs::FileExists(legacy));
    const std::optional<winsys::Credentials::Entry> stored = winsys::Credentials::Read(ReportOutputs::MailLoginName());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->userName, QStringLiteral("devis@exemple.fr"));
    EXPECT_EQ(stored->password, QStringLiteral("secret"));

    // A file of one line is no login: it stays.
    winsys::Credentials::Remove(ReportOutputs::MailLoginName());
    fs::WriteTextLines(legacy, {QStringLiteral("seul")});
    ReportOutputs::ImportLegacyMailLogin();
    EXPECT_TRUE(fs::FileExists(legacy));
    EXPECT_FALSE(winsys::Credentials::Read(ReportOutputs::MailLoginName()).has_value());
    fs::Kill(legacy);
}

} // namespace
