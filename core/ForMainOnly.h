#pragma once
#include <QString>
#include <cstdint>

namespace ui {
class CommonDialog;
}

// Routines of the main program shared by its windows.
namespace ForMainOnly {

// "?" below 4; otherwise the last n - 3 characters, after "..." when that cut anything, in proper
// case. For window captions.
QString ShortenText(const QString& text, int n);
// Deletes the file when Wendrix::SafeDir finds it; a failure to delete is only logged.
void DeleteFileIfExists(const QString& path);
// Deletes the file when it is there; a failure to delete is only logged.
void KillQuietly(const QString& path);
// Copies with "Duplication du fichier en cours..." in the main window's first status panel and its
// Timer1 stopped meanwhile; a failed copy goes to the caller, with the panel and the timer put
// back.
void CopyFileWithStatus(const QString& source, const QString& target);
// A single-line, printable text of at most n characters cut at a word boundary; trims the
// caller's text.
QString CleanTaskText(QString& text, int n);
// Two hexadecimal digits (upper case only; other characters count 0) as a number; one digit reads
// as "0" and that digit.
int32_t HexPairToNumber(const QString& text);
// Where a dialog choosing a quotation's or a base's file opens: in the quotations' folder of the
// settings, else in the folder of `lastChosen` (the file that dialog gave last, offered again when
// `offerLast`), else in the folder of the last quotation opened; `pattern` is the name offered
// otherwise.
void StartInQuotationFolder(ui::CommonDialog& dialog, const QString& lastChosen, const QString& pattern,
                            bool offerLast = false);

} // namespace ForMainOnly
