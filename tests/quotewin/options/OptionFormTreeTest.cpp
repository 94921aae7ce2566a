// The tabs "Ar&borescence" and "En&vironnement" of the options dialog on a real quotation window:
// the tree's look, the labels of new tasks, the quantity rule, and the environment tabs shown and
// renamed.
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/winsys/Profile.h"
#include "quotewin/options/OptionForm.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace {

class OptionFormTreeTest : public testsupport::QuotationWindowFixture {
protected:
    void SetUp() override {
        QuotationWindowFixture::SetUp();
        labels_ = {NewTaskLabel, NewSubTaskLabel};
    }
    void TearDown() override {
        NewTaskLabel = labels_.first;
        NewSubTaskLabel = labels_.second;
        DialogNumber10 = 0;
        testsupport::CheckScript();
        QuotationWindowFixture::TearDown();
    }
    // The dialog opened by the tool of a tab, `act` working it, then Ok or Cancel.
    void Through(const char* tool, const std::function<void(OptionForm&)>& act, bool ok = true,
                 std::vector<int> answers = {}) {
        bool answered = false;
        ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
            answered = true;
            act(form);
            (ok ? form.Command1 : form.Command2)->click();
        });
        for (int answer : answers)
            ui::TestScript::Answer(answer);
        Click(QString::fromLatin1(tool));
        EXPECT_TRUE(answered);
    }
    // A click into the box, its text selected as a user would, then the text typed over it.
    static void Type(QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, box);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        // Key by key with its text, accented letters included.
        for (QChar c : text) {
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, focus, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, focus, key, QString(c), Qt::NoModifier);
        }
    }
    std::vector<QString> Calls(size_t from) const {
        return {w_->CommandJournal().begin() + std::ptrdiff_t(from), w_->CommandJournal().end()};
    }
    int Beeps() const {
        int beeps = 0;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            beeps += r.kind == ui::DialogKind::Beep ? 1 : 0;
        return beeps;
    }
    sheet::Workbook& Environment() { return w_->EnvironmentWorkbook(); }
    std::pair<QString, QString> labels_;
};

// A style chosen gives the tree its look at once and stays after Cancel; Arbore changes at Ok only.
TEST_F(OptionFormTreeTest, TheTreeStyleIsAppliedAtOnceAndStoredAtOk) {
    const std::pair<int, int> styles[] = {{0, 7}, {1, 6}, {2, 3}, {3, 2}};
    for (const auto& [choice, style] : styles) {
        for (bool ok : {false, true}) {
            w_->Arbore = int16_t(choice == 0 ? 1 : 0);
            Through("ID_OPTTree", [&, choice = choice](OptionForm& form) {
                EXPECT_EQ(form.SSTab1->currentIndex(), OptionForm::TreeTab);
                form.SSOption1[size_t(choice)]->click();
            }, ok);
            EXPECT_EQ(w_->Tree().CatalogTree->Style(), style) << choice;
            EXPECT_EQ(w_->Arbore, ok ? choice : (choice == 0 ? 1 : 0)) << choice;
        }
    }
    // A stored style out of range opens as the first and gives the tree its look.
    w_->Arbore = 9;
    OptionForm form;
    EXPECT_TRUE(form.SSOption1[0]->isChecked());
    EXPECT_EQ(w_->Tree().CatalogTree->Style(), 7);
}

// The labels take printable ASCII only and reach ZXV.INI when changed; the structure lock and the
// quantity rule are stored, the rule marking the prices wrong only when turned on.
TEST_F(OptionFormTreeTest, TheLabelsTheLockAndTheQuantityRule) {
    NewTaskLabel = QStringLiteral("A");
    NewSubTaskLabel = QStringLiteral(".1");
    w_->ProhibitsQtyDiffOne = false;
    Through("ID_OPTTree", [&](OptionForm& form) {
        Type(form.Text6, QStringLiteral("Lé-1"));
        EXPECT_EQ(form.Text6->text(), QStringLiteral("L-1"));
        form.SSCheck14->click();
        form.SSCheck1->click();
    });
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(NewTaskLabel, QStringLiteral("L-1"));
    EXPECT_EQ(winsys::GetPrivateProfileString(QStringLiteral("NewTask"), QStringLiteral("TextTask"), QString(), 256,
                                              QStringLiteral("ZXV.INI")),
              QStringLiteral("L-1"));
    EXPECT_EQ(winsys::GetPrivateProfileString(QStringLiteral("NewTask"), QStringLiteral("TextSTask"),
                                              QStringLiteral("unwritten"), 256, QStringLiteral("ZXV.INI")),
              QStringLiteral("unwritten"))
        << "an unchanged label is not written";
    EXPECT_TRUE(w_->LockTheStructure);
    EXPECT_TRUE(w_->ProhibitsQtyDiffOne);
    EXPECT_TRUE(w_->GlobalPVIsWrong);

    w_->GlobalPVIsWrong = false;
    const size_t before = w_->CommandJournal().size();
    Through("ID_OPTTree", [](OptionForm& form) { form.SSCheck1->click(); });
    EXPECT_FALSE(w_->ProhibitsQtyDiffOne);
    const std::vector<QString> calls = Calls(before);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("SetGlobalPVIsWrong(-1)")), 0);
}

// Every box of the environment tabs shows its bit, inverted where the table says, and Ok stores
// it; the boxes of the rate sheets are always ticked and set nothing.
TEST_F(OptionFormTreeTest, TheTabBoxesLoadAndStoreTheirBits) {
    for (const OptionForm::SheetTabBit& b : OptionForm::SheetTabBits()) {
        for (bool set : {false, true}) {
            SCOPED_TRACE(testing::Message() << "box " << b.box << (set ? " set" : " clear"));
            std::array<int16_t, 3> words{int16_t(0x2000), 0, 0};
            if (set)
                words[size_t(b.word)] = int16_t(words[size_t(b.word)] | b.bit);
            w_->EnvirWord = words[0];
            w_->SecondEnvirWord = words[1];
            w_->ThirdEnvirWord = words[2];
            OptionForm form;
            EXPECT_EQ(form.Envir[size_t(b.box)]->isChecked(), set != b.inverted);
            form.Command1->click();
            EXPECT_EQ((std::array<int16_t, 3>{w_->EnvirWord, w_->SecondEnvirWord, w_->ThirdEnvirWord}), words);
        }
    }
    OptionForm form;
    for (int box : {2, 3}) {
        EXPECT_TRUE(form.Envir[size_t(box)]->isChecked());
        EXPECT_FALSE(form.Envir[size_t(box)]->isEnabled());
    }
}

// Clearing "Calcul1" and ticking the first free sheet stores bits 1 and 32 of the second word and
// rebuilds the tabs at Ok.
TEST_F(OptionFormTreeTest, ShowingOtherTabsRebuildsTheSheetBar) {
    w_->SecondEnvirWord = 0;
    w_->ThirdEnvirWord = 0;
    const size_t before = w_->CommandJournal().size();
    Through("ID_OPTEnv", [](OptionForm& form) {
        EXPECT_EQ(form.SSTab1->currentIndex(), OptionForm::EnvironmentTab);
        form.Envir[0]->click();
        form.Envir[20]->click();
    });
    EXPECT_EQ(w_->SecondEnvirWord, 1 | 32);
    const std::vector<QString> calls = Calls(before);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("FillTheSheetBar()")), 1);
}

// The renaming rules: the box's name in the rename box, only the sheets that take a new name, a
// name another tab shows refused whatever its case, its own name in another case accepted, a
// blank one beeping; the names reach the workbook at Ok.
TEST_F(OptionFormTreeTest, TheTabsAreRenamedByTheirRules) {
    const QString used = QStringLiteral("Ce nom est déjà utilisé pour nommer un onglet !");
    const QString second = Environment().SheetName(2), third = Environment().SheetName(3),
                  fifth = Environment().SheetName(5);
    const size_t before = w_->CommandJournal().size();
    Through("ID_OPTEnv", [&](OptionForm& form) {
        EXPECT_EQ(form.Text1->text(), Environment().SheetName(1)) << "the first box at the opening";
        form.Envir[2]->setEnabled(true); // a disabled box takes no focus
        form.Envir[2]->setFocus();
        EXPECT_EQ(form.Text1->text(), third);
        EXPECT_FALSE(form.Text1->isEnabled()) << "the rate sheets keep their names";
        form.Envir[2]->setEnabled(false);

        QTest::mouseClick(form.Envir[1], Qt::LeftButton);
        EXPECT_EQ(form.Text1->text(), second);
        EXPECT_FALSE(form.Command3->isEnabled());
        const std::pair<QString, bool> names[] = {
            {fifth.toLower(), false}, {QStringLiteral("   "), false}, {second.toUpper(), true},
            {QStringLiteral("Métrés"), true}};
        for (const auto& [name, taken] : names) {
            ui::TestScript::ClearLog();
            if (name == fifth.toLower())
                ui::TestScript::Answer(ui::vbOK);
            Type(form.Text1, name);
            form.Command3->click();
            EXPECT_EQ(form.Envir[1]->text(), taken ? name : second) << name.toStdString();
            if (name == fifth.toLower()) {
                EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{used});
            }
            if (name.trimmed().isEmpty()) {
                EXPECT_EQ(Beeps(), 1);
            }
        }
        EXPECT_EQ(Environment().SheetName(2), second) << "nothing renamed before Ok";
    });
    EXPECT_EQ(Environment().SheetName(2), QStringLiteral("Métrés"));
    const std::vector<QString> calls = Calls(before);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("FillTheSheetBar()")), 1);
}

} // namespace

namespace {

// A quotation whose tree style is stored opens with its tree in that style.
class StoredTreeStyleTest : public testsupport::QuotationWindowFixture {
protected:
    void SetUp() override {
        testsupport::OpenQuotationFixture::SetUp();
        testsupport::BuildQuotation(path_, testsupport::RealisticContent({1, 2, 4}));
        Execute(path_, QStringLiteral("DELETE FROM OptionsTable WHERE OptionLabel = ?"), {QStringLiteral("THEArbore")});
        Execute(path_, QStringLiteral("INSERT INTO OptionsTable (OptionLabel, OptionValue) VALUES (?, ?)"),
                {QStringLiteral("THEArbore"), 3.0});
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        w_ = Current();
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        testsupport::CheckScript();
        QuotationWindowFixture::TearDown();
    }
};

TEST_F(StoredTreeStyleTest, TheWindowOpensWithItsStoredTreeStyle) {
    EXPECT_EQ(w_->Arbore, 3);
    EXPECT_EQ(w_->Tree().CatalogTree->Style(), 2);
}

} // namespace
