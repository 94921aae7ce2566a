#pragma once
#include "tests/support/OpenQuotationFixture.h"

#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QAction>

namespace testsupport {

// A quotation of two chapters of three tasks opened in its window, with the main window's tools
// and the window's three sheet controls at hand. Content() may change the quotation first.
class QuotationWindowFixture : public OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        QuotationContent content = RealisticContent({2, 3, 12});
        Content(content);
        BuildQuotation(path_, content);
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << ScriptLog();
        w_ = Current();
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        w_ = nullptr;
        OpenQuotationFixture::TearDown();
    }
    virtual void Content(QuotationContent&) {}

    ui::Tool& Tool(const QString& id) { return main_->SSToolBarsMDIZX->Tools(id); }
    void Click(const QString& id) {
        QAction* action = main_->SSToolBarsMDIZX->Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        action->trigger();
    }
    ui::SheetControl& Grid(int index) { return *qobject_cast<ui::SheetControl*>(w_->F1Book1(index)); }

    const QString path_ = Folder + QStringLiteral("Fenetre.DEV");
    Poste* w_ = nullptr;
};

} // namespace testsupport
