#pragma once
#include <QString>
#include <array>
#include <vector>

// The family tree of an article base as its flat tables hold it: a list of codes with their
// labels, in ascending code order, from which the hierarchy follows. A code that begins with
// another code is its child; the tree hangs each code under the nearest preceding code that
// begins it. Here is the one reading of that rule, for the article window's tree and for the
// reports that group lines by families.
namespace FamilyTree {

struct Entry {
    QString code;
    QString label;
};

// The row of TreeTable that is no family: its MarkerField tells which article field holds the
// family code.
inline const QString kSpecialCode = QStringLiteral("ADDEDFORHANDLING");
// The code field of a base without the special row: the supplier.
inline constexpr int kDefaultCodeField = 2;

// For each entry, the place in `entries` of its parent, -1 for a root. Codes are trimmed and
// compared without regard to case. Every node is the last child of its parent (or the last root)
// when it is added in list order, so the parents alone give the whole shape.
std::vector<int> Parents(const std::vector<Entry>& entries);

// The tree view's key of node `number` (1 for the first): five digits and "A" ("00001A").
QString NodeKey(int number);
// The tree view's text of a node: "[" the trimmed code "] " and the label in proper case.
QString NodeText(const QString& code, const QString& label);
// The code a node's text names: after its first "[", at most 50 characters, cut before the
// next "]" and trimmed; empty without a "[" (`found` false then).
QString CodeOfNodeText(const QString& text, bool* found = nullptr);

// Which article field holds the family code. The tree editor numbers its options in the order it
// shows them, the stored MarkerField (the article window's TheTreeField) numbers the fields
// otherwise, and the article window sorts by a key of its own: one row per field ties the three.
struct CodeField {
    int option;  // Option1(option) of the tree editor
    int marker;  // MarkerField of the special row, TheTreeField of the article window
    int sortKey; // the article window's sort key that a node click takes
    const char* caption;
    const char* words; // what the editor's headings say of the field
};
inline constexpr std::array<CodeField, 4> kCodeFields = {{
    {0, 0, 1, "Référence", "la référence"},
    {1, 1, 2, "Famille", "la famille"},
    {2, 3, 3, "Champ utilisateur", "champ utilisateur"},
    {3, 2, 4, "Fabricant", "fabricant"},
}};
// The row of an option (0..3) or of a stored marker; a marker outside 0..3 reads as the user
// field, as the editor reads it.
const CodeField& ByOption(int option);
const CodeField& ByMarker(int marker);

} // namespace FamilyTree
