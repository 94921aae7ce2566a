/*
 * Drives the base chooser, GetDataF, with clicks and keys as a user would. A test fills numbered
 * folders, sets the globals the dialog reads (CurrentPathNumber, BaseKindFilter, DialogText9), and
 * passes Choose a function that acts on the dialog while it is shown. Boxes and forms raised
 * meanwhile are answered from the TestScript queue, so their answers are queued before the click
 * that raises them. What was picked comes back in DialogText1 to DialogText3 and in the result of
 * Choose; the rest is read from the message log and the folders. The globals outlive a showing, so
 * loops set them again for each case.
 */
#include "tests/bases/ChooserFixture.h"

#include "bases/files/AnyDatafile.h"
#include "bases/files/DatabasesRights.h"
#include "bases/files/Informations.h"
#include "bases/files/SetDirectories.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/metrics/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

using ui::TestScript;

// Expected both for the ANY filter and for given codes that fall back to it.
const QString kAny = "Toutes bases de données (*.ZXB,*.GRP,*.VDB)";
const QString kNoPath = "Aucun chemin valide n'est disponible !";
const QString kCreateArticles =
    "Vous n'avez pas l'autorisation nécessaire pour créer des bases d'articles dans ce répertoire.";
// The first of three texts met in turn when obsolete bases are destroyed: this offer, then the
// warning, then the notice that the rows are selected and a second press is needed.
const QString kObsoleteOffer =
    "Vous pouvez détruire uniquement la base sélectionnée ou encore, détruire en une seule "
    "fois toutes les bases obsolètes.\r\n\r\nSouhaitez vous détruire toutes les bases "
    "obsolètes présentes dans le chemin courant ?";
const QString kObsoleteWarning =
    "Cette opération va détruire toutes les bases obsolètes. C'est à dire toutes les bases pour lesquelles "
    "une base "
    "plus récente portant le même nom est présente dans le répertoire ainsi que toutes les bases qui "
    "commencent par "
    "'Ancienne version de'.\r\n\r\nEtes-vous sûr de vouloir procéder à cette destruction ?";
const QString kObsoleteSelected =
    "Les bases de données obsolètes sont sélectionnées. Vous pouvez les visualiser en "
    "employant l'ascenseur.\r\n\r\nPresser le bouton 'Détruire' pour confirmez la "
    "destruction !";
// The 34 characters include the extension, as the two names built in the opening test show.
const QString kLongName =
    "Il est déconseillé d'utiliser des noms de bases de plus de 34 caractères. Zexora ne peut stocker dans "
    "ses "
    "minutes des noms plus longs.\r\nSi vous employez les données de ce fichier sans le renommer, vous ne "
    "pourrez "
    "pas utiliser les fonctions d'actualisation ou les fonctions spécifiques à la gestion des marchés au "
    "bordereau.\r\n\r\nSouhaitez vous néanmoins continuer avec le nom long ?";

using BaseChooserTest = ChooserTest;

// The folder of each filter's test: every kind, a downloaded issue, and a name of the dated shape
// whose month is not one.
TEST_F(BaseChooserTest, EachFilterListsItsKindsWithItsCaptionAndHeader) {
    Make(9, {"Alpha.ZXB", "beta.vdb", "Gamma.GRP", "Web [0305].ZXB", "Odd [1305].ZXB"});
    // Present in the folder but expected in no list, since its extension belongs to no kind.
    QFile(NativeIn(9, "notes.txt")).open(QIODevice::WriteOnly);
    CurrentPathNumber = 9;
    struct Case {
        QString given, filter, caption, header;
        bool userMayChange;
        QStringList files;
    };
    // The code is accepted in lower case. IDB and an empty code both open as ANY, where the user
    // may change the filter; the other codes lock the header button and the combo.
    const Case cases[] = {
        {"ANY",
         "ANY",
         "Bases de données",
         kAny,
         true,
         {"Alpha.ZXB", "beta.vdb", "Gamma.GRP", "Odd [1305].ZXB", "Web [0305].ZXB"}},
        {"GRP", "GRP", "Bases de groupes", "Bases de groupes (*.GRP)", false, {"Gamma.GRP"}},
        {"xdb",
         "XDB",
         "Bases d'articles",
         "Bases d'articles (*.ZXB, *.VDB)",
         false,
         {"Alpha.ZXB", "beta.vdb", "Odd [1305].ZXB", "Web [0305].ZXB"}},
        {"ZXB",
         "ZXB",
         "Bases d'articles",
         "Bases d'articles réelles (*.ZXB)",
         false,
         {"Alpha.ZXB", "Odd [1305].ZXB", "Web [0305].ZXB"}},
        {"VDB", "VDB", "Bases d'articles", "Bases d'articles virtuelles (*.VDB)", false, {"beta.vdb"}},
        {"IDB",
         "ANY",
         "Bases de données",
         kAny,
         true,
         {"Alpha.ZXB", "beta.vdb", "Gamma.GRP", "Odd [1305].ZXB", "Web [0305].ZXB"}},
        {"",
         "ANY",
         "Bases de données",
         kAny,
         true,
         {"Alpha.ZXB", "beta.vdb", "Gamma.GRP", "Odd [1305].ZXB", "Web [0305].ZXB"}},
    };
    for (const Case& c : cases) {
        BaseKindFilter = c.given;
        Choose([&](GetDataF& f) {
            EXPECT_EQ(f.Filter(), c.filter) << c.given.toStdString();
            EXPECT_EQ(f.windowTitle(), c.caption);
            EXPECT_EQ(f.Command1->text(), c.header);
            EXPECT_EQ(f.Command1->isEnabled(), c.userMayChange);
            EXPECT_EQ(f.Combo1->isEnabled(), c.userMayChange);
            QStringList files;
            // Rows count from 1 and column 3 holds the file name. The expected order ignores case,
            // with beta between Alpha and Gamma.
            for (int i = 1; i <= f.ListView1->Count(); ++i)
                files << f.ListView1->Text(i, 3);
            EXPECT_EQ(files, c.files);
            // Button[2] leaves without picking, and the tests end their showings with it whenever
            // nothing else closes the dialog.
            f.Button[2]->click();
        });
    }
}

// Walks through the filters with the header button, then jumps among them with the combo; both
// ways must reach the same lists.
TEST_F(BaseChooserTest, TheHeaderButtonAndTheComboCycleTheSevenFilters) {
    Make(9, {"Alpha.ZXB", "beta.vdb", "Gamma.GRP", "Web [0305].ZXB", "Odd [1305].ZXB"});
    CurrentPathNumber = 9;
    // Listed in the order of the clicks, so it begins with the filter after ANY and ends on ANY.
    // IDB and HDB split the ZXB files by the shape of the name alone: Odd [1305] goes with the
    // dated ones although 13 is no month.
    const std::tuple<QString, QString, QStringList> cycle[] = {
        {"GRP", "Bases de groupes (*.GRP)", {"Gamma.GRP"}},
        {"XDB",
         "Bases d'articles (*.ZXB, *.VDB)",
         {"Alpha.ZXB", "beta.vdb", "Odd [1305].ZXB", "Web [0305].ZXB"}},
        {"ZXB", "Bases d'articles réelles (*.ZXB)", {"Alpha.ZXB", "Odd [1305].ZXB", "Web [0305].ZXB"}},
        {"VDB", "Bases d'articles virtuelles (*.VDB)", {"beta.vdb"}},
        {"IDB", "Bases d'articles internet/intranet (*.ZXB)", {"Odd [1305].ZXB", "Web [0305].ZXB"}},
        {"HDB", "Bases d'articles locales (*.ZXB)", {"Alpha.ZXB"}},
        {"ANY", kAny, {"Alpha.ZXB", "beta.vdb", "Gamma.GRP", "Odd [1305].ZXB", "Web [0305].ZXB"}},
    };
    const auto files = [](const GetDataF& f) {
        QStringList out;
        for (int i = 1; i <= f.ListView1->Count(); ++i)
            out << f.ListView1->Text(i, 3);
        return out;
    };
    Choose([&](GetDataF& f) {
        for (const auto& [code, header, listed] : cycle) {
            f.Command1->click();
            EXPECT_EQ(f.Filter(), code);
            // The global follows every click, so the filter chosen here is the one the next
            // showing would start from.
            EXPECT_EQ(BaseKindFilter, code);
            EXPECT_EQ(f.Command1->text(), header);
            EXPECT_EQ(files(f), listed) << code.toStdString();
            // Under a filter the user may change, the caption stays general whatever the list
            // shows.
            EXPECT_EQ(f.windowTitle(), "Bases de données");
        }
        for (int line : {5, 1, 6}) {
            f.Combo1->SetListIndex(line);
            EXPECT_EQ(f.Filter(), GetDataF::FilterCodes()[line]);
            EXPECT_EQ(f.Command1->text(), f.Combo1->List(line));
            EXPECT_EQ(files(f), std::get<2>(cycle[(line + 6) % 7]));
        }
        f.Button[2]->click();
    });
    EXPECT_EQ(GetDataF::FilterCodes(), (QStringList{"ANY", "GRP", "XDB", "ZXB", "VDB", "IDB", "HDB"}));
}

// The same kind of name is treated differently by folder. In folder 3 a valid dated name is left
// out of the list, while folders 9 and 10 split it into a title and a month.
TEST_F(BaseChooserTest, DatedNamesAreDecodedAndListedOnlyInTheWebFolders) {
    Make(3, {"BATIMENT [0305].ZXB", "BATIMENT [2205].ZXB", "Plomberie sanitaire.ZXB"});
    Make(9, {"toit [0345].zxb", "TOIT [0000].ZXB", "Lots.GRP"});
    Make(10, {"BATIMENT [0399].ZXB", "BATIMENT [1305].ZXB", "Choix.VDB"});
    struct Case {
        int folder;
        QStringList rows;
        int widths[2];
        QString kind;
    };
    // A row reads title|month|file|icon. [0345] becomes mars 2045 and [0399] mars 1999, so
    // two-digit years fall in either century. With month 00, 13 or 22 the bracket stays in the
    // title, the month is empty and the icon is that of an ordinary base.
    const Case cases[] = {
        {3,
         {"Batiment [2205]||BATIMENT [2205].ZXB|1", "Plomberie Sanitaire||Plomberie sanitaire.ZXB|1"},
         {5800, 0},
         "Local"},
        {9,
         {"Lots||Lots.GRP|5", "Toit|mars 2045|toit [0345].zxb|2", "Toit [0000]||TOIT [0000].ZXB|1"},
         {4000, 1800},
         "Internet"},
        {10,
         {"Batiment|mars 1999|BATIMENT [0399].ZXB|3", "Batiment [1305]||BATIMENT [1305].ZXB|1",
          "Choix||Choix.VDB|4"},
         {4000, 1800},
         "Intranet"},
    };
    for (const Case& c : cases) {
        CurrentPathNumber = int16_t(c.folder);
        Choose([&](GetDataF& f) {
            EXPECT_EQ(Rows(f), c.rows) << c.folder;
            // Widths come back through whole pixels.
            EXPECT_NEAR(f.ListView1->ColumnWidthTwips(1), c.widths[0], ui::TwipsPerPixel);
            // The month column has no width in the local folder, and the title column takes 5800
            // twips instead of 4000.
            EXPECT_NEAR(f.ListView1->ColumnWidthTwips(2), c.widths[1], ui::TwipsPerPixel);
            EXPECT_EQ(f.ListView1->ColumnWidthTwips(3), 0);
            EXPECT_EQ(f.Label2->text(), c.kind);
            // The label pads the number to two digits and puts two spaces before the path, as in
            // "03  " followed by the folder.
            EXPECT_EQ(f.Label1->text(),
                      QStringLiteral("%1  ").arg(c.folder, 2, 10, QLatin1Char('0')) + FolderOf(c.folder));
            // Bold must go with the groups icon in both directions: group rows are bold and the
            // others are not.
            for (int i = 1; i <= f.ListView1->Count(); ++i)
                EXPECT_EQ(f.ListView1->Bold(i), f.ListView1->SmallIcon(i) == GetDataF::IconGroups);
            if (c.folder == 10)
                ShotIfAsked(f);
            f.Button[2]->click();
        });
    }
}

// DialogText9 carries "NN - file". The number selects the folder, and the name selects a row, by
// exact match first and by family otherwise.
TEST_F(BaseChooserTest, ThePreselectionOpensItsFolderWithTheBaseOrItsFamilySelected) {
    Make(9,
         {"BATIMENT [0305].ZXB", "BATIMENT [0605].ZXB", "BATIMENT [0105].ZXB", "Chantier.zxb", "Zinc.ZXB"});
    Make(2, {"Alpha.ZXB", "Chantier.ZXB"});
    struct Case {
        QString given;
        int folder;
        QString selected;
    };
    // Letter case and stray spaces do not matter in the name. A missing base still moves to its
    // folder and selects the first row, whereas an empty text or folder 11 leaves folder 5 in
    // place with nothing selected.
    const Case cases[] = {
        {"09 - Batiment [0305].ZXB", 9, "BATIMENT [0305].ZXB"},
        {"09 - BATIMENT [1204].ZXB", 9, "BATIMENT [0605].ZXB"}, // the family's row met last
        {"09 -  chantier.ZXB ", 9, "Chantier.zxb"},
        {"02 - Chantier.ZXB", 2, "Chantier.ZXB"},
        {"02 - Absente.ZXB", 2, "Alpha.ZXB"},
        {"", 5, ""},
        {"11 - Chantier.ZXB", 5, ""},
    };
    for (const Case& c : cases) {
        // Reset for each case, because a showing moves it to the folder of the preselection.
        CurrentPathNumber = 5;
        DialogText9 = c.given;
        Choose([&](GetDataF& f) {
            EXPECT_EQ(CurrentPathNumber, c.folder) << c.given.toStdString();
            EXPECT_EQ(SelectedFile(f), c.selected) << c.given.toStdString();
            if (c.selected == "BATIMENT [0305].ZXB") {
                EXPECT_EQ(f.ListView1->Text(f.ListView1->SelectedItem(), 2), "mars 2005");
            }
            f.Button[2]->click();
        });
        // The text is used up by the showing, so an old preselection cannot act on the next one.
        EXPECT_EQ(DialogText9, "");
    }
}

// Folder 3 does not exist and folder 10 is undefined, so steps in either direction have something
// to jump over, including at the point where the numbers wrap round.
TEST_F(BaseChooserTest, TheArrowsStepOverFoldersThatCannotBeWritten) {
    Make(4, "Quatre.ZXB");
    Make(1, "Un.ZXB");
    DataPaths[3] = Folder() + "absent\\";
    DataPaths[10] = SetDirectories::UndefinedFolder();
    CurrentPathNumber = 2;
    Choose([&](GetDataF& f) {
        // Picture1[1] steps forward: from 2 it passes over 3 and stops at 4. The Left key then
        // goes back over 3 to 2.
        f.Picture1[1]->click();
        EXPECT_EQ(CurrentPathNumber, 4);
        EXPECT_EQ(f.Label1->text(), "04  " + FolderOf(4));
        EXPECT_EQ(Rows(f), QStringList{"Quatre||Quatre.ZXB|1"});
        EXPECT_TRUE(f.Picture1[0]->isEnabled());
        QTest::keyClick(f.ListView1, Qt::Key_Left);
        EXPECT_EQ(CurrentPathNumber, 2);
        // Set while the dialog is open; the next click starts from this value. Forward from 9
        // passes over 10 and wraps to 1, and Left from 1 wraps back to 9.
        CurrentPathNumber = 9;
        f.Picture1[1]->click();
        EXPECT_EQ(CurrentPathNumber, 1);
        QTest::keyClick(f.ListView1, Qt::Key_Left);
        EXPECT_EQ(CurrentPathNumber, 9);
        // With Shift held the arrow key does not change the folder.
        QTest::keyClick(f.ListView1, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(CurrentPathNumber, 9);
        f.Button[2]->click();
    });
    // The recorded folder follows the moves and is still there after the dialog has closed.
    EXPECT_EQ(GetDataF::RecordedFolder(), FolderOf(9));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(BaseChooserTest, WithoutAWritableFolderTheChooserSaysSoAndHandsBackNothing) {
    Make(2, "Deux.ZXB");
    // Leaves folder 2 as the sole usable one, so a step in either direction has to end there.
    for (int n = 1; n <= 10; ++n)
        if (n != 2)
            DataPaths[n] = Folder() + QStringLiteral("absent%1\\").arg(n);
    CurrentPathNumber = 3;
    Choose([&](GetDataF& f) {
        // Opening on a missing folder gives an empty list and no message.
        EXPECT_EQ(f.ListView1->Count(), 0);
        f.Picture1[0]->click();
        EXPECT_EQ(CurrentPathNumber, 2);
        EXPECT_EQ(Rows(f), QStringList{"Deux||Deux.ZXB|1"});
        // The only writable folder is the starting one, tested last.
        f.Picture1[1]->click();
        EXPECT_EQ(CurrentPathNumber, 2);
        EXPECT_TRUE(f.Picture1[1]->isEnabled());
        f.Button[2]->click();
    });
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(GetDataF::RecordedFolder(), FolderOf(2));

    // Drops what the first showing recorded; otherwise the empty value expected at the end could
    // not be told from a leftover.
    GetDataF::ForgetRecordedFolder();
    DataPaths[2] = Folder() + "absent2\\";
    Choose([&](GetDataF& f) {
        // Now no folder is usable. The step goes once round, shows the message, leaves the number
        // at 2 and disables both arrows.
        TestScript::Answer(ui::vbOK);
        f.Picture1[1]->click();
        EXPECT_EQ(CurrentPathNumber, 2);
        EXPECT_FALSE(f.Picture1[0]->isEnabled());
        EXPECT_FALSE(f.Picture1[1]->isEnabled());
        // With nothing to open, the open button beeps and the dialog stays up.
        f.Button[0]->click();
        EXPECT_TRUE(Beeped());
        EXPECT_TRUE(f.isVisible());
        f.Button[2]->click();
    });
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{kNoPath});
    EXPECT_EQ(GetDataF::RecordedFolder(), "");
}

// A folder chosen in the folder dialog is tried before it is adopted, so a bad choice costs one
// message and the former folder with its list remains.
TEST_F(BaseChooserTest, TheFolderDialogRefusesABadFolderAndStaysOnTheFormerOne) {
    Make(2, "Deux.ZXB");
    DataPaths[6] = Folder() + "absent\\";
    CurrentPathNumber = 2;
    // Queues an answer for the folder dialog: row n is selected and double-clicked. Row n stands
    // for folder n. The capture is by value because the function runs later, after pick has
    // returned.
    const auto pick = [](int n) {
        TestScript::AnswerFormAs<SetDirectories>([n](SetDirectories& d) {
            d.ListView1->SetSelectedItem(n);
            d.ListView1_DblClick();
        });
    };
    Choose([&](GetDataF& f) {
        // Two answers are needed here, one for the folder dialog and one for the error box that
        // follows it. The second pick is valid and needs only the first.
        pick(6);
        TestScript::Answer(ui::vbOK);
        f.Button[1]->click();
        EXPECT_EQ(CurrentPathNumber, 2);
        EXPECT_EQ(f.Label1->text(), "02  " + FolderOf(2));
        EXPECT_EQ(Rows(f), QStringList{"Deux||Deux.ZXB|1"});
        pick(7);
        f.Button[1]->click();
        EXPECT_EQ(CurrentPathNumber, 7);
        EXPECT_EQ(GetDataF::RecordedFolder(), FolderOf(7));
        f.Button[2]->click();
    });
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{"Le chemin spécifié est invalide !\r\n\r\nErreur N°: 000076\r\n" +
                          basic::Error::DescriptionOf(76)});
}

// Covers what the caller receives after opening a base, and the question asked when its name is
// too long.
TEST_F(BaseChooserTest, OpeningAnswersTheNameFolderAndNumber) {
    // 30 letters and 4 characters of extension make 34, which is still accepted without a
    // question; one letter more makes 35 and asks.
    const QString n34 = QString(30, 'a') + ".ZXB";
    const QString n35 = QString(31, 'b') + ".ZXB";
    Make(10, {"Dix.ZXB", n34, n35});
    struct Case {
        QString file;
        int answer; // to the long-name question, 0 when none is asked
        bool picked;
    };
    const Case cases[] = {
        {"Dix.ZXB", 0, true}, {n34, 0, true}, {n35, ui::vbNo, false}, {n35, ui::vbYes, true}};
    for (const Case& c : cases) {
        CurrentPathNumber = 10;
        DialogText9 = "10 - " + c.file;
        // A placeholder value, so that finding "10" afterwards proves the folder number was
        // written during this showing.
        DialogText3 = "xx";
        TestScript::ClearLog();
        const bool picked = Choose([](GetDataF& f) { f.Button[0]->click(); },
                                   [&] {
                                       if (c.answer)
                                           TestScript::Answer(c.answer);
                                   });
        // Refusing the long name counts as picking nothing: the file and folder globals end up
        // empty, as after a cancel.
        EXPECT_EQ(picked, c.picked) << c.file.toStdString();
        EXPECT_EQ(DialogText1, c.picked ? c.file : QString());
        EXPECT_EQ(DialogText2, c.picked ? FolderOf(10) : QString());
        if (c.picked) {
            EXPECT_EQ(DialogText3, "10");
        }
        if (c.answer) {
            ASSERT_EQ(TestScript::MessageTexts(), QStringList{kLongName});
            EXPECT_EQ(TestScript::Messages()[0].title, "Noms de fichiers longs : ATTENTION");
            EXPECT_EQ(TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
        } else {
            EXPECT_TRUE(testsupport::NoMessageShown());
        }
    }
    // Enter in the list and a cancel.
    CurrentPathNumber = 10;
    // Enter in the list opens the selected base as the button does. The cancel after it must empty
    // the globals that this pick has filled.
    EXPECT_TRUE(Choose([](GetDataF& f) { QTest::keyClick(f.ListView1, Qt::Key_Return); }));
    EXPECT_FALSE(Choose([](GetDataF& f) { f.Button[2]->click(); }));
    EXPECT_EQ(DialogText1, "");
    EXPECT_EQ(DialogText2, "");
}

TEST_F(BaseChooserTest, ClosingKeepsThePlaceForTheNextShowingAndDropsTheWebMarker) {
    const QString savedTemp = TempFolder;
    // Points the temporary folder at a test folder for the first showing, where the marker is
    // created. The global is put back before the second one.
    TempFolder = FolderOf(8);
    const QString marker = NativeIn(8, "ZXCLNET.TMP");
    QFile(marker).open(QIODevice::WriteOnly);
    Choose([](GetDataF& f) {
        // Pixels go into the dialog and twips come out in the globals. The exact comparisons below
        // hold because these values convert to whole pixels and back without loss. The width is
        // not among the values kept.
        f.move(ui::ToPixels(1500), ui::ToPixels(1200));
        f.resize(f.width(), ui::ToPixels(6000));
        f.Button[2]->click();
    });
    EXPECT_EQ(DataFileDialogLeft, 1500);
    EXPECT_EQ(DataFileDialogTop, 1200);
    EXPECT_EQ(DataFileDialogHeight, 6000);
    EXPECT_FALSE(QFile::exists(marker));
    TempFolder = savedTemp;
    // A fresh showing must take its place from the globals written by the first.
    Choose([](GetDataF& f) {
        EXPECT_EQ(f.x(), ui::ToPixels(1500));
        EXPECT_EQ(f.height(), ui::ToPixels(6000));
        f.Button[2]->click();
    });
}

// --- Creating, renaming, destroying

class ChooserUpkeepTest : public ChooserTest {
protected:
    // Queues the answer to the form that asks for the kind of a new base, so it is called before
    // Button[3] is clicked. A negative line cancels; 0 to 3 selects that line and confirms.
    static void Kind(int line) {
        TestScript::AnswerFormAs<AnyDatafile>([line](AnyDatafile& f) {
            if (line < 0) {
                f.Command2->click();
                return;
            }
            f.List1->SetListIndex(line);
            f.Command1->click();
        });
    }
};

// Creates one base of every kind, renames it in the editor that opens at once, and then opens it
// by its new name.
TEST_F(ChooserUpkeepTest, NewBasesTakeThePlaceholderOfTheirKindAndAreRenamedAtOnce) {
    CurrentPathNumber = 4;
    // The last number is the field count of the article table: 24, 25 and 27 tell the three
    // article kinds apart, and 0 marks the group base, which has no such table to count.
    const std::tuple<int, QString, QString, int> cases[] = {
        {0, "Nouvelle base.grp", "Lots.GRP", 0},
        {1, "Nouvelle base.zxb", "Chantier.ZXB", 24},
        {2, "Nouvelle base.zxb", "Marchés.ZXB", 25},
        {3, "Nouvelle base.vdb", "Choix.VDB", 27},
    };
    for (const auto& [line, placeholder, renamed, fields] : cases) {
        Choose([&](GetDataF& f) {
            Kind(line);
            f.Button[3]->click();
            EXPECT_EQ(SelectedFile(f), placeholder);
            // The name is typed without its extension: "Lots.GRP" gives "Lots". The placeholder
            // ends in .grp, yet the renamed file ends in .GRP, so the renaming supplies the
            // extension itself.
            ASSERT_TRUE(TypeLabel(f, renamed.section('.', 0, 0))) << placeholder.toStdString();
            EXPECT_EQ(SelectedFile(f), renamed);
            f.Button[2]->click();
        });
        EXPECT_TRUE(ExistsIn(4, renamed)) << renamed.toStdString();
        if (fields) {
            EXPECT_EQ(FieldsOfArticles(NativeIn(4, renamed)), fields);
        }
        // The new base opens at once, in the same run, under its new name.
        const QString path = DataPaths[4] + renamed;
        // The checks refuse a base that is held, so passing here shows that neither the creation
        // nor the renaming keeps the file open.
        EXPECT_TRUE(fields ? Wendrix::CheckArticleDatabase(path) : Wendrix::CheckGroupDatabase(path))
            << renamed.toStdString();
    }
    QStringList expected = {"Chantier.ZXB", "Choix.VDB", "Lots.GRP", "Marchés.ZXB"};
    EXPECT_EQ(FilesIn(4), expected);
    // Naming a new base for the first time asks for no confirmation, unlike a later renaming.
    EXPECT_TRUE(testsupport::NoMessageShown());

    Choose([](GetDataF& f) {
        // Cancelling the choice of kind must leave the folder as it was.
        Kind(-1);
        f.Button[3]->click();
        f.Button[2]->click();
    });
    EXPECT_EQ(FilesIn(4), expected);
}

// Each case withholds one of the five rights and asks for a kind that needs it. The kind is chosen
// first and the refusal follows, so both answers are queued.
TEST_F(ChooserUpkeepTest, CreatingNeedsTheRightsOfTheKind) {
    CurrentPathNumber = 4;
    struct Case {
        std::array<QString, 5> rights;
        int line;
        QString message;
    };
    const Case cases[] = {
        {{"RW", "RW", "RO", "RW", "RW"},
         0,
         "Vous n'avez pas l'autorisation nécessaire pour créer des bases de groupes dans ce répertoire"},
        {{"RW", "RW", "RW", "RO", "RW"},
         3,
         "Vous n'avez pas l'autorisation nécessaire pour créer des bases virtuelles dans ce répertoire."},
        {{"RW", "RWEP", "RW", "RW", "RW"}, 1, kCreateArticles},
        {{"RW", "RW", "RW", "RO", "RW"}, 2, kCreateArticles},
    };
    for (const Case& c : cases) {
        Rights(4, c.rights);
        TestScript::ClearLog();
        Choose([&](GetDataF& f) {
            Kind(c.line);
            TestScript::Answer(ui::vbOK);
            f.Button[3]->click();
            f.Button[2]->click();
        });
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.message});
    }
    EXPECT_TRUE(FilesIn(4).isEmpty());
}

// The existing file differs from the placeholder in letter case alone. It must still be found, and
// the question names it as it is written on disk.
TEST_F(ChooserUpkeepTest, APlaceholderAlreadyThereIsReplacedOnlyAfterAsking) {
    CurrentPathNumber = 4;
    Make(4, "NOUVELLE BASE.ZXB");
    const QString question = "Une base nommée NOUVELLE BASE.ZXB existe déjà dans ce répertoire.\r\n\r\n"
                             "Souhaitez vous la remplacer par une base vide ?";
    const QByteArray before = Bytes(NativeIn(4, "NOUVELLE BASE.ZXB"));
    {
        // While the file is held, No ends after the question, and Yes leads to a second box saying
        // that it cannot be destroyed. In both cases the file must survive unchanged.
        HeldElsewhere held(PathOf("p4\\NOUVELLE BASE.ZXB"));
        ASSERT_TRUE(held.Held());
        for (int answer : {ui::vbNo, ui::vbYes}) {
            TestScript::ClearLog();
            Choose([&](GetDataF& f) {
                Kind(1);
                TestScript::Answer(answer);
                // The second box appears only after a Yes; an answer queued for the No case would
                // stay unused.
                if (answer == ui::vbYes)
                    TestScript::Answer(ui::vbOK);
                f.Button[3]->click();
                f.Button[2]->click();
            });
            QStringList expected{question};
            if (answer == ui::vbYes)
                expected << "Impossible de détruire la base nommée NOUVELLE BASE.ZXB";
            EXPECT_EQ(TestScript::MessageTexts(), expected);
            EXPECT_EQ(TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
        }
    }
    EXPECT_EQ(FilesIn(4), QStringList{"NOUVELLE BASE.ZXB"});
    EXPECT_EQ(Bytes(NativeIn(4, "NOUVELLE BASE.ZXB")), before);

    // The holder is gone with the end of its block, so the same Yes now succeeds. The single file
    // left bears the spelling of the placeholder, which shows that it is a new one.
    Choose([](GetDataF& f) {
        Kind(1);
        TestScript::Answer(ui::vbYes);
        f.Button[3]->click();
        EXPECT_EQ(SelectedFile(f), "Nouvelle base.zxb");
        f.Button[2]->click();
    });
    EXPECT_EQ(FilesIn(4), QStringList{"Nouvelle base.zxb"});
}

// Goes through the ways a renaming can end: name taken, question declined, name not allowed, base
// held, success, and lastly missing rights. The files are listed between the stages to show that
// just the success changed them.
TEST_F(ChooserUpkeepTest, RenamingInPlaceChecksTheNameTheRightsAndAsks) {
    CurrentPathNumber = 4;
    Make(4, {"Ancien.ZXB", "Existe.ZXB", "Lots.GRP"});
    // Renames the row of `row` to `typed`, the boxes answered by `answers`.
    const auto rename = [&](const QString& row, const QString& typed, std::vector<int> answers = {}) {
        Choose([&](GetDataF& f) {
            for (int i = 1; i <= f.ListView1->Count(); ++i)
                if (f.ListView1->Text(i, 3) == row)
                    f.ListView1->SetSelectedItem(i);
            // Queued before the editing starts, because a refusal for lack of rights comes up
            // before any editor does.
            for (int answer : answers)
                TestScript::Answer(answer);
            f.ListView1->StartLabelEdit();
            // When the renaming is refused at the start there is no visible editor, and nothing is
            // typed.
            if (auto* editor = f.ListView1->findChild<QLineEdit*>(); editor && editor->isVisible())
                TypeLabel(f, typed);
            f.Button[2]->click();
        });
    };
    const QString ask = "Etes vous certain de vouloir renommer la base : Ancien.zxb en Nouveau.zxb";
    // "existe" collides with Existe.ZXB, as the comparison ignores case. The collision is reported
    // without first asking whether to rename.
    rename("Ancien.ZXB", "existe", {ui::vbOK});
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{"La base d'articles existe existe déjà dans ce répertoire !"});
    EXPECT_EQ(TestScript::Messages()[0].title, "Base existante");
    // No and Cancel have the same effect here, and the file keeps its name.
    for (int answer : {ui::vbNo, ui::vbCancel}) {
        TestScript::ClearLog();
        rename("Ancien.ZXB", "Nouveau", {answer});
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{ask});
        EXPECT_EQ(TestScript::Messages()[0].title, "Renommer ?");
        EXPECT_EQ(TestScript::Messages()[0].buttons, ui::vbYesNoCancel);
    }
    // Path separators, a leading dot and a blank name are turned down with a beep and no box, so
    // no answers are queued.
    for (const QString& bad : {QStringLiteral("../Evasion"), QStringLiteral("sous/dossier"),
                               QStringLiteral(".cache"), QStringLiteral("   ")}) {
        TestScript::ClearLog();
        rename("Ancien.ZXB", bad);
        EXPECT_TRUE(Beeped()) << bad.toStdString();
        EXPECT_TRUE(testsupport::NoMessageShown());
    }
    EXPECT_EQ(FilesIn(4), (QStringList{"Ancien.ZXB", "Existe.ZXB", "Lots.GRP"}));
    // The folders lie one level below dir, so this is where "../Evasion" would have ended up.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    {
        HeldElsewhere held(PathOf("p4\\Ancien.ZXB"));
        ASSERT_TRUE(held.Held());
        TestScript::ClearLog();
        rename("Ancien.ZXB", "Nouveau", {ui::vbYes, ui::vbOK});
        // Fatal, because the next lines read the second message.
        ASSERT_EQ(TestScript::MessageTexts().size(), 2);
        // The database engine's own refusal, which names who holds the base.
        const QString text = TestScript::MessageTexts()[1];
        EXPECT_TRUE(
            text.startsWith("Impossible de renommer Ancien.zxb en Nouveau.ZXB\r\n\r\nErreur : La base de "
                            "données '"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("est déjà ouverte par l'utilisateur")) << text.toStdString();
        EXPECT_EQ(TestScript::Messages()[1].title, "Impossible de renommer");
    }
    TestScript::ClearLog();
    rename("Ancien.ZXB", "Nouveau", {ui::vbYes});
    EXPECT_EQ(FilesIn(4), (QStringList{"Existe.ZXB", "Lots.GRP", "Nouveau.ZXB"}));

    // With the third and fourth rights read-only, neither kind can be renamed. The one OK answers
    // the refusal, and the question about the new name is not reached.
    Rights(4, {"RW", "RW", "RO", "RO", "RW"});
    const std::pair<QString, QString> refusals[] = {
        {"Lots.GRP", "Vous n'avez pas l'autorisation nécessaire pour changer le nom des bases de groupes "
                     "dans ce répertoire"},
        {"Nouveau.ZXB", "Vous n'avez pas l'autorisation nécessaire pour changer le nom des bases d'articles "
                        "dans ce répertoire."},
    };
    for (const auto& [row, message] : refusals) {
        TestScript::ClearLog();
        rename(row, "Autre", {ui::vbOK});
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{message});
    }
    EXPECT_EQ(FilesIn(4), (QStringList{"Existe.ZXB", "Lots.GRP", "Nouveau.ZXB"}));
}

// The key that ends the renaming belongs to the editor: it neither opens the base nor closes the
// chooser.
TEST_F(ChooserUpkeepTest, TheKeyThatEndsARenamingLeavesTheChooserOpen) {
    CurrentPathNumber = 4;
    Make(4, "Ancien.ZXB");
    // The cases build on one another in a single folder: Return makes Ancien into Nouveau, Enter
    // makes that into Autre, and Escape leaves Autre. Escape asks nothing, hence the 0.
    const std::tuple<Qt::Key, int, QString> cases[] = {
        {Qt::Key_Return, ui::vbYes, "Nouveau.ZXB"},
        {Qt::Key_Enter, ui::vbYes, "Autre.ZXB"},
        {Qt::Key_Escape, 0, "Autre.ZXB"},
    };
    for (const auto& [key, answer, file] : cases) {
        SCOPED_TRACE(file.toStdString());
        bool open = false;
        QString selected;
        // The structured bindings are captured through copies, since C++ before C++20 does not let
        // a lambda capture them by name.
        const bool picked = Choose([&, key = key, answer = answer](GetDataF& f) {
            if (answer)
                TestScript::Answer(answer);
            f.ListView1->setFocus();
            f.ListView1->StartLabelEdit();
            auto* editor = f.ListView1->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(key == Qt::Key_Return ? "Nouveau" : "Autre");
            QTest::keyClick(editor, key);
            // Lets any event the key has set off be handled first, so that a dialog about to close
            // would be seen as closed on the next line.
            QApplication::processEvents();
            open = f.isVisible();
            selected = SelectedFile(f);
            f.Button[2]->click();
        });
        EXPECT_TRUE(open);
        // The dialog is left through Button[2], so a true result could only come from the key
        // having opened the base.
        EXPECT_FALSE(picked);
        EXPECT_EQ(selected, file);
        EXPECT_EQ(FilesIn(4), QStringList{file});
    }
}

// The refusal comes when the editing is started: the message is shown and no editor is ever
// created.
TEST_F(ChooserUpkeepTest, DownloadedIssuesCannotBeRenamed) {
    CurrentPathNumber = 9;
    Make(9, "BATIMENT [0305].ZXB");
    Choose([](GetDataF& f) {
        TestScript::Answer(ui::vbOK);
        f.ListView1->StartLabelEdit();
        EXPECT_EQ(f.ListView1->findChild<QLineEdit*>(), nullptr);
        f.Button[2]->click();
    });
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{
                  "Pour conserver les capacités de mise à jour automatiques, il n'est pas permis de renommer "
                  "des bases Internet ou Intranet !"});
    EXPECT_EQ(TestScript::Messages()[0].title, "Impossible de renommer");
}

TEST_F(ChooserUpkeepTest, DestroyingOneBaseAsksAndRefusesAHeldFile) {
    CurrentPathNumber = 2;
    // Under XDB in folder 2 the button goes straight to the question about one base. Under ANY it
    // would first offer to destroy the obsolete ones.
    BaseKindFilter = "XDB";
    Make(2, {"Alpha.ZXB", "Beta.ZXB"});
    const QString ask = "Etes vous sur de vouloir détuire la base :\r\n" + FolderOf(2) + "Alpha.ZXB ?";
    const auto destroy = [](std::vector<int> answers) {
        TestScript::ClearLog();
        // No row is selected by hand; the dialog opens with the first one, Alpha.ZXB, selected.
        Choose([&](GetDataF& f) {
            for (int answer : answers)
                TestScript::Answer(answer);
            f.Button[5]->click();
            f.Button[2]->click();
        });
    };
    destroy({ui::vbNo});
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{ask});
    EXPECT_EQ(TestScript::Messages()[0].title, "Détruire la base ?");
    {
        HeldElsewhere held(PathOf("p2\\Alpha.ZXB"));
        ASSERT_TRUE(held.Held());
        // The question comes first, and the hold is noticed only when the deletion is tried, so a
        // second answer is needed.
        destroy({ui::vbYes, ui::vbOK});
        EXPECT_EQ(TestScript::MessageTexts(),
                  (QStringList{
                      ask, "Le fichier que vous souhaitez détruire est employé par un autre utilisateur, se "
                           "trouve sur une unité protègée en écriture ou est lui même protégé en "
                           "écriture.\r\n\r\nLa destruction est impossible !"}));
    }
    EXPECT_EQ(FilesIn(2), (QStringList{"Alpha.ZXB", "Beta.ZXB"}));
    destroy({ui::vbYes});
    EXPECT_EQ(FilesIn(2), QStringList{"Beta.ZXB"});

    Rights(2, {"RW", "RW", "RW", "RO", "RW"});
    // The missing right is reported before any question. The fourth right being read-only is
    // enough to protect an ordinary article base, because both kinds require full rights here.
    destroy({ui::vbOK});
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{
                  "Vous n'avez pas l'autorisation nécessaire pour détruire des bases d'articles ou des bases "
                  "virtuelles dans ce répertoire.\r\n\r\nIl est nécessaire d'avoir des droits d'écriture "
                  "complets 'RW' sur les deux types de bases."});
    EXPECT_EQ(FilesIn(2), QStringList{"Beta.ZXB"});
}

TEST_F(ChooserUpkeepTest, TheObsoleteBasesAreOfferedWhereDownloadedIssuesLive) {
    struct Case {
        QString filter;
        int folder;
        bool offered;
    };
    // XDB gets the offer in folders 9 and 10 but not in 2, ANY gets it even in folder 2 and ZXB in
    // folder 3, while VDB and GRP do not get it in folder 9.
    const Case cases[] = {{"XDB", 2, false}, {"XDB", 9, true},  {"XDB", 10, true}, {"ANY", 2, true},
                          {"ZXB", 3, true},  {"VDB", 9, false}, {"GRP", 9, false}};
    for (const Case& c : cases) {
        Make(c.folder, {"Alpha.ZXB", "Alpha.VDB", "Alpha.GRP"});
        CurrentPathNumber = int16_t(c.folder);
        BaseKindFilter = c.filter;
        TestScript::ClearLog();
        Choose([&](GetDataF& f) {
            // Cancel ends the offer and No ends the question about one base, so either way exactly
            // one message is logged and nothing is deleted.
            TestScript::Answer(c.offered ? ui::vbCancel : ui::vbNo);
            f.Button[5]->click();
            f.Button[2]->click();
        });
        ASSERT_EQ(TestScript::Messages().size(), 1);
        EXPECT_EQ(TestScript::Messages()[0].title,
                  c.offered ? "Détruire toutes les bases WEB obsolètes ?" : "Détruire la base ?")
            << c.filter.toStdString() << c.folder;
        if (c.offered) {
            EXPECT_EQ(TestScript::MessageTexts()[0], kObsoleteOffer);
            EXPECT_EQ(TestScript::Messages()[0].buttons, ui::vbYesNoCancel);
        }
        // Folder 9 serves several cases, so it is emptied before the next one fills it again.
        for (const QString& f : FilesIn(c.folder))
            QFile::remove(NativeIn(c.folder, f));
    }
}

// Destroying the obsolete bases takes two presses of the same button. The first selects the rows
// and locks the rest of the dialog; the second deletes what it can and reports the rest.
TEST_F(ChooserUpkeepTest, TheObsoleteSelectionMarksOlderIssuesAndFormerVersions) {
    CurrentPathNumber = 9;
    // BATI [0605] is the newest of its family, so [0105] and [0304] are obsolete. TOIT [0299], of
    // 1999, gives way to Toit [1201], of 2001, despite the different case. The two "Ancienne
    // version de" files count by their prefix, whatever its case.
    Make(9, {"BATI [0105].ZXB", "BATI [0605].ZXB", "BATI [0304].ZXB", "TOIT [0299].ZXB", "Toit [1201].ZXB",
             "Ancienne version de Stock.ZXB", "ancienne version de Lots.GRP", "Lots.GRP", "Stock.ZXB"});
    // The third right is read-only, so the former group base can be selected but not destroyed.
    Rights(9, {"RW", "RW", "RO", "RW", "RW"});
    {
        HeldElsewhere held(PathOf("p9\\TOIT [0299].ZXB"));
        ASSERT_TRUE(held.Held());
        Choose([&](GetDataF& f) {
            // One answer for the offer, one for the warning and one for the notice that the rows
            // are selected. Nothing has been deleted at this point.
            TestScript::Answers({ui::vbYes, ui::vbYes, ui::vbOK});
            f.Button[5]->click();
            ASSERT_TRUE(f.ObsoleteSelection());
            QStringList selected;
            for (int i = 1; i <= f.ListView1->Count(); ++i)
                if (f.ListView1->Selected(i))
                    selected << f.ListView1->Text(i, 3);
            EXPECT_EQ(selected, (QStringList{"ancienne version de Lots.GRP", "Ancienne version de Stock.ZXB",
                                             "BATI [0105].ZXB", "BATI [0304].ZXB", "TOIT [0299].ZXB"}));
            // The buttons that open, change folder, create or show information are locked, as
            // these would disturb the selection; the destroy button has to stay usable for the
            // second press.
            for (int b : {0, 1, 3, 4})
                EXPECT_FALSE(f.Button[b]->isEnabled()) << b;
            EXPECT_FALSE(f.Picture1[1]->isEnabled());
            EXPECT_TRUE(f.Button[5]->isEnabled());
            // Neither Enter nor an arrow key opens or leaves the folder meanwhile.
            QTest::keyClick(f.ListView1, Qt::Key_Return);
            QTest::keyClick(f.ListView1, Qt::Key_Right);
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(CurrentPathNumber, 9);
            // The Yes goes on past the file that is held, and the OK closes the list of bases kept
            // for lack of rights.
            TestScript::Answers({ui::vbYes, ui::vbOK});
            f.Button[5]->click();
            EXPECT_FALSE(f.ObsoleteSelection());
            EXPECT_TRUE(f.Button[0]->isEnabled());
            // Once the deletion is over, the dialog returns to its normal state with the first row
            // selected.
            EXPECT_EQ(f.ListView1->SelectedItem(), 1);
            f.Button[2]->click();
        });
    }
    const QStringList messages = TestScript::MessageTexts();
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[0], kObsoleteOffer);
    EXPECT_EQ(messages[1], kObsoleteWarning);
    EXPECT_EQ(TestScript::Messages()[1].title, "ATTENTION : Destruction de toutes les bases obsolètes !");
    EXPECT_EQ(messages[2], kObsoleteSelected);
    EXPECT_EQ(messages[3],
              "Impossible de détruire le fichier :" + FolderOf(9) +
                  "TOIT [0299].ZXB\r\n\r\nAssurez vous qu'il ne soit pas ouvert par un autre utilisateur "
                  "ou protégé en écriture.\r\n\r\nSouhaitez vous continuer ?");
    EXPECT_EQ(messages[4],
              "Vous n'avez pas l'autorisation nécessaire pour détruire des bases de groupes dans ce "
              "répertoire. Ces bases restent en place :\r\nancienne version de Lots.GRP");
    // Three of the five selected files are gone. TOIT [0299] stays because it is held, and the
    // former Lots.GRP because of the rights.
    EXPECT_EQ(FilesIn(9), (QStringList{"BATI [0605].ZXB", "Lots.GRP", "Stock.ZXB", "TOIT [0299].ZXB",
                                       "Toit [1201].ZXB", "ancienne version de Lots.GRP"}));
}

TEST_F(ChooserUpkeepTest, NoObsoleteBaseLeavesTheListAsItWas) {
    CurrentPathNumber = 9;
    Make(9, {"BATI [0605].ZXB", "Stock.ZXB"});
    Choose([](GetDataF& f) {
        // The offer is accepted and the warning declined, which must end the operation before any
        // row is selected.
        TestScript::Answers({ui::vbYes, ui::vbNo});
        f.Button[5]->click();
        EXPECT_FALSE(f.ObsoleteSelection());
        f.Button[2]->click();
    });
    Choose([](GetDataF& f) {
        // Accepted twice, but neither base is obsolete, so the third box says so and the dialog is
        // not locked.
        TestScript::Answers({ui::vbYes, ui::vbYes, ui::vbOK});
        f.Button[5]->click();
        EXPECT_FALSE(f.ObsoleteSelection());
        EXPECT_TRUE(f.Button[0]->isEnabled());
        f.Button[2]->click();
    });
    // The log is not cleared between the showings, so the two messages of the first come before
    // the three of the second.
    EXPECT_EQ(TestScript::MessageTexts(),
              (QStringList{kObsoleteOffer, kObsoleteWarning, kObsoleteOffer, kObsoleteWarning,
                           "Aucune base de données obsolète !"}));
    EXPECT_EQ(FilesIn(9), (QStringList{"BATI [0605].ZXB", "Stock.ZXB"}));
}

TEST_F(ChooserUpkeepTest, TheRightsEditorNeedsANetworkName) {
    // A name made of blanks counts as no name.
    NetworkUserName = "  ";
    Choose([](GetDataF& f) {
        TestScript::Answer(ui::vbOK);
        f.Command2->click();
        f.Button[2]->click();
    });
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{"Vous devez avoir un nom en réseau pour accèder à cette fonction !"});

    NetworkUserName = "dupont";
    TestScript::ClearLog();
    QString title;
    Choose([&](GetDataF& f) {
        // The title is copied out while the form is open, because the form is gone by the time it
        // is compared.
        TestScript::AnswerFormAs<DatabasesRights>([&](DatabasesRights& d) {
            title = d.windowTitle();
            d.Command2->click();
        });
        f.Command2->click();
        f.Button[2]->click();
    });
    EXPECT_EQ(title, "Droits sur les fichiers du chemin : 01");
}

TEST_F(ChooserUpkeepTest, InfoShowsTheSelectedBaseOrBeeps) {
    CurrentPathNumber = 3;
    Make(3, "Plomberie.ZXB");
    QString shown;
    Choose([&](GetDataF& f) {
        TestScript::AnswerFormAs<Informations>([&](Informations& i) {
            // Called directly instead of waiting for the timer, so that the cells are filled
            // before one is read.
            i.Timer1_Timer();
            shown = i.Cell(10, 2);
            i.Command1->click();
        });
        // The first click has a selected row and opens the form, using up the one queued answer.
        // With the selection cleared, the second click opens nothing and just beeps.
        f.Button[4]->click();
        f.ListView1->clearSelection();
        f.Button[4]->click();
        f.Button[2]->click();
    });
    // Plomberie.ZXB has no date in its name, and the form reports it as not being a web base.
    EXPECT_EQ(shown, "IL NE S'AGIT PAS D'UNE BASE WEB");
    EXPECT_TRUE(Beeped());
}

} // namespace
