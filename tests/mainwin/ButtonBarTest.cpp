// The operations a button bar of the main window calls, and the dialogs that tailor its menus and
// toolbars, on the real main window.
#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/Customize.h"
#include "mainwin/PersoMenu.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/winsys/Profile.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/mainwin/DispatchFixture.h"
#include "tests/support/QuotationBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;

class ButtonBarTest : public testsupport::DispatchFixture {
protected:
    // A failed ASSERT leaves a test at once, possibly with the windows still locked, so the
    // globals are reset here and not only in the tests. Writing a profile section with neither key
    // nor value deletes the whole section, which keeps hidden items and settings from reaching the
    // next test.
    void TearDown() override {
        WindowsLocked = false;
        ToolPersonalization::NotSavedTold = false;
        winsys::WritePrivateProfileString(ToolPersonalization::HiddenSection, std::nullopt, std::nullopt,
                                          ToolPersonalization::PreferenceFile);
        winsys::WritePrivateProfileString(ToolPersonalization::SettingsSection, std::nullopt, std::nullopt,
                                          ToolPersonalization::PreferenceFile);
        DispatchFixture::TearDown();
    }
    QString Status() const { return main_->StatusBar->PanelText(1); }
    // Counts the beeps since the log was last cleared, so successive expectations within a test
    // add up.
    static int Beeps() {
        int beeps = 0;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            beeps += r.kind == ui::DialogKind::Beep ? 1 : 0;
        return beeps;
    }
    // A quotation written as an indented list of tasks, opened in the build-up view.
    Poste* OpenIndented(const QStringList& lines) {
        // The quotation is built from lines indented by two spaces a level. The answer to the
        // unzip window is queued before Open, which needs it. Clearing the log at the end keeps
        // messages of the opening out of the test's counts. The result is null when no quotation
        // window opened, so callers assert it first.
        const QString dvz = Folder + QStringLiteral("Pas.DVZ");
        testsupport::BuildCompressedQuotation(dvz, testsupport::IndentedContent(lines));
        AnswerZipWindow();
        Open(dvz);
        Poste* w = OpenCount() ? Current() : nullptr;
        if (w) {
            w->TheWhereAmIStringValue = QStringLiteral("M");
            main_->UpdateMenusForContext(false);
            ui::TestScript::ClearLog();
        }
        return w;
    }
    // Reads the record on which the window's clone recordset stands, which is the task the
    // stepping moves from and to.
    static int CurrentPosition(Poste& w) {
        return w.State().WPRCloneRecordset->Fields(QStringLiteral("WPRPosOnScreen")).asInt();
    }
    // Uses a snapshot of its own, so looking up an index does not move the clone recordset that
    // CurrentPosition reads. The position must exist in the quotation, as the first record is read
    // directly.
    static QString IndexAt(Poste& w, int position) {
        const db::RecordsetPtr rs = w.State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRPosOnScreen = ?"), db::dbOpenSnapshot,
            {position});
        const QString index = rs->Fields(0).asText();
        rs->Close();
        return index;
    }
    static QStringList Texts(const QTreeWidget& list) {
        QStringList texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            texts << list.topLevelItem(i)->text(0);
        return texts;
    }
    // The default "?" tells a key that is absent from one present but empty; an empty value is the
    // terminator of the list.
    static QString Hidden(int n) {
        return winsys::GetPrivateProfileString(ToolPersonalization::HiddenSection,
                                               QStringLiteral("NoVisibleItem%1").arg(n), QStringLiteral("?"), 255,
                                               ToolPersonalization::PreferenceFile);
    }
};

TEST_F(ButtonBarTest, TheMainButtonsRouteByViewAndRefuseWhereTheyCannotAct) {
    // No quotation: saving and printing have nothing to act on.
    for (const int index : {2, 3}) {
        ui::TestScript::Answer(ui::vbOK);
        main_->MainButtonClick(index);
        EXPECT_TRUE(MessageShown(QStringLiteral("Aucun devis en mémoire")));
        ui::TestScript::ClearLog();
    }
    // Each case sets either a message or a call. With a message the bar itself refuses and no
    // routine is reached; with a call the journal must name the routine and its item number, which
    // differs from the button's index: button 3 leads to file item 8.
    const struct {
        const char* view;
        int index;
        const char* message; // nullptr: the routine is called
        const char* call;
    } cases[] = {
        {"N", 2, "Il est impossible d'enregistrer\rà partir de cette fenêtre.", nullptr},
        {"T", 3, "Il est impossible d'imprimer\rà partir de cette fenêtre.", nullptr},
        {"M", 1, "Il est impossible d'ouvrir un devis\rà partir de cette fenêtre.", nullptr},
        {"M", 3, nullptr, "MMnuFileItem_Click(8)"},
        {"M", 10, nullptr, "MMnuEditItem_Click(3)"},
        {"M", 12, nullptr, "MMnuEditItem_Click(5)"},
    };
    // The build-up view opens on its task's heading row, where the sheet's own commands refuse.
    const QString headingRow = QStringLiteral(
        "Cette fontion n'est pas applicable à la sélection !\r\rPlacez le curseur sur une ligne de 'minute' valide et "
        "non pas sur une entête de minute.");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + std::to_string(c.index));
        Poste* w = OpenIn(QString::fromLatin1(c.view));
        ASSERT_TRUE(w);
        // One answer is enough in both kinds of case: a routine that is called also ends in a
        // message, its own refusal on the heading row.
        if (c.message || c.call)
            ui::TestScript::Answer(ui::vbOK);
        main_->MainButtonClick(c.index);
        if (c.call) {
            EXPECT_TRUE(MessageShown(headingRow));
        }
        if (c.message) {
            EXPECT_TRUE(MessageShown(QString::fromUtf8(c.message)));
            // An empty journal shows that the refusal came before any routine was called.
            EXPECT_TRUE(Journal().isEmpty()) << Journal().join(" | ").toStdString();
        } else {
            EXPECT_TRUE(Journal().contains(QString::fromLatin1(c.call))) << Journal().join(" | ").toStdString();
        }
        // Locked windows: no button acts.
        ClearJournal();
        ui::TestScript::ClearLog();
        // No answer is queued here, because a locked window must not even explain its refusal. The
        // lock is lifted before the quotation is closed.
        WindowsLocked = true;
        main_->MainButtonClick(c.index);
        EXPECT_TRUE(Journal().isEmpty());
        EXPECT_TRUE(NoMessageShown());
        WindowsLocked = false;
        CloseWindow(w);
    }
}

TEST_F(ButtonBarTest, TheHintsFollowTheViewAndLeaveThePanelForAnUnknownButton) {
    // No quotation is open yet, so these are the texts used outside any view; the cases below give
    // button 14 other texts in the views "M" and "E".
    main_->ShowMainButtonHint(14);
    EXPECT_EQ(Status(), QStringLiteral("Lance un calcul spécifique"));
    main_->ShowMainButtonHint(10);
    EXPECT_EQ(Status(), QStringLiteral("Coupe les données sélectionnées"));
    // Index 6 has no text of its own, so the panel still shows that of button 10. Minute button 3
    // below is checked the same way, after button 7.
    main_->ShowMainButtonHint(6);
    EXPECT_EQ(Status(), QStringLiteral("Coupe les données sélectionnées"));
    main_->ShowTreeButtonHint(2);
    EXPECT_EQ(Status(), QStringLiteral("Insère un sous-poste"));
    main_->ShowMinuteButtonHint(7);
    EXPECT_EQ(Status(), QStringLiteral("Accès au glossaire"));
    main_->ShowMinuteButtonHint(3);
    EXPECT_EQ(Status(), QStringLiteral("Accès au glossaire"));

    const struct {
        const char* view;
        int index;
        const char* text;
    } cases[] = {
        {"M", 14, "Recalcule la minute affichée"},
        {"E", 14, "Mise à jour des données"},
        {"B", 11, "Copie le ou les postes appartenant à la même branche"},
        {"M", 12, "Colle le ou les lignes coupées ou copiées auparavant"},
        {"E", 10, "Coupe le texte sélectionné"},
        {"N", 16, "Lance un calcul général des prix de vente"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + std::to_string(c.index));
        Poste* w = OpenIn(QString::fromLatin1(c.view));
        ASSERT_TRUE(w);
        main_->ShowMainButtonHint(c.index);
        EXPECT_EQ(Status(), QString::fromUtf8(c.text));
        CloseWindow(w);
    }
    // In the nomenclature the editing buttons have no text: the panel stays.
    Poste* w = OpenIn(QStringLiteral("N"));
    ASSERT_TRUE(w);
    // Button 2 first puts a known text in the panel. Button 10 has a text in other views, so a
    // lookup that ignored the view would replace it.
    main_->ShowMainButtonHint(2);
    main_->ShowMainButtonHint(10);
    EXPECT_EQ(Status(), QStringLiteral("Enregistre un devis"));
    CloseWindow(w);
}

TEST_F(ButtonBarTest, SteppingBetweenTasksSkipsBranchesAndBeepsAtBothEnds) {
    // The tasks without children are at positions 2, 3, 6 and 7; A, B and B.1 are branches and
    // must never become the current task.
    Poste* w = OpenIndented({"A", "  A.1", "  A.2", "B", "  B.1", "    B.1.1", "C"});
    ASSERT_TRUE(w) << testsupport::ScriptLog();
    PosteTree& tree = w->Tree();
    // Positions: A 1, A.1 2, A.2 3, B 4, B.1 5, B.1.1 6, C 7.
    tree.SetNormalAsClone(IndexAt(*w, 3));
    main_->MoveWard(false);
    EXPECT_EQ(CurrentPosition(*w), 6);
    EXPECT_EQ(w->State().TaskCurrentlyOpen, IndexAt(*w, 6));
    // The flag belongs to the move alone and must be down again once the move is over.
    EXPECT_FALSE(MovingBetweenTasks);
    main_->MoveWard(true);
    EXPECT_EQ(CurrentPosition(*w), 3);
    main_->MoveWard(true);
    EXPECT_EQ(CurrentPosition(*w), 2);
    EXPECT_EQ(Beeps(), 0);

    // The first leaf backwards and the last task forwards: a beep, the task and its sheet kept.
    const QString open = w->State().TaskCurrentlyOpen;
    // Only the branch A lies before position 2, so there is no task to step to.
    main_->MoveWard(true);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(CurrentPosition(*w), 2);
    EXPECT_EQ(w->State().TaskCurrentlyOpen, open);
    // Three steps forward go from 2 to 3, 6 and 7; the next has nowhere to go and gives the second
    // beep.
    main_->MoveWard(false);
    main_->MoveWard(false);
    main_->MoveWard(false);
    EXPECT_EQ(CurrentPosition(*w), 7);
    main_->MoveWard(false);
    EXPECT_EQ(Beeps(), 2);
    EXPECT_EQ(CurrentPosition(*w), 7);
    EXPECT_EQ(w->State().TaskCurrentlyOpen, IndexAt(*w, 7));

    WindowsLocked = true;
    // A step back from 7 would lead to 6 if the lock were ignored.
    main_->MoveWard(true);
    EXPECT_EQ(CurrentPosition(*w), 7);
    WindowsLocked = false;
    CloseWindow(w);
}

TEST_F(ButtonBarTest, CustomizeAppliesEachChoiceAtOnceAndStoresTheSettingsOnClosing) {
    ui::ToolBarsControl& bars = Bars();
    // The dialog takes its boxes from the control, so the control is given known values first.
    // With personalized menus at 0 the first box is clear and the second, which depends on it, is
    // disabled.
    bars.SetPersonalizedMenus(0);
    bars.SetShowToolTips(true);
    bars.SetShowShortcutsInToolTips(true);
    bool cancelled = false;
    ui::TestScript::AnswerFormAs<Customize>([&](Customize& dialog) {
        EXPECT_FALSE(dialog.SSCheck1->isChecked());
        EXPECT_FALSE(dialog.SSCheck2->isEnabled());
        // The two boxes make one setting: none is 0, the first alone is 2, both together are 1.
        dialog.SSCheck1->click();
        EXPECT_EQ(bars.PersonalizedMenus(), 2);
        EXPECT_TRUE(dialog.SSCheck2->isEnabled());
        dialog.SSCheck2->click();
        EXPECT_EQ(bars.PersonalizedMenus(), 1);
        // Without tooltips the shortcut box is cleared and off; the control keeps its setting.
        dialog.SSCheck4->click();
        EXPECT_FALSE(bars.ShowToolTips());
        EXPECT_FALSE(dialog.SSCheck5->isChecked());
        EXPECT_FALSE(dialog.SSCheck5->isEnabled());
        EXPECT_TRUE(bars.ShowShortcutsInToolTips());
        dialog.SSCheck3->click();
        EXPECT_TRUE(bars.LargeIcons());
        dialog.Combo1->setCurrentIndex(4);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit dialog.Combo1->activated(4);
        EXPECT_EQ(bars.MenuAnimations(), 4);
        EXPECT_EQ(dialog.Combo1->itemText(5), QStringLiteral("De coté"));
        // The close box stores as the button does.
        dialog.close();
    });
    // The dialog runs inside this call, answered by the script queued above, so the stored
    // settings can be read only after it returns.
    cancelled = bars.UserCustomize();
    EXPECT_TRUE(cancelled);
    // The default is empty, so a key that was never written fails each comparison below.
    const auto setting = [](const char* key) {
        return winsys::GetPrivateProfileString(ToolPersonalization::SettingsSection, QString::fromLatin1(key),
                                               QString(), 255, ToolPersonalization::PreferenceFile);
    };
    EXPECT_EQ(setting("PersonalizedMenus"), QStringLiteral("1"));
    EXPECT_EQ(setting("LargeIcons"), QStringLiteral("True"));
    EXPECT_EQ(setting("ShowToolTips"), QStringLiteral("False"));
    // The shortcut box was cleared together with the tooltips, yet "True" is stored: the value
    // follows the control, not the box.
    EXPECT_EQ(setting("ShowShortcutsInToolTips"), QStringLiteral("True"));
    EXPECT_EQ(setting("MenuAnimations"), QStringLiteral("4"));
    bars.SetLargeIcons(false);
    bars.SetShowToolTips(true);
}

TEST_F(ButtonBarTest, PersoMenuMovesToolsBothWaysAndSavesOnlyWhenTheUserSaysSo) {
    ui::ToolBarsControl& bars = Bars();
    // An earlier, longer list, with an id no tool bears.
    const QStringList earlier = {"ID_Bordure", "ID_Nosuchtool", "ID_Remplissage", "ID_Bold", "ID_Italic"};
    ASSERT_TRUE(ToolPersonalization::WriteHiddenMenuItems(earlier));
    ui::Tool& border = Tool(QStringLiteral("ID_Bordure"));
    ui::Tool& fill = Tool(QStringLiteral("ID_Remplissage"));
    const QString fillName = fill.Name();
    {
        // The block ends the first dialog's life before the second is built, so the second starts
        // from the list that was saved.
        PersoMenu dialog(bars, main_);
        EXPECT_FALSE(dialog.AddButton->isEnabled());
        const QStringList removed = Texts(*dialog.ListView2);
        // Five ids were written, but the one without a tool is left out, with no blank row in its
        // place.
        EXPECT_EQ(removed.size(), 4);
        EXPECT_FALSE(removed.contains(QString()));
        EXPECT_FALSE(border.Visible());
        EXPECT_EQ(border.TagVariant(), QVariant(1));
        // Names lose their first "&" only, and a removed tool is not listed as present.
        QString listed = fillName;
        // When the name has no "&", indexOf gives -1 and the length 0, so nothing is removed. With
        // two of them, "&A&B" would become "A&B".
        listed.remove(listed.indexOf(QLatin1Char('&')), fillName.contains(QLatin1Char('&')) ? 1 : 0);
        EXPECT_TRUE(removed.contains(listed));
        EXPECT_FALSE(Texts(*dialog.ListView1).contains(listed));
        for (const QString& text : Texts(*dialog.ListView1))
            EXPECT_FALSE(text.isEmpty());

        // Back to the menus: shown again at once.
        dialog.ListView2->clearSelection();
        dialog.ListView2->findItems(listed, Qt::MatchExactly).first()->setSelected(true);
        // A click on a disabled button does nothing in Qt, so the button is enabled by hand, as
        // the selection was made by code.
        dialog.RemoveButton->setEnabled(true);
        dialog.RemoveButton->click();
        EXPECT_TRUE(fill.Visible());
        // A hidden tool carries the tag 1; showing it again clears the tag as well as making it
        // visible.
        EXPECT_FALSE(fill.TagVariant().isValid());
        EXPECT_TRUE(Texts(*dialog.ListView1).contains(listed));

        // Cancel keeps the dialog; Yes saves the three left, the terminator after them.
        ui::TestScript::Answer(ui::vbCancel);
        dialog.CloseButton->click();
        EXPECT_TRUE(MessageShown(QStringLiteral("La personnalisation des menus a été modifiée.\r"
                                                "Voulez-vous l'enregistrer ?")));
        // The result is still 0, its value before any closing, and the moved tool stays moved, so
        // the same question can be answered again.
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(Texts(*dialog.ListView2).size(), 3);
        ui::TestScript::Answer(ui::vbYes);
        dialog.CloseButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Three ids now fill keys 1 to 3 and the empty terminator takes key 4. Key 5 still holds the
    // last id of the earlier list of five, which shows why reading has to stop at the first empty
    // value.
    EXPECT_EQ(Hidden(1), QStringLiteral("ID_Bordure"));
    EXPECT_EQ(Hidden(4), QString());
    // The stale key beyond the terminator stays and is never read.
    EXPECT_EQ(Hidden(5), QStringLiteral("ID_Italic"));
    EXPECT_EQ(ToolPersonalization::ReadHiddenMenuItems().size(), 3);
    EXPECT_FALSE(border.Visible());

    // No: nothing written, the tools moved stay as the moves left them.
    {
        PersoMenu dialog(bars, main_);
        dialog.ListView2->selectAll();
        dialog.RemoveButton->setEnabled(true);
        dialog.RemoveButton->click();
        ui::TestScript::Answer(ui::vbNo);
        dialog.CloseButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The file still lists three ids although their tools are visible: moves act on the tools at
    // once, and the answer decides only what is written.
    EXPECT_EQ(ToolPersonalization::ReadHiddenMenuItems().size(), 3);
    EXPECT_TRUE(border.Visible());
}

TEST_F(ButtonBarTest, ARearrangedToolbarIsSavedInTheLayoutFileOfItsView) {
    Poste* w = OpenIn(QStringLiteral("B"));
    ASSERT_TRUE(w);
    const QString file = ProgramFolder + QStringLiteral("ATBSaveBOR.atb");
    // Deleted first, so that finding the file later proves it was written by this test.
    ForMainOnly::DeleteFileIfExists(file);
    // Called with nothing rearranged yet, this must leave no file.
    main_->ToolBarsSaveLayout(10);
    EXPECT_FALSE(fs::FileExists(file));
    // The order matters: 10 alone wrote nothing above, and the file is expected only once 9 has
    // come before it. The file's name goes with the view "B" opened at the start.
    Bars().NotifyChange(9);
    Bars().NotifyChange(10);
    EXPECT_TRUE(fs::FileExists(file));
    ForMainOnly::DeleteFileIfExists(file);
    CloseWindow(w);
}

} // namespace
