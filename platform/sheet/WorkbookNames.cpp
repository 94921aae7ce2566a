/*
 * Keeps the workbook's defined names in a map keyed by the lower-cased name; an entry holds the
 * spelling as given, a compiled formula and the id of the sheet its unqualified references mean.
 * Defining compiles the text before storing it, deleting first looks for uses in cell formulas and
 * other definitions, and renaming re-keys the entry before rewriting its users. These changes take
 * a new change number and then tell the recalculation, so that dependent formulas follow.
 */
#include "platform/sheet/Workbook.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/WorkbookAccess.h"

namespace sheet {

// ---- defined names ----------------------------------------------------------------------------

bool WorkbookNames::IsValidName(const QString& name) {
    if (name.isEmpty() || name.size() > 255)
        return false;
    // Digits and dots are accepted further on in a name, but not at its start.
    if (!(name[0].isLetter() || name[0] == u'_' || name[0] == u'\\'))
        return false;
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\'))
            return false;
    const QString up = name.toUpper();
    if (up == u"TRUE" || up == u"FALSE")
        return false;
    // A name that reads as a cell is refused: AB12 is, while A0 passes because rows start at 1, as
    // does a name whose number is past kMaxRows.
    static const QRegularExpression a1(QStringLiteral("^([A-Z]{1,3})([0-9]+)$"));
    if (auto m = a1.match(up); m.hasMatch()) {
        bool ok = false;
        const qlonglong row = m.captured(2).toLongLong(&ok);
        if (ColumnFromLetters(m.captured(1)) > 0 && ok && row >= 1 && row <= kMaxRows)
            return false;
    }
    // Both halves and their digits are optional, so R, C, RC, R5 and R1C1 are all refused.
    static const QRegularExpression r1c1(QStringLiteral("^(R[0-9]*)?(C[0-9]*)?$"));
    if (r1c1.match(up).hasMatch())
        return false;
    return true;
}

QString WorkbookNames::NameAt(int index) const {
    if (index < 1 || index > NameCount())
        Fail(err::InvalidArgument);
    // Map iterators step one entry at a time, so the cost grows with the index; a walk over all
    // names is cheaper through Names().
    auto it = wb().names_.begin();
    std::advance(it, index - 1);
    return it->second.name;
}

bool WorkbookNames::HasName(const QString& name) const {
    return wb().names_.count(name.toLower()) != 0;
}

QString WorkbookNames::DefinedName(const QString& name) const {
    auto it = wb().names_.find(name.toLower());
    if (it == wb().names_.end())
        Fail(err::NoSuchName);
    // Written out from the same sheet and cell, row 1 and column 1, that SetDefinedName compiled
    // it for, so relative references read back as they were entered.
    return it->second.compiled->ToText(formula::CellKey{it->second.hostSheetId, 1, 1}, *wb().access_);
}

void WorkbookNames::SetDefinedName(const QString& name, const QString& definition) {
    if (!IsValidName(name))
        Fail(err::InvalidName);
    QString body = definition;
    if (body.startsWith(u'='))
        body.remove(0, 1);
    // Unqualified references are tied to the sheet active now, by its id, and stay with it when
    // another sheet is activated; active_ counts from 1.
    const int host = wb().sheets_[wb().active_ - 1].id;
    // Compiled before the map is touched: a definition that fails to compile leaves an earlier one
    // of the same name as it was.
    auto f = std::make_shared<formula::Formula>(
        formula::Formula::Compile(body, formula::CellKey{host, 1, 1}, *wb().access_));
    DefinedNameEntry& e = wb().names_[name.toLower()];
    e.name = name;
    e.compiled = std::move(f);
    e.hostSheetId = host;
    Changed();
    wb().access_->Recalc().NameChanged(name);
    wb().Dirty();
}

void WorkbookNames::DefineNumber(const QString& name, double value) {
    SetDefinedName(name, formula::NumberToCanonicalText(value));
}

void WorkbookNames::DefineText(const QString& name, const QString& text) {
    // Quotes inside the text are doubled to keep the literal in one piece: say "hi" becomes "say
    // ""hi""".
    SetDefinedName(name, u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"');
}

void WorkbookNames::DefineReference(const QString& name, int sheet, int row, int col) {
    wb().Check(row, col);
    // The reference carries its sheet's name, so it does not depend on which sheet is active.
    SetDefinedName(name, CellReference(row, col, true, wb().SheetName(sheet)));
}

void WorkbookNames::DeleteDefinedName(const QString& name) {
    auto it = wb().names_.find(name.toLower());
    if (it == wb().names_.end())
        Fail(err::NoSuchName);
    bool used = false;
    for (auto& ws : wb().sheets_)
        ws.ForEachFormula([&](int, int, FormulaSlot& slot) {
            used = used || (slot.compiled && slot.compiled->UsesName(name));
        });
    // A definition that mentions its own name does not keep itself alive.
    for (const auto& [key, entry] : wb().names_)
        used = used || (key != it->first && entry.compiled->UsesName(name));
    if (used)
        Fail(err::NameInUse);
    wb().names_.erase(it);
    Changed();
    wb().access_->Recalc().NameChanged(name);
    wb().Dirty();
}

std::vector<QString> WorkbookNames::DeleteUnusedNames(const std::vector<QString>& names) {
    // Names are compared without regard to case, as UsesName does; a name with a letter outside
    // ASCII, whose case rules the folding may not follow, is asked of the formulas one by one.
    const auto ascii = [](const QString& n) {
        return std::all_of(n.begin(), n.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    };
    const auto usedNames = [](const formula::Formula& f, auto&& each) {
        for (const formula::Formula::Token& t : f.Tokens())
            if (t.kind == formula::Formula::TokKind::Name)
                each(f.Texts()[t.index].toCaseFolded());
    };
    // Deleting names alters no cell formula, so this set is gathered once and stays true for the
    // whole loop.
    QSet<QString> inCells;
    for (auto& ws : wb().sheets_)
        ws.ForEachFormula([&](int, int, FormulaSlot& slot) {
            if (slot.compiled)
                usedNames(*slot.compiled, [&](const QString& n) { inCells.insert(n); });
        });
    // How many other names' definitions use each name, kept as names go.
    QHash<QString, int> inNames;
    // Adds or withdraws one definition's uses. A name used twice in a definition counts once, and
    // a definition's use of itself not at all, which matches the test in DeleteDefinedName.
    const auto countUses = [&](const DefinedNameEntry& entry, int step) {
        const QString self = entry.name.toCaseFolded();
        QSet<QString> uses;
        usedNames(*entry.compiled, [&](const QString& n) {
            if (n != self)
                uses.insert(n);
        });
        for (const QString& n : uses)
            inNames[n] += step;
    };
    for (const auto& [key, entry] : wb().names_)
        countUses(entry, 1);
    std::vector<QString> kept;
    // The order of the list matters. With total defined as rate*2 and neither used in a cell,
    // {total, rate} deletes both, since removing total brings the count of rate to 0; {rate,
    // total} keeps rate and deletes total.
    for (const QString& name : names) {
        auto it = wb().names_.find(name.toLower());
        if (it == wb().names_.end())
            continue;
        bool used = false;
        if (ascii(name)) {
            const QString folded = name.toCaseFolded();
            used = inCells.contains(folded) || inNames.value(folded) > 0;
        } else {
            for (auto& ws : wb().sheets_)
                ws.ForEachFormula([&](int, int, FormulaSlot& slot) {
                    used = used || (slot.compiled && slot.compiled->UsesName(name));
                });
            for (const auto& [key, entry] : wb().names_)
                used = used || (key != it->first && entry.compiled->UsesName(name));
        }
        if (used) {
            kept.push_back(name);
            continue;
        }
        // Must come before the erase, which destroys the entry whose uses are being withdrawn.
        countUses(it->second, -1);
        wb().names_.erase(it);
        Changed();
        wb().access_->Recalc().NameChanged(name);
        wb().Dirty();
    }
    return kept;
}

void WorkbookNames::RenameDefinedName(const QString& from, const QString& to) {
    auto it = wb().names_.find(from.toLower());
    if (it == wb().names_.end())
        Fail(err::NoSuchName);
    if (!IsValidName(to))
        Fail(err::InvalidName);
    // A change of case only, such as Rate to RATE, finds its own entry under the new key and must
    // not be refused as a duplicate.
    const bool sameName = from.compare(to, Qt::CaseInsensitive) == 0;
    if (!sameName && wb().names_.count(to.toLower()))
        Fail(err::InvalidName, QStringLiteral("Ce nom est déjà défini : %1").arg(to));
    // The entry is moved out and stored again because a map key cannot be changed in place; the
    // checks above are done by now, so a refused rename changes nothing.
    DefinedNameEntry entry = std::move(it->second);
    wb().names_.erase(it);
    entry.name = to;
    wb().names_[to.toLower()] = std::move(entry);
    Changed();
    std::vector<formula::CellKey> users;
    std::vector<QString> changedNames{to};
    // The callback returns whether it changed the formula. A non-null name marks a definition,
    // recorded by its name; otherwise the formula is a cell's, recorded by its position.
    wb().Calc().AdjustFormulasAt([&](formula::Formula& f, int host, int row, int col, const QString* name) {
        if (!f.RenameName(from, to))
            return false;
        if (name)
            changedNames.push_back(*name);
        else
            users.push_back(formula::CellKey{host, row, col});
        return true;
    });
    // Uses are the same formulas under another spelling: only the dependencies change.
    wb().access_->Recalc().Rebuild(std::move(users), changedNames);
    wb().Touched(0, Range::All());
}

WorkbookNames::WorkbookNames(Workbook& book) : wb_(book) {}

// The counter is shared by all workbooks of the process, so two books never draw the same number.
// Relaxed order is enough, as only the uniqueness of the number counts, not the order of other
// memory accesses.
uint64_t WorkbookNames::NextChange() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

int WorkbookNames::NameCount() const {
    return int(wb().names_.size());
}
const std::map<QString, DefinedNameEntry>& WorkbookNames::Names() const {
    return wb().names_;
}
} // namespace sheet
