#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

// The grammar of the bill's specific-data columns: a five-character code (kind, separator,
// measure: "FO-PR"), in French or in the English form other-language programs write ("MT-CO"),
// and a type list "ID:" followed by two-digit type numbers. The bill, the load of a quotation and
// the report generator all read and write them here.
namespace SpecificColumnCodes {

enum class Names { Supply, Labour, Currency };

struct Code {
    const char* french;  // with "-"
    const char* english; // with "-"
    const char* caption; // the dialog's option
    const char* prefix;  // of the labels of its types
    const char* measure;
    Names names;
};

inline constexpr int Count = 11;
// In the order of the dialog's options.
const std::array<Code, Count>& Table();

// The option of one of the eleven "-" codes, French or English, without regard to case; none for
// any other text (a "+" code included).
std::optional<int> OptionOfDashCode(const QString& code);
// The French form in capitals of a "-" code in either form; any other text unchanged.
QString FrenchForm(const QString& code);
// The English form of a French code, "-" or "+"; any other text unchanged.
QString EnglishForm(const QString& code);
// The code of an option with its separator: "-" divides by the group quantity, "+" does not.
QString CodeOf(int option, bool divideByGroupQuantity);

// The numbers of a type list: the two-character groups from its fourth character on, each wholly
// inside the text (a last single character is ignored); none when a group is no number.
std::optional<std::vector<int>> ParseTypeList(const QString& list);
QString TypeList(const std::vector<int>& numbers);

} // namespace SpecificColumnCodes
