#pragma once
// The harnesses of the files the programs read. Each opens one file, given as its bytes, through
// the routine the program runs when a user opens a file of that kind, with every dialog answered
// as a user in a hurry answers it (the safest button, a form left unshown). A harness lets nothing
// escape: what the program tells the user is an answered message; only a crash, a sanitizer's
// report or a hang is a finding. The same harnesses run the fuzzer (fuzz/main) and replay the
// fixed corpus of fuzz/corpus in the tests.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace fuzz {

struct Harness {
    QString kind;     // its corpus folder: "dvz", "dev", "zxb"...
    QString fileName; // the name the input takes where the routine reads a file
    std::function<void(const QByteArray&)> open;
    // The files the program itself writes for this kind: the fuzzer's seed corpus.
    std::function<std::vector<QByteArray>()> seeds;
};

// Every harness, in a fixed order.
const std::vector<Harness>& Harnesses();
const Harness* Find(const QString& kind);

// Once per process, before any harness runs (an application object must exist): with `ownRoot`
// a fresh installation root (the tests have theirs), the dialog script of the tests in test mode,
// and the program's clock under the harnesses' hands when none is.
void Prepare(bool ownRoot = true);
// Runs one input through a harness: the script emptied first and again afterwards, any error of
// the program that still reaches here logged.
void Run(const Harness& harness, const QByteArray& input);

// --- for the harnesses
// Writes the input as the native file of a Windows path.
void WriteInput(const QString& windowsPath, const QByteArray& bytes);
// The bytes of a file the program wrote.
QByteArray ReadBack(const QString& windowsPath);

// The harnesses of each family of files.
void AddQuotationHarnesses(std::vector<Harness>& out);
void AddBaseHarnesses(std::vector<Harness>& out);
void AddSheetHarnesses(std::vector<Harness>& out);
void AddTextHarnesses(std::vector<Harness>& out);

} // namespace fuzz
