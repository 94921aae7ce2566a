#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QuotationFileWindow;
class QuotationSettingsLink;

// The sharing of a quotation's tasks between users: the owners its bill names, the copy of the
// quotation handed to one owner, and the merge that takes back the build-up lines of that owner's
// tasks from such a copy. The sharing window (forms/Sharing) asks and shows; the work is here.
namespace TaskSharing {

// What the work tells while it runs (the window's progress line).
using ShowProgress = std::function<void(const QString& text)>;

// The owners named in column 41 of the current quotation's bill sheet, rows 3 to its last row:
// trimmed, upper case, each once, at most 101.
QStringList Owners();

// The copy of the quotation for owner: beside the quotation, the owner between braces.
QString CopyPathFor(const QString& quotationPath, const QString& owner, bool properCase);

// Writes the copy for the owner from the saved archive of the quotation in the slot, without the
// record of our working copy, so that it opens as a fresh quotation. An existing copy is replaced
// only when the user says so, and a failed copy leaves it whole (its message shown). The
// quotation's file is released meanwhile and locked again afterwards.
void WriteOwnerCopy(int16_t slot, QuotationFileWindow& window, const QString& copy, const ShowProgress& show);

// Takes back from the owner's copy, unpacked at `unpacked`, the build-up lines of every leaf task
// that the owner holds (leaves as the current window's tree shows them), in one transaction, after the copy
// has been checked like a file being opened. A copy of another task tree changes nothing. `copy` names the
// copy in the messages. The unpacked copy is deleted afterwards; true when the lines were taken back.
bool MergeOwnerLines(const QString& copy, const QString& unpacked, const QString& owner,
                     QuotationSettingsLink& settings, const ShowProgress& show);

} // namespace TaskSharing
