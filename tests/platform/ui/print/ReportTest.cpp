/*
 * Follows a report from its text to paper: parsing the definition, laying the rows out in pages,
 * and running it to a PDF or a preview. The layout tests pass rows directly and check positions in
 * twips, without a printer. The runner tests write a definition to disk and replace the data
 * opener, so that queries are answered from memory. That opener is shared by all runners and has
 * to be put back after each test.
 */
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/ui/print/PreviewWindow.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/print/ReportDefinition.h"
#include "platform/ui/print/ReportLayout.h"
#include "platform/ui/print/ReportRunner.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using ui::ReportBandKind;

// Used by the parser, layout and runner tests alike. Single braces are fields, formulas, counters
// or sums, while doubled ones print as a brace: {{total}} comes out as {total}. {COUNT} and the
// sum stand in the group header, so they must be known before the group's lines are placed.
const char* const kLines = R"R(ZXREPORT 1
TITLE "Lignes imprimées"
PAGE Paper=9 Margins=1000,1000,1000,1000
QUERY Main
  SELECT Task, Line, FreeField, Amount FROM Minute ORDER BY Task, Line
END
QUERY Options
  SELECT Value FROM Options
END
FILTER Field=FreeField Position=2 Equals=P
GROUP Field=Task
BAND ReportHeader Height=500
TEXT X=0 Y=0 W=9000 H=400 Size=14 Bold Value="{MYFILE} - {Options.Value}"
BAND PageHeader Height=300
TEXT X=0 Y=0 W=9000 H=260 Value="En-tête"
BAND GroupHeader Height=300
TEXT X=0 Y=0 W=9000 H=260 Bold Value="Tâche {Task} ({COUNT} lignes, {{total}} {SUM(Amount)})"
BAND Detail Height=250
TEXT X=200 W=3000 Value="Ligne {Line}"
TEXT X=4000 W=2000 Align=Right Format="0.00" Value="{Amount}"
BAND GroupFooter Height=300
TEXT X=0 W=9000 Value="Sous-total {Task} : {SUM(Amount)}"
BAND ReportFooter Height=300
TEXT X=0 W=9000 Format="0.00" Value="{SUM(Amount)}"
BAND PageFooter Height=300
TEXT X=0 W=9000 Align=Center Value="Page {PAGE} / {PAGES}"
)R";

// Tasks T01..Tnn, each with lines 1..m; every third line is not printed ("N").
ui::ReportRows MinuteRows(int tasks, int lines) {
    ui::ReportRows rows;
    rows.columns = {QStringLiteral("Task"), QStringLiteral("Line"), QStringLiteral("FreeField"),
                    QStringLiteral("Amount")};
    for (int t = 1; t <= tasks; ++t)
        for (int l = 1; l <= lines; ++l)
            rows.rows.push_back({QStringLiteral("T%1").arg(t, 2, 10, QLatin1Char('0')), l,
                                 l % 3 == 0 ? QStringLiteral("xN") : QStringLiteral("xP"), l * 1.5});
    return rows;
}

TEST(ReportDefinition, FaultyTextsAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"REPORT 1\n", 1},
        {"ZXREPORT 1\nPAGE Paper=A4\n", 2},
        {"ZXREPORT 1\n\nBAND Detail Height=10\nTEXT X=0 Value=\"ouvert\n", 4},
        {"ZXREPORT 1\nBAND GroupHeader Height=10\n", 2},
        {"ZXREPORT 1\nTEXT X=0\n", 2},
        {"ZXREPORT 1\nQUERY Main\n SELECT 1\n", 2},
        {"ZXREPORT 1\nBAND Side Height=10\n", 2},
        {"ZXREPORT 1\nBAND Detail Height=10\nTEXT Colour=red\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ui::ParseReportDefinition(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), 20507);
            // The blank after the number keeps "ligne 2" from matching "ligne 20".
            EXPECT_TRUE(e.Description().contains(QStringLiteral("ligne %1 ").arg(c.line)))
                << e.Description().toStdString();
        }
    }
}

TEST(ReportDefinition, ReadsPageQueriesGroupsAndItems) {
    const ui::ReportDefinition def = ui::ParseReportDefinition(QString::fromUtf8(kLines));
    EXPECT_EQ(def.title, QStringLiteral("Lignes imprimées"));
    EXPECT_EQ(def.paperCode, 9);
    EXPECT_EQ(def.marginLeft, 1000);
    ASSERT_EQ(def.queries.size(), 2u);
    // The query's indentation in the file is not part of the SQL. MemoryReportData is given this
    // same text in the runner tests.
    EXPECT_EQ(def.queries[0].sql,
              QStringLiteral("SELECT Task, Line, FreeField, Amount FROM Minute ORDER BY Task, Line"));
    EXPECT_EQ(def.queries[1].name, QStringLiteral("Options"));
    ASSERT_EQ(def.groups.size(), 1u);
    // A group holds the positions of its header and footer in the list of bands, not the bands
    // themselves.
    EXPECT_EQ(def.bands[static_cast<size_t>(def.groups[0].header)].kind, ReportBandKind::GroupHeader);
    EXPECT_EQ(def.bands[static_cast<size_t>(def.groups[0].footer)].kind, ReportBandKind::GroupFooter);
    const ui::ReportBand& detail = def.bands[static_cast<size_t>(def.Band(ReportBandKind::Detail))];
    ASSERT_EQ(detail.items.size(), 2u);
    EXPECT_EQ(detail.items[1].alignment, Qt::AlignRight);
    EXPECT_EQ(detail.items[1].format, QStringLiteral("0.00"));
}

TEST(ReportDefinition, TheShippedExampleIsValid) {
    QFile file(QStringLiteral(ZX6_INSTALL_DATA_DIR "/reports/RECAPDEV.ZXR"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ui::ReportDefinition def = ui::ParseReportDefinition(QString::fromUtf8(file.readAll()));
    EXPECT_FALSE(def.queries.empty());
    // Band returns a position in the list, and zero is a valid one, so the test is for 0 or more.
    EXPECT_GE(def.Band(ReportBandKind::Detail), 0);
    EXPECT_GE(def.Band(ReportBandKind::PageFooter), 0);
}

TEST(ReportLayout, PaginatesGroupsWithTheirSumsAndFilters) {
    ui::ReportLayout layout(ui::ParseReportDefinition(QString::fromUtf8(kLines)), MinuteRows(6, 30));
    layout.SetFormula(QStringLiteral("MYFILE"), QStringLiteral("devis.dev"));
    layout.Paginate(QSizeF(11906, 16838));
    // 6 x 20 printed lines: only the "P" lines survive the filter.
    ASSERT_EQ(layout.Rows().rows.size(), 120u);
    // 120 lines of 250 twips take 30000. A page offers 16838 less two margins of 1000 and 300 each
    // for page header and footer, so 14238: two pages cannot hold them.
    ASSERT_GE(layout.PageCount(), 3);

    // The lowest point a band may reach is the page height less the bottom margin and the page
    // footer: 15538 twips. The footer itself lies below it and is left out of the check.
    const double bottom = 16838 - 1000 - 300;
    QStringList headers, footers;
    int details = 0;
    for (int p = 0; p < layout.PageCount(); ++p) {
        const ui::ReportPage& page = layout.Pages()[static_cast<size_t>(p)];
        for (const ui::PlacedBand& placed : page.bands) {
            const ui::ReportBand& band = layout.Definition().bands[static_cast<size_t>(placed.band)];
            if (band.kind != ReportBandKind::PageFooter) {
                EXPECT_LE(placed.top + band.height, bottom + 0.001) << "page " << p;
            }
            const QString text = band.items.empty() ? QString() : layout.ItemText(band.items[0], placed, p);
            switch (band.kind) {
            case ReportBandKind::GroupHeader:
                headers << text;
                break;
            case ReportBandKind::GroupFooter:
                footers << text;
                break;
            case ReportBandKind::Detail:
                ++details;
                break;
            case ReportBandKind::PageFooter:
                EXPECT_EQ(text, QStringLiteral("Page %1 / %2").arg(p + 1).arg(layout.PageCount()));
                break;
            case ReportBandKind::ReportHeader:
                EXPECT_EQ(p, 0);
                // The layout was given rows for the main query only, so {Options.Value} prints as
                // nothing and the text ends after the dash.
                EXPECT_EQ(text, QStringLiteral("devis.dev - "));
                break;
            default:
                break;
            }
        }
        // A page header on every page.
        EXPECT_TRUE(std::any_of(page.bands.begin(), page.bands.end(), [&](const ui::PlacedBand& b) {
            return layout.Definition().bands[static_cast<size_t>(b.band)].kind == ReportBandKind::PageHeader;
        }));
    }
    EXPECT_EQ(details, 120);
    // Lines 1..30 without every third: the sum of 1.5 x l over the 20 kept lines.
    double sum = 0;
    // The numbers 1 to 30 add up to 465 and the multiples of three among them to 165, which leaves
    // 300 and a sum of 450.
    for (int l = 1; l <= 30; ++l)
        if (l % 3)
            sum += l * 1.5;
    ASSERT_EQ(headers.size(), 6);
    EXPECT_EQ(
        headers[0],
        QStringLiteral("Tâche T01 (20 lignes, {total} %1)").arg(QString::number(sum).replace(u'.', u',')));
    ASSERT_EQ(footers.size(), 6);
    EXPECT_EQ(footers[5],
              QStringLiteral("Sous-total T06 : %1").arg(QString::number(sum).replace(u'.', u',')));
}

TEST(ReportLayout, EmptyDataGivesOnePageWithHeaders) {
    // The rows have columns but no data. A report without data still gets one page, with no detail
    // band on it.
    ui::ReportLayout layout(ui::ParseReportDefinition(QString::fromUtf8(kLines)), MinuteRows(0, 0));
    layout.Paginate(QSizeF(11906, 16838));
    ASSERT_EQ(layout.PageCount(), 1);
    for (const ui::PlacedBand& placed : layout.Pages()[0].bands)
        EXPECT_NE(layout.Definition().bands[static_cast<size_t>(placed.band)].kind, ReportBandKind::Detail);
}

// The text item starts 20 twips down and is 260 high in a band of 300. Only Detail has CanGrow;
// the report footer wraps as well but keeps its height, so its text is longer than it can show.
const char* const kLongTexts = R"R(ZXREPORT 1
PAGE Paper=9 Margins=1000,1000,1000,1000
QUERY Main
  SELECT Task, Text FROM WordProc
END
BAND PageHeader Height=300
TEXT X=0 W=9000 Value="Textes des postes"
BAND Detail Height=300 CanGrow
TEXT X=0 W=1000 Value="{Task}"
TEXT X=1200 Y=20 W=3000 H=260 Wrap Value="{Text}"
BAND ReportFooter Height=300
TEXT X=0 W=3000 Wrap Value="Fin du rapport, une ligne coupée à sa hauteur parce que la bande ne grandit pas"
BAND PageFooter Height=300
TEXT X=0 W=9000 Align=Center Value="Page {PAGE} / {PAGES}"
)R";

// Makes texts that get longer from row to row, which lets the tests expect line counts that never
// fall. The second one also has a line break of its own. Trimming drops the blank after the last
// sentence, so that wrapped lines joined by blanks equal the text again.
ui::ReportRows LongTexts(int count) {
    ui::ReportRows rows;
    rows.columns = {QStringLiteral("Task"), QStringLiteral("Text")};
    for (int t = 1; t <= count; ++t) {
        QString text;
        // Task t has t sentences: the bands grow with it.
        for (int s = 0; s < t; ++s)
            text +=
                QStringLiteral("Fourniture et pose de maçonnerie en briques pleines, phrase %1. ").arg(s + 1);
        if (t == 2)
            text += QStringLiteral("\nNouvelle ligne du texte.");
        rows.rows.push_back({QStringLiteral("T%1").arg(t), text.trimmed()});
    }
    return rows;
}

TEST(ReportLayout, WrappedTextsGrowTheirBandsAndMoveThemToTheNextPage) {
    ui::ReportLayout layout(ui::ParseReportDefinition(QString::fromUtf8(kLongTexts)), LongTexts(12));
    const ui::ReportDefinition& def = layout.Definition();
    const int detail = def.Band(ReportBandKind::Detail);
    ASSERT_TRUE(def.bands[static_cast<size_t>(detail)].canGrow);
    ASSERT_TRUE(def.bands[static_cast<size_t>(detail)].items[1].wrap);
    layout.Paginate(QSizeF(11906, 16838));
    ASSERT_GE(layout.PageCount(), 2);
    const double bottom = 16838 - 1000 - 300;
    const ui::ReportItem& text = def.bands[static_cast<size_t>(detail)].items[1];
    // Sizes are in twips here, so the font is measured with one pixel for each twip: 200 is 10
    // points. The expected heights hold only if the layout measures in the same way.
    const QFont font = [&] {
        QFont f(text.font);
        f.setPixelSize(200);
        return f;
    }();
    const double lineSpacing = QFontMetricsF(font).lineSpacing();
    QStringList wordsSeen;
    // Kept across pages, as the rows continue there in the same order of growing length.
    int previousLines = 0;
    for (int p = 0; p < layout.PageCount(); ++p) {
        double lastBottom = 0;
        for (const ui::PlacedBand& placed : layout.Pages()[static_cast<size_t>(p)].bands) {
            EXPECT_GE(placed.top, lastBottom - 0.001) << "bands never overlap";
            // Page footers are checked for overlap but may lie below the limit for the other
            // bands.
            if (def.bands[static_cast<size_t>(placed.band)].kind == ReportBandKind::PageFooter)
                continue;
            lastBottom = placed.top + placed.height;
            EXPECT_LE(lastBottom, bottom + 0.001) << "page " << p;
            if (placed.band != detail)
                continue;
            const QStringList lines = layout.ItemLines(text, placed, p);
            EXPECT_GE(lines.size(), previousLines) << "longer texts take more lines";
            previousLines = static_cast<int>(lines.size());
            // The band is as tall as its lines need beyond the item's box, and never less than its own.
            EXPECT_DOUBLE_EQ(placed.height, std::max(300.0, 300 + lines.size() * lineSpacing - 260));
            for (const QString& line : lines)
                EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 3000.0) << line.toStdString();
            wordsSeen << lines.join(u' ');
        }
    }
    // One entry for each of the twelve rows: no band was split, as each fits on a page.
    ASSERT_EQ(wordsSeen.size(), 12);
    // Breaking at blanks keeps every word; the line break of the text starts a line of its own.
    EXPECT_EQ(wordsSeen[0], LongTexts(1).rows[0][1].toString());
    // Rows count from zero, so row 1 is the second task, the one with its own line break.
    ui::PlacedBand second;
    for (const ui::PlacedBand& placed : layout.Pages()[0].bands)
        if (placed.band == detail && placed.row == 1)
            second = placed;
    EXPECT_EQ(layout.ItemLines(text, second, 0).last(), QStringLiteral("Nouvelle ligne du texte."));
}

TEST(ReportLayout, AWordWiderThanItsItemIsCut) {
    const QString definition =
        QStringLiteral("ZXREPORT 1\nQUERY Main\n SELECT Text FROM T\nEND\nBAND Detail Height=250 CanGrow\n"
                       "TEXT X=0 W=600 Wrap Value=\"{Text}\"\n");
    ui::ReportRows rows;
    rows.columns = {QStringLiteral("Text")};
    rows.rows.push_back({QStringLiteral("Anticonstitutionnellement")});
    // The second row is empty, to show that a growing band does not shrink below its defined
    // height.
    rows.rows.push_back({QString()});
    ui::ReportLayout layout(ui::ParseReportDefinition(definition), rows);
    layout.Paginate(QSizeF(11906, 16838));
    const ui::ReportPage& page = layout.Pages()[0];
    ASSERT_EQ(page.bands.size(), 2u);
    const ui::ReportItem& item = layout.Definition().bands[0].items[0];
    const QStringList lines = layout.ItemLines(item, page.bands[0], 0);
    ASSERT_GE(lines.size(), 2);
    // Joined without a separator, the pieces give the word back: nothing is lost at the cuts and
    // no hyphen is added.
    EXPECT_EQ(lines.join(QString()), QStringLiteral("Anticonstitutionnellement"));
    EXPECT_GT(page.bands[0].height, 250);
    // An empty text keeps the band's own height.
    EXPECT_DOUBLE_EQ(page.bands[1].height, 250);
}

// Sets up a runner with LIGNES.ZXR on disk, data from memory and a PDF printer. Tests change only
// what they are about, such as the destination, the report file or the opener.
class ReportRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        programFolder = fs::RootNativePath() + QStringLiteral("/drive_c/ZX6");
        QDir().mkpath(programFolder);
        QFile file(programFolder + QStringLiteral("/LIGNES.ZXR"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kLines);
        file.close();
        // The opener keeps the path it was asked for, so a test can check how the C: name was
        // translated. It captures this fixture and must not stay installed once the test is over.
        ui::ReportRunner::SetDataOpener([this](const QString& nativePath) {
            openedPath = nativePath;
            // Results are looked up by the SQL text, so the strings here have to equal the queries
            // as the parser returns them.
            auto data = std::make_unique<ui::MemoryReportData>();
            data->Add(QStringLiteral("SELECT Task, Line, FreeField, Amount FROM Minute ORDER BY Task, Line"),
                      MinuteRows(3, 30));
            ui::ReportRows options;
            options.columns = {QStringLiteral("Value")};
            options.rows.push_back({QStringLiteral("Option lue")});
            data->Add(QStringLiteral("SELECT Value FROM Options"), options);
            return data;
        });
        runner.ReportFileName = QStringLiteral("C:\\ZX6\\LIGNES.ZXR");
        runner.SetDataFiles(0, QStringLiteral("C:\\ZX6\\DEVIS.DEV"));
        // Inside a quoted value a doubled quote stands for one, so the report shows Devis "A". The
        // second formula is not used by the report, which is no error.
        runner.SetFormulas(0, QStringLiteral("MYFILE=\"Devis \"\"A\"\"\""));
        runner.SetFormulas(1, QStringLiteral("MYFULLPATH=\"(C:\\ZX6\\DEVIS.DEV)\""));
        printer.Select(ui::Printer::PdfPrinterName);
        printer.SetOutputFile(QDir(dir.path()).filePath(QStringLiteral("report.pdf")));
        runner.SetPrinter(&printer);
    }
    // Puts the SQLite opener back. Otherwise later tests in the same program would get the memory
    // data, through a fixture that is gone.
    void TearDown() override { ui::ReportRunner::SetDataOpener(ui::OpenSqliteReportData); }

    // Runs the report and expects it to fail with this number. The runner must also keep the
    // description of the error, for callers that read LastErrorString later.
    void ExpectError(int number) {
        try {
            runner.Run();
            ADD_FAILURE() << "no error";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), number);
            EXPECT_EQ(runner.LastErrorString(), e.Description());
            EXPECT_FALSE(e.Description().isEmpty());
        }
    }

    QTemporaryDir dir;
    QString programFolder;
    QString openedPath;
    ui::Printer printer;
    ui::ReportRunner runner;
};

TEST_F(ReportRunnerTest, PrintsToThePdfPrinter) {
    runner.Destination = ui::ReportRunner::ToPrinter;
    runner.CopiesToPrinter = 2;
    runner.Run();
    EXPECT_TRUE(runner.LastErrorString().isEmpty());
    EXPECT_EQ(openedPath, programFolder + QStringLiteral("/DEVIS.DEV"));
    // Three tasks with 20 printed lines each take 15000 twips, more than the 14238 of one page, so
    // there are at least two.
    const int pages = runner.PageCount();
    ASSERT_GE(pages, 2);
    // Two copies in the one file.
    EXPECT_EQ(printtest::PdfPages(printer.OutputFile()), 2 * pages);
    const QString first = printtest::PdfText(printer.OutputFile(), 1, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Devis \"A\" - Option lue"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1 / %1").arg(pages)));
    EXPECT_TRUE(first.contains(QStringLiteral("Ligne 1")));
    EXPECT_FALSE(first.contains(QStringLiteral("Ligne 3 "))); // not a printed line
    EXPECT_TRUE(
        printtest::PdfText(printer.OutputFile(), pages, pages).contains(QStringLiteral("Sous-total T03")));
}

TEST_F(ReportRunnerTest, ShowsThePagesInThePreview) {
    runner.Destination = ui::ReportRunner::ToWindow;
    runner.Run();
    ui::PreviewWindow* preview = runner.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Lignes imprimées"));
    EXPECT_EQ(preview->PageCount(), runner.PageCount());
    preview->SetCurrentPage(2);
    EXPECT_EQ(preview->CurrentPage(), 2);
    preview->NextPage();
    // A page number past the end is held to the last page.
    preview->SetCurrentPage(99);
    EXPECT_EQ(preview->CurrentPage(), preview->PageCount());
    preview->SetZoom(50);
    EXPECT_EQ(preview->Zoom(), 50);
    // Printing from the preview gives the same pages.
    preview->Print(printer);
    EXPECT_EQ(printtest::PdfPages(printer.OutputFile()), runner.PageCount());
    preview->close();
}

TEST_F(ReportRunnerTest, ReportsMissingAndFaultyFiles) {
    runner.ReportFileName = QStringLiteral("C:\\ZX6\\ABSENT.ZXR");
    ExpectError(ui::ReportRunner::ErrorFileNotFound);
    // An empty name gives the same error as a missing file.
    runner.ReportFileName = QString();
    ExpectError(ui::ReportRunner::ErrorFileNotFound);

    QFile bad(programFolder + QStringLiteral("/BAD.ZXR"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("pas un rapport\n");
    bad.close();
    runner.ReportFileName = QStringLiteral("C:\\ZX6\\bad.zxr"); // found without regard to case
    ExpectError(ui::ReportRunner::ErrorCannotRead);
}

TEST_F(ReportRunnerTest, ReportsDataAndQueryFailures) {
    // The return type is written out because the body only raises, which leaves nothing to deduce
    // it from.
    ui::ReportRunner::SetDataOpener([](const QString&) -> std::unique_ptr<ui::ReportData> {
        basic::Raise(3024, QStringLiteral("fichier introuvable"));
    });
    ExpectError(ui::ReportRunner::ErrorDataFile);
    // The data opens but has no answer for the report's query, so the error moves from the data
    // file to the query.
    ui::ReportRunner::SetDataOpener([](const QString&) { return std::make_unique<ui::MemoryReportData>(); });
    ExpectError(ui::ReportRunner::ErrorQuery);
    EXPECT_EQ(runner.Preview(), nullptr);
}

TEST(ReportFormula, SplitsNameAndValue) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        const char* value;
    };
    // Blanks around name and value are dropped, doubled quotes become one, and a value without
    // quotes is taken as it stands. A missing name or equals sign is refused; name and value are
    // then not looked at.
    const Case cases[] = {
        {"MYFILE=\"devis.dev\"", true, "MYFILE", "devis.dev"},
        {"MYDATETIME=\"Date et heure : 01/02/2024 10:30\"", true, "MYDATETIME",
         "Date et heure : 01/02/2024 10:30"},
        {" X = \"a \"\"b\"\" c\" ", true, "X", "a \"b\" c"},
        {"N=brut", true, "N", "brut"},
        {"=\"x\"", false, "", ""},
        {"sans égal", false, "", ""},
    };
    for (const Case& c : cases) {
        QString name, value;
        EXPECT_EQ(ui::ParseReportFormula(QString::fromUtf8(c.text), name, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(name, QString::fromUtf8(c.name));
            EXPECT_EQ(value, QString::fromUtf8(c.value));
        }
    }
}

TEST_F(ReportRunnerTest, WrappedLinesArePrintedAndAFixedBandCutsThem) {
    QFile file(programFolder + QStringLiteral("/TEXTES.ZXR"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kLongTexts);
    file.close();
    ui::ReportRunner::SetDataOpener([](const QString&) {
        auto data = std::make_unique<ui::MemoryReportData>();
        data->Add(QStringLiteral("SELECT Task, Text FROM WordProc"), LongTexts(3));
        return data;
    });
    runner.ReportFileName = QStringLiteral("C:\\ZX6\\TEXTES.ZXR");
    runner.Destination = ui::ReportRunner::ToPrinter;
    runner.Run();
    const QString text = printtest::PdfText(printer.OutputFile());
    // The third row has sentences 1 to 3, so finding all three shows that its later lines were
    // printed as well.
    for (int s = 1; s <= 3; ++s)
        EXPECT_TRUE(text.contains(QStringLiteral("phrase %1.").arg(s))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nouvelle ligne du texte.")));
    // The report footer does not grow: its first line only.
    EXPECT_TRUE(text.contains(QStringLiteral("Fin du rapport")));
    // These are the last words of the footer's text. They fall on a line beyond the band's fixed
    // height.
    EXPECT_FALSE(text.contains(QStringLiteral("grandit pas")));
}

// One task whose text is far longer than a page, then a short one.
ui::ReportRows OneHugeText(int lines) {
    ui::ReportRows rows;
    rows.columns = {QStringLiteral("Task"), QStringLiteral("Text")};
    QStringList text;
    // Each line ends in a break of its own, so the number of lines does not depend on the font's
    // width.
    for (int l = 1; l <= lines; ++l)
        text << QStringLiteral("Ligne %1").arg(l);
    rows.rows.push_back({QStringLiteral("T1"), text.join(u'\n')});
    rows.rows.push_back({QStringLiteral("T2"), QStringLiteral("Court")});
    return rows;
}

TEST(ReportLayout, ABandTallerThanAPageGoesOnOverTheNextPagesBetweenLines) {
    ui::ReportLayout layout(ui::ParseReportDefinition(QString::fromUtf8(kLongTexts)), OneHugeText(300));
    const ui::ReportDefinition& def = layout.Definition();
    const int detail = def.Band(ReportBandKind::Detail);
    const ui::ReportItem& text = def.bands[static_cast<size_t>(detail)].items[1];
    layout.Paginate(QSizeF(11906, 16838));
    const double bottom = 16838 - 1000 - 300;
    const double lineSpacing = [&] {
        QFont f(text.font);
        f.setPixelSize(200);
        return QFontMetricsF(f).lineSpacing();
    }();

    // Each slice is kept with its page. The short second row is looked for in the same loop, and
    // -1 means it was not found.
    std::vector<std::pair<int, ui::PlacedBand>> slices;
    int shortOn = -1;
    for (int p = 0; p < layout.PageCount(); ++p) {
        const auto& bands = layout.Pages()[static_cast<size_t>(p)].bands;
        for (size_t b = 0; b < bands.size(); ++b) {
            const ui::PlacedBand& placed = bands[b];
            if (placed.band != detail)
                continue;
            if (placed.row == 1) {
                shortOn = p;
                EXPECT_FALSE(placed.Sliced());
                // The check needs the band placed before this one, so there has to be one.
                ASSERT_GT(b, 0u);
                EXPECT_GE(placed.top, bands[b - 1].top + bands[b - 1].height - 0.001)
                    << "after the last slice";
                continue;
            }
            EXPECT_TRUE(placed.Sliced());
            EXPECT_LE(placed.top + placed.height, bottom + 0.001) << "page " << p;
            slices.emplace_back(p, placed);
        }
    }
    ASSERT_GE(slices.size(), 3u);
    const double grown = slices.front().second.grown;
    // Every slice carries the height of the whole band, worked out as for any growing band: 300
    // lines beyond an item 260 high in a band of 300.
    EXPECT_DOUBLE_EQ(grown, 300 + 300 * lineSpacing - 260);
    double shown = 0;
    for (size_t k = 0; k < slices.size(); ++k) {
        const auto& [page, slice] = slices[k];
        EXPECT_EQ(page, slices.front().first + static_cast<int>(k)) << "one slice a page, in order";
        // A slice's offset is how much of the band earlier pages have shown, so it equals the sum
        // of the heights before it. Together the slices cover the band without gap or repeat.
        EXPECT_NEAR(slice.offset, shown, 0.001);
        EXPECT_DOUBLE_EQ(slice.grown, grown);
        if (k > 0) {
            // Each page after the first starts with a whole line.
            const double lines = (slice.offset - text.y) / lineSpacing;
            EXPECT_NEAR(lines, std::round(lines), 0.001) << "slice " << k;
        }
        shown += slice.height;
    }
    EXPECT_NEAR(shown, grown, 0.001);
    EXPECT_EQ(shortOn, slices.back().first) << "the next row follows on the last slice's page";
}

TEST_F(ReportRunnerTest, EveryLineOfABandTallerThanAPageIsPrintedOnce) {
    QFile file(programFolder + QStringLiteral("/TEXTES.ZXR"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kLongTexts);
    file.close();
    ui::ReportRunner::SetDataOpener([](const QString&) {
        auto data = std::make_unique<ui::MemoryReportData>();
        data->Add(QStringLiteral("SELECT Task, Text FROM WordProc"), OneHugeText(200));
        return data;
    });
    runner.ReportFileName = QStringLiteral("C:\\ZX6\\TEXTES.ZXR");
    runner.Destination = ui::ReportRunner::ToPrinter;
    runner.Run();
    const int pages = printtest::PdfPages(printer.OutputFile());
    // Even at 200 twips a line, 200 lines take 40000, and two pages offer only 28476.
    EXPECT_GE(pages, 3);
    const QString text = printtest::PdfText(printer.OutputFile());
    for (int l = 1; l <= 200; ++l) {
        // The word borders keep "Ligne 1" from being counted in "Ligne 10". A count of one rules
        // out both a line lost at a page break and one printed on both sides of it.
        const QRegularExpression line(QStringLiteral("\\bLigne %1\\b").arg(l));
        EXPECT_EQ(text.count(line), 1) << "Ligne " << l;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Court")));
    // Both places take the same number, so this is the footer of the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 / %1").arg(pages)));
}

} // namespace
