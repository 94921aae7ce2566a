// A virtual base's articles refreshed from their source bases on their way into the build-up
// sheet of a real quotation (updates, skips, the problems and their three answers, the newest
// issue of a dated base), and articles of another window dropped onto a virtual base's grid.
#include "tests/bases/articles/TransferFixture.h"

#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtVirtual.h"
#include "bases/articles/VirtualRefresh.h"

namespace {

using ui::TestScript;
using namespace testsupport;

// Adds to the quotation fixture a source base and a virtual base whose articles are copies naming
// the base they came from. Bases and copies are made first and the window is opened afterwards, so
// that it shows them.
class VirtualTransferTest : public TransferTest {
protected:
    // Full paths of the two bases, empty until MakeBases() has run; AddCopy() and the checks on
    // stored values depend on them.
    QString virt;
    QString source;

    // Source.zxb of data path 3 with A, B, C, and the virtual base of data path 4.
    void MakeBases() {
        source = MakeBase(3, QStringLiteral("Source.zxb"), Temporary::ArticleKind::Standard, 0);
        for (const auto& [name, price] : {std::pair{"A", 10.0}, std::pair{"B", 20.0}, std::pair{"C", 30.0}})
            AddArticle(source, SourceFields(QString::fromLatin1(name), price));
        virt = MakeBase(4, QStringLiteral("Virtuelle.vdb"), Temporary::ArticleKind::Virtual, 0);
    }
    // Source articles and copies are built from the same fields, so a copy added with the source's
    // price differs in nothing unless a test asks for it.
    static QVariantMap SourceFields(const QString& name, double price) {
        return With(Keys(name), {{QStringLiteral("HardPrice"), price},
                                 {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                                 {QStringLiteral("WorkTime"), 0.5},
                                 {QStringLiteral("SupplyKind"), 1},
                                 {QStringLiteral("KindOfWork"), 1}});
    }
    // A copy in the virtual base of an article of `base` in data path `path`.
    void AddCopy(const QString& name, double price, const QString& base = QStringLiteral("Source.zxb"), int path = 3,
                 const QVariantMap& more = {}) {
        // Path number and base name together tell the refresh where to look for the source. `more`
        // is merged last, so a test can override a field set before it, such as the unit or the
        // time.
        AddArticle(virt, With(With(SourceFields(name, price), {{QStringLiteral("DatabaseSourcePath"), path},
                                                               {QStringLiteral("DatabaseSourceName"), base}}),
                              more));
    }
    // Returns null when the window did not open, and the caller must check. The pause comes before
    // the tests look at or click the insertion tool.
    ListArtMatrix* OpenVirtual() {
        ListArtMatrix* w = Open(4, QStringLiteral("Virtuelle.vdb"));
        if (w)
            Wait(1100);
        return w;
    }
    // Adds to whatever is chosen already, so a test that loops must empty the selection between
    // rounds.
    static void ChooseAll(ListArtMatrix& w, const QStringList& names) {
        for (const QString& n : names)
            Choose(w, n);
    }
    // Every problem found while refreshing shares this ending; a test supplies just the sentence
    // that differs.
    static QString Question(const QString& problem) {
        return problem + QStringLiteral("\r\n\r\nDésirez-vous tout de même importer l'article tel qu'il était lors de "
                                        "son stockage dans la base virtuelle ?");
    }
};

// One run meets three kinds of copy: A agrees with its source, B has an old price, and C names a
// base that is not a plain file name.
TEST_F(VirtualTransferTest, ChosenCopiesAreRefreshedFromTheirSourceAndAnInvalidBaseNameIsLeftOut) {
    MakeBases();
    AddCopy(QStringLiteral("A"), 10);
    AddCopy(QStringLiteral("B"), 15);
    // The name leads out of the data folder, so it is refused before any base is opened. The copy
    // is dropped with a plain message and not with the question asked for other problems.
    AddCopy(QStringLiteral("C"), 30, QStringLiteral("..\\Autre.zxb"));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ASSERT_TRUE(ToolOf(*w, QStringLiteral("ID_InsertSelection")).Enabled());
    ChooseAll(*w, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    TestScript::ClearLog();
    // One answer suffices: bringing B up to date is done without asking.
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, QStringLiteral("ID_InsertSelection"));
    ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
    const ui::DialogRecord skip = TestScript::Messages()[0];
    EXPECT_EQ(skip.text, QStringLiteral("La nom de base de l'article C / R-C est incorrect. L'article ne sera pas importé !"));
    EXPECT_EQ(skip.title.value_or(QString()), QStringLiteral("NOM DE BASE INVALIDE"));
    EXPECT_EQ(skip.icon, ui::vbCritical);

    // Two blocks of 17 lines, the count corrected to them.
    const QStringList lines = FileLines();
    EXPECT_EQ(lines.value(1), QStringLiteral("2"));
    EXPECT_EQ(lines.value(2), QStringLiteral("A"));
    // A virtual base's block has a 17th line, index 16, naming the article's source base. That is
    // why blocks are 17 lines apart here and 16 in the tests of ordinary bases.
    EXPECT_EQ(lines.value(2 + 16), QStringLiteral("03 - Source.zxb"));
    EXPECT_EQ(lines.value(2 + 17), QStringLiteral("B"));
    EXPECT_EQ(lines.value(2 + 17 + 10), QStringLiteral("20"));
    EXPECT_EQ(LinesOf(q), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Brique"),
                                       QStringLiteral("Mortier")}));
    EXPECT_EQ(LineField(q, QStringLiteral("B"), QStringLiteral("PricePerUnit")).toDouble(), 20.0);
    // B's copy was brought up to date without a question (only its price differed).
    EXPECT_EQ(Stored(virt, QStringLiteral("B"), QStringLiteral("HardPrice")).toDouble(), 20.0);
    EXPECT_EQ(w->Selection().SelectionCount(), 0);
    EXPECT_TRUE(w->F1BookART->isEnabled());
}

// An updated copy takes each field in which it differs from its source, whatever else it holds
// alike; a copy alike in every field stays as it is.
TEST_F(VirtualTransferTest, AnUpdatedCopyTakesEveryFieldInWhichItDiffersFromItsSource) {
    MakeBases();
    const QDateTime dated(QDate(2024, 3, 1), QTime(0, 0));
    AddCopy(QStringLiteral("A"), 10);
    // B differs in price, unit, currency and date at once, so an update that stopped at the first
    // difference would be noticed.
    AddCopy(QStringLiteral("B"), 15, QStringLiteral("Source.zxb"), 3,
            {{QStringLiteral("Unit"), QStringLiteral("u")},
             {QStringLiteral("Currencies"), QStringLiteral("FRF")},
             {QStringLiteral("BaseDate"), dated}});
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ChooseAll(*w, {QStringLiteral("A"), QStringLiteral("B")});
    TestScript::ClearLog();
    // Called directly with these arguments, the transfer refreshes the copies and writes the file
    // but inserts nothing, so no quotation needs to be open.
    w->Virtual().TransferVirtualArticles(0, true, false);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    // The values are compared as text, which lets one loop serve numbers and strings. Supplier is
    // the same on both sides and must survive the update.
    for (const auto& [field, value] : {std::pair{"HardPrice", QVariant(20.0)}, std::pair{"Unit", QVariant("m2")},
                                       std::pair{"Currencies", QVariant("EUR")}, std::pair{"Supplier", QVariant("S")}}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(Stored(virt, QStringLiteral("B"), QString::fromLatin1(field)).toString(), value.toString());
    }
    // Compared with what the source holds, not with a fixed date, so the check does not depend on
    // what MakeBase puts there.
    EXPECT_EQ(Stored(virt, QStringLiteral("B"), QStringLiteral("BaseDate")),
              Stored(source, QStringLiteral("B"), QStringLiteral("BaseDate")));
    EXPECT_EQ(Stored(virt, QStringLiteral("A"), QStringLiteral("HardPrice")).toDouble(), 10.0);
    EXPECT_EQ(FileLines().value(1), QStringLiteral("2"));
    EXPECT_EQ(FileLines().value(2 + 17 + 5), QStringLiteral("m2"));
}

TEST_F(VirtualTransferTest, AProblemIsAskedAndYesSendsTheCopyAsStoredNoLeavesItOutCancelSendsNothing) {
    MakeBases();
    AddCopy(QStringLiteral("B"), 15);
    // Absente.zxb is not created anywhere, so D's source cannot be found.
    AddCopy(QStringLiteral("D"), 40, QStringLiteral("Absente.zxb"));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    const QString problem =
        Question(QStringLiteral("Le fichier ") + DataPaths[3] + QStringLiteral("Absente.zxb est introuvable !"));
    struct Case {
        int answer;
        QString count;
        QStringList sheet;
    };
    // Taken once before the loop. The cases build on one another: the lines expected after Yes
    // still contain the B that the No round inserted.
    const QStringList before = LinesOf(q);
    // Cancel has to come first, since it expects no transfer file on disk and the other two
    // answers leave one there. No sends B alone, Yes sends B and D.
    const Case cases[] = {
        {ui::vbCancel, QString(), before},
        {ui::vbNo, QStringLiteral("1"), QStringList{QStringLiteral("B")} + before},
        {ui::vbYes, QStringLiteral("2"), QStringList{QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("B")} + before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // B is chosen ahead of D, so its update is finished before D's problem is met.
        ChooseAll(*w, {QStringLiteral("B"), QStringLiteral("D")});
        TestScript::ClearLog();
        TestScript::Answer(c.answer);
        ClickTool(*w, QStringLiteral("ID_InsertSelection"));
        ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
        EXPECT_EQ(TestScript::Messages()[0].text, problem);
        EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("ERREUR"));
        EXPECT_EQ(TestScript::Messages()[0].buttons, ui::vbYesNoCancel);
        EXPECT_EQ(LinesOf(q), c.sheet);
        // The update made before the cancel stays.
        EXPECT_EQ(Stored(virt, QStringLiteral("B"), QStringLiteral("HardPrice")).toDouble(), 20.0);
        if (c.answer == ui::vbCancel) {
            EXPECT_FALSE(fs::FileExists(TransferFile::Path()));
            EXPECT_EQ(w->Selection().SelectionCount(), 2);
            // Cancel leaves both articles chosen, and the next round would otherwise start with
            // them still in the selection. The other answers end in an insertion, which empties
            // it.
            w->Selection().DeselectAllBmks();
        } else {
            EXPECT_EQ(FileLines().value(1), c.count);
        }
    }
    // Yes sent D as the virtual base holds it, with its own base line.
    EXPECT_EQ(FileLines().value(2 + 17 + 10), QStringLiteral("40"));
    EXPECT_EQ(FileLines().value(2 + 17 + 16), QStringLiteral("03 - Absente.zxb"));
}

// The copy names the older issue, but the newer one lying beside it in the same data path is the
// one read.
TEST_F(VirtualTransferTest, ADatedSourceIsReadInItsNewestIssueByReferenceAndTheCopyNamesThatIssue) {
    MakeBases();
    const QString old = MakeBase(10, QStringLiteral("Tarif [0305].zxb"), Temporary::ArticleKind::Standard, 0);
    AddArticle(old, SourceFields(QStringLiteral("X"), 40));
    const QString newer = MakeBase(10, QStringLiteral("Tarif [1105].zxb"), Temporary::ArticleKind::Standard, 0);
    // The article has another description in the newer issue and keeps the reference R-X. A search
    // by description would miss it, so the match has to come from the reference.
    AddArticle(newer, With(SourceFields(QStringLiteral("X neuf"), 50), {{QStringLiteral("Reference"), QStringLiteral("R-X")}}));
    AddCopy(QStringLiteral("X"), 40, QStringLiteral("Tarif [0305].zxb"), 10);
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Choose(*w, QStringLiteral("X"));
    TestScript::ClearLog();
    ClickTool(*w, QStringLiteral("ID_InsertSelection"));
    EXPECT_TRUE(NoMessageShown());
    EXPECT_EQ(LinesOf(q).value(0), QStringLiteral("X neuf"));
    // The copy now carries the new description, the new issue's name and the new price. Looking it
    // up under "X neuf" also proves that its key was changed.
    EXPECT_EQ(Stored(virt, QStringLiteral("X neuf"), QStringLiteral("DatabaseSourceName")).toString(),
              QStringLiteral("Tarif [1105].zxb"));
    EXPECT_EQ(Stored(virt, QStringLiteral("X neuf"), QStringLiteral("HardPrice")).toDouble(), 50.0);
    // The path number is written with two digits, so 10 has no leading zero where 3 is written as
    // 03.
    EXPECT_EQ(FileLines().value(2 + 16), QStringLiteral("10 - Tarif [1105].zxb"));
    // The refill found no row with the old keys: the grid shows the updated copy.
    EXPECT_EQ(Cell(*w, 1, 2), QStringLiteral("X neuf"));
}

// A mode that keeps times makes a differing time a matter for the user. The answer decides whether
// the stored copy is updated, and the file is written from the source either way.
TEST_F(VirtualTransferTest, InAModeKeepingTimesADifferenceOfTimesIsAskedAndNoSendsTheSource) {
    MakeBases();
    // The copy's unit and time differ from the source's.
    AddCopy(QStringLiteral("A"), 10, QStringLiteral("Source.zxb"), 3,
            {{QStringLiteral("Unit"), QStringLiteral("kg")}, {QStringLiteral("WorkTime"), 2.0}});
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    // One step from entry 0 to entry 1, the mode that keeps the virtual base's times.
    w->Transfer().Command3_Click();
    ASSERT_EQ(w->Combo2->ListIndex(), 1);
    const QString question = QStringLiteral(
        "Pour l'article A / R-A, les données à importer sont différentes entre la base source et la base viruelle.\r\r"
        "Souhaitez vous mettre à jour la base virtuelle ?");
    // No has to come before Yes: the first round expects the copy to keep "kg", which Yes replaces
    // with "m2".
    for (int answer : {ui::vbNo, ui::vbYes}) {
        SCOPED_TRACE(answer);
        Choose(*w, QStringLiteral("A"));
        TestScript::ClearLog();
        TestScript::Answer(answer);
        ClickTool(*w, QStringLiteral("ID_InsertSelection"));
        ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
        const ui::DialogRecord asked = TestScript::Messages()[0];
        EXPECT_EQ(asked.text, question);
        EXPECT_EQ(asked.title.value_or(QString()), QStringLiteral("Mettre à jour la base virtuelle ?"));
        EXPECT_EQ(asked.defaultButton, ui::vbDefaultButton2);
        // From the source but with the virtual base's time; the copy keeps its unit on No.
        EXPECT_EQ(FileLines().value(2 + 5), QStringLiteral("m2"));
        EXPECT_EQ(FileLines().value(2 + 8), QStringLiteral("2"));
        EXPECT_EQ(Stored(virt, QStringLiteral("A"), QStringLiteral("Unit")).toString(),
                  answer == ui::vbNo ? QStringLiteral("kg") : QStringLiteral("m2"));
        // Even Yes leaves the time alone, as that is what this mode protects. The times therefore
        // go on differing, and the question comes again in the second round.
        EXPECT_EQ(Stored(virt, QStringLiteral("A"), QStringLiteral("WorkTime")).toDouble(), 2.0);
    }
    // One A for each round: both answers let the insertion go ahead.
    EXPECT_EQ(LinesOf(q).mid(0, 2), (QStringList{QStringLiteral("A"), QStringLiteral("A")}));
}

// Drops from two windows onto one virtual base: a mode that refuses them, a mode that keeps times,
// and a source base that stores its currencies as numbers.
TEST_F(VirtualTransferTest, ArticlesDroppedOntoAVirtualBaseReplaceItsCopiesAndKeepWhatItsModeKeeps) {
    MakeBases();
    // The same copy is added twice on purpose; the drop must replace the pair with a single A.
    AddCopy(QStringLiteral("A"), 1, QStringLiteral("Ancienne.zxb"), 5, {{QStringLiteral("WorkTime"), 2.0}});
    AddCopy(QStringLiteral("A"), 1, QStringLiteral("Ancienne.zxb"), 5, {{QStringLiteral("WorkTime"), 2.0}});
    const QString old = MakeNumericCurrencyBase(5, QStringLiteral("Ancienne.zxb"));
    AddArticle(old, With(Keys(QStringLiteral("Franc")), {{QStringLiteral("Currencies"), 2}, {QStringLiteral("HardPrice"), 7.0}}));
    // 12 is one past the end of the currency table, to bring out the fallback.
    AddArticle(old, With(Keys(QStringLiteral("Douze")), {{QStringLiteral("Currencies"), 12}}));
    ListArtMatrix* from = Open(3, QStringLiteral("Source.zxb"));
    ListArtMatrix* older = Open(5, QStringLiteral("Ancienne.zxb"));
    ListArtMatrix* target = OpenVirtual();
    ASSERT_TRUE(from && older && target) << ScriptLog();
    // DragOver goes first, as in a real drag: it sets the drop row and notes the source window,
    // and DragDrop clears the row again.
    auto drop = [&](ListArtMatrix& src) {
        ui::DragSource drag;
        drag.controlName = QStringLiteral("F1BookART");
        drag.formName = QStringLiteral("ListArtMatrix");
        drag.myId = src.MyID;
        drag.control = src.F1BookART;
        const QRect row1 = target->F1BookART->View().CellRectangle(1, 2);
        target->Transfer().F1BookART_DragOver(drag, row1.center().x(), row1.center().y(), ui::DropOver);
        target->Transfer().F1BookART_DragDrop(drag, row1.center().x(), row1.center().y());
    };

    // A mode that keeps descriptions is refused.
    for (int i = 0; i < 4; ++i)
        target->Transfer().Command3_Click();
    Choose(*from, QStringLiteral("A"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    drop(*from);
    ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
    // The title gives the ground for the refusal: the description is a key by which articles are
    // filed, so a drop may not leave the old one in place.
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Le libellé est une clé de classement"));

    // Mode 1: the times of the copy held already stay.
    for (int i = 0; i < 5; ++i)
        target->Transfer().Command3_Click();
    // Four clicks and then five make nine, which on a round of eight entries ends at 1.
    ASSERT_EQ(target->Combo2->ListIndex(), 1);
    // A is still chosen, because the refused drop did not empty the selection. This drop therefore
    // carries both A and B.
    Choose(*from, QStringLiteral("B"));
    TestScript::ClearLog();
    drop(*from);
    EXPECT_TRUE(NoMessageShown());
    // Opened read-only and apart from the window, so the check sees what is stored and not what
    // the grid displays.
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(virt, false, true);
    auto rows = d->OpenRecordset(QStringLiteral("SELECT Description, WorkTime, HardPrice, DatabaseSourcePath, "
                                                "DatabaseSourceName FROM Articles ORDER BY Description"),
                                 db::dbOpenSnapshot);
    QStringList seen;
    for (; !rows->EOF_(); rows->MoveNext())
        seen << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(rows->Fields(0).Value().toString(), rows->Fields(1).Value().toString(),
                         rows->Fields(2).Value().toString(), rows->Fields(3).Value().toString(),
                         rows->Fields(4).Value().toString());
    rows->Close();
    d->Close();
    // A keeps the time 2 of the copy it replaces but takes the price and source of the dropped
    // article. B had no copy, so its time stays the source's 0.5.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("A 2 10 3 Source.zxb"), QStringLiteral("B 0.5 20 3 Source.zxb")}));
    EXPECT_EQ(from->Selection().SelectionCount(), 0);
    // After the drop the cursor of the target is on an article that has just arrived.
    EXPECT_EQ(Cell(*target, target->F1BookART->Row(), 2), QStringLiteral("B"));

    // Currencies of an older base: 2 is "FRF", a number outside the table "EUR".
    Choose(*older, QStringLiteral("Franc"));
    Choose(*older, QStringLiteral("Douze"));
    drop(*older);
    EXPECT_EQ(Stored(virt, QStringLiteral("Franc"), QStringLiteral("Currencies")).toString(), QStringLiteral("FRF"));
    EXPECT_EQ(Stored(virt, QStringLiteral("Douze"), QStringLiteral("Currencies")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(Stored(virt, QStringLiteral("Franc"), QStringLiteral("DatabaseSourceName")).toString(),
              QStringLiteral("Ancienne.zxb"));
}

// The message must come before anything is written, so that no transfer file with zero articles is
// left behind.
TEST_F(VirtualTransferTest, AnEmptySelectionIsToldAndNothingIsWritten) {
    MakeBases();
    AddCopy(QStringLiteral("A"), 10);
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w->Virtual().TransferVirtualArticles(0, true, false);
    ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
    EXPECT_EQ(TestScript::Messages()[0].text, QStringLiteral("Aucun article n'est sélectionné !"));
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbExclamation);
    EXPECT_TRUE(w->F1BookART->isEnabled());
    EXPECT_FALSE(fs::FileExists(TransferFile::Path()));
}

// A family without a discount is a matter for a warning, not for the question with three answers:
// the article goes on its way with a discount of zero.
TEST_F(VirtualTransferTest, ACopyOfADiscountBaseTakesItsFamilyDiscountAndAMissingOneIsWarnedPerArticle) {
    MakeBases();
    // Just the family F1 is listed. R1 belongs to it, while R2 and R3 are put into F9, which the
    // discount file does not know.
    const QString base = MakeDiscountBase(QStringLiteral("Remise [0305].zxb"),
                                          {{QStringLiteral("FAB1"), QStringLiteral("F1"), QString(), QString(), 35.0, 0.0}});
    AddArticle(base, SourceFields(QStringLiteral("R1"), 100));
    AddArticle(base, With(SourceFields(QStringLiteral("R2"), 100), {{QStringLiteral("Familly"), QStringLiteral("F9")}}));
    AddArticle(base, With(SourceFields(QStringLiteral("R3"), 100), {{QStringLiteral("Familly"), QStringLiteral("F9")}}));
    for (const char* name : {"R1", "R2", "R3"})
        AddCopy(QString::fromLatin1(name), 100, QStringLiteral("Remise [0305].zxb"), 9,
                {{QStringLiteral("Familly"), QString::fromLatin1(name) == QLatin1String("R1") ? QStringLiteral("F1")
                                                                                              : QStringLiteral("F9")}});
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ChooseAll(*w, {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")});
    TestScript::ClearLog();
    // Two answers for R2 and R3: the warning is repeated for the second article of the same
    // family.
    TestScript::Answers({ui::vbOK, ui::vbOK});
    w->Virtual().TransferVirtualArticles(0, true, false);
    const QString warning = QStringLiteral("La remise de l'article courant n'est pas présente dans le fichier "
                                           "'Remises.rem'\r\nL'article va être importé avec une remise 'zéro'");
    EXPECT_EQ(TestScript::MessageTexts(), (QStringList{warning, warning}));
    EXPECT_EQ(FileLines().value(1), QStringLiteral("3"));
    EXPECT_EQ(FileLines().value(2 + 11), QStringLiteral("35"));
    EXPECT_EQ(TransferFile::ReadNumber(FileLines().value(2 + 17 + 11)), 0.0);
    // The family's discount is stored in the copy too, not merely sent.
    EXPECT_EQ(Stored(virt, QStringLiteral("R1"), QStringLiteral("PriceOff")).toDouble(), 35.0);
    // File only: the selection stays for the caller.
    EXPECT_EQ(w->Selection().SelectionCount(), 3);
}

// The discount file of a discount base missing, damaged, without the base's supplier or made for
// other data: the first copy of that base meets the problem (Yes sends it as stored), the second
// is sent from its source with no discount and no problem asked again; the damaged file ends the
// run with the block written before.
TEST_F(VirtualTransferTest, ADiscountFileThatCannotServeIsAskedOnceAndTheBaseThenHasNoDiscount) {
    // The base and its two copies serve all four cases; what changes from case to case is the
    // discount file beside them.
    MakeBases();
    const QString name = QStringLiteral("Remise [0305].zxb");
    const QString base = MakeDiscountBase(name, {{QStringLiteral("FAB1"), QStringLiteral("F1"), QString(), QString(), 35.0, 0.0}});
    for (const char* article : {"R1", "R2"}) {
        AddArticle(base, SourceFields(QString::fromLatin1(article), 100));
        AddCopy(QString::fromLatin1(article), 100, name, 9);
    }
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    const QString discounts = Path(9, QStringLiteral("Remises.rem"));
    enum class Fault { Missing, Damaged, OtherSupplier, OtherData };
    // The count is the number of blocks expected in the file: 2 when the run goes on after the
    // question, 1 when it ends there.
    const struct {
        Fault fault;
        QString problem;
        QString count;
    } cases[] = {
        {Fault::Missing, QStringLiteral("Impossible de trouver les remises !"), QStringLiteral("2")},
        {Fault::Damaged, QStringLiteral("Impossible d'accèder aux remises présentes dans le fichier 'Remises.rem'"),
         QStringLiteral("1")},
        {Fault::OtherSupplier,
         QStringLiteral("Le code fabricant : FAB1 est introuvable dans la table des remises."), QStringLiteral("2")},
        {Fault::OtherData, QStringLiteral("La data de remises ne correspond pas !"), QStringLiteral("2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem.toStdString());
        // The file of the case before is removed, so the missing-file case really has none and the
        // others start from a new one.
        if (fs::FileExists(discounts))
            fs::Kill(discounts);
        if (c.fault == Fault::Damaged) {
            QFile file(fs::ToNative(discounts));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("Ce fichier n'est pas une base de remises.");
        } else if (c.fault != Fault::Missing) {
            // The header ties the file to a supplier and to a base. One case spoils the supplier
            // and another the base name, leaving the other value right so that a single check
            // fails at a time.
            DiscountHeaderRow header = HeaderFor(c.fault == Fault::OtherSupplier ? QStringLiteral("FAB2") : QStringLiteral("FAB1"),
                                                 c.fault == Fault::OtherData ? QStringLiteral("Autre [0305].zxb") : name);
            // The discount row takes its supplier from the header, so in the FAB2 case header and
            // row agree with each other and differ just from the base.
            WriteDiscountFile(discounts, {header}, {{header.codeFab, QStringLiteral("F1"), QString(), QString(), 35.0, 0.0}});
        }
        ChooseAll(*w, {QStringLiteral("R1"), QStringLiteral("R2")});
        TestScript::ClearLog();
        // One answer is queued for two articles of the same base, as the second must not ask
        // again.
        TestScript::Answer(ui::vbYes);
        w->Virtual().TransferVirtualArticles(0, true, false);
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{Question(c.problem)}) << ScriptLog();
        EXPECT_EQ(FileLines().value(1), c.count);
        // With a count of 1 there is no second block whose discount could be read.
        if (c.count == QLatin1String("2")) {
            EXPECT_EQ(TransferFile::ReadNumber(FileLines().value(2 + 17 + 11)), 0.0);
        }
        EXPECT_EQ(Stored(virt, QStringLiteral("R2"), QStringLiteral("PriceOff")).toDouble(), 0.0);
        // The file-only call leaves the selection as it was, so it is emptied here before the next
        // case chooses R1 and R2 again.
        w->Selection().DeselectAllBmks();
    }
}

// Both articles have a stored price of 1 and a calculation sheet. The sheet's result is the price
// to send, and a sheet without a result is a problem even though a stored price exists.
TEST_F(VirtualTransferTest, ACalculatedSourceIsPricedByItsSheetWithRegionalCommasAndABrokenSheetIsAProblem) {
    MakeBases();
    // The cells hold text with decimal commas and the last one is empty. "12,5" must be read as
    // 12.5, neither 125 nor 12, and the empty time cell as 0.
    AddArticle(source, With(SourceFields(QStringLiteral("Calc"), 1),
                            {{QStringLiteral("SpreadSheet"),
                              SheetFile({QStringLiteral("12,5"), QStringLiteral("0,1"), QString()})}}));
    AddArticle(source, With(SourceFields(QStringLiteral("Casse"), 1),
                            {{QStringLiteral("SpreadSheet"), SheetFile({QStringLiteral("abc")})}}));
    AddCopy(QStringLiteral("Calc"), 1);
    AddCopy(QStringLiteral("Casse"), 1);
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ChooseAll(*w, {QStringLiteral("Calc"), QStringLiteral("Casse")});
    TestScript::ClearLog();
    // No leaves out "Casse", so the count in the file falls from two to one.
    TestScript::Answer(ui::vbNo);
    w->Virtual().TransferVirtualArticles(0, true, false);
    ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
    EXPECT_EQ(TestScript::Messages()[0].text, Question(QStringLiteral("Erreur de calcul interne à l'article (Calcul étendu) !")));
    EXPECT_EQ(FileLines().value(1), QStringLiteral("1"));
    EXPECT_EQ(Stored(virt, QStringLiteral("Calc"), QStringLiteral("HardPrice")).toDouble(), 12.5);
    // The empty cell replaces the source's own time of 0.5; it does not fall back to it.
    EXPECT_EQ(Stored(virt, QStringLiteral("Calc"), QStringLiteral("WorkTime")).toDouble(), 0.0);
    // The file writes numbers with a comma as well, and ReadNumber accepts that form when the
    // block is read back.
    EXPECT_EQ(FileLines().value(2 + 10), QStringLiteral("12,5"));
}

// Rights stand in the way in two places with different results: a refresh silently skips the
// update and sends the source, while adding an article is refused with a message.
TEST_F(VirtualTransferTest, UnderRightsKeepingThePricesNoCopyIsUpdatedOrAddedAndTheSourceIsSent) {
    MakeBases();
    AddCopy(QStringLiteral("B"), 15);
    // The rights are written before the window opens, and the assertion on BaseRights() confirms
    // that it took them up.
    WriteRights(4, QStringLiteral("RW"), QStringLiteral("RWEP"));
    ListArtMatrix* from = Open(3, QStringLiteral("Source.zxb"));
    ListArtMatrix* w = OpenVirtual();
    ASSERT_TRUE(from && w) << ScriptLog();
    ASSERT_EQ(w->BaseRights(), QStringLiteral("RWEP"));
    Choose(*w, QStringLiteral("B"));
    TestScript::ClearLog();
    w->Virtual().TransferVirtualArticles(0, true, false);
    EXPECT_TRUE(NoMessageShown());
    // 20 is the source's price. The stored copy, checked next, keeps its 15.
    EXPECT_EQ(FileLines().value(2 + 10), QStringLiteral("20"));
    EXPECT_EQ(Stored(virt, QStringLiteral("B"), QStringLiteral("HardPrice")).toDouble(), 15.0);

    Choose(*from, QStringLiteral("A"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    int target = w->MyID;
    // Asked of the window the articles come from; the virtual base to receive them is given by the
    // number of its window.
    from->Virtual().InsertArticlesInVirtual(target);
    ASSERT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
    EXPECT_EQ(TestScript::Messages()[0].text, ArticleWriteGate::PriceRefusalText());
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), ArticleWriteGate::kRefusalTitle);
    // An invalid value means that no article A is stored in the virtual base, so nothing was added
    // before the refusal.
    EXPECT_FALSE(Stored(virt, QStringLiteral("A"), QStringLiteral("HardPrice")).isValid());
}

// The source bases of a run stay open a moment for the next run: a base replaced between two runs
// by a program that ignores the lock files is the one read, one emptied meanwhile is found empty,
// and this process takes a kept base alone, renames or deletes it at once.
TEST_F(VirtualTransferTest, TheSourcesKeptBetweenRunsAreReadAnewAndLetGoWhenWantedAlone) {
    MakeBases();
    AddCopy(QStringLiteral("A"), 10);
    // A second base holding an A with another price, ready to be copied over the source. The
    // prices 10, 44 and 50 tell which state of the source a run has read.
    const QString other = MakeBase(3, QStringLiteral("Autre.zxb"), Temporary::ArticleKind::Standard, 0);
    AddArticle(other, SourceFields(QStringLiteral("A"), 44));
    ListArtMatrix* w = OpenVirtual();
    ASSERT_NE(w, nullptr) << ScriptLog();
    // Chosen once for all the runs below, as a file-only transfer does not empty the selection.
    ChooseAll(*w, {QStringLiteral("A")});
    // A run, and the answer to its one question when it asks one.
    const auto run = [&](int answer = 0) {
        // The log is emptied for each run, so the checks that follow see the messages of that run
        // alone. An answer of 0 means that no question is expected and none is queued.
        TestScript::ClearLog();
        if (answer)
            TestScript::Answer(answer);
        w->Virtual().TransferVirtualArticles(0, true, false);
    };
    run();
    EXPECT_TRUE(TestScript::Messages().empty()) << ScriptLog();
    EXPECT_EQ(FileLines().value(2 + 10), QStringLiteral("10"));

    // Another file put in the source's place between the runs.
    const QString native = fs::ToNative(source);
    // Done through Qt's own file functions, which know nothing of the connection the program keeps
    // to this base.
    ASSERT_TRUE(QFile::remove(native));
    ASSERT_TRUE(QFile::copy(fs::ToNative(other), native));
    run();
    EXPECT_TRUE(TestScript::Messages().empty()) << ScriptLog();
    EXPECT_EQ(FileLines().value(2 + 10), QStringLiteral("44"));

    // Emptied by another connection between the runs.
    {
        // A workspace of its own gives a connection apart from the one the program uses, like that
        // of another user.
        auto d = db::DBEngine().CreateWorkspace(QStringLiteral("Autre"))->OpenDatabase(source);
        d->Execute(QStringLiteral("DELETE FROM Articles"));
        d->Close();
    }
    run(ui::vbNo);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{Question(QStringLiteral("La base de données est vide !"))});
    // With an article in it again the base must be usable at once: the finding that it was empty
    // may not be carried over to the next run.
    AddArticle(source, SourceFields(QStringLiteral("A"), 50));
    run();
    EXPECT_EQ(FileLines().value(2 + 10), QStringLiteral("50"));

    // Wanted alone right after a run.
    EXPECT_NO_THROW(db::DBEngine().DefaultWorkspace()->OpenDatabase(source, true)->Close());
    // Repeated before the rename and before the deletion, so that the base is being kept open
    // again each time. Without the run those checks would meet a base nobody holds.
    run();
    EXPECT_NO_THROW(fs::Name(source, source + QStringLiteral(".old")));
    // Renamed back, since the next run expects the source under its own name.
    EXPECT_NO_THROW(fs::Name(source + QStringLiteral(".old"), source));
    run();
    EXPECT_NO_THROW(fs::Kill(source));
    // The source is really gone now, and the run reports it as missing instead of serving what it
    // had kept.
    run(ui::vbNo);
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{Question(QStringLiteral("Le fichier ") + source + QStringLiteral(" est introuvable !"))});
}

// Checks the table and the modes directly, without a base or a window.
TEST(VirtualRefreshTable, CurrencyNumbersOfOlderBasesReadAsCodes) {
    const std::pair<int, const char*> cases[] = {{0, "EUR"}, {1, "EUR"}, {2, "FRF"}, {3, "DEM"},  {4, "ATS"},
                                                 {5, "BEF"}, {6, "ESP"}, {7, "FIM"}, {8, "NLG"},  {9, "IEP"},
                                                 {10, "ITL"}, {11, "PTE"}};
    for (const auto& [n, code] : cases)
        EXPECT_EQ(VirtualRefresh::CurrencyCode(n).value_or(QString()), QString::fromLatin1(code)) << n;
    // Numbers on either side of 0 to 11 give no code at all. The EUR that an article with currency
    // 12 receives in the drop test is supplied by the code that asks.
    EXPECT_FALSE(VirtualRefresh::CurrencyCode(12));
    EXPECT_FALSE(VirtualRefresh::CurrencyCode(-1));
    // Mode 5 combines two of the things a mode can keep, the times with their types and the
    // description, and leaves out the third, the forced price.
    const VirtualRefresh::Mode mode(5);
    EXPECT_TRUE(mode.KeepsTimesAndTypes());
    EXPECT_FALSE(mode.KeepsForcedPrice());
    EXPECT_TRUE(mode.KeepsDescription());
}

} // namespace
