/*
 * Exercises the table of open quotations and the functions that work on it: allocating and freeing
 * slots, the display path, the view code, the lock over all windows and the text of a task. The
 * tests share the global slots, the current slot number and the lock flags, which the fixture
 * resets around each test. Open() puts a real Poste window into a slot, and the tests then follow
 * how freeing, locking or activating changes that window and the globals. A slot counts as open
 * through QuotationSlotInUse, so allocating one is not enough to open a quotation.
 */
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "quotewin/shell/Poste.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class SlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForMainOnly::ResetQuotationSlots();
        WindowsLocked = false;
        // A flag left set by another test would change the outcome here; a running long operation,
        // for one, keeps the windows locked.
        LongOperationRunning = false;
        ClosingQuotationWindow = false;
        OpeningQuotation = false;
        HighlighterColor = 0;
    }
    void TearDown() override {
        // The windows go before the slots that lead to them. A free slot yields a null pointer,
        // for which delete does nothing.
        for (QuotationSlot& slot : QuotationSlots)
            delete dynamic_cast<Poste*>(slot.QuotationWindows);
        QuotationSlots.clear();
        ForMainOnly::ResetQuotationSlots();
    }

    // Opens a quotation the way the file command does: slot, window, then in use.
    int16_t Open(const QString& path, const QString& view = QStringLiteral("A")) {
        const int16_t slot = ForMainOnly::AllocateQuotationSlot();
        CurrentQuotationSlot = slot;
        auto* window = new Poste();
        window->QuotationIDValue = slot;
        window->TheWhereAmIStringValue = view;
        QuotationSlot& record = ForMainOnly::Slot(slot);
        record.QuotationWindows = window;
        record.QuotationFilePaths = path;
        // Allocation does not mark the slot. Until this line it is still free, and a second
        // AllocateQuotationSlot would return the same number.
        record.QuotationSlotInUse = true;
        return slot;
    }
    // Null when the slot holds no window, so use it only for slots filled by Open().
    Poste* Window(int16_t slot) { return dynamic_cast<Poste*>(ForMainOnly::Slot(slot).QuotationWindows); }
};

bool TreeAndGridsEnabled(Poste& w) {
    return w.Catalog()->isEnabled() && w.F1Book1(0)->isEnabled() && w.F1Book1(1)->isEnabled() &&
           w.F1Book1(2)->isEnabled();
}
// Not the mere opposite of TreeAndGridsEnabled: with one grid on and another off, both functions
// return false.
bool TreeAndGridsDisabled(Poste& w) {
    return !w.Catalog()->isEnabled() && !w.F1Book1(0)->isEnabled() && !w.F1Book1(1)->isEnabled() &&
           !w.F1Book1(2)->isEnabled();
}

} // namespace

TEST_F(SlotsTest, TheLowestFreeSlotIsReusedAndTheSlotsGrowWhenAllAreTaken) {
    // One slot exists even with no quotation open, so the first Open() takes slot 0 without
    // growing the table.
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 1);
    EXPECT_EQ(Open(QStringLiteral("C:\\A.DEV")), 0);
    EXPECT_EQ(Open(QStringLiteral("C:\\B.DEV")), 1);
    ForMainOnly::Slot(0).LabourCoefficients[3] = 1.25;
    EXPECT_EQ(Open(QStringLiteral("C:\\C.DEV")), 2);
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 3);
    // Growing keeps what the slots below hold.
    EXPECT_EQ(ForMainOnly::Slot(0).LabourCoefficients[3], 1.25);
    EXPECT_EQ(ForMainOnly::Slot(1).QuotationFilePaths, QStringLiteral("C:\\B.DEV"));

    // A QPointer turns null when its window is deleted, which is how the deletion is observed
    // below.
    QPointer<Poste> first = Window(0);
    ForMainOnly::FreeQuotationSlot(0);
    // Slot 0 lies below others, so it is emptied but stays in the table, and slots 1 and 2 keep
    // their numbers.
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 3);
    EXPECT_FALSE(ForMainOnly::Slot(0).QuotationSlotInUse);
    EXPECT_EQ(ForMainOnly::Slot(0).QuotationWindows, nullptr);
    EXPECT_EQ(ForMainOnly::Slot(0).QuotationFilePaths, QString());
    // The other per-quotation tables stay until a new quotation loads over them.
    EXPECT_EQ(ForMainOnly::Slot(0).LabourCoefficients[3], 1.25);
    // Freeing another slot leaves the current one alone.
    EXPECT_EQ(CurrentQuotationSlot, 2);
    // The window is deleted through a posted event, and no event loop runs here to deliver it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    EXPECT_EQ(ForMainOnly::AllocateQuotationSlot(), 0);
    // The slot handed out again is still marked free; the caller has to mark it, as Open() does.
    EXPECT_FALSE(ForMainOnly::Slot(0).QuotationSlotInUse);
}

TEST_F(SlotsTest, OnlyTheTopSlotIsRemoved) {
    Open(QStringLiteral("C:\\A.DEV"));
    Open(QStringLiteral("C:\\B.DEV"));
    Open(QStringLiteral("C:\\C.DEV"));
    Open(QStringLiteral("C:\\D.DEV"));
    ForMainOnly::FreeQuotationSlot(2);
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 4);
    // The last Open() made slot 3 current, and freeing slot 2 does not change that.
    EXPECT_EQ(CurrentQuotationSlot, 3);
    // Freeing the top slot while the one below is free removes the top one only.
    ForMainOnly::FreeQuotationSlot(3);
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 3);
    // The current slot was the one removed. Slot 2 still exists but is free, so the choice passes
    // over it to slot 1, which is open.
    EXPECT_EQ(CurrentQuotationSlot, 1);
    // Slot 1 is open as well, so slot 0 is not the only one.
    EXPECT_FALSE(ForMainOnly::IsOnlyOpenQuotation(0));

    ForMainOnly::FreeQuotationSlot(0);
    EXPECT_TRUE(ForMainOnly::IsOnlyOpenQuotation(1));
    // Slot 1 is not the top one: nothing shrinks; the last quotation gone, the current slot
    // still names a slot that exists.
    ForMainOnly::FreeQuotationSlot(1);
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 3);
    // Only the range is checked, not which of the free slots it is.
    EXPECT_LT(CurrentQuotationSlot, ForMainOnly::QuotationSlotCount());
    EXPECT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("X"));
    EXPECT_THROW(ForMainOnly::FreeQuotationSlot(7), basic::Error);
}

TEST_F(SlotsTest, TheDisplayPathIsInProperCaseAndNamesTheSharingUser) {
    struct Case {
        QString path;
        // When this is filled, it is shown in place of path: a cached copy appears under the name
        // of the file it was made from.
        QString original;
        QString shown;
        QString user;
    };
    // The user is the text between an opening brace and the closing one after it, in the capitals
    // of the stored path, though the path shown has small letters. Empty braces, or braces the
    // wrong way round, give no user.
    const Case cases[] = {
        {QStringLiteral("D:\\DEVIS\\RUE 1 {POSTE3}.DEV"), QString(),
         QStringLiteral("D:\\devis\\rue 1 {poste3}.dev"), QStringLiteral("POSTE3")},
        {QStringLiteral("D:\\DEVIS\\RUE {}.DEV"), QString(), QStringLiteral("D:\\devis\\rue {}.dev"),
         QString()},
        {QStringLiteral("D:\\DEVIS\\RUE }X{.DEV"), QString(), QStringLiteral("D:\\devis\\rue }x{.dev"),
         QString()},
        {QStringLiteral("C:\\CACHEZXV\\COPIE.DEV"), QStringLiteral("E:\\CHANTIER {MARTIN}.DVZ"),
         QStringLiteral("E:\\chantier {martin}.dvz"), QStringLiteral("MARTIN")},
    };
    const int16_t slot = Open(QString());
    for (const Case& c : cases) {
        ForMainOnly::Slot(slot).QuotationFilePaths = c.path;
        ForMainOnly::Slot(slot).QuotationOriginalPaths = c.original;
        // An old name is put there first, so the cases without a user show that it is cleared and
        // not merely left unset.
        Window(slot)->State().TheGlobalSharingUSER = QStringLiteral("AVANT");
        EXPECT_EQ(ForMainOnly::GetQuotationPath(slot), c.shown);
        EXPECT_EQ(Window(slot)->State().TheGlobalSharingUSER, c.user);
    }
    // The slot allocated here has no window and no path; asking for its path must give an empty
    // text, not an error.
    EXPECT_EQ(ForMainOnly::GetQuotationPath(ForMainOnly::AllocateQuotationSlot()), QString());
}

TEST_F(SlotsTest, TheViewCodeWaitsForAWindowStillLoading) {
    EXPECT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("X"));
    Open(QStringLiteral("C:\\A.DEV"), QStringLiteral("M"));
    EXPECT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("M"));

    basic::ScopedTestClock clock;
    // An empty view code marks a window that is still loading.
    const int16_t loading = Open(QStringLiteral("C:\\B.DEV"), QString());
    const int64_t start = clock.MonotonicMs();
    // The letter never comes, so the call gives up after 2000 ms on the test clock and falls back
    // to "A".
    EXPECT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("A"));
    EXPECT_EQ(clock.MonotonicMs() - start, 2000);

    // A letter set during the first wait is seen after it.
    Window(loading)->TheWhereAmIStringValue.clear();
    // A zero timer fires only once events are processed, which happens inside the wait of
    // GetWhereAmI. The letter therefore arrives after the first look at the window.
    QTimer::singleShot(0, [&] { Window(loading)->TheWhereAmIStringValue = QStringLiteral("E"); });
    EXPECT_EQ(ForMainOnly::GetWhereAmI(), QStringLiteral("E"));
}

TEST_F(SlotsTest, TheLockLeavesOnlyTheCurrentWindowsTreeAndGridsEnabled) {
    Open(QStringLiteral("C:\\A.DEV"));
    Open(QStringLiteral("C:\\B.DEV"));
    Open(QStringLiteral("C:\\C.DEV"));
    CurrentQuotationSlot = 1;

    ForMainOnly::EnableAllWindows(false);
    EXPECT_TRUE(WindowsLocked);
    EXPECT_FALSE(ToolEventsEnabled);
    for (int16_t s : {0, 1, 2}) {
        EXPECT_FALSE(Window(s)->isEnabled()) << s;
        EXPECT_TRUE(TreeAndGridsDisabled(*Window(s))) << s;
    }

    // A long operation keeps everything locked.
    LongOperationRunning = true;
    ForMainOnly::EnableAllWindows(true);
    EXPECT_TRUE(WindowsLocked);
    for (int16_t s : {0, 1, 2})
        EXPECT_FALSE(Window(s)->isEnabled()) << s;
    // Needed before the next call, which would otherwise change nothing again.
    LongOperationRunning = false;

    ForMainOnly::EnableAllWindows(true);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(ToolEventsEnabled);
    // Enabling several windows in turn must not shift the current slot, since it decides whose
    // tree and grids come alive.
    EXPECT_EQ(CurrentQuotationSlot, 1);
    for (int16_t s : {0, 1, 2})
        EXPECT_TRUE(Window(s)->isEnabled()) << s;
    // All windows are enabled again, but only the current one gets its tree and grids back.
    EXPECT_TRUE(TreeAndGridsEnabled(*Window(1)));
    EXPECT_TRUE(TreeAndGridsDisabled(*Window(0)));
    EXPECT_TRUE(TreeAndGridsDisabled(*Window(2)));

    // Activating another window moves the live grids to it.
    Window(2)->Form_Activate();
    EXPECT_EQ(CurrentQuotationSlot, 2);
    EXPECT_TRUE(TreeAndGridsEnabled(*Window(2)));
    EXPECT_TRUE(TreeAndGridsDisabled(*Window(1)));

    // While locked, activation changes nothing.
    ForMainOnly::EnableAllWindows(false);
    Window(0)->Form_Activate();
    // Windows 0 and 2 are both locked here; had the activation counted, the current slot would be
    // 0.
    EXPECT_EQ(CurrentQuotationSlot, 2);
}

TEST_F(SlotsTest, TaskPathsLoseTheirBracketedTexts) {
    struct Case {
        QString path;
        QString text;
    };
    // Only an opening bracket with a closing one after it is cut out; a lone "[b" or an early "]"
    // stays. Blanks at the end go, but the blank before the backslash stays, so "Rue 1 [a]\Mur
    // [b]" becomes "Rue 1 \Mur".
    const Case cases[] = {
        {QStringLiteral("Rue 1 [a]\\Mur [b]"), QStringLiteral("Rue 1 \\Mur")},
        {QStringLiteral("Rue 1 [a]\\Mur [b"), QStringLiteral("Rue 1 \\Mur [b")},
        {QStringLiteral("Sans crochet"), QStringLiteral("Sans crochet")},
        {QStringLiteral("Fin ]début [x]"), QStringLiteral("Fin ]début")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForMainOnly::RemoveBracketedParts(c.path), c.text) << c.path.toStdString();

    const int16_t slot = Open(QStringLiteral("C:\\A.DEV"));
    ui::TreeView& tree = *Window(slot)->Tree().CatalogTree;
    // Nodes are numbered in the order they are added: this one is 1 and its child is 2.
    tree.Add(QString(), ui::tvwLast, QStringLiteral("1A"), QStringLiteral("Rue 1 [a]"));
    tree.Add(QStringLiteral("1A"), ui::tvwChild, QStringLiteral("2A"), QStringLiteral("Mur [b]"));
    // The text of node 2 is joined to that of its parent with a backslash before the brackets are
    // removed.
    EXPECT_EQ(ForMainOnly::GetTaskPathText(2), QStringLiteral("Rue 1 \\Mur"));
    // This number gives an empty text, whereas 3, just past the last node, raises an error.
    EXPECT_EQ(ForMainOnly::GetTaskPathText(20000), QString());
    EXPECT_THROW(ForMainOnly::GetTaskPathText(3), basic::Error);
}
