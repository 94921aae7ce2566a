// The chooser's listing of a folder of 1,000 bases (standard, virtual and group bases, and the
// issues of downloaded bases), against a plain listing of the same native folder filling a bare
// list model with the same 1,000 rows, in the same run.
#include "bases/files/GetDataF.h"
#include "bases/files/Temporary.h"
#include "bench/support/RatioReporter.h"
#include "core/Globals.h"
#include "platform/fs/Path.h"
#include "platform/ui/controls/ListView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// 400 + 30 x 10 + 200 + 100: the sum of the loop counts in Prepare. BM_ChooserListing compares the
// list with it, so a changed loop count must be carried over here.
constexpr int kBases = 1000;

QString g_native;
GetDataF* g_chooser = nullptr;

// One real base of each kind, copied under 1,000 names: 400 standard, 300 downloaded issues (30
// families of 10), 200 virtual, 100 group bases.
void Prepare() {
    // The returned path is not used. The call stands before RootNativePath() is read and before
    // any base is created under C:.
    fs::ToNative(QStringLiteral("C:\\"));
    g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Bases");
    QDir().mkpath(g_native);
    const QString folder = QStringLiteral("C:\\Bases\\");
    bool failed = false;
    Temporary::CreateArticleDatabase(folder, QStringLiteral("model.zxb"), failed, 0, true, false, false,
                                     false, false);
    Temporary::CreateArticleDatabase(folder, QStringLiteral("model.vdb"), failed, 0, true, false, true, false,
                                     false);
    Temporary::CreateGroupDatabase(folder, QStringLiteral("model.grp"), failed, 0, true, false);
    // QFile::copy does not overwrite and its result is dropped. A base that could not be copied
    // shows later, as a wrong count in BM_ChooserListing.
    const auto copy = [](const QString& model, const QString& name) {
        QFile::copy(g_native + u'/' + model, g_native + u'/' + name);
    };
    for (int i = 0; i < 400; ++i)
        copy(QStringLiteral("model.zxb"), QStringLiteral("Chantier numéro %1.ZXB").arg(i));
    // The ten names of a family differ only in the first pair of digits in the brackets. For f = 7
    // they run from "FOURNISSEUR 07 [0122].ZXB" to "FOURNISSEUR 07 [1022].ZXB", the second pair
    // being 20 + 7 % 5 = 22.
    for (int f = 0; f < 30; ++f)
        for (int i = 0; i < 10; ++i)
            copy(QStringLiteral("model.zxb"), QStringLiteral("FOURNISSEUR %1 [%2%3].ZXB")
                                                  .arg(f, 2, 10, QLatin1Char('0'))
                                                  .arg(i + 1, 2, 10, QLatin1Char('0'))
                                                  .arg(20 + f % 5, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 200; ++i)
        copy(QStringLiteral("model.vdb"), QStringLiteral("Sélection %1.VDB").arg(i));
    for (int i = 0; i < 100; ++i)
        copy(QStringLiteral("model.grp"), QStringLiteral("Ouvrages %1.GRP").arg(i));
    // QDir name filters ignore case by default, so the three lower-case models left in the folder
    // would make 1,003 rows in the baseline.
    for (const char* model : {"model.zxb", "model.vdb", "model.grp"})
        QFile::remove(g_native + u'/' + QString::fromLatin1(model));
    // These globals must point at the folder before main builds the chooser and fires its timer.
    DataPaths[9] = folder;
    CurrentPathNumber = 9;
    BaseKindFilter = QStringLiteral("ANY");
}

void BM_ChooserListing(benchmark::State& state) {
    for (auto _ : state) {
        // Timed on purpose, as dir.refresh() is in the baseline: an iteration must not profit from
        // the listing of the one before.
        fs::ForgetCachedListings();
        g_chooser->FillBaseList();
        benchmark::DoNotOptimize(g_chooser->ListView1->Count());
    }
    // Checked once, after the timed loop: a listing that missed bases would otherwise pass for a
    // fast one.
    if (g_chooser->ListView1->Count() != kBases)
        state.SkipWithError("the chooser did not list every base");
}

void BM_BaselineListingIntoModel(benchmark::State& state) {
    QDir dir(g_native);
    QStandardItemModel model;
    for (auto _ : state) {
        dir.refresh();
        const QStringList names =
            dir.entryList({QStringLiteral("*.ZXB"), QStringLiteral("*.VDB"), QStringLiteral("*.GRP")},
                          QDir::Files, QDir::Name | QDir::IgnoreCase);
        // clear() deletes the items, which the model owns, and drops the columns too, so the
        // column count is set again in each iteration.
        model.clear();
        model.setColumnCount(3);
        for (const QString& name : names) {
            // The filters let through only names with an extension, so a dot is found. "Ouvrages
            // 5.GRP" gives "Ouvrages 5" in the first column and the whole name in the third.
            const qsizetype dot = name.lastIndexOf(u'.');
            model.appendRow(
                {new QStandardItem(name.left(dot)), new QStandardItem(), new QStandardItem(name)});
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// A fixed iteration count becomes part of the reported name, "BM_ChooserListing/iterations:30",
// which main hands to PrintRatio. Change both together.
BENCHMARK(BM_ChooserListing)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_BaselineListingIntoModel)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-bench-XXXXXX"));
    if (!root.isValid())
        return 3;
    // Set before Prepare makes the first path call. The folder goes away with `root` at the end of
    // main.
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    // QApplication reads this variable as it starts, so it must be set before. A platform chosen
    // by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Prepare();
    GetDataF chooser;
    chooser.show();
    // Fired by hand, since main never enters the event loop with app.exec().
    chooser.Timer1_Timer();
    g_chooser = &chooser;
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ChooserListing/iterations:30", "BM_BaselineListingIntoModel/iterations:30");
    benchmark::Shutdown();
    return 0;
}
