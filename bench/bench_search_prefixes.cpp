// The search-prefix dialog filled over the ten data paths, which hold 2,000 base files: 1,400
// single bases spread over the ten paths and 600 dated issues, four for each of 150 families, 75
// families in path 9 and 75 in path 10; the prefix file names a prefix for 1,000 of them. Against
// listing the same folders and parsing the same names in a loop, keeping each family's newest
// issue and looking each base up among the file's prefixes, in the same run.
#include "bases/articles/ForMainOnly_SearchPrefixes.h"
#include "bases/articles/Prefix.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListView.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

constexpr int kSinglePerPath = 140;
constexpr int kFamiliesPerPath = 75;
constexpr int kIssues = 4;
constexpr int kFiles = 10 * kSinglePerPath + 2 * kFamiliesPerPath * kIssues;
// A family's four issues count as one item, so 10 x 140 + 2 x 75 = 1,550. Both benchmarks must end
// on this number, or they report an error.
constexpr int kItems = 10 * kSinglePerPath + 2 * kFamiliesPerPath;
constexpr int kKnown = 1000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// Indexed directly by path number, 1 to 10; entry 0 stays empty. MakeFolders fills it, and the
// baseline reads its folders from here.
std::vector<QString> g_native(11);

bool MakeFolders() {
    QString prefixes;
    int known = 0;
    // Adds one line to the prefix text until kKnown lines exist, then does nothing. With 140 bases
    // noted per path, the cap falls on the 20th base of path 8 (7 x 140 + 20 = 1,000). The first
    // line reads "P00 101 - BASE000 CHEMIN1.ZXB": three characters of prefix, a space, then the
    // kind, the two-digit path and the name in capitals. The baseline cuts its lines at these
    // positions.
    auto note = [&](int path, const QString& name, int kind) {
        if (known >= kKnown)
            return;
        prefixes += QStringLiteral("P%1 %2%3 - %4\r\n")
                        .arg(known % 100, 2, 10, QLatin1Char('0'))
                        .arg(kind)
                        .arg(path, 2, 10, QLatin1Char('0'))
                        .arg(name.toUpper());
        ++known;
    };
    for (int n = 1; n <= 10; ++n) {
        g_native[size_t(n)] = benchsupport::MakeBaseFolder(n, QStringLiteral("Chemin%1").arg(n));
        // Opening for writing is enough to create the file, which stays empty: only names matter
        // to the baseline.
        auto touch = [&](const QString& name) {
            QFile f(g_native[size_t(n)] + QLatin1Char('/') + name);
            return f.open(QIODevice::WriteOnly);
        };
        for (int i = 0; i < kSinglePerPath; ++i) {
            const QString name = QStringLiteral("Base%1 chemin%2.ZXB").arg(i, 3, 10, QLatin1Char('0')).arg(n);
            if (!touch(name))
                return false;
            note(n, name, 1);
        }
        if (n < 9)
            continue;
        for (int f = 0; f < kFamiliesPerPath; ++f) {
            const QString family = QStringLiteral("Tarif%1 web%2").arg(f, 2, 10, QLatin1Char('0')).arg(n);
            // The bracketed digits run 0124, 0425, 0726 and 1027 for k = 0 to 3, so a family's
            // four file names differ only there.
            for (int k = 0; k < kIssues; ++k)
                if (!touch(family + QStringLiteral(" [%1%2].ZXB").arg(1 + 3 * k, 2, 10, QLatin1Char('0')).arg(24 + k)))
                    return false;
            note(n, family + QStringLiteral(".ZXB"), n == 9 ? 2 : 3);
        }
    }
    QFile file(fs::ToNative(ForMainOnly::PrefixFilePath()));
    return file.open(QIODevice::WriteOnly) && file.write(prefixes.toLatin1()) == prefixes.toLatin1().size();
}

void BM_FillThePrefixDialog(benchmark::State& state) {
    int items = 0;
    for (auto _ : state) {
        Prefix dialog;
        // Timer2 is stopped so that the list is filled by the direct call below. Each pass times
        // the dialog's construction, one fill and its destruction.
        dialog.Timer2->SetEnabled(false);
        dialog.FillList();
        items = dialog.ListView1->Count();
    }
    if (items != kItems)
        state.SkipWithError("the dialog does not list every base and family");
    state.counters["files"] = kFiles;
    state.counters["items"] = items;
}

void BM_BaselineListAndParse(benchmark::State& state) {
    int items = 0;
    for (auto _ : state) {
        // The prefix file's designations, by kind.
        std::unordered_map<QString, QString> known;
        QFile file(fs::ToNative(ForMainOnly::PrefixFilePath()));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.size() > 5)
                    known.emplace(QString::fromLatin1(line.mid(4).trimmed()), QString::fromLatin1(line.left(3)));
        // The highest issue value met so far for one family.
        struct Newest {
            int value;
        };
        // The path is part of the key, so equal family names in two paths would stay two items.
        std::map<std::pair<int, QString>, Newest> families;
        items = 0;
        for (int n = 1; n <= 10; ++n) {
            const QStringList names = QDir(g_native[size_t(n)]).entryList({QStringLiteral("*.ZXB")}, QDir::Files);
            for (const QString& name : names) {
                // Only paths 9 and 10 are parsed for dated names. Their single bases give no issue
                // and are counted like those of paths 1 to 8.
                const auto issue = n >= 9 ? ForMainOnly::ParseDatedBaseName(name) : std::nullopt;
                if (!issue) {
                    // Built in the form of the file's text after the prefix, such as "101 -
                    // BASE000 CHEMIN1.ZXB", since the lookup needs an exact match.
                    const QString designation =
                        QStringLiteral("1%1 - ").arg(n, 2, 10, QLatin1Char('0')) + name.toUpper();
                    benchmark::DoNotOptimize(known.find(designation));
                    ++items;
                    continue;
                }
                // The first issue met creates the entry; later ones only raise its value, so the
                // order of the directory listing does not matter.
                auto [it, added] = families.try_emplace({n, issue->family}, Newest{issue->IssueValue()});
                if (!added && issue->IssueValue() > it->second.value)
                    it->second.value = issue->IssueValue();
            }
        }
        for (const auto& [key, newest] : families) {
            benchmark::DoNotOptimize(known.find(QString::number(key.first) + key.second));
            benchmark::DoNotOptimize(newest.value);
            ++items;
        }
    }
    if (items != kItems)
        state.SkipWithError("the baseline does not list every base and family");
    state.counters["files"] = kFiles;
    state.counters["items"] = items;
}

// The iteration count becomes part of the reported name, so changing it here means changing the
// "/iterations:5" names in main too.
BENCHMARK(BM_FillThePrefixDialog)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineListAndParse)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // SetupFailed is called only when MakeFolders returns false.
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] { return MakeFolders() || benchsupport::SetupFailed("the data paths were not filled"); },
        {{"BM_FillThePrefixDialog/iterations:5", "BM_BaselineListAndParse/iterations:5"}});
}
