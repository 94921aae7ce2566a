// The report runner on a real data file: the default opener reads the SQLite database read-only.
#include "platform/basic/Error.h"
#include "platform/basic/Regional.h"
#include "platform/fs/Path.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/print/ReportRunner.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The filter looks at the second character of FreeField, counted from 1: a row with "xP" is
// printed and one with "xN" is dropped. Note is set between brackets so that an empty value can
// still be seen in the PDF text.
const char* const kMinutes = R"R(ZXREPORT 1
TITLE "Minutes"
PAGE Paper=9 Margins=1000,1000,1000,1000
QUERY Main
  SELECT Task, Line, FreeField, Amount, Note FROM Minute ORDER BY Task, Line
END
QUERY Options
  SELECT Value FROM Options
END
FILTER Field=FreeField Position=2 Equals=P
BAND ReportHeader Height=500
TEXT X=0 Y=0 W=9000 H=400 Value="{MYFILE} - {Options.Value}"
BAND Detail Height=250
TEXT X=0 W=3000 Value="{Task} ligne {Line}"
TEXT X=3000 W=2000 Align=Right Format="0.00" Value="{Amount}"
TEXT X=5500 W=3500 Value="[{Note}]"
BAND ReportFooter Height=300
TEXT X=0 W=2000 Value="Total"
TEXT X=3000 W=2000 Align=Right Format="0.00" Value="{SUM(Amount)}"
)R";

// Writes a report definition and a small SQLite file into the folder that C:\ZX6 stands for, then
// prepares a runner that prints to a PDF. The runner holds a pointer to the printer; declared
// after it, it is destroyed first.
class SqliteReport : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::RootNativePath() + QStringLiteral("/drive_c/ZX6");
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteReport(QStringLiteral("MINUTES.ZXR"), kMinutes);
        // The folder is not part of the temporary directory, so a data file may remain from the
        // test before. CREATE TABLE would fail on it.
        QFile::remove(folder + QStringLiteral("/DEVIS.DEV"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder + QStringLiteral("/DEVIS.DEV")).toUtf8().constData(), &db), SQLITE_OK);
        // The rows go in out of order, so only the query's ORDER BY can put T01 before T02. One
        // Note is NULL, and the row of 100 fails the filter: the total must be 12.5 + 7.25 =
        // 19.75, not 119.75.
        const char* sql =
            "CREATE TABLE Minute (Task TEXT, Line INTEGER, FreeField TEXT, Amount DOUBLE, Note TEXT);"
            "INSERT INTO Minute VALUES ('T02', 1, 'xP', 7.25, NULL);"
            "INSERT INTO Minute VALUES ('T01', 2, 'xN', 100, 'non imprimée');"
            "INSERT INTO Minute VALUES ('T01', 1, 'xP', 12.5, 'Béton armé');"
            "CREATE TABLE Options (Value TEXT);"
            "INSERT INTO Options VALUES ('Option lue');";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        runner.ReportFileName = QStringLiteral("C:\\ZX6\\MINUTES.ZXR");
        // The name is in lower case while the file on disk is in capitals, so opening it also
        // relies on the path lookup ignoring case.
        runner.SetDataFiles(0, QStringLiteral("C:\\ZX6\\devis.dev"));
        runner.SetFormulas(0, QStringLiteral("MYFILE=\"Devis A\""));
        runner.Destination = ui::ReportRunner::ToPrinter;
        printer.Select(ui::Printer::PdfPrinterName);
        printer.SetOutputFile(QDir(dir.path()).filePath(QStringLiteral("minutes.pdf")));
        runner.SetPrinter(&printer);
    }

    void WriteReport(const QString& name, const QByteArray& text) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Counts the rows over a read-only connection of its own, apart from the runner. If opening or
    // preparing fails, stepping does not yield a row and the result is -1, which no expected count
    // can equal.
    int MinuteRows() {
        sqlite3* db = nullptr;
        sqlite3_open_v2((folder + QStringLiteral("/DEVIS.DEV")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM Minute", -1, &stmt, nullptr);
        const int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return n;
    }

    QTemporaryDir dir;
    QString folder;
    ui::Printer printer;
    ui::ReportRunner runner;
};

TEST_F(SqliteReport, PrintsTheRowsOfTheDataFile) {
    // French settings apply until the end of the test and give the decimal comma: 12.5 in the
    // format 0.00 prints as "12,50".
    basic::ScopedRegional french(basic::RegionalSettings::French());
    runner.Run();
    EXPECT_TRUE(runner.LastErrorString().isEmpty()) << runner.LastErrorString().toStdString();
    ASSERT_EQ(runner.PageCount(), 1);
    const QString text = printtest::PdfText(printer.OutputFile());
    // Whole numbers stay whole, decimals take the format, a NULL prints as nothing, and the rows
    // come in the query's order, the filter keeping the printed lines only.
    for (const char* expected : {"Devis A - Option lue", "T01 ligne 1", "12,50", "[Béton armé]",
                                 "T02 ligne 1", "7,25", "[]", "19,75"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The filtered row is the only one with line number 2.
    EXPECT_FALSE(text.contains(QStringLiteral("ligne 2")));
    EXPECT_LT(text.indexOf(QStringLiteral("T01 ligne 1")), text.indexOf(QStringLiteral("T02 ligne 1")));
}

TEST_F(SqliteReport, FailuresOfTheDataFileAndOfItsQueriesAreTold) {
    QFile notADatabase(folder + QStringLiteral("/TEXTE.DEV"));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    // SQLite checks the header of a file only when it first reads from it, so opening alone would
    // not reveal that this is no database. The failure still has to count as one of the data file,
    // not of the query.
    notADatabase.write(QByteArray(4096, 'x'));
    notADatabase.close();
    // The query is a DELETE on a table that exists, so it can fail only because the data may not
    // be changed. The count at the end of the test confirms that no row went.
    WriteReport(QStringLiteral("EFFACE.ZXR"), "ZXREPORT 1\nQUERY Main\n  DELETE FROM Minute\nEND\n"
                                              "BAND Detail Height=250\nTEXT X=0 W=3000 Value=\"{Task}\"\n");
    WriteReport(QStringLiteral("ABSENTE.ZXR"), "ZXREPORT 1\nQUERY Main\n  SELECT Task FROM Absente\nEND\n"
                                               "BAND Detail Height=250\nTEXT X=0 W=3000 Value=\"{Task}\"\n");
    // The first two cases pair a good report with a missing or foreign data file; the last two
    // pair a good data file with a query that cannot run.
    struct Case {
        const char* report;
        const char* data;
        int error;
    } cases[] = {
        {"MINUTES.ZXR", "C:\\ZX6\\ABSENT.DEV", ui::ReportRunner::ErrorDataFile},
        {"MINUTES.ZXR", "C:\\ZX6\\TEXTE.DEV", ui::ReportRunner::ErrorDataFile},
        {"EFFACE.ZXR", "C:\\ZX6\\DEVIS.DEV", ui::ReportRunner::ErrorQuery},
        {"ABSENTE.ZXR", "C:\\ZX6\\DEVIS.DEV", ui::ReportRunner::ErrorQuery},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.data);
        // One runner serves all the cases, so an error must not keep the next run from starting.
        // Formulas and printer stay as SetUp left them.
        runner.ReportFileName = QStringLiteral("C:\\ZX6\\") + QString::fromLatin1(c.report);
        runner.SetDataFiles(0, QString::fromLatin1(c.data));
        try {
            runner.Run();
            ADD_FAILURE() << "no error";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), c.error);
            EXPECT_EQ(runner.LastErrorString(), e.Description());
        }
    }
    // The report that tried to delete left every row where it was.
    EXPECT_EQ(MinuteRows(), 3);
    // Data is read before printing starts, so none of these failures leaves a document open.
    EXPECT_FALSE(printer.DocumentOpen());
}

} // namespace
