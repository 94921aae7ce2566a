// Workbooks: the program's own files (.VTS templates, read as the bill and the environment read
// them), the spreadsheet files a user imports (.xlsx, .ods, .csv, .xls), each recalculated once
// read; and the report profiles (.PFL), loaded by the report window as its Load command loads them.
#include "fuzz/Harness.h"

#include "core/Globals.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/zip/Archive.h"
#include "quotewin/bill/BillTemplate.h"
#include "quotewin/environment/EnvironTemplate.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace fuzz {

namespace {

// Each opener resets the program state, writes the input to a file and hands it to the program's
// own loader; a workbook that loads is then recalculated. A basic::Error from reading or
// recalculating a workbook ends that step quietly, while other exceptions, and those of the
// profile loader, go on to the caller. Most seeds are made by the program's own writers from its
// built-in templates or a report window, so they start as well-formed files. State held in
// globals, such as the profile path, is cleared after use.
const QString kFolder = testsupport::TestQuotationFolder;

// Formulas that came from the input are evaluated here, which reading alone need not do. Only
// basic::Error is absorbed.
void Recalculated(sheet::Workbook& book) {
    try {
        book.Calc().Recalc();
    } catch (const basic::Error&) {
    }
}

// The templates as the windows read them from the program folder.
void ReadTemplates(const QByteArray& bytes) {
    testsupport::ResetProgramState();
    // The same bytes take both template names, so one input meets both loaders, whichever of the
    // two it resembles.
    WriteInput(ProgramFolder + BillTemplate::FileName(), bytes);
    WriteInput(ProgramFolder + EnvironTemplate::FileName(), bytes);
    for (int which = 0; which < 2; ++which) {
        // A new workbook for each pass keeps whatever a failed bill load left behind out of the
        // environment load.
        sheet::Workbook book;
        try {
            if (which == 0)
                BillTemplate::Load(book, ProgramFolder);
            else
                EnvironTemplate::Load(book, ProgramFolder);
        } catch (const basic::Error&) {
            // Going on rather than returning matters: bytes refused as a bill in pass 0 must still
            // be tried as an environment in pass 1.
            continue; // the window tells the damaged template and starts from the built-in one
        }
        Recalculated(book);
    }
}

// One routine serves four formats. Read receives only the path, no file type, so the name given by
// the harness must keep the extension of its kind.
void Import(const QByteArray& bytes, const QString& name) {
    testsupport::ResetProgramState();
    const QString path = kFolder + name;
    WriteInput(path, bytes);
    sheet::Workbook book;
    try {
        book.Read(path);
    } catch (const basic::Error&) {
        // A workbook whose reading failed part way is not recalculated.
        return; // told as a file that cannot be read
    }
    Recalculated(book);
}

QByteArray Written(sheet::FileType type, bool environment) {
    testsupport::ResetProgramState();
    sheet::Workbook book;
    if (environment)
        EnvironTemplate::Build(book);
    else
        BillTemplate::Build(book);
    // The extension is .tmp for every type: the format comes from the type argument alone.
    const QString path = kFolder + QStringLiteral("Graine.tmp");
    book.Write(path, type);
    const QByteArray bytes = ReadBack(path);
    // Removed once its bytes are in memory, so the next seed does not find it.
    fs::Kill(path);
    return bytes;
}

// An OpenDocument spreadsheet of one sheet: the program writes none, so the seed is made by the
// archive layer from the format's least parts.
QByteArray OpenDocument() {
    // This folder is a native one, outside the program's Windows paths, hence CreateNative and
    // QFile below. It is deleted with its contents on return.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("graine.ods"));
    // One row of two cells: the text "Brique" and the number 12.5. The value attribute uses a
    // point, while the shown text has the French comma.
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"Feuil1\"><table:table-row><table:table-cell "
        "office:value-type=\"string\"><text:p>Brique</text:p></table:table-cell><table:table-cell "
        "office:value-type=\"float\" office:value=\"12.5\"><text:p>12,5</text:p></table:table-cell>"
        "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
        "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    std::vector<zip::Source> sources;
    // The order counts: OpenDocument packages have mimetype as their first entry.
    const std::pair<const char*, QByteArray> parts[] = {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"content.xml", content},
        {"META-INF/manifest.xml", manifest}};
    for (const auto& [name, bytes] : parts) {
        // The slash is replaced only in the name on disk, so META-INF/manifest.xml is stored as
        // META-INF_manifest.xml and needs no subfolder. The archive entry keeps the slash.
        const QString file = dir.filePath(QString::fromLatin1(name).replace(QLatin1Char('/'), QLatin1Char('_')));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(bytes);
        // Closing flushes the part to disk before the archive layer reads it by name.
        out.close();
        sources.push_back({file, QString::fromLatin1(name)});
    }
    try {
        zip::CreateNative(path, sources);
    } catch (const basic::Error&) {
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loading and recording share this setup, so a seed is recorded from a window prepared like the
// one that reads it. The window is never shown here, and the caller owns it.
std::unique_ptr<ReportGen> ReportWindow() {
    auto g = std::make_unique<ReportGen>();
    g->Book[2]->SetNumSheets(4);
    g->LoadMinuteFontDefaults();
    return g;
}

void LoadProfile(const QByteArray& bytes) {
    testsupport::ResetProgramState();
    const QString path = kFolder + QStringLiteral("Fuzz.PFL");
    WriteInput(path, bytes);
    auto g = ReportWindow();
    bool errMet = false;
    QString given = path;
    // The error flag is not looked at: a refused profile is as good an outcome as a loaded one.
    g->Profiles().LoadProfile(false, errMet, given);
    ProfilePath.clear();
}

QByteArray RecordedProfile() {
    testsupport::ResetProgramState();
    auto g = ReportWindow();
    g->WithMinutesDetail = true;
    g->ColumnDefinerWorkArray[4].name = QStringLiteral("Fourniture");
    const QString path = kFolder + QStringLiteral("Graine.PFL");
    // Both answers must be queued before RecordProfile asks: the path for the file, then Yes. The
    // reset afterwards drops any answer left unused, so it cannot reach a later dialog.
    ui::TestScript::AnswerPaths({path});
    ui::TestScript::Answer(ui::vbYes);
    g->Profiles().RecordProfile(false);
    ui::TestScript::Reset();
    ProfilePath.clear();
    return ReadBack(path);
}

} // namespace

void AddSheetHarnesses(std::vector<Harness>& out) {
    // ReadTemplates is passed directly because it picks its own two file names; the name given
    // here is the bill's only. The seeds are one bill and one environment template.
    out.push_back({QStringLiteral("vts"), BillTemplate::FileName(), ReadTemplates, [] {
                       return std::vector<QByteArray>{Written(sheet::FileType::Workbook, false),
                                                      Written(sheet::FileType::Workbook, true)};
                   }});
    out.push_back({QStringLiteral("xlsx"), QStringLiteral("Fuzz.xlsx"),
                   [](const QByteArray& b) { Import(b, QStringLiteral("Fuzz.xlsx")); },
                   [] { return std::vector<QByteArray>{Written(sheet::FileType::Spreadsheet, false)}; }});
    out.push_back({QStringLiteral("ods"), QStringLiteral("Fuzz.ods"),
                   [](const QByteArray& b) { Import(b, QStringLiteral("Fuzz.ods")); },
                   [] { return std::vector<QByteArray>{OpenDocument()}; }});
    out.push_back({QStringLiteral("csv"), QStringLiteral("Fuzz.csv"),
                   [](const QByteArray& b) { Import(b, QStringLiteral("Fuzz.csv")); },
                   [] { return std::vector<QByteArray>{Written(sheet::FileType::Csv, false)}; }});
    // No program of the project writes the legacy binary format: its fuzzing starts from nothing.
    out.push_back({QStringLiteral("xls"), QStringLiteral("Fuzz.xls"),
                   [](const QByteArray& b) { Import(b, QStringLiteral("Fuzz.xls")); },
                   [] { return std::vector<QByteArray>{}; }});
    out.push_back({QStringLiteral("pfl"), QStringLiteral("Fuzz.PFL"), LoadProfile,
                   [] { return std::vector<QByteArray>{RecordedProfile()}; }});
}

} // namespace fuzz
