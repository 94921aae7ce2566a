#pragma once
// Placeable metafiles written record by record, for the picture and clipboard tests.
#include <QByteArray>
#include <QtEndian>
#include <initializer_list>

namespace wmftest {

class WmfBuilder {
public:
    // Box in metafile units, `inch` units per inch.
    WmfBuilder(qint16 right, qint16 bottom, quint16 inch) : right_(right), bottom_(bottom), inch_(inch) {}

    WmfBuilder& Record(quint16 function, std::initializer_list<quint16> params) {
        U32(records_, static_cast<quint32>(3 + params.size()));
        U16(records_, function);
        for (quint16 p : params)
            U16(records_, p);
        return *this;
    }
    // A COLORREF as two words.
    static quint16 Lo(quint32 rgb) { return static_cast<quint16>(rgb & 0xFFFF); }
    static quint16 Hi(quint32 rgb) { return static_cast<quint16>(rgb >> 16); }

    QByteArray Bytes(bool withEnd = true) const {
        QByteArray body = records_;
        if (withEnd) {
            U32(body, 3);
            U16(body, 0);
        }
        QByteArray out;
        U32(out, 0x9AC6CDD7u);
        U16(out, 0);
        for (quint16 v : {quint16(0), quint16(0), quint16(right_), quint16(bottom_), inch_})
            U16(out, v);
        U32(out, 0);
        U16(out, 0); // checksum: not checked by readers of this kind
        U16(out, 1);
        U16(out, 9);
        U16(out, 0x0300);
        U32(out, static_cast<quint32>((18 + body.size()) / 2));
        U16(out, 8); // object slots
        U32(out, 16);
        U16(out, 0);
        return out + body;
    }

private:
    static void U16(QByteArray& b, quint16 v) {
        uchar d[2];
        qToLittleEndian(v, d);
        b.append(reinterpret_cast<const char*>(d), 2);
    }
    static void U32(QByteArray& b, quint32 v) {
        uchar d[4];
        qToLittleEndian(v, d);
        b.append(reinterpret_cast<const char*>(d), 4);
    }
    qint16 right_, bottom_;
    quint16 inch_;
    QByteArray records_;
};

// A 2 x 1 inch picture: a red filled rectangle over the left half, a blue line along the bottom.
inline WmfBuilder RedBoxPicture() {
    WmfBuilder w(2000, 1000, 1000);
    w.Record(0x0103, {8})                                                           // anisotropic mapping
        .Record(0x020B, {0, 0})                                                     // window origin y, x
        .Record(0x020C, {1000, 2000})                                               // window extent y, x
        .Record(0x02FC, {0, WmfBuilder::Lo(0x0000FF), WmfBuilder::Hi(0x0000FF), 0}) // red brush
        .Record(0x02FA, {5, 0, 0, 0, 0})                                            // null pen
        .Record(0x012D, {0})
        .Record(0x012D, {1})
        .Record(0x041B, {900, 900, 100, 100}) // rectangle bottom, right, top, left
        .Record(0x02FA, {0, 20, 0, WmfBuilder::Lo(0xFF0000), WmfBuilder::Hi(0xFF0000)}) // blue pen
        .Record(0x012D, {2})
        .Record(0x0325, {2, 1000, 950, 1900, 950}); // polyline x, y pairs
    return w;
}

} // namespace wmftest
