// The small dialogs that answer their callers in the shared strings: how to paste, how many lines,
// which page.
#include "core/Getpage.h"
#include "core/Globals.h"
#include "core/InsertDeleteLine.h"
#include "core/PasteSpecial.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

using ui::TestScript;

// Shows a dialog as its callers do, the script's answer acting on it.
template <class Dialog> void Show(const std::function<void(Dialog&)>& act) {
    // The action is queued first because ShowModal does not return until the dialog is closed. The
    // dialog is destroyed when this function ends, so afterwards tests can read only the shared
    // variables it wrote, and checks on its controls belong inside the action.
    TestScript::AnswerFormAs<Dialog>(act);
    Dialog dialog;
    ui::ShowModal(dialog);
}

// Counts over the whole log, so a test that expects an exact number must clear the log beforehand.
int Beeps() {
    int n = 0;
    for (const ui::DialogRecord& r : TestScript::Log())
        n += r.kind == ui::DialogKind::Beep ? 1 : 0;
    return n;
}

// DialogText2 works both ways: it brings "LOCKENVIRON" in and takes the chosen keyword out. The
// lock disables All and Format, which makes Formulas the first option left. DialogText3 set to
// "ALLOW" governs GeneralClip alone, independently of the lock.
TEST(PasteSpecialTest, TheRequestDecidesTheOptionsAndTheFirstAllowedOneIsChosen) {
    struct Case {
        const char* lock;
        const char* allow;
        bool all, format, general;
        int chosen;
    } cases[] = {
        {"", "", true, true, false, PasteSpecial::All},
        {"", "ALLOW", true, true, true, PasteSpecial::All},
        // Only formulas and values: the first of them is chosen, never the disabled "Coller tout".
        {"LOCKENVIRON", "ALLOW", false, false, true, PasteSpecial::Formulas},
        {"LOCKENVIRON", "", false, false, false, PasteSpecial::Formulas},
    };
    for (const Case& c : cases) {
        DialogText2 = QString::fromLatin1(c.lock);
        DialogText3 = QString::fromLatin1(c.allow);
        Show<PasteSpecial>([&](PasteSpecial& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Collage spécial"));
            // The request has already been consumed when the dialog is up. Otherwise a cancelled
            // dialog would hand "LOCKENVIRON" back to its caller as if it were an answer.
            EXPECT_TRUE(DialogText2.isEmpty()) << c.lock;
            EXPECT_EQ(d.Option1[PasteSpecial::All]->isEnabled(), c.all) << c.lock;
            EXPECT_EQ(d.Option1[PasteSpecial::Format]->isEnabled(), c.format) << c.lock;
            EXPECT_TRUE(d.Option1[PasteSpecial::Formulas]->isEnabled());
            EXPECT_TRUE(d.Option1[PasteSpecial::Values]->isEnabled());
            EXPECT_EQ(d.Option1[PasteSpecial::GeneralClip]->isEnabled(), c.general) << c.allow;
            EXPECT_EQ(d.Options->Selected(), c.chosen) << c.lock;
            d.Command1->Press();
        });
        // The cases choose either All or Formulas, so two keywords are enough here; the next test
        // goes through the rest.
        EXPECT_EQ(DialogText2, c.chosen == PasteSpecial::All ? QStringLiteral("PasteAll")
                                                             : QStringLiteral("PasteFormulas"))
            << c.lock;
    }
    EXPECT_EQ(PasteSpecial().Option1[PasteSpecial::GeneralClip]->text(),
              QStringLiteral("Coller tout à partir du presse papier Windows (Ms Excel, graphiques...)"));
}

TEST(PasteSpecialTest, EachOptionAnswersItsKeywordAndCancelOrTheCloseBoxAnswerNothing) {
    const std::pair<int, const char*> answers[] = {{PasteSpecial::All, "PasteAll"},
                                                   {PasteSpecial::Format, "PasteFormat"},
                                                   {PasteSpecial::Formulas, "PasteFormulas"},
                                                   {PasteSpecial::Values, "PasteValues"},
                                                   {PasteSpecial::GeneralClip, "PasteFromGeneralClip"}};
    for (const auto& [option, keyword] : answers) {
        // Removes the keyword left by the previous pass, so that this one starts without a lock
        // and with All and Format enabled.
        DialogText2.clear();
        DialogText3 = QStringLiteral("ALLOW");
        // The explicit initialiser is needed because C++17 does not let a lambda capture a
        // structured binding directly.
        Show<PasteSpecial>([option = option](PasteSpecial& d) {
            d.Options->SetValue(option, true);
            d.Command1->Press();
        });
        EXPECT_EQ(DialogText2, QString::fromLatin1(keyword));
    }
    // An option is chosen before leaving, and a request was passed in, so an empty answer proves
    // that neither of them leaks out through Cancel or the close box.
    for (const bool closeBox : {false, true}) {
        DialogText2 = QStringLiteral("LOCKENVIRON");
        Show<PasteSpecial>([closeBox](PasteSpecial& d) {
            d.Options->SetValue(PasteSpecial::Values, true);
            if (closeBox)
                d.close();
            else
                d.Command2->Press();
        });
        EXPECT_TRUE(DialogText2.isEmpty()) << closeBox;
    }
}

// A null text leaves the proposed "1" in place, while an emptied box answers 0. Cancel and the
// close box also give 0 whatever was typed. 65537 does not fit in 16 bits, where it would wrap to
// 1, so it shows that the count is kept whole.
TEST(InsertDeleteLineTest, TheBoxAnswersTheWholeNumberTypedAndZeroOtherwise) {
    struct Case {
        const char* typed;
        bool cancel;
        bool closeBox;
        int count;
    } cases[] = {
        {nullptr, false, false, 1}, {"12", false, false, 12}, {"", false, false, 0},
        {"7", true, false, 0},      {"7", false, true, 0},    {"65537", false, false, 65537},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a 0 afterwards must have been written by the dialog and is
        // not a leftover.
        InsertDeleteLineCount = -5;
        Show<InsertDeleteLine>([&](InsertDeleteLine& d) {
            EXPECT_EQ(d.Label1->text(), QStringLiteral("Nombre de lignes"));
            EXPECT_EQ(d.TextBox->Text(), QStringLiteral("1"));
            // The proposed number is selected, so the first key typed replaces it instead of
            // adding to it.
            EXPECT_EQ(d.TextBox->selectedText(), QStringLiteral("1"));
            if (c.typed)
                d.TextBox->SetText(QString::fromLatin1(c.typed));
            if (c.closeBox)
                d.close();
            else if (c.cancel)
                d.Command2->Press();
            else
                d.Command1->Press();
        });
        EXPECT_EQ(InsertDeleteLineCount, c.count) << (c.typed ? c.typed : "(1)");
    }
    // Letters are refused with a beep as they are typed.
    TestScript::ClearLog();
    Show<InsertDeleteLine>([](InsertDeleteLine& d) {
        d.TextBox->SetText(QString());
        // Real key events are sent because the refusal happens key by key: "3" enters, "a" beeps
        // and is dropped, "4" follows, which leaves "34" and one beep.
        QTest::keyClicks(d.TextBox, QStringLiteral("3a4"));
        EXPECT_EQ(d.TextBox->Text(), QStringLiteral("34"));
        d.Command1->Press();
    });
    EXPECT_EQ(InsertDeleteLineCount, 34);
    EXPECT_EQ(Beeps(), 1);
}

// The first action makes two attempts in one showing: "0" is refused with a beep, then the "x" of
// "1x2" beeps and 12 is accepted, hence two beeps in all. The second showing cancels with 40
// typed, and DialogNumber8 keeps 12: unlike the line count box, this dialog leaves the shared
// value alone on Cancel.
TEST(GetpageTest, OnlyAPageAboveZeroIsAnsweredAndLettersBeep) {
    DialogNumber8 = 0;
    TestScript::ClearLog();
    Show<Getpage>([](Getpage& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Atteidre"));
        QTest::keyClicks(d.Text1, QStringLiteral("0"));
        d.Command1->click();
        // Refused with a beep: the dialog stays, "&Ok" usable again.
        EXPECT_TRUE(d.isVisible());
        // click() does nothing on a disabled button, so without this the second attempt could
        // never close the dialog.
        EXPECT_TRUE(d.Command1->isEnabled());
        d.Text1->clear();
        QTest::keyClicks(d.Text1, QStringLiteral("1x2"));
        EXPECT_EQ(d.Text1->text(), QStringLiteral("12"));
        d.Command1->click();
    });
    EXPECT_EQ(DialogNumber8, 12);
    EXPECT_EQ(Beeps(), 2);
    Show<Getpage>([](Getpage& d) {
        d.Text1->setText(QStringLiteral("40"));
        d.Command2->click();
    });
    EXPECT_EQ(DialogNumber8, 12);
}

} // namespace
