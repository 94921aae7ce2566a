#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The rules on the values of the management window, written once for the window, its
// declarations, the register and the printout: revision letters, dates and amounts as the boxes
// hold them, the contact's title, the address's parts, the key filters of the boxes, the memo
// pieces and which declaration the declare button makes.
namespace ManagementRules {

// The six titles of a contact, as the title list shows them (sorted).
const QStringList& ContactTitles();

// --- Revisions
// The letter of the revision of index `index` (0 "A", 25 "Z", 26 "AA", 701 "ZZ").
QString RevisionLetter(int index);
// The last revision that can be declared: 700 revisions, "A" to the index 699.
inline constexpr int kLastDeclarableRevision = 700;
// The row number of the result in the version tables, and the state of a fully declared quotation.
inline constexpr int kResultRow = 9999;

// --- Dates and times of the masked boxes ("dd.mm.yyyy", "hh:mm")
inline const QString kEmptyDate = QStringLiteral("  .  .    ");
inline const QString kEmptyTime = QStringLiteral("  :  ");
enum class Moment { Empty, Good, Bad };
// A date box and an optional time box read as one date-time serial: the empty date box gives
// Empty (the time box is then not read); a date outside 0 < day < 32, 0 < month < 13,
// 1995 < year < 2050, or a time outside 0..24 hours and 0..60 minutes, gives Bad. A day beyond
// the end of its month carries into the next month, hour 24 into the next day, minute 60 into the
// next hour.
Moment ParseMaskedDateTime(const QString& date, const std::optional<QString>& time, double& value);
// The moment of a pair of boxes as the printout reads it: no range of years, days and months
// beyond their range rolling over, the empty date giving a date part of 0; 0 when any part cannot
// be read.
double ReadPrintedMoment(const QString& date, const QString& time);
// A moment shown in a date box and a time box; 0 shows the empty masks.
QString DateText(double moment);
QString TimeText(double moment);

// --- Amounts
// The amount of a box as a declaration stores it: an empty box and "-" alone give 0, a text
// beginning with the decimal separator reads as a fraction; nothing when the text is no number.
std::optional<double> ParseDeclaredAmount(const QString& text);
// A stored amount shown in a box: two decimals with the regional separator, empty for 0.
QString AmountText(double amount);
// The same, but a whole "0", separator, "00" also shows empty (the revision boxes of the register).
QString RevisionAmountText(double amount);

// --- The contact and the address
// The contact split as the window shows it: `title` empty when the contact has no blank at
// position 2 or later (the title list is then left as it was); a first word that is one of the six
// titles in any case gives that title, any other first word "Monsieur" and the whole contact.
struct Contact {
    std::optional<QString> title;
    QString name;
};
Contact SplitContact(const QString& contact);
// Title, one blank, name, each trimmed.
QString JoinContact(const QString& title, const QString& name);
// The three parts of an address joined by " | ", each trimmed, empty parts included.
QString JoinAddress(const QString& street, const QString& zipCode, const QString& town);
// The address split as the window shows it: without a bar only the street is given (the postal
// code and town are left as they were); with one bar the town is empty.
struct Address {
    QString street;
    std::optional<QString> zipCode;
    std::optional<QString> town;
};
Address SplitAddress(const QString& address);

// --- Key filters of the boxes
enum class KeyFilter { None, Digits, Codes, QuotationNumber, Numeric };
// The key a box receives for the key typed: the key itself, another one (upper case, the regional
// decimal separator), or 0 when it is refused (the caller beeps). `text` is what the box holds
// and `caret` where the caret stands.
int FilterKey(KeyFilter filter, int keyAscii, const QString& text, int caret);

// --- Memo fields
// The length of one piece of a memo field.
inline constexpr int kMemoPiece = 128;
// The text as the memo fields store it: followed by blanks up to the next multiple of 128
// characters; the empty text stays empty.
QString PaddedMemo(const QString& text);
// The stored text without the blanks its pieces were filled up with.
QString UnpaddedMemo(const QString& stored);

// --- Declarations
enum class Declaration { None, Opening, Revision, Result };
// What the declare button does in a state (0, 1 to 9998, 9999) on a tab (0, 1, 2).
Declaration DeclarationFor(int state, int tab);

// --- Keys of the register: moments of creation, rounded to a millionth of a day.
double MomentKey(double serial);
// The next key after a key already taken.
double NextMomentKey(double key);

} // namespace ManagementRules
