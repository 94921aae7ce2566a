// The routing rules of the dispatcher, by clicking the real tools of the main window's control.
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/winsys/Profile.h"
#include "quotefile/RecentFiles.h"
#include "quotewin/shell/Poste.h"
#include "tests/mainwin/DispatchFixture.h"

#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;

class DispatchTest : public testsupport::DispatchFixture {
protected:
    void TearDown() override {
        ToolEventsEnabled = true;
        HighlighterColor = 0;
        for (int n = 1; n <= 4; ++n)
            WriteRecentFile(n, QString());
        DispatchFixture::TearDown();
    }
    static void WriteRecentFile(int number, const QString& path) {
        winsys::WritePrivateProfileString(ForMainOnly::RecentFilesSection,
                                          QStringLiteral("RecentFile%1").arg(number), path,
                                          ForMainOnly::RecentFilesProfile);
    }
    QString UndoCaption() { return Tool(QStringLiteral("ID_Annuler")).Name(); }
};

TEST_F(DispatchTest, AnInsertionInTheBuildUpFocusesThenOpensItsUndoPointThenInserts) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    // The cursor of the new quotation's sheet is on no line: the command says so and ends.
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Insérer_minutes_Button"));
    EXPECT_EQ(Journal(),
              (QStringList{"GiveFocusTOActiveControl()", "CommitAndBeginTrans(false,insérer ligne(s))",
                           "MMnuEditItem_Click(70)", "GiveFocusTOActiveControl()"}));
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler insérer ligne(s)"));
    EXPECT_EQ(Tool(QStringLiteral("ID_Annuler")).ToolTipText(), QStringLiteral("&Annuler insérer ligne(s)"));
    EXPECT_TRUE(Tool(QStringLiteral("ID_Annuler")).Enabled());

    ClearJournal();
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(Journal(), (QStringList{"RollBackTheTrans()", "GiveFocusTOActiveControl()"}));
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler"));
    EXPECT_EQ(Tool(QStringLiteral("ID_Annuler")).ToolTipText(),
              QStringLiteral("Annule la dernière commande"));
    EXPECT_FALSE(Tool(QStringLiteral("ID_Annuler")).Enabled());
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
}

TEST_F(DispatchTest, EveryUndoLabelReachesTheUndoPointFromItsRow) {
    struct Case {
        const char* id;
        const char* label;
        const char* routine;
        // The command tells the user that the cursor is on no line of the empty sheet.
        bool tells = false;
    } cases[] = {
        {"ID_Copy", "copier ligne(s)", "MMnuEditItem_Click(4)", true},
        {"ID_ButtonCopy", "copier ligne(s)", "MMnuEditItem_Click(4)", true},
        {"ID_Paste", "coller ligne(s)", "MMnuEditItem_Click(5)", true},
        {"ID_ButtonPaste", "coller ligne(s)", "MMnuEditItem_Click(5)", true},
        {"ID_PasteCell", "coller cellule", "PasteOneCell()", true},
        {"ID_Cut", "couper cellule(s)", "MMnuEditItem_Click(3)", true},
        {"ID_Insérer_minutes_Button", "insérer ligne(s)", "MMnuEditItem_Click(70)", true},
        {"ID_InsérerAvant", "insérer ligne(s)", "MMnuEditItem_Click(7)", true},
        {"ID_Détruireligne_Minutes", "détruire ligne(s)", "MMnuEditItem_Click(8)", true},
        {"ID_Premierelignedubordereau", "copier ligne du bordereau", "TransferLineFromBordToMin()", true},
        {"ID_Nouveauposte", "nouveau poste", "MMnuEditItem_Click(16)", true},
        {"ID_Recopierverslebas", "recopier vers le bas", "MMnuEditItem_Click(9)", true},
        {"ID_Glossaire", "glossaire", "MMnuEditItem_Click(11)", true},
        {"ID_Grouperàl'impression", "grouper", "MMnuEditItem_Click(13)", true},
        {"ID_Sépareràl'impression", "séparer", "MMnuEditItem_Click(14)", true},
        {"ID_GommeStabilo", "effacer marqueur", "SetStabilo(0,7)", true},
        {"ID_Bleu", "marqueur bleu", "SetStabilo(2,0)", true},
        {"ID_Jaune", "marqueur jaune", "SetStabilo(3,1)", true},
        {"ID_Mauve", "marqueur mauve", "SetStabilo(1,2)", true},
        {"ID_Orange", "marqueur orange", "SetStabilo(4,3)", true},
        {"ID_Rose", "marqueur rose", "SetStabilo(6,4)", true},
        {"ID_Vert", "marqueur vert", "SetStabilo(5,5)", true},
        {"ID_Modificationsautomatiques", "modifications automatiques", "MMnuCalcItem_Click(11)"},
        {"ID_Reportersurtoutledevis", "reporter sur tout...", "MMnuCalcItem_Click(13)", true},
        {"ID_Mettreàjourligne(s)", "mettre à jour ligne(s)", "MMnuDataItem_Click(5)", true},
        {"ID_Italic_Minutes", "italique", "MinuteSetFont(1,-1,-1)", true},
        {"ID_Underline_Minutes", "souligné", "MinuteSetFont(-1,-1,1)", true},
        {"ID_Bold_Minutes", "gras", "MinuteSetFont(-1,1,-1)", true},
    };
    ASSERT_TRUE(OpenIn(QStringLiteral("M")));
    for (const Case& c : cases) {
        const QString label = QString::fromUtf8(c.label);
        const QString id = QString::fromUtf8(c.id);
        ClearJournal();
        if (c.tells)
            ui::TestScript::Answer(ui::vbOK);
        // A row whose tool the view hides is reached through the dispatcher alone.
        if (Tool(id).Visible() && Tool(id).Enabled())
            Click(id);
        else
            Dispatch(id);
        const QStringList journal = Journal();
        const qsizetype routine = journal.lastIndexOf(QString::fromUtf8(c.routine));
        ASSERT_GE(routine, 1) << c.id;
        EXPECT_EQ(journal.mid(routine - 1, 2),
                  (QStringList{QStringLiteral("CommitAndBeginTrans(false,%1)").arg(label),
                               QString::fromUtf8(c.routine)}))
            << c.id;
        EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler ") + label) << c.id;
    }
}

// Each undo step journals the arguments it was given, whether they repeat the step before, change
// its label only or change only whether it closes every point.
TEST_F(DispatchTest, EachUndoStepJournalsItsOwnArguments) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    const struct {
        bool closes;
        const char* label;
    } steps[] = {{false, "copier ligne(s)"},
                 {false, "copier ligne(s)"},
                 {false, "coller ligne(s)"},
                 {true, ""},
                 {false, ""},
                 {true, ""},
                 {false, "coller ligne(s)"}};
    QStringList expected;
    for (const auto& step : steps) {
        w->CommitAndBeginTrans(step.closes, QString::fromUtf8(step.label));
        expected << QStringLiteral("CommitAndBeginTrans(%1,%2)")
                        .arg(step.closes ? QStringLiteral("true") : QStringLiteral("false"),
                             QString::fromUtf8(step.label));
    }
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler coller ligne(s)"));
}

TEST_F(DispatchTest, ClearingInTheBillPassesItsLabelButOpensNoUndoPoint) {
    Poste* w = OpenIn(QStringLiteral("B"));
    ASSERT_TRUE(w);
    Click(QStringLiteral("ID_Effacer"));
    EXPECT_EQ(Journal().mid(0, 2), (QStringList{"CommitAndBeginTrans(false,effacer)", "DeleteMnu_Click()"}));
    EXPECT_FALSE(w->TransactionOpen);
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler"));
}

TEST_F(DispatchTest, TheBuildUpSearchCommitsTheOpenUndoPointFirst) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    // The cursor of the new quotation's sheet is on no line: each command says so and ends.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    Click(QStringLiteral("ID_Glossaire"));
    ASSERT_TRUE(w->TransactionOpen);
    ClearJournal();
    Click(QStringLiteral("ID_Rechercher"));
    EXPECT_EQ(Journal(), (QStringList{"CommitAndBeginTrans(true,)", "MMnuEditItem_Click(19)",
                                      "GiveFocusTOActiveControl()"}));
    EXPECT_FALSE(w->TransactionOpen);
    EXPECT_FALSE(Tool(QStringLiteral("ID_Annuler")).Enabled());
    EXPECT_EQ(UndoCaption(), QStringLiteral("&Annuler"));
}

TEST_F(DispatchTest, WithNoQuotationOpenARowWithoutAnActionForItDoesNothing) {
    RecordFileCommands();
    for (const char* id : {"ID_Copy", "ID_Save", "ID_Fermerdevis", "ID_Nouveauposte", "ID_Annuler",
                           "ID_Effacer", "ID_SAVE_AS", "ID_Partage", "ID_Optimiserledeviscourant"})
        Click(QString::fromUtf8(id));
    EXPECT_TRUE(NoMessageShown());
    EXPECT_TRUE(fileCommands_.isEmpty());
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_TRUE(main_->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(ForMainOnly::ReindexInProgress);
}

TEST_F(DispatchTest, TheCopyToolOfTheMenusAndTheCopyButtonDoTheSameInEveryView) {
    for (const char* view : {"A", "T", "B", "M", "N", "E"}) {
        Poste* w = OpenIn(QString::fromLatin1(view));
        ASSERT_TRUE(w) << view;
        w->State().BuildUpBook->SetTextRC(1, 1, QStringLiteral("Vis"));
        for (const char* pair : {"Copy", "Paste"}) {
            // The environment's paste asks how to paste, each time; cancelled, it pastes nothing.
            if (QLatin1String(view) == QLatin1String("E") && QLatin1String(pair) == QLatin1String("Paste"))
                for (int k = 0; k < 2; ++k)
                    ui::TestScript::AnswerForm(QStringLiteral("PasteSpecial"), [](QWidget& f) { f.close(); });
            // The build-up's line commands find no line under the cursor of the new quotation.
            if (QLatin1String(view) == QLatin1String("M"))
                ui::TestScript::Answers({ui::vbOK, ui::vbOK});
            // The task sheet's paste of one value finds nothing of its column's kind, and the
            // nomenclature's paste, played as a typed edit, finds no line under its cursor, each time.
            if ((QLatin1String(view) == QLatin1String("A") || QLatin1String(view) == QLatin1String("N")) &&
                QLatin1String(pair) == QLatin1String("Paste"))
                for (int k = 0; k < 2; ++k)
                    ui::TestScript::Answer(ui::vbOK);
            ClearJournal();
            NomenclatureCellClipboard.clear();
            Click(QStringLiteral("ID_") + QString::fromLatin1(pair));
            const QStringList menuTool = Journal();
            const QString menuClipboard = NomenclatureCellClipboard;
            ClearJournal();
            NomenclatureCellClipboard.clear();
            Click(QStringLiteral("ID_Button") + QString::fromLatin1(pair));
            EXPECT_EQ(Journal(), menuTool) << view << pair;
            EXPECT_EQ(NomenclatureCellClipboard, menuClipboard) << view << pair;
        }
        // A paste marks the quotation modified even when cancelled: nothing to keep here.
        w->State().NeedToSave = 0;
        w->MnuFileItem_Click(3);
        ui::DoEvents();
        ASSERT_EQ(OpenCount(), 0) << view << testsupport::ScriptLog();
    }
}

TEST_F(DispatchTest, AClickWhileTheToolEventsAreOffDoesNothingAtAll) {
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    RecordFileCommands();
    WriteRecentFile(1, QStringLiteral("C:\\DEVIS\\Autre.dvz"));
    ForMainOnly::RefreshRecentFilesMenu();
    main_->AddWindowListItem(QStringLiteral("C:\\DEVIS\\Autre.dvz"), 3);
    main_->FileToOpen.clear();

    ToolEventsEnabled = false;
    for (const char* id : {"ID_Save", "ID_Copy", "ID_RecentFile1", "ID_03", "ID_NouveauDevis"})
        Click(QString::fromUtf8(id));
    ToolEventsEnabled = true;

    EXPECT_TRUE(Journal().isEmpty()) << Journal().join(' ').toStdString();
    EXPECT_TRUE(fileCommands_.isEmpty());
    EXPECT_TRUE(main_->FileToOpen.isEmpty());
    EXPECT_EQ(CurrentQuotationSlot, 0);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(DispatchTest, AnyClickFirstEndsTheHighlighter) {
    Poste* w = OpenIn(QStringLiteral("T"));
    ASSERT_TRUE(w);
    // A tool without a route in this view ends it all the same.
    HighlighterColor = 3;
    Click(QStringLiteral("ID_Développertouteslesbranches"));
    EXPECT_EQ(HighlighterColor, 0);
    EXPECT_TRUE(Journal().isEmpty());
    // A highlighter tool ends the mode of the colour before and starts its own.
    w->TheWhereAmIStringValue = QStringLiteral("M");
    HighlighterColor = 2;
    // The empty sheet has no line to colour: the user is told.
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Jaune"));
    EXPECT_EQ(HighlighterColor, 0);
    EXPECT_TRUE(Journal().contains(QStringLiteral("SetStabilo(3,1)")));
}

TEST_F(DispatchTest, ARecentFileOpensOnlyAPathOfMoreThanThreeCharacters) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    RecordFileCommands();
    WriteRecentFile(2, QStringLiteral("C:\\"));
    WriteRecentFile(3, QStringLiteral("C:\\X"));
    ForMainOnly::RefreshRecentFilesMenu();

    Click(QStringLiteral("ID_RecentFile2"));
    EXPECT_TRUE(fileCommands_.isEmpty());
    EXPECT_TRUE(Journal().isEmpty());

    Click(QStringLiteral("ID_RecentFile3"));
    EXPECT_EQ(fileCommands_, QStringList{QStringLiteral("11 C:\\X")});
    // In the build-up view the undo point is committed before the file command.
    EXPECT_EQ(Journal(), QStringList{QStringLiteral("CommitAndBeginTrans(true,)")});
}

TEST_F(DispatchTest, AWindowListEntrySwitchesToItsSlotOrOnlyResizesTheCurrentWindow) {
    Poste* first = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(first);
    // A second quotation window held in slot 12.
    QuotationSlots.resize(13);
    auto* twelfth = new Poste;
    main_->MdiArea()->addSubWindow(twelfth);
    twelfth->QuotationIDValue = 12;
    twelfth->TheWhereAmIStringValue = QStringLiteral("B");
    twelfth->show();
    QuotationSlots[12].QuotationWindows = twelfth;
    QuotationSlots[12].QuotationSlotInUse = true;
    main_->AddWindowListItem(QStringLiteral("C:\\DEVIS\\Douze.dvz"), 12);
    main_->AddWindowListItem(QStringLiteral("C:\\DEVIS\\Vide.dvz"), 5);
    CurrentQuotationSlot = 0;
    ClearJournal();

    Click(QStringLiteral("ID_05"));
    EXPECT_EQ(CurrentQuotationSlot, 0);
    EXPECT_EQ(Journal(*first), QStringList{QStringLiteral("Form_Resize()")});
    EXPECT_FALSE(first->NoResize);
    EXPECT_TRUE(first->SSPanel5->isHidden());

    ClearJournal();
    Click(QStringLiteral("ID_012"));
    EXPECT_EQ(CurrentQuotationSlot, 12);
    EXPECT_EQ(Journal(*twelfth), QStringList{QStringLiteral("Form_Resize()")});
    for (Poste* w : {first, twelfth}) {
        EXPECT_FALSE(w->NoResize);
        EXPECT_TRUE(w->SSPanel5->isHidden());
    }
    CurrentQuotationSlot = 0;
}

TEST_F(DispatchTest, AFailingRoutineIsNamedAndLeavesTheWindowsUsable) {
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    main_->FileCommand = [](int) {
        ForMainOnly::EnableAllWindows(false);
        LongOperationRunning = true;
        throw basic::Error(70, QStringLiteral("Permission refusée"));
    };
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_NouveauDevis"));
    EXPECT_TRUE(MessageShown(QStringLiteral("La commande « Nouveau Devis » n'a pas pu aboutir.\r\rErreur N°: "
                                            "000070\rPermission refusée")));
    EXPECT_TRUE(ToolEventsEnabled);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_TRUE(Bars().Enabled());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(OpenCount(), 1);
    // The next command runs (the copy of the total asks first).
    ui::TestScript::Answer(ui::vbNo);
    Click(QStringLiteral("ID_Copierunposteouunebranche"));
    EXPECT_EQ(Journal().last(), QStringLiteral("MnuEditItemCopy_Click()"));
}

TEST_F(DispatchTest, AClickWhileACommandRunsIsDropped) {
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    // The file command lets pending events run, among them a second click, and reopens the gate
    // on its way, as the window lock does.
    main_->FileCommand = [this](int) {
        ToolEventsEnabled = true;
        Click(QStringLiteral("ID_Copierunposteouunebranche"));
    };
    Click(QStringLiteral("ID_Open..."));
    EXPECT_TRUE(Journal().isEmpty()) << Journal().join(' ').toStdString();
    ui::TestScript::Answer(ui::vbNo);
    Click(QStringLiteral("ID_Copierunposteouunebranche"));
    EXPECT_EQ(Journal(), QStringList{QStringLiteral("MnuEditItemCopy_Click()")});
}

TEST_F(DispatchTest, TheGateStaysClosedUntilTheCommandEndsThoughTheUndoToolChanges) {
    Poste* w = OpenIn(QStringLiteral("M"));
    ASSERT_TRUE(w);
    // The commit relabels the undo tool with the tool events off; the gate must not reopen there.
    bool gateInsideTheCommand = true;
    main_->FileCommand = [&](int) { gateInsideTheCommand = ToolEventsEnabled; };
    Click(QStringLiteral("ID_NouveauDevis"));
    EXPECT_EQ(Journal().value(0), QStringLiteral("CommitAndBeginTrans(true,)"));
    EXPECT_FALSE(gateInsideTheCommand);
    EXPECT_TRUE(ToolEventsEnabled);
}

} // namespace

// Tools whose routines the quotation window has, each clicked in the views its row serves: the
// routine runs (its dialog opens, or the quotation is reindexed, or the nomenclature beeps on a
// row that is no build-up line).
TEST_F(DispatchTest, ToolsReachTheBuiltRoutinesInTheViewsOfTheirRows) {
    struct Case {
        const char* view;
        const char* id;
        QStringList journal; // what the click journals, in order
        const char* form;    // the dialog it opens, when it opens one
        std::vector<ui::DialogKind> seen; // what the script saw otherwise
    };
    const QStringList reindex{"MnuDataItem_Click(20)", "ReindexCurrentFile(true)"};
    const QStringList committedReindex{"CommitAndBeginTrans(true,)", "MnuDataItem_Click(20)", "ReindexCurrentFile(true)"};
    const QStringList committed{"CommitAndBeginTrans(true,)"};
    const Case cases[] = {
        {"A", "ID_Réindexerledevis", reindex, nullptr, {}},
        {"B", "ID_Réindexerledevis", reindex, nullptr, {}},
        {"E", "ID_Réindexerledevis", reindex, nullptr, {}},
        {"M", "ID_Réindexerledevis", committedReindex, nullptr, {}},
        {"A", "ID_Coefficientsbordereau", {}, "KBordereau", {}},
        {"B", "ID_Coefficientsbordereau", {}, "KBordereau", {}},
        {"E", "ID_Coefficientsbordereau", {}, "KBordereau", {}},
        {"M", "ID_Coefficientsbordereau", committed, "KBordereau", {}},
        {"B", "ID_Couleurdecaractères", {"FontMnu_Click()"}, "FontDialog", {}},
        {"B", "ID_Largeurdecolonne", {"ColumnWidth()"}, "ColumnWidthDialog", {}},
        {"N", "ID_Reporterlesvaleurs", {}, nullptr, {ui::DialogKind::Beep}},
    };
    Poste* w = OpenIn(QStringLiteral("A"));
    ASSERT_TRUE(w);
    // The coefficients go to the whole quotation: their dialog opens on the total.
    w->EnvirWord = int16_t(w->EnvirWord | 0x4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.id);
        const QString id = QString::fromUtf8(c.id);
        w->TheWhereAmIStringValue = QString::fromLatin1(c.view);
        main_->UpdateMenusForContext(false);
        ClearJournal();
        ui::TestScript::ClearLog();
        bool opened = false;
        if (c.form)
            ui::TestScript::AnswerForm(QString::fromLatin1(c.form), [&opened](QWidget& form) {
                opened = true;
                static_cast<QDialog&>(form).reject();
            });
        // A tool the view's states leave to the selection is reached through the dispatcher.
        if (Tool(id).Visible() && Tool(id).Enabled())
            Click(id);
        else
            Dispatch(id);
        EXPECT_EQ(Journal().mid(0, int(c.journal.size())), c.journal);
        if (c.form) {
            EXPECT_TRUE(opened) << testsupport::ScriptLog();
        } else {
            std::vector<ui::DialogKind> seen;
            for (const ui::DialogRecord& r : ui::TestScript::Log())
                seen.push_back(r.kind);
            EXPECT_EQ(seen, c.seen) << testsupport::ScriptLog();
        }
        testsupport::CheckScript();
    }
}
