// The export of a selected area of the report to the word processor, through the real report
// window on a real hand-over: the options dialog, the progress window, the document made from the
// master document and read back from the file, and its opening or its copy (launches caught).
#include "core/Globals.h"
#include "core/SpreadsheetProgram.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/DocumentFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/LaunchHook.h"
#include "reportgen/window/ExportWord.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaWord.h"
#include "tests/reportgen/ProgramsOnPath.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

using ui::TestScript;

// Compared as a whole with the message shown, so every character counts, spaces included. The
// tests expect it for a selection of one or two cells.
const QString kNoArea = QStringLiteral(
    "Sélectionnez une zone, des lignes ou des colonnes pour définir ce que vous souhaitez exporter vers Ms Winword "
    "SVP.");

// Each test starts on a built report with a fresh master document and none of the files that would
// steer the export. The helpers queue the answers to the dialogs first; the click on the toolbar
// button then runs the export to its end, so a test can check the results on the next line.
class WordExportTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(Folder + QStringLiteral("Courrier.DEV"), {4, 8, 20});
        if (HasFatalFailure())
            return;
        bars_ = g_->SSActiveToolBars1;
        PassedGlobalPVIsWrong = false;
        // A leftover options file, document or configured program would change which road the
        // export takes. The master goes too, because some tests delete or damage it; it is laid
        // out again just below.
        for (const QString& f : {ExportWord::OptionsFile(), ReportOutputs::WordDocumentFile(),
                                 ReportOutputs::MasterDocumentFile(),
                                 SpreadsheetProgram::PathsFile(SpreadsheetProgram::WordProcessor())})
            if (fs::FileExists(f))
                fs::Kill(f);
        ReportOutputs::LayOutMasterDocument(ProgramFolder);
        // The handler reads the members when a launch is asked for, so a test can still change
        // openerWorks_ after this set-up.
        winsys::SetLaunchInterceptor([this](const winsys::LaunchRequest& r) {
            // Queries are answered yes but not recorded; otherwise the tests that count launches
            // would count them as well.
            if (r.kind == QStringLiteral("Query"))
                return true;
            // Recorded before the answer is worked out, so a refused "OpenUrl" is in the list too.
            // Tests that refuse it therefore filter by kind instead of expecting an empty list.
            launches_.push_back(r);
            return r.kind != QStringLiteral("OpenUrl") || openerWorks_;
        });
        // Drops what the start of the report window logged, so that the message lists hold what
        // the export itself shows.
        TestScript::ClearLog();
    }

    // The exchange strings the dialogs answered in are left empty for the tests after.
    void TearDown() override {
        DialogText1.clear();
        DialogText2.clear();
        DialogText8.clear();
        ReportWindowFixture::TearDown();
    }
    sheet::Workbook& Report() { return *g_->Book[1]; }
    void Select(const sheet::Range& r) { Report().Selections().SetSelection({r}, 1); }
    // The options dialog answered with these boxes, then "&Exporter"; the toolbar is locked while
    // it shows.
    void AnswerOptions(bool asText, bool removeTotals, bool open) {
        // The handler runs later, when the dialog is shown, and by then this function has
        // returned: the three answers are captured by value.
        TestScript::AnswerFormAs<ExportWord>([=, this](ExportWord& d) {
            EXPECT_FALSE(bars_->Tools(QStringLiteral("ID_Word")).Enabled()) << "locked during the export";
            d.Check1->setChecked(asText);
            d.Check2->setChecked(removeTotals);
            d.Check3->setChecked(open);
            d.Command4->click();
        });
    }
    // The progress window run, stopped at the start of pass `stopAt` (0: never).
    void AnswerProgress(int stopAt = 0) {
        TestScript::AnswerFormAs<ShowViaWord>([stopAt](ShowViaWord& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Zexora V6"));
            EXPECT_EQ(w.Label2->text(), QStringLiteral("Export en cours vers Microsoft® Word"));
            // Connected before the timer is called below, since that call runs the passes and
            // moves the bar. The window is the connection's context, so the connection ends with
            // it.
            if (stopAt > 0)
                QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, &w, [&w, stopAt](int v) {
                    // The bar stands at six times the pass number when a pass starts: to stop in
                    // pass 3 the click falls at the value 18.
                    if (v == 6 * stopAt)
                        w.Label1->click();
                });
            // Called directly rather than waited for, so the whole run happens inside the answer.
            w.Timer1_Timer();
        });
    }
    void ClickWord() { ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Word"))); }
    // One export to the end: options, progress, then the launch or the save dialog as queued.
    void Export(bool asText, bool removeTotals = true, bool open = true, const std::function<void()>& then = {}) {
        // The queue must follow the order in which the windows appear: options, progress, then
        // whatever `then` adds for a save dialog, a file choice or a message. The click comes last
        // because it uses the answers up.
        AnswerOptions(asText, removeTotals, open);
        AnswerProgress();
        if (then)
            then();
        ClickWord();
    }
    static QString Document() { return fs::ToNative(ReportOutputs::WordDocumentFile()); }
    // The texts of the report's cells in these rows and columns, a row a line, cells joined by
    // `sep`.
    QString ReportText(const std::vector<int>& rows, const std::vector<int>& cols, QChar sep) {
        QString out;
        for (int r : rows) {
            QStringList cells;
            for (int c : cols)
                cells << Report().TextSRC(1, r, c);
            // Every row ends with a line feed, the last one included. A table's body text has one
            // more line feed after its rows, which is why the table cases append it to this result
            // while the tab text cases do not.
            out += cells.join(sep) + u'\n';
        }
        return out;
    }
    // Both ends are included: Span(5, 7) gives 5, 6, 7. With b below a the result is empty.
    static std::vector<int> Span(int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i)
            v.push_back(i);
        return v;
    }
    // Rows of the report that the copy keeps whatever its options: task lines (a mark in column
    // 1, no total in column 2) and the empty rows between them.
    bool PlainLine(int r) {
        // The text is put in capitals first, so "Sous total poste" is caught by "SOUS TOTAL". A
        // mark with blanks around it is refused, and a row without a mark passes only if column 3
        // is empty as well.
        const QString mark = Report().TextSRC(1, r, 1);
        const QString text = Report().TextSRC(1, r, 2).toUpper();
        return !g_->Outputs().IsSeparatorText(mark) && mark == mark.trimmed() &&
               !text.startsWith(QStringLiteral("SOUS TOTAL")) && !text.startsWith(QStringLiteral("MONTANT TOTAL")) &&
               !text.startsWith(QStringLiteral("T.V.A.")) && (!mark.isEmpty() || Report().TextSRC(1, r, 3).isEmpty());
    }
    // The first row from `from` that starts `count` plain lines in a row.
    int PlainRun(int from, int count) {
        // The first row of the run must have a mark, while the rows after it may be empty ones.
        // The result is 0 when no run is found, so callers that depend on it assert that it is
        // above 0.
        for (int r = from; r < Report().LastDataRow(1); ++r) {
            if (Report().TextSRC(1, r, 1).isEmpty())
                continue;
            bool all = true;
            for (int k = 0; k < count && all; ++k)
                all = PlainLine(r + k);
            if (all)
                return r;
        }
        return 0;
    }
    // Gives the row of the first page separator, or 0 for a report without one. The separators
    // must have been placed before this is called.
    int FirstSeparator() {
        for (int r = 1; r <= Report().LastDataRow(1); ++r)
            if (g_->Outputs().IsSeparatorText(Report().TextSRC(1, r, 1)))
                return r;
        return 0;
    }
    std::vector<winsys::LaunchRequest> Launches(const QString& kind) const {
        std::vector<winsys::LaunchRequest> out;
        for (const auto& r : launches_)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
    // The road's end: the bar usable, the report shown, the panel hidden with its text back.
    void ExpectFinished() {
        // The checks hold after a success, a stop and a failure alike, so a road that leaves the
        // toolbar locked or the panel showing is caught whichever way it ended.
        EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_Word")).Enabled());
        EXPECT_FALSE(g_->SSPanel1->isVisible());
        EXPECT_EQ(g_->SSPanel1->text(), QStringLiteral("Pagination en cours..."));
        EXPECT_EQ(DialogNumber8, 0);
    }
    // A stand-in for the word processor, executable, under the given Windows path.
    static QString Runnable(const QString& path) {
        // The file is made on disk under the native path, but the Windows path is returned,
        // because that is the form the configuration file and the file dialog take.
        const QString native = fs::ToNative(path);
        QDir().mkpath(QFileInfo(native).absolutePath());
        fs::WriteTextLines(path, {QStringLiteral("#!/bin/sh")});
        // Set after the file is written, since it must exist by then. The owner's execute right is
        // what makes it count as a program that can be started.
        QFile(native).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    ui::ToolBarsControl* bars_ = nullptr;
    std::vector<winsys::LaunchRequest> launches_;
    // The answer given to "OpenUrl": false plays a desktop without a working opener.
    bool openerWorks_ = true;
};

// The expected text is read from the report at the selected row numbers. Rows and columns left out
// of the copy shift what follows them, so an export that used the report's positions in the copy
// would give other lines, and the exact comparison would show it.
TEST_F(WordExportTest, TheDocumentHoldsExactlyTheSelectedAreaAsATableOrAsTabText) {
    ASSERT_TRUE(g_->ReportSheetShown);
    // The page breaks have to be laid before the separator is looked for, and the rows picked
    // below depend on where they fall.
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    const int body = PlainRun(g_->FirstHeaderRows + 1, 3);
    const int sep = FirstSeparator();
    ASSERT_GT(body, 0);
    ASSERT_GT(sep, body) << "a report of two pages at least";
    // The search skips the separator and the header rows repeated under it. With a separator in
    // row 60 and 8 common header rows it starts at row 69.
    const int page2 = PlainRun(sep + g_->CommonHeaderRows + 1, 2);
    ASSERT_GT(page2, sep);
    int afterTotal = 0;
    // Looks for a subtotal on the first page that has two plain lines somewhere below it. PlainRun
    // gives 0 when there are none, and the loop then goes on to the next subtotal.
    for (int r = body; r < sep && !afterTotal; ++r)
        if (Report().TextSRC(1, r, 2).startsWith(QStringLiteral("Sous total poste")))
            afterTotal = PlainRun(r + 1, 2);
    ASSERT_GT(afterTotal, body);
    struct Case {
        const char* name;
        sheet::Range selection;
        bool asText;
        bool hideColumn2;
        QString expected; // "" for the warning
    };
    // The first three cases sit on both sides of the limit: one cell and two cells get the
    // warning, three cells are exported. The later ones put removed totals, removed page headers
    // or a hidden column before the selection.
    const std::vector<Case> cases{
        {"one cell", sheet::Range::Cell(body, 1), false, false, QString()},
        {"two cells", {body, 3, body, 4}, false, false, QString()},
        {"three cells in a row", {body, 1, body, 3}, false, false, ReportText({body}, {1, 2, 3}, u'|') + u'\n'},
        {"an area as text", {body, 1, body + 2, 4}, true, false, ReportText(Span(body, body + 2), {1, 2, 3, 4}, u'\t')},
        {"below removed totals", {afterTotal, 1, afterTotal + 1, 4}, false, false,
         ReportText({afterTotal, afterTotal + 1}, {1, 2, 3, 4}, u'|') + u'\n'},
        {"below removed headers", {page2, 1, page2 + 1, 4}, false, false,
         ReportText({page2, page2 + 1}, {1, 2, 3, 4}, u'|') + u'\n'},
        {"right of a hidden column", {body, 3, body + 1, 4}, false, true,
         ReportText({body, body + 1}, {3, 4}, u'|') + u'\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in both directions for each case, so that a column hidden by one case does not stay
        // hidden in the next.
        Report().Layout().SetColHidden(2, 2, c.hideColumn2, 1);
        Select(c.selection);
        launches_.clear();
        TestScript::ClearLog();
        if (c.expected.isEmpty()) {
            TestScript::Answer(ui::vbOK);
            ClickWord();
            // No answer is queued for the options dialog here: the warning comes in its place, and
            // it is the single message.
            EXPECT_EQ(TestScript::MessageTexts(), QStringList{kNoArea});
            ASSERT_NE(TestScript::FindMessage(kNoArea), nullptr);
            EXPECT_EQ(TestScript::FindMessage(kNoArea)->title, QStringLiteral("PAS DE DONNEES A EXPORTER"));
            EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_Word")).Enabled());
            continue;
        }
        Export(c.asText);
        EXPECT_TRUE(TestScript::MessageTexts().isEmpty()) << TestScript::MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(sheet::DocumentFile::BodyText(Document()), c.expected);
        // The file naming a word processor was removed in the set-up, so the document goes to the
        // desktop's opener, exactly once.
        EXPECT_EQ(Launches(QStringLiteral("OpenUrl")).size(), 1u) << "the desktop's opener without a program";
        ExpectFinished();
    }
    // The last case leaves column 2 hidden, which would take it out of the column selection below.
    Report().Layout().SetColHidden(2, 2, false, 1);

    // Whole columns and whole rows: the area is the copy's, to its last data row or column.
    const auto copyArea = [&](const sheet::Range& sel) {
        // The copy works from the current selection, so this comes first. The selection is still
        // in place when the caller exports, which is why no second Select follows.
        Select(sel);
        g_->Outputs().CopyToBookZero(true, true, true, true, true);
        const ReportOutputs& o = g_->Outputs();
        QString out;
        // The bounds are those the copy worked out, in its own row and column numbers. A selection
        // of whole columns has no last row of its own to compare with.
        for (int r = o.ExportSelStartRow; r <= o.ExportSelEndRow; ++r) {
            QStringList cells;
            for (int col = o.ExportSelStartCol; col <= o.ExportSelEndCol; ++col)
                cells << g_->Book[0]->TextSRC(1, r, col);
            out += cells.join(u'\t') + u'\n';
        }
        // Empties the work copy, so that the export that follows does not start on the cells left
        // by this one.
        g_->Book[0]->ClearWorkbook();
        return out;
    };
    for (const sheet::Range& sel : {sheet::Range::Cols(2, 3), sheet::Range::Rows(body, body + 1)}) {
        const QString expected = copyArea(sel);
        // Guards the comparison below: an empty or one-line area could match without proving much.
        ASSERT_GT(expected.count(u'\n'), 1);
        Export(true);
        EXPECT_EQ(sheet::DocumentFile::BodyText(Document()), expected);
    }
}

// Sets a known look on some cells, exports them as a table and searches the document's XML for the
// matching marks. The layout checks at the end look for parts that come from the master rather
// than from the cells.
TEST_F(WordExportTest, TheTableCarriesTheCellsLookAndTheMastersLayout) {
    const int body = PlainRun(g_->FirstHeaderRows + 1, 1);
    ASSERT_GT(body, 0);
    // Three of the four exported cells get the look; the fourth keeps the format it had.
    Report().Formats().FormatRange(1, {body, 1, body, 3}, [](sheet::CellFormat& f) {
        f.font.bold = true;
        f.font.italic = true;
        f.font.underline = true;
        // The value 4 must come out as right alignment, and the bottom border of style 2 as a
        // single line of size 12.
        f.alignment.horizontal = 4;
        f.borders[sheet::kBottom].style = 2;
        f.fill.pattern = 1;
        // Red is in the lowest byte here, while the document writes red first: 0x0000FF must
        // become FF0000. A copy without the swap would give 0000FF, which is blue.
        f.fill.foreground.value = 0x0000FF; // red, as Windows writes it
    });
    Select({body, 1, body, 4});
    Export(false);
    const QString xml = QString::fromUtf8(sheet::DocumentFile::Part(Document(), QStringLiteral("word/document.xml")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:b/><w:i/><w:u w:val=\"single\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:jc w:val=\"right\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:bottom w:val=\"single\" w:sz=\"12\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("w:fill=\"FF0000\"")));
    // The document's grid counts in twentieths of a point, as the sheet's twips do, so the column
    // width must arrive unchanged.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(Report().Layout().ColWidthTwips(3, 1))));
    EXPECT_TRUE(sheet::DocumentFile::BodyText(Document()).startsWith(ReportText({body}, {1, 2, 3, 4}, u'|')));
    // The master's page layout, header, footer and styles are the document's.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("w:footerReference")));
    EXPECT_FALSE(sheet::DocumentFile::Part(Document(), QStringLiteral("word/footer1.xml")).isEmpty());
    EXPECT_TRUE(QString::fromUtf8(sheet::DocumentFile::Part(Document(), QStringLiteral("word/styles.xml")))
                    .contains(QStringLiteral("w:styleId=\"ZXTableau\"")));
}

// Covers both directions: lines read into options, and the dialog's boxes written as lines.
TEST_F(WordExportTest, TheOptionsAreReadBackFromTheirFile) {
    struct Case {
        const char* name;
        // Without a value no file is written at all, which is a different case from a file with
        // empty lines.
        std::optional<QStringList> lines;
        bool asText, removeTotals, open;
    };
    // In these cases an option is off only where its line reads as zero. " 7 " counts as on, and
    // so do the unreadable "x", an empty line and a line that is not there.
    const std::vector<Case> cases{
        {"missing file", std::nullopt, true, true, true},
        {"as written", QStringList{" 0 ", " 1 ", " 0 "}, false, true, false},
        {"unreadable and missing lines", QStringList{"x", ""}, true, true, true},
        {"one line, a fourth ignored", QStringList{"0", " 7 ", "1", "0"}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (fs::FileExists(ExportWord::OptionsFile()))
            fs::Kill(ExportWord::OptionsFile());
        if (c.lines)
            fs::WriteTextLines(ExportWord::OptionsFile(), *c.lines);
        const ExportWord::Options o = ExportWord::ReadOptions();
        EXPECT_EQ(o.asText, c.asText);
        EXPECT_EQ(o.removeTotals, c.removeTotals);
        EXPECT_EQ(o.openDocument, c.open);
    }
    // The dialog without the file starts as designed; "&Exporter" writes the three boxes.
    fs::Kill(ExportWord::OptionsFile());
    // A dialog without a file does not follow ReadOptions, which gives true for all three: the
    // first box stays unchecked, as the design has it.
    ExportWord d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Exporter vers Microsoft® Word"));
    EXPECT_FALSE(d.Check1->isChecked());
    EXPECT_TRUE(d.Check2->isChecked());
    EXPECT_TRUE(d.Check3->isChecked());
    // Turns the third box off, so that the file must show the box's present state and not its
    // starting one.
    d.Check3->click();
    d.Command4->click();
    // This text tells the caller to go on with the export; after a cancel it is empty.
    EXPECT_EQ(DialogText1, QStringLiteral("EXPORT"));
    // The number has a blank on either side, the same form that the "as written" case reads back.
    EXPECT_EQ(fs::ReadTextLines(ExportWord::OptionsFile()), (QStringList{" 0 ", " 1 ", " 0 "}));
}

// Two ways to give up: in the options dialog, before anything is made, and in the progress window,
// when the document already exists as a copy of the master.
TEST_F(WordExportTest, CancelAndAStopInEachPassOpenAndSaveNothing) {
    const int body = PlainRun(g_->FirstHeaderRows + 1, 2);
    Select({body, 1, body + 1, 3});
    // No progress window is queued, because the cancel must end the export before it opens.
    TestScript::AnswerFormAs<ExportWord>([](ExportWord& d) { d.Command5->click(); });
    ClickWord();
    EXPECT_TRUE(DialogText1.isEmpty());
    // The set-up removed the document, so its presence would mean that the export had begun.
    EXPECT_FALSE(fs::FileExists(ReportOutputs::WordDocumentFile()));
    EXPECT_TRUE(bars_->Tools(QStringLiteral("ID_Word")).Enabled());

    // Kept for comparison: the document begins as a byte for byte copy of the master, and a stop
    // in any of the four passes must leave it so.
    const QByteArray master = fs::ReadAllBytes(ReportOutputs::MasterDocumentFile());
    for (int pass = 1; pass <= 4; ++pass) {
        SCOPED_TRACE(pass);
        launches_.clear();
        // Even passes ask for the document to be opened, odd ones for it to be saved elsewhere, so
        // the stop is tried on both roads.
        AnswerOptions(false, true, pass % 2 == 0);
        AnswerProgress(pass);
        ClickWord();
        EXPECT_EQ(DialogText2, QStringLiteral(":CANCELED"));
        EXPECT_TRUE(launches_.empty());
        EXPECT_TRUE(TestScript::Unused().isEmpty()) << "no save dialog";
        EXPECT_EQ(fs::ReadAllBytes(ReportOutputs::WordDocumentFile()), master) << "nothing saved into the copy";
        ExpectFinished();
    }
}

// Follows the order of choice: the program named in the paths file, then the desktop's opener,
// then a program picked by the user.
TEST_F(WordExportTest, TheDocumentGoesToTheConfiguredProgramElseTheDesktopElseTheOneTheUserPoints) {
    const int body = PlainRun(g_->FirstHeaderRows + 1, 2);
    Select({body, 1, body + 1, 3});
    const QString paths = SpreadsheetProgram::PathsFile(SpreadsheetProgram::WordProcessor());
    const QString program = Runnable(QStringLiteral("C:\\TRAITEMENT\\traitement"));
    const QString native = fs::ToNative(program);
    struct Case {
        const char* name;
        QStringList lines;
        const char* kind;
    };
    // The path is accepted with or without a title line above it. A path to a file that does not
    // exist is not an error: the export falls back on the desktop's opener without a message.
    const std::vector<Case> cases{
        {"title line then path", {QStringLiteral("MS WINWORD"), program}, "Shell"},
        {"a path on the first line alone", {program}, "Shell"},
        {"not executable", {QStringLiteral("MS WINWORD"), QStringLiteral("C:\\TRAITEMENT\\absent.exe")}, "OpenUrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::WriteTextLines(paths, c.lines);
        launches_.clear();
        Export(false);
        ASSERT_EQ(launches_.size(), 1u);
        EXPECT_EQ(launches_[0].kind, QString::fromLatin1(c.kind));
        // A started program gets the document as its one argument, while for the desktop's opener
        // the document itself stands in the program field.
        if (launches_[0].kind == QStringLiteral("Shell")) {
            EXPECT_EQ(launches_[0].program, native);
            EXPECT_EQ(launches_[0].arguments, QStringList{Document()});
        } else {
            EXPECT_EQ(launches_[0].program, Document());
        }
        ExpectFinished();
    }

    // No program and no desktop opener: the user is asked; a cancel ends quietly, a choice is
    // remembered and started.
    fs::Kill(paths);
    // Both ways to the desktop are closed: the interceptor refuses "OpenUrl", and the object
    // below, with its empty list of programs, lasts to the end of the test.
    openerWorks_ = false;
    reportgentest::ProgramsOnPath noOpener({});
    launches_.clear();
    Export(false, true, true, [] { TestScript::AnswerCancel(); });
    // Filtered by kind because the refused "OpenUrl" may be recorded as well.
    EXPECT_TRUE(Launches(QStringLiteral("Shell")).empty());
    // A cancel must not write the file, or the next export would not ask again.
    EXPECT_FALSE(fs::FileExists(paths));
    ExpectFinished();
    Export(false, true, true, [&] { TestScript::AnswerPaths({program}); });
    // The list was not cleared since the cancelled export, but that one started no program, so the
    // single launch belongs to this export.
    ASSERT_EQ(Launches(QStringLiteral("Shell")).size(), 1u);
    EXPECT_EQ(Launches(QStringLiteral("Shell"))[0].program, native);
    // The choice is stored as a title line and then the Windows path, the form that the first case
    // above reads.
    EXPECT_EQ(fs::ReadTextLines(paths), (QStringList{QStringLiteral("MS WINWORD"), program}));
}

// Runs three exports to a chosen name: a new file, the same file again, and a name that cannot be
// written.
TEST_F(WordExportTest, WithoutOpeningTheDocumentIsCopiedWhereTheUserSays) {
    const int body = PlainRun(g_->FirstHeaderRows + 1, 2);
    Select({body, 1, body + 1, 3});
    fs::MkDir(QStringLiteral("C:\\LETTRES"));
    const QString target = QStringLiteral("C:\\LETTRES\\offre.docx");
    if (fs::FileExists(target))
        fs::Kill(target);
    // A new file: the dialog asks before creating it.
    Export(false, true, false, [&] {
        // The path answers the file dialog and the yes answers the question that follows it, so
        // they are queued in that order.
        TestScript::AnswerPaths({target});
        TestScript::Answer(ui::vbYes);
    });
    EXPECT_TRUE(launches_.empty());
    EXPECT_EQ(fs::ReadAllBytes(target), fs::ReadAllBytes(ReportOutputs::WordDocumentFile()));
    ExpectFinished();

    // The next export overwrites the temporary document and, asked first, the chosen file.
    Select({body, 1, body + 1, 4});
    TestScript::ClearLog();
    Export(true, true, false, [&] {
        TestScript::AnswerPaths({target});
        TestScript::Answer(ui::vbYes);
    });
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{target + QStringLiteral(" existe déjà.\r\nVoulez-vous le remplacer ?")});
    EXPECT_EQ(sheet::DocumentFile::BodyText(fs::ToNative(target)), ReportText(Span(body, body + 1), {1, 2, 3, 4}, u'\t'));

    // A name the copy cannot take (a folder bears it): the message, nothing else.
    const QString taken = QStringLiteral("C:\\LETTRES\\dossier.docx");
    // A folder with the target's name makes the copy fail whatever rights the test runs with.
    fs::MkDir(taken);
    TestScript::ClearLog();
    Export(false, true, false, [&] {
        TestScript::AnswerPaths({taken});
        // The yes accepts replacing the existing name, and the OK closes the error message that
        // comes after it.
        TestScript::Answers({ui::vbYes, ui::vbOK});
    });
    const QStringList messages = TestScript::MessageTexts();
    ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    // The beginning and the end are checked separately, so the text between them is left open.
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Impossible d'enregistrer : ")));
    EXPECT_TRUE(messages[1].endsWith(QStringLiteral(
        "\r\n\r\nVérifiez que le fichier ne soit pas ouvert et qu'il reste suffisament de place sur l'unité")));
    ExpectFinished();
}

// Both failures give the same message, but at different moments, and the queued answers follow
// from that.
TEST_F(WordExportTest, AMissingOrDamagedMasterIsToldAndNothingIsOpened) {
    const int body = PlainRun(g_->FirstHeaderRows + 1, 2);
    Select({body, 1, body + 1, 3});
    const QString expected = QStringLiteral("Impossible de copier le fichier ") + ReportOutputs::MasterDocumentFile() +
                             QStringLiteral(" dans le fichier ") + ReportOutputs::WordDocumentFile() +
                             QStringLiteral(" !\r\rSi Winword n'est pas visible dans la barre des tâches, il se peut "
                                            "qu'il soit présent dans la liste des tâches. Arrêtez le alors en pressant "
                                            "CTRL+ALT+SUPPR.");
    fs::Kill(ReportOutputs::MasterDocumentFile());
    // No progress window is queued: with the master missing, the copy fails before that window
    // would open.
    AnswerOptions(false, true, true);
    TestScript::Answer(ui::vbOK);
    ClickWord();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{expected});
    EXPECT_TRUE(launches_.empty());
    ExpectFinished();

    // These bytes can be copied like any file but not read as a document, so this time the failure
    // comes after the progress window has opened, and Export queues its answer.
    fs::WriteAllBytesAtomic(ReportOutputs::MasterDocumentFile(), QByteArray("pas un document"));
    TestScript::ClearLog();
    Export(false, true, true, [] { TestScript::Answer(ui::vbOK); });
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{expected});
    EXPECT_TRUE(launches_.empty());
    ExpectFinished();
}

} // namespace
