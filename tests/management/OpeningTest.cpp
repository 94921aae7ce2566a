/*
 * Drives the management window from the command that shows it to its closing, and checks what it
 * asks, what it displays and what it leaves in the quotation file and the register. A test builds
 * the register file, sets the default register or folder if it needs one, opens a quotation, and
 * may seed that quotation's own copy with DeclaredCopy. Show then queues the answers and triggers
 * the command, so each answer has to be queued in the order in which the window will ask. The
 * script log, the test clock and direct reads of both databases give the results. The database
 * reads go through CurrentSlot(), so they need the quotation to be still open.
 */
#include "tests/management/ManagementFixture.h"

#include "bases/files/NoBaseFound.h"
#include "management/ManagementForm.h"

namespace {

using testsupport::ManagementFixture;

class OpeningTest : public ManagementFixture {
protected:
    // The path is the register just chosen in the file dialog, so the same text serves for a
    // refused choice and for an accepted one. CRLF2 leaves a blank line between the warning and
    // the question.
    static QString Confirmation(const QString& path) {
        return QStringLiteral(
                   "ATTENTION : vous ne pourrez plus changer la base de gestion après cette opération.") +
               CRLF2 + QStringLiteral("Etes vous sûr de vouloir utiliser la base ") + path +
               QStringLiteral(" pour la gestion de ce devis ?");
    }
    // One text covers both a file that is no database and a database that lacks a table of a
    // register. The window does not tell the user which of the two it met.
    static QString Unreachable(const QString& path) {
        return QStringLiteral("Impossible d'accèder à la base ") + path +
               QStringLiteral(
                   ". Vérifiez qu'il s'agit bien d'une base de gestion Zexora et qu'elle n'est pas "
                   "vérrouillée en écriture par un autre utilisateur.");
    }
};

// A quotation never declared and no default register: the register is chosen in the file dialog
// and confirmed; No shows the dialog again, the confirmed one is the quotation's from then on.
TEST_F(OpeningTest, ANeverDeclaredQuotationAsksForItsRegisterUntilOneIsConfirmed) {
    // Two registers exist so that the refused path and the confirmed one differ and can be told
    // apart in the log.
    testsupport::BuildRegister(Register);
    const QString other = Folder + QStringLiteral("Autre.zxc");
    testsupport::BuildRegister(other);
    // Only the folder is set. SetUp left ManagementBaseFile empty, so there is no default register
    // to open and the file dialog has to come up.
    ManagementBaseFolder = Folder;
    ASSERT_NE(Quotation(), nullptr);
    bool focused = false;
    ASSERT_TRUE(Show(
        [&](GestionForm& form) {
            EXPECT_EQ(form.SSTab1->Tab(), 0);
            EXPECT_EQ(form.LabelX->text(), Register);
            // Read while the window is still open, and checked once Show has returned.
            focused = QApplication::focusWidget() == form.Client[6];
            EXPECT_TRUE(form.Command1[0]->isEnabled());
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Gestion des devis : ") + Register);
            Close(form);
        },
        [&] {
            // The answers are used up in this order: the first path is refused with No, which
            // brings the file dialog back, and the second path is confirmed with Yes.
            ui::TestScript::AnswerPaths({other});
            ui::TestScript::Answer(ui::vbNo);
            ui::TestScript::AnswerPaths({Register});
            ui::TestScript::Answer(ui::vbYes);
        }));
    EXPECT_TRUE(focused);
    const auto log = ui::TestScript::Log();
    // Entry 0 is the management window itself. After it come file dialog, question, file dialog,
    // question, which makes five entries and keeps the indexes below in range.
    ASSERT_GE(log.size(), 5u) << testsupport::ScriptLog();
    EXPECT_EQ(log[1].kind, ui::DialogKind::FileOpen);
    EXPECT_EQ(log[1].text, QStringLiteral("Base de données de gestion..."));
    EXPECT_EQ(log[2].text, Confirmation(other));
    EXPECT_EQ(log[2].buttons, ui::vbYesNo);
    EXPECT_EQ(log[2].icon, ui::vbQuestion);
    // With Yes and No the second button is No, so pressing Enter without reading does not bind the
    // quotation to a register for good.
    EXPECT_EQ(log[2].defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(log[2].titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(log[3].kind, ui::DialogKind::FileOpen);
    EXPECT_EQ(log[4].text, Confirmation(Register));
    // The choice is kept in the quotation's own file, which is where the next showing finds it.
    EXPECT_EQ(Local(QStringLiteral("QUO-Database")).toString(), Register);

    // The next showing opens that register without asking.
    ui::TestScript::ClearLog();
    // The log was cleared first, so the single entry expected below is the window itself. A file
    // dialog or a question would add to it.
    ASSERT_TRUE(Show([](GestionForm& form) { Close(form); }));
    EXPECT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
}

TEST_F(OpeningTest, CancellingTheRegisterDialogClosesTheWindowAndStillSavesTheCopy) {
    ASSERT_NE(Quotation(), nullptr);
    // Neither a default register nor a declared one exists, so the cancel goes to the file dialog.
    // The window then closes itself before the callback runs, which is why Show returns false.
    EXPECT_FALSE(Show([](GestionForm&) {}, [] { ui::TestScript::AnswerCancel(); }));
    ASSERT_FALSE(ui::TestScript::Log().empty());
    EXPECT_EQ(ui::TestScript::Log()[0].text, QStringLiteral("GestionForm"));
    // A new quotation has no row in this table, so the row found here was written by the showing
    // that was cancelled.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementQuotationTable")), 1);
    EXPECT_EQ(Local(QStringLiteral("QUO-BoundDate")).toString(), Today());
}

} // namespace

namespace {

// A quotation declared at key 1.5, revision "C" in preparation (state 3), in a register that holds
// it with its two revisions.
testsupport::RegisterContent DeclaredRegister(int state = 3) {
    // The keys link the tables: 7.5 names the project kind "Gymnase", 3.5 the estimator, 4.5 the
    // manager. Kind 8.5 is used by no quotation and is there to make the list longer than the one
    // entry in use.
    testsupport::RegisterContent c;
    c.clients = {{QStringLiteral("C1"), QStringLiteral("Société du registre")}};
    testsupport::RegisterQuotation q{1.5,
                                     QStringLiteral("C1"),
                                     QStringLiteral("D-100"),
                                     QStringLiteral("Titre du registre"),
                                     QStringLiteral("CHF"),
                                     1500};
    q.state = state;
    // Half a day added to the date is noon, so the window shows 01.03.2026 in one box and 12:00 in
    // another.
    q.boundDate = basic::DateSerial(2026, 3, 1) + 0.5;
    q.projectKind = 7.5;
    q.comments = QStringLiteral("Commentaire du registre");
    c.quotations = {q};
    c.projectKinds = {{7.5, QStringLiteral("Gymnase")}, {8.5, QStringLiteral("École")}};
    c.estimators = {{3.5, QStringLiteral("Paul Martin")}};
    c.managers = {{4.5, QStringLiteral("Léa Roux")}};
    // A state is the number of the revision in preparation, so the revisions already declared are
    // those below it. State 2 gives version 1 at 1000, and state 3 gives versions 1 and 2 at 1000
    // and 2000. The cap at 3 keeps a result state from producing a version for each number below
    // it.
    for (int n = 1; n < std::min(state, 3); ++n) {
        testsupport::RegisterVersion v{1.5, n, 1000.0 * n};
        v.whoQuote = 3.5;
        c.versions.push_back(v);
    }
    return c;
}

TEST_F(OpeningTest, TheRegisterPrevailsOverTheCopyAndItsListsTakeTheCopysEntryOnce) {
    testsupport::RegisterContent c = DeclaredRegister(ManagementRules::kResultRow);
    // The result is stored as one more version, under a reserved number instead of a revision
    // number.
    testsupport::RegisterVersion won{1.5, ManagementRules::kResultRow, 4321};
    won.result = 1;
    won.whoManage = 4.5;
    won.date = basic::DateSerial(2026, 4, 2);
    won.currency = QStringLiteral("USD");
    won.comments = QStringLiteral("Signé");
    c.versions.push_back(won);
    testsupport::BuildRegister(Register, c);
    Poste* w = Quotation();
    ASSERT_NE(w, nullptr);
    // The copy disagrees with the register on purpose, with state 2 and another title, so each
    // value read below shows which side it came from.
    DeclaredCopy(1.5, 2);
    // The copy holds the name of the project kind, not its key. The register already has that
    // name, so the list must stay at its two entries.
    Execute(CurrentSlot().QuotationFilePaths,
            QStringLiteral("UPDATE ManagementQuotationTable SET \"QUO-ProjectKindString\" = 'Gymnase'"));
    // The copy's result is 2 where the register's is 1, and its manager is one the register also
    // lists. The checks on Option1 and on the WhoManage list depend on these two values.
    Execute(CurrentSlot().QuotationFilePaths,
            QStringLiteral("INSERT INTO ManagementVersionTable (\"VS-VersionNumber\", "
                           "\"VS-WhoManageString\", \"VS-Result\") "
                           "VALUES (9999, 'Léa Roux', 2)"));
    ASSERT_TRUE(Show([](GestionForm& form) {
        EXPECT_EQ(form.CurrentGestionState, ManagementRules::kResultRow);
        // The register holds three versions of this quotation, but the result row is not counted
        // as a revision.
        EXPECT_EQ(form.RevisionCount, 2);
        EXPECT_EQ(form.Devis[2]->Text(), QStringLiteral("D-100"));
        EXPECT_EQ(form.Devis[0]->Text(), QStringLiteral("Titre du registre"));
        EXPECT_EQ(form.Devis[1]->Text(), QStringLiteral("1500.00"));
        EXPECT_EQ(form.Currency1->Caption(), QStringLiteral("CHF"));
        EXPECT_EQ(form.MaskEdBox[1]->Text(), QStringLiteral("01.03.2026"));
        EXPECT_EQ(form.MaskEdBox[3]->Text(), QStringLiteral("12:00"));
        // The register was given no postponed date, so the box shows its empty mask.
        EXPECT_EQ(form.MaskEdBox[2]->Text(), ManagementRules::kEmptyDate);
        EXPECT_EQ(form.ProjectKind->Text(), QStringLiteral("Gymnase"));
        EXPECT_EQ(form.Devis3->Text(), QStringLiteral("Commentaire du registre"));
        // The client is the copy's.
        EXPECT_EQ(form.Client[0]->Text(), QStringLiteral("Société de la copie"));
        // The copy keeps the contact and the address as single strings that the window splits.
        // "Madame Durand" becomes the title and the name, and "1 rue Haute | 75001 | Paris" is cut
        // at the bars, with 75001 as its second part.
        EXPECT_EQ(form.Sex->Text(), QStringLiteral("Madame"));
        EXPECT_EQ(form.Client[2]->Text(), QStringLiteral("Durand"));
        EXPECT_EQ(form.Client[7]->Text(), QStringLiteral("75001"));
        // The result is the register's; each list holds the copy's entry once.
        EXPECT_TRUE(form.Option1[1]->Value());
        EXPECT_EQ(form.WinPrice->Text(), QStringLiteral("4321.00"));
        EXPECT_EQ(form.AttribDate->Text(), QStringLiteral("02.04.2026"));
        EXPECT_EQ(form.Currency2->Caption(), QStringLiteral("USD"));
        EXPECT_EQ(form.LastComments->Text(), QStringLiteral("Signé"));
        EXPECT_EQ(form.WhoManage->Text(), QStringLiteral("Léa Roux"));
        EXPECT_EQ(form.WhoManage->ListCount(), 1);
        EXPECT_EQ(form.ProjectKind->ListCount(), 2);
        EXPECT_EQ(form.WhoQuote->ListCount(), 1);
        // Fully declared: the result tab, everything locked.
        EXPECT_EQ(form.SSTab1->Tab(), 2);
        // Counted from zero, so 1 is "B", the last of the two declared revisions.
        EXPECT_EQ(form.RevisionShown, 1);
        EXPECT_FALSE(form.Command1[0]->isEnabled());
        EXPECT_TRUE(form.Command1[3]->isEnabled());
        EXPECT_TRUE(form.Command1[4]->isEnabled());
        EXPECT_FALSE(form.Option1[2]->isEnabled());
        EXPECT_FALSE(form.MaskEdBox[2]->isEnabled());
        EXPECT_TRUE(form.LastComments->Locked());
        EXPECT_FALSE(form.Client[6]->isEnabled());
        Close(form);
    }));
    // Opening a copy that differs from its register is an ordinary case and raises no message.
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

// A quotation in preparation of revision "C" opens on it, its base price the quotation's forced
// selling total, or empty while the selling prices are out of date.
TEST_F(OpeningTest, ARevisionInPreparationOpensWithTheForcedSellingTotal) {
    testsupport::BuildRegister(Register, DeclaredRegister(3));
    Poste* w = Quotation();
    ASSERT_NE(w, nullptr);
    DeclaredCopy(1.5, 3);
    // The forced total sits on a task of the quotation, outside the management tables. The value
    // 12345.6 must come back with two decimals, as 12345.60.
    Execute(CurrentSlot().QuotationFilePaths,
            QStringLiteral("UPDATE WordProc SET WPRForcedSellingTotalPrice = 12345.6 WHERE WPRIndex = ?"),
            {testsupport::TaskIndex({1})});
    // The same quotation is shown twice without being reopened, so the first showing must also
    // leave the revision in preparation as it was. The flag printed on failure tells which pass
    // broke.
    for (bool wrong : {false, true}) {
        w->GlobalPVIsWrong = wrong;
        ASSERT_TRUE(Show([&](GestionForm& form) {
            EXPECT_EQ(form.SSTab1->Tab(), 1);
            EXPECT_EQ(form.Label5->Caption(), QStringLiteral("C"));
            // State 3, letter "C" and index 2 all stand for the same revision: the state counts
            // from one and RevisionShown from zero.
            EXPECT_EQ(form.RevisionShown, 2);
            EXPECT_EQ(form.PrixVente->Text(), wrong ? QString() : QStringLiteral("12345.60"));
            EXPECT_TRUE(form.PrixVente->isEnabled());
            EXPECT_TRUE(form.Command1[0]->isEnabled());
            EXPECT_TRUE(form.Command7->isEnabled());
            EXPECT_TRUE(form.Command9->isEnabled());
            // The header is locked, the postponed date stays open.
            EXPECT_FALSE(form.Devis[2]->isEnabled());
            EXPECT_TRUE(form.MaskEdBox[2]->isEnabled());
            EXPECT_TRUE(form.Devis3->Locked());
            EXPECT_TRUE(form.Option1[1]->isEnabled());
            Close(form);
        })) << wrong;
    }
}

// The caption shows a register's path whole below 36 characters, else its last 32 characters.
TEST_F(OpeningTest, TheCaptionCutsARegisterPathOf36Characters) {
    for (int length : {35, 36}) {
        // The fixed part of the path, folder and extension, takes 13 characters, so the name gets
        // 22 letters for a path of 35 and 23 for one of 36. The assertion below fails if the
        // folder's length ever changes.
        const QString name = QString(length - QStringLiteral("C:\\DEVIS\\.zxc").size(), u'g');
        const QString path = Folder + name + QStringLiteral(".zxc");
        ASSERT_EQ(path.size(), length);
        testsupport::BuildRegister(path);
        // The quotation of each pass was never declared, so the default register is the one
        // opened, without a file dialog.
        ManagementBaseFile = path;
        ASSERT_NE(Quotation(QStringLiteral("Q%1.dev").arg(length)), nullptr);
        ASSERT_TRUE(Show([&](GestionForm& form) {
            // At 36 characters the caption has three dots and the last 32 characters, 35 in all,
            // which is no longer than the longest path shown whole.
            EXPECT_EQ(form.windowTitle(), length < 36
                                              ? QStringLiteral("Gestion des devis : ") + path
                                              : QStringLiteral("Gestion des devis : ...") + path.right(32));
            Close(form);
        }));
        // Each pass works on its own quotation, because the first one is bound to the 35-character
        // register from then on.
        CloseWindow(Current());
    }
}

// A declared quotation whose register has gone: the dialog without a message, and each answer.
TEST_F(OpeningTest, AMissingRegisterOffersToLookForItToOpenReadOnlyOrToCancel) {
    const QString moved = Folder + QStringLiteral("Ailleurs.zxc");
    // Nothing is built at the path in Register, the one DeclaredCopy writes into the quotation.
    // The register that does hold the quotation lies elsewhere, under another name.
    testsupport::BuildRegister(moved, DeclaredRegister(2));
    ASSERT_NE(Quotation(), nullptr);
    DeclaredCopy(1.5, 2);
    // Maps an answer to the dialog's button: 0 looks for the register, 1 opens without it, and any
    // other text cancels. The answer is captured by value because the handler runs later, when the
    // dialog appears, after this function has returned.
    const auto answerDialog = [](const QString& answer) {
        ui::TestScript::AnswerFormAs<NoBaseFound>([answer](NoBaseFound& d) {
            EXPECT_EQ(d.Label1[1]->text(), Register);
            d.Command1[answer == QLatin1String("LOOKAHEAD")    ? 0
                       : answer == QLatin1String("OPENANYWAY") ? 1
                                                               : 2]
                ->click();
        });
    };

    // Annuler closes the window; the copy is saved as it was.
    EXPECT_FALSE(Show([](GestionForm&) {}, [&] { answerDialog(QString()); }));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // Cancelling keeps the declared path, so the next showing meets the same missing register and
    // asks again.
    EXPECT_EQ(Local(QStringLiteral("QUO-Database")).toString(), Register);

    // Read-only: the header is off, the register is not open, nothing declares.
    ASSERT_TRUE(Show(
        [](GestionForm& form) {
            EXPECT_TRUE(form.ReadOnlyManagement);
            EXPECT_EQ(form.Register, nullptr);
            EXPECT_TRUE(form.Devis3->Locked());
            // The casts give the list one element type, as the controls are of different classes.
            // The object name in the message tells which control was left enabled.
            for (QWidget* w :
                 {static_cast<QWidget*>(form.Client[6]), static_cast<QWidget*>(form.Devis[2]),
                  static_cast<QWidget*>(form.MaskEdBox[2]), static_cast<QWidget*>(form.Command4),
                  static_cast<QWidget*>(form.Command2[1]), static_cast<QWidget*>(form.Command1[0]),
                  static_cast<QWidget*>(form.Command5), static_cast<QWidget*>(form.Command6)})
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            EXPECT_TRUE(form.Command1[3]->isEnabled());
            EXPECT_TRUE(form.Command7->isEnabled());
            EXPECT_EQ(form.SSTab1->Tab(), 1);
            // The copy's state 2 is enough to find the revision in preparation, "B", even with no
            // register open.
            EXPECT_EQ(form.Label5->Caption(), QStringLiteral("B"));
            // The routine itself refuses too.
            form.Command1_Click(0);
            EXPECT_TRUE(
                testsupport::MessageShown(QStringLiteral("La gestion est ouverte en lecture seule !")));
            Close(form);
        },
        [&] {
            answerDialog(QStringLiteral("OPENANYWAY"));
            // This OK is for the read-only message, which comes up only when the callback above
            // calls the routine. It has to follow the dialog's answer in the queue.
            ui::TestScript::Answer(ui::vbOK);
        }));

    // Looked for by hand: the register found holds the quotation and becomes the quotation's.
    ASSERT_TRUE(Show(
        [&](GestionForm& form) {
            EXPECT_FALSE(form.ReadOnlyManagement);
            ASSERT_NE(form.Register, nullptr);
            EXPECT_EQ(form.GestionDatabase, moved);
            // The copy's title is "Titre de la copie", so this one proves that the register found
            // was really read.
            EXPECT_EQ(form.Devis[0]->Text(), QStringLiteral("Titre du registre"));
            EXPECT_TRUE(form.Command1[0]->isEnabled());
            EXPECT_EQ(form.PrixVente->Text(), QString());
            Close(form);
        },
        [&] {
            answerDialog(QStringLiteral("LOOKAHEAD"));
            ui::TestScript::AnswerPaths({moved});
        }));
    EXPECT_EQ(Local(QStringLiteral("QUO-Database")).toString(), moved);
}

// A register that does not hold the quotation: the message, what the window held saved, then the
// same dialog.
TEST_F(OpeningTest, ARegisterWithoutTheQuotationIsToldThenTheDialogIsShown) {
    // A valid register without any quotation: it opens normally, and only the search for key 1.5
    // fails.
    testsupport::BuildRegister(Register);
    ASSERT_NE(Quotation(), nullptr);
    DeclaredCopy(1.5, 2);
    EXPECT_FALSE(Show([](GestionForm&) {},
                      [] {
                          // The message comes before the dialog, so its OK is queued first. Button
                          // 2 then cancels, and the window closes without running the callback.
                          ui::TestScript::Answer(ui::vbOK);
                          ui::TestScript::AnswerFormAs<NoBaseFound>(
                              [](NoBaseFound& d) { d.Command1[2]->click(); });
                      }));
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("La base ") + Register +
        QStringLiteral(
            " ne contient pas le devis courant. Vérifiez qu'il s'agisse bien de la base sur laquelle a été "
            "déclaré ce devis.")));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
}

// A register that cannot be opened, or is no register: six attempts one second apart, the
// message, the window closed, the copy saved and nothing written into the file.
TEST_F(OpeningTest, ARegisterThatCannotBeOpenedIsTriedSixTimesThenTheWindowCloses) {
    const QString notADatabase = Folder + QStringLiteral("Faux.zxc");
    {
        // The test's paths are in Windows form, and ToNative turns them into what QFile can open.
        QFile f(fs::ToNative(notADatabase));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ceci n'est pas une base");
    }
    const QString withoutClients = Folder + QStringLiteral("Incomplet.zxc");
    // Built complete and then deprived of one table, so this file opens as a database and fails
    // only as a register.
    testsupport::BuildRegister(withoutClients);
    {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(withoutClients);
        d->TableDefs().Delete(QStringLiteral("Client"));
        d->Close();
    }
    int n = 0;
    for (const QString& path : {notADatabase, withoutClients}) {
        ManagementBaseFile = path;
        ASSERT_NE(Quotation(QStringLiteral("Essai%1.dev").arg(++n)), nullptr);
        // Taken after the file is fully prepared and closed, so any later difference can only come
        // from the showing.
        const QByteArray before = Bytes(path);
        const int64_t mark = Mark();
        EXPECT_FALSE(Show([](GestionForm&) {}, [] { ui::TestScript::Answer(ui::vbOK); }));
        // The window waits 500 ms before its initialisation, and six attempts have five pauses of
        // one second between them: 500 + 5000. There is no pause after the last attempt.
        EXPECT_EQ(Elapsed(mark), 500 + 5000) << path.toStdString();
        EXPECT_TRUE(testsupport::MessageShown(Unreachable(path))) << testsupport::ScriptLog();
        EXPECT_EQ(Bytes(path), before);
        // The quotation keeps the path it was given even though the register could not be opened.
        EXPECT_EQ(Local(QStringLiteral("QUO-Database")).toString(), path);
        CloseWindow(Current());
    }
}

// An older register is upgraded at its first opening; one whose values cannot be carried over
// gets the upgrade's message and the window closes.
TEST_F(OpeningTest, AnOlderRegisterIsUpgradedAtItsFirstOpeningOrToldWhyNot) {
    testsupport::BuildRegister(Register, {}, true);
    ManagementBaseFile = Register;
    ASSERT_NE(Quotation(), nullptr);
    ASSERT_TRUE(Show([](GestionForm& form) { Close(form); }));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // The condition names a field that the upgrade has to fill, so no row may be left with it
    // empty.
    EXPECT_EQ(Rows(Register, QStringLiteral("Quotation"), QStringLiteral("\"QUO-LastAmount\" IS NULL")), 0);
    {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(Register, false, true);
        EXPECT_TRUE(d->FieldExists(QStringLiteral("Quotation"), QStringLiteral("QUO-FreeField")));
        d->Close();
    }
    CloseWindow(Current());

    // A register made with wider currencies than this program's: a currency of 12 characters
    // cannot go into the summary.
    const QString wide = Folder + QStringLiteral("Large.zxc");
    {
        // Built by hand in a workspace of its own, because the widths of the fields must differ
        // from the program's layout. Both are closed before the window opens the file.
        auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("wide"));
        const db::DatabasePtr d = ws->CreateDatabase(wide, db::dbLangGeneral);
        for (const db::TableLayout& t : ManagementRegister::Tables()) {
            // Only the Quotation table takes its older layout, which is what makes the upgrade
            // run.
            db::TableLayout layout = db::SameName(t.name, QStringLiteral("Quotation"))
                                         ? ManagementRegister::OlderQuotationTable()
                                         : t;
            // The layout is a copy, so widening the field here leaves the program's own tables
            // unchanged.
            for (db::FieldLayout& f : layout.fields)
                if (f.name == QStringLiteral("VS-Currency"))
                    f.size = 20;
            db::CreateTableFromLayout(*d, layout);
        }
        d->Execute(QStringLiteral(
            "INSERT INTO \"Quotation\" (\"QUO-VirtualNumber\", \"QUO-StoredState\") VALUES (1.5, 2)"));
        // "DOUZE CARACT" counts 12 characters with its space. It fits the 20 given above but not
        // the summary field the upgrade copies it into.
        d->Execute(QStringLiteral(
            "INSERT INTO \"VersionTable\" (\"VS-VirtualNumber\", \"VS-VersionNumber\", \"VS-Currency\") "
            "VALUES (1.5, 1, 'DOUZE CARACT')"));
        d->Close();
        ws->Close();
    }
    ManagementBaseFile = wide;
    ASSERT_NE(Quotation(QStringLiteral("Large.dev")), nullptr);
    EXPECT_FALSE(Show([](GestionForm&) {}, [] { ui::TestScript::Answer(ui::vbOK); }));
    // A single message: the upgrade's own is not followed by the one for an unreachable register.
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    // Only the start is compared, up to the error number. The text of the error itself follows it.
    EXPECT_TRUE(ui::TestScript::Messages()[0].text.startsWith(QStringLiteral(
        "Impossible d'ajouter les champs necessaires à cette base de gestion !\r\n\r\nErreur N°:3163 ")))
        << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
    // The fields appended stay.
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(wide, false, true);
    // The failure comes while values are carried over, after the fields were added, and adding
    // them is not undone.
    EXPECT_TRUE(d->FieldExists(QStringLiteral("Quotation"), QStringLiteral("QUO-FreeField")));
    d->Close();
}

// Closed before its initialisation, the window touches neither the quotation nor its backup.
TEST_F(OpeningTest, ClosingWithinTheFirst500MillisecondsTouchesNothing) {
    testsupport::BuildRegister(Register);
    ManagementBaseFile = Register;
    ASSERT_NE(Quotation(), nullptr);
    // Dropping the last three characters keeps the dot, so "Chantier.dev" gives "Chantier.Bak".
    const QString backup = CurrentSlot().QuotationFilePaths.chopped(3) + QStringLiteral("Bak");
    // The backup is made here so that there is a file to compare. An initialisation that renewed
    // it would change its bytes or add a row to it.
    db::DBEngine().CopyDatabaseFile(CurrentSlot().QuotationFilePaths, backup);
    const QByteArray before = Bytes(backup);
    // Escape before the initialisation; the time it would have come passes after.
    ui::TestScript::AnswerFormAs<GestionForm>([](GestionForm& form) { form.reject(); });
    Click(QStringLiteral("ID_Gestiondesdevis..."));
    // Goes well past the 500 ms, so an initialisation still pending after the closing would run
    // now and be caught by the checks below.
    clock_.Advance(1000);
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementQuotationTable")), 0);
    EXPECT_EQ(Bytes(backup), before);
    EXPECT_EQ(Rows(backup, QStringLiteral("ManagementQuotationTable")), 0);
}

} // namespace
