// The update of a whole quotation from its article bases, run by the recalculation in update mode
// in the real progress window: what the lines receive, what the report says, line by line.
#include "tests/quotewin/update/UpdateFixture.h"

#include "platform/basic/Strings.h"
#include "platform/db/LockFile.h"
#include "tests/support/OtherProcess.h"

namespace {

using namespace testsupport;
using testsupport::OtherProcess;

// Runs the update over quotations built for each case and checks the report text and the fields
// left in the lines. Each test follows one order: make the article bases, fill a quotation whose
// lines name them as sources, open it, write the choices file, run the window with UPDATE, then
// read the results. The choices must be written before the run, because they decide which bases it
// takes. The report is compared as a whole list, so an extra, missing or reordered entry fails the
// test, and the line fields show whether a failed line kept its values.
class UpdateRunTest : public UpdateFixture {
protected:
    // An Internet base of folder 9 with its header and the discount file made for its issue.
    void WebBase(const QString& issue, const QString& older) {
        const QString base = MakeBase(9, issue);
        // The factory code is written here in small letters with spaces around it, while the
        // discount file says FAB1. The discount of 35 expected for W1 depends on the two still
        // being matched.
        WriteSupplierHeader(base, QStringLiteral("Tarif avec CODE REMISE"), QStringLiteral(" fab1 "), issue);
        // W1 belongs to family CU, which has a row in the discount file, and carries no discount
        // of its own. W2 belongs to XX, which has no row, and so brings the notice of a zero
        // discount.
        Article(base, Item(QStringLiteral("Tube"), QStringLiteral("W1"), 100, {{QStringLiteral("Familly"), QStringLiteral("CU")}}));
        Article(base, Item(QStringLiteral("Coude"), QStringLiteral("W2"), 50, {{QStringLiteral("Familly"), QStringLiteral("XX")}}));
        // The older issue stays empty, with neither header nor articles. A run that read it
        // instead of the newer issue would find neither W1 nor W2.
        MakeBase(9, older);
        DiscountHeaderRow header = HeaderFor(QStringLiteral("FAB1"), issue);
        DiscountRow cu;
        cu.codeFab = QStringLiteral("FAB1");
        cu.famPR = QStringLiteral("CU");
        cu.currentMonth = 35.0;
        WriteDiscountFile(Path(9, QStringLiteral("Remises.rem")), {header}, {cu});
    }
};

// One quotation mixes successes and failures over two leaves, so the test also shows that a failed
// line does not stop the ones after it.
TEST_F(UpdateRunTest, EveryLineOfTheChosenBasesIsUpdatedAndWhatFailedIsReportedTaskByTask) {
    const QString plomberie = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    Article(plomberie, Item(QStringLiteral("Tube cuivre"), QStringLiteral("T1"), 12.5,
                            {{QStringLiteral("Familly"), QStringLiteral("CU")},
                             {QStringLiteral("PriceOff"), 10.0},
                             {QStringLiteral("Unit"), QStringLiteral("ml")},
                             {QStringLiteral("WorkTime"), 0.25},
                             {QStringLiteral("KindOfWork"), 2},
                             {QStringLiteral("SupplyKind"), 3}}));
    // The currency is in small letters here and comes out as USD in the report. The quotation's
    // table holds EUR alone, so the lookup fails.
    Article(plomberie, Item(QStringLiteral("Vanne"), QStringLiteral("V1"), 40,
                            {{QStringLiteral("Currencies"), QStringLiteral("usd")}}));
    MakeBase(4, QStringLiteral("Autre.zxb"));
    WebBase(QStringLiteral("Plomberie [0305].zxb"), QStringLiteral("Plomberie [1204].zxb"));

    QuotationContent c = Leaves(2);
    c.currencies = {{1, QStringLiteral("EUR"), 1.0}};
    const QString local = Source(3, QStringLiteral("Plomberie.zxb"));
    c.lines.push_back(From(First, 1, local, QStringLiteral("Tube cuivre"), QStringLiteral("T1"),
                           {{QStringLiteral("Familly"), QStringLiteral("CU")}}));
    // C9 is in no base, which gives the "not found" error; the next line names a file that is
    // never made, which gives the missing file error.
    c.lines.push_back(From(First, 2, local, QStringLiteral("Coude"), QStringLiteral("C9")));
    c.lines.push_back(From(First, 3, Source(3, QStringLiteral("Absente.zxb")), QStringLiteral("Té"), QStringLiteral("X")));
    c.lines.push_back(From(First, 4, Source(4, QStringLiteral("Autre.zxb")), QStringLiteral("Joint"), QStringLiteral("J"),
                           {{Price, 7.0}}));
    c.lines.push_back(From(First, 5, local, QStringLiteral("Vanne"), QStringLiteral("V1")));
    // Web lines are recognised by their reference alone, on the newest issue.
    const QString web = Source(9, QStringLiteral("Plomberie [1204].zxb"));
    // The line names issue [1204] while the choices name [0305], and the run must move it to the
    // latter. [0305] counts as the newer issue although its digits are the smaller number, so
    // issues cannot be ordered as plain text or numbers.
    c.lines.push_back(From(Second, 1, web, QStringLiteral("autre libellé"), QStringLiteral("W1")));
    c.lines.push_back(From(Second, 2, web, QString(), QStringLiteral("W2")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    // Every recognition box but the reference unticked: web lines keep their reference.
    QStringList choices = AllYes();
    // Together with the loop below, this leaves index 1 as the one ticked entry among the first
    // ten. Entries from index 10 on, if there are any, stay as AllYes gives them.
    for (int i : {0, 2, 3, 4})
        choices[i] = QStringLiteral("N");
    choices[1] = QStringLiteral("Y");
    for (int i = 5; i < 10; ++i)
        choices[i] = QStringLiteral("N");
    WriteChoices(choices, {local, Source(3, QStringLiteral("Absente.zxb")), Source(9, QStringLiteral("Plomberie [0305].zxb"))});

    // The counter is a global that may still hold the count of an earlier run, so it is cleared
    // just before this one.
    ForMainOnly::UpdatedLineCount = 0;
    RunInWindow(QStringLiteral("UPDATE"));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(ForMainOnly::UpdatedLineCount, 4);

    // A blank entry closes the first leaf's section, which holds errors; the second leaf has a
    // notice alone and gets none. The notice is a single entry with a line break inside it, and
    // has no colon after the line number, unlike the errors above. Because errors were met, the
    // closing line is absent.
    EXPECT_EQ(ReportLines(),
              (QStringList{
                  QStringLiteral("POSTE : ") + RecalcFixture::Path(1),
                  QStringLiteral("Erreur en ligne 0002 : L'article ne peut être trouvé dans la base de données spécifiée."),
                  QStringLiteral("Erreur en ligne 0003 : Le fichier Absente.zxb n'existe pas dans le répertoire ") +
                      DataPaths[3] + QLatin1Char('.'),
                  QStringLiteral("Erreur en ligne 0005 : La monnaie présente dans la base USD n'existe pas dans la "
                                 "table de change du devis."),
                  QString(),
                  QStringLiteral("POSTE : ") + RecalcFixture::Path(2),
                  QStringLiteral("Erreur en ligne 0002 La famille de l'article n'existe pas dans la table de remises.\n"
                                 "L'article a tout de même été mis à jour, mais avec une remise de zéro"),
              }));

    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 12.5);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("PriceOff")).toDouble(), 10);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("Unit")).toString(), QStringLiteral("ml"));
    // Two fields change name on the way: the article's WorkTime arrives as TimePerUnit, and its
    // KindOfWork as TimeKind.
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("TimePerUnit")).toDouble(), 0.25);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("TimeKind")).toInt(), 2);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("SupplyKind")).toInt(), 3);
    // Row 1 is EUR, the one currency this quotation has.
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("LocalDouble")).toInt(), 1);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("DatabaseSource")).toString(),
              QStringLiteral("03 - ") + basic::ProperCase(QStringLiteral("Plomberie.zxb")));
    EXPECT_GT(LineField(w, First, 1, QStringLiteral("AlterDate")).toDouble(), 40000);
    // The failed lines and the base not chosen keep what they held.
    EXPECT_EQ(LineField(w, First, 2, Price).toDouble(), 0);
    EXPECT_EQ(LineField(w, First, 4, Price).toDouble(), 7);
    EXPECT_EQ(LineField(w, First, 4, QStringLiteral("DatabaseSource")).toString(), Source(4, QStringLiteral("Autre.zxb")));
    // A currency the quotation lacks: row 99, the line updated all the same.
    EXPECT_EQ(LineField(w, First, 5, QStringLiteral("LocalDouble")).toInt(), 99);
    EXPECT_EQ(LineField(w, First, 5, Price).toDouble(), 40);
    // Web lines: the newest issue, the discount of the discount file, or 0 with the notice.
    EXPECT_EQ(LineField(w, Second, 1, QStringLiteral("DatabaseSource")).toString(),
              QStringLiteral("09 - ") + basic::ProperCase(QStringLiteral("Plomberie [0305].zxb")));
    EXPECT_EQ(LineField(w, Second, 1, Price).toDouble(), 100);
    // The 35 can only come from the discount file's row for CU, since the article was written
    // without a PriceOff.
    EXPECT_EQ(LineField(w, Second, 1, QStringLiteral("PriceOff")).toDouble(), 35);
    // The line keeps its own wording although the base calls W1 "Tube".
    EXPECT_EQ(LineField(w, Second, 1, QStringLiteral("Description")).toString(), QStringLiteral("autre libellé"));
    EXPECT_EQ(LineField(w, Second, 2, Price).toDouble(), 50);
    EXPECT_EQ(LineField(w, Second, 2, QStringLiteral("PriceOff")).toDouble(), 0);
}

// Notices of a zero discount are no errors: a run that met only them still closes with its line.
TEST_F(UpdateRunTest, ARunWithNoticesOnlyStillEndsWithItsClosingLine) {
    WebBase(QStringLiteral("Plomberie [0305].zxb"), QStringLiteral("Plomberie [1204].zxb"));
    QuotationContent c = Leaves(1);
    // The line already names the newest issue, and its article has the family without a discount
    // row, so the notice is all the run can report.
    c.lines.push_back(From(First, 1, Source(9, QStringLiteral("Plomberie [0305].zxb")), QString(), QStringLiteral("W2")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    // Every box is ticked here, yet the line's empty designation does not stop it from matching
    // "Coude": the reference W2 is enough.
    WriteChoices(AllYes(), {Source(9, QStringLiteral("Plomberie [0305].zxb"))});
    RunInWindow(QStringLiteral("UPDATE"));
    // The notice is followed by a blank entry and the closing line, which a real error would have
    // suppressed.
    EXPECT_EQ(ReportLines(),
              (QStringList{QStringLiteral("POSTE : ") + RecalcFixture::Path(1),
                           QStringLiteral("Erreur en ligne 0001 La famille de l'article n'existe pas dans la table de "
                                          "remises.\nL'article a tout de même été mis à jour, mais avec une remise de zéro"),
                           QString(), QStringLiteral("AUCUNE ERREUR N'A ETE RENCONTREE !")}));
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 50);
}

// The bases and the discount file that cannot serve, each reported once per line, the lines kept.
TEST_F(UpdateRunTest, BasesThatCannotServeAreReportedWithTheirOwnText) {
    // Not a base at all.
    fs::WriteAllBytesAtomic(Path(3, QStringLiteral("Abimee.zxb")), QByteArray("ceci n'est pas une base"));
    // An Internet base whose header says it came from an intranet.
    const QString intranet = MakeBase(9, QStringLiteral("Tarif [0305].zxb"));
    // The code FAB1 is valid here, so what sets this header apart from the one in WebBase is its
    // title, and the run must refuse the base for it.
    WriteSupplierHeader(intranet, QStringLiteral("Tarif intranet"), QStringLiteral("FAB1"), QStringLiteral("Tarif [0305].zxb"));
    Article(intranet, Item(QStringLiteral("Tube"), QStringLiteral("W1"), 1));
    QuotationContent c = Leaves(1);
    c.lines.push_back(From(First, 1, Source(3, QStringLiteral("Abimee.zxb")), QStringLiteral("A"), QStringLiteral("A")));
    c.lines.push_back(From(First, 2, Source(9, QStringLiteral("Tarif [0305].zxb")), QString(), QStringLiteral("W1")));
    c.lines.push_back(From(First, 3, Source(9, QStringLiteral("Tarif [0305].zxb")), QStringLiteral("Sans référence"), QString()));
    // A source that leaves its folder is no source: skipped silently.
    c.lines.push_back(From(First, 4, QStringLiteral("03 - ..\\P4\\Autre.zxb"), QStringLiteral("A"), QStringLiteral("A")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    // The source that leaves its folder is ticked too. Its silence in the report therefore comes
    // from the source being rejected, not from its being left out of the choices.
    WriteChoices(AllYes(), {Source(3, QStringLiteral("Abimee.zxb")), Source(9, QStringLiteral("Tarif [0305].zxb")),
                            QStringLiteral("03 - ..\\P4\\Autre.zxb")});
    RunInWindow(QStringLiteral("UPDATE"));
    EXPECT_EQ(ReportLines(),
              (QStringList{
                  QStringLiteral("POSTE : ") + RecalcFixture::Path(1),
                  QStringLiteral("Erreur en ligne 0001 : Le format de la base d'articles ") + DataPaths[3] +
                      basic::ProperCase(QStringLiteral("Abimee.zxb")) + QStringLiteral(" n'est pas reconnu."),
                  QStringLiteral("Erreur en ligne 0002 Vous avez placé dans le chemin 9 une base qui provient "
                                 "d'intranet et non d'internet."),
                  QStringLiteral("Erreur en ligne 0003 : L'article n'a pas de référence alors qu'il provient d'une "
                                 "base Internet ou Intranet."),
                  QString(),
              }));
    EXPECT_EQ(LineField(w, First, 2, Price).toDouble(), 0);
}

// A base another program holds exclusively is in use; its lines keep their values.
TEST_F(UpdateRunTest, ABaseHeldByAnotherProgramIsReportedInUse) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    Article(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 12.5));
    QuotationContent c = Leaves(1);
    c.lines.push_back(From(First, 1, Source(3, QStringLiteral("Plomberie.zxb")), QStringLiteral("Tube"), QStringLiteral("T1")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    WriteChoices(AllYes(), {Source(3, QStringLiteral("Plomberie.zxb"))});
    // Declared outside the lambda so that the lock is not released when the lambda returns; it has
    // to last for the whole run.
    db::FileHoldPtr hold;
    OtherProcess holder([&] { hold = db::DBEngine().LockFileNative(fs::ToNative(base), db::LockMode::Exclusive); });
    // The run may start only once the other process has the lock, otherwise it could open the base
    // first and update the line.
    ASSERT_TRUE(holder.Ready());
    RunInWindow(QStringLiteral("UPDATE"));
    holder.Kill();
    EXPECT_EQ(ReportLines(),
              (QStringList{QStringLiteral("POSTE : ") + RecalcFixture::Path(1),
                           QStringLiteral("Erreur en ligne 0001 : La base d'articles ") + DataPaths[3] +
                               basic::ProperCase(QStringLiteral("Plomberie.zxb")) +
                               QStringLiteral(" était employée par un autre utilisteur au moment de la mise à jour."),
                           QString()}));
    // The base offers T1 at 12.5, so 0 shows that nothing was read from it.
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 0);
}

// An unreadable Update.TMP chooses nothing: the run touches no line and finds no error.
TEST_F(UpdateRunTest, ADamagedChoicesFileUpdatesNothing) {
    const QString plomberie = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    Article(plomberie, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 12.5));
    QuotationContent c = Leaves(1);
    c.lines.push_back(From(First, 1, Source(3, QStringLiteral("Plomberie.zxb")), QStringLiteral("Tube"), QStringLiteral("T1")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    QStringList damaged = AllYes();
    // "Oui" is neither Y nor N. This one bad entry voids the whole file, including the source,
    // which is correct and chosen.
    damaged[4] = QStringLiteral("Oui");
    WriteChoices(damaged, {Source(3, QStringLiteral("Plomberie.zxb"))});
    RunInWindow(QStringLiteral("UPDATE"));
    // No POSTE entry appears, since no leaf had anything to report; the blank entry and the
    // closing line are all that remain.
    EXPECT_EQ(ReportLines(), (QStringList{QString(), QStringLiteral("AUCUNE ERREUR N'A ETE RENCONTREE !")}));
    // The base and the article are good and would have given 12.5, so the 0 is due to the damaged
    // choices alone.
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 0);
}

} // namespace
