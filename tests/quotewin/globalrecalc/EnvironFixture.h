#pragma once
#include "tests/quotewin/recalc/RecalcFixture.h"

#include "mainwin/MDIZX.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/environment/PosteEnvironment.h"

#include <QString>

namespace testsupport {

// A quotation opened in the real window with its environment workbook in view E, whose pricing
// mode is chosen through the main toolbar's combo, and whose sheets, names and stored rows the
// tests read back.
class EnvironFixture : public RecalcFixture {
protected:
    static constexpr int Calc = 2, Labour = 3, Supply = 4, Makers = 5, Families = 6, UserFields = 7,
                         Currencies = 8, Custom = 9;

    Poste* OpenInViewE(const QuotationContent& content, const QString& name = QStringLiteral("Env")) {
        Poste* w = OpenQuotation(content, name);
        if (!w)
            return nullptr;
        w->MenuStrip(QStringLiteral("E"));
        ui::TestScript::ClearLog();
        return w;
    }
    static sheet::Workbook& Env(Poste* w) { return w->Environment().Book(); }
    // The mode chosen in the combo, as the user picks an item of its list.
    void ChooseMode(int index) {
        ui::ToolBarsControl& bars = *main_->SSToolBarsMDIZX;
        ASSERT_TRUE(bars.UserComboChoose(bars.Tools(QStringLiteral("ID_Mode")), index));
    }
    int ComboIndex() { return main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Mode")).ListIndex(); }
    // Costs typed into the labour and supply sheets, as a refresh leaves them, and the selling
    // price C7 of the price summary.
    static void Costs(Poste* w, double labour, double supply, double selling) {
        sheet::Workbook& book = Env(w);
        book.SetNumberSRC(Labour, 5, 3, labour);
        book.SetNumberSRC(Supply, 5, 3, supply);
        book.SetNumberSRC(Calc, 7, 3, selling);
        book.Calc().Recalc();
    }
    static double Number(Poste* w, int sheet, int row, int col) { return Env(w).NumberSRC(sheet, row, col); }
    static QString Formula(Poste* w, int sheet, int row, int col) { return Env(w).FormulaSRC(sheet, row, col); }
    static QString Text(Poste* w, int sheet, int row, int col) { return Env(w).TextSRC(sheet, row, col); }
};

} // namespace testsupport
