// The price decomposition settings, opened from the print dialog of a real quotation window: the
// default set, the settings file and the .dcp files, the key filter, the validations, the options
// and the moves between the lists.
#include "tests/printing/PrintFixture.h"

#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/windows/DragDrop.h"
#include "printing/Decompo.h"
#include "printing/PriceBreakdown.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace {

using testsupport::PrintFixture;

// The number belongs to the bill view, which SetUp opens; in the tasks view the same printout is
// item 3.
constexpr int kBreakdownItem = 4; // in the bill view

// Each test starts without a settings file and with known names for the rates and supply kinds, so
// the texts in the lists can be foretold. WithSettings opens the dialog and makes sure it closes
// again, and FileLines reads what it wrote.
class DecompoTest : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        // A file left behind would be loaded in place of the default set that most tests start
        // from.
        if (fs::FileExists(PriceBreakdown::SettingsPath()))
            fs::Kill(PriceBreakdown::SettingsPath());
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        // Index 0 is left alone, because supply kind 00 shows a fixed text of its own. Rate 3 gets
        // the name that stands for an unassigned rate, which the list must show as an empty name.
        for (int k = 1; k < 100; ++k) {
            slot.HourlyRateNames[size_t(k)] = k == 3 ? QStringLiteral("Taux non attribué") : QStringLiteral("Ouvrier %1").arg(k);
            slot.SupplyKindNames[size_t(k)] = QStringLiteral("Fourniture %1").arg(k);
        }
        Click(QStringLiteral("ID_Bordereau"));
        ui::TestScript::ClearLog();
    }
    // The settings dialog from the print dialog's "&Paramètres".
    // `messageAtLoad`: the dialog tells something while it loads, answered with OK.
    void WithSettings(const std::function<void(Decompo&)>& act, bool messageAtLoad = false) {
        WithPrintDialog([&](FramePrint& d) {
            Choose(d, kBreakdownItem);
            if (messageAtLoad)
                ui::TestScript::Answer(ui::vbOK);
            ui::TestScript::AnswerFormAs<Decompo>([&](Decompo& s) {
                act(s);
                // A test that has closed the dialog with OK is finished here. Otherwise button 3
                // closes it without writing the settings file, so the modal call can return.
                if (s.isVisible())
                    s.Command1[3]->click();
            });
            d.Command3->click();
        });
    }
    static QStringList FileLines() { return fs::SplitLines(fs::DecodeText(fs::ReadAllBytes(PriceBreakdown::SettingsPath()))); }
    // The events are processed between the focus change and the keys so that the box has really
    // taken the focus before the first key arrives.
    static void Type(QWidget& box, const QString& text) {
        box.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        Keys(text);
    }
};

TEST_F(DecompoTest, WithoutSettingsTheDialogShowsTheDefaultSetAndOkWritesIt) {
    WithSettings([&](Decompo& s) {
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Décomposition des prix"));
        // The labour rates run from 01 to 99 and the supply kinds from 00 to 99, hence 99 entries
        // in one list and 100 in the other.
        EXPECT_EQ(s.List1[0]->ListCount(), 99);
        EXPECT_EQ(s.List1[1]->ListCount(), 0);
        EXPECT_EQ(s.List1[2]->ListCount(), 0);
        ASSERT_EQ(s.List1[3]->ListCount(), 100);
        EXPECT_EQ(s.List1[3]->List(0), QStringLiteral("FO 00 - Matériels non spécifiés"));
        // Labour numbers start at 1, so index 2 is rate 03; in the supply list the index and the
        // number are the same.
        EXPECT_EQ(s.List1[0]->List(2), QStringLiteral("MO 03 - ")) << "an unassigned rate shows no name";
        EXPECT_EQ(s.List1[0]->List(6), QStringLiteral("MO 07 - Ouvrier 7"));
        EXPECT_EQ(s.List1[0]->ListIndex(), 0);
        EXPECT_EQ(s.List1[1]->ListIndex(), -1);
        EXPECT_EQ((QStringList{s.Text1->Text(), s.Text2->Text(), s.Text3->Text(), s.Text4->Text()}),
                  (QStringList{"45", "10", "5", "7"}));
        EXPECT_EQ(s.SSCheck1[0]->Value(), 0);
        EXPECT_EQ(s.SSCheck1[1]->Value(), 0);
        s.Command1[5]->click();
        EXPECT_FALSE(s.isVisible());
    });
    // The raw bytes are compared because the line ends and the code page are part of the format.
    // The digit before the # is the index of the list that holds the item, 0 for the labour rates
    // and 3 for the supplies by default.
    const QByteArray bytes = fs::ReadAllBytes(PriceBreakdown::SettingsPath());
    EXPECT_TRUE(bytes.startsWith("0#MO 01 - Ouvrier 1\r\n0#MO 02 - Ouvrier 2\r\n0#MO 03 - \r\n"));
    EXPECT_TRUE(bytes.endsWith("3#FO 99 - Fourniture 99\r\n# 45\r\n# 10\r\n# 5\r\n# 7\r\n#0\r\n#0\r\n"));
    // The c is written as \x63 because a plain c after \xe9 would be read as one more hex digit of
    // the same escape.
    EXPECT_TRUE(bytes.contains("3#FO 00 - Mat\xe9riels non sp\xe9\x63ifi\xe9s\r\n")) << "in the ANSI code page";
    // 99 rates and 100 supply kinds make 199 lines, followed by four percentages and two options.
    EXPECT_EQ(FileLines().size(), 199 + 6);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(DecompoTest, TheKeyFilterTakesDigitsAndOneLocaleSeparator) {
    // `held` is the text in the box before the keys of `typed` arrive, `shown` the text
    // afterwards, and `beeps` the number of keys refused.
    struct Case {
        const char* held;
        const char* typed;
        const char* shown;
        int beeps;
    };
    // A typed point becomes the comma of the locale, and a second separator is refused with a
    // beep. In "a1-" only the digit passes, so there are two beeps. Backspace passes too: it takes
    // the 2 off "12" and the 3 then gives "13", which also shows that typing goes on at the end of
    // the text.
    const Case cases[] = {{"", "1.5", "1,5", 0}, {"", "1,5", "1,5", 0}, {"2,5", ".", "2,5", 1},
                          {"", "a1-", "1", 2},   {"12", "\b3", "13", 0}};
    WithSettings([&](Decompo& s) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            // The log is emptied for each case, so the beeps of one are not counted in the next.
            ui::TestScript::ClearLog();
            s.Text2->SetText(QString::fromUtf8(c.held));
            Type(*s.Text2, QString::fromUtf8(c.typed));
            EXPECT_EQ(s.Text2->Text(), QString::fromUtf8(c.shown));
            int beeps = 0;
            for (const ui::DialogRecord& r : ui::TestScript::Log())
                beeps += r.kind == ui::DialogKind::Beep;
            EXPECT_EQ(beeps, c.beeps);
        }
    });
}

TEST_F(DecompoTest, TheValidationsRefuseAboveTheirLimitsWithTheFocusOnTheBox) {
    WithSettings([&](Decompo& s) {
        // Just above the limit of 90, to show that the comparison uses the decimals.
        s.Text1->SetText(QStringLiteral("90,01"));
        ui::TestScript::Answer(ui::vbOK);
        s.Command1[5]->click();
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Les charges sociales ne peuvent excéder 90% des coûts salariaux !")});
        EXPECT_EQ(QApplication::focusWidget(), s.Text1);
        EXPECT_FALSE(fs::FileExists(PriceBreakdown::SettingsPath())) << "nothing written";

        ui::TestScript::ClearLog();
        // 90 itself passes, so the next refusal comes from the sum alone: 80 + 10 + 5,5 = 95,5.
        // The social charges are not part of that sum, and the focus goes to the first box that
        // is.
        s.Text1->SetText(QStringLiteral("90"));
        s.Text2->SetText(QStringLiteral("80"));
        s.Text3->SetText(QStringLiteral("10"));
        s.Text4->SetText(QStringLiteral("5,5"));
        ui::TestScript::Answer(ui::vbOK);
        s.Command1[5]->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("La somme des frais généraux, impôts et marges ne peut excéder 95% !")});
        EXPECT_EQ(QApplication::focusWidget(), s.Text2);
        // An empty box counts as 0 and is written as "# 0", so the sum is 80 + 15 + 0 = 95. No
        // answer is queued, because no message may come up.
        s.Text4->SetText(QString());
        s.Text3->SetText(QStringLiteral("15"));
        s.Command1[5]->click();
        EXPECT_FALSE(s.isVisible()) << "90 and a sum of exactly 95 are accepted";
    });
    EXPECT_EQ(FileLines().mid(FileLines().size() - 6),
              (QStringList{"# 90", "# 80", "# 15", "# 0", "#0", "#0"}));
}

TEST_F(DecompoTest, TheOptionsExcludeEachOtherAndItemsMoveBetweenListsOnly) {
    WithSettings([&](Decompo& s) {
        // Ticking one option disables the other, and unticking it enables the other again. The
        // second option then stays ticked until OK, which the last two lines of the file must
        // show.
        s.SSCheck1[0]->click();
        EXPECT_EQ(s.SSCheck1[0]->Value(), 1);
        EXPECT_FALSE(s.SSCheck1[1]->isEnabled());
        s.SSCheck1[0]->click();
        EXPECT_TRUE(s.SSCheck1[1]->isEnabled());
        s.SSCheck1[1]->click();
        EXPECT_FALSE(s.SSCheck1[0]->isEnabled());

        // A press held on the selected item drags it; the drop lands on the list under the pointer.
        ui::ListBox* target = s.List1[2];
        // Stands in for the system's drag loop: it sends the enter and drop events straight to the
        // viewport of the target list and reports whether the drop was accepted. `target` is
        // captured by reference, so changing it later redirects the same runner.
        ui::SetDragRunner([&](QWidget&, QMimeData* data, const QPixmap&) {
            QWidget* viewport = target->viewport();
            const QPoint middle = viewport->rect().center();
            QDragEnterEvent enter(middle, Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            QDropEvent drop(QPointF(middle), Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
            return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
        });
        s.List1[0]->SetListIndex(6);
        const QPoint item = s.List1[0]->visualItemRect(s.List1[0]->item(6)).center();
        QTest::mousePress(s.List1[0]->viewport(), Qt::LeftButton, {}, item);
        // The drag starts while the button is still down and the test clock moves on, so the
        // release must come after this step.
        clock_.Advance(200);
        QTest::mouseRelease(s.List1[0]->viewport(), Qt::LeftButton, {}, item);
        EXPECT_EQ(s.List1[0]->ListCount(), 98);
        ASSERT_EQ(target->ListCount(), 1);
        EXPECT_EQ(target->List(0), QStringLiteral("MO 07 - Ouvrier 7"));

        // Onto its own list: a beep and nothing moves.
        ui::TestScript::ClearLog();
        // The list under the pointer is now the one the drag starts from. The count therefore
        // stays at the 98 left by the first move.
        target = s.List1[0];
        s.List1[0]->SetListIndex(0);
        const QPoint first = s.List1[0]->visualItemRect(s.List1[0]->item(0)).center();
        QTest::mousePress(s.List1[0]->viewport(), Qt::LeftButton, {}, first);
        clock_.Advance(200);
        QTest::mouseRelease(s.List1[0]->viewport(), Qt::LeftButton, {}, first);
        EXPECT_EQ(s.List1[0]->ListCount(), 98);
        ASSERT_FALSE(ui::TestScript::Log().empty());
        EXPECT_EQ(ui::TestScript::Log().back().kind, ui::DialogKind::Beep);
        // The runner refers to the local `target`, so it must be taken out before this function
        // ends.
        ui::SetDragRunner({});
        s.Command1[5]->click();
    });
    // The leading 2 is the index of the list the item was dropped on.
    EXPECT_TRUE(FileLines().contains(QStringLiteral("2#MO 07 - Ouvrier 7")));
    // The file holds the options in the reverse order of the controls: SSCheck1[1], which is
    // ticked, comes first and SSCheck1[0] last.
    EXPECT_EQ(FileLines().mid(FileLines().size() - 2), (QStringList{"#1", "#0"}));
}

TEST_F(DecompoTest, ADcpFileReadsBackWithTheNamesOfTheQuotationAtLoad) {
    const QString dcp = Folder + QStringLiteral("lot.dcp");
    WithSettings([&](Decompo& s) {
        s.List1[3]->SetListIndex(5);
        // Moves supply kind 05 by hand. The item is added to the new list before it is removed,
        // because its text is read from the old one.
        s.List1[1]->AddItem(s.List1[3]->List(5));
        s.List1[3]->RemoveItem(5);
        s.Text1->SetText(QStringLiteral("40"));
        s.SSCheck1[0]->SetValue(1);
        // Saving asks for the path first and then for a confirmation, and the answers are queued
        // in that order.
        ui::TestScript::AnswerPaths({dcp});
        ui::TestScript::Answer(ui::vbYes);
        s.Command1[1]->click();
        EXPECT_EQ(s.Label3->Caption(), dcp);
        EXPECT_TRUE(fs::FileExists(dcp));
    });
    EXPECT_EQ(static_cast<PostePrintLink&>(*w_).SharedDCPFileValue, dcp);
    // Neither saving the .dcp nor closing the dialog without OK may create the settings file.
    EXPECT_FALSE(fs::FileExists(PriceBreakdown::SettingsPath())) << "a .dcp counts once confirmed";

    // Renamed after the save, while the file still holds the old name. On loading, the code FO 05
    // finds the kind and the quotation supplies its name.
    ForMainOnly::Slot(CurrentQuotationSlot).SupplyKindNames[5] = QStringLiteral("Acier");
    ui::TestScript::ClearLog();
    WithSettings([&](Decompo& s) {
        s.Command1[2]->click();
        ui::TestScript::AnswerPaths({dcp});
        s.Command1[0]->click();
        ASSERT_EQ(s.List1[1]->ListCount(), 1);
        EXPECT_EQ(s.List1[1]->List(0), QStringLiteral("FO 05 - Acier")) << "the name of the quotation at load";
        EXPECT_EQ(s.Text1->Text(), QStringLiteral("40"));
        EXPECT_EQ(s.SSCheck1[0]->Value(), 1);
        EXPECT_FALSE(s.SSCheck1[1]->isEnabled());
        const QStringList kept{s.Text1->Text(), s.List1[1]->List(0)};

        // A damaged file: the message, and what was read stays.
        fs::WriteTextLines(dcp, {QStringLiteral("1#FO 02"), QStringLiteral("# 33")});
        ui::TestScript::AnswerPaths({dcp});
        ui::TestScript::Answer(ui::vbOK);
        s.Command1[0]->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Le fichier spécifié n'est pas dans le format attendu !")});
        EXPECT_EQ(s.List1[1]->List(0), QStringLiteral("FO 02 - Fourniture 2"));
        EXPECT_EQ(s.Text1->Text(), QStringLiteral("33"));
    });
}

TEST_F(DecompoTest, ASettingsFileCutShortOrOfOtherKindsIsTold) {
    // One kind and one percentage do not make a complete set, so the labour list shows all 99
    // default entries and not just the one in the file.
    fs::WriteTextLines(PriceBreakdown::SettingsPath(), {QStringLiteral("0#MO 07 - Ouvrier 7"), QStringLiteral("# 45")});
    WithSettings(
        [&](Decompo& s) {
            EXPECT_EQ(s.List1[0]->ListCount(), 99) << "the default set";
            EXPECT_EQ(s.Text1->Text(), QStringLiteral("45"));
        },
        true);
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Le fichier de décomposition est incomplet : les valeurs par défaut sont reprises.")));

    ui::TestScript::ClearLog();
    // This file has all its percentages and options, but names only one of the 199 kinds, which
    // brings up the other message. Its item still goes to list 2, under the quotation's name and
    // not the one in the file.
    fs::WriteTextLines(PriceBreakdown::SettingsPath(),
                       {QStringLiteral("2#MO 07 - Maçon"), QStringLiteral("# 45"), QStringLiteral("# 10"),
                        QStringLiteral("# 5"), QStringLiteral("# 7"), QStringLiteral("#1"), QStringLiteral("#1")});
    WithSettings(
        [&](Decompo& s) {
            EXPECT_EQ(s.List1[2]->List(0), QStringLiteral("MO 07 - Ouvrier 7"));
            // Both options are set in the file although the dialog lets only one be ticked;
            // loading keeps the first control and clears the second.
            EXPECT_EQ(s.SSCheck1[0]->Value(), 1) << "the compensation wins";
            EXPECT_EQ(s.SSCheck1[1]->Value(), 0);
        },
        true);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral(
        "Les types de la décomposition ne correspondent plus à ceux du devis : vérifiez les paramètres.")));
}

} // namespace
