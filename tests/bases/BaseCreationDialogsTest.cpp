/*
 * Runs the base-creation and base-choice dialogs under GoogleTest, clicking their real controls
 * and checking what they answer and what lands on disk. The dialogs are modal, so each test queues
 * its script and message-box replies in TestScript before opening one, and the script must end by
 * closing it. Creation goes through Ask and comes back in an Answer; the other dialogs leave their
 * result in the shared DialogText1 or DialogText7, which the tests preset. CurrentPathNumber picks
 * the numbered folder in which a creation starts.
 */
#include "tests/bases/ChooserFixture.h"

#include "bases/files/AnyDatafile.h"
#include "bases/files/CreateDataFile.h"
#include "bases/files/GetMultiBases.h"
#include "bases/files/NoBaseFound.h"
#include "bases/files/SetDirectories.h"
#include "platform/basic/Error.h"
#include "platform/db/Schema.h"
#include "platform/db/TableLayout.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/ListView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ui::TestScript;

const QString kNoGroupRight =
    "Vous n'avez pas l'autorisation nécessaire pour créer des bases de groupes dans ce répertoire.";
const QString kNoArticleRight =
    "Vous n'avez pas l'autorisation nécessaire pour créer des bases d'articles ou des "
    "bases virtuelles dans ce répertoire.\r\n\r\nIl est nécessaire d'avoir des droits "
    "d'écriture complets 'RW' sur les deux types de bases.";

// Starts out in the state expected after a cancel, so after a cancelled run a field left alone
// looks the same as one reset to its default.
struct Answer {
    bool cancelled = true;
    QString file;
    int number = 0;
};

class CreationDialogsTest : public ChooserTest {
protected:
    // AskNewDataFile with the dialog filled by `act`, and the boxes it shows answered by `answers`.
    static Answer Ask(bool groups, const std::function<void(CreateDataFile&)>& act,
                      std::vector<int> answers = {}) {
        // Both kinds of reply have to be queued before the call below, which returns only once the
        // dialog is finished. Box answers are consumed in the order given.
        TestScript::AnswerFormAs<CreateDataFile>(act);
        for (int answer : answers)
            TestScript::Answer(answer);
        Answer a;
        ForMainOnly::AskNewDataFile(groups, a.cancelled, a.file, a.number);
        return a;
    }
    // The returned script captures by value, so it stays valid when it runs later, after the
    // arguments given here are gone.
    static std::function<void(CreateDataFile&)> Typed(const QString& name, bool forced = false,
                                                      bool virtualBase = false) {
        return [=](CreateDataFile& f) {
            f.GetFileName->setText(name);
            if (forced)
                f.SSCheck1->click();
            if (virtualBase)
                f.SSCheck2->click();
            f.Button[0]->click();
            // An accepted name has already closed the dialog. A refused one leaves it open, and
            // without this cancel the modal call would not return; a refusal therefore shows up as
            // Answer::cancelled.
            if (f.isVisible())
                f.Button[1]->click();
        };
    }
};

TEST_F(CreationDialogsTest, EachKindIsCreatedUnderItsExtensionWithoutATypedOne) {
    CurrentPathNumber = 4;
    struct Case {
        bool groups, forced, virtualBase;
        QString typed, file, title;
        // The third case ticks forced prices and then virtual, which clears the first box, so 27
        // is the count for a virtual base alone and not for both options together.
        int fields; // of `Articles`, 0 for a group base
    };
    // The typed name is trimmed and cut at its first dot before the kind's extension is added:
    // "Choix.v2.vdb" loses both ".v2" and ".vdb" and becomes "Choix.VDB".
    const Case cases[] = {
        {false, false, false, " Chantier.old ", "Chantier.ZXB", "Créer base d'articles", 24},
        {false, true, false, "Marchés", "Marchés.ZXB", "Créer base d'articles", 25},
        {false, true, true, "Choix.v2.vdb", "Choix.VDB", "Créer base d'articles", 27},
        {true, false, false, "Ensembles.zxb", "Ensembles.GRP", "Créer base de groupes", 0},
    };
    for (const Case& c : cases) {
        QString title;
        bool boxesShown = false;
        const Answer a = Ask(c.groups, [&](CreateDataFile& f) {
            title = f.windowTitle();
            // Read while the dialog is open, since visibility means nothing once it has closed.
            // The two boxes concern article bases only and are hidden for groups.
            boxesShown = f.SSCheck1->isVisible() && f.SSCheck2->isVisible();
            EXPECT_EQ(f.Text->text(), "04  " + FolderOf(4));
            // Typed only builds a script; the trailing call runs it at once on this form, which
            // also closes it.
            Typed(c.typed, c.forced, c.virtualBase)(f);
        });
        EXPECT_FALSE(a.cancelled) << c.typed.toStdString();
        EXPECT_EQ(a.file, c.file);
        EXPECT_EQ(a.number, 4);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(boxesShown, !c.groups);
        ASSERT_TRUE(ExistsIn(4, c.file));
        // Bases are SQLite files, so the kind is proved by content as well as by extension: the
        // field count of Articles, or the presence of a Groups table.
        if (c.fields)
            EXPECT_EQ(FieldsOfArticles(NativeIn(4, c.file)), c.fields);
        else
            EXPECT_EQ(Sqlite(NativeIn(4, c.file), "SELECT count(*) FROM sqlite_master WHERE name='Groups'"),
                      "1");
    }
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(CreationDialogsTest, TheVirtualBoxClearsAndGreysTheForcedPricesBox) {
    Ask(false, [](CreateDataFile& f) {
        f.SSCheck1->click();
        f.SSCheck2->click();
        EXPECT_FALSE(f.SSCheck1->isChecked());
        EXPECT_FALSE(f.SSCheck1->isEnabled());
        // Unticking the virtual box makes forced prices available again but does not bring back
        // the tick it had before.
        f.SSCheck2->click();
        EXPECT_FALSE(f.SSCheck1->isChecked());
        EXPECT_TRUE(f.SSCheck1->isEnabled());
        f.Button[1]->click();
    });
}

TEST_F(CreationDialogsTest, NamesThatAreNotABareFileNameAreRefusedWithABeep) {
    CurrentPathNumber = 4;
    // Refused are names that are empty once trimmed, names with nothing before the first dot such
    // as ".cache", and names holding a path separator of either kind or a control character.
    for (const QString& typed :
         {QString(), QStringLiteral("   "), QStringLiteral(".cache"), QStringLiteral("../Evasion"),
          QStringLiteral("sous/dossier"), QStringLiteral("sous\\dossier"), QStringLiteral("Tab\tulé")}) {
        TestScript::ClearLog();
        bool stayed = false;
        const Answer a = Ask(false, [&](CreateDataFile& f) {
            f.GetFileName->setText(typed);
            f.Button[0]->click();
            stayed = f.isVisible();
            f.Button[1]->click();
        });
        EXPECT_TRUE(stayed) << typed.toStdString();
        EXPECT_TRUE(Beeped()) << typed.toStdString();
        EXPECT_TRUE(a.cancelled);
        EXPECT_EQ(a.number, 0);
    }
    EXPECT_TRUE(FilesIn(4).isEmpty());
    // "../Evasion" would land one level above folder 4, so the parent directory is checked too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(CreationDialogsTest, MissingRightsRefuseWithTheirWarning) {
    CurrentPathNumber = 4;
    struct Case {
        std::array<QString, 5> rights;
        bool groups;
        QString message; // "" when created
    };
    // Entry 2 decides for group bases: the last case succeeds with RO everywhere else. Article
    // bases need entries 1 and 3 to be exactly "RW"; either one at RO is enough to refuse, and so
    // is "RWEP".
    const Case cases[] = {
        {{"RW", "RW", "RO", "RW", "RW"}, true, kNoGroupRight},
        {{"RW", "RO", "RO", "RO", "RW"}, false, kNoArticleRight},
        {{"RW", "RW", "RW", "RO", "RW"}, false, kNoArticleRight},
        {{"RW", "RWEP", "RW", "RW", "RW"}, false, kNoArticleRight},
        {{"RO", "RO", "RW", "RO", "RO"}, true, ""},
    };
    for (const Case& c : cases) {
        Rights(4, c.rights);
        TestScript::ClearLog();
        // The warning is a box that needs an OK, so a reply is queued only for the cases that
        // expect one. Typed then cancels the dialog.
        const Answer a = Ask(c.groups, Typed("Refus"),
                             c.message.isEmpty() ? std::vector<int>{} : std::vector<int>{ui::vbOK});
        if (c.message.isEmpty()) {
            EXPECT_TRUE(testsupport::NoMessageShown());
            EXPECT_EQ(a.file, "Refus.GRP");
        } else {
            EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.message});
            EXPECT_TRUE(a.cancelled);
        }
    }
    // The single file comes from the last case, which shows that none of the refusals left
    // anything behind.
    EXPECT_EQ(FilesIn(4), QStringList{"Refus.GRP"});
}

TEST_F(CreationDialogsTest, AnExistingFileIsReplacedOnlyAfterYes) {
    CurrentPathNumber = 4;
    Make(4, "Chantier.ZXB");
    // A table of the user's own marks the old base apart from a new one.
    db::CreateTableFromLayout(
        *Open(PathOf("p4\\Chantier.ZXB")),
        db::TableLayout{"Notes", {db::FieldLayout{"Texte", db::dbText, 50, {}, false, false}}, {}});
    // Taken once the Notes table is in place, as the reference for proving that a "No" and a
    // failed replacement leave the file byte for byte the same.
    const QByteArray before = Bytes(NativeIn(4, "Chantier.ZXB"));
    const auto question = [this](const QString& typed) {
        return "Le fichier\r\n" + FolderOf(4) + typed + ".ZXB\r\nexiste déjà.\r\nDésirez vous l'écraser  ?";
    };

    bool stayed = false;
    Ask(false,
        [&](CreateDataFile& f) {
            // The lower-case name still collides with Chantier.ZXB, and the question quotes it as
            // typed, not as it is on disk.
            f.GetFileName->setText("chantier");
            f.Button[0]->click();
            stayed = f.isVisible();
            f.Button[1]->click();
        },
        {ui::vbNo});
    EXPECT_TRUE(stayed);
    ASSERT_TRUE(testsupport::MessageShown(question("chantier")));
    EXPECT_EQ(TestScript::Messages()[0].title, "Détruire fichier ?");
    // The second button is "No", so pressing Enter by reflex keeps the existing file.
    EXPECT_EQ(TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(Bytes(NativeIn(4, "Chantier.ZXB")), before);

    {
        // The base is held only within this block; it has to be released before the replacement
        // further down can succeed.
        HeldElsewhere held(PathOf("p4\\Chantier.ZXB"));
        ASSERT_TRUE(held.Held());
        TestScript::ClearLog();
        // Two boxes follow each other here: "Yes" to the overwrite question, then OK on the report
        // that the file could not be destroyed.
        const Answer a = Ask(false, Typed("Chantier"), {ui::vbYes, ui::vbOK});
        EXPECT_TRUE(a.cancelled);
        ASSERT_EQ(TestScript::MessageTexts().size(), 2);
        // The database engine's refusal of a base held elsewhere, which names its holder.
        const QString text = TestScript::MessageTexts()[1];
        EXPECT_TRUE(text.startsWith("Le fichier\r\n" + FolderOf(4) +
                                    "Chantier.ZXB\r\nne peut être détruit.\r\nVérifiez qu'il n'est pas "
                                    "employé\r\npar un autre utilisateur.\r\n\r\nErreur N°003356\r\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("est déjà ouverte par l'utilisateur")) << text.toStdString();
        EXPECT_EQ(Bytes(NativeIn(4, "Chantier.ZXB")), before);
    }

    TestScript::ClearLog();
    // The extension counts in the comparison: Chantier.VDB does not clash with Chantier.ZXB, so no
    // reply is queued for a question.
    const Answer a = Ask(false, Typed("Chantier", false, true));
    EXPECT_EQ(a.file, "Chantier.VDB");
    TestScript::ClearLog();
    EXPECT_EQ(Ask(false, Typed("Chantier"), {ui::vbYes}).file, "Chantier.ZXB");
    EXPECT_TRUE(testsupport::MessageShown(question("Chantier")));
    // A standard 24-field base without the Notes table shows that the old file was replaced by a
    // new one, not reused.
    EXPECT_EQ(FieldsOfArticles(NativeIn(4, "Chantier.ZXB")), 24);
    EXPECT_EQ(Sqlite(NativeIn(4, "Chantier.ZXB"), "SELECT count(*) FROM sqlite_master WHERE name='Notes'"),
              "0");
}

TEST_F(CreationDialogsTest, AnUnreachableFolderIsReportedAndTheDialogStays) {
    // Folder 6 is redirected to a directory that does not exist; the message must quote this path
    // with its final backslash.
    DataPaths[6] = Folder() + "absent\\";
    CurrentPathNumber = 6;
    bool stayed = false;
    const Answer a = Ask(false,
                         [&](CreateDataFile& f) {
                             f.GetFileName->setText("Chantier");
                             f.Button[0]->click();
                             stayed = f.isVisible();
                             f.Button[1]->click();
                         },
                         {ui::vbOK});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(a.cancelled);
    EXPECT_EQ(
        TestScript::MessageTexts(),
        QStringList{"Le chemin " + Folder() +
                    "absent\\\r\nn'existe pas sur cet ordinateur. S'il\r\ns'agit d'une "
                    "unité de réseau, vérifiez\r\nvos droits sinon changez de répertoire.\r\n\r\nErreur "
                    "N°000076\r\n" +
                    basic::Error::DescriptionOf(76)});
}

TEST_F(CreationDialogsTest, ChangingTheFolderCreatesThereAndAnswersItsNumber) {
    CurrentPathNumber = 2;
    QString line;
    const Answer a = Ask(true, [&](CreateDataFile& f) {
        // The folder picker opens inside the creation dialog, so its script is queued from within
        // the outer one, just before the click that shows it.
        TestScript::AnswerFormAs<SetDirectories>([](SetDirectories& d) {
            d.ListView1->SetSelectedItem(7);
            d.ListView1_DblClick();
        });
        f.Button[2]->click();
        // Read after the picker has closed: the line must already show folder 7, and the answer
        // must carry 7 although the dialog started in folder 2.
        line = f.Text->text();
        Typed("Lots")(f);
    });
    EXPECT_EQ(line, "07  " + FolderOf(7));
    EXPECT_EQ(a.file, "Lots.GRP");
    EXPECT_EQ(a.number, 7);
    EXPECT_TRUE(ExistsIn(7, "Lots.GRP"));
    EXPECT_TRUE(FilesIn(2).isEmpty());
}

TEST_F(CreationDialogsTest, CancellingCreatesNothing) {
    const Answer a = Ask(false, [](CreateDataFile& f) {
        f.GetFileName->setText("Chantier");
        f.Button[1]->click();
    });
    EXPECT_TRUE(a.cancelled);
    EXPECT_EQ(a.file, "");
    EXPECT_EQ(a.number, 0);
    EXPECT_TRUE(FilesIn(1).isEmpty());
}

TEST_F(CreationDialogsTest, TheKindDialogAnswersTheChosenLineOrNothing) {
    const QStringList kinds = {"de groupes", "d'articles standard", "d'articles avec prix de vente forcés",
                               "d'articles virtuelle"};
    EXPECT_EQ(AnyDatafile::Kinds(), kinds);
    for (int i = -1; i < 4; ++i) {
        // Emptied on each pass so that a kind chosen on the previous one cannot pass for this
        // one's answer. Pass -1 cancels and must leave it empty.
        DialogText7.clear();
        AnyDatafile form;
        TestScript::AnswerFormAs<AnyDatafile>([i](AnyDatafile& f) {
            EXPECT_EQ(f.windowTitle(), "Créer une base");
            EXPECT_EQ(f.List1->ListIndex(), 1);
            if (i < 0) {
                f.Command2->click();
                return;
            }
            f.List1->SetListIndex(i);
            f.Command1->click();
        });
        ui::ShowModal(form);
        EXPECT_EQ(DialogText7, i < 0 ? QString() : kinds[i]);
    }
}

TEST_F(CreationDialogsTest, SeveralBasesAreRealArticleBasesInProperCase) {
    CurrentPathNumber = 5;
    Make(5, {"PLOMBERIE gros.ZXB", "alpha.zxb", "Virtuelle.VDB", "Lots.GRP"});
    // Opening for writing is enough to create the empty file, and the temporary closes it at the
    // end of the statement. Neither it nor the VDB and GRP bases may be listed.
    QFile(NativeIn(5, "notes.txt")).open(QIODevice::WriteOnly);
    struct Case {
        std::vector<int> selected; // none: cancel
        bool cancel;
        QString answer;
    };
    // Every chosen name is followed by " ; ", the last one included. Accepting with nothing
    // selected gives the same empty answer as cancelling.
    const Case cases[] = {
        {{0, 1}, false, "Alpha.zxb ; Plomberie Gros.zxb ; "},
        {{1}, false, "Plomberie Gros.zxb ; "},
        {{}, false, ""},
        {{0}, true, ""},
    };
    for (const Case& c : cases) {
        // A marker that both an empty selection and a cancel must overwrite with an empty text.
        DialogText1 = "avant";
        GetMultiBases form;
        QStringList listed;
        TestScript::AnswerFormAs<GetMultiBases>([&](GetMultiBases& f) {
            for (int i = 0; i < f.List1->ListCount(); ++i)
                listed << f.List1->List(i);
            EXPECT_TRUE(f.List1->Selected(0));
            // The first row is selected on opening; if it stayed so, the case choosing only row 1
            // would also return Alpha.zxb.
            f.List1->clearSelection();
            for (int i : c.selected)
                f.List1->SetSelected(i, true);
            (c.cancel ? f.Command2 : f.Command1)->click();
        });
        ui::ShowModal(form);
        // Sorting makes this check independent of row order, but the cases above still rely on
        // Alpha.zxb being row 0.
        listed.sort(Qt::CaseInsensitive);
        EXPECT_EQ(listed, (QStringList{"Alpha.zxb", "Plomberie Gros.zxb"}));
        EXPECT_EQ(DialogText1, c.answer);
    }
}

TEST_F(CreationDialogsTest, AMissingManagementBaseOffersThreeWays) {
    // Button 2 writes an empty answer, whereas closing the window, case -1, leaves DialogText1 as
    // it was. A caller can thus tell the two apart only by presetting it.
    const std::pair<int, QString> cases[] = {{0, "LOOKAHEAD"}, {1, "OPENANYWAY"}, {2, ""}, {-1, "tel quel"}};
    for (const auto& [button, answer] : cases) {
        DialogText1 = "tel quel";
        NoBaseFound form;
        form.Label1[1]->setText("Gestion.mdb");
        TestScript::AnswerFormAs<NoBaseFound>([button](NoBaseFound& f) {
            EXPECT_EQ(f.windowTitle(), "Données introuvables");
            EXPECT_EQ(f.Label1[0]->text(), "La base contenant les données de gestion :");
            EXPECT_EQ(f.Label1[1]->text(), "Gestion.mdb");
            if (button < 0)
                f.close();
            else
                f.Command1[button]->click();
        });
        ui::ShowModal(form);
        EXPECT_EQ(DialogText1, answer) << button;
    }
}

} // namespace
