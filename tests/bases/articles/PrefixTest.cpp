// The search prefixes: the dialog over the bases of the ten data paths (single bases, families of
// dated issues, the defaults of the discount file), its editing rules, the file "&Valider" writes,
// the prefixes loaded from it, and the main window's tools that lead to them.
#include "tests/bases/articles/TransferFixture.h"

#include "bases/articles/ForMainOnly_SearchPrefixes.h"
#include "bases/articles/Prefix.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListView.h"

#include <QLineEdit>
#include <QTest>

namespace {

using ui::TestScript;
using namespace testsupport;

// The fixture gives each test a data folder with no prefix file and a prefix list holding one
// blank entry, because both outlive a test otherwise. A test queues its answers first, then runs a
// main window tool, and reads the written file and the global ForMainOnly::ReferencePrefixes
// afterwards.
class PrefixTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        // A file left from an earlier run would fill the dialog in place of the defaults of the
        // discount file.
        removeFile();
    }
    void TearDown() override {
        removeFile();
        // One blank entry is how the list looks with no prefixes: the loader also ends a filled
        // list with such an entry.
        ForMainOnly::ReferencePrefixes.assign(1, ForMainOnly::ReferencePrefix{});
        TransferTest::TearDown();
    }
    static void removeFile() {
        if (fs::FileExists(ForMainOnly::PrefixFilePath()))
            fs::Kill(ForMainOnly::PrefixFilePath());
    }
    // Five bases make four rows. The digits in brackets are month then year, so [0103] is January
    // 2003 and newer than [1102], November 2002, although it sorts before it as text.
    void MakeBases() {
        MakeBase(3, QStringLiteral("Local.zxb"));
        MakeBase(3, QStringLiteral("Copie [0305].zxb"));
        MakeBase(9, QStringLiteral("Tarif [1102].zxb"));
        MakeBase(9, QStringLiteral("Tarif [0103].zxb"));
        MakeBase(10, QStringLiteral("Web [0330].zxb"));
        WriteDiscountFile(Path(9, QStringLiteral("Remises.rem")), {HeaderFor(QStringLiteral("TRF"), QStringLiteral("TARIF [0103].ZXB"))},
                          {});
    }
    // One string per row, "prefix|base|issue|icon", so that a whole list compares in one check.
    // Rows and columns count from 1.
    static QStringList Rows(Prefix& p) {
        QStringList rows;
        for (int i = 1; i <= p.ListView1->Count(); ++i)
            rows << p.ListView1->Text(i, 1) + QLatin1Char('|') + p.ListView1->Text(i, 2) + QLatin1Char('|') +
                        p.ListView1->Text(i, 3) + QLatin1Char('|') + QString::number(p.ListView1->SmallIcon(i));
        return rows;
    }
    // The row's prefix typed in place, as the user types it.
    static void TypePrefix(Prefix& p, int row, const QString& text) {
        p.ListView1->SetSelectedItem(row);
        p.ListView1->StartLabelEdit();
        // The editor of an earlier edit may linger until its deletion.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : p.ListView1->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The tool's dialog runs inside this call, so its script must be queued before it.
    void Tool(const QString& id) { main_->SSToolBarsMDIZX->UserClick(id); }
};

TEST_F(PrefixTest, TheDialogListsSingleBasesAndFamiliesWithTheDiscountDefaultsAndValidatesItsEdits) {
    MakeBases();
    TestScript::AnswerForm(QStringLiteral("Prefix"), [&](QWidget& form) {
        auto& p = static_cast<Prefix&>(form);
        // The list fills after the form is shown. Until then there is nothing to validate, hence
        // the check before the wait.
        EXPECT_FALSE(p.Command1[0]->isEnabled());
        Wait(300);
        // The two issues of Tarif merge into one row that carries the newest month and the TRF of
        // the discount header. A base of data path 3 keeps its own row even when its name is
        // dated. The icon is 1, 2 or 3 for data paths 3, 9 and 10.
        EXPECT_EQ(Rows(p), (QStringList{QStringLiteral("|03 - Copie [0305].zxb|NC (base locale)|1"),
                                        QStringLiteral("|03 - Local.zxb|NC (base locale)|1"),
                                        QStringLiteral("TRF|09 - Tarif.zxb|janvier 2003|2"),
                                        QStringLiteral("|10 - Web.zxb|mars 2030|3")}));
        EXPECT_TRUE(p.Command1[0]->isEnabled());
        TestScript::ClearLog();
        // Four characters, a hyphen: refused, the prefix stays.
        TestScript::Answers({ui::vbOK, ui::vbOK});
        TypePrefix(p, 2, QStringLiteral("LOCA"));
        TypePrefix(p, 2, QStringLiteral("l-c"));
        EXPECT_EQ(TestScript::MessageTexts(),
                  (QStringList{QStringLiteral("Un préfixe doit comporter impérativement 3 caractères ou chiffres !"),
                               QStringLiteral("Un préfixe doit comporter impérativement 3 caractères (A-Z) ou chiffres "
                                              "(0-9) à l'exclusion de tout autre caractère.")}));
        EXPECT_EQ(p.ListView1->Text(2, 1), QString());
        // Five characters as typed: the blanks are trimmed before the length is checked, and the
        // rest is put in capitals.
        TypePrefix(p, 2, QStringLiteral(" loc "));
        EXPECT_EQ(p.ListView1->Text(2, 1), QStringLiteral("LOC"));
        // The prefix of another base: No keeps both as they were, Yes moves it.
        const QString question = QStringLiteral(
            "Le préfixe TRF est déjà utilisé pour la base 09 - Tarif.zxb !\r\n\r\nVous pouvez l'affecter à la base "
            "10 - Web.zxb mais cela supprimera le préfixe affecté à la base précedemment citée.\r\n\r\nVoulez-vous "
            "tout de même l'affecter à la base sélectionnée ?");
        // Yes comes last because it moves the prefix; No and Cancel leave the rows ready for the
        // next round.
        for (int answer : {ui::vbNo, ui::vbCancel, ui::vbYes}) {
            TestScript::ClearLog();
            TestScript::Answer(answer);
            // Lower case still meets the TRF of row 3, so the comparison is made on the capitals.
            TypePrefix(p, 4, QStringLiteral("trf"));
            ASSERT_EQ(TestScript::Messages().size(), 1u);
            EXPECT_EQ(TestScript::Messages()[0].text, question);
            EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Préfixe déjà employé"));
            EXPECT_EQ(p.ListView1->Text(3, 1), answer == ui::vbYes ? QString() : QStringLiteral("TRF"));
            EXPECT_EQ(p.ListView1->Text(4, 1), answer == ui::vbYes ? QStringLiteral("TRF") : QString());
        }
        p.Command1[0]->click();
    });
    Tool(QStringLiteral("ID_SetPrefix"));
    EXPECT_TRUE(TestScript::Unused().isEmpty());
    // A line is the prefix in three places, a space, the kind digit and the base in capitals: "TRF
    // 310 - WEB.ZXB" reads as TRF, 3, "10 - WEB.ZXB". A base with no prefix keeps its line, with
    // blanks in front.
    EXPECT_EQ(fs::ReadTextLines(ForMainOnly::PrefixFilePath()),
              (QStringList{QStringLiteral("    103 - COPIE [0305].ZXB"), QStringLiteral("LOC 103 - LOCAL.ZXB"),
                           QStringLiteral("    209 - TARIF.ZXB"), QStringLiteral("TRF 310 - WEB.ZXB")}));
    // Loaded at once: blank prefixes skipped, a family asking for its newest issue.
    ASSERT_EQ(ForMainOnly::ReferencePrefixes.size(), 3u);
    EXPECT_EQ(ForMainOnly::ReferencePrefixes[0].prefix, QStringLiteral("LOC"));
    EXPECT_EQ(ForMainOnly::ReferencePrefixes[0].base, QStringLiteral("03 - LOCAL.ZXB"));
    // Kind 3 marks a family, so [0101] is put into the name; LOCAL.ZXB above has kind 1 and stays
    // as written.
    EXPECT_EQ(ForMainOnly::ReferencePrefixes[1].base, QStringLiteral("10 - WEB [0101].ZXB"));
    EXPECT_TRUE(ForMainOnly::ReferencePrefixes[2].prefix.isEmpty());

    // Opened again: the file's prefixes; the reset asks, then takes the defaults again.
    TestScript::AnswerForm(QStringLiteral("Prefix"), [&](QWidget& form) {
        auto& p = static_cast<Prefix&>(form);
        Wait(300);
        EXPECT_EQ(p.ListView1->Text(2, 1), QStringLiteral("LOC"));
        // The discount file gives TRF to Tarif, so finding it on Web shows that the saved file
        // wins over the defaults.
        EXPECT_EQ(p.ListView1->Text(4, 1), QStringLiteral("TRF"));
        TestScript::ClearLog();
        TestScript::Answer(ui::vbYes);
        p.Command1[2]->click();
        ASSERT_EQ(TestScript::Messages().size(), 1u);
        EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Réinitialiser le préfixes"));
        // No discount header defines LOC, so the reset clears it, while TRF returns from Web to
        // Tarif.
        EXPECT_EQ(p.ListView1->Text(2, 1), QString());
        EXPECT_EQ(p.ListView1->Text(3, 1), QStringLiteral("TRF"));
        EXPECT_EQ(p.ListView1->Text(4, 1), QString());
        p.Command1[1]->click();
    });
    Tool(QStringLiteral("ID_SetPrefix"));
    // Although the dialog showed TRF again, leaving it by this button keeps no file, and the
    // loaded list is back to its single blank entry.
    EXPECT_FALSE(fs::FileExists(ForMainOnly::PrefixFilePath()));
    EXPECT_EQ(ForMainOnly::ReferencePrefixes.size(), 1u);
}

TEST_F(PrefixTest, ReplacingByReferenceAsksForPrefixesWhenThereAreNoneAndOtherwiseGoesToTheQuotation) {
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    const QString question = QStringLiteral(
        "Vous n'avez pas défini de préfixes de recherche. Ceci est nécessaire pour effectuer des insertions d'articles "
        "à partir de leur référence.\r\n\r\nVoulez vous définir des préfixes dès maintenant ?");
    // Yes comes last again: it ends with a prefix file, after which the question is no longer
    // asked.
    for (int answer : {ui::vbNo, ui::vbCancel, ui::vbYes}) {
        TestScript::ClearLog();
        TestScript::Answer(answer);
        bool shown = false;
        if (answer == ui::vbYes)
            TestScript::AnswerForm(QStringLiteral("Prefix"), [&](QWidget& form) {
                shown = true;
                Wait(300);
                // Validating with nothing typed still writes the file, as the check after the loop
                // confirms.
                static_cast<Prefix&>(form).Command1[0]->click();
            });
        Tool(QStringLiteral("ID_ReplaceByReference"));
        ASSERT_FALSE(TestScript::Messages().empty());
        EXPECT_EQ(TestScript::Messages()[0].text, question);
        EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Aucun préfixe n'est défini"));
        EXPECT_EQ(shown, answer == ui::vbYes);
    }
    ASSERT_TRUE(fs::FileExists(ForMainOnly::PrefixFilePath()));
    // With prefixes the quotation's command takes over: its first check is the cursor's column.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Tool(QStringLiteral("ID_ReplaceByReference"));
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Mauvais positionnement du curseur"));
    const auto& journal = q->CommandJournal();
    // The journal proves that the quotation's command was reached, even though it stopped at the
    // cursor check.
    EXPECT_NE(std::find(journal.begin(), journal.end(), QStringLiteral("ReplaceMyReference()")), journal.end());
}

TEST_F(PrefixTest, ADamagedFileLoadsTheLinesThatDefineAPrefix) {
    // The first two lines are dropped, one too short and one with a blank prefix. XY1 is a family
    // of kind 2. QQQ has no base but is kept with an empty one, and the unreadable kind of ZZZ
    // counts as a single base.
    QStringList lines{QStringLiteral("AB"), QStringLiteral("   103 - RIEN.ZXB"), QStringLiteral("XY1 209 - TARIF.ZXB"),
                      QStringLiteral("QQQ 1"), QStringLiteral("ZZZ x03 - BASE.ZXB")};
    // The zero padding keeps each prefix at three characters, as in L07. The numbers repeat after
    // L99, and the count below shows that repeated prefixes are not merged.
    for (int i = 0; i < 1100; ++i)
        lines << QStringLiteral("L%1 103 - B.ZXB").arg(i % 100, 2, 10, QLatin1Char('0'));
    fs::WriteTextLines(ForMainOnly::PrefixFilePath(), lines);
    ForMainOnly::LoadSearchPrefixes();
    // At most 1001 lines read: three prefixes of the head, 996 of the rest, the empty entry.
    ASSERT_EQ(ForMainOnly::ReferencePrefixes.size(), 3u + 996u + 1u);
    EXPECT_EQ(ForMainOnly::ReferencePrefixes[0].base, QStringLiteral("09 - TARIF [0101].ZXB"));
    EXPECT_EQ(ForMainOnly::ReferencePrefixes[1].base, QString());
    EXPECT_EQ(ForMainOnly::ReferencePrefixes[2].base, QStringLiteral("03 - BASE.ZXB"));
}

} // namespace
