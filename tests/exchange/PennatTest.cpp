// Tender bills of the tender service: the marking window over real .ZXS files, the marked copy
// beside them, and the conversion through the main window's import into a new quotation opened
// in the quotation window.
#include "core/Globals.h"
#include "exchange/pennat/DisplayPennat.h"
#include "exchange/pennat/EvolState.h"
#include "exchange/pennat/PennatConversion.h"
#include "exchange/pennat/PennatOrder.h"
#include "exchange/pennat/PennatSheet.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileLock.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/TaskTextForm.h"
#include "tests/support/OpenQuotationFixture.h"
#include "tests/support/TenderFileBuilder.h"

#include <QFile>
#include <QPushButton>

namespace {

using testsupport::ScriptLog;
using testsupport::TenderFileBuilder;
using ui::TestScript;
namespace P = PennatSheet;

// The answer left in DialogText1 when the marking or the conversion does not go through; callers
// compare against it instead of reading a return code.
const QString kCanceled = QStringLiteral("CANCELED");
const QString kWarning = QStringLiteral(
    "ATTENTION : Le fait de placer des données dans les minutes rend l'export PENNAT impossible (pas de "
    "compatibilité avec Dorvel 1) !");
const QString kRefusedBlock = QStringLiteral("Impossible de modifier l'état de la zone dans laquelle se trouve le curseur !");

// Starts the program for each test and adds two routes to the code: Marking opens the marking
// window alone, while Import passes through the main window's command with its nested windows
// answered from the script.
class PennatTest : public testsupport::OpenQuotationFixture {
protected:
    // The base fixture comes first, because it prepares the environment that StartProgram needs.
    // The quotation folder is emptied so that no remembered folder takes part in the paths
    // proposed.
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        StartProgram();
        QuotationFolder.clear();
    }

    // Writes the bill into the test's own folder and returns the full path. The base name matters:
    // the marked copy takes the same name with .ZSB, so two bills of one name share one copy.
    QString Tender(const TenderFileBuilder& b, const QString& name = QStringLiteral("LOT2")) {
        const QString path = Folder + name + QStringLiteral(".ZXS");
        b.Write(path);
        return path;
    }

    // The marking window loaded over the file, as its timer loads it.
    std::unique_ptr<DisplayPennat> Marking(const QString& path) {
        // DialogText1 works in both directions: it carries the path in, and after the window has
        // finished it holds the path chosen or "CANCELED".
        DialogText1 = path;
        auto w = std::make_unique<DisplayPennat>();
        // The load normally waits for a timer. Calling the handler directly makes it happen here,
        // so the sheet is ready when the function returns; a message the load shows must have its
        // answer queued beforehand.
        w->Timer1_Timer();
        return w;
    }

    // Returns the sheet rows, counted from 1, whose cell in the given column is not empty. A mark
    // is any text, so the tests compare row numbers and do not depend on what the mark says.
    static std::vector<int> MarkedRows(const sheet::Workbook& book, int col) {
        std::vector<int> rows;
        for (int r = 1; r <= book.LastUsedRow(); ++r)
            if (!book.TextSRC(0, r, col).isEmpty())
                rows.push_back(r);
        return rows;
    }

    // The import run through the real windows: the tender file chosen, the marking answered by
    // `mark` (its messages by `markAnswers`) and "&Convertir", the new file named, then `answers`
    // for what the conversion asks.
    void Import(const QString& tender, const QString& target, std::function<void(DisplayPennat&)> mark = {},
                std::vector<int> answers = {}, bool stop = false, std::vector<int> markAnswers = {}) {
        // Answers are used up in the order they are queued, so this function has to follow the
        // order in which the windows ask: the tender file, the marking, the target with its
        // confirmation, then the conversion's own questions.
        TestScript::AnswerPaths({tender});
        TestScript::AnswerFormAs<EvolState>([=](EvolState& w) {
            // The handler for the marking window is set inside the one for the progress window,
            // because the marking is opened from that window's timer. It must exist before
            // w.Timer1_Timer is called below.
            TestScript::AnswerFormAs<DisplayPennat>([=](DisplayPennat& d) {
                d.Timer1_Timer();
                if (mark)
                    mark(d);
                d.Command[5]->click();
            });
            // The marking's messages appear first, so their answers go ahead of the confirmation
            // of the target. In the wrong order, a Yes meant for the file would answer a warning.
            for (int a : markAnswers)
                TestScript::Answer(a);
            TestScript::AnswerPaths({target});
            TestScript::Answer(ui::vbYes);
            for (int a : answers)
                TestScript::Answer(a);
            // Pressing the stop button before the timer runs leaves the request waiting, so the
            // conversion meets it as soon as it looks. This avoids depending on how long the
            // conversion takes.
            if (stop)
                w.Command1_Click();
            w.Timer1_Timer();
        });
        ForMainOnly::ImportPennatFile();
    }

    // One row of the task table, reduced to what the conversion decides. The defaulted comparison
    // lets whole tables be compared at once, quantities included, without tolerance.
    struct TaskRow {
        QString index;
        int position;
        QString label;
        QString unit;
        double quantity;
        int option;
        bool minute;
        bool operator==(const TaskRow&) const = default;
    };
    // Reads the tasks back from the finished file. The index is a fixed-width string with two
    // digits for each level, so sorting it as text gives the order of the tree, each branch before
    // its children. The database is closed again so that the file can be deleted or opened later.
    static std::vector<TaskRow> Tasks(const QString& path) {
        std::vector<TaskRow> rows;
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        d->ReadRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, WPRIsAnOption, "
                                   "WPRIsAMinute FROM WordProc ORDER BY WPRIndex"),
                    {}, [&](const db::RowView& r) {
                        rows.push_back({r.Text(0), int(r.Number(1)), r.Text(2), r.Text(3), r.Number(4),
                                        int(r.Number(5)), r.Number(6) != 0});
                    });
        d->Close();
        return rows;
    }
    // Returns the first column of the last row the query gives, or an empty string when it gives
    // none. It is meant for queries that find a single row.
    static QString Field(const QString& path, const QString& sql, const QVariantList& params = {}) {
        QString value;
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        d->ReadRows(sql, params, [&](const db::RowView& r) { value = r.Text(0); });
        d->Close();
        return value;
    }
};

// The nested bill laid out, its option codes normalised and kept, and the global marking for the
// bill and for the build-up sheets; the block commands around the cursor and the once-only warning.
TEST_F(PennatTest, TheMarkingLaysOutTheBillAndMarksItsLastLevelRuns) {
    // In the sheet, row 1 is the heading and the bill starts in row 2. The row numbers used below
    // are therefore one more than the positions in the file.
    const QString path = Tender(TenderFileBuilder::Nested());
    auto w = Marking(path);
    sheet::Workbook& book = w->F1Book1->Book();
    EXPECT_EQ(book.TextRC(1, 1), QStringLiteral("Niveau"));
    EXPECT_EQ(book.TextRC(1, P::kItem), QStringLiteral("N° poste"));
    EXPECT_EQ(book.TextRC(1, P::kQuantity), QStringLiteral("Quantité"));
    EXPECT_EQ(book.TextRC(3, P::kLabel), QStringLiteral("Portes"));
    EXPECT_EQ(book.NumberRC(9, P::kQuantity), 2);
    // The level sits in a column of its own that the user does not see and cannot change, as the
    // sheet is protected; the blocks are worked out from it.
    EXPECT_TRUE(book.Layout().ColHidden(1));
    EXPECT_TRUE(book.Protection().Protected());
    EXPECT_EQ(book.MaxCol(), P::kShownColumns);
    // An option code is split in two: "O1" gives the plain level 1 in the hidden column, so the
    // structure can be read as usual, and the code itself is kept in the option column for the
    // conversion.
    EXPECT_EQ(book.NumberRC(11, 1), 1);
    EXPECT_EQ(book.TextRC(11, P::kOptionCode), QStringLiteral("O1"));
    EXPECT_EQ(book.NumberRC(12, 1), 2);
    EXPECT_EQ(P::FillOf(book, 1, 5), P::kHeadingFill);
    // The items of 1.1 with the task's own text row above them, and the option's only child; the
    // text row of the last item (row 8) stays in the bill.
    const std::vector<int> run = {5, 6, 7, 12};
    EXPECT_EQ(MarkedRows(book, P::kBlockMark), run);
    // Two marks are kept apart. The block mark says that a row may be moved and is set by the
    // load; the minute mark says that the user has moved it, and none is set at first.
    EXPECT_TRUE(MarkedRows(book, P::kMinuteMark).empty());
    // The colours follow the marks: grey for rows that can be moved but are still in the bill, red
    // once they go to the build-up sheets, silver for rows that stay.
    EXPECT_EQ(P::FillOf(book, 6, 5), P::kGrey);
    EXPECT_EQ(P::FillOf(book, 12, 4), P::kGrey);
    EXPECT_EQ(P::FillOf(book, 4, 4), P::kSilver);
    EXPECT_EQ(P::FillOf(book, 3, 3), P::kSilver);

    TestScript::ClearLog();
    // A single answer is queued for two clicks on the command. If the warning came back at the
    // second click, it would find no answer and the list of messages would hold two entries.
    TestScript::Answer(ui::vbOK);
    w->Command[1]->click();
    EXPECT_EQ(MarkedRows(book, P::kMinuteMark), run);
    EXPECT_EQ(P::FillOf(book, 6, 5), P::kRed);
    w->Command[1]->click();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{kWarning}) << ScriptLog();

    // Into the bill around the cursor: the block of rows 5 to 7 only.
    book.SetActiveCell(6, 12);
    w->Command[4]->click();
    EXPECT_EQ(MarkedRows(book, P::kMinuteMark), std::vector<int>{12});
    EXPECT_EQ(P::FillOf(book, 5, 5), P::kGrey);
    // Taking a block out of the minutes removes the minute marks only. The block marks remain,
    // which is what allows the next command to put it back.
    EXPECT_EQ(MarkedRows(book, P::kBlockMark), run);
    // Back into the minutes, without a second warning; the block at the end of the sheet.
    w->Command[3]->click();
    EXPECT_EQ(MarkedRows(book, P::kMinuteMark), run);
    // Row 12 is a block of one row at the very end of the sheet: the search for its limits must
    // stop at the last used row as well as at the neighbouring rows.
    book.SetActiveCell(12, 12);
    w->Command[4]->click();
    EXPECT_EQ(MarkedRows(book, P::kMinuteMark), (std::vector<int>{5, 6, 7}));
    // A row kept in the bill, and a row outside every block.
    TestScript::ClearLog();
    TestScript::Answers({ui::vbOK, ui::vbOK});
    book.SetActiveCell(3, 12);
    w->Command[3]->click();
    book.SetActiveCell(2, 12);
    w->Command[4]->click();
    // Both commands refuse a row that has no block mark, with the same message, and change
    // nothing.
    EXPECT_EQ(TestScript::MessageTexts(), (QStringList{kRefusedBlock, kRefusedBlock}));
    EXPECT_EQ(MarkedRows(book, P::kMinuteMark), (std::vector<int>{5, 6, 7}));

    w->Command[5]->click();
    // Accepting the marking hands on the copy and not the bill, since the marks exist only in the
    // .ZSB file. DialogText7 stays empty here; a cancel puts "CANCELED" in it too.
    EXPECT_EQ(DialogText1, Folder + QStringLiteral("LOT2.ZSB"));
    EXPECT_TRUE(DialogText7.isEmpty());
    EXPECT_TRUE(fs::FileExists(Folder + QStringLiteral("LOT2.ZSB")));
}

// A flat bill: every task under the identifier is a last-level row; a run of them ends the sheet.
TEST_F(PennatTest, AFlatBillIsOneRunDownToItsLastRow) {
    auto w = Marking(Tender(TenderFileBuilder::Flat(4)));
    sheet::Workbook& book = w->F1Book1->Book();
    // With four tasks, row 1 is the heading, row 2 the identifier, and rows 3 to 6 form the run.
    // The run has no following row of another level to close it, so the last used row has to do
    // so.
    EXPECT_EQ(MarkedRows(book, P::kBlockMark), (std::vector<int>{3, 4, 5, 6}));
    // The block is found from a row inside it and gives back the same limits as from its ends. Its
    // column tells where the colouring of these rows begins.
    const P::Block b = P::BlockOfRow(book, 4);
    EXPECT_TRUE(b.valid);
    EXPECT_EQ(b.first, 3);
    EXPECT_EQ(b.last, 6);
    EXPECT_EQ(b.column, 3);
    TestScript::Answer(ui::vbOK);
    // Starting from the last row checks the search upwards, after the call above has checked it
    // from the middle.
    book.SetActiveCell(6, 12);
    w->Command[3]->click();
    EXPECT_EQ(MarkedRows(book, P::kMinuteMark), (std::vector<int>{3, 4, 5, 6}));
}

// A marked copy beside the file is offered at load and reused as stored, without the warning; a
// cancel, by the button or the close box, answers "CANCELED".
TEST_F(PennatTest, AMarkedCopyIsOfferedAndReusedUnchanged) {
    const QString path = Tender(TenderFileBuilder::Nested());
    {
        auto w = Marking(path);
        TestScript::Answer(ui::vbOK);
        w->Command[1]->click();
        // Accepting the window is what writes the .ZSB copy. The enclosing block then destroys
        // this window before the second one loads the same files.
        w->Command[5]->click();
    }
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    auto w = Marking(path);
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Un fichier déjà paramétré a été détecté (.ZSB)\r\n\r\nDésirez-vous le charger "
                                         "à la place du .ZXS ?")});
    // Saying Yes switches the path to the copy, so the rest of the import reads the marked file;
    // the refusal below keeps the bill's own path.
    EXPECT_EQ(DialogText1, Folder + QStringLiteral("LOT2.ZSB"));
    sheet::Workbook& book = w->F1Book1->Book();
    EXPECT_EQ(MarkedRows(book, P::kMinuteMark), (std::vector<int>{5, 6, 7, 12}));
    EXPECT_EQ(P::FillOf(book, 6, 5), P::kRed);
    EXPECT_EQ(book.TextRC(11, P::kOptionCode), QStringLiteral("O1"));
    EXPECT_TRUE(book.Layout().ColHidden(1));
    TestScript::ClearLog();
    // No answer is queued here: the copy already holds minute marks, so the user has seen the
    // warning before, and the command must pass without asking.
    book.SetActiveCell(6, 12);
    w->Command[3]->click();
    EXPECT_TRUE(TestScript::MessageTexts().isEmpty());
    w->Command[6]->click();
    EXPECT_EQ(DialogText1, kCanceled);
    EXPECT_EQ(DialogText7, kCanceled);

    // The copy from the first part is still there, so the question comes again. Answering No loads
    // the bill itself.
    TestScript::Answer(ui::vbNo);
    auto closed = Marking(path);
    EXPECT_EQ(DialogText1, path);
    closed->close();
    EXPECT_EQ(DialogText1, kCanceled);
}

// The old format and a file that is no spreadsheet are refused with their messages.
TEST_F(PennatTest, UnreadableBillsAreRefusedWithTheirMessages) {
    const QString old = Folder + QStringLiteral("VIEUX.ZXS");
    TenderFileBuilder::WriteOldFormat(old);
    TestScript::Answer(ui::vbOK);
    // The window is dropped at once because only its traces matter: the message in the log and the
    // globals it leaves.
    Marking(old);
    // Asserted before the element is read, because indexing an empty list would end the whole
    // program instead of failing one test.
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages()[0].text,
              QStringLiteral("Le fichier ") + old +
                  QStringLiteral(" est peut être dans l'ancien format de MS Excel (Excel 4). Zexora V6.12 ne peut plus "
                                 "lire ces anciens fichiers.\r\nConvertissez le au format Excel 5 ou plus en employant "
                                 "la fonction 'Enregistrer-sous de Ms Excel'."));
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("FORMAT DE FICHIER INVALIDE"));
    EXPECT_EQ(DialogText1, kCanceled);
    EXPECT_EQ(DialogText7, kCanceled);

    TestScript::ClearLog();
    const QString binary = Folder + QStringLiteral("BINAIRE.ZXS");
    {
        QFile f(fs::ToNative(binary));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first four bytes are the signature of a ZIP archive, so the file passes for a modern
        // workbook until the archive is really opened. The length is given explicitly: 4 signature
        // bytes and 26 letters and dashes make 30.
        f.write(QByteArray("PK\x03\x04garbage-that-is-no-archive", 30));
    }
    TestScript::Answer(ui::vbOK);
    Marking(binary);
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    // The comparison stops at the beginning of the message, because the cause appended after it
    // comes from the reading layer.
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(
        QStringLiteral("Le fichier ") + binary +
        QStringLiteral(" n'est pas au format PENNAT attendu ou est ouvert par un autre utilisateur.\r\n\r\n")))
        << ScriptLog();
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("ERREUR AU CHARGEMENT"));
    EXPECT_EQ(DialogText1, kCanceled);
}

// A marked copy that does not belong to the bill beside it (a bill delivered again with other rows
// or other figures, a copy not laid out by the marking, a damaged file) is refused when it is
// loaded: the loading message naming the copy, "CANCELED", no quotation and no new file.
TEST_F(PennatTest, AMarkedCopyThatDoesNotMatchItsBillIsRefused) {
    const QString tender = Folder + QStringLiteral("LOT.ZXS");
    const QString copy = Folder + QStringLiteral("LOT.ZSB");
    const QByteArray garbage("PK\x03\x04garbage-that-is-no-archive", 30);
    QString damaged;
    // Finds out what the reading layer says about these bytes by reading them once under another
    // name. The expected message can then be compared in full without copying that layer's wording
    // here. The probe file is removed on both paths, since the folder's contents are compared
    // later.
    try {
        const QString probe = Folder + QStringLiteral("PROBE.ZSB");
        QFile f(fs::ToNative(probe));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
        f.close();
        sheet::Workbook book;
        book.Read(probe);
        fs::Kill(probe);
    } catch (const basic::Error& e) {
        damaged = e.Description();
        fs::Kill(Folder + QStringLiteral("PROBE.ZSB"));
    }
    // If the read had not failed, the text would be empty and the damaged case would check
    // nothing; the test stops here in that event.
    ASSERT_FALSE(damaged.isEmpty());
    TenderFileBuilder changed;
    changed.Row(QStringLiteral("0"), QStringLiteral("LOT 1"), QStringLiteral("Gros oeuvre"));
    changed.Row(QStringLiteral("1"), QStringLiteral("1.1"), QStringLiteral("Ouvrage 1"), QStringLiteral("m2"), 10);
    changed.Row(QStringLiteral("1"), QStringLiteral("1.2"), QStringLiteral("Ouvrage 2"), QStringLiteral("m2"), 25);
    changed.Row(QStringLiteral("1"), QStringLiteral("1.3"), QStringLiteral("Ouvrage 3"), QStringLiteral("m2"), 30);
    const QString ofCopy = QStringLiteral("Le fichier paramétré (.ZSB) ");
    const QString stale = QStringLiteral(" : il ne correspond plus à ce fichier.");
    // The arrange step is a function and not a ready file because it has to act after the copy has
    // been made from the original bill.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString description;
    };
    // The first case compares counts: three tasks and the identifier make 4 lines in the copy,
    // four tasks and the identifier make 5 in the new bill. In the third case the contents agree,
    // and only the missing layout of the marking gives the file away.
    const Case cases[] = {
        {"bill delivered again with another row", [&] { TenderFileBuilder::Flat(4).Write(tender); },
         ofCopy + QStringLiteral("compte 4 lignes et le fichier .ZXS 5") + stale},
        {"bill delivered again with another quantity", [&] { changed.Write(tender); },
         ofCopy + QStringLiteral("diffère du fichier .ZXS en ligne 3") + stale},
        {"bill copied under the copy's name", [&] { fs::Kill(copy); fs::FileCopy(tender, copy); },
         ofCopy + QStringLiteral("n'a pas été créé par le marquage d'un fichier PENNAT.")},
        {"damaged copy",
         [&] {
             QFile f(fs::ToNative(copy));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(garbage);
         },
         damaged},
    };
    const QString target = Folder + QStringLiteral("LOT.DEV");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh bill and a copy made by the real marking, so the step that
        // follows is the only thing wrong with the pair. The copy of the previous case was removed
        // at the end of the loop, so no question is asked here.
        TenderFileBuilder::Flat(3).Write(tender);
        {
            auto marking = Marking(tender);
            marking->Command[5]->click();
        }
        ASSERT_TRUE(fs::FileExists(copy));
        c.arrange();
        // The folder and the bytes of the copy are recorded after the arrangement. A refusal must
        // leave both exactly as they are, so that the user still has the file to look at.
        const QStringList files = FilesIn(Folder);
        const QByteArray kept = Bytes(copy);
        TestScript::ClearLog();
        TestScript::AnswerPaths({tender});
        TestScript::AnswerFormAs<EvolState>([](EvolState& w) {
            TestScript::AnswerFormAs<DisplayPennat>([](DisplayPennat& d) {
                d.Timer1_Timer();
                // A copy taken as the bill's would be converted from here on.
                if (DialogText1 != kCanceled)
                    d.Command[5]->click();
            });
            // Yes accepts the offer of the copy, and OK closes the refusal that follows. The two
            // messages counted below are these, in this order.
            TestScript::Answer(ui::vbYes);
            TestScript::Answer(ui::vbOK);
            w.Timer1_Timer();
        });
        ForMainOnly::ImportPennatFile();
        EXPECT_TRUE(TestScript::TakeFailures().isEmpty()) << ScriptLog();
        const std::vector<ui::DialogRecord> messages = TestScript::Messages();
        ASSERT_EQ(messages.size(), 2u) << ScriptLog();
        EXPECT_EQ(messages[1].text, QStringLiteral("Le fichier ") + copy +
                                        QStringLiteral(" n'est pas au format PENNAT attendu ou est ouvert par un "
                                                       "autre utilisateur.\r\n\r\n") +
                                        c.description);
        EXPECT_EQ(messages[1].title, QStringLiteral("ERREUR AU CHARGEMENT"));
        EXPECT_EQ(DialogText1, kCanceled);
        EXPECT_EQ(OpenCount(), 0);
        EXPECT_FALSE(fs::FileExists(target));
        EXPECT_EQ(FilesIn(Folder), files);
        EXPECT_EQ(Bytes(copy), kept);
        fs::Kill(copy);
    }
}

// The nested bill, its runs put into the build-up sheets, converted through the main window's
// import into a new quotation opened in the quotation window.
TEST_F(PennatTest, TheImportConvertsTheMarkedBillIntoAnOpenedQuotation) {
    const QString tender = Tender(TenderFileBuilder::Nested());
    const QString target = Folder + QStringLiteral("LOT2.DEV");
    // The trailing OK belongs to the marking and not to the conversion: it answers the warning
    // that the marking command shows.
    Import(
        tender, target, [](DisplayPennat& d) { d.Command[1]->click(); }, {}, false, {ui::vbOK});
    EXPECT_TRUE(TestScript::TakeFailures().isEmpty());
    ASSERT_TRUE(fs::FileExists(target)) << ScriptLog();
    // Each pair of digits is one level: "0101020000000000" is the second task under the first main
    // task of the quotation. Branches carry a quantity of 1 and are not minutes. The option keeps
    // its quantity of 0 with its flag set. The marked rows are absent here, as they have become
    // lines of the build-up sheets.
    const std::vector<TaskRow> expected = {
        {"0100000000000000", 0, "LOT 2", "", 1, 0, false},
        {"0101000000000000", 1, "1", "", 1, 0, false},
        {"0101010000000000", 2, "1.1", "u", 4, 0, true},
        {"0101020000000000", 3, "1.2", "u", 2, 0, true},
        {"0102000000000000", 4, "2", "u", 6, 0, true},
        {"0103000000000000", 5, "3", "u", 0, 1, true},
    };
    EXPECT_EQ(Tasks(target), expected);
    EXPECT_EQ(Field(target, "SELECT WPRThirdLines FROM WordProc WHERE WPRIndex = '0101010000000000'"),
              QStringLiteral("Portes intérieures\r\ny compris quincaillerie\r\n"));
    const QString memo =
        Field(target, "SELECT WPRDataMemo FROM WordProc WHERE WPRIndex = '0101010000000000'");
    const TaskTextForm::ReadMemo read = TaskTextForm::DecodeMemo(memo);
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(read.lines[1].line.text, QStringLiteral("y compris quincaillerie"));
    // The memo is stored in whole blocks of 128 characters, so its length has to be a multiple of
    // that, padding included.
    EXPECT_EQ(memo.size() % 128, 0);
    // The build-up lines: the header of each leaf, the marked rows after the task's own text.
    struct Line {
        QString task;
        int line;
        QString description;
        QString unit;
        double quantity;
        QString reference;
        QString freeField;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;
    {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(target, false, true);
        d->ReadRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Unit, Quantity, Reference, FreeField "
                                   "FROM Minute ORDER BY TaskIndex, LineNumber"),
                    {}, [&](const db::RowView& r) {
                        lines.push_back({r.Text(0), int(r.Number(1)), r.Text(2), r.Text(3), r.Number(4), r.Text(5),
                                         r.Text(6)});
                    });
        d->Close();
    }
    const QString blank10(10, QLatin1Char(' '));
    const std::vector<Line> expectedLines = {
        {"0101010000000000", 0, "1.1 - Portes intérieures", "", 0, "", ""},
        {"0101010000000000", 1, "Bâti 'bois'", "u", 4, "1.1.1", "     X    "},
        {"0101010000000000", 2, "Huisserie", "ml", 12.5, "1.1.2", "    X     "},
        {"0101020000000000", 0, "1.2 - Portes palières", "", 0, "", ""},
        {"0101020000000000", 1, "", "", 0, "", ""},
        {"0102000000000000", 0, "2 - Fenêtres", "", 0, "", ""},
        {"0102000000000000", 1, "", "", 0, "", ""},
        {"0103000000000000", 0, "3 - Volets en option", "", 0, "", ""},
        {"0103000000000000", 1, "Volets roulants", "u", 6, "3.1", blank10},
    };
    EXPECT_EQ(lines, expectedLines);
    EXPECT_EQ(TextOption(target, QStringLiteral("PENNAT_FileName")), QStringLiteral("LOT2DET.TXT"));
    EXPECT_EQ(TextOption(target, QStringLiteral("PENNAT_PathName")), Folder);
    // Opened by the file command in the quotation window.
    ASSERT_EQ(OpenCount(), 1) << ScriptLog();
    // Compared in upper case because file names on this platform do not depend on case, and the
    // command may keep the path in another form.
    EXPECT_EQ(ForMainOnly::GetQuotationPath(CurrentQuotationSlot).toUpper(), target.toUpper());
    // The quotation is built under a temporary name; a successful conversion must not leave that
    // file behind.
    EXPECT_FALSE(FilesIn(Folder).contains(QStringLiteral("~LOT2.DEV.TMP")));
}

// Each refusal of the structure, the pre-check and the stop: "CANCELED", nothing opened, no file
// left; the sibling limit at both sides, and a task whose pair ends in 0 being a branch.
TEST_F(PennatTest, RefusedBillsLeaveNoFileAndThe254thSiblingIsAccepted) {
    // Builds a bill from level codes and quantities alone, numbering the rows from 1. The line
    // named in an expected message is therefore the position of the faulty entry in the list.
    const auto bill = [](std::initializer_list<std::pair<const char*, double>> codes) {
        TenderFileBuilder b;
        int n = 0;
        for (const auto& [code, quantity] : codes) {
            ++n;
            b.Row(QString::fromLatin1(code), QString::number(n), QStringLiteral("Poste %1").arg(n), QStringLiteral("u"),
                  quantity);
        }
        return b;
    };
    struct Case {
        const char* what;
        TenderFileBuilder bill;
        QString message;
    };
    const QString CR = QStringLiteral("\r");
    // Each list is as short as its rule allows, with the offending entry placed so that no earlier
    // check catches it. The code "x9" is typed in lower case and reported as X9, so codes are put
    // in upper case before they are examined. The last case is about the whole bill and names no
    // line.
    std::vector<Case> cases = {
        {"option of the whole quotation", bill({{"0", 0}, {"1", 1}, {"O0", 0}}),
         "Un devis complet ne peut être en option !" + CR + "Code 'O0' détécté en ligne 3."},
        {"unknown code", bill({{"0", 0}, {"1", 1}, {"x9", 0}}), "Le Code X9 a été détécté en ligne 3."},
        {"second identifier", bill({{"0", 0}, {"0", 0}, {"1", 1}}),
         "Deux identifiants de devis ont été détectés !" + CR + "Code '0' détécté en ligne 2."},
        {"identifier after a task", bill({{"1", 0}, {"0", 0}, {"1", 1}}),
         "Le devis ne commence pas par un identifiant de devis !" + CR +
             "Code '0' détécté après un autre poste en ligne 2."},
        {"level jump", bill({{"0", 0}, {"1", 1}, {"3", 1}}), "Une anomalie de structure a été rencontrée en ligne 3."},
        {"option with a quantity", bill({{"0", 0}, {"1", 1}, {"O1", 2}}),
         "Un poste ou une branche en option ne disposant pas d'une quantité de zéro a été rencontré." + CR + CR +
             "Erreur en ligne 3."},
        {"plain task inside an option branch", bill({{"0", 0}, {"1", 1}, {"O1", 0}, {"O2", 1}, {"2", 1}}),
         "Un poste n'étant pas en option a été rencontré au sein d'une branche en option." + CR + CR +
             "Erreur en ligne 5."},
        {"no main level", bill({{"0", 0}, {"2", 1}}),
         "Un devis doit comporter au moins un niveau princial et un sous niveau !"},
    };
    TenderFileBuilder many;
    many.Row(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("Lot"));
    for (int n = 1; n <= 255; ++n)
        many.Row(QStringLiteral("1"), QString::number(n), QStringLiteral("Poste %1").arg(n), QStringLiteral("u"), 1);
    cases.push_back({"255th sibling", many,
                     "Une branche ne peut comporter plus de 255 postes !" + CR + "Erreur en ligne 256."});
    const QString target = Folder + QStringLiteral("REFUS.DEV");
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestScript::ClearLog();
        Import(Tender(c.bill, QStringLiteral("REFUS")), target, {}, {ui::vbOK});
        EXPECT_TRUE(TestScript::TakeFailures().isEmpty()) << ScriptLog();
        ASSERT_FALSE(TestScript::Messages().empty());
        EXPECT_EQ(TestScript::Messages().back().text, c.message);
        EXPECT_EQ(DialogText1, kCanceled);
        EXPECT_FALSE(fs::FileExists(target));
        EXPECT_EQ(OpenCount(), 0);
        // The cases share one file name. A copy left here would be offered when the next case
        // loads its bill, and that question would use up the answer meant for the refusal.
        fs::Kill(Folder + QStringLiteral("REFUS.ZSB"));
    }

    // Stopped during the first pass.
    TestScript::ClearLog();
    // No answer is queued for a message, as the user who stops the conversion knows why it ended;
    // the cancel and the missing file are the only traces.
    Import(Tender(TenderFileBuilder::Flat(3), QStringLiteral("REFUS")), target, {}, {}, true);
    EXPECT_EQ(DialogText1, kCanceled);
    EXPECT_FALSE(fs::FileExists(target));
    EXPECT_EQ(OpenCount(), 0);
    fs::Kill(Folder + QStringLiteral("REFUS.ZSB"));

    // 254 siblings, the 16th holding a child: pairs 01 to FE, and "10" is a branch.
    TenderFileBuilder limit;
    limit.Row(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("Lot"));
    for (int n = 1; n <= 254; ++n) {
        limit.Row(QStringLiteral("1"), QString::number(n), QStringLiteral("Poste %1").arg(n), QStringLiteral("u"), 0);
        if (n == 16)
            limit.Row(QStringLiteral("2"), QStringLiteral("16.1"), QStringLiteral("Détail"), QStringLiteral("u"), 3);
    }
    const QString accepted = Folder + QStringLiteral("LIMITE.DEV");
    Import(Tender(limit, QStringLiteral("LIMITE")), accepted);
    ASSERT_TRUE(fs::FileExists(accepted)) << ScriptLog();
    const std::vector<TaskRow> tasks = Tasks(accepted);
    // The quotation itself, 254 tasks and the one child make 256 rows. The last index ends its
    // second pair with FE, which is 254.
    ASSERT_EQ(tasks.size(), 256u);
    EXPECT_EQ(tasks.back().index, QStringLiteral("01FE000000000000"));
    const auto sixteenth = std::find_if(tasks.begin(), tasks.end(),
                                        [](const TaskRow& t) { return t.index == QStringLiteral("0110000000000000"); });
    ASSERT_NE(sixteenth, tasks.end());
    // The child makes the 16th task a branch. Taking "0110" for a shorter index would have lost
    // that relation and left it a minute.
    EXPECT_FALSE(sixteenth->minute);
    // The bill gave this task a quantity of 0; as a branch that is not an option it is stored with
    // 1.
    EXPECT_EQ(sixteenth->quantity, 1);
    // The rows are sorted by index, so the row after a branch is its first child.
    EXPECT_TRUE(std::next(sixteenth)->minute);
}

// A quotation of the chosen name held open is not replaced: another name is asked.
TEST_F(PennatTest, ATargetInUseIsRefusedAndAnotherNameAsked) {
    const QString tender = Tender(TenderFileBuilder::Flat(2));
    const QString held = Folder + QStringLiteral("TENU.DEV");
    Tender(TenderFileBuilder::Flat(1), QStringLiteral("TENU"));
    // What the file holds does not matter, as it is never opened as a quotation; it has to exist,
    // and its bytes must be the same at the end.
    fs::FileCopy(Folder + QStringLiteral("TENU.ZXS"), held);
    const QByteArray before = Bytes(held);
    // The lock lasts as long as this variable, which means to the end of the test. It must be
    // taken before the import starts, so that the target is already in use when it is chosen.
    const fs::FileLock lock = fs::FileLock::Acquire(held, fs::Access::ReadWrite, fs::Share::LockReadWrite);
    const QString other = Folder + QStringLiteral("AUTRE.DEV");
    TestScript::AnswerPaths({tender});
    TestScript::AnswerFormAs<EvolState>([&](EvolState& w) {
        TestScript::AnswerFormAs<DisplayPennat>([](DisplayPennat& d) {
            d.Timer1_Timer();
            d.Command[5]->click();
        });
        // The answers follow the dialogue: the held name, Yes to replace it, OK to the refusal,
        // then the second name with its own confirmation. The second name has to be queued in
        // advance, because the conversion asks again without returning.
        TestScript::AnswerPaths({held});
        TestScript::Answer(ui::vbYes);
        TestScript::Answer(ui::vbOK);
        TestScript::AnswerPaths({other});
        TestScript::Answer(ui::vbYes);
        w.Timer1_Timer();
    });
    ForMainOnly::ImportPennatFile();
    EXPECT_NE(TestScript::FindMessage(QStringLiteral("Le fichier que vous souhaitez créer existe\rdéjà et est "
                                                     "actuellement employé par ailleurs !\rDonnez un autre nom au "
                                                     "nouveau fichier.")),
              nullptr)
        << ScriptLog();
    // The refusal must come before the first byte is written, so the held file is still identical
    // while the conversion has gone on to the other name.
    EXPECT_EQ(Bytes(held), before);
    EXPECT_TRUE(fs::FileExists(other));
}

// The order form: the missing form told once, the entries typed found again at the next opening
// after the print, kept in the user's copy while the shipped form stays as it came.
TEST_F(PennatTest, TheOrderFormKeepsTheUsersEntriesInHisOwnCopy) {
    const QString shipped = PennatOrder::ShippedFormPath();
    // Both copies are removed so that the first opening finds no form at all. A user copy left by
    // an earlier run could hide the missing form or bring its old entries into the second part.
    if (fs::FileExists(shipped))
        fs::Kill(shipped);
    if (fs::FileExists(PennatOrder::UserFormPath()))
        fs::Kill(PennatOrder::UserFormPath());
    TestScript::Answer(ui::vbOK);
    {
        PennatOrder w;
        w.Timer1_Timer();
        // Without a form there is nothing to fill in, so the window ends itself as rejected
        // instead of staying open empty.
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le fichier ") + shipped + QStringLiteral(" est introuvable !")});

    PennatOrder::LayOutForm(ProgramFolder);
    // Taken once the form has been laid out and before the window opens it, as the reference for
    // showing that the entries go elsewhere.
    const QByteArray before = Bytes(shipped);
    TestScript::ClearLog();
    {
        PennatOrder w;
        w.Timer1_Timer();
        sheet::Workbook& book = w.F1Book1->Book();
        // The cursor is placed on the first entry, row 15 and column 2. The sheet is protected,
        // yet this cell accepts typing, which the next lines rely on.
        EXPECT_EQ(book.Row(), 15);
        EXPECT_EQ(book.Col(), 2);
        EXPECT_TRUE(book.Protection().Protected());
        book.SetEntryRC(15, 2, QStringLiteral("Entreprise Martin"), true);
        EXPECT_EQ(book.TextRC(15, 2), QStringLiteral("Entreprise Martin"));
        ui::Printer& printer = ui::ThePrinter();
        // The output goes to a PDF file, so the test needs no real printer. The file must be named
        // before the command is pressed, since printing happens during the click.
        printer.Select(ui::Printer::PdfPrinterName);
        const QString pdf = fs::ToNative(TempFolder) + QStringLiteral("/commande.pdf");
        printer.SetOutputFile(pdf);
        ui::PrinterChoice choice;
        choice.printerName = QStringLiteral("PDF");
        // The printer dialog expects a structured answer rather than a button, so the choice is
        // queued as a value.
        TestScript::AnswerValue(choice.ToVariant());
        w.Command1->click();
        EXPECT_TRUE(QFile::exists(pdf)) << ScriptLog();
        EXPECT_EQ(book.Print().Page().scale, 200);
    }
    EXPECT_TRUE(TestScript::Messages().empty()) << ScriptLog();
    // The print saved the entries, but into the user's own copy; the shipped form must not have
    // changed by a single byte.
    EXPECT_EQ(Bytes(shipped), before);
    // A new window, created after the first has been destroyed, can have the entry only from the
    // file, not from memory.
    PennatOrder again;
    again.Timer1_Timer();
    EXPECT_EQ(again.F1Book1->Book().TextRC(15, 2), QStringLiteral("Entreprise Martin"));
}

// Long labels of build-up lines are cut at their last blank before 250 characters.
TEST(PennatLabels, LongLabelsAreCutAtTheirBlank) {
    const QString first = QString(199, QLatin1Char('a'));
    const QString rest = QString(100, QLatin1Char('b'));
    // The label has 300 characters and its last blank before the limit is at position 199. The cut
    // falls there and the blank itself is dropped, so the parts have 199 and 100 characters.
    EXPECT_EQ(PennatConversion::SplitLabel(first + QLatin1Char(' ') + rest), (QStringList{first, rest}));
    const QString solid = QString(260, QLatin1Char('c'));
    // Without a blank the cut is made at the limit itself, through the word: 260 characters give
    // 250 and 10, and none is lost.
    EXPECT_EQ(PennatConversion::SplitLabel(solid), (QStringList{QString(250, QLatin1Char('c')), QString(10, QLatin1Char('c'))}));
    EXPECT_EQ(PennatConversion::SplitLabel(QStringLiteral("court")), QStringList{QStringLiteral("court")});
}

} // namespace
