// The bookmarks of the build-up lines through the main window's tools: the mark written into the
// line and the slot "mark|label", the limit of 25, a line bookmarked again, the labels cut at 40
// characters, the regional separator, the list of each quotation window on its activation, and
// the slots saved with the quotation and read back.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Regional.h"
#include "platform/basic/Strings.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <cmath>

namespace {

using testsupport::BuildUpDisplayFixture;
using namespace BuildUpFields;

class BuildUpBookmarksTest : public BuildUpDisplayFixture {
protected:
    void TearDown() override {
        DecimalSeparator = QStringLiteral(".");
        BuildUpDisplayFixture::TearDown();
    }
    // Task 1 of lines "Brique", "Mortier" and a 40- and a 41-character description; task 2 of
    // one line.
    Poste* Opened() {
        testsupport::QuotationContent content;
        content.tasks = Tasks(2);
        content.lines = {Line(1, 0), Line(1, 1, QStringLiteral("BRIQUE pleine")), Line(1, 2, QStringLiteral("Mortier")),
                         Line(1, 3, QString(40, QLatin1Char('a'))), Line(1, 4, QString(41, QLatin1Char('b'))),
                         Line(2, 0), Line(2, 1, QStringLiteral("Dalle"))};
        Poste* w = OpenLines(content);
        if (w)
            ShowSheet(w, 1);
        return w;
    }
    void Add(Poste* w, int task, int line) {
        Sheet(w).SetActiveCell(RowOf(w, task, line), Col(w, Description));
        Sheet(w).Selections().SetSelection(RowOf(w, task, line), Col(w, Description), RowOf(w, task, line),
                                           Col(w, Description));
        main_->SSToolBarsMDIZX_ToolClick(Tool(QStringLiteral("ID_AddBookmark")));
        ui::DoEvents();
    }
    static double Mark(Poste* w, int task, int line) { return Stored(w, task, line, QStringLiteral("FreeUSERNumField60")).toDouble(); }
    static QStringList Slots(Poste* w) {
        QStringList used;
        for (int16_t i = 0; i < 25; ++i)
            if (!w->ReadSignetsDeCetteForme(i).isEmpty())
                used << w->ReadSignetsDeCetteForme(i);
        return used;
    }
    QStringList List() { return Tool(QStringLiteral("ID_Bookmark")).List(); }
    // The seconds since midnight that the clock gives now, as the marks are written.
    static double Now() { return std::round(basic::Timer() * 1e6) / 1e6; }
    static QString Text(double mark) { return QString::number(mark, 'f', 6).replace(QLatin1Char('.'), DecimalSeparator); }
};

TEST_F(BuildUpBookmarksTest, ABookmarkWritesItsMarkIntoTheLineAndItsLabelIntoTheList) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    const double first = Now();
    Add(w, 1, 1);
    EXPECT_EQ(Mark(w, 1, 1), first);
    EXPECT_EQ(Slots(w), QStringList{Text(first) + QStringLiteral("|BRIQUE pleine [Tâche 1]")});
    EXPECT_EQ(List(), QStringList{basic::ProperCase(QStringLiteral("BRIQUE pleine [Tâche 1]"))});
    EXPECT_TRUE(Tool(QStringLiteral("ID_Bookmark")).Enabled());
    EXPECT_NE(w->State().NeedToSave, 0);
    // Within the same tick: just above the largest mark of the quotation, never the same.
    Add(w, 2, 1);
    const double second = Mark(w, 2, 1);
    EXPECT_NEAR(second, first + 0.000001, 1e-9);
    EXPECT_EQ(Tool(QStringLiteral("ID_Bookmark")).ListIndex(), 1);
    EXPECT_EQ(w->State().TaskCurrentlyOpen, Key(2));
    // The line bookmarked again: its former slot goes, the new bookmark takes it with a new mark.
    ShowSheet(w, 1);
    basic::TestClock::Active()->Advance(5000);
    Add(w, 1, 1);
    const double third = Mark(w, 1, 1);
    EXPECT_GT(third, second);
    EXPECT_EQ(Slots(w), (QStringList{Text(third) + QStringLiteral("|BRIQUE pleine [Tâche 1]"),
                                     Text(second) + QStringLiteral("|Dalle [Tâche 2]")}));
    // 40 characters stay whole, 41 are cut to 37 and "...".
    Add(w, 1, 3);
    Add(w, 1, 4);
    EXPECT_EQ(List().mid(2),
              (QStringList{basic::ProperCase(QString(40, QLatin1Char('a')) + QStringLiteral(" [Tâche 1]")),
                           basic::ProperCase(QString(37, QLatin1Char('b')) + QStringLiteral("... [Tâche 1]"))}));
    ExpectWindowsBack(w);
}

TEST_F(BuildUpBookmarksTest, TheTwentySixthIsRefusedUntilOneIsRemoved) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    for (int16_t i = 0; i < 25; ++i)
        w->WriteSignetsDeCetteForme(i, QStringLiteral("%1|Signet %1").arg(i + 1));
    ui::TestScript::Answer(ui::vbOK);
    Add(w, 1, 2);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Vous avez déjà enregistré 25 signets pour ce devis. Supprimez en un SVP !"),
                               QString()}}));
    EXPECT_EQ(Mark(w, 1, 2), 0);
    w->WriteSignetsDeCetteForme(7, QString());
    w->FillTheBookmarkBox();
    Add(w, 1, 2);
    EXPECT_GT(Mark(w, 1, 2), 0);
    EXPECT_EQ(Slots(w).size(), 25);
    EXPECT_EQ(List().value(24), basic::ProperCase(QStringLiteral("Mortier [Tâche 1]")));
    EXPECT_EQ(Tool(QStringLiteral("ID_Bookmark")).ListIndex(), 24);
}

TEST_F(BuildUpBookmarksTest, WithTheCommaSeparatorAMarkStoredWithAPointIsStillRecognised) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    basic::ScopedRegional french(basic::RegionalSettings::French());
    DecimalSeparator = QStringLiteral(",");
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET FreeUSERNumField60 = 3.5 WHERE TaskIndex = ? AND LineNumber = 2"), {Key(1)});
    // A damaged slot without "|" and one whose mark is no number are kept and never matched.
    w->WriteSignetsDeCetteForme(0, QStringLiteral("3.5|Ancien mortier"));
    w->WriteSignetsDeCetteForme(1, QStringLiteral("sans barre"));
    w->WriteSignetsDeCetteForme(2, QStringLiteral("x3,5|Pas un nombre"));
    w->FillTheBookmarkBox();
    EXPECT_EQ(List(), (QStringList{QStringLiteral("Ancien Mortier"), QStringLiteral("Sans Barre"),
                                   QStringLiteral("Pas Un Nombre")}));
    Add(w, 1, 2);
    const double mark = Mark(w, 1, 2);
    EXPECT_GT(mark, 3.5);
    EXPECT_EQ(Slots(w), (QStringList{Text(mark) + QStringLiteral("|Mortier [Tâche 1]"), QStringLiteral("sans barre"),
                                     QStringLiteral("x3,5|Pas un nombre")}));
    EXPECT_TRUE(Slots(w).front().contains(QLatin1Char(',')));
}

TEST_F(BuildUpBookmarksTest, TheRefillGivesTheFocusBackOnlyOutsideTheWindowsActivation) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    const auto focusCalls = [w] {
        return std::count(w->CommandJournal().begin(), w->CommandJournal().end(),
                          QStringLiteral("GiveFocusTOActiveControl()"));
    };
    auto before = focusCalls();
    w->FillTheBookmarkBox();
    EXPECT_EQ(focusCalls(), before + 1);
    before = focusCalls();
    w->Activating = true;
    w->FillTheBookmarkBox();
    w->Activating = false;
    EXPECT_EQ(focusCalls(), before);
    // Another window's refill leaves the focus where it is.
    const int16_t current = CurrentQuotationSlot;
    CurrentQuotationSlot = int16_t(w->QuotationIDValue + 1);
    w->FillTheBookmarkBox();
    CurrentQuotationSlot = current;
    EXPECT_EQ(focusCalls(), before);
}

TEST_F(BuildUpBookmarksTest, TheSlotsAreSavedWithTheQuotationAndReadBackInProperCase) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Add(w, 1, 2);
    const QString slot = w->ReadSignetsDeCetteForme(0);
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    ui::DoEvents();
    EXPECT_EQ(TextOption(w->OwnSlot()->QuotationFilePaths, QStringLiteral("Bookmark00")), slot);
    CloseWindow(w);
    AnswerZipWindow();
    Open(Folder + QStringLiteral("Minutes.DVZ"));
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* again = Current();
    EXPECT_EQ(again->ReadSignetsDeCetteForme(0), basic::ProperCase(slot));
    EXPECT_TRUE(again->ReadSignetsDeCetteForme(1).isEmpty());
    EXPECT_EQ(List(), QStringList{basic::ProperCase(QStringLiteral("Mortier [Tâche 1]"))});
    // The jump finds the line by its mark.
    again->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    again->BuildUp().Cursor().TheBMKToReach = 0;
    again->BuildUp().Cursor().Timer12_Timer();
    EXPECT_EQ(Sheet(again).Row(), RowOf(again, 1, 2));
}

} // namespace
