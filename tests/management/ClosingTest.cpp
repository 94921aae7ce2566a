#include "tests/management/ManagementFixture.h"

#include "mainwin/ForMainOnly_OfficeExports.h"
#include "management/ManagementForm.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/QuotationSchema.h"

#include <QFile>

namespace {

using testsupport::ManagementFixture;

class ClosingTest : public ManagementFixture {
protected:
    void SetUp() override {
        ManagementFixture::SetUp();
        testsupport::BuildRegister(Register);
        ManagementBaseFile = Register;
    }
    static QString Backup() { return CurrentSlot().QuotationFilePaths.chopped(3) + QStringLiteral("Bak"); }
    static QString Title(const QString& path) {
        return Value(path, QStringLiteral("SELECT \"QUO-Title\" FROM ManagementQuotationTable")).toString();
    }
};

// The command opens the window in the views A, B, M and E, and a new quotation opens it at once
// when the settings ask for it.
TEST_F(ClosingTest, TheWindowIsReachedFromItsCommandInFourViewsAndAfterANewQuotation) {
    ASSERT_NE(Quotation(), nullptr);
    for (const char* view : {"A", "B", "M", "E"})
        EXPECT_TRUE(Show([](GestionForm& form) { Close(form); }, {}, QString::fromLatin1(view))) << view;
    for (const char* view : {"T", "N"}) {
        bool shown = false;
        testsupport::AnswerManagementWindow([&](GestionForm& form) {
            shown = true;
            Close(form);
        });
        Current()->TheWhereAmIStringValue = QString::fromLatin1(view);
        main_->UpdateMenusForContext(false);
        main_->SSToolBarsMDIZX_ToolClick(
            main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Gestiondesdevis...")));
        EXPECT_FALSE(shown) << view;
        ui::TestScript::Reset();
    }
    CloseWindow(Current());

    UseManagementBase = true;
    bool shown = false;
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Neuf.dev")});
    ui::TestScript::Answer(ui::vbYes);
    testsupport::AnswerManagementWindow([&](GestionForm& form) {
        shown = true;
        Close(form);
    });
    main_->MnuFileItem_Click(1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(OpenCount(), 1);
}

// Every closing saves the quotation's tables and copies them into its backup, in one unit:
// a missing backup is left alone, one that cannot take them is put back as it was and told once.
TEST_F(ClosingTest, ClosingCopiesTheTablesIntoTheBackupOrRollsItBack) {
    ASSERT_NE(Quotation(), nullptr);
    // No backup: the quotation's tables only, no message.
    ASSERT_TRUE(Show([](GestionForm& form) {
        Type(form.Devis[0], QStringLiteral("Sans sauvegarde"));
        Close(form);
    }));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Title(CurrentSlot().QuotationFilePaths), QStringLiteral("Sans sauvegarde"));
    EXPECT_FALSE(fs::FileExists(Backup()));

    db::DBEngine().CopyDatabaseFile(CurrentSlot().QuotationFilePaths, Backup());
    Execute(Backup(), QStringLiteral("DELETE FROM ManagementVersionTable"));
    Execute(Backup(), QStringLiteral("INSERT INTO ManagementVersionTable (\"VS-VersionNumber\") VALUES (5)"));
    ASSERT_TRUE(Show([](GestionForm& form) {
        Type(form.Devis[0], QStringLiteral("Recopié"));
        Close(form);
    }));
    EXPECT_EQ(Title(Backup()), QStringLiteral("Recopié"));
    EXPECT_EQ(Rows(Backup(), QStringLiteral("ManagementVersionTable")), 1);
    EXPECT_EQ(Rows(Backup(), QStringLiteral("ManagementVersionTable"),
                   QStringLiteral("\"VS-VersionNumber\" = 9999")),
              1);

    // A backup whose version table cannot take the rows: both tables stay as they were.
    {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(Backup());
        d->TableDefs().Delete(QStringLiteral("ManagementVersionTable"));
        db::TableLayout narrow = *QuotationSchema::FindTable(QStringLiteral("ManagementVersionTable"));
        for (db::FieldLayout& f : narrow.fields)
            if (f.name == QStringLiteral("VS-Currency"))
                f.size = 2;
        db::CreateTableFromLayout(*d, narrow);
        d->Close();
    }
    Poste* w = Current();
    w->MasterMoney = QStringLiteral("EUR");
    ASSERT_TRUE(Show(
        [](GestionForm& form) {
            Type(form.Devis[0], QStringLiteral("Refusé"));
            Close(form);
        },
        [] { ui::TestScript::Answer(ui::vbOK); }));
    EXPECT_EQ(Title(CurrentSlot().QuotationFilePaths), QStringLiteral("Refusé"));
    EXPECT_EQ(Title(Backup()), QStringLiteral("Recopié"));
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(ui::TestScript::Messages()[0].text.startsWith(
        QStringLiteral("La gestion n'a pas pu être recopiée dans la sauvegarde ") + Backup() +
        QStringLiteral(".")));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);

    // A read-only backup: told once, the quotation's tables saved.
    ui::TestScript::ClearLog();
    QFile::setPermissions(fs::ToNative(Backup()), QFileDevice::ReadOwner);
    ASSERT_TRUE(Show(
        [](GestionForm& form) {
            Type(form.Devis[0], QStringLiteral("Lecture seule"));
            Close(form);
        },
        [] { ui::TestScript::Answer(ui::vbOK); }));
    EXPECT_EQ(Title(CurrentSlot().QuotationFilePaths), QStringLiteral("Lecture seule"));
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    QFile::setPermissions(fs::ToNative(Backup()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The cover letter: the window closes asking for it, the letter is made, and the window comes
// back; the names are published after each showing.
TEST_F(ClosingTest, TheCoverLetterClosesTheWindowAndShowsItAgainAfterTheLetter) {
    ASSERT_NE(Quotation(), nullptr);
    int letters = 0;
    // The hook is a plain function: the fake counts through a pointer of the test.
    static int* count = nullptr;
    count = &letters;
    ForMainOnly::ExportToWordMerge = [] { ++*count; };
    int showings = 0;
    testsupport::AnswerManagementWindow([&](GestionForm& form) {
        ++showings;
        Type(form.Devis[0], QStringLiteral("Avec lettre"));
        EXPECT_FALSE(form.Command9->isEnabled());
        form.SelectTab(1);
        ASSERT_TRUE(form.Command9->isEnabled());
        form.Command9->click();
    });
    testsupport::AnswerManagementWindow([&](GestionForm& form) {
        ++showings;
        EXPECT_EQ(letters, 1);
        EXPECT_EQ(form.Devis[0]->Text(), QStringLiteral("Avec lettre"));
        Close(form);
    });
    ForMainOnly::ShowManagementForm();
    ForMainOnly::ExportToWordMerge = nullptr;
    EXPECT_EQ(showings, 2);
    EXPECT_EQ(letters, 1);
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_EQ(Current()->Environment().Book().DefinedNames().DefinedName(QStringLiteral("GES_Libelle_Devis")),
              QStringLiteral("\"Avec lettre\""));
}

// The letter asked for when the window closes is the program's own: the quotation's record
// written beside the template chosen, with what the window just saved, then the window again.
TEST_F(ClosingTest, TheLetterAskedForIsWrittenWithWhatTheWindowSaved) {
    ASSERT_NE(Quotation(), nullptr);
    ASSERT_EQ(ForMainOnly::ExportToWordMerge, &ForMainOnly::ExportQuotationToWordMerge);
    const QString letter = Folder + QStringLiteral("lettre.dot");
    fs::WriteTextLines(letter, {QStringLiteral("modèle")});
    int showings = 0;
    testsupport::AnswerManagementWindow([&](GestionForm& form) {
        ++showings;
        Type(form.Devis[0], QStringLiteral("Avec lettre"));
        form.SelectTab(1);
        form.Command9->click();
    });
    ui::TestScript::AnswerPaths({letter});
    testsupport::AnswerManagementWindow([&](GestionForm& form) {
        ++showings;
        EXPECT_TRUE(fs::FileExists(ForMainOnly::MergeSourceFile(letter)));
        Close(form);
    });
    ForMainOnly::ShowManagementForm();
    EXPECT_EQ(showings, 2);
    EXPECT_EQ(testsupport::LaunchesShown(), QStringList{fs::ToNative(letter)});
    sheet::Workbook source;
    source.Read(ForMainOnly::MergeSourceFile(letter));
    EXPECT_EQ(source.TextSRC(1, 1, 5), QStringLiteral("GES_Libelle_Devis"));
    EXPECT_EQ(source.TextSRC(1, 2, 5), QStringLiteral("Avec lettre"));
    EXPECT_TRUE(DialogText1.isEmpty());
}

} // namespace
