#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace sheet::formula {

class Evaluator;
struct Operand;

// The library of worksheet functions: canonical English name, French alias accepted on input, the
// number of arguments and the implementation.
struct FunctionInfo {
    const char* name;   // canonical, upper case
    const char* french; // alias, upper case, or nullptr
    int minArgs;
    int maxArgs; // -1: no limit
    bool isVolatile;
    Operand (*impl)(Evaluator& ev, Operand* args, int argc);
};

namespace FunctionRepository {
// The language the program's users write function names in: French by default. Both spellings
// are read whatever it is; the program's routines that bring a workbook written elsewhere to its
// language look for this one's conditional function ("SI(" or "IF(").
bool FrenchNames();
void SetFrenchNames(bool french);
// Identifier of a function by either spelling (without regard to case).
std::optional<int> Find(QStringView name);
// SUM, COUNT, VLOOKUP and the like read a reference argument as a set of cells: their result does
// not depend on where the formula is.
bool ReadsReferencesAsSets(int id);
// ROW and COLUMN: the result is a position.
bool IsPositional(int id);
const FunctionInfo& Info(int id);
// Runs the function `id`; an argument of the wrong kind gives the error value the function
// defines.
Operand Call(int id, Evaluator& ev, Operand* args, int argc);
} // namespace FunctionRepository

} // namespace sheet::formula
