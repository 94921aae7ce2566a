// Quotations: a .DVZ or a .DEV opened by the Open command of the main window, its window loaded,
// its timers run, then closed without saving.
#include "fuzz/Harness.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

namespace fuzz {

namespace {

const QString kFolder = testsupport::TestQuotationFolder;

void CloseQuotations() {
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i)
        if (auto* w = dynamic_cast<Poste*>(ForMainOnly::Slot(i).QuotationWindows)) {
            w->State().NeedToSave = 0;
            w->MnuFileItem_Click(3);
        }
    ui::DoEvents();
}

void OpenQuotation(const QByteArray& bytes, const QString& name) {
    testsupport::ProgramUnderTest program;
    const QString path = kFolder + name;
    WriteInput(path, bytes);
    if (name.endsWith(QStringLiteral(".DVZ")))
        testsupport::AnswerCompressionWindow();
    program.OpenFile(path);
    // The window's deferred work runs as it would in the first seconds on screen.
    if (testsupport::CurrentQuotationWindow())
        basic::TestClock::Active()->Advance(3000);
    CloseQuotations();
}

// A quotation as the program saves it: built, opened, changed and saved by the Save command.
QByteArray SavedByTheProgram(bool compressed, int chapters) {
    testsupport::ProgramUnderTest program;
    testsupport::QuotationShape shape;
    shape.chapters = chapters;
    shape.tasksPerChapter = 3;
    shape.lines = 20;
    const QString dev = kFolder + QStringLiteral("Graine.DEV");
    testsupport::BuildQuotation(dev, testsupport::RealisticPricedContent(shape));
    Poste* w = program.OpenFile(dev);
    if (!w)
        return {};
    w->SetNeedToSave();
    testsupport::AnswerCompressionWindow();
    w->MnuFileItem_Click(4);
    ui::TestScript::Reset();
    const QByteArray saved = compressed ? ReadBack(kFolder + QStringLiteral("Graine.DVZ"))
                                        : ReadBack(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
    CloseQuotations();
    return saved;
}

} // namespace

void AddQuotationHarnesses(std::vector<Harness>& out) {
    out.push_back({QStringLiteral("dvz"), QStringLiteral("Fuzz.DVZ"),
                   [](const QByteArray& b) { OpenQuotation(b, QStringLiteral("Fuzz.DVZ")); },
                   [] { return std::vector<QByteArray>{SavedByTheProgram(true, 1), SavedByTheProgram(true, 2)}; }});
    out.push_back({QStringLiteral("dev"), QStringLiteral("Fuzz.DEV"),
                   [](const QByteArray& b) { OpenQuotation(b, QStringLiteral("Fuzz.DEV")); },
                   [] { return std::vector<QByteArray>{SavedByTheProgram(false, 1)}; }});
}

} // namespace fuzz
