#pragma once
#include "platform/ui/print/PrintSetup.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>

namespace ui {

// File dialog flags.
inline constexpr int cdlOFNReadOnly = 0x1;
inline constexpr int cdlOFNOverwritePrompt = 0x2;
inline constexpr int cdlOFNHideReadOnly = 0x4;
inline constexpr int cdlOFNAllowMultiselect = 0x200;
inline constexpr int cdlOFNExtensionDifferent = 0x400;
inline constexpr int cdlOFNPathMustExist = 0x800;
inline constexpr int cdlOFNFileMustExist = 0x1000;
inline constexpr int cdlOFNCreatePrompt = 0x2000;
inline constexpr int cdlOFNNoReadOnlyReturn = 0x8000;
inline constexpr int cdlOFNExplorer = 0x80000;
inline constexpr int cdlOFNLongNames = 0x200000;
// Colour dialog flags.
inline constexpr int cdlCCRGBInit = 0x1;
inline constexpr int cdlCCPreventFullOpen = 0x4;
// Print dialog flags.
inline constexpr int cdlPDAllPages = 0x0;
inline constexpr int cdlPDSelection = 0x1;
inline constexpr int cdlPDPageNums = 0x2;
inline constexpr int cdlPDNoSelection = 0x4;
inline constexpr int cdlPDNoPageNums = 0x8;
inline constexpr int cdlPDCollate = 0x10;
inline constexpr int cdlPDPrintSetup = 0x40;
inline constexpr int cdlPDDisablePrintToFile = 0x80000;
inline constexpr int cdlPDHidePrintToFile = 0x100000;

// Help commands.
inline constexpr int cdlHelpContext = 0x1;
inline constexpr int cdlHelpQuit = 0x2;
inline constexpr int cdlHelpContents = 0x3;
inline constexpr int cdlHelpIndex = 0x3;
inline constexpr int cdlHelpKey = 0x101;
inline constexpr int cdlHelpPartialKey = 0x105;

// Orientation codes of the printer.
inline constexpr int cdlPortrait = 1;
inline constexpr int cdlLandscape = 2;

// The common dialog object of a window (CommonDialog1): the properties are set, a Show... method
// runs the dialog, and the results are read back from the same properties. Every Show... answers
// true when the user confirmed and false when they cancelled; where the original raised the
// cancel error (CancelError), callers test this result instead.
//
// Paths are Windows paths in and out: InitDir and FileName go through the drive table to the
// native folders the dialog shows, and the file chosen comes back as a Windows path (the longest
// matching drive). The dialogs are Qt's own, never the desktop's, with French captions, so that
// they behave the same everywhere. The checks the flags ask for (file must exist, path must
// exist, create prompt, overwrite prompt, no read-only return) are ours, in both the real dialog
// and under the test script, with our French messages through ui::MsgBox.
// In test mode (ui::TestScript) each dialog takes the next answer of the script: a path list or
// cancel for the file dialogs (Windows paths, or native absolute paths), a colour (QColor or a
// Windows colour value) or cancel, a font or cancel; the printer dialogs are the print module's
// (AskPrint, AskPrinterSetup), answered with a PrinterChoice or cancel.
class CommonDialog {
public:
    explicit CommonDialog(QWidget* owner = nullptr);

    // --- File dialogs
    QString DialogTitle;
    // Pairs "description|pattern" joined by "|", patterns of one pair joined by ";". A pair
    // without pattern shows folders only.
    QString Filter;
    int FilterIndex = 1; // 1-based
    QString DefaultExt;  // without the dot; a value with wildcards counts as none
    QString InitDir;     // empty: the current folder
    // In: the initial name, or a pattern ("*.dev;*.dvz") that acts as the initial filter. Out: the
    // chosen file as a Windows path; with multiple selection and several files, the folder then
    // each name, separated by NUL characters.
    QString FileName;
    QString FileTitle; // out: the chosen file's name without folder
    int Flags = 0;
    bool CancelError = false;
    int MaxFileSize = 256;

    bool ShowOpen();
    bool ShowSave();

    // --- Colour: a Windows colour value (0x00BBGGRR) in and out.
    uint32_t Color = 0;
    bool ShowColor();

    // --- Font
    QString FontName;
    double FontSize = 10;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;
    bool ShowFont();

    // --- Printer: print dialog, or set-up with cdlPDPrintSetup, over ui::ThePrinter(): the printer
    // chosen becomes the program's current printer. Copies, FromPage, ToPage, Min, Max and Flags
    // go in; once confirmed, Copies, the page range (with cdlPDPageNums) or cdlPDSelection come
    // back, and PrinterName, Orientation and PaperSize tell the current printer's.
    int Copies = 1;
    int FromPage = 0;
    int ToPage = 0;
    int Min = 1;
    int Max = 9999;
    int Orientation = cdlPortrait;
    int PaperSize = PaperA4;
    QString PrinterName;
    bool ShowPrinter();

    // --- Help: HelpFile (a Windows path) shown by the desktop's viewer. Old help files (.HLP,
    // .CHM) have no viewer here: a document of the same name beside them (.pdf, .html, .htm,
    // .odt, .doc, .txt, in this order) is shown instead. HelpKey (cdlHelpKey, cdlHelpPartialKey)
    // becomes the anchor of an HTML document; HelpContext is kept for the callers. cdlHelpQuit
    // does nothing. A missing document or a desktop without a viewer is told with our message
    // and gives false.
    QString HelpFile;
    int HelpCommand = cdlHelpContents;
    QString HelpKey;
    int HelpContext = 0;
    bool ShowHelp();

    // The pairs of a Filter as (description, patterns); a pair without pattern has none.
    static QList<QPair<QString, QStringList>> ParseFilter(const QString& filter);

private:
    bool RunFile(bool save);
    // Checks a choice against the flags and asks the prompts; false sends the user back to the
    // dialog.
    bool Accept(bool save, const QStringList& windowsPaths);
    QString WithDefaultExt(const QString& windowsPath, bool save) const;

    QPointer<QWidget> owner_;
};

} // namespace ui
