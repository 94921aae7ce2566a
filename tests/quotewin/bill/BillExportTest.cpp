// The sheet of the view opened in the spreadsheet application through the main window's tool:
// what the written file holds in views A and B, the highlighter marks' question, the program
// found, asked for or cancelled, and a previous file still held.
#include "tests/quotewin/bill/BillFixture.h"

#include "core/SpreadsheetProgram.h"
#include "mainwin/ForMainOnly_OfficeExports.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/zip/Archive.h"
#include "quotefile/forms/Sharing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

using testsupport::kBill;
using testsupport::kEdition;
using testsupport::kTaskSheet;
using ui::TestScript;

const QString kMarksQuestion = QStringLiteral(
    "Voulez vous également exporter vers Ms Excel les 'coups de stabilos' présents dans votre bordereau ?");

class BillExportTest : public testsupport::BillFixture {
protected:
    void SetUp() override {
        BillFixture::SetUp();
        for (const QString& f : {SpreadsheetProgram::PathsFile(), SpreadsheetProgram::DefaultProgramPath(),
                                 ForMainOnly::BillExportFile()})
            if (fs::FileExists(f))
                fs::Kill(f);
        TestScript::ClearLog();
    }
    sheet::Workbook& Bill() { return Book(kBill); }
    void Dispatch(const char* id) { main_->SSToolBarsMDIZX_ToolClick(Tool(QString::fromUtf8(id))); }
    // An executable stand-in for the spreadsheet program, under the given Windows path.
    static QString Runnable(const QString& path) {
        const QString native = fs::ToNative(path);
        QDir().mkpath(QFileInfo(native).absolutePath());
        fs::WriteTextLines(path, {QStringLiteral("#!/bin/sh")});
        QFile(native).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QString Started(const QString& program) {
        return fs::ToNative(program) + u' ' + fs::ToNative(ForMainOnly::BillExportFile());
    }
    std::unique_ptr<sheet::Workbook> Written() {
        auto file = std::make_unique<sheet::Workbook>();
        file->Read(ForMainOnly::BillExportFile());
        return file;
    }
    const QString program_ = QStringLiteral("C:\\TABLEURS\\tableur");
};

// The bill: A to I as values, the free area moved to J and written as values, no working column,
// the widths and no grid lines; the program the paths file names started on the file.
TEST_F(BillExportTest, TheBillIsWrittenAsValuesWithoutItsWorkingColumns) {
    w_->MenuStrip(QStringLiteral("B"));
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {QStringLiteral("MS EXCEL"), Runnable(program_)});
    const int h = int(Bill().NumberSRC(kTaskSheet, 5, 13));
    Bill().SetFormulaSRC(kEdition, h, 27, QStringLiteral("Arborescence!D5*2"));
    const double quantity = Bill().NumberSRC(kTaskSheet, 5, 4);
    ui::Clipboard::SetText(QStringLiteral("à l'utilisateur"));
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started(program_)});
    EXPECT_EQ(ui::Clipboard::Text(), QStringLiteral("à l'utilisateur"));
    EXPECT_FALSE(WindowsLocked);
    const std::unique_ptr<sheet::Workbook> written = Written();
    const sheet::Workbook& file = *written;
    EXPECT_EQ(file.TextSRC(1, h, 2), Bill().TextSRC(kEdition, h, 2));
    EXPECT_FALSE(file.HasFormulaSRC(1, h, 2));
    EXPECT_EQ(file.NumberSRC(1, h, 4), Bill().NumberSRC(kEdition, h, 4));
    EXPECT_EQ(file.NumberSRC(1, h, 10), quantity * 2) << "the free area from J";
    EXPECT_FALSE(file.HasFormulaSRC(1, h, 10));
    // The file keeps widths in characters: a few twips of rounding.
    EXPECT_NEAR(file.Layout().ColWidthTwips(2, 1), Bill().Layout().ColWidthTwips(2, kEdition), 100);
    EXPECT_FALSE(file.Display().View(1).gridLines);
    // The export workbook is empty again.
    EXPECT_EQ(Poste::ScratchBook()->LastDataRow(1), 0);
}

// The task sheet: its rows, and the sharing and scenario columns moved to J.
TEST_F(BillExportTest, TheTaskSheetMovesItsScenarioColumnsNextToItsValues) {
    w_->MenuStrip(QStringLiteral("A"));
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {Runnable(program_)});
    w_->TheSimColsAreShown = true;
    ForMainOnly::ShowShareAndSimColumns();
    Bill().SetNumberSRC(kTaskSheet, 5, 42, 7);
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started(program_)});
    EXPECT_EQ(fs::ReadTextLines(SpreadsheetProgram::PathsFile()), QStringList{program_}) << "not rewritten";
    const std::unique_ptr<sheet::Workbook> written = Written();
    const sheet::Workbook& file = *written;
    EXPECT_EQ(file.TextSRC(1, 5, 1), Bill().TextSRC(kTaskSheet, 5, 1));
    EXPECT_EQ(file.TextSRC(1, 2, 11), QStringLiteral("simulée #1"));
    EXPECT_EQ(file.NumberSRC(1, 5, 11), 7);
}

// The marks: the question, and the program asked for when none is found, or the dialog cancelled.
TEST_F(BillExportTest, TheMarksAreOfferedAndAMissingProgramIsAskedFor) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::DrawingObject mark;
    mark.type = sheet::ObjectType::Rectangle;
    mark.fillColor = 0x00FFFF;
    mark.row1 = mark.row2 = 5;
    mark.col1 = 2;
    mark.col2 = 4;
    Bill().Objects().AddObject(mark, kEdition);
    // No program anywhere: the dialog, cancelled; the file stays written, nothing started.
    TestScript::Answer(ui::vbNo);
    TestScript::AnswerCancel();
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{kMarksQuestion});
    EXPECT_EQ(TestScript::Messages().front().title, QStringLiteral("Exporter les stabilos ?"));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
    EXPECT_TRUE(fs::FileExists(ForMainOnly::BillExportFile()));
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(main_->isEnabled());

    // A program chosen: remembered with its title line, started.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    TestScript::AnswerPaths({Runnable(program_)});
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{Started(program_)});
    EXPECT_EQ(fs::ReadTextLines(SpreadsheetProgram::PathsFile()), (QStringList{QStringLiteral("MS EXCEL"), program_}));

    // A program that cannot be run is told and not remembered.
    fs::Kill(SpreadsheetProgram::PathsFile());
    const QString notRunnable = QStringLiteral("C:\\TABLEURS\\texte.txt");
    fs::WriteTextLines(notRunnable, {QStringLiteral("rien")});
    TestScript::ClearLog();
    TestScript::Answer(ui::vbNo);
    TestScript::AnswerPaths({notRunnable});
    TestScript::Answer(ui::vbOK);
    TestScript::Answer(ui::vbOK);
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_FALSE(fs::FileExists(SpreadsheetProgram::PathsFile()));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
    ASSERT_EQ(TestScript::Messages().size(), 3u) << testsupport::ScriptLog();
    EXPECT_EQ(TestScript::Messages()[1].text, QStringLiteral("Le programme choisi ne peut pas être lancé : ") + notRunnable);
    EXPECT_EQ(TestScript::Messages()[2].text,
              QStringLiteral("Le tableur n'a pas pu être lancé. Le fichier exporté se trouve ici : ") +
                  ForMainOnly::BillExportFile());
}

// Three marks, exported on a yes: the file's drawing holds three shapes numbered from 1 at the
// marks' cells, each drawn in its pen's colour without a fill; a second export numbers them from 1
// again; on a no the file has no drawing.
TEST_F(BillExportTest, TheMarksReachTheFileNumberedFromOneAtTheirPlaces) {
    w_->MenuStrip(QStringLiteral("B"));
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {Runnable(program_)});
    const struct {
        int row, col1, col2, colour;
    } marks[] = {{5, 2, 4, 0x00FFFF}, {8, 1, 3, 0xFF00FF}, {11, 2, 2, 0x00FF00}};
    for (const auto& m : marks) {
        sheet::DrawingObject mark;
        mark.type = sheet::ObjectType::Rectangle;
        mark.fillColor = m.colour;
        mark.fillPattern = 1;
        mark.row1 = mark.row2 = m.row;
        mark.col1 = m.col1;
        mark.col2 = m.col2;
        Bill().Objects().AddObject(mark, kEdition);
    }
    const auto drawing = [] {
        const QString out = fs::ToNative(ForMainOnly::BillExportFile()) + QStringLiteral(".drawing");
        QFile::remove(out);
        try {
            zip::ExtractByNameNative(fs::ToNative(ForMainOnly::BillExportFile()), QStringLiteral("xl/drawings/drawing1.xml"), out);
        } catch (const basic::Error&) {
            return QString();
        }
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbYes);
        Dispatch("ID_WorkSheetMsExcel");
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{kMarksQuestion});
        const QString xml = drawing();
        EXPECT_EQ(xml.count(QStringLiteral("<xdr:sp ")), 3) << xml.toStdString();
        for (size_t n = 0; n < std::size(marks); ++n) {
            const auto& m = marks[n];
            const QString shape = xml.section(QStringLiteral("<xdr:twoCellAnchor>"), int(n) + 1, int(n) + 1);
            EXPECT_TRUE(shape.contains(QStringLiteral("<xdr:from><xdr:col>%1</xdr:col>").arg(m.col1 - 1))) << n;
            EXPECT_TRUE(shape.contains(QStringLiteral("<xdr:row>%1</xdr:row>").arg(m.row - 1))) << n;
            EXPECT_TRUE(shape.contains(QStringLiteral("name=\"Forme %1\"").arg(n + 1))) << shape.toStdString();
            EXPECT_TRUE(shape.contains(QStringLiteral("<a:noFill/>"))) << n;
            // Colours are kept blue-green-red, as the sheet's; the file writes them red first.
            const int rgb = ((m.colour & 0xFF) << 16) | (m.colour & 0xFF00) | ((m.colour >> 16) & 0xFF);
            const QString line = QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
            EXPECT_TRUE(shape.contains(QStringLiteral("<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"%1\"/>").arg(line)))
                << shape.toStdString();
        }
    }
    TestScript::ClearLog();
    TestScript::Answer(ui::vbNo);
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(drawing(), QString()) << "no marks asked for, no drawing";
}

// A previous file still held open: E1, nothing written nor started.
TEST_F(BillExportTest, APreviousFileStillHeldStopsTheExport) {
    w_->MenuStrip(QStringLiteral("B"));
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {Runnable(program_)});
    const QString file = ForMainOnly::BillExportFile();
    fs::WriteTextLines(file, {QStringLiteral("ancien")});
    const fs::FileLock lock = fs::FileLock::Acquire(file, fs::Access::ReadWrite, fs::Share::LockReadWrite);
    TestScript::Answer(ui::vbOK);
    Dispatch("ID_WorkSheetMsExcel");
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible de détruire le fichier temporaire : ") + file.toUpper() +
                          QStringLiteral(" assurez vous SVP que ce fichier n'est pas actuellement ouvert par Ms Excel.")});
    EXPECT_EQ(TestScript::Messages().front().title, QStringLiteral("Export impossible"));
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{});
    EXPECT_FALSE(WindowsLocked);
}

} // namespace
