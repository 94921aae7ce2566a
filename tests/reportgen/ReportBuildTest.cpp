// The report window on a real quotation: the quotation window hands its bill over with the real
// writer, the real generator starts on it, and its first build lays the bill report, with the
// build-up lines under each priced bill line for "Bordereau avec minutes".
#include "tests/reportgen/ReportDetailFixture.h"

namespace {

using namespace reportbuildtest;


// Runs the report window on a quotation handed over to it and checks the report in Book[1] against
// the template in Book[2], whose sheet 2 holds the settings. A test starts the window with Start
// or Built, changes flags, settings or stored lines, then calls Timer1_Timer to build again;
// Timer4_Timer follows a build with the check for stale selling prices. Some tests call one step
// of the build directly instead. Answers are queued before the call that shows a message, and the
// log is cleared where messages are counted afresh. Build-up lines are read from the quotation's
// Minute table.
TEST_F(ReportBuildTest, AFirstRunWithoutProfileLaysTheDefaultTemplateAndAClosedWindowKeepsIt) {
    ReportHandOver h = HandOff();
    // With selling prices marked as right, the after-build check has no question to ask, so the
    // one message counted below is the one on the variable names.
    h.GlobalPVIsWrong = false;
    h.QuotationDisplayPath = QStringLiteral("C:\\Affaires\\Dupont\\Rapport.dvz");
    // The quotation writes its decimals with a comma. A value that is a number becomes one, 19,6
    // giving 19.6, while 1,5 m becomes the quoted text "1.5 m"; both have their comma turned into
    // a point.
    h.DecimalSeparator = QStringLiteral(",");
    h.EnvironmentVariableNames[0] = QStringLiteral("TauxTVA");
    h.EnvironmentVariableValues[0] = QStringLiteral("19,6");
    h.EnvironmentVariableNames[1] = QStringLiteral("Epaisseur");
    h.EnvironmentVariableValues[1] = QStringLiteral("1,5 m");
    // B12 would read as a cell address and the name after it contains a space. Neither can be a
    // defined name in a workbook, so both are left out and told in a single message.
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
    // Keys stay blocked from the start until the first build has finished, so that nothing can be
    // done to a report that is not laid yet.
    EXPECT_TRUE(g->KeysBlocked);
    EXPECT_FALSE(g->ReportDisplayedOnce);

    // The message on the refused names comes up during the first build, so its answer has to be
    // waiting beforehand.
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
    // The widths come from sheet 2 of the bill, column for column. They hold for hidden columns
    // too, which is why the loop runs over all nine.
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(report.Layout().ColWidthTwips(c, 1), bill.Layout().ColWidthTwips(c, 2)) << c;
    // Without detail, columns 1 to 4 and 8 to 9 remain visible: the cost columns 5 to 7 and the
    // free columns from 10 on are hidden.
    for (int c = 1; c <= 50; ++c)
        EXPECT_EQ(report.Layout().ColHidden(c, 1), (c >= 5 && c <= 7) || c >= 10) << c;
    EXPECT_EQ(templ.TextSRC(2, 4, 1), QStringLiteral("&F"));
    EXPECT_EQ(templ.TextSRC(2, 5, 1), QStringLiteral("Zexora V6         Date &D       Page &P"));
    EXPECT_EQ(templ.TextSRC(2, 7, 1), QStringLiteral("&C&\"Arial\"&08&F"));
    EXPECT_EQ(templ.TextSRC(2, 8, 1), QStringLiteral("&C&\"Arial\"&08Zexora V6         Date &D       Page &P"));
    EXPECT_EQ(templ.TextSRC(4, 1, 1), QStringLiteral("OPTIONS ET VARIANTES"));
    const sheet::Font title = templ.Formats().FontSRC(4, 1, 1);
    EXPECT_EQ(title.name, QStringLiteral("Arial"));
    // Font sizes are kept in twentieths of a point, so 24 points are 480.
    EXPECT_EQ(title.size20, 24 * 20);
    EXPECT_TRUE(title.bold);
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(templ.Formats().FormatSRC(4, 1, c).alignment.horizontal, 7) << c;
    // The names of the report and of the template.
    for (const sheet::Workbook* book : {&report, &templ}) {
        // A text value carries its own quotation marks inside the definition, since a name is
        // defined by a formula; a number such as TauxTVA stands without them. The path is split
        // after its last backslash into folder and file name.
        EXPECT_EQ(book->DefinedNames().DefinedName(QStringLiteral("ENV_NomDeFichier")),
                  QStringLiteral("\"Rapport.dvz\""));
        EXPECT_EQ(book->DefinedNames().DefinedName(QStringLiteral("ENV_CheminDeFichier")),
                  QStringLiteral("\"C:\\Affaires\\Dupont\\\""));
        EXPECT_EQ(book->DefinedNames().DefinedName(QStringLiteral("TauxTVA")), QStringLiteral("19.6"));
        EXPECT_EQ(book->DefinedNames().DefinedName(QStringLiteral("Epaisseur")), QStringLiteral("\"1.5 m\""));
        EXPECT_FALSE(book->DefinedNames().HasName(QStringLiteral("B12")));
    }
    // The report is shown and its toolbar given back.
    EXPECT_TRUE(g->ReportSheetShown);
    EXPECT_TRUE(g->SSActiveToolBars1->Tools(QStringLiteral("ID_Fermer")).Enabled());
    EXPECT_FALSE(g->BuildInProgress);

    // A plain close keeps the layout, and the next run builds from it.
    g->Build().SetReportTypeFlags(0);
    // The margin is changed both in the template cell and in the window's field, so the two agree
    // when the closing window stores its layout.
    g->Book[2]->SetNumberSRC(2, 90, 1, 20);
    g->ReportTopMargin = 20;
    g->close();
    // Lets the pending events of the close run before the profile file is looked for and the next
    // window is started.
    ui::DoEvents();
    ASSERT_TRUE(fs::FileExists(ProgramFolder + GenericProfileName));
    ReportGen* next = Start(h);
    ASSERT_NE(next, nullptr) << testsupport::ScriptLog();
    // The same hand-over brings the same refused names, so the second run shows the message again
    // and needs its own answer.
    ui::TestScript::Answer(ui::vbOK);
    FirstBuild();
    EXPECT_EQ(next->ReportTopMargin, 20);
    EXPECT_TRUE(next->WithMinutesDetail);
    EXPECT_EQ(next->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    EXPECT_EQ(next->Book[2]->TextSRC(4, 1, 1), QStringLiteral("OPTIONS ET VARIANTES"));
}

// Tries two kinds of unusable profile: bytes that are no workbook, and a readable workbook without
// the template's content. Both have to end in the default template of four sheets, with no message
// and without counting as a failed build.
TEST_F(ReportBuildTest, AProfileThatCannotBeReadGivesTheDefaultTemplateSilently) {
    for (const QByteArray& bytes : {QByteArray("pas un classeur"), sheet::Workbook().ToBytes()}) {
        // Written anew in each turn, because closing the window at the end of a turn may store a
        // good profile in the same place.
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

// Reads the settings straight from the template with ReadParameterCells, without a build, for one
// currency and one set of cells at a time. An empty cell gives the default, and a value out of
// range gives the default as well rather than the nearest limit.
TEST_F(ReportBuildTest, ParameterCellsReadWithTheirDefaultsAndClamps) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = false;
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr);
    FirstBuild();
    sheet::Workbook& t = *g->Book[2];
    // One set of inputs with what must come out of it: the row and text of the cells in column 1,
    // then the margins, the orientation and the currency words.
    struct Case {
        QString money;
        std::vector<std::pair<int, QString>> cells;
        std::array<int, 5> layout; // top, bottom, left, right, orientation
        QString single;
        QString multiple;
        QString cent;
    };
    // The first case leaves the cells empty and gets 13, 13, 10, 10 and orientation 1. The second
    // shows that a written 0 is a real margin, not an empty cell. The third has 51 and -5 for
    // margins and 3 for the orientation, which fall back to the defaults. The last takes its
    // currency words from rows 83, 81 and 84, trimmed of blanks. The codes frf and Eur show that
    // case does not matter.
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
        // Clears the rows of the settings before each case, or the margins of one case would still
        // be there for the next.
        for (int r = 80; r <= 103; ++r)
            t.Ranges().ClearCells(2, sheet::Range::Cell(r, 1), sheet::ClearKind::Contents);
        for (const auto& [row, text] : c.cells)
            t.SetEntrySRC(2, row, 1, text);
        // Row 99 is no setting of the build.
        t.SetNumberSRC(2, 99, 1, 1);
        // The hand-over's currency decides the default words, so it is set before the cells are
        // read.
        PassedMasterMoney = c.money;
        g->Build().ReadParameterCells();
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

// Calls ApplyMaskingRules alone, with its flags set by hand, to separate three situations: masking
// without a word, masking with a warning and a change of report type, and masking because of
// compensated forced prices.
TEST_F(ReportBuildTest, TheMaskingRulesOfTheReportsWithBuildUpDetail) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = false;
    h.ForcedPriceHasToBeCompensated = true;
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr);
    FirstBuild();
    // A bordereau-oriented quotation whose selling prices show: no detail prices, no message.
    g->Build().SetReportTypeFlags(0);
    g->MaskDetailOn = false;
    // Showing selling prices is part of what makes this rule apply: the detail would otherwise
    // print prices that the quotation's way of calculating does not support.
    g->TheTimerPVAreShown = true;
    g->Build().ApplyMaskingRules();
    EXPECT_TRUE(g->MaskDetailOn);
    EXPECT_TRUE(g->WithMinutesDetail);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // A market type there: the warning once, and the report goes back to the bill with detail.
    for (int run = 0; run < 2; ++run) {
        g->Build().SetReportTypeFlags(2);
        // Put back to false in both runs, so that the true found afterwards is the work of this
        // call and not left from the one before.
        g->MaskDetailOn = false;
        if (run == 0) {
            // Armed in the first run only. The second run has no answer queued and must stay
            // silent, yet it still has to mask the detail and turn type 2 back into type 0.
            g->BordereauModeWarningArmed = true;
            ui::TestScript::Answer(ui::vbOK);
        }
        g->Build().ApplyMaskingRules();
        EXPECT_EQ(g->Build().ReportTypeIndex(), 0);
        EXPECT_TRUE(g->MaskDetailOn);
    }
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].title, QStringLiteral("Devis orienté 'Bordereau'"));
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Pour ce type d'édition, le mode de calcul de votre devis doit être 'Orienté minutes' à "
                             "moins de ne pas afficher le détail chiffré des postes !\r\rLes prix détaillés des postes "
                             "vont être masqués."));
    // The log still holds the warning checked above; without clearing it, the count of one below
    // would be wrong.
    ui::TestScript::ClearLog();
    // Compensated forced prices in a minute-oriented quotation.
    PassedEnvirWord = 0x2000;
    g->Build().SetReportTypeFlags(0);
    g->MaskDetailOn = false;
    ui::TestScript::Answer(ui::vbOK);
    g->Build().ApplyMaskingRules();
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

// Selling prices are handed over as wrong, then the after-build check is run under several views.
// The question belongs to views that show selling prices, and its answer decides between staying
// in the window and leaving a request on disk.
TEST_F(ReportBuildTest, TheAfterBuildCheckAsksForFreshSellingPricesWhenTheViewNeedsThem) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = true;
    h.EnvirWord = 0x2000;
    h.ForcedPriceHasToBeCompensated = false;
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr);
    FirstBuild();
    g->Build().SetReportTypeFlags(0);
    g->Timer1_Timer();
    EXPECT_EQ(g->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    // No: the report stays as it is. (A rebuild after the first asks only through the view's
    // handlers, which start the check as the first build does.)
    ui::TestScript::Answer(ui::vbNo);
    // The check is started through its timer here, as the program does it. The test clock then
    // moves 250 milliseconds on to make it fire; the later checks call the handler directly.
    g->Timer4Request = 0;
    g->Timer4->SetEnabled(true);
    clock_.Advance(250);
    EXPECT_TRUE(testsupport::MessageShown(kRecalcQuestion));
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(g->Timer4IsOver);
    // The marker file is the request for a recalculation, so after a No it must not exist.
    EXPECT_FALSE(fs::FileExists(ProgramFolder + RecalcMarkerName));
    EXPECT_TRUE(g->isVisible());
    // The cost view with a profile that needs no selling prices: no question.
    ui::TestScript::ClearLog();
    // This setting and the cost view chosen next together make a report without selling prices,
    // for which their being stale is of no interest.
    g->Book[2]->SetNumberSRC(2, 25, 1, 1);
    g->ID_PVPR->setCurrentIndex(1);
    g->PriceViewFree = false;
    g->Timer4_Timer();
    // The second reason for not asking: with the minutes alone on show, even the selling price
    // view raises no question. The flag is taken back afterwards, so that it does not silence the
    // question expected at the end.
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
    // The file's content is compared byte for byte, line end included, because it is what the
    // request consists of.
    EXPECT_EQ(fs::ReadAllBytes(ProgramFolder + RecalcMarkerName), QByteArray("Should recalc selling prices\r\n"));
}

// The second start argument tells the two turns apart. With 0 the market report writes its request
// without asking; with 1 it asks first, so that prices which are still wrong after a restart do
// not send the user round in a circle.
TEST_F(ReportBuildTest, AMarketReportGoesForFreshPricesAtOnceButOnlyOncePerHandOff) {
    for (const QString& restarts : {QStringLiteral("0"), QStringLiteral("1")}) {
        ui::TestScript::ClearLog();
        // Removes the marker of an earlier turn or test, so that finding one below proves that
        // this turn wrote it. A missing file is no failure here.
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
        g->Build().SetReportTypeFlags(2);
        g->Timer1_Timer();
        EXPECT_TRUE(g->MarketBordereau);
        if (restarts == QLatin1String("1")) {
            // A No in the turn that asks leaves the window open, with no marker written, so the
            // test closes it itself.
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
        // Qt holds back the deletions asked for with deleteLater until control returns to the
        // event loop. They are sent by hand, so that the old window is gone before the next turn
        // starts another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

namespace {

using namespace reportbuildtest;


// Compares the first sixteen rows of the freshly built report with the bill, in the visible
// columns 1 to 4 and two working columns. Column 110 holds the task index that later leads to the
// build-up lines, and column 111 the order number of the row.
TEST_F(ReportDetailTest, TheBillReportHoldsTheBillsValuesAndItsWorkingColumns) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const sheet::Workbook& r = *g->Book[1];
    // Rows 1 and 2 of the bill were the builders' working rows: report row n is bill row n + 2.
    const std::vector<QStringList> expected{
        {QStringLiteral("0"), QStringLiteral(" "), QString(), QString(), QStringLiteral("WAS"), QStringLiteral("10000")},
        {QString(), QString(), QString(), QString(), QString(), QString()},
        {QStringLiteral("Gros oeuvre"), QStringLiteral(" "), QString(), QString(), QStringLiteral("WAS"), QStringLiteral("20000")},
        {QString(), QString(), QString(), QString(), QString(), QString()},
        {QStringLiteral("Dalle"), QStringLiteral(" "), QStringLiteral("m2"), QStringLiteral("4"), kByTotal, QStringLiteral("30000")},
        {QString(), QString(), QString(), QString(), QString(), QString()},
        {QStringLiteral("Chape"), QStringLiteral(" "), QStringLiteral("m2"), QStringLiteral("4"), kForced, QStringLiteral("40000")},
        {QString(), QString(), QString(), QString(), QString(), QString()},
        {QString(), QStringLiteral("Sous total poste : Gros oeuvre"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("WAS"), QStringLiteral("50000")},
        {QString(), QString(), QString(), QString(), QString(), QString()},
        {QString(10, QLatin1Char(' ')), QStringLiteral("MONTANT TOTAL (EUR)"), QString(), QString(), QStringLiteral("WAS"), QStringLiteral("60000")},
        {QStringLiteral("OPTIONS & VARIANTES"), QString(), QString(), QString(), QString(), QString()},
        {QString(10, QLatin1Char(' ')), QString(), QString(), QString(), QString(), QString()},
        {QStringLiteral("START FREE AREA HERE"), QString(), QString(), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString(), QString(), QString()},
        {QStringLiteral("Enduit"), QStringLiteral(" "), QStringLiteral("m2"), QStringLiteral("4"), kOption, QStringLiteral("70000")},
    };
    // Order numbers go up by 10000 from one filled bill row to the next. The gap leaves room for
    // the detail: the lines put under the row numbered 30000 become 30001, 30002 and so on without
    // renumbering the rest.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(RowTexts(r, int(i) + 1, {1, 2, 3, 4, 110, 111}), expected[i]) << "row " << i + 1;
    // Row 14 carries the text that marks the start of the free area. The build finds its way by
    // it, but the reader of the report must not see it.
    EXPECT_TRUE(r.Layout().RowHidden(14, 1));
    // Values only from the bill's rows on, nothing of the bill left in columns 10 to 50.
    for (int row = 1; row <= r.LastDataRow(1); ++row) {
        // Formulas of the bill would point at the wrong cells once rows are inserted for the
        // detail, so the report has to hold plain values.
        for (int c = 1; c <= 12; ++c)
            EXPECT_FALSE(r.HasFormulaSRC(1, row, c)) << row << "," << c;
        for (int c = 10; c <= 50; ++c)
            EXPECT_TRUE(r.TextSRC(1, row, c).isEmpty()) << row << "," << c;
    }
    // Column 112 leads from a report row to the row of its task in the tree. A later test spoils
    // it on purpose.
    EXPECT_EQ(r.TextSRC(1, 5, 112), QStringLiteral("5"));
    // The options section has its own frame.
    EXPECT_EQ(r.Formats().BorderSRC(1, 16, 1, sheet::kLeft).style, 2);
    EXPECT_EQ(r.Formats().BorderSRC(1, 16, 9, sheet::kRight).style, 2);
    EXPECT_FALSE(g->SingleTaskQuotation);
    EXPECT_EQ(g->LastColumn, 9);

    // No free area when the free lines do not pass the total lines.
    g->close();
    ui::DoEvents();
    // A smaller bill whose free lines end no lower than its total lines. RowOf gives 0 for a text
    // that is not found, so 0 here means that no marker row was laid.
    ReportGen* small = Built(2, 2);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(RowOf(*small->Book[1], QStringLiteral("START FREE AREA HERE")), 0);
}

// Builds a small quotation for each case and reads SingleTaskQuotation after the bill report is
// laid. A root with one task of quantity 1 counts as single; a quantity of 2 or a second task is
// enough to make it false.
TEST_F(ReportDetailTest, SingleTaskQuotationsAreARootAndOneTaskOfQuantityOne) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    int n = 0;
    struct Case {
        double quantity;
        bool third;
        bool single;
    };
    for (const Case& c : {Case{1, false, true}, Case{2, false, false}, Case{1, true, false}}) {
        testsupport::QuotationContent content;
        QuotationTask root;
        root.index = TaskIndex({1});
        root.quantity = 1.0;
        content.tasks.push_back(root);
        QuotationTask only;
        only.index = TaskIndex({1, 1});
        only.position = 1;
        only.quantity = c.quantity;
        content.tasks.push_back(only);
        if (c.third) {
            QuotationTask more;
            more.index = TaskIndex({1, 2});
            more.position = 2;
            more.quantity = 1.0;
            content.tasks.push_back(more);
        }
        // A new file name for each case, so that no case builds its quotation over the file of the
        // one before.
        const QString other = Folder + QStringLiteral("Seul%1.DEV").arg(++n);
        testsupport::BuildQuotation(other, content);
        db::DatabasePtr d = TheWorkspace->OpenDatabase(other, false, true);
        // Puts the new quotation's table in place of the one the window was started with. The
        // index has to be set before the build, which looks its rows up through it.
        g->WPRRecordset = d->OpenRecordset(QStringLiteral("WordProc"), db::dbOpenTable);
        g->WPRRecordset->SetIndex(QStringLiteral("MasterIndex"));
        g->Build().BuildBordereauReport(false);
        EXPECT_EQ(g->SingleTaskQuotation, c.single) << c.quantity << c.third;
        // The recordset belongs to the database closed on the next line, so the window has to let
        // go of it first.
        g->WPRRecordset.reset();
        d->Close();
    }
}

// Follows one task, Dalle, from its single bill row to the full block of its detail, then checks
// the tasks that are treated differently: the one with a forced price and the option.
TEST_F(ReportDetailTest, BuildUpLinesComeUnderEachPricedBillLine) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    g->Build().SetReportTypeFlags(0);
    g->Timer1_Timer();
    EXPECT_FALSE(g->MaskDetailOn);
    EXPECT_EQ(g->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    EXPECT_EQ(g->LastLineMade, 10000000);
    // Page headers are rows of the report too. They are taken out so that the rows below can be
    // counted from the bill row.
    g->Pages().RemovePageHeadersFrom(0);
    const sheet::Workbook& r = *g->Book[1];
    const int R = RowOf(r, QStringLiteral("Dalle"));
    ASSERT_EQ(R, 5);
    const QString none = QStringLiteral("0.0000");
    // The block runs over nine rows: the bill row, two empty ones, four lines, an empty one and
    // the sub-total, which takes over the unit and quantity. Column 7 is the share of the selling
    // price above cost. For Béton, 2 at 10 cost 20 and sell for 24, so (24 - 20) / 24 = 0.1667;
    // for Ferraillage, (51 - 35) / 51 = 0.3137. A line without a selling price shows 0, not a
    // division by zero.
    const std::vector<QStringList> block{
        {QStringLiteral("Dalle"), QStringLiteral(" "), QString(), QString(), none, none, none, none, none},
        {QString(), QString(), QString(), QString(), none, none, none, none, none},
        {QString(), QString(), QString(), QString(), none, none, none, none, none},
        {QString(), QStringLiteral("Béton"), QStringLiteral("u"), QStringLiteral("2"), QStringLiteral("10.0000"),
         QStringLiteral("20.0000"), QStringLiteral("0.1667"), QStringLiteral("12.0000"), QStringLiteral("24.0000")},
        {QString(), QStringLiteral("Ferraillage"), QStringLiteral("Ens."), QStringLiteral("1"), QStringLiteral("35.0000"),
         none, QStringLiteral("0.3137"), QStringLiteral("51.0000"), QStringLiteral("51.0000")},
        {QString(), QStringLiteral("Main d'oeuvre"), QStringLiteral("u"), QStringLiteral("2"), QStringLiteral("20.0000"),
         QStringLiteral("40.0000"), none, none, none},
        {QString(), QStringLiteral("Coffrage"), QStringLiteral("u"), QStringLiteral("0"), QStringLiteral("9.0000"), none,
         none, none, none},
        {QString(), QString(), QString(), QString(), none, none, none, none, none},
        {QString(), QStringLiteral("Sous total : Dalle (l'ensemble)"), QStringLiteral("m2"), QStringLiteral("4"), none,
         none, none, none, none},
    };
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(Figures(r, R + int(i)), block[i]) << "row " << R + int(i);
    // Order numbers follow the bill row's; the task's depth moved to its sub-total row.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(r.NumberSRC(1, R + 2 + k, 111), 30000 + k) << k;
    // The sub-total is numbered after the four lines, 30000 + 5. Column 254 holds the depth in the
    // tree: it is 3 on this row and 0 on the bill row, so the task is not counted at both places.
    EXPECT_EQ(r.NumberSRC(1, R + 8, 111), 30005);
    EXPECT_EQ(r.NumberSRC(1, R + 8, 254), 3);
    EXPECT_EQ(r.NumberSRC(1, R, 254), 0);
    // The task index is emptied once the row has been dealt with, on the forced-price row below
    // too, although that one received no lines.
    EXPECT_TRUE(r.TextSRC(1, R, 110).isEmpty());
    for (int c = 3; c <= 50; ++c)
        EXPECT_EQ(r.Formats().PatternSRC(1, R, c).pattern, 1) << c;
    EXPECT_TRUE(r.Formats().FontSRC(1, R + 5, 2).bold);
    EXPECT_FALSE(r.Formats().FontSRC(1, R + 3, 2).bold);
    // The forced-price task keeps its bill row alone; the option waits for its recalculation.
    const int chape = RowOf(r, QStringLiteral("Chape"));
    // An empty row directly under the bill row shows that no lines were laid for the forced price.
    // They would add up to something other than the price printed above them.
    EXPECT_EQ(r.TextSRC(1, chape + 1, 2), QString());
    EXPECT_TRUE(r.TextSRC(1, chape, 110).isEmpty());
    EXPECT_EQ(r.TextSRC(1, chape + 2, 2), QStringLiteral("Total chapitre : Gros oeuvre"));
    const int enduit = RowOf(r, QStringLiteral("Enduit plâtre"));
    ASSERT_GT(enduit, 0);
    // The label, unit and quantity of the option's line are shown, but its five price columns read
    // NA until the option has been calculated again.
    EXPECT_EQ(Figures(r, enduit),
              (QStringList{QString(), QStringLiteral("Enduit plâtre"), QStringLiteral("u"), QStringLiteral("4"),
                           QStringLiteral("NA"), QStringLiteral("NA"), QStringLiteral("NA"), QStringLiteral("NA"),
                           QStringLiteral("NA")}));
    EXPECT_EQ(r.TextSRC(1, enduit + 2, 2), QStringLiteral("Sous total poste : Enduit"));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

// Builds twice on the same quotation, first with stale selling prices, then with the detail
// masked. The reference to the report stays good across both builds, but row numbers do not, so
// the rows are looked up again by their text.
TEST_F(ReportDetailTest, PricesToRecalculateAndTheMaskedDetail) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    g->Build().SetReportTypeFlags(0);
    PassedGlobalPVIsWrong = true;
    g->Timer1_Timer();
    const sheet::Workbook& r = *g->Book[1];
    const int beton = RowOf(r, QStringLiteral("Béton"));
    ASSERT_GT(beton, 0);
    // Costs do not depend on the stale prices and stay at 10 and 20. The three columns derived
    // from the selling price show NA instead of a figure that may be wrong.
    EXPECT_EQ(Figures(r, beton),
              (QStringList{QString(), QStringLiteral("Béton"), QStringLiteral("u"), QStringLiteral("2"),
                           QStringLiteral("10.0000"), QStringLiteral("20.0000"), QStringLiteral("NA"),
                           QStringLiteral("NA"), QStringLiteral("NA")}));
    // A masked detail shows no unit prices, and expands the forced-price task too.
    PassedGlobalPVIsWrong = false;
    // Row 98 is the masking switch of the template. It is set in the cell and not in MaskDetailOn,
    // because the build reads the settings again and would overwrite the field.
    g->Book[2]->SetNumberSRC(2, 98, 1, 1);
    g->Timer1_Timer();
    EXPECT_TRUE(g->MaskDetailOn);
    EXPECT_EQ(r.NumberSRC(1, RowOf(r, QStringLiteral("Béton")), 8), 0);
    const int mortier = RowOf(r, QStringLiteral("Mortier"));
    // Mortier is a line of Chape, the task with the forced price. Since masked lines carry no
    // prices, they cannot contradict the forced one and may be shown.
    ASSERT_GT(mortier, 0);
    EXPECT_EQ(r.TextSRC(1, mortier + 2, 2), QStringLiteral("Sous total poste : Chape"));
}

// The room is checked before the first row is inserted, so the detail is either laid whole or not
// at all. The report keeps its last row, its bill rows and the task index of the task that was not
// expanded.
TEST_F(ReportDetailTest, AReportThatWouldPassTheSheetsRowsStopsItsDetailCleanly) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    sheet::Workbook& r = *g->Book[1];
    g->Build().SetReportTypeFlags(0);
    // A sheet ends at row 65536. With text in row 65534, inserting the rows of one task would push
    // it over the end, which is quicker to arrange than a quotation of that length.
    r.SetTextSRC(1, 65534, 2, QStringLiteral("fin"));
    const int last = r.LastDataRow(1);
    ui::TestScript::Answer(ui::vbOK);
    // The range of one row limits the call to Dalle, whose lines are known to need more than the
    // two rows left.
    g->Build().ExpandMinuteDetails(5, 5);
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Votre devis comporte trop de lignes pour le générateur d'états (Plus de 65536 lignes). Vous ne "
                       "pouvez éditer les minutes dans cet état.\n\nutilisez un état de type Crystal Reports si vous "
                       "souhaitez éditer les minutes.")));
    // Blocks the page breaks that would otherwise go on laying detail on a report already known to
    // be too long.
    EXPECT_TRUE(g->PaginationBlocked);
    EXPECT_EQ(r.LastDataRow(1), last);
    EXPECT_EQ(r.TextSRC(1, 6, 2), QString());
    EXPECT_EQ(r.TextSRC(1, 5, 110), kByTotal);
    // The window is still usable.
    EXPECT_TRUE(g->SSActiveToolBars1->Tools(QStringLiteral("ID_Fermer")).Enabled());
}

// The detail that cannot fit the sheet is told once: the pagination walking on below it does not
// tell the same overflow again.
TEST_F(ReportDetailTest, ThePaginationDoesNotTellAgainAnOverflowTheDetailHasTold) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    sheet::Workbook& r = *g->Book[1];
    g->Build().SetReportTypeFlags(0);
    r.SetTextSRC(1, 65534, 2, QStringLiteral("fin"));
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    // Here the page breaks are what calls for the detail, over the whole sheet. One answer is
    // queued, and the single message counted below shows that the walk goes on to the end without
    // meeting the same error aloud a second time.
    g->Pages().PositionPageBreaks(true, 0, false, false, sheet::kMaxRows);
    EXPECT_TRUE(g->PaginationBlocked);
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Votre devis comporte trop de lignes pour le générateur d'états (Plus de 65536 lignes). Vous ne "
                       "pouvez éditer les minutes dans cet état.\n\nutilisez un état de type Crystal Reports si vous "
                       "souhaitez éditer les minutes.")));
    EXPECT_EQ(g->LastLineMade, 10000000);
}

TEST_F(ReportDetailTest, ABillRowPointingAboveTheTreeIsToldOnceAndTheOnlyTaskKeepsNoSubTotal) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    sheet::Workbook& r = *g->Book[1];
    g->Build().SetReportTypeFlags(0);
    // Points two bill rows at rows 1 and 2, which lie above the tasks in the tree. Two wrong rows
    // and one message in the log show that the error is told once per call.
    r.SetNumberSRC(1, 5, 112, 1);
    r.SetNumberSRC(1, 7, 112, 2);
    // Set by hand, since this quotation has several tasks. For an only task the sub-total would
    // repeat the total of the bill, so its row is left out.
    g->SingleTaskQuotation = true;
    ui::TestScript::Answer(ui::vbOK);
    g->Build().ExpandMinuteDetails(5, 7);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].title, QStringLiteral("PROBLEME D'INDEXATION"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Erreur rencontrée à la lecture des positions dans l'arborescence.\r\rRéindexez le devis."));
    // The lines begin three rows below the bill row in row 5, so the four of them fill rows 8 to
    // 11. Chape follows directly in row 12, where the empty row before the sub-total would have
    // been.
    EXPECT_EQ(r.TextSRC(1, 11, 2), QStringLiteral("Coffrage"));
    // The sub-total row of the only task is gone, and the empty row above it.
    EXPECT_EQ(r.TextSRC(1, 12, 1), QStringLiteral("Chape"));
    EXPECT_EQ(RowOf(r, QStringLiteral("Sous total : Dalle (l'ensemble)")), 0);
}

// Checks the six head rows of the template: columns 1 to 9 are reserved and locked, 10 to 50 are
// free for the user. It then runs the column setup on a template that holds English words.
TEST_F(ReportDetailTest, TheTemplateHeadAndItsLanguage) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    sheet::Workbook& t = *g->Book[2];
    EXPECT_EQ(RowTexts(t, 1, {1, 9, 10, 50}), (QStringList{QStringLiteral("Colonne"), QStringLiteral("Colonne"), QString(), QString()}));
    EXPECT_EQ(RowTexts(t, 2, {1, 9, 10, 50}), (QStringList{QStringLiteral("Reservée"), QStringLiteral("Reservée"), QStringLiteral("Libre"), QStringLiteral("Libre")}));
    EXPECT_EQ(RowTexts(t, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
              (QStringList{QStringLiteral("N° poste"), QStringLiteral("Libellé"), QStringLiteral("Unité"),
                           QStringLiteral("Quantité"), QStringLiteral("Déboursé unitaire"), QStringLiteral("Déboursé total"),
                           QStringLiteral("Incidence"), QStringLiteral("Prix de vente unitaire"), QStringLiteral("Prix de vente total")}));
    EXPECT_EQ(RowTexts(t, 4, {10, 50}), (QStringList{QStringLiteral("cf COL. H"), QStringLiteral("cf COL. H")}));
    EXPECT_EQ(RowTexts(t, 5, {10, 50}), (QStringList{QStringLiteral("Totaux NON"), QStringLiteral("Totaux NON")}));
    // The heights of the six head rows, with the third one three times as high because it carries
    // the column titles.
    EXPECT_EQ((std::vector<int>{t.Layout().RowHeight(1, 1), t.Layout().RowHeight(2, 1),
                                t.Layout().RowHeight(3, 1), t.Layout().RowHeight(4, 1),
                                t.Layout().RowHeight(5, 1), t.Layout().RowHeight(6, 1)}),
              (std::vector<int>{500, 500, 1500, 500, 500, 400}));
    EXPECT_EQ(t.Formats().Resolve(t.Formats().PatternSRC(1, 1, 1).foreground), 12640511);
    EXPECT_EQ(t.Formats().Resolve(t.Formats().PatternSRC(1, 6, 20).foreground), 12632256);
    EXPECT_EQ(t.Formats().Resolve(t.Formats().PatternSRC(1, 3, 20).foreground), 0xFFFFFF);
    // Locking keeps the user from changing the titles of the reserved columns, while the free
    // columns have to stay open for their own.
    EXPECT_TRUE(t.Formats().LockedSRC(1, 3, 5));
    EXPECT_FALSE(t.Formats().LockedSRC(1, 3, 20));
    // The first-page header follows the head.
    EXPECT_EQ(t.TextSRC(1, 7, 1), w_->BillWorkbook().TextSRC(2, 1, 1));
    EXPECT_EQ(g->FirstHeaderRows, t.MaxRow(1) - 6);

    // A template of the English report comes back in French; one without a language stays.
    for (const QString& language : {QStringLiteral("English"), QString()}) {
        // The language cell decides whether the words are translated. The rows set after it are
        // the same in both turns, so any difference in the outcome comes from this cell.
        t.SetTextSRC(2, 5, 10, language);
        t.SetTextSRC(1, 2, 10, QStringLiteral("MT-CO"));
        t.SetTextSRC(1, 3, 10, QStringLiteral("ID:01"));
        t.SetTextSRC(1, 4, 10, QStringLiteral("as COL. H"));
        t.SetTextSRC(1, 5, 10, QStringLiteral("Totals YES"));
        // A formula typed as text in the third row makes column 11 a formula column, which is why
        // its kind is expected to read FORMULE afterwards, while column 12 without content reads
        // Libre.
        t.SetTextSRC(1, 3, 11, QStringLiteral("=J1*2"));
        g->Build().SetupTemplateColumns();
        if (language.isEmpty()) {
            EXPECT_EQ(RowTexts(t, 2, {10}), QStringList{QStringLiteral("MT-CO")});
            EXPECT_EQ(RowTexts(t, 5, {10}), QStringList{QStringLiteral("Totals YES")});
        } else {
            EXPECT_EQ(RowTexts(t, 1, {10, 11}), (QStringList{QStringLiteral("Colonne utilisateur"), QStringLiteral("Colonne utilisateur")}));
            EXPECT_EQ(RowTexts(t, 2, {10, 11, 12}), (QStringList{QStringLiteral("FO-PR"), QStringLiteral("FORMULE"), QStringLiteral("Libre")}));
            EXPECT_EQ(RowTexts(t, 4, {10}), QStringList{QStringLiteral("cf COL. H")});
            EXPECT_EQ(RowTexts(t, 5, {10}), QStringList{QStringLiteral("Totaux OUI")});
            // The language is written back as French once the words are changed, so that a later
            // setup does not take them for English again.
            EXPECT_EQ(t.TextSRC(2, 5, 10), QStringLiteral("Français"));
        }
    }
}

// Sets up four free columns, one of them with a faulty description, and follows their sums through
// three builds: as shown on the bill rows, carried up to the chapter and total, and after the way
// two tasks are priced has been changed.
TEST_F(ReportDetailTest, KindColumnsSumTheBuildUpLinesOfEachBillRow) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    sheet::Workbook& t = *g->Book[2];
    t.Layout().SetColHidden(10, 13, false, 1);
    t.Layout().SetColWidthTwips(10, 13, 1200, 1);
    // Kind, identifier and number format of columns 10 to 13. The first asks for kind 01 and the
    // last for 01 and 02 together; the second is free and stays at 0. In the third, 0X is not a
    // kind number, so that column is reported as L and shows 0 without stopping the others.
    const std::vector<std::array<QString, 3>> columns{
        {QStringLiteral("MO-HR"), QStringLiteral("ID:01"), QStringLiteral("0.000")},
        {QStringLiteral("Libre"), QString(), QStringLiteral("0.00")},
        {QStringLiteral("FO-PR"), QStringLiteral("ID:0X"), QStringLiteral("0.00")},
        {QStringLiteral("FO+PR"), QStringLiteral("ID:0102"), QStringLiteral("#0")},
    };
    for (size_t i = 0; i < columns.size(); ++i) {
        const int c = 10 + int(i);
        t.SetTextSRC(1, 2, c, columns[i][0]);
        t.SetTextSRC(1, 3, c, columns[i][1]);
        t.SetNumberSRC(1, 4, c, 1.5);
        // The number format is given to the current selection, so the sheet and the cell have to
        // be chosen first.
        t.SetSheet(1);
        t.Selections().SetSelection(4, c, 4, c);
        t.Formats().SetNumberFormat(columns[i][2]);
    }
    ui::TestScript::Answer(ui::vbOK);
    g->Timer1_Timer();
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Erreur rencontrée dans le descripteur de la colonne L.\r\rRedéfinissez cette colonne !"));
    EXPECT_TRUE(g->SpecialColumnsShown);
    // The faulty column does not shorten the range: the last special column is still 13.
    EXPECT_EQ(g->LastSpecialColumn, 13);
    const sheet::Workbook& r = *g->Book[1];
    const int dalle = RowOf(r, QStringLiteral("Dalle"));
    const int chape = RowOf(r, QStringLiteral("Chape"));
    // Dalle is priced by its total: its sums are shown per unit of its quantity 4.
    EXPECT_EQ((std::vector<double>{r.NumberSRC(1, dalle, 10), r.NumberSRC(1, dalle, 11), r.NumberSRC(1, dalle, 12), r.NumberSRC(1, dalle, 13)}),
              (std::vector<double>{0.5, 0, 0, 14}));
    EXPECT_EQ((std::vector<double>{r.NumberSRC(1, chape, 10), r.NumberSRC(1, chape, 13)}), (std::vector<double>{0, 32}));

    // Totals carried up the tree: the chapter of quantity 3 shows three times its tasks' sum.
    t.SetTextSRC(1, 5, 10, QStringLiteral("Totaux OUI"));
    // Forced prices count only what sells above zero; a task of no quantity shows its whole sum.
    t.SetTextSRC(1, 2, 12, QStringLiteral("FO-PF"));
    t.SetTextSRC(1, 3, 12, QStringLiteral("ID:00"));
    ui::TestScript::ClearLog();
    g->Timer1_Timer();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const int chapter = RowOf(r, QStringLiteral("Sous total poste : Gros oeuvre"));
    // The chapter has quantity 3, and 3 times the 0.5 of Dalle gives 1.5, Chape adding 0. The
    // grand total takes over the same 1.5.
    EXPECT_EQ(r.NumberSRC(1, chapter, 10), 1.5);
    EXPECT_EQ(r.NumberSRC(1, RowOf(r, QStringLiteral("MONTANT TOTAL (EUR)")), 10), 1.5);
    EXPECT_EQ(r.NumberSRC(1, dalle, 12), 0);
    // Swaps the two tasks: Dalle, in row 5, is no longer priced by its total, and Chape, in row 6,
    // now is. Dalle then shows its whole sum of 55 and Chape 32 / 4 = 8.
    g->Book[3]->SetNumberSRC(1, 5, 14, 0);
    g->Book[3]->SetNumberSRC(1, 6, 14, -1);
    g->Timer1_Timer();
    // Chape is now priced by its total with quantity 4: 32 shows as 8.
    EXPECT_EQ(r.NumberSRC(1, RowOf(r, QStringLiteral("Chape")), 13), 8);
    EXPECT_EQ(r.NumberSRC(1, RowOf(r, QStringLiteral("Dalle")), 13), 55);
}
// Makes the order of adding visible in the result, by giving one task figures so unlike in size
// that a sum taken in the order of storage comes out differently.
TEST_F(ReportDetailTest, KindColumnsAddATasksLinesInLineOrderWhateverOrderTheyAreStoredIn) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    db::Database& file = *g->QuotationDatabase;
    // Dalle's lines numbered backwards from the order they are stored in; three of them of a supply
    // kind of their own, whose sum depends on the order it is added in: 1 + 1e16 - 1e16 is 0 in
    // line order, and 1 in the order they are stored in. One more of its lines of that kind is
    // stored after the other tasks' lines, Chape's line among them of the kind too.
    std::vector<qint64> stored;
    // The row ids are collected in the order of storage before anything is changed, because the
    // figures below are given out by that order.
    file.ReadRows(QStringLiteral("SELECT rowid FROM Minute WHERE TaskIndex = ?1 AND LineNumber > 0 ORDER BY rowid"),
                  {kByTotal}, [&](const db::RowView& row) { stored.push_back(qint64(row.Number(0))); });
    ASSERT_GE(stored.size(), 3u);
    file.Execute(QStringLiteral("UPDATE Minute SET LineNumber = 1000 - LineNumber WHERE TaskIndex = ?1 AND LineNumber > 0"),
                 {kByTotal});
    // Near 1e16 a double can only hold every second whole number, so 1 + 1e16 loses the 1 and
    // taking 1e16 away again leaves 0. In the order of storage the two large figures cancel first
    // and the 1 survives.
    const double supplies[] = {-1e16, 1e16, 1};
    for (size_t i = 0; i < 3; ++i)
        file.Execute(QStringLiteral("UPDATE Minute SET SupplyKind = 7, TotalSupply = ?1 WHERE rowid = ?2"),
                     {supplies[i], stored[i]});
    // Gives a line of Chape the same kind, with the figure 8. It is stored between the lines of
    // Dalle and the one added next, so a sum that ran on across tasks would show.
    file.Execute(QStringLiteral("UPDATE Minute SET SupplyKind = 7, TotalSupply = 8 WHERE TaskIndex = ?1 AND LineNumber = 1"),
                 {kForced});
    // Number 1001 puts this line after the renumbered ones, whose highest possible number is 999.
    // Its 4 is therefore added to a sum that is already 0.
    file.Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, SupplyKind, TotalSupply) "
                                "VALUES (?1, 1001, 'Appoint', 7, 4)"),
                 {kByTotal});
    sheet::Workbook& t = ShowKindColumn(*g, QStringLiteral("ID:07"));
    t.SetSheet(1);
    t.Selections().SetSelection(4, 10, 4, 10);
    // Two decimals keep the right and the wrong answer apart: 4 / 4 = 1 in line order, 5 / 4 =
    // 1.25 in the order of storage, which a format without decimals would show as 1 as well.
    t.Formats().SetNumberFormat(QStringLiteral("0.00"));
    ui::TestScript::ClearLog();
    g->Timer1_Timer();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const sheet::Workbook& r = *g->Book[1];
    // Dalle is priced by its total: its sum 0 + 4 shows per unit of its quantity 4.
    EXPECT_EQ(r.NumberSRC(1, RowOf(r, QStringLiteral("Dalle")), 10), 1);
    EXPECT_EQ(r.NumberSRC(1, RowOf(r, QStringLiteral("Chape")), 10), 8);
}

// A report that lays the build-up lines under its bill rows reads them once for the kind columns'
// sums and for the detail: each task's detail rows come in line order whatever order the lines
// are stored in, each with its figure in the kind column.
TEST_F(ReportDetailTest, TheDetailAndTheKindColumnsReadTheSameLinesInLineOrder) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    db::Database& file = *g->QuotationDatabase;
    // Dalle's first line moved after its last, and a line of its stored after every other line.
    file.Execute(QStringLiteral("UPDATE Minute SET LineNumber = 8 WHERE TaskIndex = ?1 AND LineNumber = 1"), {kByTotal});
    // Number 7 belongs before the line just moved to 8, although this one is stored last. The
    // figures are written out rather than left Null, because a Null that gets read can fail the
    // build.
    file.Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Unit, FreeField, "
                                "Quantity, TotalCost, PricePerUnit, TimePerUnit, PriceOff, LocalDouble, CoeffOnPrice, "
                                "TimeKind, CoeffOnTime, FreeDouble1, FreeDouble2, LineSellingPrice, SupplyKind, "
                                "TotalSupply) VALUES (?1, 7, 'Appoint', '', 'u', '          ', 1, 6, 0, 0, 0, 0, 0, 0, "
                                "0, 0, 0, 0, 1, 6)"),
                 {kByTotal});
    ShowKindColumn(*g, QStringLiteral("ID:01"));
    g->Build().SetReportTypeFlags(0);
    ui::TestScript::ClearLog();
    g->Timer1_Timer();
    // Carries the page breaks down to the end of the sheet, so that the detail is laid for the
    // rows the first display has not reached yet.
    g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const sheet::Workbook& r = *g->Book[1];
    const int dalle = RowOf(r, QStringLiteral("Dalle"));
    ASSERT_GT(dalle, 0);
    QStringList shown;
    // Collects the labels from below the bill row to the sub-total. Empty rows are skipped, so the
    // comparison concerns the order of the lines and not their spacing.
    for (int row = dalle + 1; row <= r.LastDataRow(1); ++row) {
        const QString label = r.TextSRC(1, row, 2);
        if (label.startsWith(QStringLiteral("Sous total")))
            break;
        if (!label.trimmed().isEmpty())
            shown << label;
    }
    // Béton, moved to number 8, comes last, and Appoint with number 7 just before it, although it
    // was stored after everything else.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ferraillage"), QStringLiteral("Main d'oeuvre"),
                                  QStringLiteral("Coffrage"), QStringLiteral("Appoint"), QStringLiteral("Béton")}));
    const int beton = RowOf(r, QStringLiteral("Béton"));
    ASSERT_GT(beton, 0);
    // Each line carries its own figure in the kind column: 10 for Béton, 6 for Appoint. A figure
    // matched to a line by storage order would land beside the wrong label.
    EXPECT_EQ(r.NumberSRC(1, beton, 10), 10);
    EXPECT_EQ(r.NumberSRC(1, RowOf(r, QStringLiteral("Appoint")), 10), 6);
}

// In the one read of a report with detail, a Null fails the build only where a kind column reads
// it, as in the kind columns' own read: a line of another kind is never asked for its figure.
TEST_F(ReportDetailTest, ANullFigureFailsTheBuildWithDetailOnlyWhereAKindColumnReadsIt) {
    // The same Null is put on a line of kind 2, which the column for kind 01 passes over, and then
    // on one of kind 1, which it has to read.
    struct Case {
        double supplyKind;
        bool fails;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.supplyKind);
        ReportGen* g = Built();
        ASSERT_NE(g, nullptr);
        g->QuotationDatabase->Execute(
            QStringLiteral("UPDATE Minute SET SupplyKind = ?2, TotalSupply = NULL WHERE TaskIndex = ?1 AND LineNumber = 1"),
            {kByTotal, c.supplyKind});
        ShowKindColumn(*g, QStringLiteral("ID:01"));
        g->Build().SetReportTypeFlags(0);
        ui::TestScript::ClearLog();
        // The answer is queued for the failing case alone, as the other one must finish without a
        // message.
        if (c.fails)
            ui::TestScript::Answer(ui::vbNo);
        g->Timer1_Timer();
        EXPECT_EQ(g->BuildFailed, c.fails);
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), c.fails ? 1u : 0u) << testsupport::ScriptLog();
        if (c.fails)
            EXPECT_EQ(messages[0].title, QStringLiteral("Erreur sur l'état"));
        else
            EXPECT_EQ(g->Book[1]->NumberSRC(1, RowOf(*g->Book[1], QStringLiteral("Coffrage")), 10), 0);
        // The window is closed in both cases, failed build included, so that the next turn can
        // start a new one.
        g->close();
        ui::DoEvents();
    }
}

// Breaks the build on purpose and follows what is left: one question, an emptied report, and a
// window whose keys and close button work again. The profile from before must survive both the
// failure and the close.
TEST_F(ReportDetailTest, AFailedBuildAsksItsQuestionAndLeavesAWindowThatCanBeClosed) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr);
    // A good profile from an earlier run stays where it is: this failure is not the profile's.
    fs::WriteAllBytesAtomic(ProgramFolder + GenericProfileName, QByteArray("profil d'avant"));
    // The build reads the bill's texts through this recordset, so closing it makes the next build
    // fail for a reason that has nothing to do with the template.
    g->WPRRecordset->Close();
    // No declines to save the report before it is reset, which is why no Generic.BAK may be found
    // afterwards.
    ui::TestScript::Answer(ui::vbNo);
    g->Timer1_Timer();
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].title, QStringLiteral("Erreur sur l'état"));
    EXPECT_TRUE(messages[0].text.startsWith(
        QStringLiteral("Erreur de chargement. L'état est probablement endommagé, il va être réinitialisé.\r\rEssayez "
                       "de réindexer le devis avant de rappler le générateur d'états.\r\r")));
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral(".\r\rVoulez-vous sauvegarder l'état avant qu'il ne soit réinitialisé ?")));
    // The second button is the default, so pressing Enter without reading declines the saving.
    EXPECT_EQ(messages[0].defaultButton, ui::vbDefaultButton2);
    EXPECT_TRUE(g->BuildFailed);
    EXPECT_FALSE(g->BuildInProgress);
    EXPECT_TRUE(g->SSActiveToolBars1->Tools(QStringLiteral("ID_Fermer")).Enabled());
    EXPECT_FALSE(g->KeysBlocked);
    // A last data row of 0 means an empty sheet: a half-built report is cleared rather than left
    // on show.
    EXPECT_EQ(g->Book[1]->LastDataRow(1), 0);
    EXPECT_FALSE(fs::FileExists(ProgramFolder + QStringLiteral("Generic.BAK")));
    g->close();
    ui::DoEvents();
    // A plain close stores the layout, as the first test shows. After a failed build it must not,
    // or the layout of a broken report would replace a good profile.
    EXPECT_EQ(fs::ReadAllBytes(ProgramFolder + GenericProfileName), QByteArray("profil d'avant"));
}

} // namespace
