/*
 * Gives each distinct cell format and number-format code a small number, so equal ones are stored
 * once. The vectors map number to value and the hashes value to number, and both must grow
 * together. Number 0 is the default format and "General". Clear restarts the numbers and renews
 * the numbering stamp, by which old and new numberings can be told apart.
 */
#include "platform/sheet/CellFormat.h"

#include <atomic>

namespace sheet {

size_t qHash(const Color& c, size_t seed) noexcept {
    return ::qHashMulti(seed, c.value, c.paletteIndex);
}

// Formats that compare equal must hash equal, so a field that equality ignores must not be added
// here.
size_t qHash(const CellFormat& f, size_t seed) noexcept {
    const Font& ft = f.font;
    // Each flag has its own bit, so combinations stay distinct: bold with wrap gives 1 + 64 = 65.
    const int flags = ft.bold | ft.italic << 1 | ft.underline << 2 | ft.strikeout << 3 | ft.outline << 4 |
                      ft.shadow << 5 | f.alignment.wrap << 6 | f.locked << 7 | f.hidden << 8;
    size_t h = ::qHashMulti(seed, ft.name, ft.size20, flags, ft.color, f.fill.pattern, f.fill.foreground,
                            f.fill.background, f.alignment.horizontal, f.alignment.vertical,
                            f.alignment.orientation, f.numberFormat);
    // Each border's hash seeds the next, so the same line on another side changes the result.
    for (const auto& b : f.borders)
        h = ::qHashMulti(h, b.style, b.color);
    return h;
}

namespace {
std::atomic<uint64_t> g_lastNumbering{0};
} // namespace

StyleTable::NumberingStamp::NumberingStamp() {
    Renew();
}

void StyleTable::NumberingStamp::Renew() {
    // The counter is shared by all tables, so no two stamps are equal; the first is 1. Relaxed
    // order is enough, because only uniqueness matters.
    value = g_lastNumbering.fetch_add(1, std::memory_order_relaxed) + 1;
}

StyleTable::StyleTable() {
    Clear();
}

void StyleTable::Clear() {
    numbering_.Renew();
    formats_.assign(1, CellFormat{});
    index_.clear();
    index_.insert(CellFormat{}, 0);
    codes_ = QStringList{QStringLiteral("General")};
    codeIndex_.clear();
    codeIndex_.insert(codes_[0], 0);
    changes_.clear();
    derived_.clear();
}

uint32_t StyleTable::ChangeNumber(const QByteArray& key) {
    const auto it = changes_.constFind(key);
    if (it != changes_.constEnd())
        return *it;
    // The size before the insertion is the next free number, so numbers run from 0 without gaps.
    const auto n = uint32_t(changes_.size());
    changes_.insert(key, n);
    return n;
}

uint32_t StyleTable::Intern(const CellFormat& format) {
    auto it = index_.constFind(format);
    if (it != index_.constEnd())
        return *it;
    const auto n = uint32_t(formats_.size());
    // The position in formats_ must equal n, so both insertions belong together.
    formats_.push_back(format);
    index_.insert(format, n);
    return n;
}

uint16_t StyleTable::InternCode(const QString& code) {
    // Callers write "general" as well as "General" and compare what they read back with what they
    // wrote, so other spellings keep their own entry; every one of them shows numbers the same way.
    if (code == QLatin1String("General") || code.isEmpty())
        return 0;
    auto it = codeIndex_.constFind(code);
    if (it != codeIndex_.constEnd())
        return *it;
    const auto n = uint16_t(codes_.size());
    codes_.append(code);
    codeIndex_.insert(code, n);
    return n;
}

} // namespace sheet
