// The text files: the transfer file of the database windows (read by the build-up sheet of an
// open quotation as its insertion reads it), the report generator's hand-over, the rights file (as
// the bases' rights and the rights editor read it), the settings file DURUDI6.INI (as the start
// reads it) and the preferences ZXV.INI (as the main window's load and its menus read them).
#include "fuzz/Harness.h"

#include "bases/articles/TransferFile.h"
#include "bases/files/DatabasesRights.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "core/GetUserName.h"
#include "core/Globals.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/MDIZX.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Folders.h"
#include "printing/ReportHandOver.h"
#include "quotefile/RecentFiles.h"
#include "quotewin/bill/BillTemplate.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace fuzz {

namespace {

// --- The transfer file, into the build-up sheet of a quotation that stays open for the run: each
// insertion runs inside an undo point that is rolled back, so that every input meets the same
// sheet.
struct OpenSheet {
    std::unique_ptr<testsupport::ProgramUnderTest> program;
    Poste* window = nullptr;
};

OpenSheet& Sheet() {
    // Kept for the whole run (and never destroyed: the process ends with it).
    static OpenSheet* open = [] {
        auto* o = new OpenSheet;
        o->program = std::make_unique<testsupport::ProgramUnderTest>();
        testsupport::QuotationShape shape;
        shape.chapters = 1;
        shape.tasksPerChapter = 2;
        shape.lines = 8;
        const QString path = testsupport::TestQuotationFolder + QStringLiteral("Transfert.DEV");
        testsupport::BuildQuotation(path, testsupport::RealisticPricedContent(shape));
        o->window = o->program->OpenFile(path);
        if (o->window) {
            o->window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(2));
            o->window->MenuStrip(QStringLiteral("M"));
            ui::DoEvents();
        }
        ui::TestScript::Reset();
        return o;
    }();
    return *open;
}

void InsertTransferred(const QByteArray& bytes) {
    OpenSheet& s = Sheet();
    if (!s.window)
        return;
    WriteInput(TransferFile::Path(), bytes);
    for (const bool group : {false, true}) {
        for (const bool virtualBase : {false, true}) {
            if (group && virtualBase)
                continue;
            s.window->CommitAndBeginTrans(false, QStringLiteral("Importer article(s)"));
            bool noPriceOff = !group, replace = false, succeeded = false;
            bool g = group, v = virtualBase;
            QString one, bookmark, base = QStringLiteral("\"03 - BASE.ZXB\""), file = TransferFile::kFileName;
            int32_t current = 0;
            s.window->BuildUp().MinuteInsertArticles(g, noPriceOff, one, bookmark, current, replace, base, file, v,
                                                     succeeded);
            s.window->RollBackTheTrans();
        }
    }
}

std::vector<QByteArray> TransferSeeds() {
    TransferFile::ArticleValues v;
    v.description = QStringLiteral("Brique pleine");
    v.reference = QStringLiteral("B25");
    v.familly = QStringLiteral("Maçonnerie");
    v.unit = QStringLiteral("m²");
    v.currencies = QStringLiteral("EUR");
    v.supplyKind = 1;
    v.workTime = 0.25;
    v.kindOfWork = 1;
    v.hardPrice = 12.5;
    v.priceOff = 10;
    v.quantity = 3;
    const QString path = TransferFile::Path();
    std::vector<QByteArray> seeds;
    TransferFile::Write(path, {TransferFile::ArticleBlock(v), TransferFile::VanishedArticleBlock()});
    seeds.push_back(ReadBack(path));
    v.source = TransferFile::SourceLine(3, QStringLiteral("Base.zxb"));
    TransferFile::Write(path, {TransferFile::ArticleBlock(v, TransferFile::BlockKind::Virtual)});
    seeds.push_back(ReadBack(path));
    TransferFile::Block group = TransferFile::ArticleBlock(v);
    group.removeLast();
    group[0] = TransferFile::ComposeGroupLine({QStringLiteral("2"), QStringLiteral("03"), QStringLiteral("Base.zxb"),
                                               QStringLiteral("Brique pleine")});
    TransferFile::Write(path, {group});
    seeds.push_back(ReadBack(path));
    return seeds;
}

// --- The hand-over of the report generator, with the bill beside it as the hand-off writes it.
void ReadHandOver(const QByteArray& bytes) {
    testsupport::ResetProgramState();
    const QString folder = ProgramFolder;
    {
        sheet::Workbook bill;
        BillTemplate::Build(bill);
        PassThroughReportGen::WriteHandOverFiles(folder, PassThroughReportGen::ReportHandOver{}, bill);
    }
    WriteInput(folder + PassThroughReportGen::HandOverFileName, bytes);
    sheet::Workbook bill;
    try {
        PassThroughReportGen::ReadHandOverFiles(folder, bill);
    } catch (const basic::Error&) {
    }
}

std::vector<QByteArray> HandOverSeeds() {
    testsupport::ResetProgramState();
    sheet::Workbook bill;
    BillTemplate::Build(bill);
    PassThroughReportGen::ReportHandOver h;
    h.QuotationFilePath = QStringLiteral("C:\\CacheZXV\\Rue~37800.dev");
    h.MasterMoney = QStringLiteral("EUR");
    PassThroughReportGen::WriteHandOverFiles(ProgramFolder, h, bill);
    return {ReadBack(ProgramFolder + PassThroughReportGen::HandOverFileName)};
}

// --- The rights file of a data folder.
void ReadRights(const QByteArray& bytes) {
    testsupport::ResetProgramState();
    const QString folder = QStringLiteral("C:\\Bases\\");
    if (!fs::FolderExists(folder))
        fs::MkDir(QStringLiteral("C:\\Bases"));
    DataPaths[4] = folder;
    CurrentPathNumber = 4;
    NetworkUserName = QStringLiteral("DUPONT");
    WriteInput(folder + ForMainOnly::kRightsFileName, bytes);
    for (const char* kind : {"ARTICLES", "GROUPS", "VIRTUAL", "DISCOUNTS"})
        ForMainOnly::GetDatabaseRights(folder, QString::fromLatin1(kind));
    // The editor shows every record it reads.
    ui::TestScript::AnswerFormAs<DatabasesRights>([](DatabasesRights& f) {
        if (f.Timer1->isActive())
            f.Timer1_Timer();
        f.Command2->click();
    });
    DatabasesRights form;
    ui::ShowModal(form);
}

std::vector<QByteArray> RightsSeeds() {
    QByteArray bytes;
    for (const char* user : {"DUPONT", "MARTIN"})
        bytes += ForMainOnly::EncodeRightsRecord(ForMainOnly::RightsRecord{
            QString::fromLatin1(user), {QStringLiteral("RW"), QStringLiteral("RWEP"), QStringLiteral("RO"),
                                        QStringLiteral("RW"), QStringLiteral("RO")}});
    return {bytes};
}

// --- The settings file, read as the start reads it; its stops end the program, which here raise.
void ReadSettings(const QByteArray& bytes) {
    testsupport::ResetProgramState();
    WriteInput(Wendrix::SettingsFilePath(), bytes);
    Wendrix::LoadSettingsWithoutRewrite();
}

std::vector<QByteArray> SettingsSeeds() {
    testsupport::ResetProgramState();
    Wendrix::SaveSettings();
    return {ReadBack(Wendrix::SettingsFilePath())};
}

// --- The preferences, read by the main window's load of its tools and by the recent files.
QString PreferencesPath() {
    return winsys::WindowsFolder() + ToolPersonalization::PreferenceFile;
}

void ReadPreferences(const QByteArray& bytes) {
    testsupport::ProgramUnderTest program;
    WriteInput(PreferencesPath(), bytes);
    ToolPersonalization::ReadPersonalizedMenu(*program.Main().SSToolBarsMDIZX);
    ToolPersonalization::HideToolsOfPreferences(*program.Main().SSToolBarsMDIZX);
    ForMainOnly::RefreshRecentFilesMenu();
    for (int n = 1; n <= 4; ++n)
        ForMainOnly::RecentFileEntry(n);
}

std::vector<QByteArray> PreferenceSeeds() {
    testsupport::ProgramUnderTest program;
    QFile::remove(fs::ToNative(PreferencesPath()));
    ToolPersonalization::WritePersonalizedMenu(*program.Main().SSToolBarsMDIZX);
    ToolPersonalization::WriteHiddenMenuItems({QStringLiteral("ID_Bordereau")});
    return {ReadBack(PreferencesPath())};
}

} // namespace

void AddTextHarnesses(std::vector<Harness>& out) {
    out.push_back({QStringLiteral("zxarticl"), TransferFile::kFileName, InsertTransferred, TransferSeeds});
    out.push_back({QStringLiteral("forreports"), PassThroughReportGen::HandOverFileName, ReadHandOver, HandOverSeeds});
    out.push_back({QStringLiteral("rgt"), ForMainOnly::kRightsFileName, ReadRights, RightsSeeds});
    out.push_back({QStringLiteral("durudi6"), QStringLiteral("DURUDI6.INI"), ReadSettings, SettingsSeeds});
    out.push_back({QStringLiteral("zxv"), ToolPersonalization::PreferenceFile, ReadPreferences, PreferenceSeeds});
}

} // namespace fuzz
