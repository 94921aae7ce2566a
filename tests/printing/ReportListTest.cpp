// The report list ZXFrames.INI as both print dialogs read it, line by line, and the report files
// the first start lays out beside it.
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/Install.h"
#include "platform/ui/print/ReportDefinition.h"
#include "printing/ReportList.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// One line of the list and what it must give; the last three fields count only where listed is
// true.
struct Case {
    const char* line;
    bool listed;
    const char* file;
    const char* label;
    int mode;
};

TEST(ReportListTest, EntryLinesAsTheDialogsReadThem) {
    // Fields are trimmed and anything after the third is ignored. The mode is held between 0 and
    // 3, so 7 gives 3 and -2 gives 0; a missing or non-numeric mode gives 0. A semicolon in the
    // very first column makes a comment, but with a blank before it the line is an entry with an
    // empty file name.
    const Case cases[] = {
        {"ETAT1.ZXR;Etat complet;3", true, "ETAT1.ZXR", "Etat complet", 3},
        {"  etat2.zxr ;  Sans mode  ", true, "etat2.zxr", "Sans mode", 0},
        {"ETAT3.ZXR;Grand mode;7", true, "ETAT3.ZXR", "Grand mode", 3},
        {"ETAT4.ZXR;Mode négatif;-2", true, "ETAT4.ZXR", "Mode négatif", 0},
        {"ETAT5.ZXR;Mode texte;deux", true, "ETAT5.ZXR", "Mode texte", 0},
        {"ETAT6.ZXR;Libellé;1;reste", true, "ETAT6.ZXR", "Libellé", 1},
        {" ;Sans fichier", true, "", "Sans fichier", 0},
        {";Commentaire", false, "", "", 0},
        {"", false, "", "", 0},
        {"   ", false, "", "", 0},
        {"SANS POINT VIRGULE", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<ReportList::Entry> e = ReportList::ParseEntry(QString::fromUtf8(c.line));
        ASSERT_EQ(e.has_value(), c.listed);
        // There is no entry to look into for a rejected line, and reading through an empty
        // optional would be undefined.
        if (!e)
            continue;
        EXPECT_EQ(e->file, QString::fromUtf8(c.file));
        EXPECT_EQ(e->label, QString::fromUtf8(c.label));
        EXPECT_EQ(e->mode, c.mode);
    }
}

// Points the global ProgramFolder at a folder of its own for each test and puts the former value
// back, since the list's path is built from it and other tests of the process use it too.
class ReportListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ProgramFolder;
        ProgramFolder = QStringLiteral("C:\\LISTES\\");
        QDir().mkpath(fs::ToNative(ProgramFolder));
    }
    void TearDown() override { ProgramFolder = folder_; }
    void Write(const QStringList& lines) { fs::WriteTextLines(ReportList::ListPath(), lines); }
    QStringList Labels(const std::vector<ReportList::Entry>& entries) {
        QStringList labels;
        for (const ReportList::Entry& e : entries)
            labels << e.label;
        return labels;
    }
    QString folder_;
};

TEST_F(ReportListFileTest, TheQuotationBlockEndsAtTheFirstBracketAndTheOrderingSectionIsFound) {
    // Covers in one list a comment, a blank line, a bracket inside a label and a section before
    // and after the one that is looked for.
    Write({QStringLiteral("ZXFrames"), QStringLiteral("A.ZXR;Premier"), QStringLiteral(";ignoré"), QString(),
           QStringLiteral("B.ZXR;Second [coupé];0"), QStringLiteral("C.ZXR;Jamais lu"), QStringLiteral("[GROUPS]"),
           QStringLiteral("G.ZXR;Groupes"), QStringLiteral("[ordering]"), QStringLiteral("O.ZXR;Commande"),
           QStringLiteral("P.ZXR;Commande 2"), QStringLiteral("[ARTICLES]"), QStringLiteral("X.ZXR;Articles")});
    // The bracket need not begin the line: "Second [coupé]" already ends the block, so neither
    // that entry nor "Jamais lu" is returned.
    EXPECT_EQ(Labels(ReportList::ReadQuotationBlock(ReportList::ListPath())), QStringList{QStringLiteral("Premier")});
    // The section is reached although the quotation block ended long before it, and it stops at
    // the next heading, so "Articles" is left out.
    EXPECT_EQ(Labels(ReportList::ReadSection(ReportList::ListPath(), ReportList::OrderingSection)),
              (QStringList{QStringLiteral("Commande"), QStringLiteral("Commande 2")}));
    // A section that does not exist gives an empty list and no error, unlike a list file that does
    // not exist.
    EXPECT_TRUE(ReportList::ReadSection(ReportList::ListPath(), QStringLiteral("[MISSING]")).empty());

    // "[ARTICLES]" on the second line leaves the quotation block empty.
    Write({QStringLiteral("ZXFrames"), QStringLiteral("[ARTICLES]"), QStringLiteral("A.ZXR;Premier")});
    EXPECT_TRUE(ReportList::ReadQuotationBlock(ReportList::ListPath()).empty());
}

TEST_F(ReportListFileTest, AtMostTwoHundredEntriesAreRead) {
    QStringList lines{QStringLiteral("ZXFrames")};
    // Fifty entries more than the limit; the surplus is dropped without an error and the first 200
    // keep their order.
    for (int i = 1; i <= 250; ++i)
        lines << QStringLiteral("E%1.ZXR;Etat %1").arg(i);
    Write(lines);
    const std::vector<ReportList::Entry> entries = ReportList::ReadQuotationBlock(ReportList::ListPath());
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries.back().label, QStringLiteral("Etat 200"));
}

TEST_F(ReportListFileTest, AMissingListRaisesAndOnlyBareNamesOfTheProgramFolderAreReports) {
    EXPECT_THROW(ReportList::ReadQuotationBlock(ProgramFolder + QStringLiteral("NONE.INI")), basic::Error);
    // The name is put in upper case and placed in the program folder.
    EXPECT_EQ(ReportList::ReportFilePath(QStringLiteral("recapdev.zxr")), ProgramFolder + QStringLiteral("RECAPDEV.ZXR"));
    // A name with a separator or a drive, the parent folder and the empty name give no path at
    // all, so the caller has to test the result before using it.
    for (const char* outside : {"..\\WINDOWS\\SYSTEM\\DURUDI6.INI", "C:\\AUTRE.ZXR", "sous/ETAT.ZXR", "..", ""})
        EXPECT_FALSE(ReportList::ReportFilePath(QString::fromLatin1(outside))) << outside;
    // The message names the current program folder, here the one set by the fixture.
    EXPECT_EQ(ReportList::UnreadableMessage(),
              QStringLiteral("Le fichier ZXFRAMES.INI ne peut être trouvé\rdans le répertoire C:\\LISTES\\\rou la "
                             "syntaxe employée au sein du fichier\rest incorrecte."));
}

// The list installed with the program names report definitions that are installed beside it and
// that read.
TEST(InstalledReportsTest, EveryListedReportIsLaidOutInTheProgramFolderAndReads) {
    // Another test of the process may have written its own list there: the installed one is laid
    // out again in its place.
    const QString list = winsys::DefaultProgramFolder() + ReportList::FileName;
    // The list is deleted first because the installation has to write it anew for this test to
    // read the installed one.
    if (fs::FileExists(list))
        fs::Kill(list);
    winsys::EnsureInstallRoot();
    const QString kept = ProgramFolder;
    ProgramFolder = winsys::DefaultProgramFolder();
    // Restores the folder in a destructor because a failing ASSERT returns from the test at once
    // and would skip a plain assignment at the end.
    struct Restore {
        QString folder;
        ~Restore() { ProgramFolder = folder; }
    } restore{kept};
    ASSERT_TRUE(fs::FileExists(ReportList::ListPath())) << ReportList::ListPath().toStdString();
    std::vector<ReportList::Entry> entries = ReportList::ReadQuotationBlock(ReportList::ListPath());
    const std::vector<ReportList::Entry> orders =
        ReportList::ReadSection(ReportList::ListPath(), ReportList::OrderingSection);
    // Empty lists would let the loop below pass without having checked a single report.
    ASSERT_FALSE(entries.empty());
    ASSERT_FALSE(orders.empty());
    entries.insert(entries.end(), orders.begin(), orders.end());
    for (const ReportList::Entry& e : entries) {
        const std::optional<QString> path = ReportList::ReportFilePath(e.file);
        // Stops here when the name is refused, as the next lines read the path from the optional.
        ASSERT_TRUE(path) << e.file.toStdString();
        ASSERT_TRUE(fs::FileExists(*path)) << path->toStdString();
        // Existence is not enough: the definition must also parse, and the file name is added to
        // the failure so that the faulty report can be found.
        EXPECT_NO_THROW(ui::ParseReportDefinition(fs::DecodeText(fs::ReadAllBytes(*path)))) << e.file.toStdString();
    }
}

} // namespace
