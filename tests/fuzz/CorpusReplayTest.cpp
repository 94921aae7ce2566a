// The fixed corpus of the fuzz harnesses, replayed by the plain build: every reproducer of a
// fault once found (damaged files of every kind the programs read) opens through the routine the
// program uses for it without crashing, and without any error escaping that routine.
#include "fuzz/Harness.h"

#include "platform/basic/TestClock.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

class CorpusReplayTest : public ::testing::TestWithParam<QString> {};

TEST_P(CorpusReplayTest, EveryFileOfTheCorpusOpensWithoutACrash) {
    const fuzz::Harness* harness = fuzz::Find(GetParam());
    ASSERT_NE(harness, nullptr);
    basic::ScopedTestClock clock;
    fuzz::Prepare(false);
    const QString folder = QStringLiteral(ZX6_FUZZ_CORPUS_DIR) + QLatin1Char('/') + GetParam();
    QStringList files;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();)
        files << it.next();
    files.sort();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        fuzz::Run(*harness, in.readAll());
    }
}

std::vector<QString> Kinds() {
    std::vector<QString> kinds;
    for (const fuzz::Harness& h : fuzz::Harnesses())
        kinds.push_back(h.kind);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorpusReplayTest, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

} // namespace
