// The opening of a group base by the window's timer: the count of groups, the upgrades of the
// older formats (each built aside and put in place only once complete), the recognition boxes,
// the saved order.
#include "tests/bases/groups/GroupWindowFixture.h"

#include "bases/files/DatabaseWindowFiles.h"
#include "tests/support/DamagedFiles.h"

namespace {

using testsupport::GroupRow;
using testsupport::GroupWindowTest;
using testsupport::MessageShown;
using testsupport::MessageShownStartingWith;
using testsupport::NoMessageShown;
using ui::TestScript;

// Opens group bases through the real window and checks what the user is told, which window stays
// and what is left on disk. Each test builds its base in a folder of DataPaths, queues the answers
// to the expected messages, then calls Open, which gives the window or null when none stays. The
// conversions of the file format and of the description width end without a window and ask for
// another opening, while the copies into the current layout go on with the window. The results are
// read from the files themselves, so a window that holds a base has to be unloaded first.
const QString kSixteenBits = QStringLiteral("La base est en version 2.0 seulement. Elle va être convertie.");
// Ends the first of the two conversions. The descriptions are still narrow at that point, so the
// next opening answers with kNarrow and kWidened.
const QString kThirtyTwoBits =
    QStringLiteral("La base a été convertie en 32 bits mais ne comporte pas encore les champs étendus à 255 "
                   "caractères. Réouvrez la pour terminer la conversion SVP !");
const QString kNarrow = QStringLiteral("La base sélectionnée ne supporte pas les descriptions longues (255 caractères) "
                                       "apparues dans la version 6. Elle va être convertie dans le nouveau format !");
const QString kWidened = QStringLiteral("La base a été convertie. Elle est maintenant opérationnelle !");
// The fields of ArticlesInGroup after the widening, as one string. It is compared whole, so the
// order of the fields and the sizes in brackets count as much as the names.
const QString kCurrentLines = QStringLiteral(
    "ArticleOrder,ArticleDescription(255),ArticleReference(50),ArticleFamilly(20),ArticleSupplier(20),"
    "ArticleUserField(20),ArticleQuantity,ArticlePath,ArticleDatabase(40),ArticleFutureUse(20),AuxGroupIndex");

// Adds to the fixture a few readers that look at the base files and folders directly, so that an
// expectation does not rest on what the window believes.
class GroupOpeningTest : public GroupWindowTest {
protected:
    static QString Fields(const QString& path, const QString& table) {
        return FieldsOf(path, table).join(QLatin1Char(','));
    }
    // Here n is an index into DataPaths. The names come back sorted, which is why the expected
    // lists below put "Ancienne version de Chantier.GRP" before "Chantier.GRP".
    static QStringList FilesLike(int n, const QString& pattern) {
        return QDir(fs::ToNative(DataPaths[size_t(n)])).entryList({pattern}, QDir::Files);
    }
    // Gives one string for the whole Groups table: fields joined by a bar, groups by a semicolon,
    // in name order. A group at 90 per U reads "Baignoire|1001|BA1|U|90".
    static QString GroupsOf(const QString& path) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        const db::RecordsetPtr rs = d->OpenRecordset(
            QStringLiteral("SELECT GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice FROM Groups "
                           "ORDER BY GroupName"),
            db::dbOpenSnapshot);
        QStringList rows;
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList f;
            for (int i = 0; i < 5; ++i)
                f << rs->Fields(i).Value().toString();
            rows << f.join(QLatin1Char('|'));
        }
        d->Close();
        return rows.join(QLatin1Char(';'));
    }
};

TEST_F(GroupOpeningTest, TheOpeningCountsTheGroups) {
    struct Case {
        int groups;
        QString caption;
    };
    // The caption takes the plural from two groups on: zero is written "0 groupe", as one is "1
    // groupe".
    const Case cases[] = {{0, QStringLiteral("Liste des groupes d'articles (0 groupe)")},
                          {1, QStringLiteral("Liste des groupes d'articles (1 groupe)")},
                          {2, QStringLiteral("Liste des groupes d'articles (2 groupes)")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        const QString name = QStringLiteral("Base%1.GRP").arg(c.groups);
        MakeGroups(2, name, Numbered(c.groups));
        ListGroupMatrix* w = Open(2, name);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        EXPECT_EQ(w->Label3->Caption(), c.caption);
        // With no group the base counts as empty and the list is disabled, but the opening still
        // succeeds without a message.
        EXPECT_EQ(w->State().EmptyDatabase, c.groups == 0);
        EXPECT_EQ(w->State().ListedGroupCount(), c.groups);
        EXPECT_TRUE(w->State().ListLoaded());
        EXPECT_FALSE(w->State().DoNotEnableAnyWay);
        EXPECT_FALSE(w->State().ControlsDisabled());
        EXPECT_EQ(w->State().CurrentFillColorIndex, 15);
        EXPECT_EQ(w->State().CurrentTextColorIndex, 3);
        EXPECT_EQ(w->F1BookGROUP[0]->isEnabled(), c.groups > 0);
        // Not a price-list base: the recognition boxes are set and may be changed.
        for (ui::CheckBox* box : w->SSCheck1) {
            EXPECT_EQ(box->Value(), ui::vbChecked);
            EXPECT_TRUE(box->isEnabled());
        }
        // The window is closed and its closing allowed to finish before the next case opens
        // another base.
        w->UnloadMe();
        Settle();
    }
}

// A damaged base is refused by the test of the base before any window shows; one damaged after
// its test, while the window was loading, is refused by the window's opening. Either way the
// user is told and the program goes on.
TEST_F(GroupOpeningTest, ADamagedBaseIsToldAndOpensNoWindow) {
    const QString name = QStringLiteral("Abime.GRP");
    const QString path = DataPaths[2] + name;
    // Drops a table by a raw statement on the file, behind the back of any window. The lambda must
    // return void because ASSERT_TRUE leaves by a plain return.
    const auto damage = [&] {
        ASSERT_TRUE(
            testsupport::RawStatement(fs::ToNative(path), QStringLiteral("DROP TABLE MSysDaoDatabase")));
    };
    MakeGroups(2, name, Numbered(3));
    damage();
    // The damage is already there when the opening begins, so no window is made and the single
    // answer goes to the message.
    EXPECT_EQ(Open(2, name, {ui::vbOK}), nullptr);
    EXPECT_TRUE(
        MessageShown(QStringLiteral("La base est probablement endommagée. Essayez de la récupèrer avec la "
                                    "fonction 'Réparer un devis ou une base'.")))
        << testsupport::ScriptLog();
    EXPECT_EQ(GroupWindowsInUse(), 0);
    TestScript::ClearLog();

    // The damaged file is removed so that the second half starts from a sound base under the same
    // path.
    QFile::remove(fs::ToNative(path));
    MakeGroups(2, name, Numbered(3));
    // Start gives the window back while it is still loading, where Open would have waited for the
    // end. The damage therefore falls between the test of the base and the opening by the timer.
    ListGroupMatrix* w = Start(2, name);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    damage();
    // The answer must be queued before time passes, since the message comes up during Pass. From
    // then on w must not be used: the count below shows that the window is gone.
    TestScript::Answer(ui::vbOK);
    Pass(50);
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Impossible d'ouvrir la base ") + path))
        << testsupport::ScriptLog();
    EXPECT_EQ(GroupWindowsInUse(), 0);
}

TEST_F(GroupOpeningTest, AnOldFormatBaseIsConvertedInTwoOpenings) {
    // Two old traits at once, the 2.0 format and descriptions of 50 characters. Each is cured by
    // its own opening, so a usable window comes at the third.
    OldShape shape;
    shape.format20 = true;
    shape.descriptionSize = 50;
    const QString path = MakeOldGroupBase(3, QStringLiteral("Chantier.GRP"), shape);

    // The first opening changes the format and stops: one answer for the warning, one for the
    // request to reopen, and null in place of a window.
    EXPECT_EQ(Open(3, QStringLiteral("Chantier.GRP"), {ui::vbOK, ui::vbOK}), nullptr);
    EXPECT_EQ(TestScript::MessageTexts(), (QStringList{kSixteenBits, kThirtyTwoBits}));
    EXPECT_EQ(TitleOf(kSixteenBits), QStringLiteral("Version 16 bits"));
    // An opening that ends without a window leaves CANCELED in the shared DialogText1 and gives
    // back its slot, so that the next opening can take it.
    EXPECT_EQ(DialogText1, QStringLiteral("CANCELED"));
    EXPECT_EQ(GroupWindowsInUse(), 0);
    EXPECT_FALSE(GroupBaseSlots[0].GroupWindowInUse);
    // The former file is kept under a prefixed name and the converted one takes over the original
    // name. The list is exact, so a stray third base would fail here.
    EXPECT_EQ(FilesLike(3, QStringLiteral("*.GRP")),
              (QStringList{QStringLiteral("Ancienne version de Chantier.GRP"), QStringLiteral("Chantier.GRP")}));
    {
        // The base is closed again at once, since the next opening has to rewrite this same file.
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        EXPECT_EQ(d->Version(), QStringLiteral("3.0"));
        d->Close();
    }
    EXPECT_EQ(Rows(path, QStringLiteral("Groups")), 2);
    EXPECT_EQ(Rows(path, QStringLiteral("ArticlesInGroup")), 3);

    // MessageTexts is compared as a whole list, so the messages of the first opening have to go
    // first.
    TestScript::ClearLog();
    // The second opening finds the 3.0 format and goes straight to the width of the descriptions.
    // It too ends without a window.
    EXPECT_EQ(Open(3, QStringLiteral("Chantier.GRP"), {ui::vbOK, ui::vbOK}), nullptr);
    EXPECT_EQ(TestScript::MessageTexts(), (QStringList{kNarrow, kWidened}));
    EXPECT_EQ(Fields(path, QStringLiteral("ArticlesInGroup")), kCurrentLines);
    // Group 1001 owns two of the three lines; their values must come through both conversions.
    EXPECT_EQ(LinesOf(path, 1001), (QStringList{QStringLiteral("1|2|Baignoire acrylique||1|Plomberie.ZXB"),
                                                QStringLiteral("2|1|Vidage||1|Plomberie.ZXB")}));
    EXPECT_TRUE(FilesLike(3, QStringLiteral("*.TMP")).isEmpty());

    TestScript::ClearLog();
    // No answer is queued: the base is now current and must open without a question.
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (2 groupes)"));
}

TEST_F(GroupOpeningTest, AConversionThatCannotBeMadeLeavesTheBaseAsItWas) {
    OldShape shape;
    shape.format20 = true;
    const QString path = MakeOldGroupBase(3, QStringLiteral("Chantier.GRP"), shape);
    // The whole file is kept to be compared byte for byte, which also catches a change that the
    // tables would not show.
    const QByteArray before = Bytes(path);
    // The backup name is taken by a base that someone has open.
    const QString backup = MakeGroupBase(3, QStringLiteral("Ancienne version de Chantier.GRP"));
    // This handle has to stay open until the checks are done. With it closed, the backup name
    // could be freed and the conversion might succeed.
    const db::DatabasePtr held = TheWorkspace->OpenDatabase(backup);

    // Two answers again, but the second one now goes to the failure message instead of the request
    // to reopen.
    EXPECT_EQ(Open(3, QStringLiteral("Chantier.GRP"), {ui::vbOK, ui::vbOK}), nullptr);
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Impossible de convertir le fichier ") + path +
                                         QStringLiteral("\r\n\r\nAssurez vous que vous disposez bien des droits en "
                                                        "écriture nécessaires.\r\n\r\n")))
        << testsupport::ScriptLog();
    EXPECT_EQ(TestScript::Messages().back().title.value_or(QString()), QStringLiteral("Conversion impossible"));
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(FilesLike(3, QStringLiteral("*.TMP")).isEmpty());
    EXPECT_EQ(GroupWindowsInUse(), 0);
    // The failure path must also release the global lock on the windows, or the rest of the
    // program would stay blocked.
    EXPECT_FALSE(WindowsLocked);
    held->Close();
}

TEST_F(GroupOpeningTest, NarrowDescriptionsThatCannotBeWidenedLeaveTheBaseAsItWas) {
    // The format is left at its default here, so kNarrow is the first message and the conversion
    // of the format plays no part.
    OldShape shape;
    shape.descriptionSize = 50;
    const QString path = MakeOldGroupBase(3, QStringLiteral("Chantier.GRP"), shape);
    // The other holder lives to the end of the test, so the base is still held when its fields are
    // read below. The assertion after it matters: without the hold the widening could succeed.
    HeldElsewhere other(path, false);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(Open(3, QStringLiteral("Chantier.GRP"), {ui::vbOK, ui::vbOK}), nullptr);
    EXPECT_EQ(TestScript::MessageTexts(),
              (QStringList{kNarrow, QStringLiteral("Le changement de taille de la description est impossible. Assurez "
                                                   "vous que la base n'est pas protégée en écriture SVP.")}));
    EXPECT_EQ(GroupWindowsInUse(), 0);
    // The size of 50 is still there, so the widening has not reached the original.
    EXPECT_TRUE(Fields(path, QStringLiteral("ArticlesInGroup")).contains(QStringLiteral("ArticleDescription(50)")));
    EXPECT_TRUE(FilesLike(3, QStringLiteral("*.TMP")).isEmpty());
}

TEST_F(GroupOpeningTest, BasesWithoutTheReferenceOrWithFewerFieldsAreCopiedIntoTheCurrentLayout) {
    const QString c1 = QStringLiteral("La base de groupe sélectionnée ne supporte pas les recherches par références. "
                                      "Elle va être convertie !");
    const QString c2 = QStringLiteral("La base de groupe sélectionnée ne comporte pas les champs 'Unité' et 'Prix de "
                                      "vente du groupe'. Elle va être convertie !");
    const QString c3 = QStringLiteral("La base de groupe sélectionnée ne comporte pas le champ destiné au support du "
                                      "calcul étendu. Elle va être convertie !");
    struct Case {
        // Names the case in the trace of a failure. The two numbers that follow it choose the
        // warning: how many fields Groups has, and whether the reference is indexed.
        const char* what;
        int fields;
        bool referenceIndex;
        bool priceList;
        QString warning;
        QString groups; // after the upgrade, by name: name|index|reference|unit|price
    };
    // The second case has six fields but no reference index and still gets the first warning, so
    // the missing index is enough to ask for the copy. Values that exist are kept, such as BA1, U
    // and 90; those the old layout lacks get "Non spécifiée", "Ens" and 0.
    const Case cases[] = {
        {"C1 without references", 2, false, false, c1,
         QStringLiteral("Baignoire|1001|Non spécifiée|Ens|0;Chauffe-eau|1002|Non spécifiée|Ens|0")},
        {"C1 keeps the references it has", 6, false, false, c1,
         QStringLiteral("Baignoire|1001|BA1|U|90;Chauffe-eau|1002|CE1|U|0")},
        {"C2", 3, true, false, c2, QStringLiteral("Baignoire|1001|BA1|Ens|0;Chauffe-eau|1002|CE1|Ens|0")},
        {"C3 of a price-list base", 5, true, true, c3, QStringLiteral("Baignoire|1001|BA1|U|90;Chauffe-eau|1002|CE1|U|0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldShape shape;
        shape.groupFields = c.fields;
        shape.referenceIndex = c.referenceIndex;
        shape.priceList = c.priceList;
        const QString path = MakeOldGroupBase(4, QStringLiteral("Chantier.GRP"), shape);
        // Read before the opening, because afterwards this path holds the converted base and the
        // old layout is found under the dated name.
        const QString oldFields = Fields(path, QStringLiteral("Groups"));
        // Built from the fixture's clock before the opening, so the conversion must fall within
        // the same second. Dots stand between the parts: 14:05:09 gives "à 14.05.09".
        const QString dated = QStringLiteral("Chantier.GRP du ") + clock_.Now().toString(QStringLiteral("dd.MM.yy")) +
                              QStringLiteral(" à ") + clock_.Now().toString(QStringLiteral("hh.mm.ss")) +
                              QStringLiteral(".GRP");
        TestScript::ClearLog();
        // Unlike the conversions of format and width, this one gives a window at the first
        // opening, after two messages.
        ListGroupMatrix* w = Open(4, QStringLiteral("Chantier.GRP"), {ui::vbOK, ui::vbOK});
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        EXPECT_EQ(TestScript::MessageTexts(),
                  (QStringList{c.warning, QStringLiteral("Votre ancienne base de groupe a été convertie dans le nouveau "
                                                         "format. L'ancien fichier s'appelle maintenant ") +
                                              DataPaths[4] + dated}));
        // The window goes on with the converted base, held for writing until its next reopening.
        EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (2 groupes)"));
        EXPECT_TRUE(w->State().GroupObject->Exclusive());
        EXPECT_EQ(w->State().KordanexTablePresent(), c.priceList);
        for (ui::CheckBox* box : w->SSCheck1) {
            EXPECT_EQ(box->Value(), ui::vbChecked);
            // A price-list base keeps its recognition boxes ticked and locked; on the others the
            // user may change them.
            EXPECT_EQ(box->isEnabled(), !c.priceList);
        }
        // The window holds the converted base exclusively, so it is closed before the file is
        // opened again for the checks.
        w->UnloadMe();
        Settle();
        // Whatever the case began with, two, three, five or six fields, it ends with these six.
        EXPECT_EQ(Fields(path, QStringLiteral("Groups")),
                  QStringLiteral("GroupName(254),MasterGroupIndex,GroupReference(20),GroupUnit(20),"
                                 "GroupSellingPrice,XtendedCalc"));
        EXPECT_EQ(GroupsOf(path), c.groups);
        EXPECT_EQ(Rows(path, QStringLiteral("ArticlesInGroup")), 3);
        // The column and the table of the price list are carried over when the old base had them,
        // and are not added to a plain base.
        EXPECT_EQ(FieldsOf(path, QStringLiteral("ArticlesInGroup")).contains(QStringLiteral("KordanexQuantity")),
                  c.priceList);
        if (c.priceList) {
            EXPECT_EQ(Rows(path, QStringLiteral("Kordanex")), 2);
            EXPECT_EQ(Rows(path, QStringLiteral("Kordanex"), QStringLiteral("Code = 'K2' AND Coefficient = 2.5")), 1);
        }
        // The old base is kept whole under its dated name.
        EXPECT_EQ(Fields(DataPaths[4] + dated, QStringLiteral("Groups")), oldFields);
        EXPECT_EQ(Rows(DataPaths[4] + dated, QStringLiteral("ArticlesInGroup")), 3);
        EXPECT_TRUE(FilesLike(4, QStringLiteral("*.TMP")).isEmpty());
        // Every case uses the name Chantier.GRP, so the folder is emptied, the dated copy
        // included.
        for (const QString& f : FilesLike(4, QStringLiteral("*")))
            QFile::remove(fs::ToNative(DataPaths[4] + f));
        Pass(1000); // the next dated name is another one
    }
}

TEST_F(GroupOpeningTest, ASavedTreeOrderOpensByNameWhenTheBaseHasNoTree) {
    for (const bool tree : {true, false}) {
        SCOPED_TRACE(tree);
        const QString name = tree ? QStringLiteral("Arbre.GRP") : QStringLiteral("Plat.GRP");
        const QString path = MakeGroups(3, name, {{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001}});
        // MakeGroups gives its bases a tree table; the flat case has it removed before any window
        // opens the base.
        if (!tree) {
            const db::DatabasePtr d = TheWorkspace->OpenDatabase(path);
            d->TableDefs().Delete(QStringLiteral("TreeGroupsTable"));
            d->Close();
        }
        // The saved state must be in place before the opening reads it. Its first line asks for
        // the tree order, the other four are zero.
        DatabaseWindowFiles::WriteStateLines(
            DatabaseWindowFiles::StateFilePath(basic::ProperCase(path), 3, QStringLiteral(".STG")),
            {QStringLiteral(" 2"), QStringLiteral(" 0"), QStringLiteral(" 0"), QStringLiteral(" 0"),
             QStringLiteral(" 0")});
        ListGroupMatrix* w = Open(3, name);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        EXPECT_EQ(w->State().HasTreeTable(), tree);
        // Without the table the saved order cannot be honoured, and the window falls back to the
        // name order instead of failing. The label and the visible control follow: either the tree
        // or the list is shown.
        EXPECT_EQ(w->State().SortModeCode(),
                  tree ? ListGroupMatrix::SortByTree : ListGroupMatrix::SortByName);
        EXPECT_EQ(w->Label2->Caption(), tree ? QStringLiteral("(Arb.) Référence :") : QStringLiteral("Libellé :"));
        EXPECT_EQ(w->TreeView1->isVisible(), tree);
        EXPECT_EQ(w->F1BookGROUP[0]->isVisible(), !tree);
        w->UnloadMe();
        Settle();
    }
}

} // namespace
