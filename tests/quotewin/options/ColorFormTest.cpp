// The colour picker on real quotation windows, alone and through the colour tab of the options
// dialog.
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/metrics/Twips.h"
#include "quotewin/options/ColorForm.h"
#include "quotewin/options/OptionForm.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Fills the current quotation's palette with made-up colours, then clicks in the picker and checks
// which colour comes back. Palette gives entry i the value base + i, so a colour read from the
// grid or returned by a click tells its own index, and a separate base tells one quotation's
// palette from another's. Choices travel through the return value of Choose and the global
// DialogText1, which TearDown clears so that nothing reaches the next test. Dialog handlers must
// be registered before the call or click that opens the picker.
class ColorFormTest : public testsupport::QuotationWindowFixture {
protected:
    void TearDown() override {
        DialogText1.clear();
        testsupport::CheckScript();
        QuotationWindowFixture::TearDown();
    }
    // Gives the current quotation's environment a palette of its own.
    static void Palette(int32_t base) {
        // The 56 entries match the picker's cells, 7 rows of 8: row 7, column 8 is (7 - 1) * 8 + 8
        // = 56.
        for (int i = 1; i <= 56; ++i)
            Current()->EnvironmentWorkbook().Formats().SetPaletteEntry(i, base + i);
    }
    static void ClickCell(ColorForm& form, int row, int col) {
        // The click goes to the focus proxy, so the cell's centre, converted to pixels, has the
        // proxy's own offset taken away.
        QWidget* view = form.Colors->focusProxy();
        const QPoint at = ui::ToPixels(form.Colors->View().CellRectangle(row, col)).center() - view->pos();
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
    }
    static std::vector<int32_t> Shown(ColorForm& form) {
        std::vector<int32_t> colours;
        const sheet::Workbook& book = form.Colors->Book();
        for (int r = 1; r <= ColorForm::Rows; ++r)
            for (int c = 1; c <= ColorForm::Columns; ++c) {
                const sheet::Fill fill = book.Formats().PatternSRC(book.Sheet(), r, c);
                EXPECT_EQ(fill.pattern, 1);
                EXPECT_EQ(fill.background.value, fill.foreground.value);
                colours.push_back(fill.foreground.value);
            }
        return colours;
    }
    static std::vector<int32_t> Expected(int32_t base) {
        std::vector<int32_t> colours;
        for (int i = 1; i <= 56; ++i)
            colours.push_back(base + i);
        return colours;
    }
};

// Each quotation offers its own environment's palette, row by row.
TEST_F(ColorFormTest, ThePickerShowsTheCurrentQuotationsPalette) {
    Palette(0x100000);
    {
        // The inner block destroys this picker before the second quotation is opened.
        ColorForm form;
        EXPECT_EQ(Shown(form), Expected(0x100000));
    }
    const QString other = Folder + QStringLiteral("Autre.DEV");
    testsupport::BuildQuotation(other, testsupport::RealisticContent({1, 2, 4}));
    Open(other);
    ASSERT_EQ(OpenCount(), 2) << testsupport::ScriptLog();
    ui::TestScript::ClearLog();
    // Palette acts on the current quotation, so it must follow Open.
    Palette(0x200000);
    ColorForm form;
    EXPECT_EQ(Shown(form), Expected(0x200000));
}

// A click answers the entry under it, in DialogText1 too; Escape answers nothing and leaves
// DialogText1 as it was.
TEST_F(ColorFormTest, AClickAnswersItsColourAndEscapeNone) {
    Palette(0x300000);
    const std::pair<int, int> cells[] = {{1, 1}, {7, 8}, {3, 5}};
    for (const auto& [row, col] : cells) {
        ui::TestScript::AnswerFormAs<ColorForm>([&](ColorForm& form) { ClickCell(form, row, col); });
        const std::optional<int32_t> chosen = ColorForm::Choose(nullptr);
        // Cell 3,5 is entry (3 - 1) * 8 + 5 = 21, so the colour is 0x300015 and DialogText1 holds
        // 3145749 in decimal.
        const int32_t entry = 0x300000 + (row - 1) * 8 + col;
        EXPECT_EQ(chosen, std::optional<int32_t>(entry)) << row << "," << col;
        EXPECT_EQ(DialogText1, QString::number(entry));
    }
    DialogText1 = QStringLiteral("avant");
    bool canceled = false;
    ui::TestScript::AnswerFormAs<ColorForm>([&](ColorForm& form) {
        form.Colors->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Read inside the handler, as the test has no form to ask once Choose returns.
        canceled = form.WasCanceled();
    });
    EXPECT_EQ(ColorForm::Choose(nullptr), std::nullopt);
    EXPECT_TRUE(canceled);
    EXPECT_EQ(DialogText1, QStringLiteral("avant"));
}

// The colour buttons write the chosen colour at once, black included, warn of the reindex once,
// and Ok reindexes; after Cancel the colour stays and nothing is reindexed; Escape changes nothing.
TEST_F(ColorFormTest, TheColourButtonsKeepTheColourAndReindexOnlyAtOk) {
    const QString warning =
        QStringLiteral("Pour que les nouvelles couleurs soient prises en compte, Zexora va réindexer votre devis.");
    // Entry i becomes colour i, then entry 1 is made 0, so cell 1,1 gives black and cell 2,3 gives
    // 8 + 3 = 11.
    Palette(0);
    w_->EnvironmentWorkbook().Formats().SetPaletteEntry(1, 0);
    // 255 differs from both picks, so a colour that is not written shows up.
    w_->GenHeaderColor = 255;
    w_->ForcedCellsColor = 255;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "Ok" : "Cancel");
        ui::TestScript::ClearLog();
        OptionForm form;
        // Marks the journal's end, so only calls made from here on are counted in this round.
        const size_t before = w_->CommandJournal().size();
        ui::TestScript::AnswerFormAs<ColorForm>([&](ColorForm& f) { ClickCell(f, 1, 1); });
        // One answer serves three buttons: the list compared below holds a single warning.
        ui::TestScript::Answer(ui::vbOK);
        form.BtnHeaderBackColor->click();
        EXPECT_EQ(w_->GenHeaderColor, 0);
        EXPECT_EQ(form.HeaderBackColor->property("colour").toInt(), 0);
        ui::TestScript::AnswerFormAs<ColorForm>([&](ColorForm& f) { ClickCell(f, 2, 3); });
        form.BtnForcedBackColor->click();
        EXPECT_EQ(w_->ForcedCellsColor, 11);
        ui::TestScript::AnswerFormAs<ColorForm>([&](ColorForm& f) {
            f.Colors->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        const int32_t unforced = w_->UnForcedCellsColor;
        form.BtnNonForcedBackColor->click();
        EXPECT_EQ(w_->UnForcedCellsColor, unforced);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{warning});
        EXPECT_EQ(ui::TestScript::Messages().front().icon, ui::vbExclamation);
        EXPECT_TRUE(DialogText1.isEmpty());
        (ok ? form.Command1 : form.Command2)->click();
        const std::vector<QString> calls(w_->CommandJournal().begin() + std::ptrdiff_t(before),
                                         w_->CommandJournal().end());
        EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("ReindexCurrentFile(true)")), ok ? 1 : 0);
        EXPECT_EQ(w_->ForcedCellsColor, 11);
        // Resets both colours so that the second round must write them again.
        w_->GenHeaderColor = 255;
        w_->ForcedCellsColor = 255;
    }
}

} // namespace
