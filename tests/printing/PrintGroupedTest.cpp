// The grouped print dialog of the bills of materials: the order reports of the list file, run over
// the sorted bill of materials of the temporary folder.
#include "tests/printing/PrintFixture.h"

#include "platform/ui/Modal.h"
#include "platform/ui/print/ReportRunner.h"
#include "printing/PrintGrouped.h"

#include <sqlite3.h>

namespace {

using testsupport::PrintFixture;

// Checks the dialog that prints order reports, from the list file it reads to the values it leaves
// on the report runner. SetUp lays down the report file and a small SQLite database in the
// temporary folder; each test then writes its own ZXFrames.INI before the dialog opens. ShowModal
// blocks its caller, so the work on the dialog is queued beforehand as a scripted answer and runs
// while the window is up. What was printed is read afterwards from the runner that
// FramePrint::Report1 returns.
class PrintGroupedTest : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        // The order report installed with the program, and a sorted bill of materials of two lines.
        const QByteArray report = fs::ReadAllBytes(QStringLiteral("Z:") +
                                                   QString::fromUtf8(ZX6_INSTALL_DATA_DIR "/reports/COMMANDE.ZXR")
                                                       .replace(u'/', u'\\'));
        fs::WriteAllBytesAtomic(ProgramFolder + QStringLiteral("COMMANDE.ZXR"), report);
        const QString index = fs::ToNative(TempFolder + QStringLiteral("ZXINDEX.TMP"));
        // sqlite3_open reuses an existing file, and CREATE TABLE would then fail on a ReindexTable
        // left by an earlier test.
        QFile::remove(index);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(index.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE ReindexTable (Supplier TEXT, Reference TEXT, Description TEXT, Unit TEXT, "
                               "Quantity REAL, PricePerUnit REAL, TotalSupply REAL);"
                               "INSERT INTO ReindexTable VALUES ('Acier SA', 'R1', 'Poutre HEA 200', 'ml', 12, 40, 480);"
                               "INSERT INTO ReindexTable VALUES ('Bois SARL', 'R2', 'Chevron 63x75', 'ml', 30, 3, 90);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    void TearDown() override {
        DialogText6.clear();
        DialogText9.clear();
        PrintFixture::TearDown();
    }
    // Opens the dialog and runs `act` on it. The clock step lets the dialog's delayed start happen
    // first; the dialog may close itself during that step, hence the visibility test before `act`.
    // The second test leaves a dialog that `act` kept open through Button[1], so that ShowModal
    // can return.
    void Show(const std::function<void(PrintGrouped&)>& act) {
        bool shown = false;
        ui::TestScript::AnswerFormAs<PrintGrouped>([&](PrintGrouped& d) {
            shown = true;
            clock_.Advance(250);
            if (d.isVisible())
                act(d);
            if (d.isVisible())
                d.Button[1]->click();
        });
        GroupedPrintSource.clear();
        PrintGrouped dialog;
        ui::ShowModal(dialog);
        EXPECT_TRUE(shown);
    }
};

TEST_F(PrintGroupedTest, TheOrderReportsRunOverTheSortedBillOfMaterialsWithTheRecapTitle) {
    // Only the two entries under [Ordering] are expected in the list; ETAT.ZXR stands before the
    // section. AUTRE.ZXR is never written to disk, so an entry is listed by its line alone.
    fs::WriteTextLines(ProgramFolder + QStringLiteral("ZXFrames.INI"),
                       {QStringLiteral("; états"), QStringLiteral("ETAT.ZXR;Etat"), QStringLiteral("[Ordering]"),
                        QStringLiteral("COMMANDE.ZXR;Bon de commande"), QStringLiteral("AUTRE.ZXR;Commande détaillée")});
    DialogText9 = QStringLiteral("MULTIPLE-ORDERING");
    // Longer than the title allows: of these 220 characters the formula keeps 210 and ends with
    // three dots.
    DialogText6 = QString(220, u'x');
    const QString pdf = fs::ToNative(Folder) + QStringLiteral("/commande.pdf");
    Show([&](PrintGrouped& d) {
        EXPECT_EQ(Items(*d.List1), (QStringList{QStringLiteral("Bon de commande"), QStringLiteral("Commande détaillée")}));
        EXPECT_TRUE(d.SectionFound);
        ui::ThePrinter().SetOutputFile(pdf);
        AnswerPrinter();
        // No entry is chosen beforehand, so the run relies on the first one, COMMANDE.ZXR, being
        // selected already.
        d.Button[0]->click();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_TRUE(d.List1->isEnabled());
    });
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const ui::ReportRunner& r = FramePrint::Report1();
    EXPECT_EQ(r.DataFiles(0), TempFolder + QStringLiteral("ZXINDEX.TMP"));
    EXPECT_EQ(r.ReportFileName, ProgramFolder + QStringLiteral("COMMANDE.ZXR"));
    EXPECT_EQ(r.Formulas(0),
              QStringLiteral("MYFILE=\"RECAPITULATIF DEVIS : ") + QString(210, u'x') + QStringLiteral("...\""));
    EXPECT_EQ(r.PageCount(), 2) << "one page per supplier";
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(PrintGroupedTest, WithoutOrderReportsTheDialogSaysSoAndCloses) {
    // Two ways of having no order report: the section is absent, or it is there but the next
    // section follows at once. Both must give the same message.
    for (const QStringList& lines :
         {QStringList{QStringLiteral("; états"), QStringLiteral("ETAT.ZXR;Etat")},
          QStringList{QStringLiteral("; états"), QStringLiteral("[ORDERING]"), QStringLiteral("[GROUPS]")}}) {
        ui::TestScript::ClearLog();
        fs::WriteTextLines(ProgramFolder + QStringLiteral("ZXFrames.INI"), lines);
        bool closed = false;
        ui::TestScript::AnswerFormAs<PrintGrouped>([&](PrintGrouped& d) {
            // Queued before the clock moves, because the message appears during that step and
            // needs its answer ready.
            ui::TestScript::Answer(ui::vbOK);
            clock_.Advance(250);
            closed = !d.isVisible();
        });
        PrintGrouped dialog;
        ui::ShowModal(dialog);
        EXPECT_TRUE(closed);
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Aucune impression n'est définie dans la section [Ordering] du fichier "
                                             "ZXFRAMES.INI !")});
    }
}

} // namespace
