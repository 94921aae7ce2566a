#include "tests/support/OpenQuotationFixture.h"

#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "tests/quotefile/upgrade/OldQuotationBuilder.h"

#include <QTimer>
#include <algorithm>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationShape;

// A quotation loaded into its window by the file command: what the window holds afterwards, the
// questions it asks of a damaged or unfinished file, and the record contexts around a save.
class PosteLoadTest : public testsupport::OpenQuotationFixture {
protected:
    static QuotationContent Realistic(int chapters = 2, int tasks = 3, int lines = 20) {
        QuotationShape shape;
        shape.chapters = chapters;
        shape.tasksPerChapter = tasks;
        shape.lines = lines;
        return testsupport::RealisticContent(shape);
    }
    Poste* OpenBuilt(const QString& name, const QuotationContent& content) {
        const QString dev = Folder + name + QStringLiteral(".DEV");
        testsupport::BuildQuotation(dev, content);
        Open(dev);
        return OpenCount() ? Current() : nullptr;
    }
    Poste* OpenCompressed(const QString& name, const QuotationContent& content) {
        const QString dvz = Folder + name + QStringLiteral(".DVZ");
        testsupport::BuildCompressedQuotation(dvz, content);
        AnswerZipWindow();
        Open(dvz);
        return OpenCount() ? Current() : nullptr;
    }
    // The environment and bill sheets that the program stores for a quotation of its own: a bill of
    // the new quotation's tasks, which a quotation of other tasks does not match.
    QuotationContent WithStoredSheetsOfANewQuotation(QuotationContent content) {
        EXPECT_FALSE(SavedCompressed(QStringLiteral("Modele")).isEmpty());
        return WithStoredSheetsOfTheOpenQuotation(std::move(content));
    }
    // The same, of the quotation saved from the window open now, which then closes.
    QuotationContent WithStoredSheetsOfTheOpenQuotation(QuotationContent content) {
        const QString working = CurrentSlot().QuotationFilePaths;
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(working, false, true);
        const db::RecordsetPtr rs =
            d->OpenRecordset(QStringLiteral("SELECT DataString FROM EnvironTable"), db::dbOpenSnapshot);
        // The new file has its environment row already: the bill comes second.
        rs->MoveNext();
        if (!rs->EOF_())
            content.storedSheets = {rs->Fields(0).Value().toByteArray()};
        rs->Close();
        d->Close();
        Current()->MnuFileItem_Click(3);
        ui::DoEvents();
        EXPECT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
        EXPECT_EQ(content.storedSheets.size(), size_t(1));
        ui::TestScript::ClearLog();
        return content;
    }
    static QString AbnormalClose() {
        return QStringLiteral("Ce devis a été fermé d'une manière anormale.") + CR + CR +
               QStringLiteral("Pour prévenir toute erreur, il est conseillé d'effectuer une réindexation.") +
               CR + CR + QStringLiteral("Désirez vous le faire dès maintenant ?");
    }
    static QString AbnormalCloseWithCopy(const QString& dated) {
        return QStringLiteral(
                   "Ce devis a été fermé d'une manière anormale. Par sécurité, Zexora a isolé votre "
                   "ancien fichier '.BAK' en le renommant '") +
               dated + QStringLiteral("'.") + CR + CR +
               QStringLiteral("Chargez ce dernier si vous souhaitez récupérer l'ancienne version.") + CR +
               CR +
               QStringLiteral(
                   "Pour éviter tout risque d'erreur, il est conseillé d'effectuer une réindexation.") +
               CR + QStringLiteral("Désirez vous le faire dès maintenant ?");
    }
    static const QString& Forced() {
        static const QString text = QStringLiteral("A cause d'une incomptatibilité relevée entre le tableur "
                                                   "et la base de données, le réindexage est "
                                                   "rendu impératif. Il va être effectué !");
        return text;
    }
    static int TaskRows(Poste* w) { return w->Bill().Book().LastDataRow(1) - 2; }
};

TEST_F(PosteLoadTest, TheTreeBillEnvironmentAndBuildUpAreLoadedAndTheTimerEndsTheLoad) {
    Poste* w = OpenCompressed(QStringLiteral("Gymnase"), Realistic());
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown());
    // The total, two chapters of three tasks: nine nodes and one bill row each.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(w->Tree().CatalogTree); *it; ++it)
        ++nodes;
    EXPECT_EQ(nodes, 9);
    EXPECT_EQ(TaskRows(w), 9);
    EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("A"));

    // One task cursor under both names, on the screen order; a cursor of its own on the index order.
    PosteState& s = w->State();
    ASSERT_TRUE(s.TaskRecordset() && s.WPRMouseRecordset);
    EXPECT_EQ(s.TaskRecordset().get(), s.WPRCloneRecordset.get());
    EXPECT_NE(s.WPRMouseRecordset.get(), s.WPRCloneRecordset.get());
    EXPECT_EQ(s.TaskRecordset()->Index(), QStringLiteral("ScreenIndex"));
    EXPECT_EQ(s.WPRMouseRecordset->Index(), QStringLiteral("MasterIndex"));

    // The build-up cursors, on the window's own connection.
    PosteBuildUp& b = w->BuildUp();
    ASSERT_TRUE(s.MinuteObjectDatabase && s.MinuteObjectDatabase->IsOpen());
    for (const db::RecordsetPtr* rs : {&b.MRecordset, &b.MCloneRecordset, &b.TableRecordset}) {
        ASSERT_TRUE(*rs && (*rs)->IsOpen());
        EXPECT_EQ((*rs)->Index(), QStringLiteral("IndexOnTaskAndLine"));
    }
    EXPECT_NE(b.MRecordset.get(), b.MCloneRecordset.get());
    EXPECT_TRUE(b.ODBCIsBinded);
    ASSERT_TRUE(b.PickLists().SupplyList && b.PickLists().HoursList && b.PickLists().CurrencyList);
    EXPECT_EQ(b.PickLists().SupplyList->ListCount(), 99);
    EXPECT_EQ(b.PickLists().HoursList->ListCount(), 99);
    EXPECT_EQ(b.PickLists().CurrencyList->List(0), QStringLiteral("01 - EUR"));

    // The file's name and folder in the environment, as quoted texts.
    sheet::Workbook& env = w->Environment().Book();
    EXPECT_EQ(env.DefinedNames().DefinedName(QStringLiteral("ENV_NomDeFichier")).toUpper(),
              QStringLiteral("\"GYMNASE.DVZ\""));
    EXPECT_EQ(env.DefinedNames().DefinedName(QStringLiteral("ENV_CheminDeFichier")).toUpper(),
              QStringLiteral("\"") + Folder.toUpper() + QStringLiteral("\""));

    EXPECT_FALSE(w->TransactionOpen);
    EXPECT_EQ(w->State().NeedToSave, 0);
    ASSERT_NE(w->Timer8, nullptr);
    EXPECT_TRUE(w->Timer8->Enabled());
    EXPECT_EQ(w->Timer8->Interval(), 1000);
}

// A load that stops on a tree it cannot show gives every window back.
TEST_F(PosteLoadTest, ALoadThatStopsLeavesNoWindowLocked) {
    QuotationContent content;
    content.tasks = {
        {.index = testsupport::TaskIndex({1}), .position = 0},
        {.index = testsupport::TaskIndex({1, 1, 1}), .position = 1, .label = QStringLiteral("1.1")}};
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_EQ(OpenBuilt(QStringLiteral("Retrait"), content), nullptr);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Votre fichier est endommagé 'Mauvaise mise en retrait du plan'.")));
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_TRUE(ToolEventsEnabled);
    EXPECT_TRUE(main_->isEnabled());
}

// The rate tables reach the slot's arrays and the pick lists; what an older program stored in
// another form is written back in the program's own.
TEST_F(PosteLoadTest, TheRateTablesAreReadIntoTheSlotAndNormalised) {
    const QString dev = Folder + QStringLiteral("Tarifs.DEV");
    testsupport::BuildQuotation(dev, Realistic());
    Execute(dev,
            QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = 1"),
            {QStringLiteral("  Béton prêt à l'emploi  ")});
    Execute(dev,
            QStringLiteral(
                "UPDATE HoursRates SET HoursRatesDescription = ?, HoursRatesUnit = ?, HoursRatesValue = ?, "
                "UnitPerHour = 0 WHERE LineNumberHoursRates = 2"),
            {QStringLiteral("[H] Maçon"), QStringLiteral("Hour"), 42.5});
    Execute(dev,
            QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = ?, KMoneyVersusBasis = ? "
                           "WHERE LineNumberDouble = 1"),
            {QStringLiteral("ff"), 6.55957});
    ui::TestScript::Answer(ui::vbOK);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    const QString crlf = QStringLiteral("\r\n");
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Ce devis n'emploie pas l'euro comme monnaie N°1 !") + crlf + crlf +
        QStringLiteral(
            "Il est vivement recommandé d'employer les tables de change par défaut pour favoriser le "
            "passage à l'euro.") +
        crlf +
        QStringLiteral(
            "Vous pouvez charger les valeurs par défaut en appelant la fonction 'Taux de change' dans "
            "le menu 'Ventilation'.")));
    const QuotationSlot& slot = CurrentSlot();
    EXPECT_EQ(slot.SupplyKindNames[1], QStringLiteral("Béton prêt à l'emploi"));
    EXPECT_EQ(Current()->BuildUp().PickLists().SupplyList->List(0), QStringLiteral("01 - Béton prêt à l'emploi"));
    EXPECT_EQ(slot.HourlyRateNames[2], QStringLiteral("[Heure] Maçon"));
    EXPECT_EQ(slot.HourlyRateValues[2], 42.5);
    EXPECT_EQ(slot.HourlyRateUnitsPerHour[2], 1.0);
    EXPECT_EQ(slot.CurrencyCodes[1], QStringLiteral("FRF"));
    EXPECT_EQ(slot.CurrencyRates[1], 6.55957);
    const QString working = slot.QuotationFilePaths;
    EXPECT_EQ(
        Rows(working, QStringLiteral("HoursRates"),
             QStringLiteral("LineNumberHoursRates = 2 AND HoursRatesUnit = ? AND HoursRatesDescription = ?"),
             {QStringLiteral("Heure"), QStringLiteral("Maçon")}),
        1);
    EXPECT_EQ(Rows(working, QStringLiteral("CurrencyTable"), QStringLiteral("MoneyDescription = ?"),
                   {QStringLiteral("FRF")}),
              1);
}

// Tree widths below 1 stored in the bill take their defaults at the next opening; a width that
// the bill keeps stays.
TEST_F(PosteLoadTest, TreeWidthsBelowOneTakeTheirDefaults) {
    const QString dvz = SavedCompressed(QStringLiteral("Largeurs"));
    Poste* w = Current();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& bill = w->Bill().Book();
    bill.SetNumberSRC(2, 1, 21, 0);
    bill.SetNumberSRC(2, 1, 22, -40);
    bill.SetNumberSRC(2, 2, 23, 2750);
    w->SetNeedToSave();
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    w->MnuFileItem_Click(3);
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    EXPECT_EQ(Current()->TaskViewTreeWidth, 1800);
    EXPECT_EQ(Current()->BordereauTreeWidth, 2000);
    EXPECT_EQ(Current()->MinuteTreeWidth, 2750);
}

// A file that the opening upgraded from before version 6 takes the default tree widths and
// loses the bill's grid lines, and the upgrade is to be saved.
TEST_F(PosteLoadTest, AnUpgradedFileTakesTheDefaultTreeWidths) {
    QuotationContent content = Realistic(1, 2, 6);
    content.version = 603;
    const QString dev = Folder + QStringLiteral("Ancien.DEV");
    oldfiles::Build(dev, oldfiles::Layout::V603Short, content);
    ui::TestScript::Answers({ui::vbYes, ui::vbOK});
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    EXPECT_TRUE(ForMainOnly::ConvertedOnOpen);
    EXPECT_EQ(w->TaskViewTreeWidth, 1800);
    EXPECT_EQ(w->BordereauTreeWidth, 2000);
    EXPECT_EQ(w->MinuteTreeWidth, 1500);
    EXPECT_EQ(w->Bill().Book().NumberSRC(2, 1, 23), 0);
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_FALSE(ForMainOnly::ConversionDone);
}

TEST_F(PosteLoadTest, AMissingBillIsRebuiltWithoutAQuestionEvenAfterAnUnfinishedSave) {
    QuotationContent content = Realistic();
    content.unfinished = true;
    Poste* w = OpenBuilt(QStringLiteral("SansBordereau"), content);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown());
    // The reindex that rebuilt the bill went through, which clears the unfinished save's mark.
    EXPECT_FALSE(w->State().ErrorWhileLoadingIt);
    EXPECT_EQ(TaskRows(w), 9);
}

// After a save that did not finish the user is asked to reindex; a bill that does not hold the
// tasks is reindexed anyway, and the user who declined is told why.
TEST_F(PosteLoadTest, AnUnfinishedSaveAsksForTheReindexAndAMismatchedBillForcesIt) {
    QuotationContent content = WithStoredSheetsOfANewQuotation(Realistic());
    content.unfinished = true;
    const QString dvz = Folder + QStringLiteral("Anormal.DVZ");
    testsupport::BuildCompressedQuotation(dvz, content);
    AnswerZipWindow();
    ui::TestScript::Answers({ui::vbNo, ui::vbOK});
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList({AbnormalClose(), Forced()}))
        << testsupport::ScriptLog();
    EXPECT_EQ(TaskRows(w), 9);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    // What the opening rebuilt is no change to save: the quotation closes without a question.
    EXPECT_EQ(w->State().NeedToSave, 0);
    w->MnuFileItem_Click(3);
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    ui::TestScript::ClearLog();

    // Without the unfinished save, the mismatch alone reindexes without a word.
    content.unfinished = false;
    w = OpenCompressed(QStringLiteral("Decale"), content);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(TaskRows(w), 9);
}

// A quotation last saved in another language is reindexed for this one, without the question of
// an unfinished save.
TEST_F(PosteLoadTest, AQuotationOfAnotherLanguageIsReindexedWithoutTheAbnormalCloseQuestion) {
    ASSERT_NE(OpenCompressed(QStringLiteral("Source"), Realistic()), nullptr) << testsupport::ScriptLog();
    Current()->SetNeedToSave();
    AnswerZipWindow();
    Current()->MnuFileItem_Click(4);
    QuotationContent content = WithStoredSheetsOfTheOpenQuotation(Realistic());
    content.unfinished = true;
    content.language = QStringLiteral("English");
    const QString dvz = Folder + QStringLiteral("Anglais.DVZ");
    testsupport::BuildCompressedQuotation(dvz, content);
    AnswerZipWindow();
    ui::TestScript::Answer(ui::vbOK);
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    EXPECT_EQ(
        ui::TestScript::MessageTexts(),
        QStringList(QStringLiteral("Ce devis a été enregistré sur une version dotée d'une langue différente "
                                   "(English)\r\n\r\nIl sera réindexé pour s'adapter automatiquement au "
                                   "changement de langue !")));
    const std::vector<QString>& calls = w->CommandJournal();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("ReindexCurrentFile(true)")), 1);
    EXPECT_FALSE(w->MustChangeTheLang);
    EXPECT_TRUE(w->TheTempOptAndVarForReindex.isEmpty());
    EXPECT_EQ(TaskRows(w), 9);
}

// The copy that the version check kept of the file before the unfinished save is named in the
// question; a Yes reindexes.
TEST_F(PosteLoadTest, TheAbnormalCloseQuestionNamesTheKeptCopy) {
    QuotationContent content = WithStoredSheetsOfANewQuotation(Realistic(1, 2, 6));
    content.unfinished = true;
    const QString dev = Folder + QStringLiteral("Copie.DEV");
    testsupport::BuildQuotation(dev, content);
    // The previous copy beside the working copy the opening makes.
    const QString seconds = QStringLiteral("%1").arg(10 * 3600 + 30 * 60, 5, 10, QLatin1Char('0'));
    QFile bak(fs::ToNative(Cache + QStringLiteral("Copie~") + seconds + QStringLiteral(".BAK")));
    ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
    bak.write("old");
    bak.close();
    ui::TestScript::Answer(ui::vbYes);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    const QString dated = Current()->State().ErrorMyTimeDev;
    ASSERT_FALSE(dated.isEmpty());
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList(AbnormalCloseWithCopy(dated)))
        << testsupport::ScriptLog();
    EXPECT_EQ(TaskRows(Current()), 4);
}

// The save closes the window's connections and opens them again: the task cursor comes back on
// its row by the order it was on, and in the build-up view the open task keeps its cell.
TEST_F(PosteLoadTest, TheSaveKeepsTheTaskRowAndTheBuildUpCell) {
    Poste* w = OpenCompressed(QStringLiteral("Contexte"), Realistic());
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    PosteState& s = w->State();
    const QString task = testsupport::RealisticTaskIndex(2, 2);
    struct Case {
        QString index;
        QVariantList key;
    };
    for (const Case& c :
         {Case{QStringLiteral("ScreenIndex"), {7, task}}, Case{QStringLiteral("MasterIndex"), {task, 7}}}) {
        SCOPED_TRACE(c.index.toStdString());
        s.TaskRecordset()->SetIndex(c.index);
        s.TaskRecordset()->Seek(QStringLiteral("="), c.key);
        ASSERT_FALSE(s.TaskRecordset()->NoMatch());
        w->SetNeedToSave();
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
        ASSERT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
        EXPECT_EQ(s.TaskRecordset()->Index(), c.index);
        EXPECT_EQ(s.TaskRecordset()->Fields(QStringLiteral("WPRIndex")).asText(), task);
        EXPECT_EQ(s.TaskRecordset()->Fields(QStringLiteral("WPRPosOnScreen")).asInt(), 7);
        EXPECT_EQ(s.WPRMouseRecordset->Index(), QStringLiteral("MasterIndex"));
    }

    w->TheWhereAmIStringValue = QStringLiteral("M");
    QString open = task;
    w->BuildUp().OpenQuotation(open, false);
    // Task 2.2 has lines 1 and 2: the cursor comes back on line 2, not on the task's first.
    s.BuildUpBook->SetActiveCell(2, 6);
    w->SetNeedToSave();
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    ASSERT_TRUE(ForMainOnly::LastSaveSucceeded) << testsupport::ScriptLog();
    EXPECT_EQ(s.TaskCurrentlyOpen, task);
    EXPECT_EQ(s.BuildUpBook->Row(), 2);
    EXPECT_EQ(s.BuildUpBook->Col(), 6);
    const db::RecordsetPtr& lines = w->BuildUp().MRecordset;
    ASSERT_TRUE(lines && !lines->EOF_());
    EXPECT_EQ(lines->Fields(QStringLiteral("TaskIndex")).asText(), task);
    EXPECT_EQ(lines->Fields(QStringLiteral("LineNumber")).asInt(), 2);
}

// A working copy that cannot be opened again is said, and the quotation stays open and modified.
TEST_F(PosteLoadTest, AWorkingCopyThatCannotBeReopenedIsSaidAndTheQuotationStaysModified) {
    Poste* w = OpenCompressed(QStringLiteral("Perdu"), Realistic(1, 2, 6));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QString working = CurrentSlot().QuotationFilePaths;
    w->SaveRestoreSSHContext(true);
    w->SaveRestoreWPRContext(true);
    ASSERT_EQ(w->State().NeedToSave, 0);
    {
        QFile file(fs::ToNative(working));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
    }
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_THROW(w->SaveRestoreWPRContext(false), basic::Error);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Le fichier de travail du devis n'a pas pu être rouvert : ") + working + CR +
        QStringLiteral("Le devis reste ouvert et modifié ; enregistrez-le sous un autre nom avant de le "
                       "fermer.")));
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_FALSE(w->State().WPRObject);
}

// The same on the road of the save: the working copy is spoilt while the compression runs with
// the connections closed; the save is said to have failed and the quotation stays open and
// modified.
TEST_F(PosteLoadTest, ASaveWhoseWorkingCopyIsLostFailsAndKeepsTheQuotationModified) {
    Poste* w = OpenCompressed(QStringLiteral("Coupure"), Realistic(1, 2, 6));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QString working = CurrentSlot().QuotationFilePaths;
    w->SetNeedToSave();
    ui::TestScript::AnswerFormAs<ZipUnzip>([&working](ZipUnzip&) {
        QFile file(fs::ToNative(working));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray(4096, 'x'));
        file.close();
        // The window's own timer runs the compression, as in the usual answer.
        basic::TestClock::Active()->Advance(300);
    });
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    w->MnuFileItem_Click(4);
    EXPECT_FALSE(ForMainOnly::LastSaveSucceeded);
    const QStringList shown = ui::TestScript::MessageTexts();
    ASSERT_EQ(shown.size(), 2) << testsupport::ScriptLog();
    EXPECT_TRUE(shown[0].startsWith(
        QStringLiteral("Le fichier de travail du devis n'a pas pu être rouvert : ") + working + CR));
    EXPECT_EQ(shown[1], QStringLiteral("Le devis n'a pas été enregistré correctement !"));
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_FALSE(WindowsLocked || LongOperationRunning);
}

// Names that a program of another language defined take their French form, with the formulas
// that use them.
TEST_F(PosteLoadTest, EnvironmentNamesOfAnotherLanguageTakeTheirFrenchForm) {
    Poste* w = OpenCompressed(QStringLiteral("Langue"), Realistic(1, 2, 6));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& env = w->Environment().Book();
    env.DefinedNames().SetDefinedName(QStringLiteral("CostManufa_Dupont"), QStringLiteral("12"));
    env.DefinedNames().SetDefinedName(QStringLiteral("Unused_Name"), QStringLiteral("3"));
    env.SetFormulaSRC(1, 4, 3, QStringLiteral("CostManufa_Dupont*2"));
    w->Environment().ShouldTranslateVariables();
    EXPECT_FALSE(env.DefinedNames().HasName(QStringLiteral("CostManufa_Dupont")));
    // A name of the user's own is none of the translation's business, used or not.
    EXPECT_TRUE(env.DefinedNames().HasName(QStringLiteral("Unused_Name")));
    EXPECT_EQ(env.FormulaSRC(1, 4, 3), QStringLiteral("PxNetFourn._Dupont*2"));
    EXPECT_EQ(env.NumberSRC(1, 4, 3), 24);
    EXPECT_TRUE(env.DefinedNames().HasName(QStringLiteral("ENV_NomDeFichier")));
}

} // namespace

namespace {

// The figures of the price columns of both bill sheets, from the total down.
QStringList PriceTexts(Poste* w) {
    const sheet::Workbook& book = w->Bill().Book();
    QStringList texts;
    for (int sheet : {1, 2})
        for (int row = 3; row <= book.LastDataRow(sheet); ++row)
            for (int col = 5; col <= 9; ++col)
                if (col != 7 && book.TypeSRC(sheet, row, col) != sheet::CellKind::Empty)
                    texts << book.TextSRC(sheet, row, col);
    return texts;
}

// A new quotation made without a master quotation holds no price that could be out of date: its
// bill opens with every price shown. A new task marks the selling prices, as the creation of a
// task does in any quotation.
TEST_F(PosteLoadTest, ANewQuotationShowsItsPricesUntilATaskIsAdded) {
    ASSERT_FALSE(UseMasterQuotation);
    Poste* w = NewQuotation(QStringLiteral("Neuf.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QStringList prices = PriceTexts(w);
    ASSERT_FALSE(prices.isEmpty());
    EXPECT_EQ(prices, QStringList(prices.size(), QStringLiteral("0.00")));
    EXPECT_FALSE(w->GlobalPVIsWrong);

    w->MenuStrip(QStringLiteral("A"));
    w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(1));
    main_->UpdateMenusForContext(false);
    main_->SSToolBarsMDIZX->Action(QStringLiteral("ID_Nouveauposte"))->trigger();
    ui::DoEvents();
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_TRUE(PriceTexts(w).contains(QStringLiteral("#N/A"))) << PriceTexts(w).join(u' ').toStdString();
}

} // namespace
