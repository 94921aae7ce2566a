#include "core/Globals.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "printing/Iterate.h"
#include "printing/TVAEuro.h"

#include <gtest/gtest.h>

namespace {

// What the dialog shows for a stored string and what "&Ok" writes from its boxes.
TEST(TVAEuroTest, TheStringIsShownAndWrittenBackWhole) {
    const struct {
        const char* stored;
        int tax, euro, comments;
        const char* count;
        bool countEnabled;
    } shown[] = {
        {"1110000012", 1, 1, 1, "12", true}, {"0010000000", 0, 0, 1, "0", true},
        {"01000000xy", 0, 1, 0, "", false},  {"", 0, 0, 0, "", false},
        {"111", 0, 0, 0, "", false},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.stored);
        QString flags = QString::fromLatin1(c.stored);
        TVAEuro d(flags);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("TVA, Euro..."));
        EXPECT_EQ(d.SSCheck1->Value(), c.tax);
        EXPECT_EQ(d.SSCheck2->Value(), c.euro);
        EXPECT_EQ(d.SSCheck3->Value(), c.comments);
        EXPECT_EQ(d.Text1->Text(), QString::fromLatin1(c.count));
        EXPECT_EQ(d.Text1->isEnabled(), c.countEnabled);
        EXPECT_EQ(d.Label1->isEnabled(), c.countEnabled);
    }
    // Ticking the zone enables its count; the count is written whether or not the zone is ticked.
    QString flags;
    TVAEuro d(flags);
    d.SSCheck3->SetValue(1);
    EXPECT_TRUE(d.Text1->isEnabled());
    d.SSCheck3->SetValue(0);
    EXPECT_FALSE(d.Text1->isEnabled());
    d.Text1->SetText(QStringLiteral("7"));
    d.SSCheck2->SetValue(1);
    d.Command1->Press();
    EXPECT_EQ(flags, QStringLiteral("010     07"));
    EXPECT_EQ(TVAEuro::FlagsOf(true, true, true, QStringLiteral("120")), QStringLiteral("111     00"));
    EXPECT_EQ(TVAEuro::FlagsOf(false, false, true, QStringLiteral(" 5 ")), QStringLiteral("001     05"));
    // Cancelled, the string stays.
    QString kept = QStringLiteral("1000000000");
    TVAEuro cancelled(kept);
    cancelled.SSCheck1->SetValue(0);
    cancelled.Command2->Press();
    EXPECT_EQ(kept, QStringLiteral("1000000000"));
}

// The maximum change takes one regional separator, whichever key types it.
TEST(IterateTest, TheMaximumChangeTakesOneSeparator) {
    DecimalSeparator = QStringLiteral(",");
    Iterate d(100, 0.001);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Itérations"));
    EXPECT_EQ(d.Text1->Text(), QStringLiteral("100"));
    d.Text2->SetText(QStringLiteral("1"));
    int key = '.';
    d.Text2_KeyPress(key);
    EXPECT_EQ(key, ',');
    d.Text2->SetText(QStringLiteral("1,5"));
    key = '.';
    d.Text2_KeyPress(key);
    EXPECT_EQ(key, 0);
    key = 'a';
    d.Text2_KeyPress(key);
    EXPECT_EQ(key, 0);
    key = '7';
    d.Text2_KeyPress(key);
    EXPECT_EQ(key, '7');
    DecimalSeparator = QStringLiteral(".");
    // Limits that could not be read leave the boxes empty.
    Iterate empty(std::nullopt, std::nullopt);
    EXPECT_TRUE(empty.Text1->Text().isEmpty());
    EXPECT_TRUE(empty.Text2->Text().isEmpty());
}

} // namespace
