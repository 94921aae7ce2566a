// The quotation window's side of the report generator: the checks, the start, the poll of the
// generator's lock and what the window does with its requests. The generator is played by the
// test through the launch interceptor, with the real lock and marker files, on the manual clock.
#include "platform/fs/FileLock.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/print/Printer.h"
#include "platform/winsys/LaunchHook.h"
#include "printing/Recalcul.h"
#include "printing/ReportHandOver.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/options/OptionForm.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/controls/Buttons.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace PassThroughReportGen;

// Shown in the waiting panel once the wait has lasted ten seconds; Running below is the message
// box that refuses a start while the lock is already held.
const QString Busy = QStringLiteral("Le générateur d'états est déjà lancé. Utilisez la barre des tâches pour l'activer S.V.P.");
const QString Running = QStringLiteral("Le générateur d'état est déjà lancé. Fermez le avant de le rappeler SVP !");

// The window under test is real and the generator is simulated: the launch interceptor records
// each start and takes the lock, GeneratorEnds writes the requests and lets the lock go, and Tick
// moves the clock so that the window's poll sees it.
class ReportHandOffTest : public testsupport::QuotationWindowFixture {
protected:
    // Priced build-up sheets: the build-up view opens on a sheet without calculation error.
    void Content(testsupport::QuotationContent& content) override {
        content = testsupport::RealisticPricedContent({2, 3, 12});
    }
    // The base fixture goes first because the window must exist before its view is chosen. The PDF
    // printer and the dummy ZX6RGN.EXE satisfy two of the checks made before a start, so a test
    // fails them on purpose or not at all.
    void SetUp() override {
        QuotationWindowFixture::SetUp();
        ui::Printer::SetPdfIsDefault(true);
        fs::WriteTextLines(ProgramFolder + QStringLiteral("ZX6RGN.EXE"), {QStringLiteral("#!/bin/sh")});
        winsys::SetLaunchInterceptor([this](const winsys::LaunchRequest& r) {
            starts_.push_back(r);
            // Sampled at the moment of the launch: a marker deleted just after the start would
            // look the same to a test that checks afterwards.
            markersAtStart_.push_back(Exists(RecalcMarkerName) || Exists(MinuteModeMarkerName) ||
                                      Exists(OptionsMarkerName));
            // The lock is taken inside the launch call, so the window finds it held as soon as the
            // start returns.
            if (generatorTakesLock_)
                CreateLock();
            return true;
        });
        // The tests begin in the bill view, with the log cleared so that NoMessageShown judges the
        // test's own messages and not those of the opening.
        w_->MenuStrip(QStringLiteral("B"));
        ui::TestScript::ClearLog();
    }
    // The lock handle and the default-printer switch are not members of the fixture and outlive
    // it, so both are put back here, or the next test would begin with a held lock.
    void TearDown() override {
        FinishedFileNumber.Release();
        ui::TestScript::Install();
        ui::Printer::SetPdfIsDefault(false);
        QuotationWindowFixture::TearDown();
    }
    static bool Exists(const QString& name) { return fs::FileExists(ProgramFolder + name); }
    static QString PdfFolderPath() { return fs::RootNativePath() + QStringLiteral("/PDF"); }
    // A file where the PDF folder should be: the PDF printer has nowhere to write.
    static void BlockThePdfFolder() {
        // The folder has to go first, since a plain file cannot take the name of an existing
        // directory. The blockage stays until the file is removed again.
        QDir(PdfFolderPath()).removeRecursively();
        QFile file(PdfFolderPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The generator ends: its requests first, then its lock.
    void GeneratorEnds(bool minuteMode = false, bool callOptions = false, bool request = true) {
        // Without a request only the lock is let go, which the window takes as a plain close. With
        // a request and both flags false it is the recalculation that is asked for. The markers
        // must be there before the lock is free, because a free lock is what makes the poll look
        // for them.
        if (request)
            WriteExitMarkers(minuteMode, callOptions);
        FinishedFileNumber.Release();
    }
    // The text of the panel is checked although the panel is hidden: the ten-second notice
    // replaces it, and the next wait has to begin with the standard text again.
    void ExpectReleased(const std::string& where) {
        EXPECT_FALSE(LongOperationRunning) << where;
        EXPECT_FALSE(WindowsLocked) << where;
        EXPECT_TRUE(w_->isEnabled()) << where;
        EXPECT_FALSE(w_->SSPanel5->isVisible()) << where;
        EXPECT_EQ(w_->SSPanel5->text(), QStringLiteral("Un instant S.V.P.")) << where;
        EXPECT_FALSE(w_->Timer21->Enabled()) << where;
    }
    // The panel's text is left out, since it changes during a normal wait.
    void ExpectWaiting(const std::string& where) {
        EXPECT_TRUE(LongOperationRunning) << where;
        EXPECT_TRUE(WindowsLocked) << where;
        EXPECT_TRUE(w_->Timer21->Enabled()) << where;
    }
    // The default is the interval of Timer21, so one plain Tick() is one poll of the lock.
    void Tick(int ms = 2000) { clock_.Advance(ms); }
    // The progress window of the global recalculation, left to run, or stopped at once, which ends
    // the recalculation there.
    static void AnswerRecalculation(bool stop = false, int windows = 1) {
        // The answer has to be prepared before the Tick, because the progress window opens inside
        // the poll and the clock call does not return until it has closed. A stopped recalculation
        // shows one window, whatever count was passed.
        for (int run = 0; run < (stop ? 1 : windows); ++run)
            ui::TestScript::AnswerFormAs<Recalcul>([stop](Recalcul& window) {
                if (stop) {
                    // The click is sent to the top-level window at the button's centre, converted
                    // to window coordinates, so it reaches the button by the normal mouse route.
                    QWidget* button = window.CommandCalc1;
                    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                                      button->mapTo(&window, button->rect().center()));
                }
                // The window closes by itself when the work is done. The wait gives up after 60000
                // ms, in 1200 steps of 50, so a recalculation that never ends cannot hang the
                // test.
                for (int waited = 0; window.isVisible() && waited < 60000; waited += 50)
                    ui::LetTimePass(50);
            });
    }

    std::vector<winsys::LaunchRequest> starts_;
    // Runs parallel to starts_: entry n tells whether a request marker was present at launch n.
    std::vector<bool> markersAtStart_;
    // Set to false to play a generator that is launched but never takes its lock.
    bool generatorTakesLock_ = true;
};

TEST_F(ReportHandOffTest, StartsTheGeneratorWaitsWhileItRunsAndGivesTheWindowsBackWhenItEnds) {
    Click(QStringLiteral("ID_Generateuretats"));
    ASSERT_EQ(starts_.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(starts_[0].program, fs::ToNative(ProgramFolder + QStringLiteral("ZX6RGN.EXE")));
    // The second argument is "0" for a start by the user and "1" for a restart after a request.
    EXPECT_EQ(starts_[0].arguments, (QStringList{fs::ToNative(QStringLiteral("C:\\ZX6")), QStringLiteral("0")}));
    EXPECT_EQ(w_->ReportHandOff().OutsideJob, QStringLiteral("RGEN"));
    EXPECT_TRUE(Exists(HandOverFileName));
    EXPECT_TRUE(Exists(BillBookFileName));
    ExpectWaiting("after the start");
    // The lock is held: the poll keeps waiting, and the notice comes after ten seconds.
    EXPECT_EQ(w_->Timer21->Interval(), 2000);
    // The first poll comes at 2 s; the 8 s that follow bring the wait to the 10 s at which the
    // notice replaces the panel's text.
    Tick(2000);
    ExpectWaiting("first poll");
    Tick(8000);
    EXPECT_EQ(w_->SSPanel5->text(), Busy);
    ExpectWaiting("tenth second");
    // Closed without a request: the next poll deletes the lock and the windows come back.
    GeneratorEnds(false, false, false);
    Tick(2000);
    ExpectReleased("after the end");
    EXPECT_FALSE(Exists(LockFileName));
    // Timer9 is switched on by the release and is off again one second later.
    EXPECT_TRUE(w_->Timer9->Enabled());
    Tick(1000);
    EXPECT_FALSE(w_->Timer9->Enabled());
    EXPECT_EQ(starts_.size(), 1u);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(ReportHandOffTest, OnAMachineWithoutASystemPrinterThePdfPrinterLetsTheGeneratorStart) {
    // With a system printer present, that one would be the default and the fallback to the PDF
    // printer could not be seen.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a system printer";
    // Takes back what SetUp chose, so the PDF printer has to be found by the fallback itself.
    ui::Printer::SetPdfIsDefault(false);
    EXPECT_EQ(ui::Printer::DefaultPrinterName(), ui::Printer::PdfPrinterName);
    EXPECT_EQ(ui::Printer::DefaultPaperSize(), ui::PaperA4);
    Click(QStringLiteral("ID_Generateuretats"));
    EXPECT_EQ(starts_.size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown());
    ExpectWaiting("started");
}

TEST_F(ReportHandOffTest, LeafMarksGoIntoColumn253OfTheBillHandedOver) {
    Click(QStringLiteral("ID_Generateuretats"));
    ASSERT_EQ(starts_.size(), 1u) << testsupport::ScriptLog();
    // The marks are read from the file on disk, as the generator gets them, and not from the
    // workbook open in the window.
    sheet::Workbook handed;
    handed.Read(ProgramFolder + BillBookFileName);
    ui::TreeView& tree = *w_->Tree().CatalogTree;
    const int count = w_->State().WPRCloneRecordset->RecordCount();
    ASSERT_GT(count, 3);
    int leaves = 0;
    for (int k = 0; k < count; ++k) {
        // Record k stands on row k + 3 of sheet 1: record 0 is on row 3 and record 5 on row 8. A
        // task without children in the tree is a leaf and carries -1, the others 0.
        const bool leaf = tree.Children(PosteTree::NodeKey(k)) == 0;
        leaves += leaf;
        EXPECT_EQ(handed.NumberSRC(1, k + 3, 253), leaf ? -1 : 0) << k;
    }
    // Both kinds must occur, or a column filled with one constant value would pass.
    EXPECT_GT(leaves, 0);
    EXPECT_LT(leaves, count);
}

TEST_F(ReportHandOffTest, EachRefusalTellsWhyWritesNothingAndGivesTheWindowsBack) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        QString title;
    };
    const QString prices = QStringLiteral("Les PR, au moins, doivent être valides pour l'accès au générateur d'état.\r\n\r\n"
                                          "Recalculez les PR ou les PV selon l'état à imprimer S.V.P. !");
    // Each case breaks one condition of the hand-off and names the message expected for it. The
    // directory created under the hand-over file's name makes that file impossible to write.
    const Case cases[] = {
        {"not even the PDF printer", [] { BlockThePdfFolder(); },
         QStringLiteral("Aucune imprimante installée !"), QString()},
        {"hand-over not writable",
         [] { QDir().mkpath(fs::ToNative(ProgramFolder) + QStringLiteral("/") + HandOverFileName); },
         QStringLiteral("Impossible d'écrire les fichiers de transfert vers le générateur d'états :\r\n") +
             ProgramFolder + HandOverFileName + QStringLiteral("\r\n") + ProgramFolder + BillBookFileName +
             QStringLiteral("\r\n\r\n") + basic::Error::DescriptionOf(75),
         QString()},
        {"no generator",
         [] { fs::Kill(ProgramFolder + QStringLiteral("ZX6RGN.EXE")); },
         QStringLiteral("Impossible de lancer le générateur d'états ") + ProgramFolder +
             QStringLiteral("ZX6RGN.EXE\r\n\r\n") + basic::Error::DescriptionOf(53),
         QString()},
        {"held lock",
         [] {
             // The test itself holds the lock here, in the place of a generator that is already
             // running.
             fs::WriteTextLines(ProgramFolder + LockFileName, {LockLine});
             FinishedFileNumber = fs::FileLock::Acquire(ProgramFolder + LockFileName, fs::Access::Read, fs::Share::LockWrite);
         },
         Running, QString()},
        {"#N/A", [this] { w_->BillWorkbook().SetFormulaSRC(1, 3, 6, QStringLiteral("NA()")); }, prices,
         QStringLiteral("Calcul requis")},
    };
    for (const Case& c : cases) {
        // Undoes the first case, whose plain file would otherwise leave the later ones without a
        // printer.
        QFile::remove(PdfFolderPath());
        try {
            // Clears the lock, the bill and the dummy program left by the previous case. An error
            // raised by the deletion is ignored, since the folder need not be empty for what
            // follows.
            fs::Kill(ProgramFolder + QStringLiteral("*.*"));
        } catch (const basic::Error&) {
        }
        // Deleting by file pattern leaves directories alone, so the one made by the second case is
        // removed separately.
        QDir(fs::ToNative(ProgramFolder) + QStringLiteral("/") + HandOverFileName).removeRecursively();
        fs::WriteTextLines(ProgramFolder + QStringLiteral("ZX6RGN.EXE"), {QStringLiteral("#!/bin/sh")});
        // The bill recalculated by an earlier case may show its first cost price as not available.
        w_->BillWorkbook().SetNumberSRC(1, 3, 6, 12.5);
        c.arrange();
        // Prepared before the call, because the message box opens and is answered inside it.
        ui::TestScript::Answer(ui::vbOK);
        w_->ReportHandOff().BuildReportAndPrint(false);
        EXPECT_TRUE(testsupport::MessageShown(c.message)) << c.name;
        const auto messages = ui::TestScript::Messages();
        ASSERT_FALSE(messages.empty()) << c.name;
        // The placeholder keeps a message given without a title apart from one given with an empty
        // title; only the latter matches the cases that expect QString().
        EXPECT_EQ(messages.back().title.value_or(QStringLiteral("<none>")), c.title) << c.name;
        // The list is not cleared between cases, so this also covers the cases before.
        EXPECT_TRUE(starts_.empty()) << c.name;
        EXPECT_FALSE(Exists(HandOverFileName)) << c.name;
        EXPECT_FALSE(w_->TransactionOpen) << c.name;
        ExpectReleased(c.name);
        // Lets go of the lock taken by the "held lock" case, so that it does not spoil the next
        // one.
        FinishedFileNumber.Release();
        testsupport::CheckScript();
        ui::TestScript::ClearLog();
    }
}

// Two separate refusals: first the error flag of the build-up sheet, then a bill that disagrees
// with the task table.
TEST_F(ReportHandOffTest, ABuildUpSheetInCalculationErrorOrABrokenTreeStopsTheHandOff) {
    w_->MenuStrip(QStringLiteral("M"));
    w_->BuildUp().MinuteInErrorCalc = true;
    ui::TestScript::Answer(ui::vbOK);
    w_->ReportHandOff().BuildReportAndPrint(false);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Les PR, au moins")));
    ExpectReleased("calculation error");
    // Cleared before the second half, which must be stopped by the tree check and not by the price
    // check that comes with this flag.
    w_->BuildUp().MinuteInErrorCalc = false;
    w_->MenuStrip(QStringLiteral("B"));
    ui::TestScript::ClearLog();

    // The bill no longer names the first task where the task table has it.
    w_->BillWorkbook().SetTextSRC(2, 3, 10, QStringLiteral("0909000000000000"));
    // Sheet 1 gets the same key as sheet 2, so the two sheets agree with each other and differ
    // from the task table alone.
    w_->BillWorkbook().SetTextSRC(1, 3, 10, QStringLiteral("0909000000000000"));
    ui::TestScript::Answer(ui::vbOK);
    w_->ReportHandOff().BuildReportAndPrint(false);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Le contrôleur d'intégrité")));
    EXPECT_TRUE(starts_.empty());
    ExpectReleased("tree");
}

TEST_F(ReportHandOffTest, LeafMarksThatCannotBeWrittenStopTheHandOff) {
    // One record more in the task table than tasks in the tree, past the tasks that the tree
    // check compares.
    const int before = w_->State().WPRCloneRecordset->RecordCount();
    // The record is inserted straight into the table, so the tree gets no node for it and the two
    // counts differ by one.
    w_->State().WPRObject->Execute(
        QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen) VALUES ('FF00000000000000', 20000)"));
    // Confirms that the recordset used for the marks sees the new record; without that there would
    // be no mismatch to refuse.
    ASSERT_EQ(w_->State().WPRCloneRecordset->RecordCount(), before + 1);
    ui::TestScript::Answer(ui::vbOK);
    w_->ReportHandOff().BuildReportAndPrint(false);
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Une anomalie concernant la quantité des enregistrements dans le bordereau a été rencontrée.\r"
                       "Fermez le devis et réparez le devis SVP avec la fonction 'Outils / Réparer un devis' !\r\r"
                       "Accès au générateur d'états impossible.")));
    EXPECT_EQ(ui::TestScript::Messages().back().title.value_or(QString()), QStringLiteral("Devis endommagé"));
    EXPECT_TRUE(starts_.empty());
    ExpectReleased("leaf marks");
}

TEST_F(ReportHandOffTest, ARecalculationRequestRecalculatesAndStartsAgainOnFreshMarkers) {
    Click(QStringLiteral("ID_Generateuretats"));
    ASSERT_EQ(starts_.size(), 1u) << testsupport::ScriptLog();
    // Both flags start at the opposite of what is expected, so the checks after the poll can pass
    // only if the recalculation really ran.
    w_->GlobalPVIsWrong = true;
    w_->State().HasBeenCalcSinceLastLoad = false;
    GeneratorEnds();
    AnswerRecalculation();
    // One poll does the whole round: it finds the lock free, reads the request, recalculates and
    // starts the generator again.
    Tick();
    EXPECT_TRUE(w_->State().HasBeenCalcSinceLastLoad) << "the global recalculation ran";
    EXPECT_FALSE(w_->GlobalPVIsWrong);
    ASSERT_EQ(starts_.size(), 2u) << testsupport::ScriptLog();
    // The restart tells the generator that it was started again for this hand-off.
    EXPECT_EQ(starts_[1].arguments.value(1), QStringLiteral("1"));
    // The markers of the first run must be gone before the second launch, or the end of the second
    // run would be read as a new request.
    EXPECT_FALSE(markersAtStart_[1]);
    EXPECT_FALSE(Exists(RecalcMarkerName));
    ExpectWaiting("second run");
    GeneratorEnds(false, false, false);
    Tick();
    ExpectReleased("end");
}

TEST_F(ReportHandOffTest, AMinuteModeRequestSwitchesTheQuotationOnceAndStartsAgain) {
    // None of these five values is the one expected after the switch, so each check in the loop
    // shows a real change.
    w_->EnvirWord = 0;
    w_->NbDecPrice = 2;
    w_->RoundedQtyInMinute = 1;
    w_->RoundedQtyInBordereau = 3;
    w_->NbDecQty = 3;
    Click(QStringLiteral("ID_Generateuretats"));
    // The second round asks for a mode that is already set. The value must stay 0x2000: toggling
    // the bit would give 0, and adding it again would give 0x4000.
    for (int run = 1; run <= 2; ++run) {
        // Both requests are written, yet no answer is prepared for the options form: the minute
        // mode request takes precedence.
        GeneratorEnds(true, true);
        AnswerRecalculation();
        Tick();
        EXPECT_EQ(w_->EnvirWord, 0x2000) << run;
        EXPECT_EQ(w_->NbDecPrice, 0);
        EXPECT_EQ(w_->RoundedQtyInMinute, 0);
        EXPECT_EQ(w_->RoundedQtyInBordereau, 0);
        EXPECT_EQ(w_->NbDecQty, 0);
        ASSERT_EQ(starts_.size(), size_t(run + 1)) << testsupport::ScriptLog();
    }
    GeneratorEnds(false, false, false);
    Tick();
    ExpectReleased("end");
}

TEST_F(ReportHandOffTest, AnOptionsRequestOpensTheRoundingChoicesAndRecalculatesOnlyWhenNeeded) {
    struct Case {
        const char* name;
        bool validate;
        bool pricesWrong;
        bool recalculated;
    };
    // Cancelling leaves wrong prices as they are, and validating recalculates only if the prices
    // are out of date. In all three cases the generator starts again, so the count of starts goes
    // 2, 3, 4.
    const Case cases[] = {{"cancelled", false, true, false},
                          {"validated, prices valid", true, false, false},
                          {"validated, prices out of date", true, true, true}};
    Click(QStringLiteral("ID_Generateuretats"));
    size_t expectedStarts = 1;
    for (const Case& c : cases) {
        w_->GlobalPVIsWrong = c.pricesWrong;
        w_->State().HasBeenCalcSinceLastLoad = false;
        w_->RoundedQtyInMinute = 0;
        bool shown = false;
        // The answer runs during the Tick of the same pass, so it may refer to the loop's
        // variables.
        ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
            shown = true;
            // This text limits the form to the rounding choices. It has to be emptied once the
            // form has closed, or the next opening of the options would be limited too.
            EXPECT_EQ(DialogText8, QStringLiteral("ROUNDEDONLY"));
            EXPECT_EQ(form.SSTab1->currentIndex(), OptionForm::RoundingTab);
            for (int tab = 0; tab < OptionForm::TabCount; ++tab)
                EXPECT_EQ(form.SSTab1->isTabEnabled(tab), tab == OptionForm::RoundingTab || tab == OptionForm::MethodTab);
            if (c.validate) {
                form.Rounding().Check5->setChecked(false);
                form.Rounding().QteMin[2]->setChecked(true);
                form.Command1->click();
            } else {
                form.Command2->click();
            }
        });
        GeneratorEnds(false, true);
        // The progress window is answered only where it is expected.
        if (c.recalculated)
            AnswerRecalculation();
        Tick();
        EXPECT_TRUE(shown) << c.name;
        EXPECT_TRUE(DialogText8.isEmpty()) << c.name;
        EXPECT_EQ(w_->State().HasBeenCalcSinceLastLoad, c.recalculated) << c.name;
        EXPECT_EQ(w_->RoundedQtyInMinute, c.validate ? 2 : 0) << c.name;
        ASSERT_EQ(starts_.size(), ++expectedStarts) << c.name << testsupport::ScriptLog();
        ExpectWaiting(c.name);
        testsupport::CheckScript();
    }
}

TEST_F(ReportHandOffTest, PricesStillWrongAfterTheRecalculationEndTheHandOffAndLeaveTheMarkers) {
    Click(QStringLiteral("ID_Generateuretats"));
    w_->GlobalPVIsWrong = true;
    GeneratorEnds();
    // The user stops the recalculation: the selling prices stay out of date.
    AnswerRecalculation(true);
    Tick();
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    // No restart follows, because the generator would be given selling prices that are still out
    // of date.
    EXPECT_EQ(starts_.size(), 1u);
    ExpectReleased("prices wrong");
    // The successful path deletes this marker before it starts again; a hand-off that ends here
    // leaves it in place.
    EXPECT_TRUE(Exists(RecalcMarkerName));
}

TEST_F(ReportHandOffTest, TheTimersServeOnlyTheirOwnJobs) {
    // A job name that the poll does not know: Timer21 must switch itself off without starting
    // anything.
    w_->ReportHandOff().OutsideJob = QStringLiteral("XXXX");
    w_->Timer21->SetEnabled(true);
    Tick();
    EXPECT_FALSE(w_->Timer21->Enabled());
    EXPECT_TRUE(starts_.empty());
    // Timer20 brings the ten-second notice and then stops. Its text depends on OutsideJob: any
    // name other than the generator's gives the export notice here.
    w_->Timer20->SetEnabled(true);
    Tick(10000);
    EXPECT_EQ(w_->SSPanel5->text(),
              QStringLiteral("L'application d'export/suivi de chantier est déjà lancée. Activez la dans la barre des tâches S.V.P."));
    EXPECT_FALSE(w_->Timer20->Enabled());
    // Lower case on purpose: the job name is compared without regard to case.
    w_->ReportHandOff().OutsideJob = QStringLiteral("rgen");
    w_->Timer20->SetEnabled(true);
    Tick(10000);
    EXPECT_EQ(w_->SSPanel5->text(), Busy);
}

TEST_F(ReportHandOffTest, AGeneratorThatNeverTakesItsLockIsGivenUpOnceItHasEnded) {
    generatorTakesLock_ = false;
    ui::TestScript::Answer(ui::vbOK);
    // No Tick follows the click, so the start itself has to notice the missing lock, tell the user
    // and give the windows back.
    Click(QStringLiteral("ID_Generateuretats"));
    EXPECT_EQ(starts_.size(), 1u);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Le générateur d'états n'a pas pu démarrer.")));
    ExpectReleased("never started");
}

TEST_F(ReportHandOffTest, TheCommandByView) {
    // Environment: the selling prices are marked out of date first.
    w_->MenuStrip(QStringLiteral("E"));
    // Set to false after the change of view, so that the true value found below comes from the
    // command.
    w_->GlobalPVIsWrong = false;
    Click(QStringLiteral("ID_Generateuretats"));
    ASSERT_EQ(starts_.size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    GeneratorEnds(false, false, false);
    Tick();
    ExpectReleased("E");
    // Build-up view: the undo point is committed and the sheet closed into its task before the
    // checks; the sheet of this quotation comes out of its recalculation in error, which the
    // checks then refuse.
    w_->MenuStrip(QStringLiteral("M"));
    // Remembers where the journal stands, so that the entries of the opening and of the earlier
    // views are left out.
    const size_t journal = w_->CommandJournal().size();
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Generateuretats"));
    EXPECT_FALSE(w_->TransactionOpen);
    QStringList calls;
    for (size_t i = journal; i < w_->CommandJournal().size(); ++i)
        calls << w_->CommandJournal()[i];
    const std::string seen = calls.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(calls.isEmpty());
    // The commit has to be the first entry: closing the sheet changes the task, and those changes
    // belong after the undo point.
    EXPECT_EQ(calls[0], QStringLiteral("CommitAndBeginTrans(true,)")) << seen;
    EXPECT_TRUE(w_->BuildUp().MinuteInErrorCalc);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Les PR, au moins")));
    // Still the single start made from the environment view.
    EXPECT_EQ(starts_.size(), 1u);
    ExpectReleased("M");
    ui::TestScript::ClearLog();
    // Reorganisation: nothing at all.
    w_->MenuStrip(QStringLiteral("T"));
    Click(QStringLiteral("ID_Generateuretats"));
    EXPECT_EQ(starts_.size(), 1u);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

} // namespace
