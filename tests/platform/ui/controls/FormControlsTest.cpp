// The small controls of the forms: key codes, masked and plain text boxes, lists, tabs, status
// panels, the wheel hook; each through the events a user produces.
#include "platform/basic/Error.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/MouseWheel.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TextBox.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

TEST(KeyMap, QtKeysBecomeVirtualKeyCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    // The keypad has codes of its own: 7 is 55 on the main row and 103 on the keypad. The keypad's
    // period and comma both give 110, so the decimal key does not depend on the layout, and both
    // Enter keys give 13.
    const Case cases[] = {
        {Qt::Key_PageUp, {}, 33},
        {Qt::Key_Down, {}, 40},
        {Qt::Key_Delete, {}, 46},
        {Qt::Key_7, {}, 55},
        {Qt::Key_Q, {}, 81},
        {Qt::Key_7, Qt::KeypadModifier, 103},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Period, Qt::KeypadModifier, 110},
        {Qt::Key_Comma, Qt::KeypadModifier, 110},
        {Qt::Key_F2, {}, 113},
        {Qt::Key_F9, {}, 120},
        {Qt::Key_Return, {}, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, {}, 27},
        {Qt::Key_Comma, {}, 188},
        {Qt::Key_Period, {}, 190},
        {Qt::Key_Shift, {}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ui::KeyMap::VirtualKey(c.key, c.mods), c.code);
    }
    // The "2" key of a French keyboard types "é": its code is still the digit's.
    EXPECT_EQ(ui::KeyMap::VirtualKey(Qt::Key_Eacute, {}, 11), 50);
    // The mask has one bit for each modifier, so Shift and Control together give 3.
    EXPECT_EQ(ui::KeyMap::ShiftMask(Qt::ShiftModifier | Qt::ControlModifier), 3);
    EXPECT_EQ(ui::KeyMap::QtKeyOf(40), int(Qt::Key_Down));
}

TEST(KeyMap, LockStatesFollowTheKeysTyped) {
    // The lock states are static and shared by all the tests, so this one starts from a known
    // value and ends by setting Num Lock on again.
    ui::KeyMap::SetNumLock(false);
    // A keypad key that types a digit implies that Num Lock is on. The same keypad sending an
    // arrow, as below, implies that it is off.
    ui::KeyMap::Observe(QKeyEvent(QEvent::KeyPress, Qt::Key_4, Qt::KeypadModifier, QStringLiteral("4")));
    EXPECT_TRUE(ui::KeyMap::NumLock());
    ui::KeyMap::Observe(QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::KeypadModifier));
    EXPECT_FALSE(ui::KeyMap::NumLock());
    // A capital without Shift means that Caps Lock is on. A capital with Shift means that it is
    // off, since the lock would have turned it into a small letter.
    ui::KeyMap::Observe(QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, QStringLiteral("A")));
    EXPECT_TRUE(ui::KeyMap::CapsLock());
    ui::KeyMap::Observe(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A")));
    EXPECT_FALSE(ui::KeyMap::CapsLock());
    ui::KeyMap::SetNumLock(true);
}

TEST(TextBox, KeyPressCanRefuseOrReplaceAndDigitsOnlyBeeps) {
    ui::TextBox box;
    // The handler edits the key in place: 0 refuses it, and any other value is typed instead.
    // Subtracting 32 turns 'a' (97) into 'A' (65), so "axb" ends as "AB".
    QObject::connect(&box, &ui::TextBox::KeyPress, &box, [](int& k) {
        if (k == 'x')
            k = 0;
        else if (k >= 'a' && k <= 'z')
            k -= 32;
    });
    QTest::keyClicks(&box, QStringLiteral("axb"));
    EXPECT_EQ(box.Text(), QStringLiteral("AB"));

    ui::TextBox digits;
    digits.SetDigitsOnly(true);
    // The "a" is refused with a beep, leaving "123". Backspace still works in a digits-only box
    // and leaves "12".
    QTest::keyClicks(&digits, QStringLiteral("12a3"));
    QTest::keyClick(&digits, Qt::Key_Backspace);
    EXPECT_EQ(digits.Text(), QStringLiteral("12"));
    // Checked first because back() on an empty log is undefined.
    ASSERT_FALSE(ui::TestScript::Log().empty());
    EXPECT_EQ(ui::TestScript::Log().back().kind, ui::DialogKind::Beep);
}

TEST(MaskedEdit, DateMaskShowsBlanksTakesDigitsAndRefusesMisfits) {
    ui::MaskedEdit date;
    date.SetPromptChar(QLatin1Char(' '));
    // Each 9 takes a digit and the dots stay put. With a blank as prompt character, the empty text
    // still has the mask's full ten characters.
    date.SetMask(QStringLiteral("99.99.9999"));
    EXPECT_EQ(date.Text(), QStringLiteral("  .  .    "));
    EXPECT_TRUE(date.IsEmpty());
    QSignalSpy changes(&date, &ui::MaskedEdit::Change);
    date.setFocus();
    date.setCursorPosition(0);
    // The third digit passes over the dot by itself: "0703" becomes "07.03." with the year still
    // blank.
    QTest::keyClicks(&date, QStringLiteral("0703"));
    EXPECT_EQ(date.Text(), QStringLiteral("07.03.    "));
    EXPECT_GT(changes.count(), 0);
    date.SetText(QStringLiteral("31.12.2024"));
    EXPECT_EQ(date.Text(), QStringLiteral("31.12.2024"));
    // ClipText leaves out the mask's literals.
    EXPECT_EQ(date.ClipText(), QStringLiteral("31122024"));
    // A slash does not fit where the mask has a dot, so the whole text is refused by throwing.
    EXPECT_THROW(date.SetText(QStringLiteral("31/12/2024")), basic::Error);

    ui::MaskedEdit time;
    time.SetPromptChar(QLatin1Char(' '));
    time.SetMask(QStringLiteral("99:99"));
    EXPECT_EQ(time.Text(), QStringLiteral("  :  "));
}

TEST(MaskedEdit, TheFormatShowsWhileTheBoxIsNotEdited) {
    struct Case {
        const char* mask;
        const char* format;
        const char* text;
        const char* shown;
    };
    // The format works on the value the text stands for: "1234" is padded to six digits, and
    // "h\hnn" writes an escaped, literal h between hours and minutes. A text that is not yet a
    // full date is shown unchanged.
    const Case cases[] = {
        {"99.99.9999", "dd.mm.yyyy", "05.03.2024", "05.03.2024"},
        {"99.99.9999", "d mmmm yyyy", "05.03.2024", "5 mars 2024"},
        {"99.99.9999", "d mmmm yyyy", "05.03.    ", "05.03.    "}, // no date yet: as it is
        {"99.99.9999", "d mmmm yyyy", "  .  .    ", "  .  .    "}, // empty: as it is
        {"99:99", "hh:mm", "07:05", "07:05"},
        {"99:99", "h\\hnn", "07:05", "7h05"},
        {"9999", "000000", "1234", "001234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ui::MaskedEdit box;
        box.SetPromptChar(QLatin1Char(' '));
        box.SetMask(QString::fromUtf8(c.mask));
        box.SetFormat(QString::fromUtf8(c.format));
        // Set last, once the mask it has to fit is in place.
        box.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(box.FormattedText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(box.Text(), QString::fromUtf8(c.text)) << "Text keeps what the mask holds";
    }

    // Without the focus the box shows the format; with it, the mask comes back for editing.
    QWidget form;
    // Two boxes on one form, so that the focus has somewhere else to go.
    auto* date = new ui::MaskedEdit(&form);
    auto* other = new ui::TextBox(&form);
    other->move(0, 40);
    date->SetPromptChar(QLatin1Char(' '));
    date->SetMask(QStringLiteral("99.99.9999"));
    date->SetFormat(QStringLiteral("d mmmm yyyy"));
    date->SetText(QStringLiteral("31.12.2024"));
    form.show();
    // Qt gives keyboard focus only to a widget of the active window, so the form must be active
    // before setFocus can take effect.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(date->DisplayedText(), QStringLiteral("31 décembre 2024"));
    // Grabbing makes the box paint itself while the format is showing.
    EXPECT_FALSE(date->grab().isNull());
    date->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(date->hasFocus());
    EXPECT_EQ(date->DisplayedText(), QStringLiteral("31.12.2024"));
    date->setCursorPosition(0);
    // Typing replaces the characters at the cursor instead of inserting, so "31" becomes "01" and
    // the rest of the date stays.
    QTest::keyClicks(date, QStringLiteral("01"));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(date->Text(), QStringLiteral("01.12.2024"));
    // The formatted text follows the edit once the focus has left again.
    EXPECT_EQ(date->DisplayedText(), QStringLiteral("1 décembre 2024"));
}

TEST(ComboBox, SortedItemsAndClickOnChoiceByUserOrCode) {
    ui::ComboBox combo(ui::vbComboDropdownList);
    combo.SetSorted(true);
    // Sorting ignores case, which gives Acier, béton, Mortier. By character code the small "b"
    // would come after "M".
    for (const char* t : {"Mortier", "béton", "Acier"})
        combo.AddItem(QString::fromUtf8(t));
    EXPECT_EQ(combo.List(1), QStringLiteral("béton"));
    // Acier was added last but sorts first, so NewIndex gives the place where the item ended up.
    EXPECT_EQ(combo.NewIndex(), 0);
    EXPECT_EQ(combo.ListIndex(), -1) << "adding items chooses nothing";
    QSignalSpy clicks(&combo, &ui::ComboBox::Click);
    combo.SetListIndex(2);
    // Choosing the item already chosen still raises Click, hence two clicks.
    combo.SetListIndex(2);
    EXPECT_EQ(clicks.count(), 2);
    // The text is matched without regard to case, accent included, and selects "béton" at index 1.
    combo.SetText(QStringLiteral("BÉTON"));
    EXPECT_EQ(combo.ListIndex(), 1);
    // A dropdown list takes only texts it holds. ADD_FAILURE is reached only if SetText does not
    // throw.
    try {
        combo.SetText(QStringLiteral("Bois"));
        ADD_FAILURE() << "no error";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 383);
    }
    combo.SetListSuppressed(true);
    QSignalSpy drops(&combo, &ui::ComboBox::DropDown);
    // With the list suppressed, DropDown is still raised.
    combo.showPopup();
    EXPECT_EQ(drops.count(), 1);
}

TEST(ListBox, SelectionKindsAndClicks) {
    ui::ListBox list;
    list.AddItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QSignalSpy clicks(&list, &ui::ListBox::Click);
    list.SetListIndex(1);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(list.Selected(1));
    // Item 1 stays selected when the kind of selection changes, so adding items 0 and 2 gives
    // three.
    list.SetMultiSelect(ui::vbMultiSelectSimple);
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    EXPECT_EQ(list.SelCount(), 3);
    // A lower bound: selecting by code raises Click here too, and the test does not fix how many
    // times beyond that.
    EXPECT_GE(clicks.count(), 3);
    list.SetItemData(2, 42);
    EXPECT_EQ(list.ItemData(2), 42);
    EXPECT_THROW(list.List(3), basic::Error);
}

TEST(TabDialog, ClickTellsThePreviousTabAlsoWhenCodeSelects) {
    ui::TabDialog tabs;
    tabs.AddTab(QStringLiteral("Général"));
    tabs.AddTab(QStringLiteral("Fichiers"));
    tabs.AddTab(QStringLiteral("Calcul"));
    // Attached after the tabs are added, so only the selection made below is counted.
    QSignalSpy clicks(&tabs, &ui::TabDialog::Click);
    tabs.SetTab(2);
    ASSERT_EQ(clicks.count(), 1);
    // Click carries the tab that was left, here the first, and not the one chosen.
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 0);
    tabs.SetTabVisible(1, false);
    EXPECT_FALSE(tabs.TabVisible(1));
    // Tabs are numbered from 0, so with three of them 3 is out of range.
    EXPECT_THROW(tabs.SetTab(3), basic::Error);
}

TEST(TabStrip, KeysSelectionAndNoKeyboard) {
    ui::TabStrip strip;
    QSignalSpy clicks(&strip, &ui::TabStrip::Click);
    strip.AddTab(QStringLiteral("A1"), QStringLiteral("Environnement"));
    strip.AddTab(QStringLiteral("A2"), QStringLiteral("Variante"));
    // Adding tabs raises no Click, although the spy was listening from the start.
    EXPECT_EQ(clicks.count(), 0);
    // Tabs are numbered from 1 here, unlike in TabDialog, so 2 is the tab with the key A2.
    strip.SetSelectedItem(2);
    EXPECT_EQ(strip.SelectedKey(), QStringLiteral("A2"));
    EXPECT_EQ(clicks.count(), 1);
    // Sent straight to the strip, the arrow key still changes nothing, and the focus policy keeps
    // the strip out of keyboard focus.
    QTest::keyClick(&strip, Qt::Key_Left);
    EXPECT_EQ(strip.SelectedItem(), 2);
    EXPECT_EQ(strip.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(strip.IndexOf(QStringLiteral("A1")), 1);
}

TEST(OptionGroup, ArrayButtonsExcludeEachOtherAcrossParents) {
    // Qt's automatic exclusion of radio buttons works among children of one parent. With a frame
    // for each button, the exclusion has to come from the group.
    QWidget frame1, frame2;
    ui::OptionGroup group;
    group.Add(new ui::OptionButton(QStringLiteral("Un"), &frame1));
    group.Add(new ui::OptionButton(QStringLiteral("Deux"), &frame2));
    QSignalSpy clicks(&group, &ui::OptionGroup::Click);
    // Setting a value by code raises Click just as the user's click below does, and its argument
    // is the index of the button.
    group.SetValue(0, true);
    group.Button(1)->click();
    EXPECT_EQ(group.Selected(), 1);
    EXPECT_FALSE(group.Value(0));
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 1);
    group.Button(1)->click();
    EXPECT_TRUE(group.Value(1)) << "a click on the set button leaves it set";
}

TEST(CheckBox, ValueByCodeRaisesClickAndRightButtonRaisesMouseDown) {
    ui::CheckBox box(QStringLiteral("&Forcé"));
    QSignalSpy clicks(&box, &ui::CheckBox::Click);
    QSignalSpy downs(&box, &ui::CheckBox::MouseDown);
    // A value set by code raises Click, as a click by the user would.
    box.SetValue(ui::vbChecked);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mousePress(&box, Qt::RightButton, {}, QPoint(3, 3));
    // The button goes up again, or the pointer's state would hold it down for the next tests.
    QTest::mouseRelease(&box, Qt::RightButton, {}, QPoint(3, 3));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs.at(0).at(0).toInt(), ui::vbRightButton);
    // The right button raised MouseDown with its number but did not toggle the box.
    EXPECT_EQ(box.Value(), ui::vbChecked);
    EXPECT_THROW(box.SetValue(3), basic::Error);
}

TEST(StatusBar, StatePanelsDateTimeAndClicks) {
    ui::StatusBar bar;
    bar.AddPanel(ui::sbrText, QStringLiteral("Prêt"));
    // AddPanel returns the panel's index, which is used below to read the panel and to recognise
    // its click.
    const int caps = bar.AddPanel(ui::sbrCaps, {}, 600);
    const int num = bar.AddPanel(ui::sbrNum, {}, 600);
    const int date = bar.AddPanel(ui::sbrDate, {}, 1200);
    bar.resize(600, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // The lock states are set by hand and the panels then told to read them again, so the result
    // does not depend on the real keyboard.
    ui::KeyMap::SetCapsLock(false);
    ui::KeyMap::SetNumLock(true);
    bar.RefreshPanels();
    // The caption is there whether the lock is on or off; PanelLit tells which.
    EXPECT_EQ(bar.PanelText(caps), QStringLiteral("Maj"));
    EXPECT_FALSE(bar.PanelLit(caps));
    EXPECT_TRUE(bar.PanelLit(num));
    EXPECT_EQ(bar.PanelText(date).size(), 10);
    bar.SetPanelText(1, QStringLiteral("Ouvrir C:\\DEVIS\\A.DEV"));
    EXPECT_EQ(bar.PanelText(1), QStringLiteral("Ouvrir C:\\DEVIS\\A.DEV"));
    QSignalSpy clicks(&bar, &ui::StatusBar::PanelClick);
    QWidget* dateBox = nullptr;
    // The date panel is found by its label's text, and the click goes to the label's parent, the
    // box that makes up the panel.
    for (QLabel* l : bar.findChildren<QLabel*>())
        if (l->text() == bar.PanelText(date))
            dateBox = l->parentWidget();
    ASSERT_NE(dateBox, nullptr);
    QTest::mouseClick(dateBox, Qt::LeftButton, {}, dateBox->rect().center());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), date);
    EXPECT_THROW(bar.PanelText(9), basic::Error);
}

TEST(MouseWheel, OneEventPerNotchAndTheTargetDoesNotScroll) {
    ui::ListBox target;
    // With 200 items in a box 100 pixels high, the list would scroll if the wheel event reached
    // it.
    for (int i = 0; i < 200; ++i)
        target.AddItem(QString::number(i));
    target.resize(100, 100);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    ui::MouseWheel wheel;
    wheel.SetTarget(&target);
    QList<int> directions;
    QObject::connect(&wheel, &ui::MouseWheel::WheelMoved, &wheel,
                     [&](int d, int, int, int) { directions << d; });
    // Sends a wheel event to the viewport, as the pointer over the list would. A positive delta is
    // a turn away from the user.
    auto turn = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), target.viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, delta),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target.viewport(), &e);
    };
    // One notch is 120, so 240 reports two events. The two halves of -60 are added up and report
    // one.
    turn(240);
    turn(-60);
    turn(-60);
    EXPECT_EQ(directions, (QList<int>{1, 1, -1}));
    EXPECT_EQ(target.TopIndex(), 0);
}

// Pointed back at a target, the wheel turns over exactly the widgets the target holds then,
// whatever was added, taken away or made its input since it was last in force, and never over
// the target left.
TEST(MouseWheel, PointedBackAtATargetItTurnsOverWhatTheTargetHoldsThen) {
    // Each change is made to the first target or its children while the wheel points at the
    // second, so the wheel has to look at the widgets afresh when it comes back.
    enum class Change { None, ChildAdded, ChildTakenAway, ChildDeleted, ProxyOutside };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"nothing changed", Change::None},
        {"a child added", Change::ChildAdded},
        {"a child taken away", Change::ChildTakenAway},
        {"a child deleted", Change::ChildDeleted},
        {"an input outside the target", Change::ProxyOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget first, second, outside;
        auto* kept = new QWidget(&first);
        auto* leaving = new QWidget(&first);
        new QWidget(&second);
        ui::MouseWheel wheel;
        int notches = 0;
        QObject::connect(&wheel, &ui::MouseWheel::WheelMoved, &wheel, [&](int, int, int, int) { ++notches; });
        // Sends one full notch to a widget and tells whether the wheel reported it, so each check
        // below asks whether that widget is being watched.
        const auto turned = [&](QWidget* over) {
            const int before = notches;
            QWheelEvent e(QPointF(1, 1), QPointF(1, 1), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(over, &e);
            return notches > before;
        };
        wheel.SetTarget(&first);
        wheel.SetTarget(&second);
        QWidget* added = nullptr;
        switch (c.change) {
        case Change::None:
            break;
        case Change::ChildAdded:
            // Added under a child and not under the target itself, so the target has to be
            // searched at every depth.
            added = new QWidget(kept);
            break;
        case Change::ChildTakenAway:
            // The widget lives on under another parent and must no longer be watched.
            leaving->setParent(&outside);
            break;
        case Change::ChildDeleted:
            delete leaving;
            // Cleared so that the check further down skips the deleted widget.
            leaving = nullptr;
            break;
        case Change::ProxyOutside:
            // The focus proxy takes the input for the target, so the wheel must turn over it
            // although it lies outside.
            first.setFocusProxy(&outside);
            break;
        }
        // While the second target is in force, the first and its children report nothing.
        EXPECT_FALSE(turned(&first));
        EXPECT_FALSE(turned(kept));
        EXPECT_TRUE(turned(second.findChild<QWidget*>()));
        wheel.SetTarget(&first);
        EXPECT_TRUE(turned(&first));
        EXPECT_TRUE(turned(kept));
        EXPECT_FALSE(turned(second.findChild<QWidget*>()));
        if (added)
            EXPECT_TRUE(turned(added));
        // The expected result is worked out from the case: the child still reports unless it was
        // moved away.
        if (leaving)
            EXPECT_EQ(turned(leaving), c.change != Change::ChildTakenAway);
        // The outside widget reports only as the target's focus proxy, not when it merely received
        // the child taken away.
        EXPECT_EQ(turned(&outside), c.change == Change::ProxyOutside);
        // A null target lets go of everything watched.
        wheel.SetTarget(nullptr);
        EXPECT_FALSE(turned(&first));
        EXPECT_FALSE(turned(kept));
    }
}

TEST(StatusBar, AClickOnThePictureOfAPanelIsAClickOnThatPanel) {
    ui::StatusBar bar;
    bar.AddPanel(ui::sbrText, QStringLiteral("Prêt"));
    bar.AddPanel(ui::sbrTime, {}, 900);
    const int maker = bar.AddPanel(ui::sbrText, QStringLiteral("www.example.org"), 3000);
    QPixmap logo(16, 16);
    logo.fill(Qt::red);
    bar.SetPanelPicture(maker, logo);
    bar.resize(700, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QLabel* picture = nullptr;
    // The picture's label is recognised as the one holding a pixmap, since only one panel was
    // given a picture.
    for (QLabel* l : bar.findChildren<QLabel*>())
        if (!l->pixmap().isNull())
            picture = l;
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->isVisible());
    QSignalSpy clicks(&bar, &ui::StatusBar::PanelClick);
    QSignalSpy doubles(&bar, &ui::StatusBar::PanelDblClick);
    // Through the window, as the pointer's click arrives: it lands on whatever lies under it.
    const QPoint onPicture = picture->mapTo(&bar, picture->rect().center());
    // Sent to the window and not to the label, so that Qt finds the receiver itself. The label
    // with the picture lies on top, and its click must still count for the panel beneath.
    QTest::mouseClick(bar.windowHandle(), Qt::LeftButton, {}, onPicture);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), maker);
    QTest::mouseDClick(bar.windowHandle(), Qt::LeftButton, {}, onPicture);
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).toInt(), maker);
    // The right button is no click.
    const int before = clicks.count();
    QTest::mouseClick(bar.windowHandle(), Qt::RightButton, {}, onPicture);
    EXPECT_EQ(clicks.count(), before);
}

} // namespace
