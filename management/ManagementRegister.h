#pragma once
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/TableLayout.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <vector>

// The management register (.zxc): one database shared by every estimator of a firm, with the
// declared quotations, their clients, revisions and results, and three lookup lists. This is the
// register apart from any window: its layout and an empty one made in code, its opening with the
// retry budget, the check of its tables and the upgrade of the older layout, the memo pieces, and
// the steps that write into it. Each write runs in one transaction that holds the register from
// its first read, so that the checks it makes still hold when it writes; a register that another
// user holds is tried again one second later, five times at most.
class ManagementRegister {
public:
    // --- Layout
    // The six tables of a register as this program makes it: the field sizes the window can
    // write, keys unique in each table.
    static const std::vector<db::TableLayout>& Tables();
    // The Quotation table of the older layout: its first eleven fields.
    static db::TableLayout OlderQuotationTable();
    // A new empty register at `path` (a Windows path); with `olderLayout` its Quotation table has
    // the eleven fields of the older layout. Raises the database layer's errors (3204 when the file
    // exists); a failure leaves no file.
    static void Create(const QString& path, bool olderLayout = false);
    // The register that the first start lays out in the program folder, for the defaults dialog
    // to point at.
    static QString DefaultPath();
    // Lays out that register when there is none; never replaces a file. Failures are logged.
    static void LayOutDefault();

    // --- Values
    // The moment key of now, rounded to a millionth of a day.
    static double NowKey();
    // Writes a comment into a memo field of a row being edited or added: its pieces of 128
    // characters in order, the last filled up with blanks; the empty text empties the field.
    static void AppendMemoInPieces(db::Field& field, const QString& text);
    // The text of a memo field read back in pieces of 128 characters, without the blanks its
    // pieces were filled up with; a null or unreadable field gives nothing.
    static std::optional<QString> ReadMemo(const db::Field& field);
    // Moves a cursor to its first row; false when the table has none. The cursor of a table is
    // asked each time: rows that it added itself since it was opened count.
    static bool MoveToFirst(db::Recordset& r);
    // The value of a field of the current row, null when it cannot be read.
    static QVariant FieldValue(db::Recordset& r, const QString& field);

    // --- Opening
    // What stopped an opening: the register could not be reached (after the retries), or its
    // older layout could not be upgraded.
    struct OpenFailure {
        bool upgrade = false;
        basic::Error error;
    };
    // Opens the register shared for writing and its six tables on their indexes. The opening, the
    // check of the tables and fields the readers need and the count of the Quotation fields are
    // retried after one second on failure, five times at most in all; a Quotation table of fewer
    // than twelve fields is upgraded first. Raises OpenFailure.
    static std::unique_ptr<ManagementRegister> Open(const QString& path);
    ~ManagementRegister();
    ManagementRegister(const ManagementRegister&) = delete;
    ManagementRegister& operator=(const ManagementRegister&) = delete;
    // Closes the six tables and the register, errors ignored.
    void Close();
    const QString& Path() const { return path_; }

    db::DatabasePtr GestionObject;
    db::RecordsetPtr ClientRecordset;      // Client, ClientIndex
    db::RecordsetPtr QuotationRecordset;   // Quotation, QuotationIndex
    db::RecordsetPtr ProjectKindRecordset; // ProjectKindTable, ProjectKindIndex
    db::RecordsetPtr WhoQuoteRecordset;    // WhoQuoteTable, WhoQuoteIndex
    db::RecordsetPtr WhoManageRecordset;   // WhoManageTable, WhoManageIndex
    db::RecordsetPtr VersionRecordset;     // VersionTable, VersionIndex

    // --- Reading
    // The three lookup lists, by their table.
    enum class Lookup { ProjectKind = 0, WhoQuote = 1, WhoManage = 2 };
    // The texts of a list, trimmed, in the order of its index.
    QStringList LookupTexts(Lookup list);
    // The text of the entry of a key, nothing when there is none.
    std::optional<QString> LookupText(Lookup list, double key);
    // The quotation cursor on the row of a key; false when the register does not hold it.
    bool SeekQuotation(double key);
    // The version cursor on the row (key, number); false when there is none.
    bool SeekVersion(double key, int number);
    // The number of the last revision row of a quotation (the highest row below the result), 0
    // when it has none.
    int LastRevisionNumber(double key);
    // The client cursor on the row of a number; false when there is none.
    bool SeekClient(const QString& number);

    // A client as the window holds it, its values trimmed and joined as the register stores them.
    struct Client {
        QString number, company, address, contact, telephone, fax, email;
    };
    // The stored client of the current row of the client cursor.
    Client CurrentClient();
    // True when the stored values equal the window's in capitals (the window's trimmed).
    static bool SameClient(const Client& stored, const Client& typed);
    // True when company, address and contact alone are the same.
    static bool SimilarClient(const Client& stored, const Client& typed);
    // The client cursor on the first client similar to `typed`; false when there is none.
    bool FindSimilarClient(const Client& typed);
    // True when a quotation of the register has this number, trimmed and without regard to case.
    bool QuotationNumberTaken(const QString& number);

    // --- Writing. Each step returns false when the register still failed after the retries (one
    // second apart, events running); the caller tells the user. A value that cannot be converted
    // is the caller's to refuse first.

    struct Opening {
        Client client;
        QString quotationNumber, title, currency, projectKind, comments;
        double estimatedPrice = 0;
        double boundDate = 0;
        double delayedDate = 0;
    };
    enum class OpeningOutcome { Declared, DuplicateNumber, ClientChanged, Failed };
    struct OpeningResult {
        OpeningOutcome outcome = OpeningOutcome::Failed;
        double key = 0;
        Client storedClient; // ClientChanged: the client the register holds now
    };
    // The opening of a quotation: the number checked again, the client added (or, when another
    // user has added that number meanwhile with other values, left as it is and given back), the
    // quotation row written under a fresh key, all in one transaction.
    OpeningResult DeclareOpening(const Opening& opening);

    struct Revision {
        double key = 0;
        int number = 0;
        double stdPrice = 0;
        std::array<double, 4> prices{};
        std::array<QString, 4> texts;
        QString currency, whoQuote, comments;
        double versionDate = 0;
        int32_t qualityNumber = 0;
    };
    // A revision row and the quotation's summary, in one transaction.
    bool DeclareRevision(const Revision& revision);

    struct Result {
        double key = 0;
        bool won = false;
        double amount = 0;
        double awardDate = 0;
        QString currency, whoManage, comments;
    };
    // The result row and the quotation's final summary, in one transaction.
    bool DeclareResult(const Result& result);

    enum class LookupOutcome { Added, Duplicate, Failed };
    // A new entry of a lookup list (its text at most 50 characters, compared trimmed and in
    // capitals with the entries the table holds) under a fresh key.
    LookupOutcome AddLookupEntry(Lookup list, const QString& text);

    // The postponed answer date of a quotation (0 for none); false when the register or the
    // quotation's row still could not be reached after the retries.
    bool WriteDelayedDate(double key, double moment);

private:
    explicit ManagementRegister(QString path);
    // Runs `work` in one transaction that holds the register from its first statement, rolled
    // back and run again one second later when the database fails, five times at most.
    template <class F> bool InTransaction(F&& work);
    db::RecordsetPtr& Cursor(Lookup list);
    void OpenTables();

    QString path_;
    db::WorkspacePtr workspace_;
};
