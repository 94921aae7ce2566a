/*
 * Turns what the dialog script recorded into GoogleTest results and simple lists. The message
 * checks search the record and, on failure, append the whole log, so that the reader sees what was
 * shown instead. They leave the record as it is, whereas CheckScript reports what remains and then
 * resets the script, so checks on the log belong before it.
 */
#include "tests/support/ui/ScriptAsserts.h"

namespace testsupport {

namespace {
::testing::AssertionResult WithLog(::testing::AssertionResult result) {
    return result << "\nScript log:\n" << ScriptLog();
}
} // namespace

std::string ScriptLog() {
    const QStringList lines = ui::TestScript::DescribeLog();
    if (lines.isEmpty())
        return "  (empty)";
    // The separator carries the indent for the second entry onwards; the first gets its own in
    // front.
    return (QStringLiteral("  ") + lines.join(QStringLiteral("\n  "))).toStdString();
}

::testing::AssertionResult MessageShown(const QString& text) {
    if (ui::TestScript::FindMessage(text))
        return ::testing::AssertionSuccess();
    return WithLog(::testing::AssertionFailure()
                   << "No message box with the text \"" << text.toStdString() << "\"");
}

::testing::AssertionResult MessageShownStartingWith(const QString& prefix) {
    if (ui::TestScript::FindMessageStartingWith(prefix))
        return ::testing::AssertionSuccess();
    return WithLog(::testing::AssertionFailure()
                   << "No message box starting with \"" << prefix.toStdString() << "\"");
}

::testing::AssertionResult NoMessageShown() {
    if (ui::TestScript::Messages().empty())
        return ::testing::AssertionSuccess();
    return WithLog(::testing::AssertionFailure() << "Message boxes were shown");
}

void CheckScript() {
    for (const QString& failure : ui::TestScript::TakeFailures())
        ADD_FAILURE() << failure.toStdString();
    // Both this list and the log in the message must be read before the Reset below. ADD_FAILURE
    // does not return, so the reset is reached after failures too.
    const QStringList unused = ui::TestScript::Unused();
    if (!unused.isEmpty())
        ADD_FAILURE() << "Answers prepared but never used: "
                      << unused.join(QStringLiteral("; ")).toStdString() << "\nScript log:\n"
                      << ScriptLog();
    // Dropping what was checked keeps one test's leftovers from failing the next.
    ui::TestScript::Reset();
}

QStringList FormsShown() {
    QStringList names;
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::Form)
            names << r.text;
    return names;
}

const ui::DialogRecord* LastFileDialog() {
    const ui::DialogRecord* found = nullptr;
    // Runs to the end without stopping, so a later file dialog replaces an earlier one.
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::FileOpen || r.kind == ui::DialogKind::FileSave)
            found = &r;
    return found;
}

QStringList LaunchesShown() {
    QStringList started;
    // Program a with arguments b and c gives "a b c"; an argument that itself holds a blank is not
    // quoted.
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::Launch)
            started << (QStringList{r.text} + r.arguments).join(u' ');
    return started;
}

} // namespace testsupport
