/*
 * Builds a zip archive in memory in one pass: each member's header and bytes go to the output,
 * while its directory record gathers in a second buffer that is appended after the last member and
 * followed by the end record. Offsets are read from the output's size as it grows, so the order of
 * the writes is what makes them right.
 */
#pragma once
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <utility>
#include <vector>

namespace sheettest {

// A zip archive of uncompressed members, enough to hand-make office files for the readers.
inline QByteArray StoredZip(const std::vector<std::pair<QString, QByteArray>>& members) {
    auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xFFFFFFFFu;
        for (char ch : data) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Zip numbers go low byte first whatever the host: 0x04034b50 is written as the bytes 50 4B 03
    // 04.
    auto u16 = [](QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& out, quint32 v) {
        u16(out, quint16(v & 0xFFFF));
        u16(out, quint16(v >> 16));
    };
    QByteArray out, central;
    for (const auto& [name, data] : members) {
        const QByteArray n = name.toUtf8();
        const quint32 crc = crc32(data);
        // Taken before the header is written, since the directory must point at the header and not
        // at the data.
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50);
        u16(out, 10), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, quint32(data.size())), u32(out, quint32(data.size()));
        u16(out, quint16(n.size())), u16(out, 0);
        out += n;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20), u16(central, 10), u16(central, 0), u16(central, 0), u16(central, 0),
            u16(central, 0x21);
        u32(central, crc), u32(central, quint32(data.size())), u32(central, quint32(data.size()));
        u16(central, quint16(n.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, offset);
        central += n;
    }
    const quint32 start = quint32(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, quint16(members.size())), u16(out, quint16(members.size()));
    u32(out, quint32(central.size())), u32(out, start), u16(out, 0);
    return out;
}

} // namespace sheettest
