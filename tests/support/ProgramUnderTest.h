#pragma once
// The program as the end-to-end tests and the quotation benchmark run it: the process-wide state
// of a fresh start on drive C, and a main window with its file commands.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class MDIZX;
class Poste;

namespace testsupport {

// The folders of drive C that the file commands work in.
inline const QString TestQuotationFolder = QStringLiteral("C:\\DEVIS\\");
inline const QString TestCacheFolder = QStringLiteral("C:\\CacheZXV\\");

// Puts the program's process-wide state back to that of a fresh start on drive C, for a new main
// window: the system, temporary and program folders; the quotation and cache folders emptied and
// the program's folders made; the flags the file commands read; empty quotation slots; the end of
// the program raised as error 9999 instead of ending the process; no network and 5,000 MB free on
// the cache drive; no hook left by an earlier main window.
void ResetProgramState();

// The window of the current slot, nullptr when it holds none.
Poste* CurrentQuotationWindow();
// How many slots hold an open quotation.
int OpenQuotationCount();
// Answers the next compression window by moving the test clock past the delay it waits before
// starting its job.
void AnswerCompressionWindow();

// A main window with its file commands, on a program just reset. Its end lets go of what the
// quotation windows hold (connections and file locks), frees the slots, ends the main window and
// takes back every hook that the program and the reset installed.
class ProgramUnderTest {
public:
    // `cacheFreeMegabytes`, when given, is asked what the cache drive has free.
    explicit ProgramUnderTest(std::function<int32_t()> cacheFreeMegabytes = {});
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    MDIZX& Main() { return *main_; }
    // Opens the quotation file by the Open command, as if chosen in its dialog: its window, or
    // nullptr when none opened.
    Poste* OpenFile(const QString& path);

private:
    std::unique_ptr<MDIZX> main_;
};

} // namespace testsupport
