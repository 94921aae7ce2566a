/*
 * Drives the management window against a register database and the quotation's own copy, checking
 * what the window shows, accepts and stores. A test usually builds the register first, opens a
 * quotation, marks the copy as declared where the case needs it, then runs a function on the shown
 * form that ends by closing it. Closing is what saves, so the stored rows are read after Show
 * returns, and a second showing checks that they load back. The register and the copy must agree
 * on the quotation's key and state. Register, DecimalSeparator and the script log are shared
 * state, which is why tests with several passes clear or restore them in between.
 */
#include "tests/management/ManagementFixture.h"

#include "platform/basic/Regional.h"

namespace {

using testsupport::ManagementFixture;
using testsupport::RegisterContent;
using testsupport::RegisterQuotation;
using testsupport::RegisterVersion;

// Starts from the fixture with only the register's path set. Each test builds the register's
// content itself, because the declaration state decides what the window offers.
class DataTest : public ManagementFixture {
protected:
    // The base set-up runs first, then the program is pointed at the register's path. No register
    // is created here, so a test must build one before it opens a quotation.
    void SetUp() override {
        ManagementFixture::SetUp();
        ManagementBaseFile = Register;
    }
    // The register holds the quotation of key 1.5 at `state`, with its revisions below it.
    static void Declared(int state, const QString& estimator = QStringLiteral("Paul Martin")) {
        // The revisions below `state` are numbered from 1, and the one numbered `state` is still
        // in preparation and gets no row. State 3 gives rows 1 and 2, which the window shows as A
        // and B, with C in preparation; state 1 gives none.
        RegisterContent c;
        RegisterQuotation q{1.5, QStringLiteral("C1"), QStringLiteral("D-100"), QStringLiteral("Titre")};
        q.state = state;
        c.quotations = {q};
        // The key 3.5 is the one each revision carries in whoQuote. The two must stay equal for
        // the window to show the estimator's name beside a revision.
        c.estimators = {{3.5, estimator}};
        // The cap keeps the final state 9999 from creating thousands of rows: it stops at revision
        // 49. Below 50 the state itself is the limit.
        for (int n = 1; n < std::min(state, 50); ++n) {
            // Values grow with n so that a wrong revision shows up at once: revision 2 costs 200
            // and has "Texte 2". Only the first of the four variant prices is set; the zeros check
            // that an unused variant appears as an empty box.
            RegisterVersion v{1.5, n, 100.0 * n, {1, 0, 0, 0}, {QStringLiteral("Texte %1").arg(n)}};
            v.whoQuote = 3.5;
            v.quality = n;
            // The fraction is the time of day: 0.25 of a day is 06:00, so revision 2 is issued on
            // 02.01.2026 at 06:00.
            v.date = basic::DateSerial(2026, 1, n) + 0.25;
            v.comments = QStringLiteral("Révision %1").arg(n);
            c.versions.push_back(v);
        }
        testsupport::BuildRegister(Register, c);
    }
};

// Every field of the opening tab goes into the quotation's row as the window shows it, and comes
// back from it.
TEST_F(DataTest, TheOpeningFieldsAreSavedIntoTheCopyAndLoadedBack) {
    // Only the fourth list is filled, with one project kind, so the combo box has a single entry
    // to choose and the later count of 1 is meaningful.
    testsupport::BuildRegister(Register, {{}, {}, {}, {{7.5, QStringLiteral("Gymnase")}}});
    ASSERT_NE(Quotation(), nullptr);
    // The spaces around the currency are deliberate: both the caption and the stored field must
    // come out as "EUR".
    Current()->MasterMoney = QStringLiteral(" EUR ");
    ASSERT_TRUE(Show([](GestionForm& form) {
        EXPECT_EQ(form.Currency1->Caption(), QStringLiteral("EUR"));
        // These dates and times are there before anything is typed. Boxes 1 and 3 hold the bound
        // date and time, boxes 2 and 0 the postponed ones. Only 1 and 3 are edited below, so the
        // postponed pair must be stored with its initial 03.02.2026 and 10:30.
        EXPECT_EQ(form.MaskEdBox[1]->Text(), QStringLiteral("03.02.2026"));
        EXPECT_EQ(form.MaskEdBox[0]->Text(), QStringLiteral("10:30"));
        // Typed in lower case on purpose: the key filter raises the letters as they arrive, so
        // "C-42" is what gets stored. The quotation number below goes the same way.
        Type(form.Client[6], QStringLiteral("c-42"));
        Type(form.Client[0], QStringLiteral(" Bâtiments Roux "));
        Choose(form.Sex, QStringLiteral("Mesdames"));
        Type(form.Client[2], QStringLiteral("Roux"));
        Type(form.Client[1], QStringLiteral("3 place Verte"));
        // The postcode is left empty to check that its place in the joined address survives. The
        // stored value is "3 place Verte |  | Lyon", and without the empty middle part the town
        // would load back into the postcode box.
        Type(form.Client[7], QString());
        Type(form.Client[8], QStringLiteral("Lyon"));
        Type(form.Client[3], QStringLiteral("04 78 00"));
        Type(form.Client[4], QStringLiteral("04 78 01"));
        Type(form.Client[5], QStringLiteral("roux@exemple.fr"));
        Type(form.Devis[2], QStringLiteral("d-2026-7"));
        Type(form.Devis[0], QStringLiteral("Gymnase municipal"));
        Type(form.Devis[1], QStringLiteral("1500.5"));
        Type(form.MaskEdBox[1], QStringLiteral("01032026"));
        Type(form.MaskEdBox[3], QStringLiteral("1415"));
        Choose(form.ProjectKind, QStringLiteral("Gymnase"));
        Type(form.Devis3, QStringLiteral("Deux lots"));
        Close(form);
    }));
    // The order of these names must match the expected list below position by position, since the
    // two are compared as whole lists.
    const QStringList fields = {"QUO-ClientNumber",   "QUO-Company",         "QUO-Contact",
                                "QUO-Address",        "QUO-Telephone",       "QUO-Telefax",
                                "QUO-Email",          "QUO-QuotationNumber", "QUO-Title",
                                "QUO-EstimatedPrice", "QUO-BoundDate",       "QUO-BoundTime",
                                "QUO-DelayedDate",    "QUO-DelayedTime",     "QUO-ProjectKindString",
                                "QUO-Comments",       "QUO-Currency",        "QUO-Database",
                                "QUO-StoredState",    "QUO-VirtualNumber"};
    QStringList stored;
    for (const QString& f : fields)
        stored << Local(f).toString();
    // Several values differ from what was typed: the company loses its outer spaces, the title and
    // name are joined into one contact, the three address boxes are joined with bars, and the
    // comment is padded with spaces to 128 characters.
    EXPECT_EQ(stored, QStringList({"C-42",
                                   "Bâtiments Roux",
                                   "Mesdames Roux",
                                   "3 place Verte |  | Lyon",
                                   "04 78 00",
                                   "04 78 01",
                                   "roux@exemple.fr",
                                   "D-2026-7",
                                   "Gymnase municipal",
                                   "1500.5",
                                   "01.03.2026",
                                   "14:15",
                                   "03.02.2026",
                                   "10:30",
                                   "Gymnase",
                                   QStringLiteral("Deux lots").leftJustified(128, u' '),
                                   "EUR",
                                   Register,
                                   "0",
                                   "0"}));
    // The second showing starts from the stored row, so it proves that the joined contact and
    // address are split back into the same boxes.
    ASSERT_TRUE(Show([](GestionForm& form) {
        EXPECT_EQ(form.Client[6]->Text(), QStringLiteral("C-42"));
        EXPECT_EQ(form.Client[0]->Text(), QStringLiteral("Bâtiments Roux"));
        EXPECT_EQ(form.Sex->Text(), QStringLiteral("Mesdames"));
        EXPECT_EQ(form.Client[2]->Text(), QStringLiteral("Roux"));
        EXPECT_EQ(form.Client[1]->Text(), QStringLiteral("3 place Verte"));
        EXPECT_EQ(form.Client[7]->Text(), QString());
        EXPECT_EQ(form.Client[8]->Text(), QStringLiteral("Lyon"));
        EXPECT_EQ(form.Client[5]->Text(), QStringLiteral("roux@exemple.fr"));
        EXPECT_EQ(form.Devis[1]->Text(), QStringLiteral("1500.5"));
        EXPECT_EQ(form.MaskEdBox[3]->Text(), QStringLiteral("14:15"));
        EXPECT_EQ(form.ProjectKind->Text(), QStringLiteral("Gymnase"));
        // Loading a saved kind must select the existing entry, not add a second one of the same
        // name.
        EXPECT_EQ(form.ProjectKind->ListCount(), 1);
        // The padding of the memo is not the user's.
        EXPECT_EQ(form.Devis3->Text(), QStringLiteral("Deux lots"));
        // An emptied comment stays empty.
        Type(form.Devis3, QString());
        Close(form);
    }));
    // An empty comment is stored as an empty string and not as 128 spaces, unlike the padded "Deux
    // lots".
    EXPECT_EQ(Local(QStringLiteral("QUO-Comments")).toString(), QString());
    ASSERT_TRUE(Show([](GestionForm& form) {
        EXPECT_EQ(form.Devis3->Text(), QString());
        Close(form);
    }));
}

// The contact and the address as the copy keeps them, read into the boxes; what a value does not
// give is left as the window's design has it (title "Monsieur", empty boxes).
TEST_F(DataTest, TheContactAndTheAddressOfTheCopyAreSplitIntoTheirBoxes) {
    testsupport::BuildRegister(Register);
    ASSERT_NE(Quotation(), nullptr);
    struct Case {
        const char* contact;
        const char* address;
        const char* title;
        const char* name;
        const char* street;
        const char* zip;
        const char* town;
    };
    // The cases cover a title recognised whatever its case, extra spaces after it, an unknown
    // title and none at all. "Docteur" is not a known title, so the whole text stays in the name
    // box. Addresses are cut at the bars with or without spaces around them, and missing parts
    // give empty boxes.
    const Case cases[] = {
        {"mAdAmE Claire Durand", "1 rue Haute | 75001 | Paris", "Madame", "Claire Durand", "1 rue Haute",
         "75001", "Paris"},
        {"MESDEMOISELLES  Roux", "1 rue Haute|75001", "Mesdemoiselles", "Roux", "1 rue Haute", "75001", ""},
        {"Docteur Knock", "1 rue Haute", "Monsieur", "Docteur Knock", "1 rue Haute", "", ""},
        {"Knock", "  1 rue Haute  ", "Monsieur", "Knock", "1 rue Haute", "", ""},
    };
    // The updates below only change rows that exist, so one is inserted first. Without it each
    // case would load a quotation with no contact or address.
    Execute(CurrentSlot().QuotationFilePaths,
            QStringLiteral("INSERT INTO ManagementQuotationTable (\"QUO-Title\") VALUES ('t')"));
    for (const Case& k : cases) {
        // Both columns are rewritten for each case, so nothing saved by the previous closing
        // carries over.
        Execute(
            CurrentSlot().QuotationFilePaths,
            QStringLiteral("UPDATE ManagementQuotationTable SET \"QUO-Contact\" = ?, \"QUO-Address\" = ?"),
            {QString::fromUtf8(k.contact), QString::fromUtf8(k.address)});
        ASSERT_TRUE(Show([&](GestionForm& form) {
            EXPECT_EQ(form.Sex->Text(), QString::fromUtf8(k.title)) << k.contact;
            EXPECT_EQ(form.Client[2]->Text(), QString::fromUtf8(k.name)) << k.contact;
            EXPECT_EQ(form.Client[1]->Text(), QString::fromUtf8(k.street)) << k.address;
            EXPECT_EQ(form.Client[7]->Text(), QString::fromUtf8(k.zip)) << k.address;
            EXPECT_EQ(form.Client[8]->Text(), QString::fromUtf8(k.town)) << k.address;
            Close(form);
        }));
    }
}

// The revisions are stepped through with "<<" and ">>": the declared ones from the register and
// locked, the one in preparation open; each end beeps and turns its button off.
TEST_F(DataTest, TheRevisionsAreSteppedThroughUpToBothEnds) {
    Declared(3);
    ASSERT_NE(Quotation(), nullptr);
    // The key and the state repeat those given to Declared, which ties the copy to the register's
    // quotation. The copy has to exist first, so this follows the opening of the quotation.
    DeclaredCopy(1.5, 3);
    // Counts the beeps in the whole log, which is not cleared during the test. The expected
    // numbers therefore add up: 1 after the upper end, 2 after the lower one.
    const auto beeps = [] {
        int n = 0;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            n += r.kind == ui::DialogKind::Beep;
        return n;
    };
    ASSERT_TRUE(Show(
        [&](GestionForm& form) {
            ASSERT_EQ(form.Label5->Caption(), QStringLiteral("C"));
            // Marks the revision in preparation with a value found nowhere in the register, so
            // that it can be recognised after stepping away and back.
            Type(form.PrixVente, QStringLiteral("333"));
            form.Command8->click();
            EXPECT_EQ(beeps(), 1);
            EXPECT_FALSE(form.Command8->isEnabled());
            EXPECT_TRUE(testsupport::MessageShown(
                QStringLiteral("Aucune révision n'est répertoriée au delà de la révision C")));
            // The position counts from 0, so A is 0, B is 1 and C is 2. It must not move when the
            // step past the end is refused.
            EXPECT_EQ(form.RevisionShown, 2);

            // Stepping back from the end must also turn ">>" on again, since there is now a later
            // revision to go to.
            form.Command7->click();
            EXPECT_EQ(form.Label5->Caption(), QStringLiteral("B"));
            EXPECT_TRUE(form.Command8->isEnabled());
            // Prices from the register are shown with two decimals, while the copy's own "333"
            // comes back below exactly as typed.
            EXPECT_EQ(form.PrixVente->Text(), QStringLiteral("200.00"));
            EXPECT_EQ(form.Variante[0]->Text(), QStringLiteral("1.00"));
            EXPECT_EQ(form.Variante[1]->Text(), QString());
            EXPECT_EQ(form.VarText[0]->Text(), QStringLiteral("Texte 2"));
            EXPECT_EQ(form.WhoQuote->Text(), QStringLiteral("Paul Martin"));
            EXPECT_EQ(form.DateEmission->Text(), QStringLiteral("02.01.2026"));
            EXPECT_EQ(form.TimeEmission->Text(), QStringLiteral("06:00"));
            EXPECT_EQ(form.Chrono->Text(), QStringLiteral("2"));
            EXPECT_EQ(form.Comments->Text(), QStringLiteral("Révision 2"));
            EXPECT_FALSE(form.PrixVente->isEnabled());
            EXPECT_TRUE(form.Comments->Locked());
            EXPECT_FALSE(form.Command1[0]->isEnabled());

            form.Command7->click();
            EXPECT_EQ(form.Label5->Caption(), QStringLiteral("A"));
            // One step more from A: the position stays at 0, the second beep is logged and "<<"
            // goes off.
            form.Command7->click();
            EXPECT_EQ(beeps(), 2);
            EXPECT_FALSE(form.Command7->isEnabled());
            EXPECT_EQ(form.RevisionShown, 0);

            // Two steps are needed from A, through B to C, which also shows that the refused step
            // before did not shift the position.
            form.Command8->click();
            form.Command8->click();
            EXPECT_EQ(form.Label5->Caption(), QStringLiteral("C"));
            // The revision in preparation is the copy's, as it was left.
            EXPECT_EQ(form.PrixVente->Text(), QStringLiteral("333"));
            EXPECT_TRUE(form.PrixVente->isEnabled());
            EXPECT_TRUE(form.Command1[0]->isEnabled());
            Close(form);
        },
        [] { ui::TestScript::Answer(ui::vbOK); }));
}

// The revision in preparation is saved only while it is shown; the result row always.
TEST_F(DataTest, OnlyTheRevisionInPreparationShownIsSaved) {
    Declared(3);
    ASSERT_NE(Quotation(), nullptr);
    DeclaredCopy(1.5, 3);
    ASSERT_TRUE(Show([](GestionForm& form) {
        Type(form.PrixVente, QStringLiteral("12"));
        // The boxes count from 0 and the fields from 1, so index 2 ends up in VS-PriceVs3 and
        // VS-TextVs3.
        Type(form.Variante[2], QStringLiteral("3"));
        Type(form.VarText[2], QStringLiteral("Option trois"));
        Type(form.Chrono, QStringLiteral("42"));
        Type(form.Comments, QStringLiteral("En cours"));
        Close(form);
    }));
    // The date, the time and the currency are not typed above. They are in the list to check that
    // the window supplies them itself when it saves the revision.
    const QStringList fields = {"VS-StdPrice",    "VS-PriceVs3",    "VS-TextVs3", "VS-QualityNumber",
                                "VS-VersionDate", "VS-VersionTime", "VS-Currency"};
    QStringList stored;
    for (const QString& f : fields)
        stored << LocalVersion(3, f).toString();
    EXPECT_EQ(stored, QStringList({"12", "3", "Option trois", "42", "03.02.2026", "10:30", "EUR"}));
    // Trimmed because the comment is a memo that can be stored with padding spaces.
    EXPECT_EQ(LocalVersion(3, QStringLiteral("VS-Comments")).toString().trimmed(),
              QStringLiteral("En cours"));
    // One row is revision 3 and the other is the result row, kept under version number 9999.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementVersionTable")), 2);

    // Removes the rows of the first showing, so that the count at the end cannot include them.
    Execute(CurrentSlot().QuotationFilePaths, QStringLiteral("DELETE FROM ManagementVersionTable"));
    ASSERT_TRUE(Show([&](GestionForm& form) {
        form.Command7->click();
        // Emptied again once B is shown, so that the row counted afterwards can only come from the
        // closing. Revision 3 would reappear here if the window saved it while another revision
        // was on screen.
        Execute(CurrentSlot().QuotationFilePaths, QStringLiteral("DELETE FROM ManagementVersionTable"));
        Close(form);
    }));
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("ManagementVersionTable")), 1);
    EXPECT_EQ(LocalVersion(9999, QStringLiteral("VS-VersionNumber")).toInt(), 9999);
}

// Which buttons each tab gives, by the declaration state.
TEST_F(DataTest, TheTabsSetTheButtonsByTheDeclarationState) {
    struct Case {
        int state;
        int tab;
        bool declare, previous, next, letter;
    };
    // Before the declaration only the opening tab can declare; from state 1 on that moves to tabs
    // 1 and 2, and at 9999 nothing is left to declare. Stepping and the letter belong to tab 1,
    // except that state 0 has no revisions to step through. At state 1 both step buttons are on
    // although A is the only revision, because an end is found by the click.
    const Case cases[] = {
        {0, 0, true, false, false, false},  {0, 1, false, false, false, true},
        {0, 2, false, false, false, false}, {1, 0, false, false, false, false},
        {1, 1, true, true, true, true},     {1, 2, true, false, false, false},
        {3, 0, false, false, false, false}, {3, 1, true, true, true, true},
        {3, 2, true, false, false, false},  {9999, 0, false, false, false, false},
        {9999, 1, false, true, true, true}, {9999, 2, false, false, false, false},
    };
    int quotation = 0;
    for (int state : {0, 1, 3, 9999}) {
        // State 0 still needs a register to open, so it borrows that of state 1. What makes it
        // undeclared is that DeclaredCopy is skipped for it below.
        Declared(state == 0 ? 1 : state);
        // Each state gets a file name of its own, Etat1.dev to Etat4.dev, so no pass opens the
        // copy left by an earlier one.
        ASSERT_NE(Quotation(QStringLiteral("Etat%1.dev").arg(++quotation)), nullptr);
        if (state > 0)
            DeclaredCopy(1.5, state);
        ASSERT_TRUE(Show([&](GestionForm& form) {
            for (const Case& k : cases) {
                if (k.state != state)
                    continue;
                form.SSTab1->SetTab(k.tab);
                EXPECT_EQ(form.Command1[0]->isEnabled(), k.declare) << state << " tab " << k.tab;
                EXPECT_EQ(form.Command7->isEnabled(), k.previous) << state << " tab " << k.tab;
                EXPECT_EQ(form.Command8->isEnabled(), k.next) << state << " tab " << k.tab;
                EXPECT_EQ(form.Command9->isEnabled(), k.letter) << state << " tab " << k.tab;
            }
            Close(form);
        }));
        // The order matters: the window is closed so that the register is released, then the file
        // is deleted so that the next pass can build it anew. The check stops the test here if
        // something still holds the file.
        CloseWindow(Current());
        fs::Kill(Register);
        ASSERT_FALSE(fs::FileExists(Register)) << "the register is still held";
    }
}

// Each key filter, typed as the user types: the key kept, changed or refused with a beep.
TEST_F(DataTest, TheKeyFiltersKeepChangeOrRefuseWhatIsTyped) {
    // The copy is not marked as declared, so the opening's boxes can be typed into. The revision's
    // boxes are tested separately at the end with a declared copy.
    Declared(1);
    ASSERT_NE(Quotation(QStringLiteral("Ouvert.dev")), nullptr);
    struct Case {
        int box; // 0 Client(6), 1 Client(3), 2 Devis(2), 3 Devis(1)
        const char* before;
        const char* typed;
        const char* separator;
        const char* after; // nullptr: refused with a beep
    };
    // The client number takes a space, "/" and "_" but no accented letter, while the quotation
    // number refuses the space. In the price, point and comma both become the current separator,
    // so "." after "12" gives "12," when that is a comma. A second separator is refused even if
    // the first is the other character, as with "12." and ",". A minus is only taken at the start.
    const Case cases[] = {
        {0, "", "a", ".", "A"},     {0, "", " ", ".", " "},        {0, "", "/", ".", "/"},
        {0, "", "_", ".", "_"},     {0, "", "!", ".", nullptr},    {0, "", "@", ".", nullptr},
        {0, "", "é", ".", nullptr}, {0, "", "{", ".", nullptr},    {1, "", "z", ".", "Z"},
        {2, "", "b", ".", "B"},     {2, "", "-", ".", "-"},        {2, "", " ", ".", nullptr},
        {2, "", "+", ".", nullptr}, {3, "12", ".", ".", "12."},    {3, "12", ",", ".", "12."},
        {3, "12", ".", ",", "12,"}, {3, "12,", ",", ",", nullptr}, {3, "12.", ",", ",", nullptr},
        {3, "", "-", ".", "-"},     {3, "1", "-", ".", nullptr},   {3, "", "a", ".", nullptr},
        {3, "", "7", ".", "7"},
    };
    ASSERT_TRUE(Show([&](GestionForm& form) {
        ui::TextBox* boxes[] = {form.Client[6], form.Client[3], form.Devis[2], form.Devis[1]};
        for (const Case& k : cases) {
            // The filter reads this global at each key, so it can be changed while the window is
            // open.
            DecimalSeparator = QString::fromLatin1(k.separator);
            ui::TextBox* box = boxes[k.box];
            box->SetText(QString::fromUtf8(k.before));
            // Clears the log before the key, so that the last entry read below belongs to this key
            // alone.
            ui::TestScript::ClearLog();
            Key(box, QString::fromUtf8(k.typed));
            const bool beeped =
                !ui::TestScript::Log().empty() && ui::TestScript::Log().back().kind == ui::DialogKind::Beep;
            // A refused key must leave the text as it was, hence the comparison with `before` when
            // no result is given.
            EXPECT_EQ(box->Text(), QString::fromUtf8(k.after ? k.after : k.before))
                << k.box << " " << k.typed;
            EXPECT_EQ(beeped, k.after == nullptr) << k.box << " " << k.typed;
        }
        // Put back before going on, because the checks below and the saving of the price use the
        // point.
        DecimalSeparator = QStringLiteral(".");
        // A second "-" at the start is refused as well.
        form.Devis[1]->SetText(QStringLiteral("-1"));
        QTest::mouseClick(form.Devis[1], Qt::LeftButton);
        // Home puts the cursor at position 0, where a minus would normally be taken. The refusal
        // can then only come from the one already there.
        QTest::keyClick(form.Devis[1], Qt::Key_Home);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-"));
        EXPECT_EQ(form.Devis[1]->Text(), QStringLiteral("-1"));
        form.Devis[1]->SetText(QString());
        Close(form);
    }));
    // The document number takes digits only.
    CloseWindow(Current());
    // The register is rebuilt at state 2 so that a revision is in preparation, since the document
    // number and the selling price belong to it.
    fs::Kill(Register);
    Declared(2);
    ASSERT_NE(Quotation(QStringLiteral("Revision.dev")), nullptr);
    DeclaredCopy(1.5, 2);
    ASSERT_TRUE(Show([&](GestionForm& form) {
        Type(form.Chrono, QStringLiteral("1a2-3"));
        EXPECT_EQ(form.Chrono->Text(), QStringLiteral("123"));
        // The second "-" and the second "." are dropped and the rest is kept in order, so
        // "-1-2.5.6" becomes "-12.56".
        Type(form.PrixVente, QStringLiteral("-1-2.5.6"));
        EXPECT_EQ(form.PrixVente->Text(), QStringLiteral("-12.56"));
        Close(form);
    }));
}

// The result options: "Gagné au prix de" empties the price and stamps today; the others blank the
// date and turn the price off.
TEST_F(DataTest, TheResultOptionsEmptyThePriceAndStampOrBlankTheDate) {
    Declared(2);
    ASSERT_NE(Quotation(), nullptr);
    DeclaredCopy(1.5, 2);
    ASSERT_TRUE(Show([](GestionForm& form) {
        form.SSTab1->SetTab(2);
        ASSERT_TRUE(form.Option1[1]->isEnabled());
        ClickOption(form.Option1[1]);
        EXPECT_TRUE(form.WinPrice->isEnabled());
        EXPECT_EQ(form.AttribDate->Text(), QStringLiteral("03.02.2026"));
        // Typed only so that there is something to lose: choosing another option must clear it and
        // not just turn the box off.
        Type(form.WinPrice, QStringLiteral("9000"));
        ClickOption(form.Option1[2]);
        EXPECT_EQ(form.WinPrice->Text(), QString());
        EXPECT_FALSE(form.WinPrice->isEnabled());
        EXPECT_EQ(form.AttribDate->Text(), ManagementRules::kEmptyDate);
        // Going back to the first option has to enable the price and stamp the date again, since
        // the option before blanked both.
        ClickOption(form.Option1[1]);
        Type(form.WinPrice, QStringLiteral("8000"));
        Close(form);
    }));
    // The result row reuses the version fields: VS-StdPrice holds the winning price and
    // VS-VersionDate the date of the award.
    EXPECT_EQ(LocalVersion(9999, QStringLiteral("VS-Result")).toInt(), 1);
    EXPECT_EQ(LocalVersion(9999, QStringLiteral("VS-StdPrice")).toString(), QStringLiteral("8000"));
    EXPECT_EQ(LocalVersion(9999, QStringLiteral("VS-VersionDate")).toString(), QStringLiteral("03.02.2026"));
    // Loaded back, the option's own handling does not empty what was saved.
    ASSERT_TRUE(Show([](GestionForm& form) {
        EXPECT_TRUE(form.Option1[1]->Value());
        EXPECT_EQ(form.WinPrice->Text(), QStringLiteral("8000"));
        EXPECT_EQ(form.AttribDate->Text(), QStringLiteral("03.02.2026"));
        Close(form);
    }));
}

// A postponed date edited by the user reaches the register when the window closes; out of range it
// is refused with its warning, and a register that does not answer is given up after six attempts,
// once for the whole showing.
TEST_F(DataTest, AnEditedPostponedDateIsWrittenToTheRegisterAtClosing) {
    Declared(2);
    ASSERT_NE(Quotation(), nullptr);
    DeclaredCopy(1.5, 2);
    // Reads the date from the register, not from the copy, as a number of days whose fraction is
    // the time.
    const auto delayed = [] {
        return Registered(
                   QStringLiteral(
                       "SELECT \"QUO-DelayedDate\" FROM \"Quotation\" WHERE \"QUO-VirtualNumber\" = 1.5"))
            .toDouble();
    };
    struct Case {
        const char* date;
        const char* time;
        bool written;
        double value;
    };
    // The check is on the typed parts, not on the resulting date. 24:60 is accepted and counts as
    // 25 hours, so 31.12.2049 becomes 01.01.2050 at 01:00 and is written, while a typed year 2050
    // or month 13 is refused.
    const Case cases[] = {
        {"15062026", "0930", true, basic::DateSerial(2026, 6, 15) + 9.5 / 24},
        {"31122049", "2460", true, basic::DateSerial(2050, 1, 1) + 1.0 / 24},
        {"15062050", "0930", false, 0},
        {"15132026", "0930", false, 0},
    };
    const QString refused =
        QStringLiteral("Le format de la date de réponse reportée est incorrect. La date doit être "
                       "exprimée sous la forme jj.mm.aaaa et le temps sous la forme hh:mm") +
        CRLF2 + QStringLiteral("Elle ne sera pas mise à jour dans la base centrale !");
    for (const Case& k : cases) {
        // The 7 is a marker: if it is still there after closing, nothing was written.
        Execute(Register, QStringLiteral("UPDATE \"Quotation\" SET \"QUO-DelayedDate\" = 7"));
        ui::TestScript::ClearLog();
        ASSERT_TRUE(Show(
            [&](GestionForm& form) {
                Type(form.MaskEdBox[2], QString::fromLatin1(k.date));
                Type(form.MaskEdBox[0], QString::fromLatin1(k.time));
                Close(form);
            },
            [&] {
                // An answer is queued only where the warning is expected.
                if (!k.written)
                    ui::TestScript::Answer(ui::vbOK);
            }));
        EXPECT_NEAR(delayed(), k.written ? k.value : 7, 1e-9) << k.date;
        EXPECT_EQ(testsupport::MessageShown(refused), !k.written) << k.date << testsupport::ScriptLog();
    }

    // The window's own assignments are no edit: a date another user wrote meanwhile stays.
    ASSERT_TRUE(Show([](GestionForm& form) {
        // Written behind the window's back while it is open. If the window took its own loading of
        // the boxes for an edit, closing would overwrite this 8.
        Execute(Register, QStringLiteral("UPDATE \"Quotation\" SET \"QUO-DelayedDate\" = 8"));
        Close(form);
    }));
    EXPECT_EQ(delayed(), 8);

    // The quotation gone from the register while the window is open: six attempts one second
    // apart, the warning once; the next save of the same showing does not try again.
    ui::TestScript::ClearLog();
    int64_t waited = 0;
    ASSERT_TRUE(Show(
        [&](GestionForm& form) {
            Type(form.MaskEdBox[2], QStringLiteral("15062026"));
            // With the row gone each attempt to write fails, which drives the retries to their
            // limit.
            Execute(Register, QStringLiteral("DELETE FROM \"Quotation\""));
            const int64_t mark = Mark();
            form.SelectTab(1);
            // Stepping to another revision saves too, so the attempts run here, before the window
            // closes.
            form.Command7->click();
            waited = Elapsed(mark);
            const int64_t second = Mark();
            Close(form);
            EXPECT_EQ(Elapsed(second), 0);
        },
        [] { ui::TestScript::Answer(ui::vbOK); }));
    // Six attempts have five pauses of 1000 ms between them.
    EXPECT_EQ(waited, 5000);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList(
                  QStringLiteral("Impossible d'accèder à la base ") + Register +
                  QStringLiteral(". La date de réponse reportée ne sera pas mise à jour en base centrale.")));
}

// Before the opening is declared the postponed date belongs to the opening: editing it writes
// nothing into the register and asks nothing.
TEST_F(DataTest, APostponedDateBeforeTheOpeningWaitsForIt) {
    testsupport::BuildRegister(Register);
    ASSERT_NE(Quotation(), nullptr);
    const int64_t mark = Mark();
    ASSERT_TRUE(Show([](GestionForm& form) {
        Type(form.MaskEdBox[2], QStringLiteral("15062026"));
        Close(form);
    }));
    // The 500 ms cover the whole showing. One pause between attempts would already add 1000, so
    // the register was not retried.
    EXPECT_EQ(Elapsed(mark), 500);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // The edited date is kept in the quotation's copy instead.
    EXPECT_EQ(Local(QStringLiteral("QUO-DelayedDate")).toString(), QStringLiteral("15.06.2026"));
}

} // namespace
