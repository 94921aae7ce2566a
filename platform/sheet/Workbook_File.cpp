#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>
#include <zlib.h>

#include "platform/basic/Error.h"
#include "platform/sheet/Parallel.h"
#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/WorkbookFile.h"
#include "platform/sheet/WorkbookFileImpl.h"
#include "platform/sheet/formula/Formula.h"

namespace sheet {

using namespace WorkbookFileParts;

namespace {

const QByteArray kMagic("ZX6WBK\r\n", 8);

// CRC-32 of ISO 3309. A stored bill runs to tens of megabytes, checked at every load and save:
// large payloads are summed in pieces on several cores, the pieces' sums then combined.
quint32 Crc32(const QByteArray& data) {
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    const auto* p = reinterpret_cast<const Bytef*>(data.constData());
    const qsizetype n = data.size();
    const qsizetype pieces = (n + kPiece - 1) / kPiece;
    if (pieces <= 2)
        return quint32(crc32_z(0L, p, z_size_t(n)));
    std::vector<uLong> sums(size_t(pieces), 0);
    ForEachInParallel(size_t(pieces), 1, 1, [&](size_t i) {
        const qsizetype at = qsizetype(i) * kPiece;
        sums[i] = crc32_z(0L, p + at, z_size_t(std::min(kPiece, n - at)));
    });
    uLong crc = sums[0];
    for (qsizetype i = 1; i < pieces; ++i)
        crc = crc32_combine(crc, sums[size_t(i)], z_off_t(std::min(kPiece, n - i * kPiece)));
    return quint32(crc);
}

// ---- reading ---------------------------------------------------------------------------------

void CheckStream(const QDataStream& s) {
    if (s.status() != QDataStream::Ok)
        Damaged();
}

// The payload after the header, once its version, length and checksum are right, and the
// header's flags.
QByteArray CheckedPayload(const QByteArray& bytes, quint32& flags) {
    if (!WorkbookFile::Recognise(bytes) || bytes.size() < 28)
        Damaged();
    quint32 version, crc;
    quint64 length;
    {
        QDataStream h(bytes.mid(8, 20));
        h >> version >> flags >> length >> crc;
    }
    if (version != WorkbookFile::kVersion)
        Fail(err::DamagedFile, QStringLiteral("Version de classeur non prise en charge (%1)").arg(version));
    // A view into `bytes`, which outlives every read of the load: a stored bill runs to tens of
    // megabytes, not worth copying once more.
    const QByteArray payload = QByteArray::fromRawData(bytes.constData() + 28, bytes.size() - 28);
    if (quint64(payload.size()) != length || Crc32(payload) != crc)
        Damaged();
    return payload;
}

// Number-format codes and formats, interned in the order they were written so that the styles
// the cells name keep their numbers. The number of formats.
quint32 ReadStyles(QDataStream& s, StyleTable& styles) {
    quint32 nCodes, nFormats;
    s >> nCodes;
    CheckStream(s);
    if (nCodes == 0 || nCodes > 65535)
        Damaged();
    styles.Clear();
    QStringList codes;
    for (quint32 i = 0; i < nCodes; ++i) {
        QString code;
        s >> code;
        codes << code;
    }
    CheckStream(s);
    for (quint32 i = 1; i < nCodes; ++i)
        if (styles.InternCode(codes[i]) != i)
            Damaged();
    s >> nFormats;
    CheckStream(s);
    if (nFormats == 0 || nFormats > 16'000'000)
        Damaged();
    for (quint32 i = 0; i < nFormats; ++i) {
        CellFormat f;
        ReadFormat(s, f, nCodes);
        CheckStream(s);
        if (i > 0 && styles.Intern(f) != i)
            Damaged();
    }
    return nFormats;
}

// Names and formulas are compiled once every sheet is read.
struct PendingName {
    QString name, definition;
    int host;
};

std::vector<PendingName> ReadNames(QDataStream& s) {
    std::vector<PendingName> names;
    quint32 nNames;
    s >> nNames;
    CheckStream(s);
    for (quint32 i = 0; i < nNames; ++i) {
        PendingName p;
        qint32 host;
        s >> p.name >> p.definition >> host;
        p.host = host;
        CheckStream(s);
        names.push_back(p);
    }
    return names;
}

// What the workbook's header allows the sheets to refer to.
struct SheetLimits {
    qint32 nextSheetId = 0;
    qint32 nextObjectId = 0;
    quint32 formats = 0;
};

void ReadDrawingObjects(QDataStream& s, Worksheet& ws, const SheetLimits& limits) {
    quint32 nObjects;
    s >> nObjects;
    CheckStream(s);
    if (nObjects > 100000)
        Damaged();
    ws.objects.assign(nObjects, DrawingObject{});
    for (DrawingObject& o : ws.objects) {
        ReadObject(s, o);
        CheckStream(s);
        if (o.id < 1 || o.id >= limits.nextObjectId || o.row1 < 1 || o.row2 > kMaxRows || o.row1 > o.row2 ||
            o.col1 < 1 || o.col2 > kMaxCols || o.col1 > o.col2)
            Damaged();
    }
}

// A byte array as QDataStream writes it, as a view into the stream's buffer, which the caller
// keeps alive.
QByteArray ReadBytesInPlace(QDataStream& s) {
    const auto* buffer = qobject_cast<const QBuffer*>(s.device());
    if (!buffer)
        Damaged();
    quint32 n;
    s >> n;
    CheckStream(s);
    if (n == 0xFFFFFFFFu)
        return {};
    const QByteArray& all = buffer->data();
    const qint64 at = buffer->pos();
    if (qint64(n) > all.size() - at || s.skipRawData(int(n)) != int(n))
        Damaged();
    return QByteArray::fromRawData(all.constData() + at, n);
}

void ReadSheet(QDataStream& s, Worksheet& ws, int sheet, const SheetLimits& limits,
               PendingFormulas& formulas) {
    qint32 id, maxRow, maxCol;
    s >> id >> ws.name >> maxRow >> maxCol >> ws.protectedOn;
    CheckStream(s);
    if (id < 1 || id >= limits.nextSheetId || maxRow < 1 || maxRow > kMaxRows || maxCol < 1 ||
        maxCol > kMaxCols)
        Damaged();
    ws.id = id;
    ws.maxRow = maxRow;
    ws.maxCol = maxCol;
    ReadView(s, ws.view);
    ReadPage(s, ws.page);
    ReadIntSet(s, ws.rowBreaks, kMaxRows);
    ReadIntSet(s, ws.colBreaks, kMaxCols);
    quint32 nMerges;
    s >> nMerges;
    CheckStream(s);
    if (nMerges > 1'000'000)
        Damaged();
    ws.merges.assign(nMerges, Range{});
    for (Range& m : ws.merges)
        s >> m;
    s >> ws.rowHeadings >> ws.colHeadings;
    ReadDrawingObjects(s, ws, limits);
    for (ColRec& c : ws.Cols()) {
        qint32 w;
        quint32 st;
        s >> w >> st >> c.hidden;
        c.width = w;
        c.style = st;
        if (st >= limits.formats)
            Damaged();
    }
    CheckStream(s);
    ReadCellsBlock(ReadBytesInPlace(s), ws, sheet, limits.formats, formulas);
}

// Two sheets may share neither an identifier nor a name (without regard to case).
void CheckSheetsDistinct(const std::vector<Worksheet>& sheets) {
    for (size_t i = 0; i < sheets.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (sheets[i].id == sheets[j].id ||
                sheets[i].name.compare(sheets[j].name, Qt::CaseInsensitive) == 0)
                Damaged();
}

// A text in A1 form compiles to the same formula whatever cell holds it (references are kept as
// positions, unqualified ones as the host's sheet), so each text is compiled once and shared: a
// change that alters a shared formula copies it first.
// The texts are compiled on several cores, each at the first cell that holds it: a compilation
// reads its text and the sheets' names only. A text that does not compile fails the load with the
// failure of the first such cell, as one pass over the cells would.
void CompileFormulas(std::vector<Worksheet>& sheets, const PendingFormulas& formulas,
                     const formula::SheetNames& access) {
    constexpr size_t kUnused = size_t(-1);
    std::vector<size_t> firstCell(formulas.texts.size(), kUnused);
    std::vector<size_t> used; // the texts in the order of their first cells
    used.reserve(formulas.texts.size());
    for (size_t i = 0; i < formulas.cells.size(); ++i) {
        size_t& first = firstCell[formulas.cells[i].text];
        if (first == kUnused) {
            first = i;
            used.push_back(formulas.cells[i].text);
        }
    }
    std::vector<std::shared_ptr<formula::Formula>> compiled(formulas.texts.size());
    const auto compile = [&](size_t text) {
        const PendingFormula& pf = formulas.cells[firstCell[text]];
        compiled[text] = std::make_shared<formula::Formula>(formula::Formula::Compile(
            formulas.texts[text], formula::CellKey{sheets[size_t(pf.sheet - 1)].id, pf.row, pf.col}, access));
    };
    std::atomic<size_t> firstFailure{used.size()};
    ForEachInParallel(used.size(), 4096, 256, [&](size_t k) {
        try {
            compile(used[k]);
        } catch (...) {
            for (size_t seen = firstFailure.load(); k < seen && !firstFailure.compare_exchange_weak(seen, k);) {
            }
        }
    });
    if (firstFailure.load() < used.size())
        compile(used[firstFailure.load()]); // throws again, as it did on its core
    for (const PendingFormula& pf : formulas.cells) {
        Worksheet& ws = sheets[size_t(pf.sheet - 1)];
        ws.Formula(*pf.rec)->compiled = compiled[pf.text];
    }
}

void CompileNames(std::map<QString, DefinedNameEntry>& entries, const std::vector<PendingName>& names,
                  const formula::SheetNames& access) {
    for (const PendingName& p : names) {
        if (!WorkbookNames::IsValidName(p.name))
            Damaged();
        DefinedNameEntry& e = entries[p.name.toLower()];
        e.name = p.name;
        e.hostSheetId = p.host;
        e.compiled = std::make_shared<formula::Formula>(
            formula::Formula::Compile(p.definition, formula::CellKey{p.host, 1, 1}, access));
    }
}

} // namespace

bool WorkbookFile::Recognise(const QByteArray& bytes) {
    return bytes.startsWith(kMagic);
}

QByteArray WorkbookFile::Save(const Workbook& book) {
    // The header is written last, over its place: the payload, tens of megabytes for a large
    // bill, is not copied behind it.
    constexpr qsizetype kHeader = 28;
    QByteArray out(kHeader, '\0');
    // Room for the cells at once: growing a buffer of tens of megabytes copies it each time.
    qsizetype cells = 0;
    for (const Worksheet& ws : book.sheets_)
        for (const RowRec& row : ws.Rows())
            cells += qsizetype(row.cells.size());
    out.reserve(kHeader + 65536 + cells * 24);
    {
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        buf.seek(kHeader);
        QDataStream s(&buf);
        s.setVersion(QDataStream::Qt_6_4);
        s.setFloatingPointPrecision(QDataStream::DoublePrecision);

        s << qint32(book.active_) << book.showTabs_ << book.defaultFontName_
          << qint32(book.defaultFontSize20_);
        for (int32_t c : book.palette_)
            s << qint32(c);
        s << book.autoRecalc_ << book.iteration_ << qint32(book.maxIterations_) << book.maxChange_;
        s << book.allowInCellEditing_ << book.allowResize_ << book.allowDragFill_ << book.allowEditHeadings_;
        s << qint32(book.nextSheetId_) << qint32(book.nextObjectId_);

        const StyleTable& st = book.styles_;
        s << quint32(st.CodeCount());
        for (size_t i = 0; i < st.CodeCount(); ++i)
            s << st.Code(uint16_t(i));
        s << quint32(st.Count());
        for (size_t i = 0; i < st.Count(); ++i)
            WriteFormat(s, st.At(uint32_t(i)));

        s << quint32(book.names_.size());
        for (const auto& [key, e] : book.names_)
            s << e.name << e.compiled->ToText(formula::CellKey{e.hostSheetId, 1, 1}, *book.access_)
              << qint32(e.hostSheetId);

        s << quint32(book.sheets_.size());
        for (const Worksheet& ws : book.sheets_) {
            s << qint32(ws.id) << ws.name << qint32(ws.maxRow) << qint32(ws.maxCol) << ws.protectedOn;
            WriteView(s, ws.view);
            WritePage(s, ws.page);
            WriteInts(s, ws.rowBreaks);
            WriteInts(s, ws.colBreaks);
            s << quint32(ws.merges.size());
            for (const Range& m : ws.merges)
                s << m;
            s << ws.rowHeadings << ws.colHeadings;
            s << quint32(ws.objects.size());
            for (const DrawingObject& o : ws.objects)
                WriteObject(s, o);
            for (const ColRec& c : ws.Cols())
                s << qint32(c.width) << quint32(c.style) << c.hidden;
            WriteCellsBlock(s, buf, ws, [&](int r, int c, const FormulaSlot& f) {
                return f.compiled->ToText(formula::CellKey{ws.id, r, c}, *book.access_, formula::Notation::A1,
                                          f.offset);
            });
        }
    }
    const QByteArray payload = QByteArray::fromRawData(out.constData() + kHeader, out.size() - kHeader);
    QByteArray header;
    {
        QDataStream h(&header, QIODevice::WriteOnly);
        h.writeRawData(kMagic.constData(), kMagic.size());
        const quint32 flags = book.Calc().ResultsWaiting() ? 0 : kResultsCurrent;
        h << quint32(kVersion) << flags << quint64(payload.size()) << Crc32(payload);
    }
    std::memcpy(out.data(), header.constData(), size_t(kHeader));
    return out;
}

void WorkbookFile::Load(Workbook& book, const QByteArray& bytes) {
    Load(book, bytes, {});
}

void WorkbookFile::Load(Workbook& book, const QByteArray& bytes,
                        const std::function<void(Workbook&)>& beforeCalculation) {
    quint32 flags = 0;
    const QByteArray payload = CheckedPayload(bytes, flags);

    Workbook tmp;
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_4);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);

    qint32 active, fontSize, maxIt, nextId, nextObject;
    s >> active >> tmp.showTabs_ >> tmp.defaultFontName_ >> fontSize;
    for (int32_t& c : tmp.palette_) {
        qint32 v;
        s >> v;
        c = v;
    }
    s >> tmp.autoRecalc_ >> tmp.iteration_ >> maxIt >> tmp.maxChange_;
    s >> tmp.allowInCellEditing_ >> tmp.allowResize_ >> tmp.allowDragFill_ >> tmp.allowEditHeadings_;
    s >> nextId >> nextObject;
    CheckStream(s);
    if (nextObject < 1)
        Damaged();
    tmp.nextObjectId_ = nextObject;
    tmp.defaultFontSize20_ = fontSize;
    tmp.maxIterations_ = maxIt;
    tmp.nextSheetId_ = nextId;

    SheetLimits limits;
    limits.nextSheetId = nextId;
    limits.nextObjectId = nextObject;
    limits.formats = ReadStyles(s, tmp.styles_);
    const std::vector<PendingName> names = ReadNames(s);

    PendingFormulas formulas;
    quint32 nSheets;
    s >> nSheets;
    CheckStream(s);
    if (nSheets < 1 || nSheets > 256)
        Damaged();
    tmp.sheets_.assign(nSheets, Worksheet{});
    for (quint32 si = 0; si < nSheets; ++si)
        ReadSheet(s, tmp.sheets_[si], int(si) + 1, limits, formulas);
    if (!s.atEnd())
        Damaged();
    if (active < 1 || active > int(nSheets))
        Damaged();
    tmp.active_ = active;
    CheckSheetsDistinct(tmp.sheets_);

    // Every sheet is known now: formulas and names can resolve their sheet references.
    try {
        CompileFormulas(tmp.sheets_, formulas, *tmp.access_);
        CompileNames(tmp.names_, names, *tmp.access_);
    } catch (const basic::Error& e) {
        if (e.Number() == err::DamagedFile)
            throw;
        Damaged();
    }
    // No formula is registered yet: what is defined here is registered once, below.
    if (beforeCalculation) {
        beforeCalculation(tmp);
        flags &= ~kResultsCurrent;
    }
    book.TakeStateFrom(std::move(tmp), (flags & kResultsCurrent) != 0);
    book.modified_ = false;
    if (book.repaint_)
        emit book.Changed(0, Range::All());
    emit book.ModifiedChanged(false);
}

// ---- Workbook's file entry points ----------------------------------------------------------

QByteArray Workbook::ToBytes() const {
    return WorkbookFile::Save(*this);
}

void Workbook::FromBytes(const QByteArray& bytes) {
    WorkbookFile::Load(*this, bytes);
}

void Workbook::WriteNative(const QString& nativePath, FileType type) {
    QByteArray bytes;
    switch (type) {
    case FileType::Workbook:
        bytes = ToBytes();
        break;
    case FileType::Spreadsheet:
    case FileType::SpreadsheetV5:
        SpreadsheetFile::WriteXlsx(*this, nativePath);
        return;
    case FileType::Text:
        bytes = SpreadsheetFile::ToDelimitedText(*this, 0, u'\t');
        break;
    case FileType::Csv:
        bytes = SpreadsheetFile::ToDelimitedText(*this, 0, u',');
        break;
    default:
        Fail(err::UnknownFileType);
    }
    QSaveFile file(nativePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Told apart for the caller: a full disk is said to be one.
        const QStorageInfo disk(QFileInfo(nativePath).absolutePath());
        if (disk.isValid() && disk.bytesAvailable() < std::max<qint64>(bytes.size(), 4096))
            basic::Raise(basic::err::DiskFull);
        Fail(err::CannotWriteFile, QStringLiteral("Impossible d'écrire le fichier %1").arg(nativePath));
    }
}

FileType Workbook::ReadNative(const QString& nativePath) {
    QFile file(nativePath);
    if (!file.exists())
        Fail(basic::err::FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        Fail(basic::err::PermissionDenied);
    // Workbooks of the program stay far below this; anything larger is not ours to load.
    if (file.size() > qint64(1) << 31)
        Fail(err::DamagedFile);
    const QByteArray bytes = file.readAll();
    if (WorkbookFile::Recognise(bytes)) {
        FromBytes(bytes);
        return FileType::Workbook;
    }
    return SpreadsheetFile::Read(*this, nativePath, bytes);
}

} // namespace sheet
