// The print dialog over the quotation window and the printouts of the bill: the list each view
// offers, the buttons each item shows, and every layout of the bill with the settings it prints
// with and puts back.
#include "tests/printing/PrintFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/bill/BillCells.h"

namespace {

using testsupport::PrintFixture;

// Each test opens a view with a menu click, then scripts the answers to the dialogs before the
// action that raises them, since a form or message that opens inside a click must find its answer
// waiting.
class BillPrintTest : public PrintFixture {
protected:
    // Returned by reference, so what a test sets through it changes the workbook the window is
    // showing.
    sheet::Workbook& Bill() { return Book(0); }
    // The printed header ends with this name, so the expected header is built from the current
    // slot's path rather than a fixed string.
    static QString FileName() { return Wendrix::GetFileNameOfPath(ForMainOnly::GetQuotationPath(CurrentQuotationSlot)); }
    // What a printout changes, read off the bill's active sheet.
    struct Seen {
        sheet::PageSetup page;
        std::vector<int> widths;
        std::vector<bool> hidden;
        // The defaulted comparison covers the page setup, the widths and the hidden flags
        // together, so a single setting not put back makes two snapshots differ.
        bool operator==(const Seen&) const = default;
    };
    // Takes copies, so a snapshot keeps its values when a later printout changes the sheet.
    Seen Now() {
        Seen s;
        s.page = Bill().Print().Page();
        // Sheet columns count from 1 but the vectors from 0: column 8 is found at index 7.
        for (int c = 1; c <= 9; ++c) {
            s.widths.push_back(Bill().Layout().ColWidth(c));
            s.hidden.push_back(Bill().Layout().ColHidden(c));
        }
        return s;
    }
    // Previews the item of the dialog and gives what the bill held while the preview showed.
    Seen Preview(int item) {
        Seen during;
        WithPrintDialog([&](FramePrint& d) {
            Choose(d, item);
            // Queued before the click below because the preview opens within that click. The
            // handler reads the sheet while the temporary settings are in force, then closes the
            // preview so that the click can return.
            ui::TestScript::AnswerForm(QStringLiteral("SheetPreview"), [&](QWidget& preview) {
                during = Now();
                preview.close();
            });
            d.Button[2]->click();
        });
        return during;
    }
};

TEST_F(BillPrintTest, EachViewListsItsPrintoutsAndTheOthersBeepAndClose) {
    // Both views end their list with these two entries. They come after four printouts in the
    // first view (items 4 and 5) and after three in the condensed one (items 3 and 4).
    const QStringList reports{QStringLiteral("Décomposition administrative des prix"), QStringLiteral("Etat des tâches")};
    Click(QStringLiteral("ID_Bordereau"));
    WithPrintDialog([&](FramePrint& d) {
        EXPECT_EQ(Items(*d.List1), QStringList({QStringLiteral("Bordereau selon zone d'impression active"),
                                                QStringLiteral("Bordereau complet en (PR + PV)"),
                                                QStringLiteral("Bordereau complet en (PR seuls)"),
                                                QStringLiteral("Bordereau complet en (PV seuls)")}) +
                                        reports);
        EXPECT_EQ(d.List1->ListIndex(), 0);
        // The flag is checked from inside the open dialog and again after it has gone, so both its
        // setting and its clearing are covered.
        EXPECT_TRUE(PrintDialogOpen);
    });
    EXPECT_FALSE(PrintDialogOpen);
    Click(QStringLiteral("ID_Gestionnairedeposte"));
    WithPrintDialog([&](FramePrint& d) {
        EXPECT_EQ(Items(*d.List1), QStringList({QStringLiteral("Bordereau condensé (PR + PV)"),
                                                QStringLiteral("Bordereau condensé (PR seuls)"),
                                                QStringLiteral("Bordereau condensé (PV seuls)")}) +
                                        reports);
    });
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // Outside the tasks and the bill the dialog has nothing to print.
    Click(QStringLiteral("ID_Feuilled'environnement"));
    ui::TestScript::ClearLog();
    // Becomes true only if the handler runs and finds the dialog gone, so a dialog that never
    // opens fails the test too.
    bool closed = false;
    ui::TestScript::AnswerFormAs<FramePrint>([&](FramePrint& d) {
        // The dialog closes itself on a timer; moving the test clock on by 250 lets that happen
        // without a real wait.
        clock_.Advance(250);
        closed = !d.isVisible();
        EXPECT_EQ(d.ChosenFile, QStringLiteral("CANCEL"));
    });
    w_->Menus().PrintSheet();
    EXPECT_TRUE(closed);
    // The log was cleared just before, so exactly two entries belong to this attempt, and the
    // second must be the beep.
    ASSERT_EQ(ui::TestScript::Log().size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log()[1].kind, ui::DialogKind::Beep);
    EXPECT_FALSE(PrintDialogOpen);
}

TEST_F(BillPrintTest, TheButtonsFollowTheChosenItem) {
    // Each entry is a file name and a title split by a semicolon; the line that begins with a
    // semicolon gives no item. The two entries land at items 5 and 6, after the four bill
    // printouts and the fixed item 4.
    fs::WriteTextLines(ProgramFolder + QStringLiteral("ZXFrames.INI"),
                       {QStringLiteral("; états"), QStringLiteral("ETAT.ZXR;Etat des tâches"),
                        QStringLiteral("PARAM.ZXR;Edition param du devis")});
    Click(QStringLiteral("ID_Bordereau"));
    WithPrintDialog([&](FramePrint& d) {
        struct Case {
            int item;
            bool command4, command3, command1, preview;
            const char* caption1;
        };
        // One item for each kind of row: a bill printout, the fixed report, and the two entries
        // read from the list. Only the last one changes the caption of Command1.
        for (const Case& c : {Case{1, true, false, false, true, "&Mise en page"},
                              Case{4, false, true, false, false, "&Mise en page"},
                              Case{5, false, false, true, true, "&Mise en page"},
                              Case{6, false, false, true, true, "Para&mètres"}}) {
            SCOPED_TRACE(c.item);
            Choose(d, c.item);
            // isVisibleTo asks whether the button would show if the dialog did, so the result does
            // not hang on the dialog's own visibility.
            EXPECT_EQ(d.Command4->isVisibleTo(&d), c.command4);
            EXPECT_EQ(d.Command3->isVisibleTo(&d), c.command3);
            EXPECT_EQ(d.Command1->isVisibleTo(&d), c.command1);
            // Holds for all four cases: even where Command1 is shown, it stays disabled.
            EXPECT_FALSE(d.Command1->isEnabled());
            EXPECT_EQ(d.Button[2]->isEnabled(), c.preview);
            EXPECT_EQ(d.Command1->Caption(), QString::fromUtf8(c.caption1));
        }
    });
}

TEST_F(BillPrintTest, AMissingReportListIsToldAndTheDialogCloses) {
    fs::Kill(ProgramFolder + QStringLiteral("ZXFrames.INI"));
    Click(QStringLiteral("ID_Bordereau"));
    bool closed = false;
    ui::TestScript::AnswerFormAs<FramePrint>([&](FramePrint& d) {
        // The OK is queued before the clock moves, because the message must be answered for the
        // dialog to go on and close.
        ui::TestScript::Answer(ui::vbOK);
        clock_.Advance(250);
        closed = !d.isVisible();
        EXPECT_EQ(d.ChosenFile, QStringLiteral("CANCEL"));
    });
    Click(QStringLiteral("ID_Imprimer"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Le fichier ZXFRAMES.INI ne peut être trouvé\r"
                                                                         "dans le répertoire ") +
                                                          ProgramFolder +
                                                          QStringLiteral("\rou la syntaxe employée au sein du fichier\r"
                                                                         "est incorrecte.")});
}

TEST(BillPrintAreaTest, ThePrintAreaEndsOnTheFreeLinesUnlessTheOptionsAreMany) {
    // The examples of the bill's printout: total row 100, 4 free lines.
    EXPECT_EQ(BillPrint::PrintAreaEnd(100, 104, 4), 104);
    // Total row plus free lines gives 100 + 4 = 104. A last row of 110, six rows beyond that,
    // still ends the area at 104; one row more, 111, moves the end to the last row itself.
    EXPECT_EQ(BillPrint::PrintAreaEnd(100, 110, 4), 104)
        << "the last row that ends the area on T + free lines";
    EXPECT_EQ(BillPrint::PrintAreaEnd(100, 111, 4), 111) << "the first that ends it on the last row";
    EXPECT_EQ(BillPrint::PrintAreaEnd(100, 120, 4), 120);
}

TEST_F(BillPrintTest, EveryLayoutPrintsWithItsSettingsAndPutsThemBack) {
    struct Case {
        const char* view;
        int item;
        std::vector<bool> hidden; // columns 1 to 9
        // The marker has to be negative because 0 is a real expected width: a column can be
        // squeezed to nothing.
        std::vector<int> widths;  // -1: as before
        const char* headerPrefix;
    };
    const std::vector<bool> shown(9, false);
    // Only the seventh entry is true, so column 7 is the one column these layouts really hide.
    // Columns they narrow to width 0 still report themselves as not hidden.
    const std::vector<bool> coeffHidden = {false, false, false, false, false, false, true, false, false};
    // Item 2 of the first view, for example, hides column 7, sets column 8 to 0 and column 9 to
    // 20, and leaves the other widths alone. The header prefix is empty for the full bill and
    // names the layout for the condensed ones.
    const Case cases[] = {
        {"ID_Bordereau", 1, shown, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, ""},
        {"ID_Bordereau", 2, coeffHidden, {-1, -1, -1, -1, -1, -1, -1, 0, 20}, ""},
        {"ID_Bordereau", 3, coeffHidden, {-1, -1, -1, -1, 0, 0, -1, -1, -1}, ""},
        {"ID_Gestionnairedeposte", 0, shown, {-1, -1, -1, -1, 2560, 2560, -1, 2560, 2560}, "Edition condensée : "},
        {"ID_Gestionnairedeposte", 1, coeffHidden, {-1, -1, -1, -1, 2560, 2560, -1, 0, 20},
         "Edition condensée (Déboursé) : "},
        {"ID_Gestionnairedeposte", 2, coeffHidden, {-1, -1, -1, -1, 0, 0, -1, 2560, 2560}, "Edition condensée (PV) : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " item " + std::to_string(c.item));
        Click(QString::fromUtf8(c.view));
        // Read after the view is chosen, so that the comparison starts from this view's own layout
        // and not from the one left by the previous case.
        const Seen before = Now();
        const Seen during = Preview(c.item);
        EXPECT_EQ(Now(), before) << "every setting put back";
        EXPECT_EQ(during.hidden, c.hidden);
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(during.widths[size_t(k)], c.widths[size_t(k)] < 0 ? before.widths[size_t(k)] : c.widths[size_t(k)])
                << "column " << k + 1;
        // IV is column 256, the last of the sheet, so this names the first two rows at full width.
        EXPECT_EQ(during.page.printTitles, QStringLiteral("A1:IV2"));
        EXPECT_EQ(during.page.header, QStringLiteral("&\"Arial\"&8") + QString::fromUtf8(c.headerPrefix) +
                                          FileName());
        // In these codes &B is bold, &8 the font size, &P the page number and &N the page count.
        EXPECT_EQ(during.page.footer, QStringLiteral("&B&\"Arial\"&8\nZexora V6  -  Page &P/&N"));
        EXPECT_EQ(during.page.scale, 200);
        EXPECT_TRUE(during.page.fitToPage);
        // A height of 1000 pages against a width of one leaves the length practically free, so the
        // width decides the fit.
        EXPECT_EQ(during.page.fitHeight, 1000);
        EXPECT_EQ(during.page.fitWidth, 1);
        EXPECT_DOUBLE_EQ(during.page.topMargin, 1.1);
        EXPECT_DOUBLE_EQ(during.page.bottomMargin, 1.1);
        EXPECT_DOUBLE_EQ(during.page.headerMargin, 0.85);
        EXPECT_DOUBLE_EQ(during.page.footerMargin, 0.85);
        EXPECT_FALSE(during.page.landscape);
        EXPECT_TRUE(during.page.centerHorizontally);
        EXPECT_FALSE(during.page.printGridLines);
        EXPECT_FALSE(during.page.printHeadings);
        if (QString::fromUtf8(c.view) == QLatin1String("ID_Bordereau")) {
            // Both rows are read from the workbook, so the expected area follows the loaded bill
            // instead of a fixed row number.
            const int total = int(Bill().NumberSRC(2, 1, 13));
            const int last = int(Bill().NumberSRC(2, 1, 11));
            EXPECT_EQ(during.page.printArea, QStringLiteral("A1:I") + QString::number(BillPrint::PrintAreaEnd(
                                                                          total, last, w_->FreeBottomLines)));
        } else {
            // The condensed layouts do not use the free lines rule; their area runs to the last
            // used row.
            EXPECT_EQ(during.page.printArea, QStringLiteral("A1:I") + QString::number(Bill().LastUsedRow()));
        }
    }
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(BillPrintTest, TheBillAsLaidOutPrintsInItsStoredAreaAndNothingElseChanges) {
    Click(QStringLiteral("ID_Bordereau"));
    BordereauPrintArea = QStringLiteral("$A$1:$I$12");
    sheet::PageSetup page = Bill().Print().Page();
    // A header and a margin that differ from what the other layouts set, so an overwrite by item 0
    // would show.
    page.header = QStringLiteral("Mon en-tête");
    page.topMargin = 0.4;
    Bill().Print().SetPageSetup(page);
    const Seen before = Now();
    const Seen during = Preview(0);
    EXPECT_EQ(during.page.printArea, QStringLiteral("$A$1:$I$12"));
    EXPECT_EQ(during.page.header, QStringLiteral("Mon en-tête"));
    EXPECT_DOUBLE_EQ(during.page.topMargin, 0.4);
    EXPECT_EQ(during.page.footer, before.page.footer);
    // The stored area was in force only during the preview; the sheet's own print area must be
    // back as well.
    EXPECT_EQ(Now(), before);
    // The stored area is global and would otherwise carry over into later tests.
    BordereauPrintArea.clear();
}

TEST_F(BillPrintTest, TheHighlighterQuestionComesOnlyWithMarksAndNoHidesThemForThePrint) {
    Click(QStringLiteral("ID_Bordereau"));
    Preview(1);
    EXPECT_TRUE(testsupport::NoMessageShown()) << "no mark, no question";

    sheet::DrawingObject mark;
    mark.row1 = 5;
    mark.col1 = 2;
    mark.row2 = 6;
    mark.col2 = 4;
    // Fills the sheet up to six objects first, so the mark added next gets an id of at least 7,
    // which the assertion below requires.
    while (Bill().Objects().ObjectCount(2) < 6)
        Bill().Objects().AddObject(mark, 2);
    const int id = Bill().Objects().AddObject(mark, 2);
    ASSERT_GE(id, 7);
    const QString question = QStringLiteral("Voulez-vous également imprimer (ou afficher dans l'aperçu) les 'coups de "
                                            "stabilo' présents dans le bordereau ?\r(nécessite une imprimante couleur "
                                            "pour un rendu correct)");
    // No comes first, so the Yes round also proves that the mark hidden for the earlier print is
    // available again.
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        ui::TestScript::ClearLog();
        // Starts as true so that the No round can pass only if the preview really opened and found
        // the mark hidden.
        bool visibleDuring = true;
        WithPrintDialog([&](FramePrint& d) {
            Choose(d, 1);
            // The question is answered ahead of the preview, since the reply decides whether the
            // marks appear in it.
            ui::TestScript::Answer(answer);
            ui::TestScript::AnswerForm(QStringLiteral("SheetPreview"), [&](QWidget& preview) {
                visibleDuring = Bill().Objects().Object(id, 2).visible;
                preview.close();
            });
            d.Button[2]->click();
        });
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
        const ui::DialogRecord box = ui::TestScript::Messages().front();
        EXPECT_EQ(box.text, question);
        EXPECT_EQ(box.title, QStringLiteral("Imprimer les stabilos ?"));
        EXPECT_EQ(box.buttons, ui::vbYesNo);
        // The second of the Yes and No buttons is the default, so pressing Enter leaves the marks
        // out.
        EXPECT_EQ(box.defaultButton, ui::vbDefaultButton2);
        EXPECT_EQ(visibleDuring, answer == ui::vbYes);
        EXPECT_TRUE(Bill().Objects().Object(id, 2).visible) << "shown again after the print";
    }
}

TEST_F(BillPrintTest, APrintGoesToThePrinterAndAFailingPrinterIsToldWithTheSettingsBack) {
    Click(QStringLiteral("ID_Bordereau"));
    const Seen before = Now();
    const QString pdf = fs::ToNative(Folder) + QStringLiteral("/bordereau.pdf");
    // Sends the print to a file, whose existence then proves that Button[0] printed.
    ui::ThePrinter().SetOutputFile(pdf);
    WithPrintDialog([&](FramePrint& d) {
        Choose(d, 1);
        AnswerPrinter();
        d.Button[0]->click();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
    });
    EXPECT_TRUE(QFile::exists(pdf)) << testsupport::ScriptLog();
    EXPECT_EQ(Now(), before);
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // A printer that cannot write its document.
    ui::ThePrinter().SetOutputFile(QStringLiteral("/proc/no-such-folder/x.pdf"));
    WithPrintDialog([&](FramePrint& d) {
        // Item 2 changes column widths and hides column 7 besides the page setup, so the failed
        // print has more to put back than item 1 would.
        Choose(d, 2);
        AnswerPrinter();
        ui::TestScript::Answer(ui::vbOK);
        d.Button[0]->click();
    });
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Erreur d'impression ! vérifiez votre imprimante, vos liaisons et la place "
                                         "disponible sur le disque.")});
    EXPECT_EQ(Now(), before);
    // The failure must leave neither a document open on the printer nor the window's running flag
    // set.
    EXPECT_FALSE(ui::ThePrinter().DocumentOpen());
    EXPECT_FALSE(w_->State().RunningRecall);
}

TEST_F(BillPrintTest, PrintTitlesTakeWholeRowsOrColumnsWithFreePanes) {
    Click(QStringLiteral("ID_Bordereau"));
    // All 65536 rows of columns 1 to 3 count as whole columns, hence $A$1:$C$65536; the next
    // selection does the same for rows, across all 256 columns.
    Bill().Selections().SetSelection(1, 1, sheet::kMaxRows, 3);
    Click(QStringLiteral("ID_Impressiondestitres"));
    EXPECT_EQ(Bill().Print().Page().printTitles, QStringLiteral("$A$1:$C$65536"));
    Bill().Selections().SetSelection(1, 1, 3, sheet::kMaxCols);
    Click(QStringLiteral("ID_Impressiondestitres"));
    EXPECT_EQ(Bill().Print().Page().printTitles, QStringLiteral("$A$1:$IV$3"));
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // B2:D5 spans neither full rows nor full columns, so it is refused.
    Bill().Selections().SetSelection(2, 2, 5, 4);
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Impressiondestitres"));
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].text,
              QStringLiteral("Vous devez sélectionner des lignes ou des colonnes entières pour affecter des titres."));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(ui::TestScript::Messages()[0].titleKind(), ui::TitleKind::Empty);

    ui::TestScript::ClearLog();
    sheet::SheetView view = Bill().SheetAt(0).view;
    view.frozenRows = 2;
    Bill().SheetAt(0).view = view;
    // Two whole rows would be accepted on their own, so the refusal can only come from the frozen
    // panes.
    Bill().Selections().SetSelection(1, 1, 2, sheet::kMaxCols);
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Impressiondestitres"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Libérez les volets avant d'assigner une zone de titre. Lorque les volets sont "
                                         "figés, ce sont toujours les deux premières lignes qui constituent le titre.")});
    // Still the three rows set earlier; had the refused selection been taken, this would end in
    // $IV$2.
    EXPECT_EQ(Bill().Print().Page().printTitles, QStringLiteral("$A$1:$IV$3")) << "nothing set";
}

TEST_F(BillPrintTest, ThePrintAreaIsStoredWithTheQuotationWithAndWithoutFrozenPanes) {
    Click(QStringLiteral("ID_Bordereau"));
    Bill().Selections().SetSelection(1, 1, 20, 9);
    Click(QStringLiteral("ID_Zoned'impression"));
    EXPECT_EQ(Bill().Print().Page().printArea, QStringLiteral("$A$1:$I$20"));
    // The area goes both to the sheet's page setup and to the stored value that the first printout
    // of the list uses.
    EXPECT_EQ(BordereauPrintArea, QStringLiteral("$A$1:$I$20"));
    sheet::SheetView view = Bill().SheetAt(0).view;
    view.frozenRows = 2;
    Bill().SheetAt(0).view = view;
    // Starts below the two frozen rows. Those become the print titles, while the area itself keeps
    // to rows 3 to 30.
    Bill().Selections().SetSelection(3, 1, 30, 9);
    Click(QStringLiteral("ID_Zoned'impression"));
    EXPECT_EQ(BordereauPrintArea, QStringLiteral("$A$3:$I$30"));
    EXPECT_EQ(Bill().Print().Page().printTitles, QStringLiteral("$A$1:$IV$2"));
    // Setting the titles must not leave another range selected.
    EXPECT_EQ(Bill().Selections().SelectionReference(), QStringLiteral("$A$3:$I$30"))
        << "the selection put back";
    BordereauPrintArea.clear();
}

} // namespace
