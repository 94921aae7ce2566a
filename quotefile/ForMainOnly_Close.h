#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>

// The close of the current quotation: the save prompt, the file side and the name its working
// copy keeps in the cache afterwards.
namespace ForMainOnly {

// True while the close prompt saves.
inline bool SavingBeforeClose = false;
// Set when the user keeps a quotation open during the closing of all quotations.
inline bool CloseAllCancelled = false;

// The prompt and the file side of the close; cancelled when the quotation stays open.
void AskSaveAndClose(bool& cancelled, bool flag);
// The whole close of the current quotation.
void CloseQuotation(bool& cancelled);

// The name the working copy takes when its quotation closes, at most 127 characters and in the
// working copy's folder.
QString ClosedCopyName(const QString& workingPath, const QString& quotationPath, bool saved,
                       const QDateTime& when);

} // namespace ForMainOnly
