// The spreadsheet macro slots through the real report window on a real hand-over: slots defined in
// their window and read back from ZXXLMacr.INI, and runs of a slot with their checks, the profile,
// the export, the master copied over the result and the result opened or announced.
#include "core/Globals.h"
#include "core/SpreadsheetProgram.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/LaunchHook.h"
#include "reportgen/window/Macro.h"
#include "reportgen/window/MacroFile.h"
#include "reportgen/window/MacroParms.h"
#include "reportgen/window/ReportGen.h"
#include "tests/reportgen/ReportWindowFixture.h"
#include "tests/support/SpreadsheetProgramStandIn.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using ui::TestScript;

const QString kFolder = QStringLiteral("C:\\MACROS\\");

// Each test starts on a loaded quotation with a master workbook and a profile in the macro folder,
// but no slot file, export or result. The helpers nest: InMacroWindow opens the window, and Define
// is called from inside it to fill one slot.
class MacroTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(Folder + QStringLiteral("Macros.DEV"), {2, 3, 20});
        // A fatal failure in the call above ends just that call, so it has to be looked for here
        // before the window is used.
        if (HasFatalFailure())
            return;
        bars_ = g_->SSActiveToolBars1;
        PassedGlobalPVIsWrong = false;
        fs::MkDir(QStringLiteral("C:\\MACROS"));
        // Leftovers would change the outcome: an old slot file brings back its definitions, and an
        // old export or result makes a run ask before replacing it.
        for (const QString& f : {MacroFile::Path(), kFolder + QStringLiteral("export.xlsx"),
                                 kFolder + QStringLiteral("resultat.xlsx")})
            if (fs::FileExists(f))
                fs::Kill(f);
        // The profile is recorded before Generic.PFL is copied, and the copy gives the slots a
        // profile file of their own to name.
        g_->Profiles().RecordProfile(true);
        fs::FileCopy(ProgramFolder + QStringLiteral("Generic.PFL"), kFolder + QStringLiteral("Chantier.PFL"));
        // The master holds a single cell, which is enough to tell its bytes from those of the
        // export when the result is compared with it.
        sheet::Workbook master;
        master.SetTextSRC(1, 1, 1, QStringLiteral("macros"));
        master.Write(kFolder + QStringLiteral("Maitre.xlsx"), sheet::FileType::SpreadsheetV5);
        // Launches are caught here, so no program really starts. Requests of the kind "Query" are
        // left out of the list, which lets a test count the openings of a result.
        winsys::SetLaunchInterceptor([this](const winsys::LaunchRequest& r) {
            if (r.kind != QStringLiteral("Query"))
                launches_.push_back(r);
            return true;
        });
        // Cleared last, so that whatever the preparation showed is not counted by the tests.
        TestScript::ClearLog();
    }
    // The exchange strings the dialogs answered in are left empty for the tests after.
    void TearDown() override {
        DialogText1.clear();
        DialogText2.clear();
        DialogText8.clear();
        ReportWindowFixture::TearDown();
    }
    // The macro window opened from the toolbar, `act` done in it, then "&Fermer".
    void InMacroWindow(const std::function<void(Macro&)>& act) {
        // The reply is queued before the toolbar click, because the click does not return until
        // the window has been closed. Whatever `act` does therefore runs while the window is open.
        TestScript::AnswerFormAs<Macro>([act](Macro& m) {
            act(m);
            m.Command3->click();
        });
        ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Macro")));
    }
    // A slot defined through its window: the four files chosen in the dialogs, the name typed.
    void Define(Macro& m, int slot, const QString& name, const QStringList& files, bool launch) {
        // Called while the macro window is open: the parameters window is answered first, then
        // opened by the slot's own button. The values are captured by copy because the reply runs
        // later, inside that click.
        TestScript::AnswerFormAs<MacroParms>([=](MacroParms& p) {
            EXPECT_EQ(QApplication::focusWidget(), p.Text1);
            // The name is typed into whatever has the focus, just checked to be the name box. An
            // empty name types nothing and leaves the slot unnamed.
            if (!name.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), name);
            // The buttons stand in the order of the list Files() returns: export, master, result,
            // profile. Changing one order without the other would put the files in the wrong
            // fields.
            const std::array<QPushButton*, 4> buttons{p.Command1, p.Command2, p.Command3, p.Command6};
            for (int i = 0; i < 4; ++i) {
                // Each path is queued just before the click that asks for it, so the answers
                // cannot get out of step with the dialogs.
                TestScript::AnswerPaths({files[i]});
                buttons[size_t(i)]->click();
            }
            p.Check1->setChecked(launch);
            p.Command4->click();
        });
        m.Command2[size_t(slot)]->click();
    }
    QStringList Files() const {
        // The order is the one Define() relies on, and the capitals are those of the files on
        // disk, which the slot file does not keep.
        return {kFolder + QStringLiteral("export.xlsx"), kFolder + QStringLiteral("Maitre.xlsx"),
                kFolder + QStringLiteral("resultat.xlsx"), kFolder + QStringLiteral("Chantier.PFL")};
    }

    ui::ToolBarsControl* bars_ = nullptr;
    // The launch requests caught since SetUp, in order, without the "Query" ones. Nothing clears
    // the list during a test.
    std::vector<winsys::LaunchRequest> launches_;
};

TEST_F(MacroTest, ASlotIsDefinedBlockByBlockAndAnUndefinedOneStopsAtTheFirstCheck) {
    InMacroWindow([&](Macro& m) {
        EXPECT_EQ(m.windowTitle(), QStringLiteral("Macros Ms Excel"));
        EXPECT_EQ(m.Label1[4]->text(), QStringLiteral("Macro sans nom"));
        // Slot 4 has no file at all, so the run stops at the first check, the file to export, and
        // one answer is enough.
        TestScript::Answer(ui::vbOK);
        m.Command1[4]->click();
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Le fichier à exporter n'est pas spécifié !")});
        EXPECT_TRUE(m.Command3->isEnabled()) << "enabled again after the run";

        // Two slots are defined, one unnamed with the launch ticked and one named without it, so
        // that both settings can be read back from the file.
        Define(m, 2, QString(), Files(), true);
        EXPECT_EQ(m.Label1[2]->text(), QStringLiteral("Macro sans nom"));
        Define(m, 5, QStringLiteral("Chiffrage"), Files(), false);
        EXPECT_EQ(m.Label1[5]->text(), QStringLiteral("Chiffrage"));
    });
    const QStringList lines = fs::ReadTextLines(MacroFile::Path());
    // Ten slots of fifteen lines each. The file is written whole even though two slots alone were
    // defined.
    ASSERT_EQ(lines.size(), 150);
    const auto block = [&](int k) { return lines.mid(k * 15, 15); };
    // Proper case capitalises what follows a blank, as the old program did.
    const QString proper = QStringLiteral("C:\\macros\\");
    EXPECT_EQ(block(0), (QStringList{"0", "", "", "", "", " 1 ", " 1 ", " 1 ", " 1 ", "", " 1 ", " 0 ", " 0 ", " 0 ",
                                     "------------------"}));
    EXPECT_EQ(block(2), (QStringList{"2", "", proper + "export.xlsx", proper + "maitre.xlsx", proper + "resultat.xlsx",
                                     " 1 ", " 1 ", " 1 ", " 1 ", proper + "chantier.pfl", " 1 ", " 0 ", " 0 ", " 0 ",
                                     "------------------"}));
    EXPECT_EQ(block(5)[1], QStringLiteral("Chiffrage"));
    // The tick is " 1 " in a block as created, so the " 0 " here really comes from the cleared
    // box.
    EXPECT_EQ(block(5)[8], QStringLiteral(" 0 "));
    // An untouched block differs from another in its first line alone, the slot's number.
    QStringList nine = block(0);
    nine[0] = QStringLiteral("9");
    EXPECT_EQ(block(9), nine) << "the other blocks as created";
}

TEST_F(MacroTest, ARunExportsTheReportCopiesTheMasterOverTheResultAndAnnouncesOrOpensIt) {
    InMacroWindow([&](Macro& m) {
        // Both slots name the same files and differ in the launch tick. The first run therefore
        // also creates the export and result that the second slot finds in place.
        Define(m, 1, QStringLiteral("Annonce"), Files(), false);
        Define(m, 3, QStringLiteral("Ouverture"), Files(), true);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        m.Command1[1]->click();
        const QString result = QStringLiteral("C:\\macros\\resultat.xlsx");
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Le fichier ") + result +
                              QStringLiteral(" est maintenant disponible. Utilisez Ms Excel pour l'ouvrir.")});
        // The result must be the master byte for byte, since the report's data goes into the
        // export and not into it.
        EXPECT_EQ(fs::ReadAllBytes(result), fs::ReadAllBytes(kFolder + QStringLiteral("Maitre.xlsx")));
        sheet::Workbook exported;
        exported.Read(kFolder + QStringLiteral("export.xlsx"));
        EXPECT_GT(exported.LastDataRow(1), 1);
        // The report's page headers are marked by separator texts in column 1, and none of them
        // may reach the exported sheet.
        for (int r = 1; r <= exported.LastDataRow(1); ++r)
            ASSERT_FALSE(g_->Outputs().IsSeparatorText(exported.TextSRC(1, r, 1))) << "no page header left, row " << r;
        EXPECT_TRUE(launches_.empty());

        // Both files there: asked first; No ends the run, Yes opens the result.
        TestScript::ClearLog();
        TestScript::Answer(ui::vbNo);
        m.Command1[3]->click();
        // The question names the result first and the export second, with the paths as the slot
        // file stores them, in small letters.
        const QString question = QStringLiteral("Les fichiers ") + result + QStringLiteral(" et/ou ") +
                                 QStringLiteral("C:\\macros\\export.xlsx") +
                                 QStringLiteral(" vont être détruits.\r\n\r\nSouhaitez vous continuer ?");
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
        EXPECT_TRUE(launches_.empty());
        // The result opens in the program the paths file names, whatever this machine has.
        testsupport::NameSpreadsheetProgram();
        TestScript::Answer(ui::vbYes);
        m.Command1[3]->click();
        // The list was still empty after the announced run and after No, so the one request in it
        // comes from answering Yes.
        ASSERT_EQ(launches_.size(), 1u) << "the spreadsheet application of this machine, on the result";
        // The result may be launched itself or be handed to a program as its last argument, and
        // both forms are accepted.
        EXPECT_TRUE(launches_[0].program.endsWith(QStringLiteral("resultat.xlsx")) ||
                    launches_[0].arguments.join(u' ').endsWith(QStringLiteral("resultat.xlsx")));
    });
}

TEST_F(MacroTest, EachCheckOfARunStopsItWithItsMessageAndNothingButWorkbooksIsReplaced) {
    const QString master = kFolder + QStringLiteral("Maitre.xlsx");
    const QString profile = kFolder + QStringLiteral("Chantier.PFL");
    // The slots are handed straight to RunMacroSlot, without the window or the slot file, so each
    // can hold values that the dialogs would not easily give.
    struct Case {
        const char* name;
        MacroFile::Slot slot;
        QString message;
    };
    const auto slot = [&](QString e, QString m, QString r, QString p) {
        MacroFile::Slot s;
        s.exportFile = e;
        s.masterFile = m;
        s.resultFile = r;
        s.profileFile = p;
        return s;
    };
    const QString e = kFolder + QStringLiteral("export.xlsx"), r = kFolder + QStringLiteral("resultat.xlsx");
    // Each slot differs from a valid one in a single field, so its message can come from that
    // check alone. A master made of two blanks counts as not specified, and the last two cases
    // name an existing file that a run must not replace.
    const std::vector<Case> cases{
        {"no master", slot(e, QStringLiteral("  "), r, profile), "Le fichier contenant la macro n'est pas spécifié !"},
        {"master missing", slot(e, kFolder + QStringLiteral("absent.xlsx"), r, profile),
         "Le fichier contenant la macro " + kFolder + "absent.xlsx est introuvable !"},
        {"no result", slot(e, master, QString(), profile), "Le fichier résultant n'est pas spécifié !"},
        {"no profile", slot(e, master, r, QString()), "Le fichier profil à charger n'est pas spécifié !"},
        {"profile missing", slot(e, master, r, kFolder + QStringLiteral("absent.PFL")),
         "Le fichier profil à charger " + kFolder + "absent.PFL est introuvable !"},
        {"result is the master", slot(e, master, master, profile),
         "Le fichier " + master + " n'est pas un classeur Ms Excel qui puisse être remplacé : la macro n'est pas lancée."},
        {"export is no workbook", slot(profile, master, r, profile),
         "Le fichier " + profile + " n'est pas un classeur Ms Excel qui puisse être remplacé : la macro n'est pas lancée."},
    };
    // The contents are read before any run, because two of the cases name the master or the
    // profile as a file to be written.
    const QByteArray masterBytes = fs::ReadAllBytes(master), profileBytes = fs::ReadAllBytes(profile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        g_->Outputs().RunMacroSlot(c.slot);
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.message});
        EXPECT_EQ(fs::ReadAllBytes(master), masterBytes);
        EXPECT_EQ(fs::ReadAllBytes(profile), profileBytes);
        // SetUp removed the result, so finding one here would mean that a run went on past its
        // check.
        EXPECT_FALSE(fs::FileExists(r));
    }
    // A damaged profile: the loading's message, the reset, then the run's.
    const QString damaged = kFolder + QStringLiteral("Abime.PFL");
    // The file exists, so the check for a missing profile lets it through and the failure comes
    // when it is loaded.
    fs::WriteAllBytesAtomic(damaged, QByteArray("pas un profil"));
    TestScript::ClearLog();
    // Two answers are queued, one for the loading's message and one for the run's own. Just the
    // last message is compared, the earlier one belonging to the loading.
    TestScript::Answers({ui::vbOK, ui::vbOK});
    g_->Outputs().RunMacroSlot(slot(e, master, r, damaged));
    const QStringList messages = TestScript::MessageTexts();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.back(),
              QStringLiteral("Le fichier profil à charger ") + damaged + QStringLiteral(" est endommagé ou ne peut être chargé !"));
    EXPECT_FALSE(fs::FileExists(r));
}

TEST_F(MacroTest, AnUnreadableSlotLineMatchesNoSlot) {
    std::vector<QStringList> blocks;
    for (int k = 0; k < MacroFile::kSlots; ++k)
        blocks.push_back(MacroFile::EmptyBlock(k));
    // The first line of a block is its slot number. With "x" in it the block must not be taken for
    // slot 0, as a plain conversion of unreadable text to zero would do.
    blocks[0][0] = QStringLiteral("x");
    blocks[0][2] = QStringLiteral("C:\\MACROS\\export.xlsx");
    EXPECT_EQ(MacroFile::FindBlock(blocks, 0), -1);
    // The damaged block does not disturb the search for the others: slot 7 is still found at its
    // own index.
    EXPECT_EQ(MacroFile::FindBlock(blocks, 7), 7);
    // The outer blanks are dropped, the text goes to small letters and the first letter becomes a
    // capital. After that a blank calls for a capital but a backslash does not, hence "mes
    // Dossiers" and "état.xlsx".
    EXPECT_EQ(MacroFile::ProperCase(QStringLiteral("  c:\\MES DOSSIERS\\état.XLSX ")),
              QStringLiteral("C:\\mes Dossiers\\état.xlsx"));
}

} // namespace
