// The recording commands on bases that fail them: a base that refuses a write in the middle of a
// thousand lines, and group bases of the shapes older versions of the program made.
#include "tests/quotewin/basedata/BaseDataFixture.h"

#include "bases/articles/OverWriteArticles.h"
#include "bases/groups/NewGroup.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/TextBox.h"
#include "tests/quotewin/basedata/BaseReader.h"

#include <QFile>
#include <sqlite3.h>

namespace {

using ui::TestScript;

constexpr int kLines = 1000;
constexpr int kRefused = 600;
// What the engine says of a row its file refused.
const QString kRefusal = QStringLiteral("Les modifications n'ont pas été effectuées car elles créeraient des doublons "
                                        "dans l'index, la clé primaire ou la relation.");

class BaseDataFailuresTest : public testsupport::BaseDataFixture {
protected:
    // The base file itself refuses some rows from now on, as a disk that fails under it would:
    // a trigger of the file, so that every program writing into it meets it.
    static void RefuseRows(const QString& base, const QString& table, const QString& when) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(fs::ToNative(base)).constData(), &raw, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        const QByteArray sql = (QStringLiteral("CREATE TRIGGER Refuse BEFORE INSERT ON ") + table +
                                QStringLiteral(" WHEN ") + when +
                                QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'erreur d''écriture'); END"))
                                   .toUtf8();
        EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    // Line k priced 10000 + k: for an even k the keys FillArticles gives article k of a base of
    // 2 × kLines articles, for an odd k an article of no base.
    static std::vector<Fields> ThousandLines() {
        std::vector<Fields> lines;
        for (int k = 1; k <= kLines; ++k) {
            Fields f = k % 2 == 0 ? Fields{{QStringLiteral("Description"),
                                            QStringLiteral("Article numéro %1").arg(k * 7919 % (2 * kLines))},
                                           {QStringLiteral("Reference"), QStringLiteral("R%1").arg(k)},
                                           {QStringLiteral("Familly"), QStringLiteral("F%1").arg(k % 40)},
                                           {QStringLiteral("Supplier"), QStringLiteral("S%1").arg(k % 25)}}
                                  : Fields{{QStringLiteral("Description"), QStringLiteral("Neuf %1").arg(k)},
                                           {QStringLiteral("Reference"), QStringLiteral("N%1").arg(k)}};
            f.push_back({QStringLiteral("PricePerUnit"), 10000.0 + k});
            lines.push_back(f);
        }
        return lines;
    }
    static QStringList Texts() { return TestScript::MessageTexts(); }
};

// A thousand lines, every even one over an article of the base: the base refuses line 600 (an
// overwrite). The message names it; that article stays as it was, the lines before it are in the
// base and point to it, the lines from it on are neither written nor stamped, and the base's other
// articles are untouched.
TEST_F(BaseDataFailuresTest, AWriteRefusedInTheMiddleOfTheArticlesNamesTheLineAndKeepsTheRest) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    testsupport::FillArticles(base, 2 * kLines);
    Poste* w = OpenTask(ThousandLines());
    ASSERT_NE(w, nullptr);
    RefuseRows(base, QStringLiteral("Articles"), QStringLiteral("NEW.Reference = 'R%1'").arg(kRefused));
    Choose(3, QStringLiteral("Plomberie.zxb"));
    TestScript::AnswerFormAs<OverWriteArticles>([](OverWriteArticles& d) { d.Command_Click(2); }); // always
    TestScript::Answer(ui::vbOK);
    RunOnLines(w, QStringLiteral("ID_Enregistrerarticle(s)senbase"), 1, kLines);

    EXPECT_EQ(Texts(), QStringList{QStringLiteral("La ligne 600 n'a pu être enregistrée dans la base : ") + kRefusal +
                                   QStringLiteral("\rLes lignes précédentes restent enregistrées.")})
        << testsupport::ScriptLog();
    const auto price = [&](const QString& reference) {
        return Rows(base, QStringLiteral("SELECT HardPrice FROM Articles WHERE Reference = ?1"), 1, {reference});
    };
    EXPECT_EQ(price(QStringLiteral("R598")), QStringList{"10598"});
    EXPECT_EQ(price(QStringLiteral("N599")), QStringList{"10599"});
    EXPECT_EQ(price(QStringLiteral("R600")), QStringList{"300"}) << "the article refused stays whole";
    EXPECT_EQ(price(QStringLiteral("N601")), QStringList{});
    EXPECT_EQ(price(QStringLiteral("R602")), QStringList{"301"});
    EXPECT_EQ(price(QStringLiteral("R1999")), QStringList{"999.5"});
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT COUNT(*) FROM Articles"), 1),
              QStringList{QString::number(2 * kLines + kRefused / 2)});
    EXPECT_EQ(Text(w, 599, "DatabaseSource"), Plomberie());
    EXPECT_EQ(Text(w, 600, "DatabaseSource"), QString());
    EXPECT_EQ(Text(w, 601, "DatabaseSource"), QString());
    EXPECT_EQ(Num(w, 600, "ArticleDate"), 0);
    ExpectFrameLeft(w);
}

// The same thousand lines while another program reads the base: every article is written, but the
// base refuses the commit that would make them last. The user is told; the base is as it was, and
// no line points to it for an article it does not hold.
TEST_F(BaseDataFailuresTest, ACommitRefusedAtTheEndLeavesTheBaseAndTheLinesAsTheyWere) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    testsupport::FillArticles(base, 2 * kLines);
    Poste* w = OpenTask(ThousandLines());
    ASSERT_NE(w, nullptr);
    const QStringList before = Rows(base, QStringLiteral("SELECT Reference, HardPrice FROM Articles ORDER BY Reference"), 2);
    auto reader = testsupport::ReaderOf(base);
    ASSERT_TRUE(reader->Ready());
    Choose(3, QStringLiteral("Plomberie.zxb"));
    TestScript::AnswerFormAs<OverWriteArticles>([](OverWriteArticles& d) { d.Command_Click(2); }); // always
    TestScript::Answer(ui::vbOK);
    RunOnLines(w, QStringLiteral("ID_Enregistrerarticle(s)senbase"), 1, kLines);
    reader.reset();

    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Les articles n'ont pu être enregistrés dans la base : Mise à jour "
                                                  "impossible ; actuellement verrouillé.")})
        << testsupport::ScriptLog();
    EXPECT_EQ(Rows(base, QStringLiteral("SELECT Reference, HardPrice FROM Articles ORDER BY Reference"), 2), before);
    for (int k : {1, 2, 999, 1000}) {
        EXPECT_EQ(Text(w, k, "DatabaseSource"), QString()) << k;
        EXPECT_EQ(Num(w, k, "ArticleDate"), 0) << k;
    }
    ExpectFrameLeft(w);
}

// A thousand lines replacing a group: the base refuses the row of line 600. The message names the
// line, and the group replaced stays whole with its rows; no part of the new one is left.
TEST_F(BaseDataFailuresTest, AWriteRefusedInTheMiddleOfAGroupNamesTheLineAndKeepsTheOldGroup) {
    const QString groups = testsupport::MakeGroupBase(DataPaths[4], QStringLiteral("Groupes.grp"));
    testsupport::AddGroups(groups, {{QStringLiteral("Ancien"), QStringLiteral("G1"), 7, QStringLiteral("U"), 12.0},
                                    {QStringLiteral("Autre"), QStringLiteral("G2"), 8}});
    testsupport::AddGroupLines(groups, 7, {{2, QStringLiteral("Vieux")}, {1, QStringLiteral("Vieux 2")}});
    testsupport::AddGroupLines(groups, 8, {{1, QStringLiteral("Autre")}});
    std::vector<Fields> lines;
    for (int k = 1; k <= kLines; ++k)
        lines.push_back(FromBase(Plomberie(), QStringLiteral("Tube %1").arg(k), QStringLiteral("T%1").arg(k),
                                 {{QStringLiteral("Quantity"), 1.0 + k}}));
    Poste* w = OpenTask(lines);
    ASSERT_NE(w, nullptr);
    RefuseRows(groups, QStringLiteral("ArticlesInGroup"), QStringLiteral("NEW.ArticleOrder = %1").arg(kRefused));
    const QStringList before = Rows(groups, QStringLiteral("SELECT AuxGroupIndex, ArticleOrder, ArticleDescription "
                                                           "FROM ArticlesInGroup ORDER BY AuxGroupIndex, ArticleOrder"),
                                    3);
    DialogText4 = QStringLiteral("avant");
    Choose(4, QStringLiteral("Groupes.grp"));
    TestScript::AnswerFormAs<NewGroup>([](NewGroup& d) {
        d.LoadGroupList();
        d.Text1->SetText(QStringLiteral("Ancien"));
        d.Text2->SetText(QString());
        d.Command1_Click();
    });
    TestScript::Answers({ui::vbYes, ui::vbOK}); // replace it; the failure
    RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, kLines);

    const QStringList texts = Texts();
    ASSERT_EQ(texts.size(), 2) << testsupport::ScriptLog();
    EXPECT_EQ(texts[1], QStringLiteral("Le groupe n'a pu être enregistré : la base a refusé la ligne 600 et reste telle "
                                       "qu'elle était.\r\rErreur N°: 003022\r") +
                            kRefusal);
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT GroupName, GroupReference, MasterGroupIndex FROM Groups "
                                          "ORDER BY MasterGroupIndex"), 3),
              (QStringList{"Ancien|G1|7", "Autre|G2|8"}));
    EXPECT_EQ(Rows(groups, QStringLiteral("SELECT AuxGroupIndex, ArticleOrder, ArticleDescription FROM ArticlesInGroup "
                                          "ORDER BY AuxGroupIndex, ArticleOrder"), 3),
              before);
    EXPECT_EQ(DialogText4, QStringLiteral("avant"));
    EXPECT_FALSE(QFile::exists(fs::ToNative(DataPaths[4] + QStringLiteral("Groupes.LCK")))) << "the lock is gone";
    EXPECT_EQ(Text(w, 600, "Description"), QStringLiteral("Tube 600"));
    ExpectFrameLeft(w);
}

// Group bases of older shapes: a Groups table without the reference index or without the unit and
// the price is refused by the group dialog, a narrow ArticlesInGroup by the command before it; in
// every case nothing is written, the dialog values come back and the lock goes.
TEST_F(BaseDataFailuresTest, GroupBasesOfOlderShapesAreRefusedAndLeftAsTheyWere) {
    testsupport::OldGroupBaseShape noReferenceIndex, fourFields, narrow, format20;
    noReferenceIndex.referenceIndex = false;
    fourFields.groupFields = 4;
    narrow.descriptionSize = 50;
    format20.format20 = true;
    format20.descriptionSize = 50;
    format20.referenceIndex = false;
    const struct {
        const char* file;
        testsupport::OldGroupBaseShape shape;
        bool dialogShown;
        QString message;
    } cases[] = {
        {"SansIndex.grp", noReferenceIndex, true,
         QStringLiteral("La base de groupe sélectionnée ne supporte pas les recherches par références. Ouvrez la avec le "
                        "gestionnaire de groupes pour la convertir !")},
        {"Quatre.grp", fourFields, true,
         QStringLiteral("La base de groupe sélectionnée ne comporte pas les champs 'Unité' et 'Prix de vente du groupe'. "
                        "Ouvrez la avec le gestionnaire de groupes pour la convertir !")},
        {"Etroite.grp", narrow, false,
         QStringLiteral("La base sélectionnée ne supporte pas les descriptions longues (255 caractères) apparues dans la "
                        "version 6. Ouvrez la avec la fonction 'Importer un groupe' pour la convertir dans le nouveau "
                        "format !")},
        {"Version2.grp", format20, false,
         QStringLiteral("La base sélectionnée ne supporte pas les descriptions longues (255 caractères) apparues dans la "
                        "version 6. Ouvrez la avec la fonction 'Importer un groupe' pour la convertir dans le nouveau "
                        "format !")},
    };
    Poste* w = OpenTask({FromBase(Plomberie(), QStringLiteral("Tube"), QStringLiteral("T1"), {{QStringLiteral("Quantity"), 3.0}}),
                         FromBase(Plomberie(), QStringLiteral("Vanne"), QStringLiteral("V1"))});
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString base = testsupport::MakeGroupBase(DataPaths[4], QString::fromLatin1(c.file), c.shape);
        const QByteArray before = fs::ReadAllBytes(base);
        TestScript::ClearLog();
        DialogText4 = QStringLiteral("avant");
        bool shown = false;
        Choose(4, QString::fromLatin1(c.file));
        if (c.dialogShown)
            TestScript::AnswerFormAs<NewGroup>([&](NewGroup& d) {
                shown = true;
                d.LoadGroupList();
            });
        TestScript::Answer(ui::vbOK);
        RunOnLines(w, QStringLiteral("ID_Enregistrerungroupe"), 1, 2);
        EXPECT_EQ(Texts(), QStringList{c.message}) << testsupport::ScriptLog();
        EXPECT_EQ(shown, c.dialogShown);
        EXPECT_EQ(fs::ReadAllBytes(base), before) << "nothing written into it";
        EXPECT_EQ(DialogText4, QStringLiteral("avant"));
        EXPECT_FALSE(QFile::exists(fs::ToNative(DataPaths[4] + QString::fromLatin1(c.file).section(QLatin1Char('.'), 0, 0) +
                                                QStringLiteral(".LCK"))));
        ExpectFrameLeft(w);
    }
}

} // namespace
