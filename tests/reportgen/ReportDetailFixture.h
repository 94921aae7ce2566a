// The fixtures of the report window's build tests: a real quotation opened in the quotation
// window, handed over by its own writer, and the report generator started on it.
#pragma once

#include "core/Wendrix.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace reportbuildtest {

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
// The quotation's total and the one chapter under it, where every quotation of these tests starts.
inline void AddTotalAndChapter(testsupport::QuotationContent& c, const QString& chapterLabel, double chapterQuantity) {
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
    chapter.label = chapterLabel;
    chapter.quantity = chapterQuantity;
    chapter.isAMinute = false;
    c.tasks.push_back(chapter);
}

inline testsupport::QuotationContent SmallQuotation() {
    testsupport::QuotationContent c;
    AddTotalAndChapter(c, QStringLiteral("Gros oeuvre"), 3.0);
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
        l.totalSupply = supplyKind > 0 ? cost : 0;
        l.totalTime = timeKind > 0 ? q : 0;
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
    QuotationLine group = line(kByTotal, 2, QStringLiteral("Ferraillage"), QStringLiteral("  F       "), 0, 0, 2, 0, 0);
    group.unit = QString();
    c.lines.push_back(group);
    c.lines.push_back(line(kByTotal, 3, QStringLiteral("Treillis"), QStringLiteral("  G       "), 3, 30, 2, 0, 15));
    c.lines.push_back(line(kByTotal, 4, QStringLiteral("Ligatures"), QStringLiteral("  G       "), 1, 5, 2, 0, 6));
    QuotationLine free = line(kByTotal, 5, QStringLiteral("Main d'oeuvre"), QStringLiteral("     X    "), 2, 40, 0, 1, 25);
    free.fields.push_back({QStringLiteral("FreeDouble2"), -1.0});
    c.lines.push_back(free);
    // A line without quantity: its unit cost comes from its price less its discount.
    QuotationLine rebuilt = line(kByTotal, 6, QStringLiteral("Coffrage"), QStringLiteral("          "), 0, 0, 1, 0, 0);
    rebuilt.pricePerUnit = 10;
    rebuilt.fields.push_back({QStringLiteral("CoeffOnPrice"), 0.0});
    rebuilt.fields.push_back({QStringLiteral("PriceOff"), 10.0});
    c.lines.push_back(rebuilt);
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
    virtual testsupport::QuotationContent Content() const { return SmallQuotation(); }
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        // Every build starts from the default template: a generic profile or a list of profiles
        // that an earlier test of the binary left would give the window their layout instead.
        for (const QString& f : {ProgramFolder + PassThroughReportGen::GenericProfileName, ReportProfiles::ProfileListPath()})
            if (fs::FileExists(f))
                fs::Kill(f);
        testsupport::BuildQuotation(path_, Content());
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        w_ = Current();
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<ReportGen>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w))
                windows << r;
        for (const QPointer<ReportGen>& r : windows)
            delete r.data();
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

    const QString path_ = Folder + QStringLiteral("Rapport.DEV");
    Poste* w_ = nullptr;
};

// The texts of a row in the given columns.
inline QStringList RowTexts(const sheet::Workbook& b, int row, std::initializer_list<int> cols) {
    QStringList cells;
    for (int c : cols)
        cells << b.TextSRC(1, row, c);
    return cells;
}

const QString kRecalcQuestion = QStringLiteral("L'affichage courant nécessite un recalcul des PV.\r\rVoulez-vous réaliser ce calcul maintenant ?");

// Columns 1 to 4 as shown, 5 to 9 as numbers ("NA" for the not-available formula).
inline QStringList Figures(const sheet::Workbook& b, int row) {
    QStringList cells;
    for (int c = 1; c <= 4; ++c)
        cells << b.TextSRC(1, row, c);
    for (int c = 5; c <= 9; ++c)
        cells << (b.FormulaSRC(1, row, c) == QLatin1String("NA()") ? QStringLiteral("NA")
                                                                   : QString::number(b.NumberSRC(1, row, c), 'f', 4));
    return cells;
}

class ReportDetailTest : public ReportBuildTest {
protected:
    // A minute-oriented quotation (unless told otherwise) with valid selling prices, its bill
    // report built without build-up detail; the task priced by its total no longer waits for its
    // recalculation.
    ReportGen* Built(int freeLines = 4, int totalLines = 2, int envirWord = 0x2000) {
        ReportHandOver h = HandOff();
        h.GlobalPVIsWrong = false;
        h.EnvirWord = envirWord;
        h.ForcedPriceHasToBeCompensated = false;
        h.MaxiTotalLine = totalLines;
        h.FreeBottomLines = freeLines;
        ReportGen* g = Start(h);
        if (!g)
            return nullptr;
        db::Recordset& lines = *g->MinuteRecordsets[1];
        lines.Seek(QStringLiteral("="), kByTotal, 0);
        if (!lines.NoMatch()) {
            lines.Edit();
            lines.Fields(QStringLiteral("Unit")) = QString();
            lines.Update();
        }
        FirstBuild();
        // The rows as the build laid them, without the page separators and headers of the pass.
        g->Pages().RemovePageHeadersFrom(0);
        return g;
    }
    // Column J of the template shown, summing the supply costs of the kinds `items` lists.
    static sheet::Workbook& ShowKindColumn(ReportGen& g, const QString& items) {
        sheet::Workbook& t = *g.Book[2];
        t.Layout().SetColHidden(10, 10, false, 1);
        t.Layout().SetColWidthTwips(10, 10, 1200, 1);
        t.SetTextSRC(1, 2, 10, QStringLiteral("FO-PR"));
        t.SetTextSRC(1, 3, 10, items);
        return t;
    }
    static int RowOf(const sheet::Workbook& b, const QString& label) {
        for (int r = 1; r <= b.LastDataRow(1); ++r)
            if (b.TextSRC(1, r, 1) == label || b.TextSRC(1, r, 2) == label)
                return r;
        return 0;
    }
};

} // namespace reportbuildtest
