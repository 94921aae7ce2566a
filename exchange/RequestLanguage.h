#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// The small French language of the automatic modifications: "SI conditions ALORS action ;" over
// the build-up lines of a quotation or the articles of a base. The two field catalogues, the
// cutting of a text into requests and words, and the validation that turns a whole list into
// the accepted list the interpreter runs, or into the message of its first fault. No widget: the
// window shows what the validation answers.
//
// Texts compare without regard to case, for "=" and "<>" alike: a line cannot satisfy both
// [X] = "a" and [X] <> "A". Date constants are written between double quotes, and both sides of a
// date comparison are day numbers.
namespace RequestLanguage {

enum class FieldType { Number = 0, Text = 1, Date = 2 };

// One field of a catalogue: its number in the language, its name, its position in its table (how
// it is read and written), and how an empty value reads and how a value is written.
struct CatalogueField {
    int number = 0;
    QString name;
    FieldType type = FieldType::Number;
    int position = 0;
    // Texts: the width a written text is cut to. Numbers and dates: the limits of a written value.
    int width = 0;
    double low = 0;
    double high = 0;
    // What an empty (null) value reads as; none: it stays empty and fails every test.
    std::optional<QVariant> emptyReads;
    // Never written (the line number).
    bool readOnly = false;
};

using Catalogue = std::vector<CatalogueField>;

// The 25 fields of the build-up lines, numbered from 1.
const Catalogue& QuotationCatalogue();
// The 15 fields of the articles, numbered from 0; field 6 is [Code_monnaie] (text) when the base
// keeps its currencies as text codes, else [N°_de_monnaie].
const Catalogue& BaseCatalogue(bool textCurrencies);
// The field of that name (trimmed, exact), or nullptr.
const CatalogueField* FindField(const Catalogue& catalogue, const QString& name);
const CatalogueField* FieldNumbered(const Catalogue& catalogue, int number);

// The base catalogue's field numbers that the validation and the interpreter single out.
inline constexpr int kBaseCurrencyField = 6;
inline constexpr int kBaseUnitPriceField = 10;
inline constexpr int kBaseDiscountField = 11;
inline constexpr int kBaseForcedPriceField = 14;
inline constexpr int kQuotationLineNumberField = 1;
inline constexpr int kQuotationSourceBaseField = 24;

enum class Mode { QuotationRequests, BaseRequests, SheetCarryOver, SheetRemoval, SpecificBase };
bool UsesQuotationCatalogue(Mode mode);
bool HasAction(Mode mode);

// Operator codes kept in an accepted condition.
enum Operator { OpEqual = 1, OpGreater = 2, OpLess = 3, OpContains = 4, OpBeginsWith = 5, OpEndsWith = 6,
                OpDifferent = 7 };
enum class Connector { None, And, Or };

// A field of the catalogue, or a constant: a number, a day number or a text without its quotes.
struct Operand {
    bool isField = false;
    int field = 0;
    QVariant constant;
};

struct Condition {
    Connector connector = Connector::None;
    int field = 0;
    int op = OpEqual;
    QVariant constant;
};

enum class ActionKind { None, DeleteLine, Assign };

struct Action {
    ActionKind kind = ActionKind::None;
    int target = 0;
    Operand operand1;
    // '+', '-', '*', '/', or none.
    QChar arithmetic;
    Operand operand2;
};

enum class RequestKind { RefreshAll, Conditional, ConditionsOnly };

struct Request {
    int number = 0;
    RequestKind kind = RequestKind::Conditional;
    std::vector<Condition> conditions;
    Action action;
};

struct AcceptedList {
    std::vector<Request> requests;
    bool refreshBefore = false;
    bool refreshAfter = false;
    // A refresh-before request and nothing else: it is run and nothing more happens.
    bool OnlyRefresh() const;
};

// What the run of a validation knows of its run.
struct ValidationInput {
    Mode mode = Mode::QuotationRequests;
    QString scopeText;
    QString requestText;
    // Base modes: the prices are read-only on the base (the rights "RWEP"); the base holds the
    // forced selling price; it keeps its currencies as text codes; its path in upper case for the
    // messages.
    bool priceLock = false;
    bool baseHasForcedPrice = true;
    bool textCurrencies = true;
    QString basePathUpper;
    // The question of a refresh-all request over a part of the quotation: true goes on.
    std::function<bool(const QString& text)> confirmRefreshScope;
};

// Where the window puts the focus after a message.
enum class Focus { None, ScopeButton, EndOfText, Request };

struct ValidationFault {
    QString id; // "M1" ... "M37"
    QString text;
    int icon = 0;
    std::optional<QString> title;
    Focus focus = Focus::Request;
    // The faulty request in the request text: from its first character to the one before its ";".
    int selectionStart = 0;
    int selectionLength = 0;
};

struct ValidationResult {
    std::optional<AcceptedList> list;
    std::optional<ValidationFault> fault;
    // Nothing to show: an empty text (the window beeps) or a refresh question answered No.
    bool beep = false;
};

ValidationResult Validate(const ValidationInput& input);

// The words of one request, cut at the spaces that stand outside double quotes.
QStringList Words(const QString& request);

// The message of a fault, with its request number where it names one (the table of messages).
QString MessageText(const QString& id, int requestNumber = 0, const QStringList& args = {});

// A source-base value: empty, or "NN - NAME.ZXB" / ".GRP" with NN from 01 to 10, at most 40
// characters. `word` is the word of the request, quotes included.
bool IsSourceBaseWord(const QString& word);

} // namespace RequestLanguage
