// The calculation workbook of a group: created and deleted in edit mode, read from this window's
// own cache before the base, its quantities evaluated at insertion with the quotation's
// environment, its write variables written back into the environment, and its damaged form.
#include "tests/bases/groups/GroupInsertFixture.h"

#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

namespace {

using namespace testsupport;
using ui::TestScript;

// Checks the calculation workbook stored with a group, from the bytes in the base to the lines
// inserted in a quotation. The helpers build a two-sheet workbook, store it for group 2001 and set
// a variable in the open quotation's environment. Showing the group loads the workbook and gives
// it the environment; inserting the group takes the computed quantities and writes results back
// into the same environment. The quotation and its variable therefore come before the group is
// shown. Other tests cover creating and deleting the workbook, damaged bytes, the window's cache
// and the pasting of names.
class GroupCalcTest : public GroupInsertTest {
protected:
    // The separator is a global shared with other tests. It is fixed to a comma here, since
    // quantities and environment values are compared as text.
    void SetUp() override {
        GroupInsertTest::SetUp();
        saved_ = DecimalSeparator;
        DecimalSeparator = QStringLiteral(",");
    }
    // The windows are taken down by the base class first, still under the comma, and the former
    // separator is put back afterwards.
    void TearDown() override {
        GroupInsertTest::TearDown();
        DecimalSeparator = saved_;
    }
    // Writes the bytes straight into the group's record, behind the back of any window. The tests
    // use it before the window is opened, or after it has been closed.
    static void SetCalculation(const QString& path, int master, const QByteArray& bytes) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path);
        d->Execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ?1 WHERE MasterGroupIndex = ?2"), {bytes, master});
        d->Close();
    }
    // Reads through a connection of its own, so it gives what the base holds and not what an open
    // window is showing.
    static QByteArray Stored(const QString& path, int master) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        const db::RecordsetPtr rs = d->OpenRecordset(
            QStringLiteral("SELECT XtendedCalc FROM Groups WHERE MasterGroupIndex = ?1"), db::dbOpenSnapshot, {master});
        const QByteArray bytes = rs->Fields(0).Value().toByteArray();
        rs->Close();
        d->Close();
        return bytes;
    }
    // "Quantités": B2 the designer's number, AA1 and AA2 the apparent unit and quantity, C5 the
    // surface written back; "Articles": the quantity formulas of rows 3 and 4.
    static QByteArray Workbook(const QString& first, const QString& second, double apparent = 0,
                               const QVariant& written = 4.0) {
        sheet::Workbook book;
        book.SetNumSheets(2);
        book.SetSheetName(1, QString::fromUtf8("Quantités"));
        book.SetSheetName(2, QStringLiteral("Articles"));
        book.SetNumberSRC(1, 2, 2, 3);
        book.SetTextSRC(1, 1, 27, QStringLiteral("m2"));
        // With 0 the cell is left empty, so a group without an apparent quantity can be tested
        // too.
        if (apparent != 0)
            book.SetNumberSRC(1, 2, 27, apparent);
        // The type of the value decides between a text and a number cell, because the two are
        // written back differently: a number goes bare, a text goes between quotes.
        if (written.typeId() == QMetaType::QString)
            book.SetTextSRC(1, 5, 3, written.toString());
        else
            book.SetNumberSRC(1, 5, 3, written.toDouble());
        book.SetFormulaSRC(2, 3, 1, first);
        book.SetFormulaSRC(2, 4, 1, second);
        // The prefix WRITE_ makes the cell an output: at insertion the content of C5 goes into the
        // environment variable ENV_SURFACE.
        book.DefinedNames().SetDefinedName(QStringLiteral("WRITE_ENV_SURFACE"),
                                           QString::fromUtf8("Quantités!$C$5"));
        return book.ToBytes();
    }
    // Group "Calcul" (2001) with the lines Tube and Coude, beside the groups of the site.
    QString MakeCalculationSite(const QByteArray& workbook) {
        const QString path = MakeSite();
        AddGroups(path, {{QStringLiteral("Calcul"), QStringLiteral("RK"), 2001}});
        AddLines(path, 2001, {Line(0, QStringLiteral("Tube"), QStringLiteral("T1")), Line(0, QStringLiteral("Coude"), QStringLiteral("C1"))});
        // Comes last because it updates an existing record, and the group is added just above.
        SetCalculation(path, 2001, workbook);
        return path;
    }
    // Needs an open quotation, whose slot it fills. The tests read the result back from the same
    // position 7.
    static void SetEnvironment(const QString& name, const QString& value) {
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        slot.EnvironmentVariableNames[7] = name;
        slot.EnvironmentVariableValues[7] = value;
    }
    void Show(ListGroupMatrix& w, const QString& name) {
        SelectRow(w, RowOf(w, name));
        Pass(250);
    }
    // Callers take what they still need from the window before this call, and open a new one
    // afterwards.
    void CloseWindow(ListGroupMatrix* w) {
        w->UnloadMe();
        Settle();
    }
    QString saved_;
};

TEST_F(GroupCalcTest, TheWorkbookGivesTheQuantitiesAndWritesItsResultIntoTheEnvironment) {
    MakePlumbing();
    // The first quantity is B2 times the surface, 3 * 2.5 = 7.5; the second is the constant 1.5.
    // The apparent quantity is 7.
    MakeCalculationSite(Workbook(QStringLiteral("Quantités!B2*ENV_SURFACE"), QStringLiteral("1.5"), 7));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    // Set before the group is shown, because the display is what passes the environment into the
    // workbook.
    SetEnvironment(QStringLiteral("ENV_SURFACE"), QStringLiteral("2,5"));
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Show(*w, QStringLiteral("Calcul"));
    ASSERT_TRUE(w->State().IntelliGroup);
    // The quotation's value with "." as decimal point.
    EXPECT_EQ(Content(*w).DefinedNames().DefinedName(QStringLiteral("ENV_SURFACE")), QStringLiteral("2.5"));
    EXPECT_EQ(Content(*w).NumberSRC(2, 3, 1), 7.5);
    // Reset so that a value other than 0 at the end can only come from the insertion.
    q->NeedToSaveFlag() = 0;
    Mark(*w, QStringLiteral("Calcul"));
    // The quantity of the group itself, typed in the list. It multiplies the lines: 7.5 * 2 = 15
    // and 1.5 * 2 = 3.
    List(*w).SetTextSRC(1, RowOf(*w, QStringLiteral("Calcul")), 1, QStringLiteral("2"));
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(MinuteLines(q).mid(0, 3), (QStringList{QStringLiteral("Calcul"), QStringLiteral("Tube"), QStringLiteral("Coude")}));
    // Lines times the quantity passed; the header shows the apparent quantity as it stands.
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("Quantity")).toDouble(), 15.0);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Coude"), QStringLiteral("Quantity")).toDouble(), 3.0);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Calcul"), QStringLiteral("Unit")).toString(), QStringLiteral("m2"));
    const QStringList file = QString::fromLatin1(fs::ReadAllBytes(TransferFile::Path())).split(QStringLiteral("\r\n"));
    // The third line of the transfer file starts with the apparent quantity, padded to ten
    // characters. It stays 7 and does not become 14: the group's quantity does not multiply it.
    EXPECT_EQ(file.value(2).left(10), QStringLiteral("7,000     "));
    // C5 holds 4: the surface changed and the quotation is to be saved.
    EXPECT_EQ(ForMainOnly::Slot(CurrentQuotationSlot).EnvironmentVariableValues[7], QStringLiteral("4"));
    EXPECT_NE(q->NeedToSaveFlag(), 0);
}

TEST_F(GroupCalcTest, AnUnchangedValueLeavesTheQuotationAsItWasAndATextGoesBetweenQuotes) {
    MakePlumbing();
    const QString path = MakeCalculationSite(Workbook(QStringLiteral("1"), QStringLiteral("2")));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    // The same value as C5 will write back, so the insertion has nothing to change.
    SetEnvironment(QStringLiteral("ENV_SURFACE"), QStringLiteral("4"));
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Show(*w, QStringLiteral("Calcul"));
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ(ForMainOnly::Slot(CurrentQuotationSlot).EnvironmentVariableValues[7], QStringLiteral("4"));

    // The window is closed before the stored workbook is replaced, so that the new one is read
    // afresh from the base.
    CloseWindow(w);
    SetCalculation(path, 2001, Workbook(QStringLiteral("1"), QStringLiteral("2"), 0, QStringLiteral("Nord")));
    w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Show(*w, QStringLiteral("Calcul"));
    ClickTool(*w, "ID_InsertGroup");
    // The quotes are part of the stored value; they tell a text from a number in the environment.
    EXPECT_EQ(ForMainOnly::Slot(CurrentQuotationSlot).EnvironmentVariableValues[7], QStringLiteral("\"Nord\""));
}

TEST_F(GroupCalcTest, QuantitiesThatAllComputeToZeroAskBeforeImportingEveryLine) {
    MakePlumbing();
    // Both quantities compute to zero, one as a constant and the other as 3 - 3. One line with a
    // quantity would be enough to avoid the question.
    MakeCalculationSite(Workbook(QStringLiteral("0"), QStringLiteral("Quantités!B2-3")));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64;
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Show(*w, QStringLiteral("Calcul"));
    const QStringList before = MinuteLines(q);
    const QString undo = MainUndo(main_).Name();
    const QString question = QStringLiteral("Le calcul renvoie une quantité de zéro pour tous les articles.\r\n\r\n"
                                            "Souhaitez-vous tout de même importer l'ensemble des articles ?");
    // No and Cancel must both leave the quotation as it was and the list usable. The second
    // button, No, is the default, so a hasty Enter imports nothing.
    for (int answer : {ui::vbNo, ui::vbCancel}) {
        TestScript::ClearLog();
        TestScript::Answer(answer);
        ClickTool(*w, "ID_InsertGroup");
        EXPECT_EQ(TitleOf(question), QStringLiteral("Pas d'article quantifié"));
        ASSERT_FALSE(TestScript::Log().empty());
        EXPECT_EQ(TestScript::Log().front().buttons, ui::vbYesNoCancel);
        EXPECT_EQ(TestScript::Log().front().defaultButton, ui::vbDefaultButton2);
        EXPECT_EQ(MinuteLines(q), before);
        EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
    }
    // With Yes the lines are imported although their quantities are zero.
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ(MinuteLines(q).mid(0, 2), (QStringList{QStringLiteral("Tube"), QStringLiteral("Coude")}));
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("Quantity")).toDouble(), 0.0);
}

TEST_F(GroupCalcTest, AQuantityThatDoesNotComputeStopsTheGroup) {
    MakePlumbing();
    // The other quantity is valid, yet one error is enough to keep the whole group out of the
    // quotation.
    MakeCalculationSite(Workbook(QStringLiteral("1/0"), QStringLiteral("1")));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Show(*w, QStringLiteral("Calcul"));
    const QStringList before = MinuteLines(q);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_InsertGroup");
    ASSERT_FALSE(TestScript::Log().empty());
    // The error text is taken from the cell itself, so the message must name exactly what the
    // sheet shows there.
    EXPECT_EQ(TestScript::Log().front().text,
              QStringLiteral("Une quantité n'est pas calculée correctement dans le tableur du groupe (Erreur : ") +
                  Content(*w).TextSRC(2, 3, 1) + QStringLiteral("). Editez le calcul pour vérifier !"));
    EXPECT_EQ(TestScript::Log().front().title.value_or(QString()), QStringLiteral("Erreur de calcul de quantité"));
    EXPECT_EQ(MinuteLines(q), before);
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
}

TEST_F(GroupCalcTest, EditModeCreatesAndDeletesTheWorkbook) {
    MakePlumbing();
    MakeSite();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ClickTool(*w, "ID_EditMode");
    ASSERT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit) << ScriptLog();
    Show(*w, QStringLiteral("A"));
    TestScript::ClearLog();
    // Acts on the group being shown, in edit mode. The lines move to the "Articles" sheet, below
    // two title rows, which is why Tube is found on row 3.
    w->Calc().CreateGroupCalc();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    ASSERT_TRUE(w->State().IntelliGroup);
    sheet::Workbook& book = Content(*w);
    ASSERT_EQ(book.NumSheets(), 2);
    EXPECT_EQ(book.SheetName(1), QString::fromUtf8("Quantités"));
    EXPECT_EQ(book.SheetName(2), QStringLiteral("Articles"));
    EXPECT_EQ(book.TextSRC(2, 1, 1), QStringLiteral("GROUPE A FEUILLE DE CALCUL"));
    EXPECT_EQ(book.TextSRC(2, 2, 1),
              QString::fromUtf8("Les quantités sont déterminées par des formules se référant à l'onglet 'Quantités'"));
    EXPECT_EQ(book.TextSRC(2, 3, 2), QStringLiteral("Tube"));
    EXPECT_FALSE(LinesIn(*w->State().GroupObject, 1001).isEmpty());

    // The write variable of one cell, through the name dialog.
    book.SetSheet(1);
    // Two cells, C5 and D5, which a write variable cannot stand for.
    w->F1BookGROUP[1]->SetSelection(5, 3, 5, 4);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w->Calc().DefineSheetVariable();
    EXPECT_EQ(TitleOf(QStringLiteral("Cette fonction doit s'appliquer à une cellule et une seule !")), QString())
        << ScriptLog();
    // The dialog offers a write name for each variable the workbook knows, so one has to exist
    // first. ENV_SURFACE gives the single entry WRITE_ENV_SURFACE.
    book.DefinedNames().SetDefinedName(QStringLiteral("ENV_SURFACE"), QStringLiteral("1"));
    w->F1BookGROUP[1]->SetSelection(5, 3, 5, 3);
    // Queued before the call, because the dialog is modal and the function runs while it is open.
    // It picks the entry and presses the button as a user would.
    TestScript::AnswerForm(QStringLiteral("PasteName"), [](QWidget& form) {
        auto* list = form.findChild<QListWidget*>(QStringLiteral("List1"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("WRITE_ENV_SURFACE"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Inscrire une variable..."));
        EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("Command1"))->text(), QStringLiteral("&Inscrire"));
        list->setCurrentRow(0);
        form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    w->Calc().DefineSheetVariable();
    // The name points to the selected cell by an absolute reference, sheet name included, in the
    // same form that the helper workbook uses.
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("WRITE_ENV_SURFACE")),
              QString::fromUtf8("Quantités!$C$5"));
    // Variables are defined on "Quantités" alone; on the article sheet a single beep is all that
    // happens.
    book.SetSheet(2);
    TestScript::ClearLog();
    w->Calc().DefineSheetVariable();
    ASSERT_EQ(TestScript::Log().size(), 1u);
    EXPECT_EQ(TestScript::Log().front().kind, ui::DialogKind::Beep);

    // Deleting asks first, No by default.
    const QString question = QStringLiteral("Etes-vous certain de vouloir détruire le calcul étendu de ce groupe ?");
    TestScript::ClearLog();
    TestScript::Answer(ui::vbNo);
    w->Calc().DeleteGroupCalc();
    ASSERT_FALSE(TestScript::Log().empty());
    EXPECT_EQ(TestScript::Log().front().text, question);
    EXPECT_EQ(TestScript::Log().front().defaultButton, ui::vbDefaultButton2);
    EXPECT_TRUE(w->State().IntelliGroup);
    // The second attempt is confirmed. The group goes back to one sheet with its lines from row 1
    // and quantity 0, and the field in the base is emptied.
    TestScript::Answer(ui::vbYes);
    w->Calc().DeleteGroupCalc();
    EXPECT_FALSE(w->State().IntelliGroup);
    EXPECT_EQ(Content(*w).NumSheets(), 1);
    EXPECT_EQ(Content(*w).TextSRC(1, 1, 2), QStringLiteral("Tube"));
    EXPECT_EQ(Content(*w).NumberSRC(1, 1, 1), 0.0);
    const db::RecordsetPtr rs = w->State().GroupObject->OpenRecordset(
        QStringLiteral("SELECT XtendedCalc FROM Groups WHERE MasterGroupIndex = 1001"), db::dbOpenSnapshot);
    EXPECT_TRUE(rs->Fields(0).Value().toByteArray().isEmpty());
    rs->Close();
}

TEST_F(GroupCalcTest, ADamagedWorkbookIsToldAndTheGroupShowsAsSimple) {
    MakePlumbing();
    MakeCalculationSite(QByteArray("not a workbook"));
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    TestScript::ClearLog();
    // Queued before the group is shown, since the workbook is read, and the damage reported,
    // during the display.
    TestScript::Answer(ui::vbOK);
    Show(*w, QStringLiteral("Calcul"));
    EXPECT_EQ(TitleOf(QStringLiteral("Impossible de lire le groupe sélectionné !\r\n\r\nLe fichier de calcul étendu est "
                                     "endommagé. Vous pouvez tenter de le recréer.")),
              QStringLiteral("Erreur dans le fichier de calcul étendu"));
    EXPECT_FALSE(w->State().IntelliGroup);
    // The lines come from the base and not from the workbook, so they can still be shown when the
    // workbook cannot be read.
    EXPECT_EQ(Content(*w).TextSRC(1, 1, 2), QStringLiteral("Tube"));
}

TEST_F(GroupCalcTest, AChangeOutsideEditModeGoesToThisWindowsCacheForAMarkedGroupOnly) {
    MakePlumbing();
    const QString path = MakeCalculationSite(Workbook(QStringLiteral("Quantités!B2"), QStringLiteral("1")));
    // Kept as the reference: nothing done outside edit mode may alter these bytes.
    const QByteArray stored = Stored(path, 2001);
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Show(*w, QStringLiteral("Calcul"));
    Mark(*w, QStringLiteral("Calcul"));
    Content(*w).SetNumberSRC(1, 2, 2, 9);
    // The value was set in the workbook directly, not typed on the sheet, so the flag that reports
    // a change is raised by hand.
    w->State().BooklWasChanged = true;
    // Leaving the group is the moment at which the changed workbook is written to the cache,
    // because the group is marked.
    Show(*w, QStringLiteral("A"));
    const QString cache = w->Calc().CalcCacheFile(2001);
    EXPECT_TRUE(fs::FileExists(cache));
    EXPECT_TRUE(cache.startsWith(w->Calc().CalcCacheFolder()));
    Show(*w, QStringLiteral("Calcul"));
    // The 9 comes from the cache file, which is looked at before the base; the base still holds 3.
    EXPECT_EQ(Content(*w).NumberSRC(1, 2, 2), 9.0);
    EXPECT_EQ(Stored(path, 2001), stored);
    // Clearing the marks forgets the changed workbooks.
    w->Insertion().ClearGroupSelection();
    EXPECT_FALSE(fs::FileExists(cache));
    // Unmarked, the change is dropped with the display.
    Content(*w).SetNumberSRC(1, 2, 2, 5);
    w->State().BooklWasChanged = true;
    Show(*w, QStringLiteral("A"));
    Show(*w, QStringLiteral("Calcul"));
    // Neither the 5 nor the earlier 9 survives: without a mark nothing was cached, so the base
    // gives its 3 again.
    EXPECT_EQ(Content(*w).NumberSRC(1, 2, 2), 3.0);
    // Asked for while the window still exists, since closing it is expected to remove the folder.
    const QString folder = fs::ToNative(w->Calc().CalcCacheFolder());
    CloseWindow(w);
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(GroupCalcTest, WithoutAQuotationTheStoredNamesStayAndANameIsPastedIntoAFormula) {
    MakePlumbing();
    sheet::Workbook book;
    // The helper's workbook is loaded again so that a stored value and an unlocked cell can be
    // added before it goes into the base.
    book.FromBytes(Workbook(QStringLiteral("ENV_SURFACE*2"), QStringLiteral("1")));
    book.DefinedNames().SetDefinedName(QStringLiteral("ENV_SURFACE"), QStringLiteral("6"));
    // The designer left B8 open to typing.
    book.Formats().FormatRange(1, sheet::Range{8, 2, 8, 2}, [](sheet::CellFormat& f) { f.locked = false; });
    MakeCalculationSite(book.ToBytes());
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Show(*w, QStringLiteral("Calcul"));
    EXPECT_EQ(Content(*w).DefinedNames().DefinedName(QStringLiteral("ENV_SURFACE")), QStringLiteral("6"));
    // No quotation is open to replace the stored value, so the formula gives 6 * 2 = 12.
    EXPECT_EQ(Content(*w).NumberSRC(2, 3, 1), 12.0);

    // "=" and the chosen name in the active cell of "Quantités"; the write variables are not offered.
    Content(*w).SetSheet(1);
    Content(*w).SetActiveCell(8, 2, 1);
    QStringList offered;
    TestScript::ClearLog();
    // The dialog runs inside the call below, so the list captured by reference is filled by the
    // time that call returns.
    TestScript::AnswerForm(QStringLiteral("PasteName"), [&offered](QWidget& form) {
        auto* list = form.findChild<QListWidget*>(QStringLiteral("List1"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        list->setCurrentRow(0);
        form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    w->Calc().InsertNameInFormula();
    // The workbook also defines WRITE_ENV_SURFACE; the exact comparison shows that it was filtered
    // out.
    EXPECT_EQ(offered, QStringList{QStringLiteral("ENV_SURFACE")});
    // The cell now holds a formula made of the name alone, and its value is the stored 6.
    EXPECT_EQ(Content(*w).NumberSRC(1, 8, 2), 6.0);
    // On "Articles" only a beep.
    Content(*w).SetSheet(2);
    TestScript::ClearLog();
    w->Calc().InsertNameInFormula();
    ASSERT_EQ(TestScript::Log().size(), 1u);
    EXPECT_EQ(TestScript::Log().front().kind, ui::DialogKind::Beep);
}

} // namespace
