// The small launchers of the main window: the tender import through its file dialog and its
// conversion, the calculator at either of its locations, and the fixed messages.
#include "tests/mainwin/DispatchFixture.h"

#include "core/ForMainOnly_Calculator.h"
#include "core/Globals.h"
#include "mainwin/ForMainOnly_Launchers.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"

namespace {

using ui::TestScript;

// The import hook is a global, so a conversion planted by one test would stay in place for
// whatever runs next unless the teardown clears it.
class LaunchersTest : public testsupport::DispatchFixture {
protected:
    void TearDown() override {
        // Cleared before the base teardown: the tender test plants a lambda that holds its own
        // locals by reference, and those are gone once the test body returns.
        ForMainOnly::EvolStateForm = nullptr;
        DispatchFixture::TearDown();
    }
};

// Cancelled in the file dialog or in the conversion, nothing opens; completed, the new quotation
// is opened by the file command, and the windows are usable again in every case.
TEST_F(LaunchersTest, TheTenderImportOpensWhatTheConversionMade) {
    RecordFileCommands();
    const QString tender = LastQuotationFolder + QStringLiteral("Appel.ZXS");
    fs::WriteTextLines(tender, {QStringLiteral("PENNAT")});
    int conversions = 0;
    QString given;
    QString answer;
    // The conversion takes its input and hands back its result through the same global,
    // DialogText1, so the path given must be read before the answer overwrites it. As everything
    // is captured by reference, the loop below changes the next result just by assigning `answer`.
    ForMainOnly::EvolStateForm = [&] {
        ++conversions;
        given = DialogText1;
        DialogText1 = answer;
    };
    struct Case {
        const char* what;
        bool chosen;
        QString answer;
        bool opened;
    } cases[] = {{"cancelled in the file dialog", false, QString(), false},
                 {"cancelled in the conversion", true, QStringLiteral("CANCELED"), false},
                 {"converted", true, QStringLiteral("C:\\DEVIS\\Appel.DEV"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestScript::ClearLog();
        // The recorder and the counter outlive a turn of the loop; without these resets the last
        // case would count the commands and conversions of the cases before it.
        fileCommands_.clear();
        conversions = 0;
        answer = c.answer;
        if (c.chosen)
            TestScript::AnswerPaths({tender});
        else
            TestScript::AnswerCancel();
        ForMainOnly::ImportPennatFile();
        // A cancel in the file dialog must stop the import before the conversion, hence 0 calls
        // there. In the last case `given` already holds the same path from the case before, so it
        // is this count that shows the conversion ran again.
        EXPECT_EQ(conversions, c.chosen ? 1 : 0);
        if (c.chosen) {
            EXPECT_EQ(given, tender);
        }
        EXPECT_EQ(fileCommands_.size(), c.opened ? 1 : 0);
        if (c.opened) {
            // The command itself is checked only for its leading 100; the path to open travels in
            // DialogText1, which must still hold the conversion's answer after the import.
            EXPECT_TRUE(fileCommands_.front().startsWith(QStringLiteral("100")));
            EXPECT_EQ(DialogText1, c.answer);
        }
        EXPECT_FALSE(WindowsLocked);
        EXPECT_TRUE(main_->isEnabled());
        ASSERT_FALSE(TestScript::Log().empty());
        EXPECT_EQ(TestScript::Log().front().text, QStringLiteral("Importer un fichier PENNAT"));
    }
}

// The calculator at the first location, at the second only, or nowhere (N3); N1 and N2.
TEST_F(LaunchersTest, TheCalculatorIsFoundAtEitherLocationAndTheMessagesAreExact) {
    const QString first = QStringLiteral("C:\\WINDOWS\\Calc.exe"), second = QStringLiteral("C:\\WINNT\\Calc.exe");
    // Both locations are emptied first, because a file left at either by an earlier run would turn
    // the "nowhere" step into a launch.
    for (const QString& f : {first, second})
        if (fs::FileExists(f))
            fs::Kill(f);
    // Keeps only the launches of the log, so that a message box recorded beside them does not
    // count as a started program.
    const auto launched = [] {
        QStringList started;
        for (const ui::DialogRecord& r : TestScript::Log())
            if (r.kind == ui::DialogKind::Launch)
                started << r.text;
        return started;
    };
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ForMainOnly::LaunchCalculator();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le fichier CALC.EXE ne peut\rêtre trouvé dans C:\\Windows !")});
    EXPECT_EQ(launched(), QStringList{});

    if (!fs::FolderExists(QStringLiteral("C:\\WINNT")))
        fs::MkDir(QStringLiteral("C:\\WINNT"));
    // Only the second location gets a file, so a launch naming WINNT can come only from the search
    // going on after the first one failed. No answer is queued, since no message may appear.
    fs::WriteTextLines(second, {QStringLiteral("calc")});
    TestScript::ClearLog();
    ForMainOnly::LaunchCalculator();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
    ASSERT_EQ(launched().size(), 1);
    EXPECT_TRUE(launched().front().contains(QStringLiteral("WINNT"), Qt::CaseInsensitive)) << launched().front().toStdString();

    // The log is emptied before each message so that the count of one covers this call alone.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ForMainOnly::ShowNotAvailable();
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages().front().text, QStringLiteral("Insérer groupes XL"));
    EXPECT_EQ(TestScript::Messages().front().title, QStringLiteral("BETA VERSION - Non dispo"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ForMainOnly::ShowStructureLocked();
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages().front().text,
              QStringLiteral("Cette opération n'est pas autorisée car la structure de votre de devis est verrouillée !"
                             "\r\rVous pouvez la déverrouiller dans l'onglet 'Arborescence' du menu 'Option'."));
    EXPECT_EQ(TestScript::Messages().front().title, QStringLiteral("Structure verrouillée"));
}

} // namespace
