#pragma once
// GoogleTest helpers over ui::TestScript, for the tests of the user interface and above.
#include "platform/ui/TestScript.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << '}';
}

namespace testsupport {

// The script's log so far, one entry a line.
std::string ScriptLog();

// A message box with exactly this text was shown (anywhere in the log).
::testing::AssertionResult MessageShown(const QString& text);
// A message box whose text starts with prefix was shown: for messages that embed a path or end
// with an error description.
::testing::AssertionResult MessageShownStartingWith(const QString& prefix);
// No message box was shown.
::testing::AssertionResult NoMessageShown();
// The names of the modal forms shown so far, in order.
QStringList FormsShown();
// The programs started so far, each with its arguments, joined by blanks.
QStringList LaunchesShown();
// The last file dialog shown (open or save), null when none was.
const ui::DialogRecord* LastFileDialog();

// Reports now, as failures of the running test, what the script kept: failures raised without a
// handler, and answers still queued (which are then dropped). The test main calls it at the end
// of every test; a test may call it earlier to check a step.
void CheckScript();

} // namespace testsupport
