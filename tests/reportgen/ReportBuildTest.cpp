// The report window on a real quotation: the quotation window hands its bill over with the real
// writer, the real generator starts on it, and its first build lays the bill report, with the
// build-up lines under each priced bill line for "Bordereau avec minutes".
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>

namespace {

using namespace PassThroughReportGen;
using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

const QString kChapter = TaskIndex({1, 1});
const QString kByTotal = TaskIndex({1, 1, 1});
const QString kForced = TaskIndex({1, 1, 2});
const QString kOption = TaskIndex({1, 1, 3});

// F1: a total, one chapter of quantity 3 and three tasks under it: one priced by its total, one
// with a forced price, one option; build-up lines with a group, a task awaiting recalculation, a
// line whose forced price shows as 0, two supply kinds and one labour kind.
testsupport::QuotationContent SmallQuotation() {
    testsupport::QuotationContent c;
    QuotationTask total;
    total.index = TaskIndex({1});
    total.position = 0;
    total.label = QString();
    total.quantity = 1.0;
    total.isAMinute = false;
    c.tasks.push_back(total);
    QuotationTask chapter;
    chapter.index = kChapter;
    chapter.position = 1;
    chapter.label = QStringLiteral("Gros oeuvre");
    chapter.quantity = 3.0;
    chapter.isAMinute = false;
    c.tasks.push_back(chapter);
    const auto task = [&](const QString& index, int position, const QString& label) {
        QuotationTask t;
        t.index = index;
        t.position = position;
        t.label = label;
        t.unit = QStringLiteral("m2");
        t.quantity = 4.0;
        t.pricePerUnit = 25.0;
        t.totalPrice = 100.0;
        t.isAMinute = true;
        return t;
    };
    QuotationTask byTotal = task(kByTotal, 2, QStringLiteral("Dalle"));
    byTotal.byTotal = true;
    c.tasks.push_back(byTotal);
    QuotationTask forced = task(kForced, 3, QStringLiteral("Chape"));
    forced.forcedMode = true;
    c.tasks.push_back(forced);
    QuotationTask option = task(kOption, 4, QStringLiteral("Enduit"));
    option.isAnOption = 1;
    c.tasks.push_back(option);
    const auto line = [](const QString& t, int n, const QString& text, const QString& flags, double q, double cost,
                         double supplyKind, double timeKind, double sell) {
        QuotationLine l;
        l.task = t;
        l.line = n;
        l.description = text;
        l.unit = QStringLiteral("u");
        l.quantity = q;
        l.totalCost = cost;
        l.fields = {{QStringLiteral("FreeField"), flags},
                    {QStringLiteral("SupplyKind"), supplyKind},
                    {QStringLiteral("TimeKind"), timeKind},
                    {QStringLiteral("FreeDouble1"), sell},
                    {QStringLiteral("LineSellingPrice"), sell * q}};
        return l;
    };
    QuotationLine head0;
    head0.task = kByTotal;
    head0.line = 0;
    head0.description = QStringLiteral("Dalle");
    c.lines.push_back(head0);
    c.lines.push_back(line(kByTotal, 1, QStringLiteral("Béton"), QStringLiteral("          "), 2, 20, 1, 0, 12));
    c.lines.push_back(line(kByTotal, 2, QStringLiteral("Ferraillage"), QStringLiteral("  F       "), 0, 0, 2, 0, 0));
    c.lines.push_back(line(kByTotal, 3, QStringLiteral("Treillis"), QStringLiteral("  G       "), 3, 30, 2, 0, 15));
    c.lines.push_back(line(kByTotal, 4, QStringLiteral("Ligatures"), QStringLiteral("  G       "), 1, 5, 2, 0, 6));
    QuotationLine free = line(kByTotal, 5, QStringLiteral("Main d'oeuvre"), QStringLiteral("     X    "), 2, 40, 0, 1, 25);
    free.fields.push_back({QStringLiteral("FreeDouble2"), -1.0});
    c.lines.push_back(free);
    QuotationLine head1;
    head1.task = kOption;
    head1.line = 0;
    head1.description = QStringLiteral("Enduit");
    head1.unit = QStringLiteral("RECALC!");
    c.lines.push_back(head1);
    c.lines.push_back(line(kOption, 1, QStringLiteral("Enduit plâtre"), QStringLiteral("          "), 4, 48, 1, 0, 15));
    c.lines.push_back(line(kForced, 1, QStringLiteral("Mortier"), QStringLiteral("          "), 4, 32, 1, 0, 10));
    c.supplyKinds = {{1, QStringLiteral("Matériaux")}, {2, QStringLiteral("Aciers")}};
    c.labourRates = {{1, QStringLiteral("H"), QStringLiteral("Maçon"), 40, 1, 40}};
    return c;
}

class ReportBuildTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        testsupport::BuildQuotation(path_, SmallQuotation());
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        w_ = Current();
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w))
                delete r;
        FinishedFileNumber.Release();
        RecordProfileHook = nullptr;
        w_ = nullptr;
        OpenQuotationFixture::TearDown();
    }
    // The hand-over of the open quotation, written by the quotation window's own writer.
    ReportHandOver HandOff() { return CollectReportHandOver(*w_, CurrentQuotationSlot); }
    ReportGen* Start(const ReportHandOver& h, const QStringList& arguments = {}) {
        WriteHandOverFiles(ProgramFolder, h, w_->BillWorkbook());
        if (!Main(arguments))
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible())
                return r;
        return nullptr;
    }
    // The first build runs on the window's timer, a quarter of a second after the load.
    void FirstBuild() { clock_.Advance(250); }

    static QString Dump(const sheet::Workbook& b, int sheet, int rows) {
        QString out;
        for (int r = 1; r <= rows; ++r) {
            QStringList cells;
            for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 110, 111, 112, 253, 254})
                cells << b.TextSRC(sheet, r, c);
            out += QString::number(r) + QLatin1String(": ") + cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        return out;
    }

    const QString path_ = Folder + QStringLiteral("Rapport.DEV");
    Poste* w_ = nullptr;
};

TEST_F(ReportBuildTest, Explore) {
    ReportHandOver h = HandOff();
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
    std::cerr << Dump(w_->BillWorkbook(), 1, 10).toStdString() << "----\n"
              << Dump(w_->BillWorkbook(), 2, 20).toStdString();
    std::cerr << "T=" << h.MaxiTotalLine << " F=" << h.FreeBottomLines << "\n";
    FirstBuild();
    std::cerr << Dump(*g->Book[1], 1, 25).toStdString() << testsupport::ScriptLog();
    g->SetReportTypeFlags(0);
    g->Timer1_Timer();
    g->PositionPageBreaks(false, 0, false, false, 65536);
    std::cerr << Dump(*g->Book[1], 1, 40).toStdString() << testsupport::ScriptLog();
}

} // namespace
