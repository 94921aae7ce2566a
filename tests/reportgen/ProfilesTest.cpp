// Report profiles: recording and loading the template with the window's layout and options, the
// generic profile, the failures told, the list of the last profiles and its dialog.
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/EmulateListBox.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the recording and loading of report profiles on a ReportGen window and checks what
// reaches the disk, the template, the window title, ProfilePath and the list of last profiles. The
// tests queue their answers in ui::TestScript before the call that opens a dialog or a message,
// because that call takes them in the order they were queued. A profile is usually recorded by one
// window and loaded by a second one, so that a value found there can only have come through the
// file. ProfilePath, HandOver, DialogText1 and the files on disk are shared by the tests, so the
// fixture starts again from cleared ones.
const QString kFolder = QStringLiteral("C:\\DEVIS\\");

class ProfilesTest : public ::testing::Test {
protected:
    // Old profiles and the old list have to go before the window is made, or a test would find the
    // files of the one before it. The try stands inside the loop so that a basic::Error on one
    // pattern does not keep the next ones from being deleted.
    void SetUp() override {
        testsupport::ResetProgramState();
        for (const QString& f : {ProgramFolder + QStringLiteral("*.PFL"), kFolder + QStringLiteral("*.PFL"),
                                 ReportProfiles::ProfileListPath()})
            try {
                fs::Kill(f);
            } catch (const basic::Error&) {
            }
        ProfilePath.clear();
        g_ = NewWindow();
    }
    void TearDown() override { ProfilePath.clear(); }

    // Gives a window with a small template whose row counts are chosen for the header sizes
    // checked later. Sheet 1 has 8 rows, of which 6 are the head of the columns, leaving 8 - 6 = 2
    // first-page rows; sheet 3 ends at row 3 and sheet 4 at row 1, which gives 3 common rows and 1
    // option row.
    static std::unique_ptr<ReportGen> NewWindow() {
        auto g = std::make_unique<ReportGen>();
        g->Book[2]->SetNumSheets(4);
        for (int r = 1; r <= 8; ++r)
            g->Book[2]->SetTextSRC(1, r, 1, QStringLiteral("row %1").arg(r));
        g->Book[2]->SetTextSRC(3, 3, 2, QStringLiteral("En-tête"));
        g->Book[2]->SetTextSRC(4, 1, 2, QStringLiteral("Options"));
        g->LoadMinuteFontDefaults();
        return g;
    }

    // Writes the list file directly, past AddToProfileList, so that a test can plant lines the
    // program itself would not have added. A line is the file name, a semicolon and the full path.
    static void WriteList(const QStringList& lines) {
        fs::WriteAllBytesAtomic(ReportProfiles::ProfileListPath(), lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }
    static QStringList List() { return ReportProfiles::ReadProfileList(); }
    // The save dialog's answer, then Yes to its question before creating the new file.
    static void SaveAs(const QString& path) {
        // The path has to be queued before the Yes: the dialog closes first and the question about
        // creating the file follows it. A test that expects a further message queues its OK after
        // this call.
        ui::TestScript::AnswerPaths({path});
        ui::TestScript::Answer(ui::vbYes);
    }
    // The question expected when the chosen file does not exist yet. It is part of the messages
    // that a recording test has to count, even where the recording is refused afterwards.
    static QString CreatePrompt(const QString& path) {
        return path + QStringLiteral("\r\nCe fichier n'existe pas.\r\nVoulez-vous le créer ?");
    }

    std::unique_ptr<ReportGen> g_;
};

// The values set here differ from those a new window comes with, so that finding them in the
// second window proves the trip through the file.
TEST_F(ProfilesTest, ARecordedProfileLoadsBackWithItsParametersLayoutAndHeaders) {
    g_->WithMinutesDetail = true;
    g_->ShowGrouped = true;
    g_->ReportTopMargin = 20;
    g_->ReportOrientation = 2;
    g_->PercentOn = true;
    g_->ReportedMultipleCur = QStringLiteral("francs");
    g_->ColumnDefinerWorkArray[4].name = QStringLiteral("Fourniture");
    g_->ColumnDefinerWorkArray[4].width = 1500;
    g_->DisplayInRowsFormatWorkArray[2][3] = QStringLiteral("0.00");
    g_->MinuteFontNameWork = QStringLiteral("Courier");
    const QString path = kFolder + QStringLiteral("Chantier.PFL");
    SaveAs(path);
    // False records a personal profile, whose path is asked for; true writes Generic.PFL in the
    // program folder with no dialog, as other tests here do.
    g_->Profiles().RecordProfile(false);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{CreatePrompt(path)});
    EXPECT_TRUE(fs::FileExists(path));
    EXPECT_EQ(ProfilePath, path);
    EXPECT_EQ(g_->windowTitle(), QStringLiteral("Impression - Générateur d'états [") + path + QStringLiteral("]"));
    EXPECT_EQ(List(), QStringList{QStringLiteral("Chantier.PFL;") + path});

    auto other = NewWindow();
    // Starts as true so that the check for false shows that a successful load clears the flag
    // rather than leaving it alone.
    bool errMet = true;
    QString given = path;
    ASSERT_TRUE(other->Profiles().LoadProfile(false, errMet, given));
    EXPECT_FALSE(errMet);
    EXPECT_TRUE(other->WithMinutesDetail);
    EXPECT_TRUE(other->ShowGrouped);
    EXPECT_FALSE(other->MarketBordereau);
    EXPECT_EQ(other->ColumnDefinerWorkArray[4].name, QStringLiteral("Fourniture"));
    EXPECT_EQ(other->ColumnDefinerWorkArray[4].width, 1500);
    EXPECT_EQ(other->DisplayInRowsFormatWorkArray[2][3], QStringLiteral("0.00"));
    EXPECT_EQ(other->MinuteFontNameWork, QStringLiteral("Courier"));
    const sheet::Workbook& t = *other->Book[2];
    // This cell is the mark that the file carries its own column layout; the next test clears it
    // to get the other behaviour. The settings lie in column 1 of the same sheet: row 90 the top
    // margin, row 94 the orientation, row 103 the percent switch, where true is stored as -1.
    EXPECT_EQ(t.TextSRC(2, 100, 33), QStringLiteral("REPORTDATAWERELOADED"));
    EXPECT_EQ(t.NumberSRC(2, 90, 1), 20);
    EXPECT_EQ(t.NumberSRC(2, 94, 1), 2);
    EXPECT_EQ(t.NumberSRC(2, 103, 1), -1);
    EXPECT_EQ(t.TextSRC(2, 81, 1), QStringLiteral("francs"));
    EXPECT_EQ(t.TextSRC(2, 5, 10), QStringLiteral("Français"));
    EXPECT_EQ(t.TextSRC(3, 3, 2), QStringLiteral("En-tête"));
    // The header sizes follow the template's rows: two first-page rows, three common, one option.
    EXPECT_EQ(other->FirstHeaderRows, 2);
    EXPECT_EQ(other->CommonHeaderRows, 3);
    EXPECT_EQ(other->OptionHeaderRows, 1);
    EXPECT_EQ(ProfilePath, path);
    // The one message is still the question from the recording, so the load itself has said
    // nothing.
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 1);
}

// Takes a good generic profile, removes its layout mark and stores it under another name. Loading
// it still succeeds, but the columns then come from HandOver instead of the file.
TEST_F(ProfilesTest, AProfileWithoutTheLayoutMarkGivesTheHandedOverLayout) {
    HandOver.MinuteColumns[4].name = QStringLiteral("Main d'oeuvre");
    g_->LoadMinuteFontDefaults();
    g_->Profiles().RecordProfile(true);
    sheet::Workbook stored;
    stored.FromBytes(fs::ReadAllBytes(ProgramFolder + QStringLiteral("Generic.PFL")));
    stored.SetTextSRC(2, 5, 30, QStringLiteral("Changé"));
    // Clearing the contents of row 100, column 33 removes the mark that the first test reads after
    // its load.
    stored.Ranges().ClearCells(2, sheet::Range::Cell(100, 33), sheet::ClearKind::Contents);
    fs::WriteAllBytesAtomic(kFolder + QStringLiteral("Ancien.PFL"), stored.ToBytes());
    auto other = NewWindow();
    // A name found neither in the file nor in HandOver: if the load left the columns alone, this
    // one would remain and the check would fail.
    other->ColumnDefinerWorkArray[4].name = QStringLiteral("ailleurs");
    bool errMet = false;
    QString path = kFolder + QStringLiteral("Ancien.PFL");
    ASSERT_TRUE(other->Profiles().LoadProfile(false, errMet, path));
    EXPECT_EQ(other->ColumnDefinerWorkArray[4].name, QStringLiteral("Main d'oeuvre"));
    // HandOver outlives the window, so the name is taken out again for the tests that follow.
    HandOver.MinuteColumns[4].name.clear();
}

// With true the load reads the generic profile and reports its failure through
// GenericProfileFailed alone. No answer is queued, since no message may appear.
TEST_F(ProfilesTest, AnUnreadableGenericProfileIsToldToTheBuildOnly) {
    fs::WriteAllBytesAtomic(ProgramFolder + QStringLiteral("Generic.PFL"), QByteArray("pas un classeur"));
    g_->Profiles().LoadProfile(true);
    EXPECT_TRUE(g_->GenericProfileFailed);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
}

TEST_F(ProfilesTest, AnUnreadablePersonalProfileIsToldAndTheResetDropsTheGenericProfile) {
    const QString path = kFolder + QStringLiteral("Abime.PFL");
    fs::WriteAllBytesAtomic(path, QByteArray("pas un classeur"));
    g_->Profiles().RecordProfile(true);
    ASSERT_TRUE(fs::FileExists(ProgramFolder + QStringLiteral("Generic.PFL")));
    // The reverse of the successful load: the flag starts false, so the check for true proves that
    // the failure set it.
    bool errMet = false;
    QString given = path;
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(g_->Profiles().LoadProfile(false, errMet, given));
    EXPECT_TRUE(errMet);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible de lire ") + path});
    EXPECT_EQ(ui::TestScript::Messages().front().icon, ui::vbCritical);
    // The file is refused before the template is touched, so a failed load leaves the user's
    // present report usable.
    EXPECT_EQ(g_->Book[2]->TextSRC(3, 3, 2), QStringLiteral("En-tête")); // the template as it was
}

// The refusal comes after the question about creating the file, hence Yes first and OK second.
// Only the folder decides: the second half writes a file of the generic name in another folder
// without complaint.
TEST_F(ProfilesTest, APersonalProfileIsRefusedInTheProgramFolder) {
    SaveAs(ProgramFolder + QStringLiteral("Perso.PFL"));
    ui::TestScript::Answer(ui::vbOK);
    g_->Profiles().RecordProfile(false);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{CreatePrompt(ProgramFolder + QStringLiteral("Perso.PFL")), QStringLiteral("Le répertoire d'installation de Zexora est reservé aux profils génériques. "
                                         "Vous ne pouvez pas y écrire !\r\rEnregistrez votre profil personnalisé dans "
                                         "un autre répertoire SVP.")}));
    EXPECT_FALSE(fs::FileExists(ProgramFolder + QStringLiteral("Perso.PFL")));
    EXPECT_TRUE(ProfilePath.isEmpty());
    // The generic name elsewhere is written but stays out of the list.
    ui::TestScript::Reset();
    SaveAs(kFolder + QStringLiteral("Generic.PFL"));
    g_->Profiles().RecordProfile(false);
    EXPECT_TRUE(fs::FileExists(kFolder + QStringLiteral("Generic.PFL")));
    EXPECT_TRUE(List().isEmpty());
}

// The folder Absent does not exist, so the write fails after the user has agreed to create the
// file. ProfilePath, the title and the list must follow a successful write, or they would name a
// profile that is not there.
TEST_F(ProfilesTest, AProfileThatCannotBeWrittenIsToldAndNothingElseChanges) {
    const QString path = QStringLiteral("C:\\DEVIS\\Absent\\Chantier.PFL");
    SaveAs(path);
    ui::TestScript::Answer(ui::vbOK);
    g_->Profiles().RecordProfile(false);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{CreatePrompt(path), QStringLiteral("Impossible d'inscrire ") + path + QStringLiteral(" sur le disque.")}));
    EXPECT_TRUE(ProfilePath.isEmpty());
    EXPECT_EQ(g_->windowTitle(), QStringLiteral("Impression - Générateur d'états"));
    EXPECT_TRUE(List().isEmpty());
}

TEST_F(ProfilesTest, TheListKeeps26LinesNewestFirstWithoutDuplicatesOrTheGenericProfile) {
    QStringList old;
    // Both places in the line take the same number, so entry 7 reads P7.PFL;C:\P\P7.PFL.
    for (int i = 1; i <= 26; ++i)
        old << QStringLiteral("P%1.PFL;C:\\P\\P%1.PFL").arg(i);
    // Makes 27 lines, one over the limit. Adding New.PFL drops this one whatever its case and puts
    // the new one on top, so New and P1 to P25 fill the 26 places and P26 falls off the end.
    old.insert(3, QStringLiteral("GENERIC.PFL;C:\\X\\Generic.pfl"));
    WriteList(old);
    ReportProfiles::AddToProfileList(QStringLiteral("C:\\P\\New.PFL"));
    QStringList list = List();
    ASSERT_EQ(list.size(), 26);
    EXPECT_EQ(list.front(), QStringLiteral("New.PFL;C:\\P\\New.PFL"));
    EXPECT_EQ(list.back(), QStringLiteral("P25.PFL;C:\\P\\P25.PFL"));
    EXPECT_FALSE(list.join(QString()).toUpper().contains(QStringLiteral("GENERIC")));
    // Listed again in another case and with blanks: moved to the top, once.
    ReportProfiles::AddToProfileList(QStringLiteral("c:\\p\\P7.pfl"));
    list = List();
    EXPECT_EQ(list.front(), QStringLiteral("P7.pfl;c:\\p\\P7.pfl"));
    EXPECT_EQ(list.filter(QStringLiteral("P7."), Qt::CaseInsensitive).size(), 1);
}

// Of the four lines, the one with no name before the semicolon and the one with no semicolon are
// left out, which leaves two entries. Names are shown with a capital at the start of each word,
// folders in small letters after the drive.
TEST_F(ProfilesTest, TheListDialogShowsUsableLinesAndAnswers) {
    WriteList({QStringLiteral("chantier dupont.pfl;C:\\DEVIS\\Chantier dupont.pfl"), QStringLiteral(";C:\\X\\Sans.PFL"),
               QStringLiteral("sans point-virgule"),
               QStringLiteral("Loin.PFL;C:\\Un\\Dossier\\Tres\\Profond\\Loin.PFL")});
    {
        EmulateListBox box;
        ASSERT_EQ(box.List1->count(), 2);
        EXPECT_EQ(box.List1->item(0)->text(), QStringLiteral("Chantier Dupont.pfl    [C:\\devis\\]"));
        // The folder has 27 characters, more than the 23 that are shown whole, so three dots and
        // its last 20 stand for it.
        EXPECT_EQ(box.List1->item(1)->text(), QStringLiteral("Loin.pfl    [...ossier\\tres\\profond\\]"));
        EXPECT_EQ(box.ListHeightTwips, 195 * 2 + 60);
        // Activating an entry must answer the path as it is stored in the list, not the shortened
        // text on show.
        emit box.List1->itemActivated(box.List1->item(1));
        EXPECT_EQ(DialogText1, QStringLiteral("C:\\Un\\Dossier\\Tres\\Profond\\Loin.PFL"));
    }
    // Holds a pointer to the button member, so that one loop can press a different button of a new
    // dialog in each turn.
    struct Case {
        QPushButton* EmulateListBox::*button;
        QString answer;
    };
    for (const Case& c : {Case{&EmulateListBox::Command1, ":LOADPROFIL"}, Case{&EmulateListBox::Command2, ":CLEARPROFIL"},
                          Case{&EmulateListBox::Command3, ""}}) {
        EmulateListBox box;
        // A value no button gives. Without it the empty answer of Command3 could not be told from
        // a button that wrote nothing.
        DialogText1 = QStringLiteral("avant");
        (box.*c.button)->click();
        EXPECT_EQ(DialogText1, c.answer);
    }
    // The generic profiles of the program folder, the generic one left out.
    g_->Profiles().RecordProfile(true);
    fs::WriteAllBytesAtomic(ProgramFolder + QStringLiteral("MODELE.PFL"), g_->Book[2]->ToBytes());
    EmulateListBox box;
    // Command4 switches between the personal list and the profiles of the program folder, and its
    // caption names the list it would go back to. Command1 is disabled while the program folder is
    // shown, and the second click restores both the button and the two personal entries.
    box.Command4->click();
    EXPECT_EQ(box.Command4->text(), QStringLiteral("Afficher les profils personnalisés"));
    EXPECT_FALSE(box.Command1->isEnabled());
    EXPECT_EQ(box.ProfilePaths, QStringList{ProgramFolder + QStringLiteral("MODELE.PFL")});
    box.Command4->click();
    EXPECT_TRUE(box.Command1->isEnabled());
    EXPECT_EQ(box.List1->count(), 2);
}

// The height is 195 for each entry plus 60. An empty list is given the height of one entry, 195 +
// 60 = 255, and from 30 entries on the height stays at 6105.
TEST_F(ProfilesTest, TheListHeightFollowsTheEntries) {
    for (auto [n, h] : std::vector<std::pair<int, int>>{{0, 255}, {1, 255}, {29, 195 * 29 + 60}, {30, 6105}, {40, 6105}})
        EXPECT_EQ(EmulateListBox::ListHeightFor(n), h) << n;
    // 23 characters are shown whole, 24 shortened to the last 20.
    EXPECT_EQ(EmulateListBox::ShownFolder(QStringLiteral("C:\\ABCDEFGHIJKLMNOPQRS\\")), QStringLiteral("C:\\abcdefghijklmnopqrs\\"));
    EXPECT_EQ(EmulateListBox::ShownFolder(QStringLiteral("C:\\ABCDEFGHIJKLMNOPQRST\\")),
              QStringLiteral("...bcdefghijklmnopqrst\\"));
}

TEST_F(ProfilesTest, TheLoadCommandLoadsFromTheFileDialogAndKeepsItInTheList) {
    const QString path = kFolder + QStringLiteral("Chantier.PFL");
    SaveAs(path);
    g_->Profiles().RecordProfile(false);
    // Recording has already put the profile in the list. The list is deleted so that finding the
    // line again proves that loading adds it too.
    fs::Kill(ReportProfiles::ProfileListPath());
    // Set after the recording, so the 13 read from the template further down is the recorded
    // margin and not the window's present one.
    g_->ReportTopMargin = 33;
    // The list dialog answers ":LOADPROFIL", then the file dialog the profile.
    ui::TestScript::AnswerFormAs<EmulateListBox>([](EmulateListBox& d) { d.Command1->click(); });
    ui::TestScript::AnswerPaths({path});
    g_->LoadProfileCommand();
    EXPECT_EQ(g_->windowTitle(), QStringLiteral("Impression - Générateur d'états [") + path + QStringLiteral("]"));
    EXPECT_EQ(List(), QStringList{QStringLiteral("Chantier.PFL;") + path});
    EXPECT_EQ(g_->Book[2]->NumberSRC(2, 90, 1), 13);
    // A cancelled file dialog changes nothing.
    const QString title = g_->windowTitle();
    ui::TestScript::AnswerFormAs<EmulateListBox>([](EmulateListBox& d) { d.Command1->click(); });
    ui::TestScript::AnswerCancel();
    g_->LoadProfileCommand();
    EXPECT_EQ(g_->windowTitle(), title);
    // Purging the list asks first.
    ui::TestScript::AnswerFormAs<EmulateListBox>([](EmulateListBox& d) { d.Command2->click(); });
    // Yes confirms the purge, which deletes the list file itself. The question promises that the
    // profiles stay.
    ui::TestScript::Answer(ui::vbYes);
    g_->LoadProfileCommand();
    EXPECT_EQ(ui::TestScript::MessageTexts().last(),
              QStringLiteral("Cette fonction supprime la liste historique des profils mais ne détruit pas les profils "
                             "en eux même.\r\rVoulez vous effacer complètement l'historique des profils ?."));
    EXPECT_FALSE(fs::FileExists(ReportProfiles::ProfileListPath()));
}

} // namespace
