/*
 * Drives a quotation window through scripted answers and reads back the GES_ names defined in its
 * environment workbook. A test opens a quotation, with a declaration typed into the management
 * window or without one, then changes the stored management rows, saves or reopens, and compares
 * the definitions. Answers are queued ahead of the call that consumes them, so paths, message
 * replies and window input come first and the menu click or form call last. Inserting a row does
 * not by itself change a name: closing the management window, opening a quotation, Save As or
 * LoadENVVar must follow before the names are checked.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "core/Wendrix_Management.h"
#include "management/GestionForm.h"
#include "management/ManagementForm.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "tests/support/RegisterBuilder.h"
#include "tests/support/TypeInto.h"


namespace {

// The quotation's management data reach the names of its environment workbook when the
// management window closes, when the quotation opens and after Save As.
class ManagementNamesTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        testsupport::BuildRegister(Register);
        ManagementBaseFile = Register;
    }
    // The next management window is filled with these fields and closed.
    static void AnswerManagementWindow(const QString& client, const QString& number, const QString& title) {
        // The lambda copies the three strings because it runs when the window is shown, after this
        // function has returned and its reference parameters may be gone.
        testsupport::AnswerManagementWindow([=](GestionForm& form) {
            testsupport::TypeInto(form.Client[6], client);
            testsupport::TypeInto(form.Devis[2], number);
            testsupport::TypeInto(form.Devis[0], title);
            form.Command1[4]->click();
        });
    }
    static inline const QString Register = Folder + QStringLiteral("Registre.zxc");
    // Client C042 and number D-17 are fixed; callers choose only the file name and the title. The
    // path, the Yes and the window input must all be queued before the menu click. Returns null
    // when no quotation is open afterwards, so callers assert on the pointer before using it.
    Poste* DeclaredQuotation(const QString& name, const QString& title) {
        UseManagementBase = true;
        ui::TestScript::AnswerPaths({Folder + name});
        ui::TestScript::Answer(ui::vbYes);
        AnswerManagementWindow(QStringLiteral("C042"), QStringLiteral("D-17"), title);
        main_->MnuFileItem_Click(1);
        return OpenCount() ? Current() : nullptr;
    }
    // The definition of a name as the workbook keeps it, "<absent>" when it has none.
    static QString Name(Poste* w, const QString& name) {
        // The name is looked up first so that a missing name and one defined as an empty text give
        // different results: <absent> against two quotation marks.
        return w->Environment().Book().DefinedNames().HasName(name)
                   ? w->Environment().Book().DefinedNames().DefinedName(name)
                   : QStringLiteral("<absent>");
    }
    // A text is kept in a name as a quoted literal, so C042 is compared as "C042" with its marks.
    // Marks inside the text are not doubled here, so a title that holds some is checked through a
    // formula cell instead.
    static QString Quoted(const QString& text) { return u'"' + text + u'"'; }
    static void ExpectAllEmpty(Poste* w) {
        for (const QString& name : Wendrix::ManagementNames())
            EXPECT_EQ(Name(w, name), QStringLiteral("\"\"")) << name.toStdString();
    }
    static void AddRevision(Poste* w, int number, const QString& estimator) {
        // The column names contain a hyphen, so SQL needs them in double quotes; unquoted, the
        // hyphen would be read as a minus sign.
        w->State().MinuteObjectDatabase->Execute(
            QStringLiteral("INSERT INTO ManagementVersionTable (\"VS-VersionNumber\", \"VS-WhoQuoteString\") "
                           "VALUES (?, ?)"),
            {number, estimator});
    }
};

TEST_F(ManagementNamesTest, TheManagementWindowDefinesTheNamesEachTimeItCloses) {
    Poste* w = DeclaredQuotation(QStringLiteral("ecole.dev"), QStringLiteral("École des Tilleuls"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(Name(w, QStringLiteral("GES_Num_Client")), Quoted(QStringLiteral("C042")));
    EXPECT_EQ(Name(w, QStringLiteral("GES_Num_Devis")), Quoted(QStringLiteral("D-17")));
    EXPECT_EQ(Name(w, QStringLiteral("GES_Libelle_Devis")), Quoted(QStringLiteral("École des Tilleuls")));
    // A new declaration is at its first revision letter; the only version row is the result's,
    // which the window keeps from its first closing on.
    EXPECT_EQ(Name(w, QStringLiteral("GES_Revision_Devis")), Quoted(QStringLiteral("A")));
    EXPECT_EQ(Name(w, QStringLiteral("GES_Num_Révision")), Quoted(QStringLiteral("9999")));
    // The file names of the environment are still there beside them.
    EXPECT_TRUE(w->Environment().Book().DefinedNames().HasName(QStringLiteral("ENV_NomDeFichier")));

    // A formula of the environment shows the title, and the next showing of the window updates it.
    w->Environment().Book().SetFormulaSRC(1, 2, 2, QStringLiteral("GES_Libelle_Devis"));
    w->Environment().Book().SetFormulaSRC(1, 3, 2, QStringLiteral("GES_Nom_Chiffreur"));
    EXPECT_EQ(w->Environment().Book().TextSRC(1, 2, 2), QStringLiteral("École des Tilleuls"));
    AddRevision(w, 3, QStringLiteral("Paul Martin"));
    AnswerManagementWindow(QStringLiteral("C042"), QStringLiteral("D-17"), QStringLiteral("Gymnase"));
    ForMainOnly::ShowManagementForm();
    EXPECT_EQ(Name(w, QStringLiteral("GES_Libelle_Devis")), Quoted(QStringLiteral("Gymnase")));
    // Row 3 was added after the row shown as 9999 and replaces it although its number is smaller.
    // The number is padded to four digits.
    EXPECT_EQ(Name(w, QStringLiteral("GES_Num_Révision")), Quoted(QStringLiteral("0003")));
    // The names were redefined after the two formulas were entered, so the workbook is
    // recalculated before the cells are read.
    w->Environment().Book().Calc().Recalc();
    EXPECT_EQ(w->Environment().Book().TextSRC(1, 2, 2), QStringLiteral("Gymnase"));
    EXPECT_EQ(w->Environment().Book().TextSRC(1, 3, 2), QStringLiteral("Paul Martin"));

    // Closed unchanged, the window still republishes what is stored: a revision added meanwhile shows.
    AddRevision(w, 4, QStringLiteral("Léa Roux"));
    testsupport::AnswerManagementWindow([](GestionForm& form) { form.Command1[4]->click(); });
    ForMainOnly::ShowManagementForm();
    EXPECT_EQ(Name(w, QStringLiteral("GES_Libelle_Devis")), Quoted(QStringLiteral("Gymnase")));
    EXPECT_EQ(Name(w, QStringLiteral("GES_Nom_Chiffreur")), Quoted(QStringLiteral("Léa Roux")));
}

// The names must exist with an empty text, not be absent, so a formula that uses one still finds a
// defined name.
TEST_F(ManagementNamesTest, AQuotationWithoutManagementDataHasTheNamesAsEmptyTexts) {
    Poste* w = NewQuotation(QStringLiteral("rue.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ExpectAllEmpty(w);
}

TEST_F(ManagementNamesTest, OpeningAQuotationDefinesItsNamesAndDeletedDataEmptiesThem) {
    Poste* w = DeclaredQuotation(QStringLiteral("pont.dev"), QStringLiteral("Pont levant"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Row 7 goes in after the management window has closed, so the 0007 expected after reopening
    // comes from the saved row and not from what the window published.
    AddRevision(w, 7, QStringLiteral("Paul Martin"));
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    const QString dvz = Folder + QStringLiteral("Pont.DVZ");
    ASSERT_TRUE(fs::FileExists(dvz)) << testsupport::ScriptLog();
    w->MnuFileItem_Click(3);
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();

    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    // The earlier pointer belonged to the window that was closed, so it must be taken again from
    // the reopened quotation.
    w = Current();
    EXPECT_EQ(Name(w, QStringLiteral("GES_Libelle_Devis")), Quoted(QStringLiteral("Pont levant")));
    EXPECT_EQ(Name(w, QStringLiteral("GES_Num_Révision")), Quoted(QStringLiteral("0007")));
    EXPECT_EQ(Name(w, QStringLiteral("GES_Nom_Chiffreur")), Quoted(QStringLiteral("Paul Martin")));

    // The declaration deleted, the next definition of the environment empties every name.
    ui::TestScript::Answers({ui::vbYes, ui::vbYes, ui::vbOK});
    ForMainOnly::DeleteManagementData();
    // The revision number and the estimator come from the version rows, and ExpectAllEmpty checks
    // their names too, so this table is emptied as well before the names are redefined.
    w->State().MinuteObjectDatabase->Execute(QStringLiteral("DELETE FROM ManagementVersionTable"));
    w->LoadENVVar();
    ExpectAllEmpty(w);
}

TEST_F(ManagementNamesTest, SaveAsKeepsTheNamesWithTheDataItTransfersAndEmptiesThemOtherwise) {
    Poste* w = DeclaredQuotation(QStringLiteral("halle.dev"), QStringLiteral("Halle"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();

    // Transferred: the new file carries the declaration, and the names stay.
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Halle2.dev")});
    ui::TestScript::Answer(ui::vbYes);
    w->MnuFileItem_Click(5);
    ASSERT_TRUE(
        CurrentSlot().QuotationOriginalPaths.endsWith(QStringLiteral("Halle2.dev"), Qt::CaseInsensitive))
        << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Le devis courant comporte une gestion paramétrée.")))
        << testsupport::ScriptLog();
    EXPECT_EQ(Name(w, QStringLiteral("GES_Libelle_Devis")), Quoted(QStringLiteral("Halle")));
    // The name holds the file name without its folder. Both sides are compared in capitals, so the
    // letter case of the saved path does not matter.
    EXPECT_EQ(Name(w, QStringLiteral("ENV_NomDeFichier")).toUpper(), Quoted(QStringLiteral("HALLE2.DEV")));

    // Kept in the old file: the new copy has no declaration, so its names are empty.
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Halle3.dev")});
    ui::TestScript::Answer(ui::vbNo);
    w->MnuFileItem_Click(5);
    ASSERT_TRUE(
        CurrentSlot().QuotationOriginalPaths.endsWith(QStringLiteral("Halle3.dev"), Qt::CaseInsensitive))
        << testsupport::ScriptLog();
    // The stored declaration and the names are checked separately: names left over from Halle2
    // would show a title that this file no longer has.
    EXPECT_FALSE(ForMainOnly::HasManagementData());
    ExpectAllEmpty(w);
}

TEST_F(ManagementNamesTest, TheEnvironmentWorkbookReadsTheAddressPartsTheLettersAndQuotedTexts) {
    Poste* w = NewQuotation(QStringLiteral("parts.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    db::Database& d = *w->State().MinuteObjectDatabase;
    // One stored row and the names expected from it. The address is cut at each bar into street,
    // zip and town, and a part that is not there gives an empty text: "12 rue Haute|75001" leaves
    // the town empty.
    struct Case {
        const char* address;
        QVariant state;
        int version;
        const char* street;
        const char* zip;
        const char* town;
        const char* letters;
        const char* number;
    };
    // States read as letters in the manner of spreadsheet columns: 1 gives A and 27 gives AA,
    // while 0 also gives A and 651 gives the word CLOTURE. Versions are padded to at least four
    // digits and never cut, so 7 becomes 0007 and 12345 stays whole.
    const Case cases[] = {
        {"12 rue Haute|75001|Paris", 27, 7, "12 rue Haute", "75001", "Paris", "AA", "0007"},
        {"12 rue Haute|75001", 1, 12345, "12 rue Haute", "75001", "", "A", "12345"},
        {"12 rue Haute", 651, 0, "12 rue Haute", "", "", "CLOTURE", "0000"},
        {"", 0, 3, "", "", "", "A", "0003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Both tables are emptied so that a case is read from its own rows and not from those of
        // the case before.
        d.Execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
        d.Execute(QStringLiteral("DELETE FROM ManagementVersionTable"));
        d.Execute(QStringLiteral("INSERT INTO ManagementQuotationTable (\"QUO-Title\", \"QUO-Address\", "
                                 "\"QUO-StoredState\") VALUES (?, ?, ?)"),
                  {QStringLiteral("Le \"Grand\" Hall"), QString::fromUtf8(c.address), c.state});
        // Only the last revision counts.
        AddRevision(w, 1, QStringLiteral("Ancien"));
        // Last means added last, not highest: in the third case version 0 follows version 1, and
        // 0000 is expected.
        AddRevision(w, c.version, QStringLiteral("Paul Martin"));
        w->LoadENVVar();
        EXPECT_EQ(Name(w, QStringLiteral("GES_Adresse_Client")), Quoted(QString::fromUtf8(c.street)));
        EXPECT_EQ(Name(w, QStringLiteral("GES_ZipCode_Client")), Quoted(QString::fromUtf8(c.zip)));
        EXPECT_EQ(Name(w, QStringLiteral("GES_Ville_Client")), Quoted(QString::fromUtf8(c.town)));
        EXPECT_EQ(Name(w, QStringLiteral("GES_Revision_Devis")), Quoted(QString::fromUtf8(c.letters)));
        EXPECT_EQ(Name(w, QStringLiteral("GES_Num_Révision")), Quoted(QString::fromUtf8(c.number)));
        EXPECT_EQ(Name(w, QStringLiteral("GES_Nom_Chiffreur")), Quoted(QStringLiteral("Paul Martin")));
        // A text holding quotation marks is kept whole: a formula shows it as it was typed.
        w->Environment().Book().SetFormulaSRC(1, 2, 2, QStringLiteral("GES_Libelle_Devis"));
        w->Environment().Book().Calc().Recalc();
        EXPECT_EQ(w->Environment().Book().TextSRC(1, 2, 2), QStringLiteral("Le \"Grand\" Hall"));
    }
}

} // namespace
