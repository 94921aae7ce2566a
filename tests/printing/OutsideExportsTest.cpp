// The quotation window's exports to the programs outside the system: the site follow-up program,
// watched through the report hand-off's poll of its lock, and the tender service's editions
// program with its price text. The programs are played through the launch interceptor, with the
// real lock file, on the manual clock.
#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix_System.h"
#include "platform/db/Database.h"
#include "platform/basic/Format.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/LaunchHook.h"
#include "printing/Recalcul.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/reports/PosteOutsideExports.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QLabel>
#include <map>
#include <optional>

namespace {

using namespace PosteOutsideExports;
using PassThroughReportGen::LockFileName;
using testsupport::ScriptLog;
using ui::TestScript;

const QString kRunning = QStringLiteral(
    "L'application d'export/suivi de chantier est déjà lancée. Fermez la avant de la rappeler SVP !");

class OutsideExportsTest : public testsupport::QuotationWindowFixture {
protected:
    void Content(testsupport::QuotationContent& content) override {
        content = testsupport::RealisticPricedContent({2, 3, 12});
    }
    void SetUp() override {
        QuotationWindowFixture::SetUp();
        fs::WriteTextLines(ProgramFolder + SiteProgramName, {QStringLiteral("#!/bin/sh")});
        winsys::SetLaunchInterceptor([this](const winsys::LaunchRequest& r) {
            starts_.push_back(r);
            if (takesLock_)
                TakeLock();
            return true;
        });
        w_->GlobalPVIsWrong = false;
        // The prices stand as written: the redistribution before the export is its own test's.
        w_->State().RedispatchPV = false;
        w_->MenuStrip(QStringLiteral("B"));
        TestScript::ClearLog();
    }
    void TearDown() override {
        lock_.reset();
        winsys::SetLaunchInterceptor({});
        QuotationWindowFixture::TearDown();
    }
    void TakeLock() {
        fs::WriteTextLines(ProgramFolder + LockFileName, {PassThroughReportGen::LockLine});
        lock_ = fs::FileLock::Acquire(ProgramFolder + LockFileName, fs::Access::Read, fs::Share::LockWrite);
    }
    static bool Exists(const QString& path) { return fs::FileExists(path); }
    void Tick(int ms = 2000) { clock_.Advance(ms); }

    std::vector<winsys::LaunchRequest> starts_;
    bool takesLock_ = true;
    std::optional<fs::FileLock> lock_;
};

// The hand-over files written line by line after the undo point is committed, the program started
// without arguments, the wait through the shared poll, "déjà lancée" while it runs, and the windows
// given back once it has let go of its lock.
TEST_F(OutsideExportsTest, TheSiteExportWritesItsFilesStartsTheProgramAndWaitsForIt) {
    w_->EnvirWord = int16_t(w_->EnvirWord | 0x2000);
    Click(QStringLiteral("ID_ExportsSuivi"));
    ASSERT_EQ(starts_.size(), 1u) << ScriptLog();
    EXPECT_EQ(starts_[0].program, fs::ToNative(ProgramFolder + SiteProgramName));
    EXPECT_TRUE(starts_[0].arguments.isEmpty());
    const QStringList lines = fs::ReadTextLines(TempFolder + SiteValuesFileName);
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], CurrentSlot().QuotationFilePaths);
    EXPECT_EQ(lines[6], w_->STp.Name);
    EXPECT_EQ(lines[8], w_->STp.Bold ? QStringLiteral("-1") : QStringLiteral("0"));
    EXPECT_EQ(lines[16], QStringLiteral("8192"));
    EXPECT_EQ(lines[17], lines[1]);
    sheet::Workbook bill;
    bill.Read(TempFolder + SiteBillFileName);
    EXPECT_EQ(bill.TextSRC(1, 3, 1), w_->BillWorkbook().TextSRC(1, 3, 1));
    EXPECT_TRUE(Exists(ProgramFolder + PassThroughReportGen::HandOverFileName));
    EXPECT_EQ(w_->ReportHandOff().OutsideJob, QStringLiteral("WFLO"));
    EXPECT_TRUE(LongOperationRunning);
    EXPECT_TRUE(w_->Timer21->Enabled());
    Tick(10000);
    EXPECT_EQ(w_->SSPanel5->text(), QStringLiteral("L'application d'export/suivi de chantier est déjà lancée. Activez "
                                                   "la dans la barre des tâches S.V.P."));
    EXPECT_TRUE(LongOperationRunning);
    lock_.reset();
    Tick(2000);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(w_->Timer21->Enabled());
    EXPECT_FALSE(w_->SSPanel5->isVisible());
    EXPECT_EQ(w_->SSPanel5->text(), QStringLiteral("Un instant S.V.P."));
    EXPECT_FALSE(Exists(ProgramFolder + LockFileName));
    EXPECT_TRUE(TestScript::Messages().empty()) << ScriptLog();
}

// Selling prices of a quotation whose price columns are all hidden are written again (DISP-PV)
// before the export, and the undo point is committed before the program starts, so that the
// quotation file named on line 1 holds the new prices when the program reads it.
TEST_F(OutsideExportsTest, HiddenPricesAreWrittenAgainAndCommittedBeforeTheSiteProgramStarts) {
    for (size_t field = 26; field <= 31; ++field)
        w_->OwnSlot()->MinuteColumns[field].width = 0;
    w_->State().RedispatchPV = true;
    // In the build-up view, the prices cleared inside the open undo point of an edit.
    w_->TheWhereAmIStringValue = QStringLiteral("M");
    main_->UpdateMenusForContext(false);
    w_->CommitAndBeginTrans(false, QStringLiteral("Modification"));
    ASSERT_TRUE(w_->TransactionOpen);
    w_->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET LineSellingPrice = 0"), {});
    using Prices = std::map<std::pair<QString, int>, double>;
    const auto prices = [](db::Database& d) {
        Prices read;
        d.ReadRows(QStringLiteral("SELECT TaskIndex, LineNumber, LineSellingPrice FROM Minute WHERE TotalCost <> 0"),
                   {}, [&](const db::RowView& r) { read[{r.Text(0), int(r.Number(1))}] = r.Number(2); });
        return read;
    };
    std::optional<Prices> onDisk;
    winsys::SetLaunchInterceptor([&](const winsys::LaunchRequest& r) {
        starts_.push_back(r);
        // What the program finds in the quotation file named by its hand-over, as another reader.
        const QStringList lines = fs::ReadTextLines(TempFolder + SiteValuesFileName);
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(lines.value(0), false, true);
        onDisk = prices(*d);
        d->Close();
        TakeLock();
        return true;
    });
    QStringList request;
    TestScript::AnswerFormAs<Recalcul>([&](Recalcul& run) {
        request = {DialogText6, DialogText5};
        run.Timer1_Timer();
    });
    Click(QStringLiteral("ID_ExportsSuivi"));
    EXPECT_TRUE(TestScript::TakeFailures().isEmpty()) << ScriptLog();
    EXPECT_TRUE(TestScript::Messages().empty()) << ScriptLog();
    EXPECT_EQ(request, QStringList({QStringLiteral("CALCALLTASKS"), QStringLiteral("DISP-PV")}));
    EXPECT_TRUE(DialogText5.isEmpty());
    EXPECT_TRUE(DialogText6.isEmpty());
    EXPECT_FALSE(w_->State().RedispatchPV);
    EXPECT_FALSE(w_->GlobalPVIsWrong);
    ASSERT_EQ(starts_.size(), 1u) << ScriptLog();
    ASSERT_TRUE(onDisk.has_value());
    const Prices written = prices(*w_->State().MinuteObjectDatabase);
    ASSERT_FALSE(written.empty());
    for (const auto& [line, price] : written)
        EXPECT_NE(price, 0) << line.first.toStdString() << " " << line.second;
    EXPECT_EQ(*onDisk, written);
    EXPECT_FALSE(w_->TransactionOpen);
    lock_.reset();
    Tick(2000);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(WindowsLocked);
}

// Each refusal with its message and the windows given back: prices out of date (nothing written),
// the program missing (after the files were written), the program still running (nothing started).
TEST_F(OutsideExportsTest, TheSiteExportRefusalsTellWhy) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
        bool written;
    };
    const Case cases[] = {
        {"prices out of date", [this] { w_->GlobalPVIsWrong = true; },
         QStringLiteral("Recalculez le prix de vente avant de lancer cette fonction SVP !"), false},
        {"program missing", [] { fs::Kill(ProgramFolder + SiteProgramName); },
         QStringLiteral("Le fichier ZXXport.EXE ne peut\rêtre trouvé dans ") + ProgramFolder + QStringLiteral(" !"),
         true},
        {"program running", [this] { TakeLock(); }, kRunning, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestScript::ClearLog();
        starts_.clear();
        for (const QString& f : {TempFolder + SiteValuesFileName, TempFolder + SiteBillFileName})
            if (Exists(f))
                fs::Kill(f);
        c.arrange();
        TestScript::Answer(ui::vbOK);
        Click(QStringLiteral("ID_ExportsSuivi"));
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.message}) << ScriptLog();
        EXPECT_TRUE(starts_.empty());
        EXPECT_EQ(Exists(TempFolder + SiteValuesFileName), c.written);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(w_->SSPanel5->isVisible());
        w_->GlobalPVIsWrong = false;
        fs::WriteTextLines(ProgramFolder + SiteProgramName, {QStringLiteral("#!/bin/sh")});
        lock_.reset();
    }
}

// The tender export: the two settings messages, then the price text under the display path's
// name, the configuration chosen and the editions program started on it as one argument; the next
// export opens the dialog on that file.
TEST_F(OutsideExportsTest, TheTenderExportWritesThePricesAndStartsTheEditionsProgram) {
    const QString ini = SystemFolder + EditionsSettingsName;
    if (Exists(ini))
        fs::Kill(ini);
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Exporterpennat"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le fichier ZXPENNAT.INI ne peut être trouvé dans le répertoire ") +
                          SystemFolder + QStringLiteral("\r\rRéinstallez Zexora ou contactez votre revendeur.")});
    const QString program = QStringLiteral("C:\\PENNAT EDITIONS\\EDIT.EXE");
    fs::WriteTextLines(ini, {program});
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Exporterpennat"));
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.endsWith(QStringLiteral(
        "\r\rInstallez l'application de PENNAT et éditez le fichier ") + SystemFolder +
        QStringLiteral("ZXPENNAT.INI pour le mettre à jour.")));
    const QString text = path_.left(path_.size() - 3) + QStringLiteral("TXT");
    EXPECT_FALSE(Exists(text));

    fs::MkDir(QStringLiteral("C:\\PENNAT EDITIONS"));
    fs::WriteTextLines(program, {QStringLiteral("#!/bin/sh")});
    const QString configuration = Folder + QStringLiteral("Mes réglages.CNF");
    fs::WriteTextLines(configuration, {QStringLiteral("x")});
    TestScript::ClearLog();
    TestScript::AnswerPaths({configuration});
    Click(QStringLiteral("ID_Exporterpennat"));
    EXPECT_TRUE(TestScript::Messages().empty()) << ScriptLog();
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].program, fs::ToNative(program));
    EXPECT_EQ(starts_[0].arguments, QStringList{fs::ToNative(configuration)});
    const QStringList lines = fs::ReadTextLines(text);
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("N° Prix\tQté\tPU"));
    EXPECT_EQ(lines[1].count(QLatin1Char('\t')), 2);
    EXPECT_EQ(w_->ReportHandOff().LastPennatCnfFile, configuration);

    // Again: the file is there, the user agrees to replace it, the dialog starts on the last choice.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    TestScript::AnswerCancel();
    Click(QStringLiteral("ID_Exporterpennat"));
    const auto& log = TestScript::Log();
    const auto dialog = std::find_if(log.begin(), log.end(),
                                     [](const ui::DialogRecord& r) { return r.kind == ui::DialogKind::FileOpen; });
    ASSERT_NE(dialog, log.end()) << ScriptLog();
    EXPECT_EQ(dialog->defaultText, QStringLiteral("Mes réglages.CNF"));
    EXPECT_EQ(starts_.size(), 1u);
    EXPECT_TRUE(Exists(text));

    w_->GlobalPVIsWrong = true;
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Exporterpennat"));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Recalculez les PV avant d'appeler les éditions PENNAT")});
}

// The price lines: leaves only, in display order, up to the first "FF" or "ZZ" key; the path of
// the text from the stored name, its folder part ignored.
TEST(OutsidePriceText, LeavesInDisplayOrderUpToTheEndKeys) {
    const std::vector<PriceTask> tasks = {
        {"0100000000000000", 0, "Lot", 1, 0},         {"0101000000000000", 1, "1", 1, 0},
        {"0101010000000000", 2, " 1.1 ", 2, 10.5},    {"0101020000000000", 3, "1.2", 3, 20},
        {"0102000000000000", 4, "2", 4, 7.25},        {"FF00000000000000", 5, "fin", 1, 1},
        {"0103000000000000", 6, "après", 1, 1},
    };
    const QStringList lines = PriceLines(tasks);
    const QString sep = basic::Format(1.5, QStringLiteral("0.00")).mid(1, 1);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("N° Prix\tQté\tPU"), "1.1\t2" + sep + "00\t10" + sep + "50",
                                  "1.2\t3" + sep + "00\t20" + sep + "00", "2\t4" + sep + "00\t7" + sep + "25"}));
    const QString display = QStringLiteral("C:\\DEVIS\\Ecole.dvz");
    EXPECT_EQ(PriceTextPath(QString(), display), QStringLiteral("C:\\DEVIS\\Ecole.TXT"));
    EXPECT_EQ(PriceTextPath(QStringLiteral("LOT2DET.TXT"), display), QStringLiteral("C:\\DEVIS\\LOT2DET.TXT"));
    EXPECT_EQ(PriceTextPath(QStringLiteral("C:\\WINDOWS\\SYSTEM\\ZXV.INI"), display),
              QStringLiteral("C:\\DEVIS\\ZXV.INI"));
    EXPECT_EQ(PriceTextPath(QStringLiteral("..\\..\\x.txt"), display), QStringLiteral("C:\\DEVIS\\x.txt"));
}

} // namespace
