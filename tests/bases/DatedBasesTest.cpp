/*
 * Checks how a dated base name is parsed and how the newest issue of a family is picked from a
 * folder. The parsing cases touch no disk: they go straight through ParseDatedBaseName. The
 * LatestIssue tests first create empty files in the fixture's folder, then call
 * FindLatestDatedBase with a path and a name, so the file names alone decide the answer. Where no
 * newer issue can be found, the name asked for must come back as it was.
 */
#include "tests/bases/BasesFixture.h"

#include "bases/files/ForMainOnly_DatedBases.h"

#include <QDir>

namespace {

using ForMainOnly::FindLatestDatedBase;
using ForMainOnly::ParseDatedBaseName;

// For a case with dated false, the last three fields are fillers: the loop stops after has_value()
// and does not compare them.
struct NameCase {
    const char* name;
    bool dated;
    const char* family;
    int month, year;
};

TEST(DatedBaseName, ShapeMonthAndYearWindow) {
    // The four digits are month then year: [0105] is January 2005. Years 80 to 99 fall in the
    // 1900s and 00 to 79 in the 2000s, so [0179] gives 2079 but [0180] gives 1980.
    const NameCase cases[] = {
        {"BATI [0105].ZXB", true, "BATI", 1, 2005},
        {"  bati [1299].zxb ", true, "BATI", 12, 1999},
        {"Bati [0179].ZXB", true, "BATI", 1, 2079},
        {"BATI [0180].ZXB", true, "BATI", 1, 1980},
        {"B[0426].ZXB", true, "B", 4, 2026},
        {"[0426].ZXB", false, "", 0, 0}, // ten characters: no family
        {"BATI [1305].ZXB", false, "", 0, 0},
        {"BATI [0005].ZXB", false, "", 0, 0},
        {"BATI [01A5].ZXB", false, "", 0, 0},
        {"BATI [105].ZXB", false, "", 0, 0},
        {"BATI [01055].ZXB", false, "", 0, 0},
        {"BATI [0105].VDB", false, "", 0, 0},
        {"BATI 0105.ZXB", false, "", 0, 0},
        {"BATI [٠١٠٥].ZXB", false, "", 0, 0}, // digits of another script
        {"BATI.ZXB", false, "", 0, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseDatedBaseName(QString::fromUtf8(c.name));
        ASSERT_EQ(parsed.has_value(), c.dated);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->family, QString::fromUtf8(c.family));
        EXPECT_EQ(parsed->month, c.month);
        EXPECT_EQ(parsed->year, c.year);
    }
    // Issues must be ordered by year before month: December 2025 comes before January 2026
    // although 1225 is greater than 0126 as digits.
    EXPECT_LT(ParseDatedBaseName("X [1225].ZXB")->IssueValue(),
              ParseDatedBaseName("X [0126].ZXB")->IssueValue());
}

class LatestIssue : public BasesTest {
protected:
    void Touch(const QStringList& names) {
        for (const QString& n : names) {
            QFile f(NativeOf(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.toStdString();
        }
    }
};

TEST_F(LatestIssue, NewestIssueOfTheFamilyWhateverTheirNumber) {
    struct Case {
        QStringList files;
        QString asked;
        QString expected;
    };
    QStringList many;
    // Gives PLOMB [0600].ZXB to PLOMB [0614].ZXB, the year padded to two digits.
    for (int yy = 0; yy < 15; ++yy)
        many << QStringLiteral("PLOMB [06%1].ZXB").arg(yy, 2, 10, QLatin1Char('0'));
    const std::vector<Case> cases = {
        {{"BATI [1104].ZXB", "BATI [0105].ZXB", "BATI [0399].ZXB", "BATI [0181].ZXB"},
         "BATI [1104].ZXB",
         "BATI [0105].ZXB"},
        {{"BATI [1104].ZXB", "BATI [0105].ZXB", "BATI [0399].ZXB", "BATI [0181].ZXB"},
         "BATI [0181].ZXB",
         "BATI [0105].ZXB"},
        // Fifteen issues: the last of them counts as much as the first.
        {many, "PLOMB [0600].ZXB", "PLOMB [0614].ZXB"},
        // A name whose date is not one is no issue, even when it would sort last.
        {{"ELEC [0124].ZXB", "ELEC [1324].ZXB", "ELEC [01A9].ZXB", "ELEC [9924].ZXB"},
         "ELEC [0124].ZXB",
         "ELEC [0124].ZXB"},
        // Another family of the folder does not take part; the case of the names does not matter.
        {{"bois [0224].zxb", "BOISERIE [1225].ZXB", "BOIS [0124].ZXB"}, "BOIS [0124].ZXB", "bois [0224].zxb"},
        // Years 00-79 are this century.
        {{"TP [0179].ZXB", "TP [1299].ZXB", "TP [0625].ZXB"}, "TP [1299].ZXB", "TP [0179].ZXB"},
        // No issue left in the folder: the stored name comes back.
        {{}, "GONE [0124].ZXB", "GONE [0124].ZXB"},
        // Not dated: unchanged.
        {{"VIRT [0124].VDB", "VIRT [0224].VDB"}, "VIRT [0124].VDB", "VIRT [0124].VDB"},
        {{"STOCK.ZXB"}, "STOCK.ZXB", "STOCK.ZXB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        // The folder is emptied and made again so that the files of the previous case cannot win
        // this one.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        Touch(c.files);
        EXPECT_EQ(FindLatestDatedBase(PathOf(c.asked), c.asked), c.expected);
    }
}

TEST_F(LatestIssue, FolderThatCannotBeListedGivesTheNameBack) {
    EXPECT_EQ(FindLatestDatedBase(Folder() + "ABSENT\\BATI [0105].ZXB", "BATI [0105].ZXB"),
              "BATI [0105].ZXB");
    EXPECT_EQ(FindLatestDatedBase("Q:\\NULLE PART\\BATI [0105].ZXB", "BATI [0105].ZXB"), "BATI [0105].ZXB");
}

} // namespace

namespace {

// Two names that differ only in case carry the same issue, so the order of the listing decides.
// That order is not fixed, so the test walks the folder itself, with the pattern first and then
// without arguments for the next name, and expects the first February name it meets.
TEST_F(LatestIssue, EqualIssuesGiveTheFirstMet) {
    Touch({"bati [0224].zxb", "BATI [0224].ZXB", "BATI [0124].ZXB"});
    const QString first = fs::Dir(Folder() + "BATI [????].ZXB");
    QString firstOfFeb = first;
    for (QString f = first; !f.isEmpty(); f = fs::Dir())
        if (f.contains("0224")) {
            firstOfFeb = f;
            break;
        }
    EXPECT_EQ(FindLatestDatedBase(PathOf("BATI [0124].ZXB"), "BATI [0124].ZXB"), firstOfFeb);
}

} // namespace
