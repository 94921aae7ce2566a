#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The seventeen choices of an update of build-up lines from their article bases, as the quotation
// update dialog writes them into Update.TMP and the line update dialog keeps them in its masks:
// five fields that recognise an article, five identifying fields copied back from it, seven
// fields updated. Each is the text "Y" or "N"; a choice is set only when it is exactly "Y" and
// unset only when it is exactly "N", so a damaged text neither recognises nor empties a field.
class UpdateChoices {
public:
    static constexpr int Count = 17;
    using Texts = std::array<QString, Count>;

    UpdateChoices() { texts_.fill(QStringLiteral("N")); }
    explicit UpdateChoices(const Texts& texts) : texts_(texts) {}
    // Choices 1 to 10 from the recognition mask, 11 to 17 from the field mask (bit k - 1 and
    // bit k - 11).
    static UpdateChoices FromMasks(int16_t recognition, int16_t fields) {
        UpdateChoices c;
        for (int k = 0; k < 10; ++k)
            c.texts_[size_t(k)] = YN((recognition >> k) & 1);
        for (int k = 0; k < 7; ++k)
            c.texts_[size_t(10 + k)] = YN((fields >> k) & 1);
        return c;
    }
    // The replacement of a prefixed reference: the reference alone recognises, everything is
    // written.
    static UpdateChoices ByReferenceWritingAll() {
        UpdateChoices c;
        c.texts_[1] = QStringLiteral("Y");
        for (int k = 5; k < Count; ++k)
            c.texts_[size_t(k)] = QStringLiteral("Y");
        return c;
    }

    const Texts& AsTexts() const { return texts_; }
    Texts& AsTexts() { return texts_; }

    // Recognition field i, 0 to 4 (description, reference, family, supplier, user field).
    bool Match(int i) const { return IsSet(i); }
    bool MatchIsUnset(int i) const { return texts_[size_t(i)] == QLatin1String("N"); }
    bool MatchDescription() const { return IsSet(0); }
    bool MatchReference() const { return IsSet(1); }
    bool MatchFamily() const { return IsSet(2); }
    bool MatchSupplier() const { return IsSet(3); }
    bool MatchUserField() const { return IsSet(4); }
    bool CopyDescription() const { return IsSet(5); }
    bool CopyReference() const { return IsSet(6); }
    bool CopyFamily() const { return IsSet(7); }
    bool CopySupplier() const { return IsSet(8); }
    bool CopyUserField() const { return IsSet(9); }
    bool UpdPriceAndCurrency() const { return IsSet(10); }
    bool UpdDiscount() const { return IsSet(11); }
    bool UpdSupplyKind() const { return IsSet(12); }
    bool UpdLabourKind() const { return IsSet(13); }
    bool UpdUnitTime() const { return IsSet(14); }
    bool UpdUnit() const { return IsSet(15); }
    bool UpdForcedSellingPrice() const { return IsSet(16); }

    static QString YN(bool set) { return set ? QStringLiteral("Y") : QStringLiteral("N"); }

private:
    bool IsSet(int i) const { return texts_[size_t(i)] == QLatin1String("Y"); }
    Texts texts_;
};
