/*
 * These tests open quotation files of several versions and check what the version check and the
 * conversion steps make of them. A test builds a file in a chosen layout, queues the answers to
 * the dialogs it expects, and runs CheckAndConvertQuotation or a single function of the chain. The
 * answers are consumed in the order they were queued, so that order is part of what is tested. The
 * outcome is then read from the refusal flag, the messages shown and the file itself: its schema,
 * its version number, its rows or a digest of its bytes. Equal digests before and after show that
 * the file was not altered.
 */
#include "tests/quotefile/QuoteFileFixture.h"
#include "tests/quotefile/upgrade/OldQuotationBuilder.h"

#include "platform/basic/TestClock.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_UpgradeSteps.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/forms/ConvertText.h"

#include <QDir>

namespace {

using namespace oldfiles;
using ui::TestScript;

// Expected for files without a version row and for versions 4.10 to 4.24. It does not mention the
// backup, although one is made here too.
const QString kFirstQuestion =
    QStringLiteral("Le devis que vous essayez d'ouvrir a été créé avec une version antérieure de Zexora.\rSi "
                   "vous convertissez le "
                   "fichier, il ne sera plus lisible sous une ancienne version.\r\rSouhaitez vous réaliser "
                   "la conversion maintenant ?");
// Expected from 4.25 upwards, including a 6.03 file whose build-up table is too short.
const QString kSecondQuestion = QStringLiteral(
    "Le devis que vous essayez d'ouvrir a été créé avec une version antérieure de Zexora.\rZexora va "
    "réaliser une "
    "copie de sauvegarde par sécurité si vous acceptez la conversion.\r\rSi vous convertissez le fichier, il "
    "ne sera "
    "plus lisible sous une ancienne version.\r\rSouhaitez vous réaliser la conversion maintenant ?");

// The fixture adds file building, reference schemas and version reading to the common quotation
// fixture. Paths from PathOf go to the program and the database engine, while direct file access
// goes through NativeOf.
class UpgradeChainTest : public QuoteFileTest {
protected:
    // Only global state that outlives a run is reset here, so a test may call this again between
    // two conversions, as the layout loop does.
    void SetUp() override {
        ForMainOnly::PickedFilePath.clear();
        ForMainOnly::ConversionDone = false;
        ForMainOnly::ConvertedOnOpen = false;
        ForMainOnly::OpeningForImport = false;
        ForMainOnly::VersionCheckWindows = {};
        DialogText1.clear();
    }

    // The call is qualified because this member hides the function of the same name in oldfiles.
    QString Build(Layout layout, const Content& content, const QString& name = QStringLiteral("RUE.DEV")) {
        const QString path = PathOf(name);
        oldfiles::Build(path, layout, content);
        return path;
    }
    QStringList BackupsInFolder() const {
        return QDir(dir.path()).entryList({QStringLiteral("Ancienne version de *")}, QDir::Files);
    }
    // The reference comes from a quotation created by the program itself, so a change to the
    // current layout needs no second list of fields here.
    QStringList NewFileSchema() {
        const QString fresh = CreateQuotation(QStringLiteral("NEUF.DEV"), true);
        return SchemaOf(fresh);
    }
    // The form's work is started by calling its timer handler directly, so the test does not wait
    // for the timer.
    static void AnswerTextConversion() {
        TestScript::AnswerFormAs<ConvertText>([](ConvertText& f) { f.Timer1_Timer(); });
    }
    // This is the number the file claims, which says nothing sure about its layout: the 89-field
    // file claims 603 before its conversion as well as after.
    int VersionOf(const QString& path) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        const int v = int(ForMainOnly::GetQuotationOptionIn(*d, "VersionIdentifier"));
        d->Close();
        return v;
    }
};

// Every older layout runs its part of the chain after the right question, makes one backup and
// ends with the schema of a new file, the rows kept.
TEST_F(UpgradeChainTest, OlderFilesReachTheCurrentLayout) {
    // An empty version stands for a file without a version row. The field textStepFirst tells
    // whether the text form comes before the backup notice. The field belowSix holds the value
    // expected in ConvertedOnOpen and, despite its name, is also true for the short 6.03 file.
    struct Case {
        const char* name;
        Layout layout;
        std::optional<int> version;
        bool firstQuestion;
        bool textStep;
        bool textStepFirst;
        bool belowSix;
    };
    // The rows differ in the dialogs they expect. 4.24 gives the first question, the backup
    // notice, then the text form; 4.25 gives the second question, the text form, then the notice;
    // 5.04 gives the second question and the notice without any text form.
    const Case cases[] = {
        {"no version row", Layout::Before420, std::nullopt, true, true, false, true},
        {"4.10", Layout::Before420, 410, true, true, false, true},
        {"4.20", Layout::V420, 420, true, true, false, true},
        {"4.22", Layout::V420, 422, true, true, false, true},
        {"4.24", Layout::V420, 424, true, true, false, true},
        {"4.25 before the text conversion", Layout::V425, 425, false, true, true, true},
        {"5.04", Layout::V500, 504, false, false, false, true},
        {"6.01", Layout::V600, 601, false, false, false, false},
        {"6.03 with 89 build-up fields", Layout::V603Short, 603, false, false, false, true},
    };
    const QStringList expected = NewFileSchema();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Script and globals are cleared for each case, so neither an unused answer nor a flag
        // left by one layout can influence the next.
        TestScript::Reset();
        SetUp();
        Content content = TypicalContent(0);
        // The version is assigned afterwards because TypicalContent takes a plain number and could
        // not be given the empty value.
        content.version = c.version;
        const QString path = Build(Layout(c.layout), content);
        TestScript::Answer(ui::vbYes);
        if (c.textStepFirst) {
            AnswerTextConversion();
            TestScript::Answer(ui::vbOK);
        } else {
            TestScript::Answer(ui::vbOK);
            if (c.textStep)
                AnswerTextConversion();
        }
        // The flag starts at the opposite of the expected result, so it proves that the check
        // really set it.
        bool refused = true;
        ForMainOnly::CheckAndConvertQuotation(path, refused, false);
        const QStringList messages = TestScript::MessageTexts();
        const std::string log = testsupport::ScriptLog();
        testsupport::CheckScript();
        EXPECT_FALSE(refused);
        // Exactly two messages are expected, the question and the backup notice; the text form is
        // not counted among them. The test must stop on another number, since both entries are
        // read next.
        ASSERT_EQ(messages.size(), 2) << log;
        EXPECT_EQ(messages[0], c.firstQuestion ? kFirstQuestion : kSecondQuestion);
        EXPECT_EQ(messages[1], "L'ancienne version de votre devis s'appelle maintenant " +
                                   PathOf("Ancienne version de RUE.DEV"));
        EXPECT_EQ(BackupsInFolder(), QStringList{"Ancienne version de RUE.DEV"});
        EXPECT_EQ(SchemaOf(path), expected);
        EXPECT_EQ(VersionOf(path), 603);
        EXPECT_EQ(ForMainOnly::ConvertedOnOpen, c.belowSix);
        // ConversionDone is required for each layout except V600, for which either value is
        // accepted.
        EXPECT_TRUE(ForMainOnly::ConversionDone || c.layout == Layout::V600);
        // Neither of the two temporary files may remain beside the quotation.
        EXPECT_FALSE(QFile::exists(NativeOf("ZXUPGRAD.TMP")));
        EXPECT_FALSE(QFile::exists(NativeOf("Convert.TMP")));

        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        EXPECT_EQ(d->TableDefs()["WordProc"]->RecordCount(), 5);
        auto line = d->OpenDynaset("Minute", "TaskIndex = ?1 AND LineNumber = 2",
                                   {QStringLiteral("0101000000000000")});
        ASSERT_FALSE(line->EOF_());
        EXPECT_EQ(line->Fields("Description").asText(), "Pelle");
        EXPECT_EQ(line->Fields("Reference").asText(), "PEL-01");
        auto env = d->OpenRecordset("EnvironTable");
        // The two stored sheets are compared as bytes, the first and last rows of the table
        // holding one each.
        env->MoveFirst();
        EXPECT_EQ(env->Fields("DataString").Value().toByteArray(), QByteArrayLiteral("ENV-BYTES"));
        env->MoveLast();
        EXPECT_EQ(env->Fields("DataString").Value().toByteArray(), QByteArrayLiteral("BILL-BYTES"));
        d->Close();

        // Opened again, the file is current and nothing more is asked.
        TestScript::Reset();
        const QByteArray before = Digest(NativeOf("RUE.DEV"));
        ForMainOnly::CheckAndConvertQuotation(path, refused, false);
        EXPECT_FALSE(refused);
        EXPECT_TRUE(testsupport::NoMessageShown());
        EXPECT_EQ(Digest(NativeOf("RUE.DEV")), before);
        // Both files must go before the next case: it uses the same name, and a remaining backup
        // would bring up the question about an existing copy.
        QFile::remove(NativeOf("RUE.DEV"));
        QFile::remove(NativeOf("Ancienne version de RUE.DEV"));
    }
}

// With the current layout, versions 4.30 and 5.50 are accepted without conversion and keep their
// number. So is 6.04, although it is above the 6.03 that conversions write.
TEST_F(UpgradeChainTest, CurrentAndMiddleVersionsAreAcceptedUnchanged) {
    for (int v : {603, 604, 430, 550}) {
        SCOPED_TRACE(v);
        const QString path = Build(Layout::Current, TypicalContent(v), QStringLiteral("V%1.DEV").arg(v));
        const QByteArray before = Digest(NativeOf(QStringLiteral("V%1.DEV").arg(v)));
        bool refused = true;
        ForMainOnly::CheckAndConvertQuotation(path, refused, false);
        EXPECT_FALSE(refused);
        EXPECT_TRUE(testsupport::NoMessageShown());
        EXPECT_EQ(Digest(NativeOf(QStringLiteral("V%1.DEV").arg(v))), before);
    }
    EXPECT_TRUE(BackupsInFolder().isEmpty());
}

// 6.05 is the first version refused here, as 6.04 passes in the test above. The number 605 appears
// in the message as 6.05.
TEST_F(UpgradeChainTest, NewerVersionIsRefused) {
    const QString path = Build(Layout::Current, TypicalContent(605));
    TestScript::Answer(ui::vbOK);
    bool refused = false;
    ForMainOnly::CheckAndConvertQuotation(path, refused, false);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(testsupport::MessageShown("Le devis que vous essayez d'ouvrir a été créé ou enregistré avec "
                                          "une version 6.05\r\rVous ne pouvez l'ouvrir "
                                          "qu'avec cette version ou avec des versions supérieures."));
}

TEST_F(UpgradeChainTest, LanguageIsCheckedOnlyWhenAsked) {
    Content german = TypicalContent(603);
    german.language = QStringLiteral("Deutch");
    const QString path = Build(Layout::Current, german);
    bool refused = false;
    // The same file is opened twice, and only the last argument differs: without the language
    // check it is accepted, with it refused.
    ForMainOnly::CheckAndConvertQuotation(path, refused, false);
    EXPECT_FALSE(refused);

    TestScript::Answer(ui::vbOK);
    ForMainOnly::CheckAndConvertQuotation(path, refused, true);
    EXPECT_TRUE(refused);
    const auto* box = TestScript::FindMessageStartingWith("Le fichier spécifié a été conçu");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text,
              "Le fichier spécifié a été conçu ou enregistré avec une version de Zexora dans une langue "
              "différente (Deutch)\r\n\r\nChargez ce fichier sous Zexora pour en changer automatiquement la "
              "langue et réitérez l'opération.");
    EXPECT_EQ(box->title, QString("Langue différente"));

    // The flag is still true from the refusal, so the French file must actively clear it.
    const QString french = Build(Layout::Current, TypicalContent(603), QStringLiteral("FR.DEV"));
    ForMainOnly::CheckAndConvertQuotation(french, refused, true);
    EXPECT_FALSE(refused);
}

TEST_F(UpgradeChainTest, DeclinedOrFailedRunsLeaveTheFileAsItWas) {
    // Declined: nothing written, not even a backup.
    const QString declined = Build(Layout::V600, TypicalContent(601), QStringLiteral("NON.DEV"));
    const QByteArray declinedBefore = Digest(NativeOf("NON.DEV"));
    TestScript::Answer(ui::vbNo);
    bool refused = false;
    ForMainOnly::CheckAndConvertQuotation(declined, refused, false);
    EXPECT_TRUE(refused);
    EXPECT_EQ(Digest(NativeOf("NON.DEV")), declinedBefore);
    EXPECT_TRUE(BackupsInFolder().isEmpty());

    // The bill-field step finds no task: the run stops, the file keeps its bytes and its version.
    Content empty = TypicalContent(424);
    // Without tasks the step that adds the bill fields cannot finish, which gives a failure in the
    // middle of the chain, after the user has accepted.
    empty.tasks.clear();
    const QString failing = Build(Layout::V420, empty, QStringLiteral("VIDE.DEV"));
    const QByteArray failingBefore = Digest(NativeOf("VIDE.DEV"));
    TestScript::Reset();
    // Yes accepts the conversion; the two OKs close the messages that follow it, the last being
    // the error.
    TestScript::Answers({ui::vbYes, ui::vbOK, ui::vbOK});
    ForMainOnly::CheckAndConvertQuotation(failing, refused, false);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(testsupport::MessageShownStartingWith("Une erreur s'est produite durant l'implantation des "
                                                      "champs pour l'application directe de coefficients, la "
                                                      "conversion est impossible.\r\rErreur N° : 003021\r"));
    // A failed run must leave no trace in the quotation: same bytes, same version 4.24, and no
    // temporary file left behind.
    EXPECT_EQ(Digest(NativeOf("VIDE.DEV")), failingBefore);
    EXPECT_EQ(VersionOf(failing), 424);
    EXPECT_FALSE(QFile::exists(NativeOf("ZXUPGRAD.TMP")));
}

TEST_F(UpgradeChainTest, BackupRules) {
    // An earlier copy that the user keeps stops the run before anything changes.
    const QString path = Build(Layout::V500, TypicalContent(504));
    QFile::copy(NativeOf("RUE.DEV"), NativeOf("Ancienne version de RUE.DEV"));
    const QByteArray before = Digest(NativeOf("RUE.DEV"));
    // Yes accepts the conversion, No refuses to give up the earlier copy. That second answer alone
    // is enough to refuse the file.
    TestScript::Answers({ui::vbYes, ui::vbNo});
    bool refused = false;
    ForMainOnly::CheckAndConvertQuotation(path, refused, false);
    EXPECT_TRUE(refused);
    const auto* box = TestScript::FindMessageStartingWith("Un ancien fichier ");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, QString("UN ANCIEN DEVIS EXISTE DEJA !"));
    EXPECT_EQ(box->defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(Digest(NativeOf("RUE.DEV")), before);

    // From the cache: no question, no new copy, and the earlier copy is left alone.
    TestScript::Reset();
    // This text in the global DialogText1 makes the run silent: the file is converted to 6.03
    // without a question and without a backup.
    DialogText1 = QStringLiteral("DoNotCreateReplica");
    const QByteArray earlier = Digest(NativeOf("Ancienne version de RUE.DEV"));
    ForMainOnly::CheckAndConvertQuotation(path, refused, false);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(VersionOf(path), 603);
    EXPECT_EQ(Digest(NativeOf("Ancienne version de RUE.DEV")), earlier);
    // The text has to be cleared, otherwise the next conversion would make no copy either.
    DialogText1.clear();

    // A long picked name is shortened from the left.
    const QString longName = QString(226, QLatin1Char('n')) + QStringLiteral(".DEV");
    const QString longPath = Build(Layout::V500, TypicalContent(504), longName);
    ForMainOnly::PickedFilePath = longPath;
    TestScript::Reset();
    TestScript::Answers({ui::vbYes, ui::vbOK});
    ForMainOnly::CheckAndConvertQuotation(longPath, refused, false);
    EXPECT_FALSE(refused);
    // The name has 226 + 4 = 230 characters. The backup keeps the last 200, that is 196 times "n"
    // and ".DEV", and three commas mark the part that was dropped.
    EXPECT_TRUE(QFile::exists(NativeOf("Ancienne version de ,,," + longName.right(200))));
}

TEST_F(UpgradeChainTest, UnfinishedFileKeepsItsPreviousCopy) {
    Content content = TypicalContent(603);
    content.unfinished = true;
    const QString path = Build(Layout::Current, content);
    // An earlier .BAK file is put beside the quotation, since the unfinished mark alone would
    // leave nothing to rescue.
    QFile bak(NativeOf("RUE.BAK"));
    ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
    bak.write("previous");
    bak.close();
    QString marked = QStringLiteral("unset");
    // The callback stands in for the window and records the name it is given. It refers to a local
    // variable, so it must not be called after this test; SetUp clears it before the next one.
    ForMainOnly::VersionCheckWindows.MarkErrorWhileLoading = [&](const QString& dated) { marked = dated; };
    bool openFailed = true;
    int version = 0;
    QString language;
    QString password;
    {
        // The rescued copy is dated by the program's clock, not by the system's.
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5)));
        ForMainOnly::ReadQuotationHeader(path, openFailed, version, language, password);
    }
    EXPECT_FALSE(openFailed);
    EXPECT_EQ(version, 603);
    EXPECT_EQ(language, "FR");
    // The .BAK name is gone, and the checks below find a file under the dated name passed to the
    // callback.
    EXPECT_FALSE(QFile::exists(NativeOf("RUE.BAK")));
    ASSERT_TRUE(marked.startsWith(path + " du "));
    EXPECT_TRUE(marked.endsWith(".DEV"));
    // The date is written day, month and two-digit year, and the time uses dots because Windows
    // allows no colon in a file name. 14 December 2026 at 10:30:05 gives "14.12.26 à 10.30.05".
    EXPECT_EQ(marked, path + QStringLiteral(" du 14.12.26 à 10.30.05.DEV"));
    EXPECT_TRUE(QFile::exists(fs::ToNative(marked)));

    // Read for an import, the mark is ignored.
    ForMainOnly::OpeningForImport = true;
    // The variable goes back to a marker value, so finding it unchanged proves that the callback
    // was not called.
    marked = QStringLiteral("unset");
    ForMainOnly::ReadQuotationHeader(path, openFailed, version, language, password);
    EXPECT_EQ(marked, "unset");
}

TEST_F(UpgradeChainTest, UnreadableFilesAreRefusedWithTheOpenMessage) {
    QFile foreign(NativeOf("TEXTE.DEV"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // Plain text under the quotation extension makes the database engine fail to open the file.
    foreign.write("this is not a quotation at all");
    foreign.close();
    TestScript::Answer(ui::vbOK);
    bool refused = false;
    ForMainOnly::CheckAndConvertQuotation(PathOf("TEXTE.DEV"), refused, false);
    EXPECT_TRUE(refused);
    const auto* box =
        TestScript::FindMessageStartingWith("Le devis " + PathOf("TEXTE.DEV") +
                                            "\rn'est pas dans un format reconnu par cette version,\ril n'a "
                                            "été créé ni avec la version 4.xx, ni\ravec la "
                                            "version 3.xx de Zexora.\r\r");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, QString("Lecture impossible"));

    TestScript::Reset();
    TestScript::Answer(ui::vbOK);
    // The error is built by hand and passed to the message function directly, so the case needs
    // neither a second user nor an existing file.
    ForMainOnly::ShowOpenError(PathOf("X.DEV"),
                               db::Error(db::err::OpenedByOtherUser, QStringLiteral("X.DEV")));
    // The count is asserted first because the checks below read the first message.
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith("Le devis " + PathOf("X.DEV") +
                                                          "\rest ouvert par un autre utilisateur.\r\r"));
    EXPECT_EQ(TestScript::Messages()[0].titleKind(), ui::TitleKind::Empty);
}

// Task flags, whole-minute order and header lines of the 4.22 step.
TEST_F(UpgradeChainTest, WholeMinuteOrderAndHeaderLines) {
    // The file already has the current layout but claims 4.21. The fields the step fills are
    // therefore present, and only its work on the rows is tested.
    const QString path = Build(Layout::Current, TypicalContent(421));
    bool failed = true;
    bool backupDone = true;
    // The step is called without the version check in front of it, so no question is asked. The
    // backup flag is passed as already set.
    ForMainOnly::ConvertTo422(path, failed, backupDone);
    EXPECT_FALSE(failed);
    EXPECT_EQ(VersionOf(path), 422);
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    auto tasks = d->OpenRecordset("WordProc");
    // Rows must be read in screen order, because the expected numbers follow the position of the
    // tasks.
    tasks->SetIndex("ScreenIndex");
    tasks->MoveFirst();
    std::vector<std::pair<bool, double>> flags;
    while (!tasks->EOF_()) {
        flags.emplace_back(tasks->Fields("WPRIsAMinute").asDouble() != 0,
                           tasks->Fields("WPRWholeMinuteIndex").asDouble());
        tasks->MoveNext();
    }
    // Each order number is the screen position times 10000, so the fourth task gets 40000. Only
    // the chapter is not flagged as a build-up; the quotation total is, although it keeps no
    // lines.
    const std::vector<std::pair<bool, double>> expectedFlags = {
        {true, 10000}, {false, 20000}, {true, 30000}, {true, 40000}, {true, 50000}};
    EXPECT_EQ(flags, expectedFlags);
    // Each line is flattened to number, description, Familly and order number, which lets a whole
    // task be compared in one check.
    auto lines = [&](const QString& task) {
        QStringList out;
        auto rs = d->OpenDynaset("Minute", "TaskIndex = ?1", {task}, "LineNumber");
        while (!rs->EOF_()) {
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(rs->Fields("LineNumber").asInt())
                       .arg(rs->Fields("Description").asText(), rs->Fields("Familly").asText())
                       .arg(rs->Fields("IndexForWholeMinute").asDouble());
            rs->MoveNext();
        }
        return out;
    };
    // The quotation total and the chapter carry no build-up lines; a text of third lines, even
    // empty, follows the label.
    EXPECT_TRUE(lines("0000000000000000").isEmpty());
    EXPECT_TRUE(lines("0100000000000000").isEmpty());
    EXPECT_EQ(lines("0101000000000000"),
              (QStringList{"0|Fouilles - ||30000", "1|||30000", "2|Pelle||30000"}));
    EXPECT_EQ(lines("0102000000000000"), (QStringList{"0|Dalle - Beton 'dose'|Ancien titre de la d|40000",
                                                      "1|Beton||40000", "2|Acier||40000"}));
    EXPECT_EQ(lines("0103000000000000"), (QStringList{"0|Murs - ||50000", "1|||50000"}));
    d->Close();
}

} // namespace
