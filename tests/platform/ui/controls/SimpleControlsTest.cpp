// The plain controls of the dialogs, driven through real Qt events.
#include "platform/basic/Error.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/TextBox.h"

#include <QBuffer>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives the plain dialog controls through Qt key, mouse and slider events and through their own
// setters, and checks state and signals after each step. Controls that take user input are shown
// and waited for before events are sent. Signal spies count what was raised, and a spy is created
// after the set-up whose signals it must not count. Setters that must refuse a value run inside
// this helper, which expects a basic::Error with the given number; another exception type passes
// through and fails the test.
void ExpectError(int number, const std::function<void()>& act) {
    try {
        act();
        // Reached when act returned normally. The failure is recorded without ending the test, so
        // the checks that follow still run.
        ADD_FAILURE() << "no error " << number;
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), number);
    }
}

// The keys go to the line edit, not to a button, so a click shows that the dialog routed Return to
// the default button and Escape to the cancel button.
TEST(CommandButton, EnterPressesTheDefaultAndEscapeTheCancelButtonWhileEnabled) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLineEdit(&dialog);
    auto* ok = new ui::CommandButton(QStringLiteral("&OK"), &dialog);
    auto* cancel = new ui::CommandButton(QStringLiteral("&Annuler"), &dialog);
    layout->addWidget(text);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    text->setFocus();
    QSignalSpy okClicks(ok, &ui::CommandButton::Click);
    QSignalSpy cancelClicks(cancel, &ui::CommandButton::Click);

    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(okClicks.count(), 1);
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks.count(), 1);
    EXPECT_TRUE(dialog.isVisible()) << "Escape is the cancel button's, not the dialog's";

    // A disabled cancel button must not be pressed by Escape: the count stays at the 1 reached
    // above.
    cancel->setEnabled(false);
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks.count(), 1);
    cancel->setEnabled(true);
    cancel->SetCancel(false);
    EXPECT_FALSE(cancel->Cancel());

    // Press raises the same Click signal as the keyboard did, so the count goes from 1 to 2.
    ok->Press();
    EXPECT_EQ(okClicks.count(), 2) << "the code presses as the user does";
    EXPECT_EQ(ok->Caption(), QStringLiteral("&OK"));
}

// Value follows code and arrows at once. While the thumb is held, moves raise Scroll, and the
// single Change comes when it is let go.
TEST(ScrollBar, SixteenBitValuesChangeByCodeAndArrowsAndScrollWhileTheThumbMoves) {
    ui::ScrollBar bar;
    bar.resize(20, 200);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.SetMin(1);
    bar.SetMax(10000);
    bar.SetSmallChange(10);
    bar.SetLargeChange(500);
    // The spies start after the range is set, so changes made by SetMin or SetMax cannot upset the
    // counts.
    QSignalSpy changes(&bar, &ui::ScrollBar::Change);
    QSignalSpy scrolls(&bar, &ui::ScrollBar::Scroll);

    bar.SetValue(5000);
    EXPECT_EQ(changes.count(), 1);
    // From 5000 a small step gives 5000 + 10 = 5010, then a page back gives 5010 - 500 = 4510.
    // With the SetValue before them that makes three changes.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.Value(), 5010);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(bar.Value(), 4510);
    EXPECT_EQ(changes.count(), 3);

    // With the slider down, the two positions raise two Scrolls and leave the Change count at 3.
    // Releasing it at 6100 brings the fourth.
    bar.setSliderDown(true);
    bar.setSliderPosition(6000);
    bar.setSliderPosition(6100);
    EXPECT_EQ(scrolls.count(), 2);
    EXPECT_EQ(changes.count(), 3);
    bar.setSliderDown(false);
    EXPECT_EQ(changes.count(), 4) << "letting the thumb go is a change";
    EXPECT_EQ(bar.Value(), 6100);

    // 10001 is one above Max. 40000 and -40000 lie outside the signed 16-bit range of -32768 to
    // 32767, so the limits and steps refuse them too.
    ExpectError(basic::err::InvalidPropertyValue, [&] { bar.SetValue(10001); });
    ExpectError(basic::err::InvalidPropertyValue, [&] { bar.SetMax(40000); });
    ExpectError(basic::err::InvalidPropertyValue, [&] { bar.SetSmallChange(-40000); });
    // A refused setter leaves the old limit in place.
    EXPECT_EQ(bar.Max(), 10000);
}

TEST(ProgressBar, ValuesOutsideTheRangeRaiseAndTheGaugeCountsRealChanges) {
    ui::ProgressBar bar;
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    // The upper limit itself is a valid value; the first refused one is 101.
    bar.SetValue(100);
    ExpectError(basic::err::InvalidPropertyValue, [&] { bar.SetValue(101); });
    // A Max of -1 would fall below Min, which is 0. Neither refusal may disturb the value of 100.
    ExpectError(basic::err::InvalidPropertyValue, [&] { bar.SetMax(-1); });
    EXPECT_EQ(bar.Value(), 100);

    ui::Gauge gauge;
    gauge.SetMax(110);
    // Repeated values are not counted. The gauge starts at 0, so the first 0 changes nothing; 0 to
    // 5 and 5 to 110 are the two changes.
    for (int v : {0, 5, 5, 5, 110, 110})
        gauge.SetValue(v);
    EXPECT_EQ(gauge.Value(), 110);
    EXPECT_EQ(gauge.Changes(), 2);
}

TEST(ImageToggle, AClickSwapsThePicturesAndCodeSwapsWithoutAClick) {
    // Two pictures of one solid colour each, so that a single pixel tells which one is shown.
    QPixmap up(8, 8), down(8, 8);
    up.fill(Qt::white);
    down.fill(Qt::black);
    ui::ImageToggle toggle;
    toggle.SetPictures(up, down);
    toggle.resize(8, 8);
    toggle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
    QSignalSpy clicks(&toggle, &ui::ImageToggle::Click);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(toggle.Value());
    EXPECT_EQ(toggle.pixmap().toImage().pixelColor(1, 1), QColor(Qt::black));
    QTest::mouseClick(&toggle, Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_TRUE(toggle.Value()) << "only the left button toggles";
    // Setting the value by code swaps the picture but raises no Click, which is why the count at
    // the end is still 1 from the left click.
    toggle.SetValue(false);
    EXPECT_EQ(toggle.pixmap().toImage().pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(TextArea, LinesComeBackJoinedByCrLfWhateverBreaksTheyCameWith) {
    ui::TextArea area;
    QSignalSpy changes(&area, &ui::TextArea::Change);
    // One break of each kind: CR LF, CR alone and LF alone. The CR LF pair must count as one
    // break, giving four blocks and not five.
    area.SetText(QStringLiteral("un\r\ndeux\rtrois\nquatre"));
    EXPECT_EQ(area.Text(), QStringLiteral("un\r\ndeux\r\ntrois\r\nquatre"));
    EXPECT_EQ(area.blockCount(), 4);
    // How many notifications one SetText raises is left open; at least one must come.
    EXPECT_GE(changes.count(), 1);
    area.SetLocked(true);
    EXPECT_TRUE(area.Locked());
    // A maximum of 0 means there is nothing to scroll, so a disabled bar is accepted in that case.
    EXPECT_TRUE(area.verticalScrollBar()->isEnabled() || area.verticalScrollBar()->maximum() == 0)
        << "a locked box still scrolls";
}

TEST(PictureBox, AutoSizeTakesThePictureInTwipsAndUndecodableBytesClearSilently) {
    // The picture is encoded in memory, so the box has to decode real PNG bytes. QBuffer writes
    // straight into the byte array, which is therefore complete after save.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    ui::PictureBox box;
    // A size unlike the picture's, so that 40 by 30 afterwards can only come from AutoSize.
    box.resize(10, 10);
    box.SetAutoSize(true);
    ASSERT_TRUE(box.LoadPictureData(png));
    // Picture sizes are in twips at 15 to the pixel: 40 pixels are 600 and 30 are 450. The box
    // itself is still measured in pixels by Qt.
    EXPECT_EQ(box.PictureWidth(), 40 * 15);
    EXPECT_EQ(box.PictureHeight(), 30 * 15);
    EXPECT_EQ(box.size(), QSize(40, 30));
    EXPECT_EQ(box.ScaleWidth(), 600);
    // The scale mode changes the unit, not the box: 600 twips read as 40 pixels.
    box.SetScaleMode(ui::vbPixels);
    EXPECT_EQ(box.ScaleWidth(), 40);

    // Bytes that cannot be decoded give false, not an error, and the earlier picture is dropped
    // with its size.
    EXPECT_FALSE(box.LoadPictureData(QByteArray("not a picture at all")));
    EXPECT_FALSE(box.HasPicture());
    EXPECT_EQ(box.PictureWidth(), 0);
    EXPECT_FALSE(box.LoadPicture(QStringLiteral("C:\\ZX6\\MANQUE.BMP")));
}

// Click and MouseDown come from one press and release on the panel; the first MouseDown argument
// is the button number.
TEST(Panel3D, CaptionAlignmentAndClicks) {
    ui::Panel3D panel(QStringLiteral("Chargement en cours..."));
    panel.resize(200, 40);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.Caption(), QStringLiteral("Chargement en cours..."));
    panel.SetAlignment(ui::alLeftTop);
    EXPECT_EQ(panel.Alignment(), ui::alLeftTop);
    QSignalSpy clicks(&panel, &ui::Panel3D::Click);
    QSignalSpy downs(&panel, &ui::Panel3D::MouseDown);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0][0].toInt(), 1) << "left button";

    ui::Label label(QStringLiteral("Adresse"));
    label.resize(100, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QSignalSpy labelClicks(&label, &ui::Label::Click);
    QSignalSpy doubles(&label, &ui::Label::DblClick);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    // A double click can itself bring further clicks, so a lower limit is checked here, while
    // DblClick must come exactly once.
    EXPECT_GE(labelClicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
}

} // namespace
