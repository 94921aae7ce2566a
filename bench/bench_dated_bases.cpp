// The newest issue of a dated base in a folder of 1,000 issues (50 families of 20), against the
// folder's names listed once and kept, each look-up filtering them with the family's wildcard, in
// the same run.
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bench/support/CachedListing.h"
#include "bench/support/RatioReporter.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kFamilies = 50;
constexpr int kIssues = 20;

QString g_native;
std::vector<QString> g_asked;   // full Windows paths of the oldest issue of each family
std::vector<QString> g_names;   // their file names
std::vector<QString> g_filters; // the family's issues as a native name filter

void Prepare() {
    fs::ToNative(QStringLiteral("C:\\"));
    g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Web");
    QDir().mkpath(g_native);
    for (int f = 0; f < kFamilies; ++f) {
        const QString family = QStringLiteral("FOURNISSEUR %1").arg(f, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < kIssues; ++i) {
            const int month = i % 12 + 1, year = 10 + i / 12;
            const QString name = QStringLiteral("%1 [%2%3].ZXB")
                                     .arg(family)
                                     .arg(month, 2, 10, QLatin1Char('0'))
                                     .arg(year, 2, 10, QLatin1Char('0'));
            QFile file(g_native + u'/' + name);
            file.open(QIODevice::WriteOnly);
            if (i == 0) {
                g_names.push_back(name);
                g_asked.push_back(QStringLiteral("C:\\Web\\") + name);
            }
        }
        g_filters.push_back(family + QStringLiteral(" [????].ZXB"));
    }
}

void BM_FindLatestDatedBase(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ForMainOnly::FindLatestDatedBase(g_asked[i], g_names[i]));
        i = (i + 1) % g_asked.size();
    }
}

// The folder's names kept as the look-ups keep theirs, each look-up filtering them.
void BM_BaselineCachedListing(benchmark::State& state) {
    size_t i = 0;
    benchsupport::CachedListing listing(g_native);
    for (auto _ : state) {
        benchmark::DoNotOptimize(listing.Matching(g_filters[i]));
        i = (i + 1) % g_filters.size();
    }
}

BENCHMARK(BM_FindLatestDatedBase)->Iterations(2000);
BENCHMARK(BM_BaselineCachedListing)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-bench-XXXXXX"));
    if (!root.isValid())
        return 3;
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_FindLatestDatedBase/iterations:2000", "BM_BaselineCachedListing/iterations:2000");
    benchmark::Shutdown();
    return 0;
}
