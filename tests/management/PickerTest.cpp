/*
 * Drives the client and quotation pickers and the lookup-list buttons of the quotation form
 * through scripted dialogs, then checks what reaches the form's fields and the register's tables.
 * Each test builds a register, opens a quotation on it and works on the form inside the callback
 * handed to Show, which ends by closing the form. An answer has to be queued before the click that
 * opens its dialog, because the lines after the click already read the outcome. Several dialogs in
 * one step take their answers in the order they were queued.
 */
#include "tests/management/ManagementFixture.h"

#include "management/ClientList.h"
#include "management/QuotationsList.h"

namespace {

using testsupport::ManagementFixture;
using testsupport::RegisterClient;
using testsupport::RegisterContent;
using testsupport::RegisterQuotation;

// The register path has to be set after the base SetUp and before a test opens a quotation, so
// that the pickers read the register the test has built.
class PickerTest : public ManagementFixture {
protected:
    void SetUp() override {
        ManagementFixture::SetUp();
        ManagementBaseFile = Register;
    }
    // Stored out of order on purpose: C3, C1, a client without a number, C2, C4. A picker
    // therefore shows C1, C2, C3, C4 as rows 0 to 3, and the tests pick by those row numbers. The
    // addresses have three, two or one part, and the contacts come with and without a title, so
    // that the import cases differ in more than their text.
    static RegisterContent Clients() {
        RegisterContent c;
        c.clients = {RegisterClient{QStringLiteral("C3"), QStringLiteral("Trois"),
                                    QStringLiteral("3 rue Basse | 13000 | Marseille"),
                                    QStringLiteral("MADAME Durand"), QStringLiteral("04 91"),
                                    QStringLiteral("04 92"), QStringLiteral("trois@exemple.fr")},
                     RegisterClient{QStringLiteral("C1"), QStringLiteral("Un"),
                                    QStringLiteral("1 rue Haute | 75001"),
                                    QStringLiteral("MESDEMOISELLES Roux")},
                     RegisterClient{QString(), QStringLiteral("Sans numéro")},
                     RegisterClient{QStringLiteral("C2"), QStringLiteral("Deux"), QStringLiteral("2 avenue"),
                                    QStringLiteral("Jean Dupont")},
                     RegisterClient{QStringLiteral("C4"), QStringLiteral("Quatre"), QStringLiteral("4 cours"),
                                    QStringLiteral("Durand")}};
        // Stored ahead of q1 though its key is the higher one, so a list in storage order would
        // show B-2 first. The price of 0 and the dates left unset are the zero values that the
        // import has to show as empty fields.
        RegisterQuotation q2{2.5, QStringLiteral("C2"), QStringLiteral("B-2"), QStringLiteral("Deuxième"),
                             QStringLiteral("CHF")};
        q2.estimatedPrice = 0;
        q2.projectKind = 8.5;
        q2.comments = QString(130, u'k');
        // The fraction of a date value is the time of day: 0.75 of 24 hours is 18:00 and 0.5 is
        // 12:00. One stored value thus fills both a date field and a time field of the form.
        RegisterQuotation q1{1.5,
                             QStringLiteral("C1"),
                             QStringLiteral("A-1"),
                             QStringLiteral("Premier"),
                             QStringLiteral("USD"),
                             1234.5,
                             basic::DateSerial(2026, 5, 4) + 0.75,
                             basic::DateSerial(2026, 6, 1) + 0.5};
        // The quotation of key 3.5 has an empty quotation number, which keeps it out of the
        // picker: three are stored and two are listed.
        c.quotations = {q2, q1, RegisterQuotation{3.5, QStringLiteral("C3"), QString()}};
        // 8.5 is the kind q2 refers to, while q1 sets none, so the import is seen both with and
        // without a match in the list.
        c.projectKinds = {{7.5, QStringLiteral("Gymnase")}, {8.5, QStringLiteral("École")}};
        return c;
    }
};

// Both pickers list what has a key, in the order of the key; every way of answering.
TEST_F(PickerTest, ThePickersListTheirRowsInKeyOrderAndAnswerEveryWay) {
    testsupport::BuildRegister(Register, Clients());
    ASSERT_NE(Quotation(), nullptr);
    // An ASSERT that fails in here leaves only the lambda and not the test, so the rest of the
    // callback, with its Close, is then skipped.
    ASSERT_TRUE(Show([&](GestionForm& form) {
        ClientList clients(*form.Register->GestionObject);
        EXPECT_EQ(clients.windowTitle(), QStringLiteral("Liste des clients"));
        // Five clients are stored; the one without a number is left out.
        ASSERT_EQ(clients.TDBGrid1->Rows(), 4);
        QStringList numbers;
        for (int r = 0; r < 4; ++r)
            numbers << clients.TDBGrid1->Text(r, 0);
        EXPECT_EQ(numbers, QStringList({"C1", "C2", "C3", "C4"}));
        // The first row is current as soon as the picker is built, so a plain Valider without a
        // SetRow takes row 0. A later test relies on this to import A-1.
        EXPECT_EQ(clients.TDBGrid1->Row(), 0);
        const QStringList captions = {"N° de client",  "Entreprise",  "Adresse",  "CLI-ContactName",
                                      "CLI-Telephone", "CLI-TeleFax", "CLI-Email"};
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(clients.TDBGrid1->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
        // Number and virtual number sort alike in this data (A-1 with 1.5, B-2 with 2.5), so these
        // checks hold for an order by either column.
        QuotationsList quotations(*form.Register->GestionObject);
        EXPECT_EQ(quotations.windowTitle(), QStringLiteral("Liste des devis"));
        ASSERT_EQ(quotations.TDBGrid1->Rows(), 2);
        EXPECT_EQ(quotations.TDBGrid1->Text(0, 1), QStringLiteral("A-1"));
        EXPECT_EQ(quotations.TDBGrid1->Text(1, 1), QStringLiteral("B-2"));
        EXPECT_EQ(quotations.TDBGrid1->model()->headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("Numéro de devis"));
        EXPECT_EQ(quotations.TDBGrid1->model()->headerData(6, Qt::Horizontal).toString(),
                  QStringLiteral("Intitulé"));
        EXPECT_EQ(quotations.TDBGrid1->model()->headerData(8, Qt::Horizontal).toString(),
                  QStringLiteral("QUO-VirtualNumber"));
        Close(form);
    }));

    // Valider, a double click, Enter in the grid: the row's number; Annuler, Esc, the close box: nothing.
    struct Way {
        const char* name;
        std::function<void(RegisterPicker&)> answer;
        // True when this way of answering hands over the current row, false when it has to leave
        // the form as it was.
        bool chosen;
    };
    const Way ways[] = {
        {"Valider", [](RegisterPicker& p) { p.Command1->click(); }, true},
        {"double click",
         [](RegisterPicker& p) {
             // The click is aimed at the middle of the cell in row 1, column 0, in viewport
             // coordinates, which is what visualRect returns. It hits the same row that the loop
             // has already made current, so the expected entry is the same for the three accepting
             // ways.
             const QRect cell = p.TDBGrid1->visualRect(p.TDBGrid1->model()->index(1, 0));
             QTest::mouseDClick(p.TDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
         },
         true},
        {"Enter in the grid",
         [](RegisterPicker& p) {
             // The focus has to be in the grid before the key is sent, because the key goes to
             // whichever widget holds the focus at that moment. Sent elsewhere, Return would test
             // another path than the grid's own.
             p.TDBGrid1->setFocus();
             p.TDBGrid1->SetRow(1);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         true},
        {"Annuler", [](RegisterPicker& p) { p.Command2->click(); }, false},
        {"Esc", [](RegisterPicker& p) { QTest::keyClick(&p, Qt::Key_Escape); }, false},
        {"close box", [](RegisterPicker& p) { p.close(); }, false},
    };
    // Both pickers go through the same six ways, since the answers are written against their
    // common base RegisterPicker. The way's name is added to the failure text, as the line number
    // alone would not tell which round failed.
    for (const Way& w : ways) {
        ASSERT_TRUE(Show([&](GestionForm& form) {
            ui::TestScript::AnswerFormAs<ClientList>([&](ClientList& p) {
                // Row 1 and not the preselected row 0: a picker that ignored the selection would
                // return C1 or A-1 and be caught.
                p.TDBGrid1->SetRow(1);
                w.answer(p);
            });
            form.Command2[1]->click();
            EXPECT_EQ(form.Client[6]->Text(), w.chosen ? QStringLiteral("C2") : QString()) << w.name;
            EXPECT_EQ(form.Client[0]->Text(), w.chosen ? QStringLiteral("Deux") : QString()) << w.name;
            ui::TestScript::AnswerFormAs<QuotationsList>([&](QuotationsList& p) {
                p.TDBGrid1->SetRow(1);
                w.answer(p);
            });
            form.Command3[1]->click();
            EXPECT_EQ(form.Devis[2]->Text(), w.chosen ? QStringLiteral("B-2") : QString()) << w.name;
            // The same quotation serves all six rounds, and the refusing ways expect empty fields.
            // What an accepting way has filled in is therefore emptied before the form closes.
            Type(form.Client[0], QString());
            Type(form.Client[6], QString());
            Type(form.Devis[2], QString());
            Close(form);
        })) << w.name;
    }
}

// What the imports fill, field by field: the address in one, two or three parts, the title of the
// contact, the budget and the dates of zero values, the comments as typed.
TEST_F(PickerTest, TheImportsFillTheFieldsAsTheRegisterHoldsThem) {
    testsupport::BuildRegister(Register, Clients());
    ASSERT_NE(Quotation(), nullptr);
    struct Case {
        // Row in the sorted picker, not the position in Clients(): row 2 is C3, although C3 is
        // stored first.
        int row;
        const char *title, *name, *street, *zip, *town;
    };
    // Three address parts fill street, zip and town. Two parts fill street and zip and empty the
    // town, so "typed town" must go for C1. A single part sets the street only and leaves the
    // typed zip and town. For the contacts, "MADAME Durand" splits into title and name, "Jean
    // Dupont" has no title and gives Monsieur with the full name, and the single word "Durand"
    // keeps the title chosen before.
    const Case cases[] = {
        {2, "Madame", "Durand", "3 rue Basse", "13000", "Marseille"},
        {0, "Mesdemoiselles", "Roux", "1 rue Haute", "75001", ""},
        {1, "Monsieur", "Jean Dupont", "2 avenue", "typed zip", "typed town"},
        {3, "Mademoiselle", "Durand", "4 cours", "typed zip", "typed town"},
    };
    ASSERT_TRUE(Show([&](GestionForm& form) {
        for (const Case& k : cases) {
            // Known values go in before each import, so that a field left alone can be told from
            // one that was emptied. From the second round on, the frame still holds the previous
            // client, which also shows that a picked client replaces existing text.
            Choose(form.Sex, QStringLiteral("Mademoiselle"));
            Type(form.Client[7], QStringLiteral("typed zip"));
            Type(form.Client[8], QStringLiteral("typed town"));
            ui::TestScript::AnswerFormAs<ClientList>([&](ClientList& p) {
                p.TDBGrid1->SetRow(k.row);
                p.Command1->click();
            });
            form.Command2[1]->click();
            EXPECT_EQ(form.Sex->Text(), QString::fromUtf8(k.title)) << k.row;
            EXPECT_EQ(form.Client[2]->Text(), QString::fromUtf8(k.name)) << k.row;
            EXPECT_EQ(form.Client[1]->Text(), QString::fromUtf8(k.street)) << k.row;
            EXPECT_EQ(form.Client[7]->Text(), QString::fromUtf8(k.zip)) << k.row;
            EXPECT_EQ(form.Client[8]->Text(), QString::fromUtf8(k.town)) << k.row;
        }
        // The last import was C4, which has neither telephone, fax nor mail, so nothing of C3 from
        // the first round may remain here.
        EXPECT_EQ(form.Client[3]->Text(), QString());

        // The quotation of key 1.5: its budget, dates, currency; then 2.5 with zero values.
        ui::TestScript::AnswerFormAs<QuotationsList>([](QuotationsList& p) { p.Command1->click(); });
        form.Command3[1]->click();
        EXPECT_EQ(form.Devis[2]->Text(), QStringLiteral("A-1"));
        EXPECT_EQ(form.Devis[0]->Text(), QStringLiteral("Premier"));
        EXPECT_EQ(form.Currency1->Caption(), QStringLiteral("USD"));
        EXPECT_EQ(form.Devis[1]->Text(), QStringLiteral("1234.50"));
        EXPECT_EQ(form.MaskEdBox[1]->Text(), QStringLiteral("04.05.2026"));
        EXPECT_EQ(form.MaskEdBox[3]->Text(), QStringLiteral("18:00"));
        EXPECT_EQ(form.MaskEdBox[2]->Text(), QStringLiteral("01.06.2026"));
        EXPECT_EQ(form.MaskEdBox[0]->Text(), QStringLiteral("12:00"));
        // q1 names no project kind, so nothing is selected in the list, not even its first entry.
        EXPECT_EQ(form.ProjectKind->ListIndex(), -1);
        ui::TestScript::AnswerFormAs<QuotationsList>([](QuotationsList& p) {
            p.TDBGrid1->SetRow(1);
            p.Command1->click();
        });
        form.Command3[1]->click();
        // This import follows that of A-1 in the same form, so the empty budget and dates prove
        // that zero values clear 1234.50, 04.05.2026 and 18:00 and do not merely leave them.
        EXPECT_EQ(form.Devis[1]->Text(), QString());
        EXPECT_EQ(form.MaskEdBox[1]->Text(), ManagementRules::kEmptyDate);
        EXPECT_EQ(form.MaskEdBox[3]->Text(), ManagementRules::kEmptyTime);
        EXPECT_EQ(form.ProjectKind->Text(), QStringLiteral("École"));
        // Stored as 256 characters, the comment of 130 shows as typed (the padding is trimmed).
        EXPECT_EQ(form.Devis3->Text(), QString(130, u'k'));
        // The imports leave the state and the key alone.
        EXPECT_EQ(form.CurrentGestionState, 0);
        EXPECT_EQ(form.GestionDevisNumber, 0);
        Close(form);
    }));
    // The imports have to run without a message, including the ones with missing address parts and
    // zero values.
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

// An entry gone since the picker listed it is told, not replaced by its neighbour; an empty
// register says so.
TEST_F(PickerTest, AnEntryGoneMeanwhileIsToldAndAnEmptyRegisterSaysSo) {
    testsupport::BuildRegister(Register, Clients());
    ASSERT_NE(Quotation(), nullptr);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        ui::TestScript::AnswerFormAs<ClientList>([](ClientList& p) {
            p.TDBGrid1->SetRow(1);
            // The row is deleted while the picker is open, so the list still offers C2 when
            // Valider is pressed and the import has to look it up again. C1 and C3 still exist on
            // either side, which is why the company field is checked to be empty afterwards.
            Execute(Register, QStringLiteral("DELETE FROM \"Client\" WHERE \"CLI-Number\" = 'C2'"));
            p.Command1->click();
        });
        ui::TestScript::Answer(ui::vbOK);
        form.Command2[1]->click();
        EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le client C2 n'existe plus dans la base ") +
                                              Register + QStringLiteral(".")));
        EXPECT_EQ(form.Client[0]->Text(), QString());
        ui::TestScript::AnswerFormAs<QuotationsList>([](QuotationsList& p) {
            // Row 0 is the quotation of key 1.5. Its message does not name the quotation, unlike
            // the one for the client.
            Execute(Register, QStringLiteral("DELETE FROM \"Quotation\" WHERE \"QUO-VirtualNumber\" = 1.5"));
            p.Command1->click();
        });
        ui::TestScript::Answer(ui::vbOK);
        form.Command3[1]->click();
        EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le devis choisi n'existe plus dans la base ") +
                                              Register + QStringLiteral(".")));
        EXPECT_EQ(form.Devis[2]->Text(), QString());
        Close(form);
    }));
    // The second half needs a register without entries: the window on the old one is closed first,
    // then the file is deleted and built again with no content, and a quotation is opened under
    // another name.
    CloseWindow(Current());
    fs::Kill(Register);
    testsupport::BuildRegister(Register);
    ASSERT_NE(Quotation(QStringLiteral("Vide.dev")), nullptr);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // Only message answers are queued and no picker answer, because with nothing to list the
        // click ends in the message. The texts are compared as a whole list, so a third message
        // would fail the test as well.
        ui::TestScript::Answers({ui::vbOK, ui::vbOK});
        form.Command2[1]->click();
        form.Command3[1]->click();
        EXPECT_EQ(
            ui::TestScript::MessageTexts(),
            QStringList(
                {QStringLiteral("Le fichier ") + Register + QStringLiteral(" ne contient aucun client !"),
                 QStringLiteral("Le fichier ") + Register + QStringLiteral(" ne contient aucun devis !")}));
        Close(form);
    }));
}

// A client number typed into an empty client frame fills it as soon as it is whole; into a frame
// with text, it changes nothing.
TEST_F(PickerTest, AKnownClientNumberTypedIntoAnEmptyFrameFillsIt) {
    testsupport::BuildRegister(Register, Clients());
    ASSERT_NE(Quotation(), nullptr);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // A single "c" matches no client number and fills nothing. With the 3 added it reads "c3",
        // which finds C3 in spite of the lower case.
        Type(form.Client[6], QStringLiteral("c"));
        EXPECT_EQ(form.Client[0]->Text(), QString());
        Key(form.Client[6], QStringLiteral("3"));
        EXPECT_EQ(form.Client[0]->Text(), QStringLiteral("Trois"));
        EXPECT_EQ(form.Client[8]->Text(), QStringLiteral("Marseille"));
        EXPECT_EQ(form.Client[5]->Text(), QStringLiteral("trois@exemple.fr"));
        // The frame holds text now: another number changes nothing.
        Type(form.Client[6], QStringLiteral("C1"));
        EXPECT_EQ(form.Client[0]->Text(), QStringLiteral("Trois"));
        Close(form);
    }));
}

// A new entry of a lookup list: asked, cut to 50 characters, refused when the list holds it
// already in any case or with blanks around, appended and chosen; a register that refuses it keeps
// the list as it was after five retries.
TEST_F(PickerTest, ALookupEntryIsAskedCheckedAppendedAndChosen) {
    RegisterContent c;
    c.projectKinds = {{7.5, QStringLiteral("Gymnase")}};
    testsupport::BuildRegister(Register, c);
    ASSERT_NE(Quotation(), nullptr);
    // 60 characters: the 50 that are kept, then ten digits that must be gone, so a cut at the
    // wrong place shows in the text.
    const QString sixty = QString(50, u'a') + QStringLiteral("0123456789");
    ASSERT_TRUE(Show([&](GestionForm& form) {
        // Blanks only, and a cancelled box, change nothing.
        ui::TestScript::AnswerText(QStringLiteral("   "));
        form.Command4->click();
        ui::TestScript::AnswerCancel();
        form.Command4->click();
        EXPECT_EQ(form.ProjectKind->ListCount(), 1);
        const auto log = ui::TestScript::Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[1].kind, ui::DialogKind::InputBox);
        EXPECT_EQ(log[1].text, QStringLiteral("Entrez le libellé du nouveau type \rde projet"));
        EXPECT_EQ(log[1].title, QStringLiteral("Type de projet"));

        // Trimmed to "gymNASE" and compared without regard to case, this equals "Gymnase". The
        // message quotes the trimmed text as typed, not the spelling in the list.
        ui::TestScript::AnswerText(QStringLiteral("  gymNASE "));
        ui::TestScript::Answer(ui::vbOK);
        form.Command4->click();
        EXPECT_TRUE(
            testsupport::MessageShown(QStringLiteral("Le type de projet gymNASE existe déjà dans la base ") +
                                      Register + QStringLiteral(".")));
        EXPECT_EQ(ui::TestScript::Messages().back().icon, ui::vbExclamation);

        ui::TestScript::AnswerText(sixty);
        form.Command4->click();
        EXPECT_EQ(form.ProjectKind->ListCount(), 2);
        EXPECT_EQ(form.ProjectKind->Text(), QString(50, u'a'));
        // The duplicate test uses the 50 characters kept.
        ui::TestScript::AnswerText(QString(50, u'A') + QStringLiteral("zz"));
        ui::TestScript::Answer(ui::vbOK);
        form.Command4->click();
        EXPECT_EQ(form.ProjectKind->ListCount(), 2);

        // Refused by the register: five retries one second apart, then the message; the list stays.
        form.Register->GestionObject->SetWriteFilter({true, {}, {}});
        // The earlier duplicate message is dropped from the log, so the last message checked below
        // can only come from the refused write.
        ui::TestScript::ClearLog();
        ui::TestScript::AnswerText(QStringLiteral("Piscine"));
        ui::TestScript::Answer(ui::vbOK);
        const int64_t mark = Mark();
        form.Command4->click();
        // One attempt and five retries make five pauses of 1000 ms, hence 5000; a further pause
        // after the last retry would give 6000.
        EXPECT_EQ(Elapsed(mark), 5000);
        EXPECT_EQ(ui::TestScript::Messages().back().icon, ui::vbCritical);
        EXPECT_EQ(form.ProjectKind->ListCount(), 2);
        // Writes are let through again before the form closes, so the refusal covers the lookup
        // entry only.
        form.Register->GestionObject->SetWriteFilter({});
        Close(form);
    }));
    // Counted in the register itself: "Gymnase" and the 50 letters. The refused "Piscine" and the
    // duplicates have left no row, and the stored text is the cut one.
    EXPECT_EQ(Rows(Register, QStringLiteral("ProjectKindTable")), 2);
    EXPECT_EQ(Rows(Register, QStringLiteral("ProjectKindTable"), QStringLiteral("\"ProjectKindString\" = ?"),
                   {QString(50, u'a')}),
              1);
}

// The estimator and the manager lists take their entries the same way, with their own texts.
TEST_F(PickerTest, TheEstimatorAndManagerListsTakeNewEntriesToo) {
    // The first pair of braces is the empty client list, so the quotation refers to a client C1
    // that this register does not hold.
    testsupport::BuildRegister(Register,
                               {{}, {RegisterQuotation{1.5, QStringLiteral("C1"), QStringLiteral("D-100")}}});
    ASSERT_NE(Quotation(), nullptr);
    DeclaredCopy(1.5, 2);
    // There is no WHERE clause; with one quotation in the register, the update reaches just that
    // row.
    Execute(Register, QStringLiteral("UPDATE \"Quotation\" SET \"QUO-StoredState\" = 2"));
    ASSERT_TRUE(Show([&](GestionForm& form) {
        ui::TestScript::AnswerText(QStringLiteral("Paul Martin"));
        form.Command5->click();
        EXPECT_EQ(form.WhoQuote->Text(), QStringLiteral("Paul Martin"));
        ui::TestScript::AnswerText(QStringLiteral("Léa Roux"));
        form.Command6->click();
        EXPECT_EQ(form.WhoManage->Text(), QStringLiteral("Léa Roux"));
        // Differs from "Léa Roux" in case only, the accented letter included. A comparison that
        // folds nothing but ASCII letters would take É and é as different and append the name
        // again.
        ui::TestScript::AnswerText(QStringLiteral("LÉA ROUX"));
        ui::TestScript::Answer(ui::vbOK);
        form.Command6->click();
        const auto log = ui::TestScript::Log();
        // The two input boxes are expected at positions 1 and 2 of the log, behind one earlier
        // entry, in the order of the clicks.
        EXPECT_EQ(log[1].text, QStringLiteral("Entrez le nom du nouveau\rchiffreur"));
        EXPECT_EQ(log[1].title, QStringLiteral("Nouveau chiffreur"));
        EXPECT_EQ(log[2].text, QStringLiteral("Entrez le nom du nouveau\rchargé d'affaires"));
        EXPECT_EQ(log[2].title, QStringLiteral("Nouveau chargé d'affaires"));
        EXPECT_TRUE(testsupport::MessageShown(
            QStringLiteral("Le chargé d'affaires LÉA ROUX existe déjà dans la base ") + Register +
            QStringLiteral(".")));
        Close(form);
    }));
    // One row in each table: the names went to separate lists, and the repeated manager was not
    // stored.
    EXPECT_EQ(Rows(Register, QStringLiteral("WhoQuoteTable")), 1);
    EXPECT_EQ(Rows(Register, QStringLiteral("WhoManageTable")), 1);
}

} // namespace
