#include "tests/support/DamagedFiles.h"
#include "tests/support/OpenQuotationFixture.h"

#include "platform/db/DbError.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotefile/forms/RepairMe.h"

#include <QPushButton>

namespace {

using testsupport::ScriptLog;
using ui::TestScript;

// A damaged quotation is refused at its opening with the message of a file that cannot be read,
// and the repair command salvages it into one that opens.
class DamagedQuotationTest : public testsupport::OpenQuotationFixture {
protected:
    QString Opening(const QString& path) const {
        db::ErrorDetail d;
        d.object = path;
        return QStringLiteral("Le devis ") + path + CR +
               QStringLiteral("n'est pas dans un format reconnu par cette version,") + CR +
               QStringLiteral("il n'a été créé ni avec la version 4.xx, ni") + CR +
               QStringLiteral("avec la version 3.xx de Zexora.") + CR + CR +
               db::Error::DescriptionOf(db::err::Corrupt, d);
    }
};

TEST_F(DamagedQuotationTest, ADamagedQuotationIsToldAtItsOpeningAndTheRepairMakesItOpenAgain) {
    struct Case {
        const char* what;
        std::function<bool(const QString&)> damage;
    };
    const Case cases[] = {
        // The catalogue row of a field that an index names.
        {"catalogue",
         [](const QString& native) {
             return testsupport::ForgetField(native, QStringLiteral("WordProc"), QStringLiteral("WPRIndex"));
         }},
        // A page of the tasks, which the opening checks before it reads any.
        {"page",
         [](const QString& native) {
             return testsupport::ScribbleOverRows(native, QStringLiteral("WordProc"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Folder + QStringLiteral("Abime.DEV");
        if (fs::FileExists(path))
            fs::Kill(path);
        testsupport::QuotationShape shape;
        shape.chapters = 3;
        shape.tasksPerChapter = 40;
        shape.lines = 3000;
        testsupport::BuildQuotation(path, testsupport::RealisticPricedContent(shape));
        ASSERT_TRUE(c.damage(fs::ToNative(path)));

        TestScript::Answer(ui::vbOK);
        Open(path);
        EXPECT_EQ(OpenCount(), 0);
        EXPECT_TRUE(testsupport::MessageShown(Opening(path))) << ScriptLog();
        TestScript::ClearLog();

        // The repair salvages what can be read; the quotation opens again.
        TestScript::AnswerPaths({path});
        TestScript::AnswerFormAs<RepairMe>([](RepairMe& f) { f.Command1->click(); });
        TestScript::Answer(ui::vbNo);
        ForMainOnly::RepairOrOptimizeFile(ForMainOnly::RepairMode);
        const auto repaired = TestScript::Messages();
        ASSERT_EQ(repaired.size(), 1u) << ScriptLog();
        EXPECT_EQ(repaired[0].title, QStringLiteral("Traitement réussi"));
        TestScript::ClearLog();
        EXPECT_GT(Rows(path, QStringLiteral("WordProc")), 18);

        // Rows a damaged page held are lost: the opening then offers to mend the tree they left.
        TestScript::Answers({ui::vbOK, ui::vbOK, ui::vbOK});
        Open(path);
        ASSERT_EQ(OpenCount(), 1) << ScriptLog();
        TestScript::Reset();
        CloseWindow(Current());
        clock_.Advance(1000);
    }
}

} // namespace
