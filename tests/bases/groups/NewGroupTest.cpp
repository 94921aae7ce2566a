// "Enregistrer un groupe" over real group bases: the list of the base's groups in either order,
// the refusals of older bases, the proposed group selected, the price box's keys, and the answer;
// and the writing of a whole group in one transaction.
#include "tests/bases/groups/GroupWindowFixture.h"

#include "bases/groups/GroupWriting.h"
#include "bases/groups/NewGroup.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/ui/Timer.h"

#include <QTest>

namespace {

using testsupport::GroupRow;
using ui::TestScript;

class NewGroupTest : public testsupport::GroupWindowTest {
protected:
    // The dialog as the recording opens it on the base, its list read.
    std::unique_ptr<NewGroup> Open(const QString& base, const QString& name = {}, const QString& reference = {}) {
        DialogText3 = QStringLiteral("Enregistrer un groupe");
        DialogText4 = name;
        DialogText5 = reference;
        DialogText6 = QStringLiteral("m");
        DialogText7 = base;
        DialogNumber8 = 0;
        auto d = std::make_unique<NewGroup>();
        d->LoadGroupList();
        return d;
    }
    static QStringList Listed(NewGroup& d) {
        QStringList rows;
        const sheet::Workbook& b = d.F1Book1->Book();
        for (int r = 2; r <= b.MaxRow(); ++r)
            rows << b.TextRC(r, 1) + QLatin1Char('|') + b.TextRC(r, 2) + QLatin1Char('|') + b.TextRC(r, 3);
        return rows;
    }
    static QString Boxes(NewGroup& d) {
        return d.Text1->text() + QLatin1Char('|') + d.Text2->text() + QLatin1Char('|') + d.Text3->text() +
               QLatin1Char('|') + d.Text4->text();
    }
};

TEST_F(NewGroupTest, TheListShowsTheGroupsInEitherOrderWithTheProposedOneSelected) {
    const QString base = MakeGroups(4, QStringLiteral("Groupes.grp"),
                                    {{QStringLiteral("Baignoire"), QStringLiteral("Z9"), 1001, QStringLiteral("U"), 90.0},
                                     {QStringLiteral("Chauffe-eau"), QStringLiteral("Non spécifiée"), 1002, QStringLiteral("Ens"), 12.5},
                                     {QStringLiteral("Evier"), QStringLiteral("A1"), 1003, QStringLiteral("U"), 0.0}});
    auto d = Open(base, QStringLiteral("Chauffe-eau"), QStringLiteral("Non spécifiée"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Enregistrer un groupe"));
    EXPECT_EQ(d->F1Book1->Book().TextRC(1, 1), QStringLiteral("Liste des groupes existant dans la base"));
    EXPECT_EQ(Listed(*d), (QStringList{"Baignoire|Z9|U", "Chauffe-eau|Non spécifiée|Ens", "Evier|A1|U"}));
    EXPECT_EQ(d->F1Book1->Book().Display().ColHeadingText(1), QStringLiteral("Nom >>"));
    EXPECT_EQ(d->F1Book1->SelStartRow(), 3);
    // The proposed group's price fills its box; the other boxes are those of a new group.
    EXPECT_EQ(Boxes(*d), QStringLiteral("Nouveau groupe||U|12") + DecimalSeparator + QStringLiteral("50"));
    // A click on a row shows its group, "Non spécifiée" as an empty reference.
    d->F1Book1->SetSelection(3, 1, 3, 4);
    d->ShowSelectedGroup();
    EXPECT_EQ(Boxes(*d), QStringLiteral("Chauffe-eau||Ens|12") + DecimalSeparator + QStringLiteral("50"));
    d->F1Book1->SetSelection(2, 1, 2, 4);
    d->ShowSelectedGroup();
    EXPECT_EQ(Boxes(*d), QStringLiteral("Baignoire|Z9|U|90") + DecimalSeparator + QStringLiteral("00"));
    d->F1Book1->SetSelection(4, 1, 4, 4);
    d->ShowSelectedGroup();
    EXPECT_EQ(Boxes(*d), QStringLiteral("Evier|A1|U|")) << "a price of 0 shows blank";
    // Column 3's heading orders by reference as column 2's does; column 1's by name again.
    for (int col : {3, 2, 1}) {
        SCOPED_TRACE(col);
        d->F1Book1_CellClick(0, col);
        EXPECT_EQ(d->SortByReference(), col != 1);
        EXPECT_EQ(Listed(*d).front(), col != 1 ? QStringLiteral("Evier|A1|U") : QStringLiteral("Baignoire|Z9|U"));
        EXPECT_EQ(d->F1Book1->Book().Display().ColHeadingText(2), col != 1 ? QStringLiteral("Référence >>") : QStringLiteral("Référence"));
    }
}

// Groups of one name come in the order they were written, as the table's walk on its index gives
// them; the other order the same way by reference.
TEST_F(NewGroupTest, GroupsOfOneNameComeInTheOrderTheyWereWritten) {
    const QString base = MakeGroups(4, QStringLiteral("Doubles.grp"),
                                    {{QStringLiteral("Evier"), QStringLiteral("Z2"), 1, QStringLiteral("U"), 0.0},
                                     {QStringLiteral("Baignoire"), QStringLiteral("A1"), 2, QStringLiteral("U"), 0.0},
                                     {QStringLiteral("Evier"), QStringLiteral("A1"), 3, QStringLiteral("Ens"), 0.0}});
    auto d = Open(base);
    EXPECT_EQ(Listed(*d), (QStringList{"Baignoire|A1|U", "Evier|Z2|U", "Evier|A1|Ens"}));
    d->F1Book1_CellClick(0, 2);
    EXPECT_EQ(Listed(*d), (QStringList{"Baignoire|A1|U", "Evier|A1|Ens", "Evier|Z2|U"}));
}

TEST_F(NewGroupTest, ABaseWithoutGroupsShowsAnEmptyRowAndANewGroup) {
    const QString base = MakeGroupBase(4, QStringLiteral("Vide.grp"));
    auto d = Open(base, QStringLiteral("Tube"), QStringLiteral("T1"));
    EXPECT_EQ(d->F1Book1->Book().MaxRow(), 2);
    EXPECT_EQ(Listed(*d), QStringList{"||"});
    EXPECT_EQ(Boxes(*d), QStringLiteral("Nouveau groupe||U|"));
}

TEST_F(NewGroupTest, OlderGroupBasesAreRefused) {
    struct Case {
        OldShape shape;
        const char* message;
    };
    OldShape noIndex, fourFields, fiveFields;
    noIndex.referenceIndex = false;
    fourFields.groupFields = 4;
    fiveFields.groupFields = 5;
    const Case cases[] = {
        {noIndex, "La base de groupe sélectionnée ne supporte pas les recherches par références. Ouvrez la avec le "
                  "gestionnaire de groupes pour la convertir !"},
        {fourFields, "La base de groupe sélectionnée ne comporte pas les champs 'Unité' et 'Prix de vente du groupe'. "
                     "Ouvrez la avec le gestionnaire de groupes pour la convertir !"},
        {fiveFields, "La base de groupe sélectionnée ne comporte pas le champ destiné au support du calcul étendu. "
                     "Ouvrez la avec le gestionnaire de groupes pour la convertir !"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const QString base = MakeOldGroupBase(4, QStringLiteral("Old%1.grp").arg(++n), c.shape);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        auto d = Open(base);
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(DialogText3, QStringLiteral("CANCELED"));
    }
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    auto d = Open(Path(4, QStringLiteral("Absente.grp")));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("La base de groupes sélectionnée ne peut être ouverte.")});
    EXPECT_EQ(DialogText3, QStringLiteral("CANCELED"));
}

TEST_F(NewGroupTest, TheAnswerTakesApostrophesAndEitherDecimalSeparator) {
    const QString base = MakeGroupBase(4, QStringLiteral("Vide.grp"));
    auto d = Open(base);
    // The price box takes digits and one separator, typed either way.
    d->Text4->setFocus();
    d->Text4->SetText(QString());
    QTest::keyClicks(d->Text4, QStringLiteral("1-2,5.x"));
    EXPECT_EQ(d->Text4->text(), QStringLiteral("12") + DecimalSeparator + QStringLiteral("5"));
    d->Text1->SetText(QStringLiteral(" Le \"grand\" groupe "));
    d->Command1_Click();
    EXPECT_EQ(DialogText3, QString());
    EXPECT_EQ(DialogText4, QStringLiteral("Le 'grand' groupe"));
    EXPECT_EQ(DialogNumber8, 12.5);
    for (const char* typed : {"12.5", "12,5", "douze"}) {
        SCOPED_TRACE(typed);
        auto again = Open(base);
        again->Text4->SetText(QString::fromLatin1(typed));
        again->Command1_Click();
        EXPECT_EQ(DialogNumber8, QByteArray(typed) == "douze" ? 0.0 : 12.5);
    }
    // Neither a name nor a reference: refused, the dialog stays.
    auto empty = Open(base);
    empty->Text1->SetText(QStringLiteral("  "));
    empty->Text2->SetText(QString());
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    empty->Command1_Click();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Il est nécessaire d'entrer au minimum l'un des champs 'Référence' ou 'Description'")});
    EXPECT_EQ(empty->result(), 0);
    empty->Command2_Click();
    EXPECT_EQ(DialogText3, QStringLiteral("CANCELED"));
}

// A group written whole: the replaced group and its rows go, the new number follows the largest
// of both tables, and a failure in the middle leaves the base as it was.
TEST_F(NewGroupTest, AGroupIsWrittenWholeOrNotAtAll) {
    const QString base = MakeGroups(4, QStringLiteral("Groupes.grp"), {{QStringLiteral("Ancien"), QStringLiteral("A"), 5}});
    AddLines(base, 5, {{1, QStringLiteral("Vieux")}});
    AddLines(base, 40, {{1, QStringLiteral("Orphelin")}});
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(base);
    GroupWriting::Row row;
    row.keys = {QStringLiteral("Tube"), QStringLiteral("T1"), QString(), QString(), QString()};
    row.quantity = 2.0;
    row.path = 3;
    row.database = QStringLiteral("Plomberie.zxb");
    EXPECT_EQ(GroupWriting::WriteGroup(*d, {QStringLiteral("Nouveau"), QStringLiteral("N"), QStringLiteral("U"), 0},
                                       {row, row}, 5),
              41);
    EXPECT_EQ(LinesIn(*d, 5), QStringList{});
    EXPECT_EQ(LinesIn(*d, 41).size(), 2);
    GroupWriting::Row bad = row;
    bad.keys[2] = QString(30, QLatin1Char('F')); // longer than ArticleFamilly
    EXPECT_THROW(GroupWriting::WriteGroup(*d, {QStringLiteral("Raté"), QStringLiteral("R"), QStringLiteral("U"), 0},
                                          {row, bad}, 41),
                 basic::Error);
    EXPECT_EQ(LinesIn(*d, 41).size(), 2) << "the replaced group is whole again";
    int groups = 0;
    d->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Groups"), {}, [&](const db::RowView& r) { groups = int(r.Number(0)); });
    EXPECT_EQ(groups, 1);
    d->Close();
}

} // namespace
