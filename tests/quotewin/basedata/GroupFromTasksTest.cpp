// A group base built from the priced tasks of a real quotation, through the main window's tool and
// the real dialog, into real group and article bases of the data folders; every message and
// dialog answered through the test script.
#include "tests/support/OpenQuotationFixture.h"

#include "bases/files/CreateDataFile.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/Temporary.h"
#include "core/GetUserName.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableDef.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/basedata/ConfirmGroup.h"
#include "quotewin/basedata/GroupFromTask.h"
#include "quotewin/basedata/GrpAutoBuild.h"
#include "tests/quotewin/basedata/BaseReader.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/BaseChooser.h"
#include "tests/support/DataFolders.h"
#include "tests/support/GroupBaseBuilder.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TypeInto.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;
using ui::TestScript;

const QString kT11 = TaskIndex({1, 1, 1});
const QString kT12 = TaskIndex({1, 1, 2});
const QString kT21 = TaskIndex({1, 2, 1});

QuotationLine Costed(const QString& task, int n, const QString& description, const QString& reference, double quantity,
                     double price, std::vector<std::pair<QString, QVariant>> more = {}) {
    QuotationLine l;
    l.task = task;
    l.line = n;
    l.description = description;
    l.reference = reference;
    l.unit = QStringLiteral("m2");
    l.quantity = quantity;
    l.pricePerUnit = price;
    l.totalSupply = quantity * price;
    l.totalCost = quantity * price;
    l.supplier = QStringLiteral("Placo");
    l.fields = {{QStringLiteral("CoeffOnPrice"), 1.0}, {QStringLiteral("CoeffOnTime"), 1.0}};
    l.fields.insert(l.fields.end(), more.begin(), more.end());
    return l;
}

QuotationTask Leaf(const QString& index, int position, const QString& label, double quantity, const QString& text,
                   double forcedPrice) {
    QuotationTask t = testsupport::MinuteTask(index, position, label, quantity, 10);
    t.thirdLines = text;
    t.fields = {{QStringLiteral("WPRForcedSellingPricePerUnit"), forcedPrice}};
    return t;
}

// Two chapters: a partition task with a comment, a line from another base and a negotiated
// price; a coating task priced in total mode for a bill quantity of 4; a painting task with a
// negative forced price and a time coefficient.
QuotationContent MarketContent() {
    QuotationContent c;
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1}), 0, QString()));
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1, 1}), 1, QStringLiteral("1")));
    c.tasks.push_back(Leaf(kT11, 2, QStringLiteral("1.1"), 20, QStringLiteral("Cloison en plaques de plâtre"), 35.5));
    QuotationTask coating = Leaf(kT12, 3, QStringLiteral("1.2"), 4, QStringLiteral("Enduit de lissage"), 0);
    coating.byTotal = true;
    c.tasks.push_back(coating);
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1, 2}), 4, QStringLiteral("2")));
    c.tasks.push_back(Leaf(kT21, 5, QStringLiteral("2.1"), 2, QStringLiteral("Peinture"), -120.5));
    // A row of the copy buffer after the tasks, never proposed.
    c.tasks.push_back(Leaf(QStringLiteral("FF01010000000000"), 6, QStringLiteral("9.9"), 1, QStringLiteral("Copie"), 1));
    c.lines.push_back(Costed(QStringLiteral("FF01010000000000"), 1, QStringLiteral("Copie"), QStringLiteral("C1"), 1, 1));
    for (const QString& t : {kT11, kT12, kT21})
        c.lines.push_back(testsupport::HeaderLine(t, QStringLiteral("En-tête")));
    c.lines.push_back(Costed(kT11, 1, QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 10, 6,
                             {{QStringLiteral("CoeffOnPrice"), 1.1}}));
    QuotationLine comment;
    comment.task = kT11;
    comment.line = 2;
    comment.description = QStringLiteral("Voir plan");
    c.lines.push_back(comment);
    c.lines.push_back(Costed(kT11, 3, QStringLiteral("Rail"), QStringLiteral("R48"), 3, 4,
                             {{QStringLiteral("DatabaseSource"), QStringLiteral("05 - Autre.zxb")}}));
    // The same plaster board again: one article for both lines.
    c.lines.push_back(Costed(kT11, 4, QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 2, 6,
                             {{QStringLiteral("CoeffOnPrice"), 1.1}}));
    c.lines.push_back(Costed(kT12, 1, QStringLiteral("Enduit"), QStringLiteral("E1"), 10, 5));
    c.lines.push_back(Costed(kT21, 1, QStringLiteral("Peinture"), QStringLiteral("P1"), 2, 4,
                             {{QStringLiteral("CoeffOnTime"), 1.5}, {QStringLiteral("TimePerUnit"), 0.2}}));
    for (QuotationTask& t : c.tasks)
        t.dataIsWrong = false;
    return c;
}

class GroupFromTasksTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        StartProgram();
        folders_.emplace();
        GetDataF::ForgetRecordedFolder();
        savedUser_ = NetworkUserName;
        NetworkUserName = QStringLiteral("JEAN");
        // Opened on 14 December 2026 at 09:05:07.
        basic::TestClock::Active()->SetNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        groups_ = testsupport::MakeGroupBase(DataPaths[2], QStringLiteral("Marche.grp"));
        bool failed = false;
        Temporary::CreateArticleDatabase(DataPaths[2], QStringLiteral("Marche.zxb"), failed, 0, true, false, false,
                                         false, false);
        ASSERT_FALSE(failed);
        articles_ = DataPaths[2] + QStringLiteral("Marche.zxb");
        // The rail is held already; the coating only in lower case.
        testsupport::AddArticleFields(articles_, {{QStringLiteral("Description"), QStringLiteral("Rail")},
                                                  {QStringLiteral("Reference"), QStringLiteral("R48")},
                                                  {QStringLiteral("Supplier"), QStringLiteral("Placo")},
                                                  {QStringLiteral("HardPrice"), 3.0}});
        testsupport::AddArticleFields(articles_, {{QStringLiteral("Description"), QStringLiteral("enduit")},
                                                  {QStringLiteral("Reference"), QStringLiteral("E1")},
                                                  {QStringLiteral("Supplier"), QStringLiteral("Placo")},
                                                  {QStringLiteral("HardPrice"), 1.0}});
        const QString quotation = Folder + QStringLiteral("Marche.DEV");
        testsupport::BuildQuotation(quotation, MarketContent());
        Open(quotation);
        ASSERT_EQ(OpenCount(), 1) ;
        w_ = Current();
        // The selling prices as a recalculation leaves them.
        w_->GlobalPVIsWrong = false;
        w_->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
        main_->show();
        QApplication::setActiveWindow(main_);
        TestScript::ClearLog();
    }
    void TearDown() override {
        w_ = nullptr;
        folders_.reset();
        NetworkUserName = savedUser_;
        EndProgram();
        OpenQuotationFixture::TearDown();
    }

    // The tool of the main window clicked; `act` drives the dialog once its first proposal shows
    // and must leave it closed.
    void Run(std::function<void(GrpAutoBuild&)> act) {
        TestScript::AnswerFormAs<GrpAutoBuild>([act](GrpAutoBuild& d) {
            ui::LetTimePass(300);
            act(d);
            ui::LetTimePass(10);
        });
        log_.clear();
        QAction* tool = main_->SSToolBarsMDIZX->Action(QStringLiteral("ID_Construireunebasemarché"));
        ASSERT_NE(tool, nullptr);
        tool->trigger();
        log_ = TestScript::Log();
        testsupport::CheckScript();
    }
    // The texts of the message boxes the last run showed, and its beeps.
    QStringList Messages() const {
        QStringList texts;
        for (const ui::DialogRecord& r : log_)
            if (r.kind == ui::DialogKind::MsgBox)
                texts << r.text;
        return texts;
    }
    int Beeps() const {
        int n = 0;
        for (const ui::DialogRecord& r : log_)
            n += r.kind == ui::DialogKind::Beep;
        return n;
    }
    // The base picked through the combo's drop-down, as the user opens it; `then` answers the
    // messages that the choice brings.
    static void Pick(ui::ComboBox& combo, int folder, const QString& file, std::initializer_list<int> then = {}) {
        CurrentPathNumber = int16_t(folder);
        testsupport::AnswerBaseChooser(file);
        for (int answer : then)
            TestScript::Answer(answer);
        combo.showPopup();
    }
    static void PickBoth(GrpAutoBuild& d) {
        Pick(*d.Combo1, 2, QStringLiteral("Marche.grp"));
        Pick(*d.Combo2, 2, QStringLiteral("Marche.zxb"));
    }
    static void Press(ui::CommandButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The proposal as the boxes show it: name, reference, unit, price.
    static QString Proposal(GrpAutoBuild& d) {
        return d.GroupNameText->Text() + QLatin1Char('|') + d.Text1->Text() + QLatin1Char('|') + d.Text2->Text() +
               QLatin1Char('|') + d.Text3->Text();
    }
    static QStringList Rows(const QString& base, const QString& sql, int columns) {
        return testsupport::BaseRows(base, sql, columns);
    }
    QStringList GroupRows() const {
        return Rows(groups_, QStringLiteral("SELECT GroupName, GroupReference, GroupUnit, GroupSellingPrice FROM Groups "
                                            "ORDER BY GroupReference"),
                    4);
    }
    QStringList LineRows() const {
        return Rows(groups_, QStringLiteral("SELECT g.GroupReference, l.ArticleOrder, l.ArticleDescription, "
                                            "l.ArticleReference, l.ArticleQuantity, l.ArticlePath, l.ArticleDatabase "
                                            "FROM ArticlesInGroup l JOIN Groups g ON g.MasterGroupIndex = l.AuxGroupIndex "
                                            "ORDER BY g.GroupReference, l.ArticleOrder"),
                    7);
    }
    QStringList ArticleRows() const {
        return Rows(articles_, QStringLiteral("SELECT Description, Reference, HardPrice, WorkTime FROM Articles "
                                              "ORDER BY Description, Reference"),
                    4);
    }
    QString LineSource(const QString& task, int line) const {
        QString source;
        w_->State().MinuteObjectDatabase->ReadRows(
            QStringLiteral("SELECT DatabaseSource FROM Minute WHERE TaskIndex = ?1 AND LineNumber = ?2"), {task, line},
            [&](const db::RowView& row) { source = row.Text(0); });
        return source;
    }

    Poste* w_ = nullptr;
    std::vector<ui::DialogRecord> log_;
    QString groups_;
    QString articles_;

private:
    std::optional<testsupport::TemporaryDataFolders> folders_;
    QString savedUser_;
};

const QString kPriceCoefficients = QStringLiteral(
    "Des coefficients de négociation ont été spécifiés sur des lignes de minutes. Ces données sont propres aux devis et "
    "ne peuvent être stockées dans les bases d'articles !\r\rSouhaitez vous que les prix unitaires stockés en base "
    "tiennent compte des coefficients de négociation ?");
const QString kTimeCoefficients = QStringLiteral(
    "Des coefficients sur temps ont été spécifiés sur des lignes de minutes. Ces données sont propres aux devis et ne "
    "peuvent être stockées dans les bases d'articles !\r\rSouhaitez vous que les temps unitaires stockés en base "
    "tiennent compte des coefficients sur temps ?");
const QString kNegativePrices = QStringLiteral(
    "ATTENTION : Des prix de vente négatifs sont employés dans votre bordereau.\rLes groupes n'acceptant que des valeurs "
    "positives en prix forcés, Zexora ne retiendra que la valeur absolue.\r\rVous devrez, pour ces prix, saisir une "
    "quantité négative à l'import !");

// The main road: both bases picked through their combos, then "Toujours enregistrer" records every
// leaf task in screen order by itself; the total-mode task asks once and its quantities are per
// unit of the bill; the coefficient questions come once each; the lines point to the base after.
TEST_F(GroupFromTasksTest, AlwaysRecordBuildsEveryLeafTaskIntoTheBases) {
    QString first, confirmCaption;
    int proposalsSeen = 0;
    Run([&](GrpAutoBuild& d) {
        first = Proposal(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Construire base de groupe à partir du devis"));
        PickBoth(d);
        EXPECT_EQ(d.Combo1->Text(), GroupFromTask::ShownPath(groups_));
        EXPECT_EQ(d.Combo2->Text(), GroupFromTask::ShownPath(articles_));
        EXPECT_EQ(QApplication::focusWidget(), d.Command3[0]);
        TestScript::Answer(ui::vbYes); // the negotiated prices kept in the base
        TestScript::AnswerFormAs<ConfirmGroup>([&](ConfirmGroup& q) {
            confirmCaption = q.windowTitle();
            ++proposalsSeen;
            Press(q.Command1[0]);
        });
        TestScript::Answer(ui::vbOK);  // the negative price
        TestScript::Answer(ui::vbNo);  // the time coefficients left out
        Press(d.Command3[2]);
        EXPECT_TRUE(d.StopRequested());
    });
    EXPECT_EQ(first, QStringLiteral("Cloison en plaques de plâtre|1.1|m2|35.50"));
    EXPECT_EQ(confirmCaption, QStringLiteral("Mode total sur 1.2"));
    EXPECT_EQ(proposalsSeen, 1);
    EXPECT_EQ(Messages(), (QStringList{kPriceCoefficients, kNegativePrices, kTimeCoefficients}))
        ;
    EXPECT_EQ(GroupRows(), (QStringList{"Cloison en plaques de plâtre|1.1|m2|35.5", "Enduit de lissage|1.2|m2|0",
                                        "Peinture|2.1|m2|120.5"}));
    // The comment is no group line; the rail points to the chosen base too (the first option).
    EXPECT_EQ(LineRows(), (QStringList{"1.1|1|Plaque BA13|BA13|10|2|Marche.zxb", "1.1|2|Rail|R48|3|2|Marche.zxb",
                                       "1.1|3|Plaque BA13|BA13|2|2|Marche.zxb", "1.2|1|Enduit|E1|2.5|2|Marche.zxb",
                                       "2.1|1|Peinture|P1|2|2|Marche.zxb"}));
    // The rail was there; the coating differs by case and comes again; the price takes its
    // coefficient, the time not.
    EXPECT_EQ(ArticleRows(), (QStringList{"enduit|E1|1|", "Enduit|E1|5|0", "Peinture|P1|4|0.2", "Plaque BA13|BA13|6.6|0",
                                          "Rail|R48|3|"}));
    EXPECT_EQ(LineSource(kT11, 1), QStringLiteral("02 - Marche.zxb"));
    EXPECT_EQ(LineSource(kT11, 2), QString()) << "the comment keeps its source";
    EXPECT_EQ(LineSource(kT11, 3), QStringLiteral("02 - Marche.zxb"));
    EXPECT_EQ(LineSource(kT21, 1), QStringLiteral("02 - Marche.zxb"));
    EXPECT_NE(w_->State().NeedToSave, 0);
    EXPECT_EQ(w_->State().WPRCloneRecordset->Index(), QStringLiteral("ScreenIndex"));
}

// The refusals leave the proposal on screen: no base, then a reference already in the base (which
// wins over the name), then the generic reference and a name already there skipped for good;
// the total-mode question closed by its box keeps the proposal, "Passer" goes on, "Annuler" ends.
TEST_F(GroupFromTasksTest, RefusalsKeepTheProposalAndTheAnswersMoveTheWalk) {
    testsupport::AddGroups(groups_, {{QStringLiteral("Cloison en plaques de plâtre"), QStringLiteral("1.1"), 77},
                                     {QStringLiteral("Enduit de lissage"), QStringLiteral("X"), 78}});
    QStringList proposals;
    Run([&](GrpAutoBuild& d) {
        TestScript::Answer(ui::vbOK);
        Press(d.Command3[0]);
        Pick(*d.Combo1, 2, QStringLiteral("Marche.grp"));
        TestScript::Answer(ui::vbOK);
        Press(d.Command3[0]);
        Pick(*d.Combo2, 2, QStringLiteral("Marche.zxb"));
        TestScript::Answer(ui::vbOK);
        Press(d.Command3[0]); // reference and name both there
        proposals << Proposal(d);
        QTest::mouseClick(d.SSCheck1, Qt::LeftButton, {}, QPoint(6, d.SSCheck1->height() / 2));
        EXPECT_FALSE(d.Text1->isEnabled());
        proposals << Proposal(d);
        TestScript::Answer(ui::vbYes); // always ignore duplicate names
        Press(d.Command3[0]);
        proposals << Proposal(d);
        TestScript::AnswerFormAs<ConfirmGroup>([](ConfirmGroup& q) { q.close(); });
        Press(d.Command3[0]); // the total-mode question closed: the proposal stays
        proposals << Proposal(d);
        TestScript::Answer(ui::vbOK); // the negative price of the next task
        Press(d.Command3[1]);
        proposals << Proposal(d);
        Press(d.Command3[3]);
    });
    EXPECT_EQ(Messages(),
              (QStringList{QStringLiteral("Vous n'avez pas spécifié la base de groupes à employer !"),
                           QStringLiteral("Vous n'avez pas spécifié la base d'articles à employer !"),
                           QStringLiteral("Un groupe comportant la référence spécifiée existe déjà dans cette base.\r"
                                          "Donnez une autre référence ou employez des références génériques !"),
                           QStringLiteral("Un groupe comportant le nom spécifié existe déjà dans cette base.\rDonnez un "
                                          "autre nom ou passez au groupe suivant !\r\rSouhaitez vous toujours ignorer "
                                          "les groupes en doublons ?"),
                           kNegativePrices}))
        ;
    EXPECT_EQ(proposals, (QStringList{"Cloison en plaques de plâtre|1.1|m2|35.50",
                                      "Cloison en plaques de plâtre|141226050700000000|m2|35.50",
                                      "Enduit de lissage|141226050700000001|m2|0.00",
                                      "Enduit de lissage|141226050700000001|m2|0.00", "Peinture|141226050700000002|m2|120.50"}));
    EXPECT_EQ(GroupRows(), (QStringList{"Cloison en plaques de plâtre|1.1|Ens|0", "Enduit de lissage|X|Ens|0"}));
    EXPECT_TRUE(ArticleRows().size() == 2) << ArticleRows().join(QLatin1Char(';')).toStdString();
}

// The group bases that cannot take a market base are refused one after the other on the same
// proposal, and so are article bases held elsewhere or damaged, nothing written into either base.
TEST_F(GroupFromTasksTest, UnusableBasesAreRefusedWithTheProposalKept) {
    const QString old = testsupport::MakeGroupBase(DataPaths[3], QStringLiteral("Ancienne.grp"));
    {
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(old);
        d->TableDefs()[QStringLiteral("Groups")]->Indexes().Delete(QStringLiteral("IndexOnGroupReference"));
        d->Close();
    }
    const QString priceList = testsupport::MakeGroupBase(DataPaths[3], QStringLiteral("Tarif.grp"));
    {
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(priceList);
        db::TableDefPtr table = d->CreateTableDef(QStringLiteral("Kordanex"));
        table->Fields().Append(table->CreateField(QStringLiteral("Code"), db::dbText, 10));
        d->TableDefs().Append(table);
        d->Close();
    }
    QFile junk(fs::ToNative(DataPaths[3] + QStringLiteral("Abime.grp")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a base at all, only text written by something else");
    junk.close();
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"Ancienne.grp", "La base de groupe sélectionnée est dans une version ancienne. Ouvrez là au préalable avec le "
                         "gestionnaire de groupe qui effectuera la conversion !"},
        {"Tarif.grp", "La base de groupe sélectionnée est une base Kordanex. Vous ne pouvez l'employer pour construire "
                      "une base marché !"},
        {"Abime.grp", "La base de groupe n'est pas dans un format reconnu ou est incaccessible en écriture !"},
    };
    QStringList proposals;
    Run([&](GrpAutoBuild& d) {
        Pick(*d.Combo2, 2, QStringLiteral("Marche.zxb"));
        for (const Case& c : cases) {
            Pick(*d.Combo1, 3, QString::fromUtf8(c.file));
            TestScript::Answer(ui::vbOK);
            Press(d.Command3[2]);
            EXPECT_FALSE(d.AlwaysRecord()) << c.file;
            proposals << Proposal(d);
        }
        Press(d.Command3[3]);
    });
    QStringList expected;
    for (const Case& c : cases)
        expected << QString::fromUtf8(c.message);
    EXPECT_EQ(Messages(), expected) ;
    EXPECT_EQ(proposals, QStringList(3, QStringLiteral("Cloison en plaques de plâtre|1.1|m2|35.50")));
    EXPECT_EQ(ArticleRows().size(), 2);

    // The article base: held by another opening, then not a base; the group base stays empty.
    QFile junkArticles(fs::ToNative(DataPaths[2] + QStringLiteral("Abime.zxb")));
    ASSERT_TRUE(junkArticles.open(QIODevice::WriteOnly));
    junkArticles.write("not a base either");
    junkArticles.close();
    const QString unusable =
        QStringLiteral("La base d'articles n'est pas dans un format reconnu ou est incaccessible en écriture !");
    db::DatabasePtr holder = db::DBEngine().DefaultWorkspace()->OpenDatabase(articles_, true);
    Run([&](GrpAutoBuild& d) {
        PickBoth(d);
        TestScript::Answer(ui::vbOK);
        Press(d.Command3[0]);
        holder->Close();
        Pick(*d.Combo2, 2, QStringLiteral("Abime.zxb"));
        TestScript::Answer(ui::vbOK);
        Press(d.Command3[0]);
        Press(d.Command3[3]);
    });
    EXPECT_EQ(Messages(), QStringList(2, unusable));
    EXPECT_TRUE(GroupRows().isEmpty());
    EXPECT_EQ(ArticleRows().size(), 2);
}

// The line rules: with comments taken, a comment becomes a line and an article; under the second
// option a line from another base keeps pointing there and adds nothing; without the source update
// the lines keep their source. A costed line without any key refuses the whole group.
TEST_F(GroupFromTasksTest, TheLineRulesFollowTheBoxes) {
    Run([&](GrpAutoBuild& d) {
        PickBoth(d);
        d.SSCheck3->SetValue(ui::vbUnchecked);
        d.Option1->SetValue(1, true);
        d.SSCheck2->SetValue(ui::vbUnchecked);
        TestScript::Answer(ui::vbNo); // the negotiated prices left out
        Press(d.Command3[0]);
        Press(d.Command3[3]);
    });
    EXPECT_EQ(LineRows(), (QStringList{"1.1|1|Plaque BA13|BA13|10|2|Marche.zxb", "1.1|2|Voir plan||0|2|Marche.zxb",
                                       "1.1|3|Rail|R48|3|5|Autre.zxb", "1.1|4|Plaque BA13|BA13|2|2|Marche.zxb"}));
    EXPECT_EQ(ArticleRows(), (QStringList{"enduit|E1|1|", "Plaque BA13|BA13|6|0", "Rail|R48|3|", "Voir plan||0|0"}));
    EXPECT_EQ(LineSource(kT11, 1), QString());
    EXPECT_EQ(LineSource(kT11, 3), QStringLiteral("05 - Autre.zxb"));

    // A costed line with no key at all.
    w_->State().MinuteObjectDatabase->Execute(QStringLiteral(
        "UPDATE Minute SET Description = '', Reference = '', Supplier = '' WHERE TaskIndex = ?1 AND LineNumber = 1"),
                                              {kT12});
    TestScript::ClearLog();
    Run([&](GrpAutoBuild& d) {
        PickBoth(d);
        Press(d.Command3[1]);
        TestScript::AnswerFormAs<ConfirmGroup>([](ConfirmGroup& q) { Press(q.Command1[2]); });
        TestScript::Answer(ui::vbOK);
        Press(d.Command3[0]);
        EXPECT_EQ(d.Text1->Text(), QStringLiteral("1.2")) << "the proposal stays";
        d.close(); // the close box ends the walk
    });
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Le groupe affiché comporte au moins un article chiffré qui n'a ni description, "
                                         "ni référence, ni famille, ni champ utilisateur, ni fabricant. Il ne pourra être "
                                         "enregistré !")})
        ;
    EXPECT_EQ(GroupRows().size(), 1);
}

// The rights of the folders and the length of an article base's name decide which bases may be
// chosen: a group base needs "RW"; an article base is refused under "RO" and, under "RWEP", taken
// once the user agrees to add its articles without their prices; a name beyond 34 characters is
// refused. A refused choice leaves the combo as it was.
TEST_F(GroupFromTasksTest, RightsAndNameLengthDecideWhichBasesMayBeChosen) {
    const QString user = NetworkUserName.toUpper();
    testsupport::MakeGroupBase(DataPaths[3], QStringLiteral("Lecture.grp"));
    ForMainOnly::SaveRightsFile(DataPaths[3], {{user, {"RW", "RW", "RO", "RW", "RW"}}});
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[4], QStringLiteral("Lecture.zxb"), failed, 0, true, false, false, false,
                                     false);
    ForMainOnly::SaveRightsFile(DataPaths[4], {{user, {"RW", "RO", "RW", "RW", "RW"}}});
    Temporary::CreateArticleDatabase(DataPaths[5], QStringLiteral("SansPrix.zxb"), failed, 0, true, false, false, false,
                                     false);
    ForMainOnly::SaveRightsFile(DataPaths[5], {{user, {"RW", "RWEP", "RW", "RW", "RW"}}});
    const QString longName = QStringLiteral("Une base d'articles au nom trop long.zxb");
    Temporary::CreateArticleDatabase(DataPaths[6], longName, failed, 0, true, false, false, false, false);
    ASSERT_FALSE(failed);
    QStringList combos;
    Run([&](GrpAutoBuild& d) {
        Pick(*d.Combo1, 3, QStringLiteral("Lecture.grp"), {ui::vbOK});
        Pick(*d.Combo2, 4, QStringLiteral("Lecture.zxb"), {ui::vbOK});
        Pick(*d.Combo2, 6, longName, {ui::vbYes, ui::vbOK}); // the chooser's own warning, then the refusal
        combos << d.Combo1->Text() + QLatin1Char('|') + d.Combo2->Text();
        Pick(*d.Combo1, 2, QStringLiteral("Marche.grp"));
        Pick(*d.Combo2, 5, QStringLiteral("SansPrix.zxb"), {ui::vbYes}); // the articles without their prices
        combos << d.ArticleBaseFile();
        Press(d.Command3[0]);
        Press(d.Command3[3]);
    });
    QStringList messages = Messages();
    if (messages.size() > 2)
        messages.removeAt(2); // the chooser's warning about long names
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("Vous ne disposez pas des droits nécessaires pour écrire dans cette base !"),
                           QStringLiteral("Vous n'avez pas l'autorisation nécessaire pour écrire dans la base "
                                          "sélectionnée !"),
                           QStringLiteral("Le nom du fichier 'articles' ne peut avoir une longueur supérieure à 34 "
                                          "caractères !"),
                           QStringLiteral("Vos droits sur cette base ne permettent pas d'y enregistrer des prix.\r\r"
                                          "Souhaitez-vous y ajouter les articles sans leurs prix ?")}));
    EXPECT_EQ(combos, (QStringList{QStringLiteral("|"), DataPaths[5] + QStringLiteral("SansPrix.zxb")}));
    EXPECT_EQ(testsupport::BaseRows(DataPaths[5] + QStringLiteral("SansPrix.zxb"),
                                    QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Description"), 2),
              (QStringList{"Plaque BA13|", "Rail|"}));
    EXPECT_EQ(LineRows(), (QStringList{"1.1|1|Plaque BA13|BA13|10|5|SansPrix.zxb", "1.1|2|Rail|R48|3|5|SansPrix.zxb",
                                       "1.1|3|Plaque BA13|BA13|2|5|SansPrix.zxb"}));
}

// "&Créer" makes a new base of either kind in a data folder and chooses it; the proposal is
// recorded into the new bases.
TEST_F(GroupFromTasksTest, CreatedBasesAreChosenAndWrittenInto) {
    QString groups, articles;
    Run([&](GrpAutoBuild& d) {
        CurrentPathNumber = 3;
        for (const char* name : {"Nouvelle", "Neuve"}) {
            TestScript::AnswerFormAs<CreateDataFile>([name](CreateDataFile& c) {
                c.GetFileName->setText(QString::fromLatin1(name));
                c.Button[0]->click();
            });
            Press(QString::fromLatin1(name) == QLatin1String("Nouvelle") ? d.Command1 : d.Command2);
        }
        groups = d.GroupBaseFile();
        articles = d.ArticleBaseFile();
        TestScript::Answer(ui::vbNo); // the negotiated prices left out
        Press(d.Command3[0]);
        Press(d.Command3[3]);
    });
    EXPECT_EQ(groups.toUpper(), (DataPaths[3] + QStringLiteral("Nouvelle.grp")).toUpper());
    EXPECT_EQ(articles.toUpper(), (DataPaths[3] + QStringLiteral("Neuve.zxb")).toUpper());
    EXPECT_EQ(testsupport::BaseRows(groups, QStringLiteral("SELECT GroupName, GroupReference FROM Groups"), 2),
              QStringList{"Cloison en plaques de plâtre|1.1"});
    EXPECT_EQ(testsupport::BaseRows(articles, QStringLiteral("SELECT Description FROM Articles ORDER BY Description"), 1),
              (QStringList{"Plaque BA13", "Rail"}));
}

// A disk that fills up in the middle of a group: the Part's message, nothing of the group in
// either base, the proposal kept with "Toujours enregistrer" off; once there is room again the
// same proposal is recorded.
TEST_F(GroupFromTasksTest, AFullDiskLeavesBothBasesAsTheyWere) {
    testsupport::SmallDisk disk(u'D', 8);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    DataPaths[7] = disk.Root();
    const QString groups = testsupport::MakeGroupBase(DataPaths[7], QStringLiteral("Plein.grp"));
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[7], QStringLiteral("Plein.zxb"), failed, 0, true, false, false, false,
                                     false);
    ASSERT_FALSE(failed);
    const QString articles = DataPaths[7] + QStringLiteral("Plein.zxb");
    bool alwaysAfterFailure = true;
    QString kept;
    Run([&](GrpAutoBuild& d) {
        Pick(*d.Combo1, 7, QStringLiteral("Plein.grp"));
        Pick(*d.Combo2, 7, QStringLiteral("Plein.zxb"));
        disk.FillLeaving(0);
        TestScript::Answers({ui::vbNo, ui::vbOK}); // the negotiated prices, then the failure
        Press(d.Command3[2]);
        alwaysAfterFailure = d.AlwaysRecord();
        kept = d.Text1->Text();
        disk.Empty();
        EXPECT_TRUE(testsupport::BaseRows(groups, QStringLiteral("SELECT GroupName FROM Groups"), 1).isEmpty());
        EXPECT_TRUE(testsupport::BaseRows(articles, QStringLiteral("SELECT Description FROM Articles"), 1).isEmpty());
        Press(d.Command3[0]);
        Press(d.Command3[3]);
    });
    EXPECT_FALSE(alwaysAfterFailure);
    EXPECT_EQ(kept, QStringLiteral("1.1"));
    EXPECT_EQ(Messages(), (QStringList{kPriceCoefficients,
                                       QStringLiteral("Continuation impossible, vérifiez la place sur le disque !")}));
    EXPECT_EQ(testsupport::BaseRows(groups, QStringLiteral("SELECT GroupName FROM Groups"), 1),
              QStringList{"Cloison en plaques de plâtre"});
    EXPECT_EQ(testsupport::BaseRows(articles, QStringLiteral("SELECT Description FROM Articles ORDER BY Description"), 1),
              (QStringList{"Plaque BA13", "Rail"}));
}

using testsupport::ReaderOf;

// The group and its new articles are committed one base after the other, the article base first.
// A commit refused in either base leaves no group in the group base (new articles pointed to by no
// group may stay), the Part's message, the proposal kept and the lines' sources as they were; once the reader is gone the same proposal is recorded, its articles
// not added twice.
TEST_F(GroupFromTasksTest, ACommitRefusedInEitherBaseLeavesNoGroupWithoutItsArticles) {
    const QString disk = QStringLiteral("Continuation impossible, vérifiez la place sur le disque !");
    struct Case {
        const char* name;
        bool lockGroups; // else the article base, which commits first
        QStringList articlesAfterFailure;
    };
    const Case cases[] = {{"Articles", false, {}}, {"Groupes", true, {"Plaque BA13", "Rail"}}};
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString groups = testsupport::MakeGroupBase(DataPaths[3], name + QStringLiteral(".grp"));
        bool failed = false;
        Temporary::CreateArticleDatabase(DataPaths[3], name + QStringLiteral(".zxb"), failed, 0, true, false, false,
                                         false, false);
        ASSERT_FALSE(failed);
        const QString articles = DataPaths[3] + name + QStringLiteral(".zxb");
        const auto descriptions = [&] {
            return testsupport::BaseRows(articles, QStringLiteral("SELECT Description FROM Articles ORDER BY Description"),
                                         1);
        };
        QStringList afterFailure;
        QString kept;
        Run([&](GrpAutoBuild& d) {
            Pick(*d.Combo1, 3, name + QStringLiteral(".grp"));
            Pick(*d.Combo2, 3, name + QStringLiteral(".zxb"));
            auto reader = ReaderOf(c.lockGroups ? groups : articles);
            ASSERT_TRUE(reader->Ready());
            TestScript::Answers({ui::vbNo, ui::vbOK}); // the negotiated prices, then the failure
            Press(d.Command3[0]);
            kept = Proposal(d);
            reader.reset();
            afterFailure = testsupport::BaseRows(groups, QStringLiteral("SELECT GroupName FROM Groups"), 1);
            afterFailure << descriptions();
            EXPECT_EQ(LineSource(kT11, 1), QString()) << c.name;
            Press(d.Command3[0]);
            Press(d.Command3[3]);
        });
        EXPECT_EQ(kept, QStringLiteral("Cloison en plaques de plâtre|1.1|m2|35.50")) << c.name;
        EXPECT_EQ(afterFailure, c.articlesAfterFailure) << c.name;
        EXPECT_EQ(Messages(), (QStringList{kPriceCoefficients, disk})) << c.name;
        EXPECT_EQ(testsupport::BaseRows(groups, QStringLiteral("SELECT GroupName FROM Groups"), 1),
                  QStringList{"Cloison en plaques de plâtre"})
            << c.name;
        EXPECT_EQ(descriptions(), (QStringList{"Plaque BA13", "Rail"})) << c.name;
        EXPECT_EQ(LineSource(kT11, 1), QStringLiteral("03 - ") + name + QStringLiteral(".zxb")) << c.name;
        w_->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ''"));
    }
}

// Under "Toujours enregistrer" the groups passing by are committed together, and before any
// question that stops the run: here before the total-mode question of the second task. When that
// commit is refused, nothing is in the group base, the walk is back at the first group not
// recorded with "Toujours enregistrer" off and the window stays open; the same answer then records
// them all, each question asked once.
TEST_F(GroupFromTasksTest, GroupsRecordedByThemselvesAreTakenUpAgainWhenTheirCommitFails) {
    bool always = true, stayed = false;
    QString kept;
    QStringList afterFailure;
    Run([&](GrpAutoBuild& d) {
        PickBoth(d);
        auto reader = ReaderOf(groups_);
        ASSERT_TRUE(reader->Ready());
        TestScript::Answer(ui::vbYes); // the negotiated prices kept in the base
        TestScript::Answer(ui::vbOK);  // the failure
        Press(d.Command3[2]);
        always = d.AlwaysRecord();
        stayed = !d.StopRequested() && d.isVisible();
        kept = Proposal(d);
        reader.reset();
        afterFailure = GroupRows();
        afterFailure << LineSource(kT11, 1);
        TestScript::AnswerFormAs<ConfirmGroup>([](ConfirmGroup& q) { Press(q.Command1[0]); });
        TestScript::Answer(ui::vbOK); // the negative price
        TestScript::Answer(ui::vbNo); // the time coefficients left out
        Press(d.Command3[2]);
    });
    EXPECT_FALSE(always);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept, QStringLiteral("Cloison en plaques de plâtre|1.1|m2|35.50"));
    EXPECT_EQ(afterFailure, QStringList{QString()});
    EXPECT_EQ(Messages(), (QStringList{kPriceCoefficients,
                                       QStringLiteral("Continuation impossible, vérifiez la place sur le disque !"),
                                       kNegativePrices, kTimeCoefficients}));
    EXPECT_EQ(GroupRows(), (QStringList{"Cloison en plaques de plâtre|1.1|m2|35.5", "Enduit de lissage|1.2|m2|0",
                                        "Peinture|2.1|m2|120.5"}));
    EXPECT_EQ(ArticleRows(), (QStringList{"enduit|E1|1|", "Enduit|E1|5|0", "Peinture|P1|4|0.2", "Plaque BA13|BA13|6.6|0",
                                          "Rail|R48|3|"}));
    EXPECT_EQ(LineSource(kT11, 1), QStringLiteral("02 - Marche.zxb"));
    EXPECT_EQ(LineSource(kT21, 1), QStringLiteral("02 - Marche.zxb"));
}

// The price box takes digits, one leading minus and one decimal separator, beeps at the rest, and
// shows the number formatted once left; Enter in the unit box ends the walk.
TEST_F(GroupFromTasksTest, ThePriceBoxKeysAndEnterInTheUnitBox) {
    QString shown, left, blank;
    Run([&](GrpAutoBuild& d) {
        testsupport::TypeInto(d.Text3, QStringLiteral("-1-2a,5"));
        shown = d.Text3->Text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        left = d.Text3->Text();
        testsupport::TypeInto(d.Text3, QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        blank = d.Text3->Text();
        testsupport::TypeInto(d.Text2, QStringLiteral("ml"), false);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ui::LetTimePass(10);
        EXPECT_TRUE(d.StopRequested());
    });
    EXPECT_EQ(shown, QStringLiteral("-12") + DecimalSeparator + QStringLiteral("5"));
    EXPECT_EQ(left, QStringLiteral("-12") + DecimalSeparator + QStringLiteral("50"));
    EXPECT_EQ(blank, QStringLiteral("0") + DecimalSeparator + QStringLiteral("00"));
    EXPECT_EQ(Beeps(), 2);
    EXPECT_TRUE(GroupRows().isEmpty());
}

// The rules without a window: the reference of the third task proposed, the shown price, the
// quantity in total mode and the path shown in the combos.
TEST(GroupFromTaskRules, ReferencesPricesQuantitiesAndPaths) {
    const QString stamp = GroupFromTask::ReferenceStamp(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    EXPECT_EQ(GroupFromTask::AutomaticReference(stamp, 2), QStringLiteral("141226050700000002"));
    EXPECT_EQ(GroupFromTask::ReadPrice(QStringLiteral(" 1 234")), 1234);
    EXPECT_EQ(GroupFromTask::ReadPrice(QString()), 0);
    EXPECT_EQ(GroupFromTask::ReadPrice(QStringLiteral("12.345")), 12.35);
    EXPECT_EQ(GroupFromTask::LineQuantity(10, true, 4), 2.5);
    EXPECT_EQ(GroupFromTask::LineQuantity(10, true, 0), 0);
    EXPECT_EQ(GroupFromTask::LineQuantity(10, false, 4), 10);
    EXPECT_EQ(GroupFromTask::WithCoefficient(0.2, 1.5, true, 4), 0.3);
    EXPECT_EQ(GroupFromTask::WithCoefficient(6, 0, true, 2), 6);
    const QString longPath = QStringLiteral("C:\\Donnees\\Bases\\Chantiers\\Marche 2026.grp");
    EXPECT_EQ(GroupFromTask::ShownPath(longPath), QStringLiteral("...") + longPath.right(27));
    EXPECT_EQ(GroupFromTask::ShownPath(QStringLiteral("C:\\B\\M.grp")), QStringLiteral("C:\\B\\M.grp"));
}

} // namespace
