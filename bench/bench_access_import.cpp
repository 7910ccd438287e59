// Converting a 100,000-product Access assortment against libmdb's own export
// of the same table to a file (mdb-export). Goal: at most 1.5x.
//
// There is no Access here to make a big file with, so one is grown from the
// genuine tovar.mdb fixture: records are packed onto new data pages in Jet 4's
// record layout (the fixture's own records are checked to come out byte for
// byte the same), and the table's usage bitmap and record count are updated.
#include "data/AppError.h"
#include "data/access/AccessImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

constexpr int kPage = 4096;
constexpr int kRows = 100'000;

QByteArray jetText(const QString &s)
{
    bool compressible = true;
    for (QChar c : s)
        compressible = compressible && c.unicode() > 0 && c.unicode() < 0x100;
    if (compressible)
        return QByteArray("\xff\xfe", 2) + s.toLatin1();
    QByteArray b(s.size() * 2, '\0');
    qToLittleEndian<char16_t>(s.utf16(), s.size(), b.data());
    return b;
}

// One Ассортимент record: five columns, the date and the price fixed, the
// three texts variable, every value present.
QByteArray record(const QString &name, const QString &maker, const QString &stock, double days, double price)
{
    QByteArray r(2 + 16, '\0');
    qToLittleEndian<quint16>(5, r.data());
    qToLittleEndian(days, r.data() + 2);
    qToLittleEndian(price, r.data() + 10);
    std::vector<quint16> offsets{quint16(r.size())};
    for (const QString &t : {name, maker, stock}) {
        r += jetText(t);
        offsets.push_back(quint16(r.size()));
    }
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
        char b[2];
        qToLittleEndian(*it, b);
        r.append(b, 2);
    }
    r.append("\x03\x00", 2); // variable columns
    r.append('\x1f');        // null mask: all five present
    return r;
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

QByteArray bigAssortment(const QString &fixture)
{
    QFile f(fixture);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fixture));
    QByteArray db = f.readAll();
    // The fixture's layout: table definition on page 24, its usage map a
    // reference map whose bitmap is page 27, its one data page 26.
    constexpr int tdef = 24;
    const QByteArray dataPage = db.mid(26 * kPage, kPage);
    if (le32(dataPage, 4) != tdef || le16(dataPage, 12) != 3)
        qFatal("unexpected fixture layout");
    const quint32 map = le32(db, tdef * kPage + 55);
    const QByteArray mapPage = db.mid((map >> 8) * kPage, kPage);
    const int mapRow = le16(mapPage, 14 + 2 * int(map & 0xff)) & 0x1fff;
    const quint32 bitmapPage = le32(mapPage, mapRow + 1);
    if (mapPage[mapRow] != 1 || db[bitmapPage * kPage] != 0x05)
        qFatal("unexpected usage map");
    // The builder must give the fixture's own third record, byte for byte.
    const QByteArray latte = record(QStringLiteral("Latte"), QStringLiteral("Cafe Ltd"), QStringLiteral("Yes"),
                                    qFromLittleEndian<double>(dataPage.constData() + 0xf3d + 2),
                                    qFromLittleEndian<double>(dataPage.constData() + 0xf3d + 10));
    if (dataPage.mid(0xf3d, 0xf70 - 0xf3d) != latte)
        qFatal("record layout differs from the fixture's");

    const QStringList makers = {QStringLiteral("Пекарня «Север»"), QStringLiteral("Cafe Ltd"),
                                QStringLiteral("Кондитерская №3"), QStringLiteral("Сдобница")};
    QByteArray page;
    int onPage = 0;
    int used = 0;
    quint32 next = quint32(db.size() / kPage);
    const auto flush = [&] {
        if (!onPage)
            return;
        qToLittleEndian<quint16>(quint16(kPage - 14 - 2 * onPage - used), page.data() + 2);
        qToLittleEndian<quint16>(quint16(onPage), page.data() + 12);
        db += page;
        db[bitmapPage * kPage + 4 + next / 8] = char(db[bitmapPage * kPage + 4 + next / 8] | (1 << (next % 8)));
        ++next;
        onPage = 0;
        used = 0;
    };
    for (int i = 3; i < kRows; ++i) {
        const QByteArray r =
            record(QStringLiteral("Торт «Наполеон» %1").arg(i), makers[i % makers.size()],
                   i % 7 ? QStringLiteral("Есть") : QStringLiteral("Нету"), 44000 + i % 1500, 100 + (i % 5000) / 4.0);
        if (onPage && 14 + 2 * (onPage + 1) + used + r.size() > kPage)
            flush();
        if (!onPage) {
            page = QByteArray(kPage, '\0');
            page[0] = 1;
            page[1] = 1;
            qToLittleEndian<quint32>(tdef, page.data() + 4);
        }
        used += int(r.size());
        const int at = kPage - used;
        page.replace(at, r.size(), r);
        qToLittleEndian<quint16>(quint16(at), page.data() + 14 + 2 * onPage);
        ++onPage;
    }
    flush();
    if (next >= quint32((kPage - 4) * 8))
        qFatal("too many pages for one bitmap");
    qToLittleEndian<quint32>(kRows, db.data() + tdef * kPage + 16);
    return db;
}

template <typename F> qint64 bestOf(int runs, F run)
{
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        const qint64 t = run();
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.mdb"));
    {
        QFile out(big);
        out.open(QIODevice::WriteOnly);
        out.write(bigAssortment(QStringLiteral(SDOBNICA_SOURCE_DIR "/tests/fixtures/jet/tovar.mdb")));
    }
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    qint64 converted = 0;
    const qint64 convert = bestOf(3, [&] {
        for (const char *name : {"tovar.mdb", "tovar.access.mdb"})
            QFile::remove(QDir(work).filePath(QString::fromLatin1(name)));
        QFile::copy(big, QDir(work).filePath(QStringLiteral("tovar.mdb")));
        QElapsedTimer t;
        t.start();
        try {
            converted = AccessImport::convertFolder(work).tables.value(0).rows;
        } catch (const AppError &e) {
            qFatal("conversion failed: %s", e.what());
        }
        return t.nsecsElapsed();
    });
    const QString csv = dir.filePath(QStringLiteral("export.csv"));
    const qint64 exportTime = bestOf(3, [&] {
        QProcess p;
        p.setStandardOutputFile(csv);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("mdb-export"), {big, QStringLiteral("Ассортимент")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            qFatal("mdb-export failed");
        return t.nsecsElapsed();
    });
    QFile exported(csv);
    exported.open(QIODevice::ReadOnly);
    const qint64 lines = exported.readAll().count('\n');
    std::printf("rows: %lld converted, %lld exported (file %lld KiB)\n", static_cast<long long>(converted),
                static_cast<long long>(lines - 1), static_cast<long long>(QFileInfo(big).size() / 1024));
    std::printf("import-access: %.1f ms   mdb-export to a file: %.1f ms\n", convert / 1e6, exportTime / 1e6);
    std::printf("ratio %.2f (goal at most 1.5)\n", double(convert) / double(exportTime));
    return 0;
}
