#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

// The copies between long database fields (memo, long binary) and files, in the chunks the
// database engine reads and writes.
namespace Wendrix {

// Field type codes of the database engine that the copies tell apart.
inline constexpr int16_t kLongBinaryFieldType = 11;
inline constexpr int16_t kMemoFieldType = 12;

// What the copies need of a database field: its type, its stored size (characters of a text memo,
// bytes otherwise), reading a chunk and appending a chunk (the first append after the record is
// opened for editing replaces the previous content, as the database layer does it).
class LongField {
public:
    virtual ~LongField() = default;
    virtual int16_t Type() const = 0;
    virtual int64_t FieldSize() const = 0;
    // A QByteArray, or a QString for a memo that holds text.
    virtual QVariant GetChunk(int64_t offset, int64_t count) const = 0;
    virtual void AppendChunk(const QVariant& data) = 0;
};

// Any field object with those four members (the database layer's field) seen as a LongField.
template <class F> class LongFieldOf final : public LongField {
public:
    explicit LongFieldOf(F& field) : field_(field) {}
    int16_t Type() const override { return static_cast<int16_t>(field_.Type()); }
    int64_t FieldSize() const override { return static_cast<int64_t>(field_.FieldSize()); }
    QVariant GetChunk(int64_t offset, int64_t count) const override { return field_.GetChunk(offset, count); }
    void AppendChunk(const QVariant& data) override {
        if constexpr (std::is_const_v<F>)
            RaiseReadOnly();
        else
            field_.AppendChunk(data);
    }

private:
    [[noreturn]] static void RaiseReadOnly();
    F& field_;
};

// Writes the field into a file (memo in chunks of 32,768, long binary in chunks of 1,048,576);
// an empty field writes nothing and leaves an existing file alone. "" or the failure's description.
QString SaveFieldToFile(const LongField& field, const QString& path);
// Appends a file to the field of a record being edited (long binary in one chunk, memo in chunks of
// 32,768 bytes). "" or the failure's description.
QString LoadFileIntoField(LongField& field, const QString& path);
// The same for bytes already in memory, chunked as a file's would be.
void LoadBytesIntoField(LongField& field, const QByteArray& content);
// The field's bytes as SaveFieldToFile would write them; empty for an empty field. Errors of the
// database reach the caller.
QByteArray FieldBytes(const LongField& field);

// A field object with the four members the copies use, such as the database layer's field.
template <class F>
concept ChunkedField =
    !std::derived_from<std::remove_cvref_t<F>, LongField> && requires(const F& field, int64_t n) {
    { field.Type() } -> std::convertible_to<int>;
    { field.FieldSize() } -> std::convertible_to<int64_t>;
    { field.GetChunk(n, n) } -> std::convertible_to<QVariant>;
};

template <ChunkedField F> QString SaveFieldToFile(const F& field, const QString& path) {
    const LongFieldOf<const F> adapter(field);
    return SaveFieldToFile(static_cast<const LongField&>(adapter), path);
}
template <ChunkedField F>
requires(!std::is_const_v<F> && requires(F & field, const QVariant& data) {
    field.AppendChunk(data);
}) QString LoadFileIntoField(F& field, const QString& path) {
    LongFieldOf<F> adapter(field);
    return LoadFileIntoField(static_cast<LongField&>(adapter), path);
}

template <ChunkedField F> QByteArray FieldBytes(const F& field) {
    const LongFieldOf<const F> adapter(field);
    return FieldBytes(static_cast<const LongField&>(adapter));
}
template <ChunkedField F>
requires(!std::is_const_v<F> && requires(F & field, const QVariant& data) {
    field.AppendChunk(data);
}) void LoadBytesIntoField(F& field, const QByteArray& content) {
    LongFieldOf<F> adapter(field);
    LoadBytesIntoField(static_cast<LongField&>(adapter), content);
}

template <class F> void LongFieldOf<F>::RaiseReadOnly() {
    throw std::logic_error("a field passed as const cannot receive chunks");
}

} // namespace Wendrix
