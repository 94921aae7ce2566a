#pragma once
#include "tests/quotewin/buildup/BuildUpFixture.h"

#include "mainwin/MDIZX.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/forms/MinutesAttrib.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace testsupport {

// A priced quotation of the shared builder opened in the real window on the build-up sheet of its
// first task, whose layout dialog the tests open through the main window's tool and drive through
// its controls.
class LayoutsFixture : public BuildUpFixture {
protected:
    Poste* OpenPriced(const QString& name = QStringLiteral("Presentation")) {
        QuotationContent c = RealisticPricedContent({1, 2, 12});
        path_ = Folder + name + QStringLiteral(".DEV");
        BuildQuotation(path_, c);
        Open(path_);
        EXPECT_EQ(OpenCount(), 1) << ScriptLog();
        if (OpenCount() != 1)
            return nullptr;
        Poste* w = Current();
        w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(2));
        w->MenuStrip(QStringLiteral("M"));
        ui::DoEvents();
        ui::TestScript::ClearLog();
        return w;
    }
    static QuotationSlot& Slot() { return ForMainOnly::Slot(CurrentQuotationSlot); }

    // The user's click on the layout tool, the dialog answered by `act`.
    void Present(const std::function<void(MinutesAttrib&)>& act) {
        ui::TestScript::AnswerFormAs<MinutesAttrib>([act](MinutesAttrib& d) {
            act(d);
            if (d.isVisible())
                d.Command1[2]->click();
        });
        QAction* action = main_->SSToolBarsMDIZX->Action(QStringLiteral("ID_PresMinutes"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        ui::DoEvents();
    }

    // --- The dialog's lists as the user sees them.
    static int Row(const ui::ListView& list, const QString& text) {
        for (int i = 1; i <= list.Count(); ++i)
            if (list.Text(i) == text)
                return i;
        return 0;
    }
    static QStringList Texts(const ui::ListView& list) {
        QStringList texts;
        for (int i = 1; i <= list.Count(); ++i)
            texts << list.Text(i);
        return texts;
    }
    // The entries of the displayed list with their letters: "Libellé:E".
    static QStringList Shown(const MinutesAttrib& d) {
        QStringList texts;
        for (int i = 1; i <= d.ListView2->Count(); ++i)
            texts << d.ListView2->Text(i) + QLatin1Char(':') + d.ListView2->Text(i, 2);
        return texts;
    }
    // A click on an entry of a list, as the mouse gives it.
    static void ClickEntry(ui::ListView& list, int row) {
        list.scrollToItem(list.topLevelItem(row - 1));
        const QRect r = list.visualItemRect(list.topLevelItem(row - 1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
        ui::DoEvents();
    }
    static void ClickEntry(ui::ListView& list, const QString& text) {
        const int row = Row(list, text);
        ASSERT_GT(row, 0) << text.toStdString();
        ClickEntry(list, row);
    }
    // Text typed by the keyboard into the control that has the focus.
    static void TypeKeys(const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
        ui::DoEvents();
    }
    static QString Caption(int field) { return MinuteFieldCatalogue[size_t(field)].Caption; }
};

} // namespace testsupport
