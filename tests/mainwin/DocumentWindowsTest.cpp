// The document windows of the real main window: where a database window comes on screen, what the
// window menu's arrangements do with the quotation windows.
#include "tests/bases/groups/GroupWindowFixture.h"

#include <QTest>

#include <QAction>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

using ui::TestScript;

class DocumentWindowsTest : public testsupport::GroupWindowTest {
protected:
    void SetUp() override {
        GroupWindowTest::SetUp();
        main_->resize(1600, 1000);
        main_->show();
        Settle();
    }
    void TearDown() override {
        CloseArticleWindows();
        GroupWindowTest::TearDown();
    }
    QMdiArea& Area() { return *main_->MdiArea(); }
    static QMdiSubWindow* Frame(QWidget* form) {
        return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
    }
    // The window is the active child of the document area and lies over every other.
    ::testing::AssertionResult InFront(QWidget* form) {
        QMdiSubWindow* frame = Frame(form);
        if (!frame)
            return ::testing::AssertionFailure() << "no child window";
        if (Area().activeSubWindow() != frame)
            return ::testing::AssertionFailure() << "not the active child";
        if (Area().subWindowList(QMdiArea::StackingOrder).last() != frame)
            return ::testing::AssertionFailure() << "behind another child";
        return ::testing::AssertionSuccess();
    }
    ListArtMatrix* OpenArticles(int n, const QString& name) {
        CurrentPathNumber = int16_t(n);
        AnswerChooser(name);
        Click(QStringLiteral("ID_AccessData"));
        Settle();
        return ArticleWindow(0);
    }
};

TEST_F(DocumentWindowsTest, ADatabaseWindowOpenedOrCalledBackComesInFrontOfTheMaximisedQuotation) {
    Poste* quotation = NewQuotation(QStringLiteral("Rue.dev"));
    ASSERT_NE(quotation, nullptr);
    ASSERT_TRUE(Frame(quotation)->isMaximized());
    TestScript::ClearLog();
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    ListArtMatrix* articles = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_NE(articles, nullptr);
    EXPECT_TRUE(InFront(articles));
    EXPECT_TRUE(Frame(articles)->isMaximized());
    EXPECT_EQ(Frame(articles)->geometry(), Area().viewport()->rect());
    // Restored, it takes the place its load chose: inside the area, not covering it.
    Frame(articles)->showNormal();
    const QRect restored = Frame(articles)->geometry();
    EXPECT_NE(restored, Area().viewport()->rect());
    EXPECT_TRUE(Area().viewport()->rect().contains(restored));
    Frame(articles)->showMaximized();

    // Back on the quotation, the user asks for the same base: the window already open comes back
    // in front, and stays there when no second one is wanted.
    Area().setActiveSubWindow(Frame(quotation));
    ASSERT_TRUE(InFront(quotation));
    AnswerChooser(QStringLiteral("Plomberie.ZXB"));
    TestScript::Answer(ui::vbNo);
    Click(QStringLiteral("ID_AccessData"));
    Settle();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("La base : Plomberie.ZXB est déjà présente à l'écran !\r\n\r\n"
                                         "Souhaitez vous en ouvrir une seconde instance ?")});
    EXPECT_EQ(ArticleWindowsInUse(), 1);
    EXPECT_TRUE(InFront(articles));
    EXPECT_EQ(Frame(articles)->geometry(), Area().viewport()->rect());
}

TEST_F(DocumentWindowsTest, CascadeStepsTheQuotationWindowsOneTitleApart) {
    Poste* first = NewQuotation(QStringLiteral("Rue.dev"));
    Poste* second = NewQuotation(QStringLiteral("Gare.dev"));
    ASSERT_TRUE(first && second && first != second);
    ASSERT_TRUE(Frame(second)->isMaximized());
    Click(QStringLiteral("ID_Cascade"));
    Settle();
    const QSize area = Area().viewport()->size();
    QStyleOptionTitleBar title;
    title.initFrom(Frame(first));
    const int step = Frame(first)->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, Frame(first));
    int i = 0;
    for (Poste* w : {first, second}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Frame(w)->isMaximized());
        EXPECT_EQ(Frame(w)->pos(), QPoint(i * step, i * step));
        EXPECT_EQ(Frame(w)->width(), std::max(area.width() * 2 / 3, Frame(w)->minimumWidth()));
        EXPECT_EQ(Frame(w)->height(), std::max(area.height() * 2 / 3, Frame(w)->minimumHeight()));
        ++i;
    }
    // The window the user worked in stays in front.
    EXPECT_TRUE(InFront(second));
}

// The window whose keys an action's shortcut takes: that of the widgets showing it, a menu
// standing for the window it opens in.
QWidget* ShortcutWindow(const QWidget* shown) {
    while (qobject_cast<const QMenu*>(shown) && shown->parentWidget())
        shown = shown->parentWidget();
    return shown->window();
}

// Every key sequence that more than one action or shortcut answers in one window, with the
// texts of those actions.
QStringList ShortcutsTakenTwice(const QList<QWidget*>& windows) {
    QMap<QPair<QWidget*, QString>, QSet<QString>> takers;
    QSet<QObject*> seen;
    for (QWidget* window : windows) {
        for (QAction* action : window->findChildren<QAction*>()) {
            if (seen.contains(action))
                continue;
            seen.insert(action);
            for (const QKeySequence& keys : action->shortcuts())
                for (QObject* shown : action->associatedObjects())
                    if (auto* widget = qobject_cast<QWidget*>(shown))
                        takers[{ShortcutWindow(widget), keys.toString()}].insert(
                            action->objectName() + QLatin1Char(':') + action->text());
        }
        for (QShortcut* shortcut : window->findChildren<QShortcut*>())
            if (auto* widget = qobject_cast<QWidget*>(shortcut->parent()))
                for (const QKeySequence& keys : shortcut->keys())
                    takers[{widget->window(), keys.toString()}].insert(QStringLiteral("shortcut of ") +
                                                                       widget->objectName());
    }
    QStringList twice;
    for (auto it = takers.cbegin(); it != takers.cend(); ++it)
        if (it.value().size() > 1)
            twice << it.key().first->objectName() + QLatin1Char(' ') + it.key().second + QStringLiteral(": ") +
                         QStringList(it.value().values()).join(QStringLiteral(", "));
    return twice;
}

TEST_F(DocumentWindowsTest, EveryShortcutHasOneActionInEachWindow) {
    ASSERT_NE(NewQuotation(QStringLiteral("Rue.dev")), nullptr);
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_NE(OpenArticles(3, QStringLiteral("Plomberie.ZXB")), nullptr);
    MakeGroupBase(3, QStringLiteral("Ensembles.GRP"));
    ListGroupMatrix* groups = Open(3, QStringLiteral("Ensembles.GRP"));
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(Area().subWindowList().size(), 2);
    // The close of a child window's frame menu among them before, on Ctrl+W as the tool that closes
    // the quotation.
    QList<QWidget*> windows{main_, groups->window()};
    for (QMdiSubWindow* frame : Area().subWindowList())
        windows << frame;
    EXPECT_EQ(ShortcutsTakenTwice(windows), QStringList());
}

TEST_F(DocumentWindowsTest, CtrlWInAChangedQuotationAsksWhetherToSaveIt) {
    QApplication::setActiveWindow(main_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    Poste* quotation = NewQuotation(QStringLiteral("Rue.dev"));
    ASSERT_NE(quotation, nullptr);
    // A first task added under the root by its tool changes the quotation and leaves the keys in
    // its window.
    Click(QStringLiteral("ID_Nouveausous-poste"));
    Settle();
    ASSERT_NE(quotation->State().NeedToSave, 0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_TRUE(quotation->isAncestorOf(QApplication::focusWidget()));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbCancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Voulez vous enregistrer les modifications dans C:\\devis\\rue.dev ?")});
    // Cancelled: the quotation stays open.
    EXPECT_EQ(OpenCount(), 1);
    quotation->State().NeedToSave = 0;
}

// Every tool of every toolbar of a control shows an image and a tip written for the user: no
// design caption made of run-together words ("ButtonCopy", "PremiereLigne") and no English one.
QStringList ToolsWithoutLook(const ui::ToolBarsControl& bars) {
    static const QRegularExpression joinedWords(QStringLiteral("[a-z][A-Z]"));
    static const QStringList english = {QStringLiteral("Align Left"), QStringLiteral("Center"),
                                        QStringLiteral("Align Right"), QStringLiteral("Currency"),
                                        QStringLiteral("Percent"), QStringLiteral("Font")};
    QStringList faults;
    for (const auto& band : bars.AllBands()) {
        if (band->Kind() != ui::BandKind::ToolBar)
            continue;
        for (const ui::ToolEntry& entry : band->Entries()) {
            if (entry.IsSeparator())
                continue;
            const QAction* action = bars.Action(entry.tool->ID());
            const QString tip = action->toolTip();
            // A combo shows its value, not an image.
            if (!entry.tool->IsCombo() && action->icon().isNull())
                faults << entry.tool->ID() + QStringLiteral(" has no image");
            if (tip.isEmpty() || tip.contains(joinedWords) || english.contains(tip))
                faults << entry.tool->ID() + QStringLiteral(" has the tip \"") + tip + QLatin1Char('"');
            if (entry.tool->Description().isEmpty())
                faults << entry.tool->ID() + QStringLiteral(" has no description");
        }
    }
    return faults;
}

TEST_F(DocumentWindowsTest, EveryToolOnAToolbarShowsAnImageAndAFrenchTip) {
    MakeBase(3, QStringLiteral("Plomberie.ZXB"));
    ListArtMatrix* articles = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_NE(articles, nullptr);
    MakeGroupBase(3, QStringLiteral("Ensembles.GRP"));
    ListGroupMatrix* groups = Open(3, QStringLiteral("Ensembles.GRP"));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(ToolsWithoutLook(Bars()), QStringList());
    EXPECT_EQ(ToolsWithoutLook(*articles->SSActiveToolBars1), QStringList());
    EXPECT_EQ(ToolsWithoutLook(*groups->SSActiveToolBars1), QStringList());
    // The two tools that stood on the main toolbar as their design captions show images.
    QToolBar* general = Bars().ToolBar(QStringLiteral("General"));
    for (const char* id : {"ID_ButtonCopy", "ID_ButtonPaste"}) {
        auto* button = qobject_cast<QToolButton*>(general->widgetForAction(Bars().Action(QString::fromLatin1(id))));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << id;
        EXPECT_FALSE(button->icon().isNull()) << id;
    }
    EXPECT_EQ(Bars().Action(QStringLiteral("ID_ButtonCopy"))->toolTip(), QStringLiteral("Copier"));
    EXPECT_EQ(Bars().Action(QStringLiteral("ID_ButtonPaste"))->toolTip(), QStringLiteral("Coller"));
}

} // namespace
