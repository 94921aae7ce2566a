// Snapshots of the report kept in the quotation, through the real report window on a real
// hand-over: the snapshot dialog in its two modes, the table read back with raw SQLite from the
// working copy, and a stored report shown again after the live one changed.
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/engine/ReportSnapshots.h"
#include "reportgen/window/Photo.h"
#include "reportgen/window/ReportGen.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <sqlite3.h>

namespace {

// One record of PhotoTable as raw SQL returns it. The two byte counts come from SQL length(), so
// an empty or NULL blob reads as 0. The date is a serial day number, with the time of day in its
// fraction.
struct StoredRow {
    QString name;
    QString comment;
    double date = 0;
    qint64 imageBytes = 0;
    qint64 bookBytes = 0;
};

// Drives the Photo dialog through the toolbar: ID_Photo opens it to store a snapshot, ID_Album to
// load one. The dialog runs inside UserClick, so its answer must be queued before the click; the
// queued lambda then acts on the open form. Results are checked from two sides: the window state
// through g_, and the table through a separate SQLite connection, so that a store is not judged by
// the code that wrote it.
class SnapshotTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(path_, {2, 4, 30});
        // A fatal failure inside StartOnQuotation returns from that function alone. Without this
        // check the next line could go through a g_ that was never set.
        if (HasFatalFailure())
            return;
        // Taken once, from the window open now. A test that deletes this window and starts another
        // must not go on using bars_.
        bars_ = g_->SSActiveToolBars1;
        // Prices as valid: the snapshot's own price check is the window's, tested with it.
        PassedGlobalPVIsWrong = false;
    }

    // The exchange strings the dialog answered in are left empty for the tests after.
    void TearDown() override {
        DialogText1.clear();
        DialogText2.clear();
        DialogText7.clear();
        DialogText9.clear();
        ReportWindowFixture::TearDown();
    }
    // The dialog as the user finds it once its list is filled.
    void Opened(Photo& p) {
        // Moving the test clock 150 ms lets Timer1 fire, and the timer must then be off. The
        // ASSERT leaves this helper only; the calling lambda carries on.
        clock_.Advance(150);
        ASSERT_FALSE(p.Timer1->Enabled());
    }
    // The identifier typed over the selected text, the comment typed in its box, then "&Enregistrer".
    void AnswerStore(const QString& name, const QString& comment = QString()) {
        // The strings are captured by value because the lambda runs later, during UserClick, when
        // this function has already returned.
        ui::TestScript::AnswerFormAs<Photo>([this, name, comment](Photo& p) {
            Opened(p);
            EXPECT_EQ(QApplication::focusWidget(), p.Text2);
            // The dialog opens with its default identifier selected. Typing an empty string would
            // send no key and leave that default in place, so an empty name is entered by pressing
            // Delete.
            if (name.isEmpty())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            else
                QTest::keyClicks(QApplication::focusWidget(), name);
            if (!comment.isEmpty()) {
                p.Text1->setFocus();
                QTest::keyClicks(QApplication::focusWidget(), comment);
            }
            // An accepted store closes the dialog. After a refusal it is still visible, and
            // Command3 must then close it, or UserClick would not get back to the test.
            p.Command2->click();
            if (p.isVisible())
                p.Command3->click();
        });
    }
    // Proves only that the tool could be clicked, not that a record was written; callers check the
    // rows or the messages themselves.
    void Store(const QString& name, const QString& comment = QString()) {
        AnswerStore(name, comment);
        ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Photo")));
    }
    // The load dialog, the line of that row selected, then "&Charger".
    void Load(int line, bool failureTold = false) {
        ui::TestScript::AnswerFormAs<Photo>([this, line, failureTold](Photo& p) {
            Opened(p);
            EXPECT_EQ(p.Command2->text(), QStringLiteral("&Charger"));
            EXPECT_FALSE(p.Text2->isEnabled());
            // The line is counted from 0, and the list is expected to run from the oldest snapshot
            // to the newest, the same order as RawRows.
            p.ListView1->setCurrentItem(p.ListView1->topLevelItem(line));
            // Queued just before the click that raises the message. Pass failureTold only when a
            // message is expected, or the answer is left unused.
            if (failureTold)
                ui::TestScript::Answer(ui::vbOK);
            p.Command2->click();
        });
        ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Album")));
    }

    // Asks the current g_ each time, so it still gives the right file after the report window has
    // been replaced.
    QString WorkingCopy() const { return g_->QuotationDatabase->Name(); }
    // The table as SQLite itself reads it from the working copy.
    std::vector<StoredRow> RawRows(QString* failure = nullptr) const {
        std::vector<StoredRow> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(WorkingCopy().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT ThePhotoName, ThePhotoComment, ThePhotoDate, length(SpreadsheetImage), "
                               "length(SpreadsheetBook2) FROM PhotoTable ORDER BY ThePhotoDate",
                               -1, &st, nullptr) != SQLITE_OK) {
            // The error text belongs to the connection, so it is copied before the close below.
            if (failure)
                *failure = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            return rows;
        }
        // SQLite may reuse the column text at the next step, so fromUtf8 copies it into the row
        // first.
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back(StoredRow{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                     sqlite3_column_double(st, 2), sqlite3_column_int64(st, 3),
                                     sqlite3_column_int64(st, 4)});
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
    // Looks for the date column in the index's own SQL text. An index SQLite makes by itself has
    // NULL there, which becomes an empty string and does not match.
    bool RawIndexExists() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(WorkingCopy().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='PhotoTable'", -1, &st,
                           nullptr);
        bool found = false;
        while (sqlite3_step(st) == SQLITE_ROW)
            found = found || QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                 .contains(QStringLiteral("ThePhotoDate"));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return found;
    }
    bool ToolEnabled(const QString& id) { return bars_->Tools(id).Enabled(); }
    // Flattens columns 1 to 12 of the first sheet, row by row, so two sheets can be compared with
    // ==. Row 3, column 2 lands at index 2 * 12 + 1 = 25. An added row changes the length;
    // formatting and protection are not seen.
    static QStringList Cells(const sheet::Workbook& book) {
        QStringList cells;
        for (int r = 1; r <= book.LastDataRow(1); ++r)
            for (int c = 1; c <= 12; ++c)
                cells << book.TextSRC(1, r, c);
        return cells;
    }

    const QString path_ = Folder + QStringLiteral("Photos.DEV");
    ui::ToolBarsControl* bars_ = nullptr;
};

TEST_F(SnapshotTest, TheFirstStoreCreatesTheTableAndItsIndexAndKeepsBothWorkbooks) {
    QString failure;
    EXPECT_TRUE(RawRows(&failure).empty());
    EXPECT_FALSE(failure.isEmpty()) << "no table before the first store";

    Store(QStringLiteral("  Envoi client  "), QStringLiteral("Premiere version"));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << ui::TestScript::DescribeLog().join(u'\n').toStdString();
    // Nothing may be left in the queue: an unused answer would mean that an expected dialog or
    // message did not come.
    EXPECT_TRUE(ui::TestScript::Unused().isEmpty());
    const std::vector<StoredRow> rows = RawRows();
    ASSERT_EQ(rows.size(), 1u);
    // The identifier was typed with two spaces on either side and is stored trimmed.
    EXPECT_EQ(rows[0].name, QStringLiteral("Envoi client"));
    EXPECT_EQ(rows[0].comment, QStringLiteral("Premiere version"));
    EXPECT_DOUBLE_EQ(rows[0].date, basic::DateSerialFromDateTime(clock_.Now()));
    EXPECT_GT(rows[0].imageBytes, 0);
    EXPECT_GT(rows[0].bookBytes, 0);
    EXPECT_TRUE(RawIndexExists());
    EXPECT_TRUE(DialogText9.isEmpty());

    // The next store in the same second keeps a distinct date, one second on.
    Store(QStringLiteral("Envoi client"));
    const std::vector<StoredRow> two = RawRows();
    ASSERT_EQ(two.size(), 2u);
    // Dates are in days, so the difference is multiplied by 86400 to get seconds. One second is
    // about 0.0000116 day, which a double cannot hold exactly, hence the tolerance. The repeated
    // name also shows that identifiers need not be unique.
    EXPECT_NEAR((two[1].date - two[0].date) * 86400.0, 1.0, 1e-3);
}

TEST_F(SnapshotTest, TheDefaultNameAndABlankIdentifierAreRefusedAndNothingIsStored) {
    struct Case {
        QString typed;
        QString message;
    };
    const QString badName = QStringLiteral("Un identifiant ne peut avoir pour nom : Nouvelle image !");
    const QString missing = QStringLiteral("L'identifiant n'a pas été spécifié !");
    // The default name is refused whatever its case or outer spaces. An erased field and one
    // holding three spaces both count as missing.
    const std::vector<Case> cases{{QStringLiteral("  nouvelle IMAGE "), badName},
                                  {QString(), missing},
                                  {QStringLiteral("   "), missing}};
    for (const Case& c : cases) {
        ui::TestScript::ClearLog();
        AnswerStore(c.typed);
        // Answers the refusal message, which comes up while the queued lambda is clicking
        // Command2.
        ui::TestScript::Answer(ui::vbOK);
        ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Photo")));
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{c.message}) << c.typed.toStdString();
    }
    // The default text left as it is is refused too.
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerFormAs<Photo>([this](Photo& p) {
        Opened(p);
        EXPECT_EQ(p.Text2->text(), QStringLiteral("Nouvelle image"));
        EXPECT_EQ(p.Text2->selectedText(), QStringLiteral("Nouvelle image"));
        EXPECT_FALSE(p.Command1->isEnabled());
        p.Command2->click();
        // A refusal leaves the dialog open for another try, so the test has to close it with
        // Command3.
        EXPECT_TRUE(p.isVisible());
        p.Command3->click();
    });
    ui::TestScript::Answer(ui::vbOK);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Photo")));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{badName});
    EXPECT_TRUE(RawRows().empty());
}

TEST_F(SnapshotTest, TwentySnapshotsAreTheLimitAndADeleteMakesRoom) {
    // Goes straight to the engine, where an empty string means success. The clock is not moved, so
    // the order of the list rests on each store getting a later date than the one before.
    for (int i = 1; i <= ReportSnapshots::kMaxSnapshots; ++i)
        ASSERT_EQ(g_->Engine().Snapshots().Store(QStringLiteral("Image %1").arg(i), QString()), QString());
    ui::TestScript::ClearLog();
    AnswerStore(QStringLiteral("Une de trop"));
    ui::TestScript::Answer(ui::vbOK);
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Photo")));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Il y a déjà 20 image stockées dans le fichier devis.\r\n\r\nFaites de la "
                                         "place en détruisant des images SVP.")});
    EXPECT_EQ(RawRows().size(), 20u);

    // The delete asks first, names the line, and removes that record only.
    ui::TestScript::ClearLog();
    QString dateOfThird;
    ui::TestScript::AnswerFormAs<Photo>([&](Photo& p) {
        Opened(p);
        p.ListView1->setFocus();
        // Index 2 is the third line, Image 3. Selecting it is what enables the delete button.
        p.ListView1->setCurrentItem(p.ListView1->topLevelItem(2));
        // Read before the delete, since the item goes away with its record and the expected
        // question needs this text.
        dateOfThird = p.ListView1->topLevelItem(2)->text(1);
        EXPECT_TRUE(p.Command1->isEnabled());
        ui::TestScript::Answer(ui::vbYes);
        p.Command1->click();
        EXPECT_EQ(p.ListView1->topLevelItemCount(), 19);
        // Focus was moved to the list, so the identifier box must get it back with its text
        // selected, or the new name would not replace what is there.
        p.Text2->setFocus();
        p.Text2->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Place faite"));
        p.Command2->click();
    });
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Photo")));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Etes vous sûr de vouloir détruire l'image : Image 3 du ") + dateOfThird +
                          QStringLiteral(" ?")});
    const std::vector<StoredRow> rows = RawRows();
    ASSERT_EQ(rows.size(), 20u);
    QStringList names;
    for (const StoredRow& r : rows)
        names << r.name;
    EXPECT_FALSE(names.contains(QStringLiteral("Image 3")));
    // The rows are sorted by date. The twenty stores may have pushed dates up to 19 seconds ahead
    // while the test moved the clock only 300 ms, so a new snapshot must be dated after the latest
    // stored one, not merely at the present time.
    EXPECT_EQ(names.last(), QStringLiteral("Place faite"));
}

TEST_F(SnapshotTest, ASnapshotLoadedShowsTheStoredSheetReadOnlyUntilTheNextBuild) {
    const QStringList first = Cells(*g_->Book[1]);
    Store(QStringLiteral("Meme nom"), QStringLiteral("avant"));
    // The live report changes after the first store; the second keeps the changed sheet.
    g_->Book[1]->Protection().SetProtected(false, 1);
    g_->Book[1]->SetTextSRC(1, 3, 2, QStringLiteral("Changé après la première image"));
    const QStringList second = Cells(*g_->Book[1]);
    clock_.Advance(2000);
    Store(QStringLiteral("Meme nom"), QStringLiteral("apres"));
    ASSERT_EQ(RawRows().size(), 2u);
    // Without a difference between the two sheets, the comparison for each line below would prove
    // nothing.
    ASSERT_NE(first, second);

    // Each line loads its own record, even under the same identifier.
    for (int line : {0, 1}) {
        ui::TestScript::ClearLog();
        QString dateText;
        Load(line);
        EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty())
            << ui::TestScript::DescribeLog().join(u'\n').toStdString();
        EXPECT_EQ(Cells(*g_->Book[1]), line == 0 ? first : second);
        EXPECT_TRUE(g_->WeReGettingAnOldOne);
        // Protection was switched off before the second store, yet the sheet must be protected
        // after either load.
        EXPECT_TRUE(g_->Book[1]->Protection().Protected(1));
        EXPECT_EQ(g_->LastLineMade, 10000000);
        // The title shows the identifier in capitals. Only its beginning is compared, because what
        // follows the dash depends on the record.
        EXPECT_TRUE(g_->windowTitle().startsWith(QStringLiteral("Impression - Générateur d'états [MEME NOM - ")))
            << g_->windowTitle().toStdString();
        for (const char* id : {"ID_Photo", "ID_Type", "ID_PVPR", "ID_FirstPage", "ID_InsertPageBreak", "ID_Reinit"})
            EXPECT_FALSE(ToolEnabled(QString::fromLatin1(id))) << id;
        EXPECT_TRUE(ToolEnabled(QStringLiteral("ID_ApplyCurrentValues")));
        EXPECT_EQ(g_->ID_PVPR->currentIndex(), 2);
    }
}

TEST_F(SnapshotTest, LoadModeWithoutSnapshotsOrWithoutTheirDataSaysSoAndShowsNothing) {
    const QStringList live = Cells(*g_->Book[1]);
    ui::TestScript::AnswerFormAs<Photo>([this](Photo& p) {
        // With no snapshot the message comes from the timer, during Advance, so its answer must be
        // queued first. The dialog then closes by itself, which is why Opened and Load are not
        // used here.
        ui::TestScript::Answer(ui::vbOK);
        clock_.Advance(150);
        EXPECT_FALSE(p.isVisible());
    });
    ASSERT_TRUE(bars_->UserClick(QStringLiteral("ID_Album")));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Aucune image n'est enregistrée dans ce devis !")});

    // A record whose workbooks are missing.
    ASSERT_EQ(g_->Engine().Snapshots().Store(QStringLiteral("Vide"), QString()), QString());
    // An empty blob keeps the record in the list but leaves nothing to load.
    g_->QuotationDatabase->Execute(QStringLiteral("UPDATE PhotoTable SET SpreadsheetImage = X''"));
    ui::TestScript::ClearLog();
    Load(0, true);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Pas de donnée image !")});
    EXPECT_FALSE(g_->WeReGettingAnOldOne);
    EXPECT_EQ(Cells(*g_->Book[1]), live);

    // Damaged bytes: the engine's text, nothing replaced.
    g_->QuotationDatabase->Execute(QStringLiteral("UPDATE PhotoTable SET SpreadsheetImage = X'00112233'"));
    // These four bytes get past the check for empty data and fail when read as a workbook. The
    // message starts with the same sentence, then goes on after a line break.
    ui::TestScript::ClearLog();
    Load(0, true);
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(ui::TestScript::MessageTexts().size(), 1);
    EXPECT_TRUE(ui::TestScript::MessageTexts()[0].startsWith(QStringLiteral("Pas de donnée image !\r\n")));
    EXPECT_FALSE(g_->WeReGettingAnOldOne);
    EXPECT_EQ(Cells(*g_->Book[1]), live);
}

} // namespace

namespace {

TEST_F(SnapshotTest, SnapshotsStayInTheQuotationSavedAndReopenedAndLeaveItsDataAlone) {
    // Counted before the store, to show that neither it nor the save and reopening changes the
    // rows of Minute.
    const int minuteRows = Rows(fs::ToWindows(WorkingCopy()), QStringLiteral("Minute"));
    Store(QStringLiteral("Envoi"), QStringLiteral("Garder"));
    EXPECT_EQ(Rows(fs::ToWindows(WorkingCopy()), QStringLiteral("Minute")), minuteRows);
    // The generator ends; the quotation window saves and closes, and the quotation opens again.
    delete g_.data();
    Poste* w = Current();
    ASSERT_NE(w, nullptr);
    // Marks the quotation as changed, so that there is something to save once the report window is
    // gone.
    w->SetNeedToSave();
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    CloseWindow(w);
    // Saving compresses the quotation beside it.
    const QString saved = Folder + QStringLiteral("Photos.DVZ");
    ASSERT_TRUE(fs::FileExists(saved));
    AnswerZipWindow();
    Open(saved);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    // Gives g_ a new window on the reopened quotation. WorkingCopy and RawRows follow it; bars_
    // still points to the old one and is not used from here on.
    StartReportGen();
    EXPECT_EQ(RawRows().size(), 1u);
    EXPECT_EQ(Rows(fs::ToWindows(WorkingCopy()), QStringLiteral("Minute")), minuteRows);
    std::vector<ReportSnapshots::Line> lines;
    // Reads through the engine as well as raw SQL, so the reopened table is shown to be usable by
    // the program itself.
    ASSERT_TRUE(g_->Engine().Snapshots().List(lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, QStringLiteral("Envoi"));
    EXPECT_EQ(lines[0].comment, QStringLiteral("Garder"));
}

} // namespace
