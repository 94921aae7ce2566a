// The report window on a real quotation: the quotation window hands its bill over with the real
// writer, the real generator starts on it, and its first build lays the bill report, with the
// build-up lines under each priced bill line for "Bordereau avec minutes".
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPointer>

namespace {

using namespace PassThroughReportGen;
using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

const QString kChapter = TaskIndex({1, 1});
const QString kByTotal = TaskIndex({1, 1, 1});
const QString kForced = TaskIndex({1, 1, 2});
const QString kOption = TaskIndex({1, 1, 3});

// F1: a total, one chapter of quantity 3 and three tasks under it: one priced by its total, one
// with a forced price, one option; build-up lines with a group, a task awaiting recalculation, a
// line whose forced price shows as 0, two supply kinds and one labour kind.
testsupport::QuotationContent SmallQuotation() {
    testsupport::QuotationContent c;
    QuotationTask total;
    total.index = TaskIndex({1});
    total.position = 0;
    total.label = QString();
    total.quantity = 1.0;
    total.isAMinute = false;
    c.tasks.push_back(total);
    QuotationTask chapter;
    chapter.index = kChapter;
    chapter.position = 1;
    chapter.label = QStringLiteral("Gros oeuvre");
    chapter.quantity = 3.0;
    chapter.isAMinute = false;
    c.tasks.push_back(chapter);
    const auto task = [&](const QString& index, int position, const QString& label) {
        QuotationTask t;
        t.index = index;
        t.position = position;
        t.label = label;
        t.unit = QStringLiteral("m2");
        t.quantity = 4.0;
        t.pricePerUnit = 25.0;
        t.totalPrice = 100.0;
        t.isAMinute = true;
        return t;
    };
    QuotationTask byTotal = task(kByTotal, 2, QStringLiteral("Dalle"));
    byTotal.byTotal = true;
    c.tasks.push_back(byTotal);
    QuotationTask forced = task(kForced, 3, QStringLiteral("Chape"));
    forced.forcedMode = true;
    c.tasks.push_back(forced);
    QuotationTask option = task(kOption, 4, QStringLiteral("Enduit"));
    option.isAnOption = 1;
    c.tasks.push_back(option);
    const auto line = [](const QString& t, int n, const QString& text, const QString& flags, double q, double cost,
                         double supplyKind, double timeKind, double sell) {
        QuotationLine l;
        l.task = t;
        l.line = n;
        l.description = text;
        l.unit = QStringLiteral("u");
        l.quantity = q;
        l.totalCost = cost;
        l.totalSupply = supplyKind > 0 ? cost : 0;
        l.totalTime = timeKind > 0 ? q : 0;
        l.fields = {{QStringLiteral("FreeField"), flags},
                    {QStringLiteral("SupplyKind"), supplyKind},
                    {QStringLiteral("TimeKind"), timeKind},
                    {QStringLiteral("FreeDouble1"), sell},
                    {QStringLiteral("LineSellingPrice"), sell * q}};
        return l;
    };
    QuotationLine head0;
    head0.task = kByTotal;
    head0.line = 0;
    head0.description = QStringLiteral("Dalle");
    c.lines.push_back(head0);
    c.lines.push_back(line(kByTotal, 1, QStringLiteral("Béton"), QStringLiteral("          "), 2, 20, 1, 0, 12));
    QuotationLine group = line(kByTotal, 2, QStringLiteral("Ferraillage"), QStringLiteral("  F       "), 0, 0, 2, 0, 0);
    group.unit = QString();
    c.lines.push_back(group);
    c.lines.push_back(line(kByTotal, 3, QStringLiteral("Treillis"), QStringLiteral("  G       "), 3, 30, 2, 0, 15));
    c.lines.push_back(line(kByTotal, 4, QStringLiteral("Ligatures"), QStringLiteral("  G       "), 1, 5, 2, 0, 6));
    QuotationLine free = line(kByTotal, 5, QStringLiteral("Main d'oeuvre"), QStringLiteral("     X    "), 2, 40, 0, 1, 25);
    free.fields.push_back({QStringLiteral("FreeDouble2"), -1.0});
    c.lines.push_back(free);
    // A line without quantity: its unit cost comes from its price less its discount.
    QuotationLine rebuilt = line(kByTotal, 6, QStringLiteral("Coffrage"), QStringLiteral("          "), 0, 0, 1, 0, 0);
    rebuilt.pricePerUnit = 10;
    rebuilt.fields.push_back({QStringLiteral("CoeffOnPrice"), 0.0});
    rebuilt.fields.push_back({QStringLiteral("PriceOff"), 10.0});
    c.lines.push_back(rebuilt);
    QuotationLine head1;
    head1.task = kOption;
    head1.line = 0;
    head1.description = QStringLiteral("Enduit");
    head1.unit = QStringLiteral("RECALC!");
    c.lines.push_back(head1);
    c.lines.push_back(line(kOption, 1, QStringLiteral("Enduit plâtre"), QStringLiteral("          "), 4, 48, 1, 0, 15));
    c.lines.push_back(line(kForced, 1, QStringLiteral("Mortier"), QStringLiteral("          "), 4, 32, 1, 0, 10));
    c.supplyKinds = {{1, QStringLiteral("Matériaux")}, {2, QStringLiteral("Aciers")}};
    c.labourRates = {{1, QStringLiteral("H"), QStringLiteral("Maçon"), 40, 1, 40}};
    return c;
}

class ReportBuildTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        testsupport::BuildQuotation(path_, SmallQuotation());
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        w_ = Current();
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<ReportGen>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w))
                windows << r;
        for (const QPointer<ReportGen>& r : windows)
            delete r.data();
        FinishedFileNumber.Release();
        RecordProfileHook = nullptr;
        w_ = nullptr;
        OpenQuotationFixture::TearDown();
    }
    // The hand-over of the open quotation, written by the quotation window's own writer.
    ReportHandOver HandOff() { return CollectReportHandOver(*w_, CurrentQuotationSlot); }
    ReportGen* Start(const ReportHandOver& h, const QStringList& arguments = {}) {
        WriteHandOverFiles(ProgramFolder, h, w_->BillWorkbook());
        if (!Main(arguments))
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible())
                return r;
        return nullptr;
    }
    // The first build runs on the window's timer, a quarter of a second after the load.
    void FirstBuild() { clock_.Advance(250); }

    static QString Dump(const sheet::Workbook& b, int sheet, int rows) {
        QString out;
        for (int r = 1; r <= rows; ++r) {
            QStringList cells;
            for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 110, 111, 112, 253, 254})
                cells << b.TextSRC(sheet, r, c);
            out += QString::number(r) + QLatin1String(": ") + cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        return out;
    }

    const QString path_ = Folder + QStringLiteral("Rapport.DEV");
    Poste* w_ = nullptr;
};

// The texts of a row in the given columns.
QStringList RowTexts(const sheet::Workbook& b, int row, std::initializer_list<int> cols) {
    QStringList cells;
    for (int c : cols)
        cells << b.TextSRC(1, row, c);
    return cells;
}

const QString kRecalcQuestion = QStringLiteral("L'affichage courant nécessite un recalcul des PV.\r\rVoulez-vous réaliser ce calcul maintenant ?");

TEST_F(ReportBuildTest, AFirstRunWithoutProfileLaysTheDefaultTemplateAndAClosedWindowKeepsIt) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = false;
    h.QuotationDisplayPath = QStringLiteral("C:\\Affaires\\Dupont\\Rapport.dvz");
    h.DecimalSeparator = QStringLiteral(",");
    h.EnvironmentVariableNames[0] = QStringLiteral("TauxTVA");
    h.EnvironmentVariableValues[0] = QStringLiteral("19,6");
    h.EnvironmentVariableNames[1] = QStringLiteral("Epaisseur");
    h.EnvironmentVariableValues[1] = QStringLiteral("1,5 m");
    h.EnvironmentVariableNames[2] = QStringLiteral("B12");
    h.EnvironmentVariableValues[2] = QStringLiteral("3");
    h.EnvironmentVariableNames[3] = QStringLiteral("Mauvais nom");
    h.EnvironmentVariableValues[3] = QStringLiteral("4");
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Impression - Générateur d'états"));
    QStringList types;
    for (int i = 0; i < g->ID_Type->count(); ++i)
        types << g->ID_Type->itemText(i);
    EXPECT_EQ(types, (QStringList{QStringLiteral("Bordereau avec minutes"), QStringLiteral("Bordereau sans minutes"),
                                  QStringLiteral("Marchés au bordereau (lignes triées)"),
                                  QStringLiteral("Marchés au bordereau (lignes non triées)"),
                                  QStringLiteral("Marchés au bordereau (par familles)"),
                                  QStringLiteral("March. au bord. (par familles avec base)"),
                                  QStringLiteral("Minutes seulement")}));
    QStringList views;
    for (int i = 0; i < g->ID_PVPR->count(); ++i)
        views << g->ID_PVPR->itemText(i);
    EXPECT_EQ(views, (QStringList{QStringLiteral("Prix de vente"), QStringLiteral("Déboursé"), QStringLiteral("Toutes données")}));
    EXPECT_TRUE(g->KeysBlocked);
    EXPECT_FALSE(g->ReportDisplayedOnce);

    ui::TestScript::Answer(ui::vbOK);
    FirstBuild();
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Ces variables d'environnement ne peuvent pas servir de noms dans l'état et n'y sont pas "
                       "définies :\r\rB12, Mauvais nom")));
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(g->ReportInitialised && g->TemplateReady && g->ReportDisplayedOnce);
    EXPECT_FALSE(g->KeysBlocked);
    EXPECT_EQ(g->ID_Type->currentText(), QStringLiteral("Bordereau sans minutes"));
    EXPECT_EQ(g->LastBuiltReportType, QStringLiteral("Bordereau sans minutes"));
    const sheet::Workbook& report = *g->Book[1];
    const sheet::Workbook& templ = *g->Book[2];
    const sheet::Workbook& bill = w_->BillWorkbook();
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(report.ColWidthTwips(c, 1), bill.ColWidthTwips(c, 2)) << c;
    for (int c = 1; c <= 50; ++c)
        EXPECT_EQ(report.ColHidden(c, 1), (c >= 5 && c <= 7) || c >= 10) << c;
    EXPECT_EQ(templ.TextSRC(2, 4, 1), QStringLiteral("&F"));
    EXPECT_EQ(templ.TextSRC(2, 5, 1), QStringLiteral("Zexora V6         Date &D       Page &P"));
    EXPECT_EQ(templ.TextSRC(2, 7, 1), QStringLiteral("&C&\"Arial\"&08&F"));
    EXPECT_EQ(templ.TextSRC(2, 8, 1), QStringLiteral("&C&\"Arial\"&08Zexora V6         Date &D       Page &P"));
    EXPECT_EQ(templ.TextSRC(4, 1, 1), QStringLiteral("OPTIONS ET VARIANTES"));
    const sheet::Font title = templ.FontSRC(4, 1, 1);
    EXPECT_EQ(title.name, QStringLiteral("Arial"));
    EXPECT_EQ(title.size20, 24 * 20);
    EXPECT_TRUE(title.bold);
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(templ.FormatSRC(4, 1, c).alignment.horizontal, 7) << c;
    // The names of the report and of the template.
    for (const sheet::Workbook* book : {&report, &templ}) {
        EXPECT_EQ(book->DefinedName(QStringLiteral("ENV_NomDeFichier")), QStringLiteral("\"Rapport.dvz\""));
        EXPECT_EQ(book->DefinedName(QStringLiteral("ENV_CheminDeFichier")), QStringLiteral("\"C:\\Affaires\\Dupont\\\""));
        EXPECT_EQ(book->DefinedName(QStringLiteral("TauxTVA")), QStringLiteral("19.6"));
        EXPECT_EQ(book->DefinedName(QStringLiteral("Epaisseur")), QStringLiteral("\"1.5 m\""));
        EXPECT_FALSE(book->HasName(QStringLiteral("B12")));
    }
    // The report is shown and its toolbar given back.
    EXPECT_TRUE(g->ReportSheetShown);
    EXPECT_TRUE(g->menuBar()->isEnabled());
    EXPECT_FALSE(g->BuildInProgress);

    // A plain close keeps the layout, and the next run builds from it.
    g->SetReportTypeFlags(0);
    g->Book[2]->SetNumberSRC(2, 90, 1, 20);
    g->ReportTopMargin = 20;
    g->close();
    ui::DoEvents();
    ASSERT_TRUE(fs::FileExists(ProgramFolder + GenericProfileName));
    ReportGen* next = Start(h);
    ASSERT_NE(next, nullptr) << testsupport::ScriptLog();
    ui::TestScript::Answer(ui::vbOK);
    FirstBuild();
    EXPECT_EQ(next->ReportTopMargin, 20);
    EXPECT_TRUE(next->WithMinutesDetail);
    EXPECT_EQ(next->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    EXPECT_EQ(next->Book[2]->TextSRC(4, 1, 1), QStringLiteral("OPTIONS ET VARIANTES"));
}

TEST_F(ReportBuildTest, AProfileThatCannotBeReadGivesTheDefaultTemplateSilently) {
    for (const QByteArray& bytes : {QByteArray("pas un classeur"), sheet::Workbook().ToBytes()}) {
        fs::WriteAllBytesAtomic(ProgramFolder + GenericProfileName, bytes);
        ReportHandOver h = HandOff();
        h.GlobalPVIsWrong = false;
        ReportGen* g = Start(h);
        ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
        FirstBuild();
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        EXPECT_EQ(g->Book[2]->NumSheets(), 4);
        EXPECT_EQ(g->Book[2]->TextSRC(4, 1, 1), QStringLiteral("OPTIONS ET VARIANTES"));
        EXPECT_EQ(g->Book[2]->TextSRC(2, 4, 1), QStringLiteral("&F"));
        EXPECT_EQ(g->ID_Type->currentText(), QStringLiteral("Bordereau sans minutes"));
        EXPECT_FALSE(g->BuildFailed);
        g->close();
        ui::DoEvents();
    }
}

TEST_F(ReportBuildTest, ParameterCellsReadWithTheirDefaultsAndClamps) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = false;
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr);
    FirstBuild();
    sheet::Workbook& t = *g->Book[2];
    struct Case {
        QString money;
        std::vector<std::pair<int, QString>> cells;
        std::array<int, 5> layout; // top, bottom, left, right, orientation
        QString single;
        QString multiple;
        QString cent;
    };
    const std::vector<Case> cases{
        {QStringLiteral("EUR"), {}, {13, 13, 10, 10, 1}, QStringLiteral("euro"), QStringLiteral("euros"), QStringLiteral("cent")},
        {QStringLiteral("frf"), {{90, QStringLiteral("0")}, {91, QStringLiteral("0")}, {92, QStringLiteral("0")}, {93, QStringLiteral("0")}},
         {0, 0, 0, 0, 1}, QStringLiteral("Franc"), QStringLiteral("Francs"), QStringLiteral("centime")},
        {QStringLiteral("Eur"), {{90, QStringLiteral("51")}, {91, QStringLiteral("-5")}, {92, QStringLiteral("51")}, {93, QStringLiteral("-5")}, {94, QStringLiteral("3")}},
         {13, 13, 10, 10, 1}, QStringLiteral("euro"), QStringLiteral("euros"), QStringLiteral("cent")},
        {QStringLiteral("USD"), {{83, QStringLiteral(" dollar ")}, {81, QStringLiteral("dollars")}, {84, QStringLiteral("cent")}, {94, QStringLiteral("2")}, {90, QStringLiteral("12,6")}},
         {13, 13, 10, 10, 2}, QStringLiteral("dollar"), QStringLiteral("dollars"), QStringLiteral("cent")},
    };
    for (const Case& c : cases) {
        for (int r = 80; r <= 103; ++r)
            t.ClearCells(2, sheet::Range::Cell(r, 1), sheet::ClearKind::Contents);
        for (const auto& [row, text] : c.cells)
            t.SetEntrySRC(2, row, 1, text);
        // Row 99 is no setting of the build.
        t.SetNumberSRC(2, 99, 1, 1);
        PassedMasterMoney = c.money;
        g->ReadParameterCells();
        EXPECT_EQ((std::array<int, 5>{g->ReportTopMargin, g->ReportBottomMargin, g->ReportLeftMargin,
                                      g->ReportRightMargin, g->ReportOrientation}),
                  c.layout)
            << c.money.toStdString();
        EXPECT_EQ(g->ReportedSingleCur, c.single);
        EXPECT_EQ(g->ReportedMultipleCur, c.multiple);
        EXPECT_EQ(g->ReportedSingleCent, c.cent);
        EXPECT_FALSE(g->MaskDetailOn);
        EXPECT_FALSE(g->BlackWhite);
        EXPECT_EQ(g->ReportedLanguageOfLetters, QStringLiteral("Français (standard)"));
    }
}

TEST_F(ReportBuildTest, TheMaskingRulesOfTheReportsWithBuildUpDetail) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = false;
    h.ForcedPriceHasToBeCompensated = true;
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr);
    FirstBuild();
    // A bordereau-oriented quotation whose selling prices show: no detail prices, no message.
    g->SetReportTypeFlags(0);
    g->MaskDetailOn = false;
    g->TheTimerPVAreShown = true;
    g->ApplyMaskingRules();
    EXPECT_TRUE(g->MaskDetailOn);
    EXPECT_TRUE(g->WithMinutesDetail);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // A market type there: the warning once, and the report goes back to the bill with detail.
    for (int run = 0; run < 2; ++run) {
        g->SetReportTypeFlags(2);
        g->MaskDetailOn = false;
        if (run == 0) {
            g->BordereauModeWarningArmed = true;
            ui::TestScript::Answer(ui::vbOK);
        }
        g->ApplyMaskingRules();
        EXPECT_EQ(g->ReportTypeIndex(), 0);
        EXPECT_TRUE(g->MaskDetailOn);
    }
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].title, QStringLiteral("Devis orienté 'Bordereau'"));
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Pour ce type d'édition, le mode de calcul de votre devis doit être 'Orienté minutes' à "
                             "moins de ne pas afficher le détail chiffré des postes !\r\rLes prix détaillés des postes "
                             "vont être masqués."));
    ui::TestScript::ClearLog();
    // Compensated forced prices in a minute-oriented quotation.
    PassedEnvirWord = 0x2000;
    g->SetReportTypeFlags(0);
    g->MaskDetailOn = false;
    ui::TestScript::Answer(ui::vbOK);
    g->ApplyMaskingRules();
    EXPECT_TRUE(g->MaskDetailOn);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].title, QStringLiteral("Prix forcés + Compensation automatique"));
    EXPECT_EQ(ui::TestScript::Messages()[0].text,
              QStringLiteral("Des prix forcés sont présents au bordereau et la compensation automatique de prix forcés "
                             "est active.\rLe prix ne peuvent être détaillés car ils ne reflèteraient pas les prix du "
                             "bordereau.\r\rVous pouvez désactiver la compensation automatique dans l'onglet 'Calculs' "
                             "du menu 'Option'\rsi vous tenez à communiquer le détail des prix, mais le prix global de "
                             "votre offre sera alors modifié.\r\rLes prix de détail des minutes vont être masqués mais "
                             "les libellés de minutes seront tout de même affichés."));
}

TEST_F(ReportBuildTest, TheAfterBuildCheckAsksForFreshSellingPricesWhenTheViewNeedsThem) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = true;
    h.EnvirWord = 0x2000;
    h.ForcedPriceHasToBeCompensated = false;
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr);
    FirstBuild();
    g->SetReportTypeFlags(0);
    g->Timer1_Timer();
    EXPECT_EQ(g->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    // No: the report stays as it is. (A rebuild after the first asks only through the view's
    // handlers, which start the check as the first build does.)
    ui::TestScript::Answer(ui::vbNo);
    g->Timer4Request = 0;
    g->Timer4->SetEnabled(true);
    clock_.Advance(250);
    EXPECT_TRUE(testsupport::MessageShown(kRecalcQuestion));
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(g->Timer4IsOver);
    EXPECT_FALSE(fs::FileExists(ProgramFolder + RecalcMarkerName));
    EXPECT_TRUE(g->isVisible());
    // The cost view with a profile that needs no selling prices: no question.
    ui::TestScript::ClearLog();
    g->Book[2]->SetNumberSRC(2, 25, 1, 1);
    g->ID_PVPR->setCurrentIndex(1);
    g->PriceViewFree = false;
    g->Timer4_Timer();
    g->ShowOnlyTheMinutes = true;
    g->ID_PVPR->setCurrentIndex(0);
    g->Timer4_Timer();
    g->ShowOnlyTheMinutes = false;
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // Yes ends the generator with its request.
    g->ID_PVPR->setCurrentIndex(0);
    ui::TestScript::Answer(ui::vbYes);
    g->Timer4_Timer();
    EXPECT_TRUE(testsupport::MessageShown(kRecalcQuestion));
    EXPECT_EQ(fs::ReadAllBytes(ProgramFolder + RecalcMarkerName), QByteArray("Should recalc selling prices\r\n"));
}

TEST_F(ReportBuildTest, AMarketReportGoesForFreshPricesAtOnceButOnlyOncePerHandOff) {
    for (const QString& restarts : {QStringLiteral("0"), QStringLiteral("1")}) {
        ui::TestScript::ClearLog();
        try {
            fs::Kill(ProgramFolder + RecalcMarkerName);
        } catch (const basic::Error&) {
        }
        ReportHandOver h = HandOff();
        h.GlobalPVIsWrong = true;
        h.EnvirWord = 0x2000;
        h.ForcedPriceHasToBeCompensated = false;
        ReportGen* g = Start(h, {ProgramFolder, restarts});
        ASSERT_NE(g, nullptr);
        FirstBuild();
        g->SetReportTypeFlags(2);
        g->Timer1_Timer();
        EXPECT_TRUE(g->MarketBordereau);
        if (restarts == QLatin1String("1")) {
            ui::TestScript::Answer(ui::vbNo);
            g->Timer4_Timer();
            EXPECT_TRUE(testsupport::MessageShown(kRecalcQuestion)) << testsupport::ScriptLog();
            EXPECT_FALSE(fs::FileExists(ProgramFolder + RecalcMarkerName));
            g->close();
        } else {
            g->Timer4_Timer();
            EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
            EXPECT_TRUE(fs::FileExists(ProgramFolder + RecalcMarkerName));
        }
        ui::DoEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
