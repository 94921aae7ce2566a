// The export of the coloured nomenclature lines to an ordering program, from the real view N: the
// protected preview and what it hides, the order file written from its rows as the format file
// lays them out, the program started with its argument list, and the four settings.
#include "tests/quotewin/nomenclature/NomenclatureFixture.h"

#include "core/Wendrix_Settings.h"
#include "management/Commande.h"
#include "mainwin/MDIZX.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QFile>

namespace {

using testsupport::NomenclatureFixture;
using namespace BuildUpFields;

// Each test opens the derived quotation by lines, then hands Export a function that works the
// Commande dialog while it is up, so the checks on the preview, the order file and the messages
// run inside that function. SetUp writes a small format file and a script to start, and sets the
// four global order settings to match. Expected rebuilds the file's lines from the visible preview
// rows. Answers to message boxes have to be queued before the click that raises them.
class OrderExportTest : public NomenclatureFixture {
protected:
    const QString format = Folder + QStringLiteral("Format.txt");
    const QString output = Folder + QStringLiteral("Commande.txt");
    const QString program = Folder + QStringLiteral("commander.sh");

    void SetUp() override {
        NomenclatureFixture::SetUp();
        // Two fields joined by a semicolon, 10 and 8 characters wide at most; Expected cuts to the
        // same widths, so the two have to change together.
        WriteText(format, "REM le format\r\nSEPARATOR;\r\nReference;10\r\nQuantity;8\r\n");
        WriteText(program, "#!/bin/sh\nexit 0\n");
        QFile(fs::ToNative(program)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
        OrderFormatFile = format;
        OrderProgramPath = program;
        // The quotes hold the path together as one argument; the launch is later expected to carry
        // three: /f, the path and -v.
        OrderProgramArguments = QStringLiteral("/f \"") + output + QStringLiteral("\" -v");
        OrderOutputFile = output;
    }
    static void WriteText(const QString& path, const char* text) {
        QFile f(fs::ToNative(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The derived quotation in view N by lines, its lines coloured as the nomenclature leaves them.
    Poste* OpenByLinesOrNull() {
        Poste* w = OpenDerived();
        if (!w)
            return nullptr;
        w->NomRowMode = true;
        EnterNomenclature(w);
        ui::TestScript::ClearLog();
        return w;
    }
    // The export shown from the tool of view N, driven by `act`.
    void Export(Poste* w, const std::function<void(Commande&)>& act) {
        bool shown = false;
        // Registered before the tool click that brings up the dialog; shown tells a dialog that
        // never came from one whose checks passed.
        ui::TestScript::AnswerFormAs<Commande>([&](Commande& d) {
            shown = true;
            act(d);
            // Closes the dialog unless act has done so already, as the test that quits by itself
            // does.
            if (d.isVisible())
                d.Command3->click();
        });
        w->NomGroupTheRows = 1;
        main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Exportverssystèmedecommande")));
        // Lets queued events run while shown and act, which the handler refers to, still exist.
        ui::DoEvents();
        EXPECT_TRUE(shown) << testsupport::ScriptLog();
    }
    // The rows the preview shows, as the order file should hold them.
    static QStringList Expected(Commande& d, Poste* w) {
        const sheet::Workbook& p = d.F1Book1->Book();
        QStringList lines;
        // Rows hidden or of zero height give no line. Cells are cut to the format's widths: a
        // quantity of 12345.678 is written with three decimals, then cut to 12345.67.
        for (int r = 1; r <= p.MaxRow(0); ++r)
            if (!p.Layout().RowHidden(r, 0) && p.Layout().RowHeight(r, 0) > 0)
                lines << p.TextRC(r, Col(w, Reference)).trimmed().toUpper().left(10) + QLatin1Char(';') +
                             QString::number(p.NumberRC(r, Col(w, Quantity)), 'f', 3).left(8);
        // A row without a reference would start with the separator; the export is expected to drop
        // it, so ;2.000 becomes 2.000.
        for (QString& l : lines)
            if (l.startsWith(QLatin1Char(';')))
                l.remove(0, 1);
        return lines;
    }
};

// Row r of the preview's sheet 0 is compared with row r of the nomenclature's sheet 1, hidden rows
// included, so both must keep the same numbering.
TEST_F(OrderExportTest, ThePreviewShowsOnlyColouredLinesWithAQuantityAndOnlyQuantitiesCanChange) {
    Poste* w = OpenByLinesOrNull();
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& nom = Nom(w);
    Export(w, [&](Commande& d) {
        const sheet::Workbook& p = d.F1Book1->Book();
        const int description = Col(w, Description), quantity = Col(w, Quantity), reference = Col(w, Reference);
        int shown = 0;
        for (int r = 1; r <= nom.MaxRow(1); ++r) {
            const sheet::Fill fill = nom.Formats().PatternSRC(1, r, description);
            // One fill colour other than 0, foreground or background, is enough to count as
            // coloured. The grand total is left out by its text, whatever its colour and quantity.
            const bool orderable = (fill.foreground.value != 0 || fill.background.value != 0) &&
                                   nom.TextSRC(1, r, description) != QStringLiteral("TOTAL GENERAL :") &&
                                   nom.NumberSRC(1, r, quantity) != 0 && !nom.Layout().RowHidden(r, 1);
            EXPECT_EQ(!p.Layout().RowHidden(r, 0), orderable) << r;
            shown += orderable ? 1 : 0;
            EXPECT_FALSE(p.Formats().LockedSRC(0, r, quantity)) << r;
            EXPECT_TRUE(p.Formats().LockedSRC(0, r, description)) << r;
        }
        EXPECT_GT(shown, 0);
        EXPECT_TRUE(p.Protection().Protected(0));
        // Only the lines with a reference, then all again.
        d.SSCheck2->SetValue(ui::vbChecked);
        for (int r = 1; r <= nom.MaxRow(1); ++r) {
            if (p.TextRC(r, reference).trimmed().isEmpty()) {
                EXPECT_TRUE(p.Layout().RowHidden(r, 0)) << r;
            }
        }
        d.SSCheck2->SetValue(ui::vbUnchecked);
        int again = 0;
        for (int r = 1; r <= nom.MaxRow(1); ++r)
            again += p.Layout().RowHidden(r, 0) ? 0 : 1;
        EXPECT_EQ(again, shown);
        EXPECT_EQ(d.Combo1->List(0), Commande::ShortPath(format));
        // 45 characters come down to 40: three dots and 37 characters of the path.
        EXPECT_EQ(Commande::ShortPath(QString(45, u'a')), QStringLiteral("...") + QString(37, u'a'));
    });
}

// The steps share one dialog and one output file, so each starts from what the step before left.
TEST_F(OrderExportTest, TheOrderFileHoldsTheShownRowsAndTheProgramStartsWithItsArguments) {
    Poste* w = OpenByLinesOrNull();
    ASSERT_NE(w, nullptr);
    Export(w, [&](Commande& d) {
        // A single cell: the question, declined, writes nothing.
        ui::TestScript::Answer(ui::vbNo);
        d.Command2->click();
        EXPECT_EQ(ui::TestScript::MessageTexts().last(),
                  QStringLiteral("Vous n'avez pas sélectionné les lignes à exporter.\r\rVoulez vous exporter toutes "
                                 "les lignes affichées ?"));
        EXPECT_FALSE(fs::FileExists(output));
        // Accepted: every shown row, then the program with its argument list.
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbYes);
        d.Command1->click();
        const QStringList expected = Expected(d, w);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(QString::fromLatin1(Bytes(output)), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        bool launched = false;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::Launch) {
                launched = true;
                EXPECT_EQ(r.text, fs::ToNative(program));
                EXPECT_EQ(r.arguments, (QStringList{QStringLiteral("/f"), fs::ToNative(output), QStringLiteral("-v")}));
            }
        EXPECT_TRUE(launched) << testsupport::ScriptLog();

        // Two cells of two rows: those rows whole, and only them.
        sheet::Workbook& p = d.F1Book1->Book();
        int first = 0, second = 0;
        // Takes the first two visible rows; 0 means not found yet, since rows count from 1. With
        // rows 2 and 5 visible, first becomes 2, then second 5, and the loop stops.
        for (int r = 1; r <= p.MaxRow(0) && !second; ++r)
            if (!p.Layout().RowHidden(r, 0))
                (first ? second : first) = r;
        ASSERT_GT(second, 0);
        p.Selections().SetSelection(first, 2, second, 2, 0);
        // A selection of column 2 alone has to widen to whole rows at once. Hidden rows may lie
        // between the two, yet the file below must hold two lines.
        EXPECT_TRUE(p.Selections().Selection(0).front().IsWholeRows());
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        d.Command2->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Le fichier : ") + output + QStringLiteral(" a été généré !")});
        EXPECT_EQ(QString::fromLatin1(Bytes(output)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                  expected.mid(0, 2));

        // A folder that does not exist: the message, the previous file kept, nothing started.
        const QByteArray previous = Bytes(output);
        d.Text2->SetText(Folder + QStringLiteral("Absent\\Commande.txt"));
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->click();
        ASSERT_EQ(ui::TestScript::MessageTexts().size(), 1) << testsupport::ScriptLog();
        EXPECT_TRUE(ui::TestScript::MessageTexts()[0].startsWith(
            QStringLiteral("Erreur durant l'écriture du fichier de données ASCII !\r\rErreur N°0000")));
        EXPECT_EQ(Bytes(output), previous);
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            EXPECT_NE(r.kind, ui::DialogKind::Launch);
        // Puts the valid path back so that the next step can fail on the program alone.
        d.Text2->SetText(output);

        // A program that is not there.
        OrderProgramPath = Folder + QStringLiteral("absent.exe");
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        // The message must name the path just set, so the dialog has to read the setting at the
        // click and not when it opens.
        d.Command1->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Le programme de commande ") + OrderProgramPath +
                              QStringLiteral(" est introuvable.")});
        OrderProgramPath = program;
        // A changed output file is written into the settings when the dialog closes.
        d.Text2->SetText(Folder + QStringLiteral("Autre.txt"));
    });
    EXPECT_EQ(OrderOutputFile, Folder + QStringLiteral("Autre.txt"));
    EXPECT_EQ(fs::ReadTextLines(Wendrix::SettingsFilePath()).value(72), Folder + QStringLiteral("Autre.txt"));
}

TEST_F(OrderExportTest, QuittingWithoutChangesLeavesTheSettingsFileAlone) {
    Poste* w = OpenByLinesOrNull();
    ASSERT_NE(w, nullptr);
    // The file is saved and then deleted, so any write by the dialog would bring it back and fail
    // the last check.
    Wendrix::SaveSettings();
    const QString settings = Wendrix::SettingsFilePath();
    fs::Kill(settings);
    Export(w, [&](Commande& d) { d.Command3->click(); });
    EXPECT_FALSE(fs::FileExists(settings));
}

} // namespace
