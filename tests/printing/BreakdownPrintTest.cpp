// The price breakdown printed from the print dialog of a real quotation window, on the recording
// printer: the page drawing, the rows and the totals, the pages of one task, of every task and of
// several copies, and the refusals and cancels.
#include "tests/printing/PrintFixture.h"

#include "printing/PriceBreakdown.h"
#include "quotefile/QuotationSettings.h"

#include <QTimer>
#include <tuple>

namespace {

using testsupport::PrintFixture;
using testsupport::QuotationLine;
using testsupport::RealisticTaskIndex;

// The list item depends on the view the print dialog is opened from, so this number holds only
// once SetUp has opened the task manager.
constexpr int kBreakdownItem = 3; // in the tasks view
// Position 1 is the branch above, which the refusal test uses, and position 3 is the task that
// extraRows_ fills.
constexpr int kFirstTaskPosition = 2;

// Prints from a quotation whose amounts are small enough to check by hand: the first task has one
// priced line and two lines without quantity, which together cost 123,05 + 10 + 5 = 138,05. Print
// drives the dialog with answers queued beforehand, and Texts and Pages then read back what the
// recording printer kept.
class BreakdownPrintTest : public PrintFixture {
protected:
    // Replaces the generated lines of the first task, and those of the second only when extraRows_
    // is set, so that the other tasks keep their realistic content. Entries whose line number is
    // not above 0 stay in place.
    void Content(testsupport::QuotationContent& c) override {
        std::erase_if(c.lines, [&](const QuotationLine& l) {
            return l.line > 0 && (l.task == firstTask_ || (extraRows_ > 0 && l.task == RealisticTaskIndex(1, 2)));
        });
        // The cost is the supply plus the labour, 100 + 23,05 = 123,05, and the printed row is
        // expected to show that sum.
        QuotationLine beton;
        beton.task = firstTask_;
        beton.line = 1;
        beton.description = QStringLiteral("Béton");
        beton.unit = QStringLiteral("m3");
        beton.quantity = 2;
        beton.totalSupply = 100;
        beton.totalCost = 123.05;
        beton.fields = {{QStringLiteral("TotalAmountForTime"), 23.05}, {QStringLiteral("SupplyKind"), 1},
                        {QStringLiteral("TimeKind"), 1}};
        c.lines.push_back(beton);
        for (int line = 2; line <= 3; ++line) {
            QuotationLine g;
            g.task = firstTask_;
            g.line = line;
            g.description = line == 2 ? QStringLiteral("Coffrage") : QStringLiteral("Décoffrage");
            g.unit = QString();
            g.quantity = 0;
            g.totalSupply = line == 2 ? 10 : 5;
            g.totalCost = g.totalSupply;
            g.fields = {{QStringLiteral("FreeField"), line == 2 ? QStringLiteral("  F       ") : QStringLiteral("  G       ")}};
            c.lines.push_back(g);
        }
        // With extraRows_ at 0 the loop adds nothing. These lines carry no free field, and each
        // one prints as a row of its own, which the page break test relies on.
        for (int line = 1; line <= extraRows_; ++line) {
            QuotationLine l;
            l.task = RealisticTaskIndex(1, 2);
            l.line = line;
            l.description = QStringLiteral("Ligne %1").arg(line);
            l.totalSupply = 1;
            l.totalCost = 1;
            c.lines.push_back(l);
        }
    }
    void SetUp() override {
        // The answer to the recalculation form has to be queued before CalculGlobal, which opens
        // the form. The direct updates of the tables come after the pricing, so that the printout
        // finds the values set here and not the calculated ones.
        PrintFixture::SetUp();
        // Priced once, as a quotation in use is; the first task's bill price and quantity then set.
        ui::TestScript::AnswerForm(QStringLiteral("Recalcul"), [this](QWidget&) { clock_.Advance(100); });
        main_->CalculGlobal();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // quotation that is not priced.
        ASSERT_FALSE(w_->GlobalPVIsWrong) << testsupport::ScriptLog();
        // The forced unit price equals the sum of the three line costs, 138,05, and with the
        // quantity of 3 the sheet must show 414,15 as the amount of the task.
        w_->State().WPRObject->Execute(
            QStringLiteral("UPDATE WordProc SET WPRForcedSellingPricePerUnit = 138.05, WPRInternalQuantity = 3 "
                           "WHERE WPRIndex = ?"),
            {firstTask_});
        // The lines' supply and labour values as the rates of a quotation in use give them.
        for (const auto& [line, supply, labour] :
             {std::tuple{1, 100.0, 23.05}, std::tuple{2, 10.0, 0.0}, std::tuple{3, 5.0, 0.0}})
            w_->State().MinuteObjectDatabase->Execute(
                QStringLiteral("UPDATE Minute SET TotalSupply = ?, TotalAmountForTime = ? WHERE TaskIndex = ? AND "
                               "LineNumber = ?"),
                {supply, labour, firstTask_, line});
        w_->State().RedispatchPV = false;
        // The four percentages go to the file in the order of the boxes in the settings dialog;
        // the second one is the 10,000% expected in the column heading.
        WriteSettings({45, 10, 5, 7});
        Click(QStringLiteral("ID_Gestionnairedeposte"));
        // The rate coefficients of the quotation, as its environment would give them.
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        slot.SupplyCoefficients.fill(1);
        slot.LabourCoefficients.fill(1);
        // The tests count messages and read them by index, so whatever the preparation logged has
        // to go first.
        ui::TestScript::ClearLog();
    }
    // Writes a complete file with no kind assigned to a list and both options off, so a test needs
    // to give only the percentages.
    static void WriteSettings(const std::array<double, 4>& percents) {
        PriceBreakdown::WriteSettingsFile(PriceBreakdown::SettingsPath(),
                                          PriceBreakdown::SettingsLines({}, percents, false, false));
    }
    // The breakdown from the dialog, for the task at `position`: the printer's copies, the scope
    // answer, and what the dialog is asked besides.
    void Print(int position, int copies, int scope, const std::function<void(FramePrint&)>& before = {}) {
        // The position is set before the dialog opens. The answers are used up in the order they
        // are queued: the printer, then the scope question, then whatever `before` adds, such as
        // the OK for a refusal. `before` runs ahead of the click because the whole printout
        // happens inside it.
        DialogNumber8 = position;
        WithPrintDialog([&](FramePrint& d) {
            Choose(d, kBreakdownItem);
            AnswerPrinter(copies);
            ui::TestScript::Answer(scope);
            if (before)
                before(d);
            d.Button[0]->click();
            EXPECT_FALSE(d.BreakdownAllTasks);
        });
        // Holds for refused and cancelled printouts as well: no path may leave a document open on
        // the printer.
        EXPECT_FALSE(ui::ThePrinter().DocumentOpen());
    }
    // The texts printed, as "x,y: text" relative to the frame.
    QStringList Texts() const {
        // A record reads "Print x,y font: text". With the frame at 500,300, "Print 550,2700 Arial
        // 8: Béton" becomes "50,2400 Arial 8: Béton". Until Frame has been called the origin is
        // 0,0 and the positions stay absolute.
        QStringList texts;
        const double x0 = x0_, y0 = y0_;
        for (const QString& line : Recorded()) {
            if (!line.startsWith(QLatin1String("Print ")))
                continue;
            // The first ": " ends the position and font, so a text that itself contains a colon
            // stays whole.
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            const QStringList head = line.mid(6, colon - 6).split(u' ');
            const QStringList xy = head[0].split(u',');
            // The last two strings go in through one call of arg, so a percent sign inside a
            // printed text is never taken for a place marker.
            texts << QStringLiteral("%1,%2 %3: %4")
                         .arg(xy[0].toInt() - int(x0))
                         .arg(xy[1].toInt() - int(y0))
                         .arg(head.mid(1).join(u' '), line.mid(colon + 2));
        }
        return texts;
    }
    // Gives the page labels in printing order, one for each sheet. It works without Frame, since
    // it looks at the text and not at the position.
    QStringList Pages() const {
        QStringList pages;
        for (const QString& t : Texts())
            if (t.contains(QStringLiteral(": Page ")))
                pages << t.mid(t.indexOf(QStringLiteral(": Page ")) + 2);
        return pages;
    }
    // Works out the corner of the 15000 by 10000 frame centred on the sheet, for example 500 - 190
    // = 310 across for a width of 16000. Call it after Print, because it reads the size the
    // printer has at that moment. The rounding keeps whole numbers, so Texts loses nothing when it
    // converts them.
    void Frame() {
        x0_ = std::round((ui::ThePrinter().Width() - 15000) / 2) - 190;
        y0_ = std::round((ui::ThePrinter().Height() - 10000) / 2 - 70) - 150;
    }
    int extraRows_ = 0;
    double x0_ = 0, y0_ = 0;
};

TEST_F(BreakdownPrintTest, OneTaskPrintsItsSheetWithTheHeaderTheRowsAndTheTotals) {
    Print(kFirstTaskPosition, 1, ui::vbNo);
    // The scope question is the only message of a successful printout; the printer dialog does not
    // count among the messages.
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    const ui::DialogRecord scope = ui::TestScript::Messages()[0];
    EXPECT_EQ(scope.text, QStringLiteral("Voulez pouvez n'imprimer que la décomposition du poste (ou de la branche) "
                                         "sélectioné(e) ou bien imprimer une décomposition de l'ensemble des postes du "
                                         "devis.\r\rVoulez vous imprimer la décomposition de tous les postes ?"));
    EXPECT_EQ(scope.title, QStringLiteral("Imprimer tous les postes ?"));
    // The second button is No, so pressing Enter prints only the selected task.
    EXPECT_EQ(scope.defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(ui::ThePrinter().Orientation(), ui::vbPRORLandscape);
    Frame();
    const QStringList t = Texts();
    const QString multiple = w_->MultipleCur;
    for (const QString& expected :
         {QStringLiteral("0,-160 Arial 6 I: Zexora Windows V6"), QStringLiteral("500,200 Arial 10 B: N° de prix :"),
          QStringLiteral("1650,200 Arial 10: 1.1"), QStringLiteral("7900,200 Arial 10: 3,00"),
          QStringLiteral("7405,600 Arial 10: 138,05 ") + multiple,
          QStringLiteral("11925,600 Arial 10: 414,15 ") + multiple, QStringLiteral("12420,200 Arial 10: m2"),
          QStringLiteral("10660,1780 Arial 8 B I: 10,000%"), QStringLiteral("50,2400 Arial 8: Béton"),
          QStringLiteral("50,2600 Arial 8: Coffrage"), QStringLiteral("1450,9705 Arial 8: TOTAUX")})
        EXPECT_TRUE(t.contains(expected)) << expected.toStdString() << "\n" << t.join(u'\n').toStdString();
    // The group row: "ens" centred, quantity 1,00, and its price the sum of its lines.
    EXPECT_EQ(t.filter(QStringLiteral(",2600 Arial 8: ens")).size(), 1);
    // The group shows a quantity of 1,00 although both of its lines hold 0.
    EXPECT_EQ(t.filter(QStringLiteral(",2600 Arial 8: 1,00")).size(), 1);
    EXPECT_EQ(t.filter(QStringLiteral(",2600 Arial 8: 15,00")).size(), 1);
    EXPECT_EQ(t.filter(QStringLiteral(",2400 Arial 8: 123,05")).size(), 1);
    EXPECT_EQ(t.filter(QStringLiteral(",2400 Arial 8: 55,00")).size(), 1) << "the wages of the first row";
    // The rows add up to the forced price: 123,05 + 15,00 = 138,05.
    EXPECT_EQ(t.filter(QStringLiteral(",9705 Arial 8: 138,05")).size(), 1) << "the selling total";
    EXPECT_TRUE(t.filter(QStringLiteral("Arial 6 I: Edition du 03/02/2026 à ")).size() == 1);
    EXPECT_EQ(Pages(), QStringList{QStringLiteral("Page 1")});
    EXPECT_FALSE(Recorded().contains(QStringLiteral("NewPage"))) << "no empty page at the end";
    EXPECT_EQ(Recorded().filter(QStringLiteral("Line ")).size(), 19) << "18 rules and the one above the totals";
}

TEST_F(BreakdownPrintTest, TwoCopiesOfOneTaskAreTwoSheetsEachFromPageOne) {
    Print(kFirstTaskPosition, 2, ui::vbNo);
    EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 1")}));
    // Two sheets need one break between them, and none after the last.
    EXPECT_EQ(Recorded().filter(QStringLiteral("NewPage")).size(), 1);
}

TEST_F(BreakdownPrintTest, EveryTaskIsNumberedOnAndTheTopLineFollowsThePrintWord) {
    // Bit 0x40 suppresses the line above the frame, which the single task test finds at 0,-160.
    // The cast is there because the OR yields an int.
    w_->EHPrintWord = int16_t(w_->EHPrintWord | 0x40);
    Print(kFirstTaskPosition, 2, ui::vbYes);
    // The six tasks of the quotation, each twice; the chapters have no lines of their own.
    QStringList expected;
    // Six tasks in two copies make 12 sheets, and the numbers run on through the copies as well,
    // where the copies of a single task start again at 1.
    for (int page = 1; page <= 12; ++page)
        expected << QStringLiteral("Page %1").arg(page);
    EXPECT_EQ(Pages(), expected) << testsupport::ScriptLog();
    EXPECT_TRUE(Recorded().filter(QStringLiteral("Zexora Windows V6")).isEmpty());
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
}

class LongBreakdownPrintTest : public BreakdownPrintTest {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp, so that Content finds the count when the quotation
        // is built.
        extraRows_ = 36;
        BreakdownPrintTest::SetUp();
    }
};

TEST_F(LongBreakdownPrintTest, ThirtyFiveRowsFillAPageAndTheThirtySixthStartsTheNext) {
    Print(kFirstTaskPosition + 1, 1, ui::vbNo);
    Frame();
    const QStringList t = Texts();
    // Rows are 200 apart from 2400 down, so row 35 lies at 2400 + 34 × 200 = 9200, the last place
    // above the totals at 9705. Row 36 is back at 2400 on the second page.
    EXPECT_TRUE(t.contains(QStringLiteral("50,9200 Arial 8: Ligne 35")));
    EXPECT_TRUE(t.contains(QStringLiteral("50,2400 Arial 8: Ligne 36"))) << t.join(u'\n').toStdString();
    EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 2")}));
}

TEST_F(BreakdownPrintTest, RefusalsAndCancelsPrintNothing) {
    // The printer dialog and the scope question cancelled.
    DialogNumber8 = kFirstTaskPosition;
    // Both clicks use the same open dialog, which a cancel does not close. The first stops at the
    // printer dialog, so only the second gets as far as the scope question, and one message is
    // logged.
    WithPrintDialog([&](FramePrint& d) {
        Choose(d, kBreakdownItem);
        ui::TestScript::AnswerCancel();
        d.Button[0]->click();
        AnswerPrinter();
        ui::TestScript::Answer(ui::vbCancel);
        d.Button[0]->click();
    });
    EXPECT_TRUE(Recorded().isEmpty());
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u);

    // A branch has no lines of its own.
    ui::TestScript::ClearLog();
    // The refusal comes after the scope question, so its OK is queued third and its text is
    // message 1, counted from 0.
    const auto ok = [](FramePrint&) { ui::TestScript::Answer(ui::vbOK); };
    Print(1, 1, ui::vbNo, ok);
    ASSERT_EQ(ui::TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages()[1].text,
              QStringLiteral("Il est impossible de décomposer une branche ou un poste dont le montant est forcé !"));
    EXPECT_EQ(ui::TestScript::Messages()[1].title, QStringLiteral("Branche ou montant forcé"));
    EXPECT_TRUE(Recorded().filter(QStringLiteral("Print ")).isEmpty());

    // Without settings.
    ui::TestScript::ClearLog();
    fs::Kill(PriceBreakdown::SettingsPath());
    Print(kFirstTaskPosition, 1, ui::vbNo, ok);
    // value(1) gives an empty string when there is no second message, so the comparison fails
    // without reading past the end.
    EXPECT_EQ(ui::TestScript::MessageTexts().value(1),
              QStringLiteral("Les paramètres de décomposition n'ont pas encore été définis (bouton Paramètres)."));
    // A settings file cut short.
    ui::TestScript::ClearLog();
    // Only two of the four percentages and neither option are there. The message speaks of the
    // default values, yet this attempt prints nothing.
    fs::WriteTextLines(PriceBreakdown::SettingsPath(), {QStringLiteral("# 45"), QStringLiteral("# 10")});
    Print(kFirstTaskPosition, 1, ui::vbNo, ok);
    EXPECT_EQ(ui::TestScript::MessageTexts().value(1),
              QStringLiteral("Le fichier de décomposition est incomplet : les valeurs par défaut sont reprises."));
    EXPECT_TRUE(Recorded().filter(QStringLiteral("Print ")).isEmpty());
}

TEST_F(BreakdownPrintTest, TheCancelButtonStopsAPrintoutOfEveryTaskAfterTheTaskItIsOn) {
    Print(kFirstTaskPosition, 1, ui::vbYes, [](FramePrint& d) {
        // The timer is started before the click and fires when the printing first lets events
        // through, so the cancel arrives while the first task is being printed. That task still
        // gets its full sheet, and no other follows.
        QTimer::singleShot(0, &d, [&d] { d.Command2->click(); });
    });
    EXPECT_EQ(Pages(), QStringList{QStringLiteral("Page 1")});
}

} // namespace
