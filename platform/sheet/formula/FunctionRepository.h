#pragma once
#include <QString>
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
// Identifier of a function by either spelling (without regard to case).
std::optional<int> Find(const QString& name);
const FunctionInfo& Info(int id);
// Runs the function `id`; an argument of the wrong kind gives the error value the function
// defines.
Operand Call(int id, Evaluator& ev, Operand* args, int argc);
} // namespace FunctionRepository

} // namespace sheet::formula
