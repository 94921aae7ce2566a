/*
 * Checks how the bill and the environment sheet of a quotation are saved into its file and loaded
 * again. Both lie in EnvironTable, the environment in the first row and the bill in the second,
 * which a new file does not have yet. A save takes the bill from the window's workbook and the
 * environment from a file in the temporary folder, and options mark whether each may be loaded.
 * The tests save, reopen the file as a fresh window would, and load, with message answers queued
 * before the call that asks for them.
 */
#include "QuoteFileFixture.h"

#include "core/Wendrix_System.h"
#include "platform/db/Connection.h"
#include "platform/sheet/WorkbookFile.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_StoredSheets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

using namespace ForMainOnly;

// Thrown in place of ending the process, so a test can tell that the end of the program was asked
// for.
struct ProgramEnded {
    int code;
};

const QString kDamaged = QStringLiteral(
    "La feuille de bordereau stockée dans le fichier est endommagée. Zexora va la reconstruire.");

class StoredSheetsTest : public QuoteFileTest {
protected:
    // TempFolder is global; its former value is put back after the test, even when the test
    // changed it again.
    QString savedTemp;

    void SetUp() override {
        savedTemp = TempFolder;
        // The scratch copies of the sheets go into the test's own folder and disappear with it.
        TempFolder = fs::ToWindows(dir.path(), true);
        OpenInSlot(CreateQuotation());
        Wendrix::SetEndProgramHandler([](int code) { throw ProgramEnded{code}; });
    }
    void TearDown() override {
        // Replaces the throwing handler with an empty one, as it would otherwise stay in force
        // after this fixture.
        Wendrix::SetEndProgramHandler({});
        TempFolder = savedTemp;
        QuoteFileTest::TearDown();
    }

    // Puts a text on each of two sheets and leaves the first active, so a round trip can check the
    // contents, the number of sheets and the active one.
    void FillBill(sheet::Workbook& book) {
        book.SetNumSheets(2);
        book.SetSheet(1);
        book.SetTextRC(3, 2, QStringLiteral("Terrassement"));
        book.SetSheet(2);
        book.SetTextRC(1, 1, QStringLiteral("Options"));
        book.SetSheet(1);
    }
    // One row in a new file, two once a bill has been stored.
    int EnvironRows() { return window.minute->OpenRecordset("EnvironTable")->RecordCount(); }
    // Reads the second row, so a bill must have been stored before.
    QByteArray BillBlob() {
        auto rs = window.minute->OpenRecordset("EnvironTable");
        rs->MoveFirst();
        rs->MoveNext();
        return rs->Fields("DataString").Value().toByteArray();
    }
    // Adds the bill's row by hand, which lets a test store bytes that no save would produce. It
    // fits a new quotation only, where the added row comes second.
    void StoreBillBlob(const QByteArray& bytes) {
        auto rs = window.minute->OpenRecordset("EnvironTable");
        rs->AddNew();
        rs->Fields("DataString") = bytes;
        rs->Fields("CurrentSheet") = 0;
        rs->Update();
    }
    // Opens the quotation again as a fresh window would hold it.
    void Reload() {
        // Empties the workbook in memory, so whatever it shows after a load has come from the
        // file.
        window.bill.ClearWorkbook();
        window.minute =
            db::DBEngine().DefaultWorkspace()->OpenDatabase(ForMainOnly::Slot(0).QuotationFilePaths);
    }
};

TEST_F(StoredSheetsTest, NewQuotationRebuildsTheBillSilently) {
    // Starts at the opposite of the expected answer, so the test fails if the load leaves it
    // untouched.
    bool mustRebuild = false;
    LoadBordereauSheet(mustRebuild);
    EXPECT_TRUE(mustRebuild);
    EXPECT_TRUE(testsupport::NoMessageShown());
    // The connection the window keeps reads as it did before the look for a bill mapped its file.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(window.minute->Conn()->Handle(), "PRAGMA mmap_size", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st, 0), 0);
    // SQLite does not fully close a connection while one of its statements is open, and TearDown
    // closes this one.
    sqlite3_finalize(st);
}

TEST_F(StoredSheetsTest, BillSheetRoundTripsAndTheFirstSaveAddsItsRow) {
    FillBill(window.bill);
    SaveEnvironmentSheets();
    EXPECT_EQ(EnvironRows(), 2);
    EXPECT_TRUE(sheet::WorkbookFile::Recognise(BillBlob()));
    EXPECT_EQ(GetQuotationOption("Dont_Load_Bord"), 0.0);
    // The second save must find the row the first one added and replace its contents.
    SaveEnvironmentSheets();
    EXPECT_EQ(EnvironRows(), 2);

    Reload();
    bool mustRebuild = true;
    LoadBordereauSheet(mustRebuild);
    EXPECT_FALSE(mustRebuild);
    EXPECT_EQ(window.bill.NumSheets(), 2);
    EXPECT_EQ(window.bill.TextSRC(1, 3, 2), QStringLiteral("Terrassement"));
    EXPECT_EQ(window.bill.TextSRC(2, 1, 1), QStringLiteral("Options"));
    EXPECT_EQ(window.bill.Sheet(), 1);
    // A successful load calls each of these window methods exactly once.
    EXPECT_EQ(window.setSICalls, 1);
    EXPECT_EQ(window.shownAfterLoad, 1);
    EXPECT_TRUE(testsupport::NoMessageShown());
    auto rs = window.minute; // the load closed the connection it opened
    EXPECT_FALSE(rs->IsOpen());
}

// A bill of some megabytes replaced by a larger one, a smaller one and a large one again: each time
// the field and the scratch copy hold exactly the workbook, the file stays whole, the new bill
// takes the pages the old one left rather than growing the file, and the connection keeps the
// settings it had for everything else.
TEST_F(StoredSheetsTest, LargeBillsReplacingEachOtherLeaveTheWholeWorkbookAndTheConnectionAsItWas) {
    // These settings belong to a connection, so they are asked of the very one that does the
    // saving.
    sqlite3* raw = window.minute->Conn()->Handle();
    const auto pragma = [&](const char* name) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, (QByteArray("PRAGMA ") + name).constData(), -1, &st, nullptr),
                  SQLITE_OK);
        QByteArray value;
        if (sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return value;
    };
    const QByteArray secureDelete = pragma("secure_delete");
    const QByteArray cacheSize = pragma("cache_size");
    const QString file = fs::ToNative(ForMainOnly::Slot(0).QuotationFilePaths);
    qint64 largest = 0;
    // The second bill is the largest and sets the size of the file; the two after it have to fit
    // into the pages it frees.
    for (const int rows : {20000, 60000, 300, 40000}) {
        SCOPED_TRACE(rows);
        window.bill.ClearWorkbook();
        FillBill(window.bill);
        // Starts below the text FillBill puts in row 3. With 40000 rows the last one is 10 + 40000
        // - 1 = 40009, the row read after the final load.
        for (int r = 10; r < 10 + rows; ++r) {
            window.bill.SetTextRC(r, 2, QStringLiteral("Tâche %1 : maçonnerie de %2 m").arg(r).arg(rows));
            window.bill.SetNumberRC(r, 3, r * 1.25);
        }
        SaveEnvironmentSheets();
        const QByteArray stored = BillBlob();
        EXPECT_TRUE(stored == window.bill.ToBytes());
        // The save also leaves the workbook in a scratch file, which must match the stored field
        // byte for byte.
        QFile scratch(fs::ToNative(BordereauSheetFile()));
        ASSERT_TRUE(scratch.open(QIODevice::ReadOnly));
        EXPECT_TRUE(scratch.readAll() == stored);
        EXPECT_EQ(pragma("integrity_check"), QByteArray("ok"));
        // Ends the pending transaction first, so that the size on disk includes the save.
        window.minute->Conn()->CommitImplicit();
        const qint64 size = QFileInfo(file).size();
        // Passes over the first bill, which has nothing to be compared with, and the one of 60000
        // rows, which may grow the file. The bills of 300 and 40000 rows are held to the size
        // reached before them.
        if (rows <= 40000 && largest > 0) {
            EXPECT_LE(size, largest);
        }
        largest = std::max(largest, size);
        EXPECT_EQ(pragma("secure_delete"), secureDelete);
        EXPECT_EQ(pragma("cache_size"), cacheSize);
        EXPECT_EQ(EnvironRows(), 2);
    }
    Reload();
    bool mustRebuild = true;
    LoadBordereauSheet(mustRebuild);
    EXPECT_FALSE(mustRebuild);
    EXPECT_EQ(window.bill.TextSRC(1, 40009, 2), QStringLiteral("Tâche 40009 : maçonnerie de 40000 m"));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(StoredSheetsTest, AFailedLastSaveGivesItsMessageAndARebuild) {
    FillBill(window.bill);
    SaveEnvironmentSheets();
    // The stored workbook itself is sound; only this mark, 0 after a good save, makes the load
    // refuse it.
    SetQuotationOption("Dont_Load_Bord", -1);
    Reload();
    ui::TestScript::Answer(ui::vbOK);
    bool mustRebuild = false;
    LoadBordereauSheet(mustRebuild);
    EXPECT_TRUE(mustRebuild);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Au dernier enregistrement, le bordereau a été mal enregistré. Il va être "
                             "reconstruit !\r\rLes éventuelles définitions de colonnes spécifiques "
                             "vont être perdues."));
    // The title is a single quotation mark.
    EXPECT_EQ(messages[0].title, std::optional<QString>(QStringLiteral("\"")));
    EXPECT_EQ(messages[0].icon, ui::vbInformation);
    EXPECT_EQ(window.bill.TextSRC(1, 3, 2), QString());
}

TEST_F(StoredSheetsTest, BytesThatAreNoWorkbookGiveOneDamageMessageAndAnEmptyWorkbook) {
    StoreBillBlob(QByteArray("this is not a workbook at all"));
    // Must be gone after the load: a failed read empties the workbook instead of leaving the
    // former bill in it.
    window.bill.SetTextRC(1, 1, QStringLiteral("left over"));
    ui::TestScript::Answer(ui::vbOK);
    bool mustRebuild = false;
    LoadBordereauSheet(mustRebuild);
    EXPECT_TRUE(mustRebuild);
    // Reading failed, and so did making sheet 2 active in the emptied workbook: still one message.
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{kDamaged});
    EXPECT_EQ(window.bill.NumSheets(), 1);
    EXPECT_EQ(window.bill.TextRC(1, 1), QString());
    // The window is told to show the bill even though the load failed.
    EXPECT_EQ(window.shownAfterLoad, 1);
}

// Saves three times, first with the flag clear, then with the flag set but no file, then with
// both, and loads once at the end.
TEST_F(StoredSheetsTest, EnvironmentIsStoredOnlyWhenDueAndComesBackByteForByte) {
    const QString dats = EnvironmentSheetFile(0);
    EXPECT_TRUE(dats.endsWith(QStringLiteral("DATS0000.TMP")));
    sheet::Workbook env;
    env.SetTextRC(2, 2, QStringLiteral("Taux horaire"));
    // The bytes are taken from the written file, since the save stores that file as it is.
    env.Write(dats);
    QFile f(fs::ToNative(dats));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    // Not due: the first row stays as it is.
    window.currentTab = 3;
    // The window is on tab 3 but the flag is clear, so the row must keep its tab 2 and its empty
    // field.
    SaveEnvironmentSheets();
    auto rs = window.minute->OpenRecordset("EnvironTable");
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("DataString").FieldSize(), 0);
    EXPECT_EQ(rs->Fields("CurrentSheet").asInt(), 2);

    // Due, but the file is missing: nothing stored and the flag stays.
    QFile::remove(fs::ToNative(dats));
    window.recordEnviron = true;
    SaveEnvironmentSheets();
    EXPECT_TRUE(window.recordEnviron);
    QFile out(fs::ToNative(dats));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    // With the flag and the file both there, the bytes and tab 3 go into the first row, and the
    // flag is cleared. The bill's row keeps its own CurrentSheet of 0.
    SaveEnvironmentSheets();
    EXPECT_FALSE(window.recordEnviron);
    EXPECT_EQ(GetQuotationOption("Dont_Load_Env"), 0.0);
    rs = window.minute->OpenRecordset("EnvironTable");
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("DataString").Value().toByteArray(), bytes);
    EXPECT_EQ(rs->Fields("CurrentSheet").asInt(), 3);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("CurrentSheet").asInt(), 0);
    rs->Close();

    // With the file deleted and the tab reset, both can only come back from the database.
    QFile::remove(fs::ToNative(dats));
    window.currentTab = 0;
    LoadEnvironmentSheet();
    EXPECT_EQ(window.currentTab, 3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// A bill that cannot be written fails the store, which the save reports; the program goes on, and
// the stored bill and its mark stay those of the last good save.
TEST_F(StoredSheetsTest, ABillThatCannotBeWrittenFailsTheStoreAndTheProgramGoesOn) {
    FillBill(window.bill);
    const double mark = GetQuotationOption("Dont_Load_Bord");
    // A folder that does not exist, so the scratch copy of the bill cannot be written.
    TempFolder = fs::ToWindows(dir.path() + QStringLiteral("/missing"), true);
    bool ended = false;
    int failure = 0;
    // Ending the program and raising an error are caught apart, because only the error is
    // acceptable here.
    try {
        SaveEnvironmentSheets();
    } catch (const ProgramEnded&) {
        ended = true;
    } catch (const basic::Error& e) {
        failure = e.Number();
        EXPECT_EQ(e.Description(), QStringLiteral("Anomalie rencontrée à la sauvegarde de la feuille de bordereau."));
    }
    EXPECT_FALSE(ended);
    EXPECT_EQ(failure, 75);
    EXPECT_TRUE(ui::TestScript::Messages().empty());
    EXPECT_EQ(GetQuotationOption("Dont_Load_Bord"), mark);
    // Only the environment's row is there: the failed store must not leave a row for a bill it did
    // not write.
    EXPECT_EQ(EnvironRows(), 1);
}

} // namespace
