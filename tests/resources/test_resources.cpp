#include "PaintTestMain.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

// The windows find their pictures, fonts and music only by resource path, so
// a picture left out of a .qrc, a wrong size or a resource object dropped by
// the linker shows up here rather than as an empty window.
class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void pictures_data();
    void pictures();
    void fonts_data();
    void fonts();
    void tahomaBoldHasBoldStrokes();
    void captionFacesDrawCyrillicAsCyrillic_data();
    void captionFacesDrawCyrillicAsCyrillic();
    void music();
};

void TestResources::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("glyph"); // transparent around a drawn mark

    const struct
    {
        const char *path;
        int w, h;
        bool glyph;
    } cases[] = {
        {":/pictures/login.png", 224, 132, false},    {":/pictures/menu.png", 793, 485, false},
        {":/pictures/sales.png", 920, 546, false},    {":/pictures/pricelist.png", 520, 460, false},
        {":/pictures/products.png", 560, 480, false}, {":/pictures/recipes.png", 760, 430, false},
        {":/pictures/staff.png", 730, 410, false},    {":/pictures/map.png", 771, 481, false},
        {":/pictures/switch.png", 371, 233, false},   {":/pictures/dish1.png", 193, 150, false},
        {":/pictures/dish2.png", 246, 156, false},    {":/pictures/dish3.png", 247, 156, false},
        {":/pictures/dish4.png", 215, 153, false},    {":/pictures/back.png", 33, 30, true},
        {":/pictures/exit.png", 41, 44, true},        {":/pictures/pause.png", 58, 57, true},
        {":/pictures/play.png", 58, 57, true},        {":/pictures/app.png", 256, 256, true},
    };
    for (const auto &c : cases)
        QTest::newRow(c.path) << QString::fromLatin1(c.path) << QSize(c.w, c.h) << c.glyph;
}

void TestResources::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, glyph);

    QImage img(path);
    QVERIFY2(!img.isNull(), qPrintable(path));
    QCOMPARE(img.size(), size);
    img = img.convertToFormat(QImage::Format_ARGB32);
    const QPoint corner(0, 0), centre(size.width() / 2, size.height() / 2);
    if (glyph) {
        QCOMPARE(qAlpha(img.pixel(corner)), 0);
        QCOMPARE(qAlpha(img.pixel(centre)), 255);
    } else {
        // Backgrounds are opaque everywhere, or the window shows through.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) != 255)
                    QFAIL(qPrintable(QStringLiteral("%1: transparent at %2, %3").arg(path).arg(x).arg(y)));
    }
}

void TestResources::fonts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");

    QTest::newRow("tahoma") << ":/fonts/tahoma.ttf"
                            << "Tahoma" << false;
    QTest::newRow("tahoma bold") << ":/fonts/tahomabd.ttf"
                                 << "Tahoma" << true;
    QTest::newRow("script") << ":/fonts/script.ttf"
                            << "Chancery Uralic" << false;
    QTest::newRow("print") << ":/fonts/print.ttf"
                           << "Chancery Uralic Print" << false;
}

void TestResources::fonts()
{
    QFETCH(QString, path);
    QFETCH(QString, family);
    QFETCH(bool, bold);

    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY2(id >= 0, qPrintable(path));
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{family});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont raw(file.readAll(), 24);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.weight() >= QFont::Bold, bold);
    // Each face travels with its notice and licence text.
    QFile notice(QStringLiteral(":/fonts/LICENSES.md"));
    QVERIFY(notice.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString notes = QString::fromUtf8(notice.readAll());
    const QString row =
        notes.section(QStringLiteral("`") + path + QStringLiteral("`"), 1).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(!row.isEmpty(), qPrintable(path + QStringLiteral(" is not in LICENSES.md")));
    const QString licence = row.contains(QStringLiteral("LGPL-2.1"))  ? QStringLiteral(":/fonts/licenses/LGPL-2.1.txt")
                            : row.contains(QStringLiteral("GPL-2.0")) ? QStringLiteral(":/fonts/licenses/GPL-2.txt")
                                                                      : QString();
    QVERIFY2(!licence.isEmpty() && QFile::exists(licence), qPrintable(row));
    // Every label of the program is Russian; the tenge sign is not needed.
    const QString text = QStringLiteral("«Сдобница» Съешь же ещё этих мягких французских булок, да выпей чаю! "
                                        "ЁЖЗИЙЩЪЫЭЮЯ № 0123456789 тг.");
    for (const QChar ch : text)
        QVERIFY2(ch.isSpace() || raw.supportsCharacter(ch), qPrintable(family + ": " + ch));
}

namespace {
QRawFont rawFont(const QString &path, qreal pixelSize)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QRawFont(file.readAll(), pixelSize) : QRawFont();
}
// Width of the ink of one character's outline.
qreal inkWidth(const QRawFont &font, QChar ch)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(ch));
    return glyphs.isEmpty() ? 0 : font.pathForGlyph(glyphs.first()).boundingRect().width();
}
} // namespace

// Bold captions are drawn from a bold face, not from regular outlines
// (Wine's bold Tahoma has regular strokes), and keep Tahoma Bold's widths.
void TestResources::tahomaBoldHasBoldStrokes()
{
    const QRawFont regular = rawFont(QStringLiteral(":/fonts/tahoma.ttf"), 100);
    const QRawFont bold = rawFont(QStringLiteral(":/fonts/tahomabd.ttf"), 100);
    QVERIFY(regular.isValid() && bold.isValid());
    // The stem of «l» and «І» is one stroke wide.
    for (const QChar stem : {QChar(u'l'), QChar(u'І'), QChar(u'|')}) {
        const qreal ratio = inkWidth(bold, stem) / inkWidth(regular, stem);
        QVERIFY2(ratio > 1.3, qPrintable(QStringLiteral("%1: %2").arg(stem).arg(ratio)));
    }
}

// The script face of the titles and the menu buttons must draw Cyrillic
// letters in their own shapes: «д» not as Latin «g», «л» not as Greek «Λ»
// (italic «т» as «m» and «и» as «u» are the Cyrillic italic forms).
void TestResources::captionFacesDrawCyrillicAsCyrillic_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("Segoe Script") << QStringLiteral("Segoe Script");
    QTest::newRow("Segoe Print") << QStringLiteral("Segoe Print");
}

void TestResources::captionFacesDrawCyrillicAsCyrillic()
{
    QFETCH(QString, family);
    QFont font(family);
    font.setPixelSize(60);
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    // A glyph drawn at the pen position on the baseline, as text draws it.
    const auto image = [&](QChar ch) {
        QImage picture(80, 100, QImage::Format_Grayscale8);
        picture.fill(0);
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(ch));
        if (!glyphs.isEmpty()) {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillPath(raw.pathForGlyph(glyphs.first()).translated(10, 70), Qt::white);
        }
        return picture;
    };
    const std::pair<QChar, QChar> lookalikes[] = {{u'д', u'g'}, {u'л', u'Λ'}, {u'Д', u'Λ'}};
    for (const auto &[cyrillic, other] : lookalikes) {
        QVERIFY2(raw.supportsCharacter(cyrillic), qPrintable(QString(cyrillic)));
        if (!raw.supportsCharacter(other))
            continue;
        const QImage a = image(cyrillic);
        const QImage b = image(other);
        int both = 0, either = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const bool inA = qGray(a.pixel(x, y)) > 127;
                const bool inB = qGray(b.pixel(x, y)) > 127;
                both += inA && inB;
                either += inA || inB;
            }
        // Two different letters share well under four fifths of their ink.
        const double shared = either ? double(both) / either : 1.0;
        QVERIFY2(shared < 0.8, qPrintable(QStringLiteral("%1: «%2» is drawn like «%3» (%4 of the ink shared)")
                                              .arg(raw.familyName())
                                              .arg(cyrillic)
                                              .arg(other)
                                              .arg(shared, 0, 'f', 2)));
    }
}

// The music resource must be a plain MPEG-1 Layer III stream at 192 kbit/s
// and 44.1 kHz from its first byte, closed by an ID3v1 tag, long enough to
// be worth playing.
void TestResources::music()
{
    QFile file(QStringLiteral(":/Music"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QVERIFY(data.size() > 128);
    QVERIFY2(!data.startsWith("ID3"), "an ID3v2 tag in front of the first frame");
    QCOMPARE(data.right(128).left(3), QByteArray("TAG"));

    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype audio = data.size() - 128;
    qsizetype pos = 0;
    int frames = 0;
    while (pos < audio) {
        QVERIFY2(pos + 4 <= audio, "truncated frame header");
        const quint32 h = quint32(p[pos]) << 24 | quint32(p[pos + 1]) << 16 | quint32(p[pos + 2]) << 8 | p[pos + 3];
        QVERIFY2((h >> 21) == 0x7FF, qPrintable(QStringLiteral("no frame sync at byte %1").arg(pos)));
        QCOMPARE((h >> 19) & 3, 3u);   // MPEG-1
        QCOMPARE((h >> 17) & 3, 1u);   // Layer III
        QCOMPARE((h >> 12) & 15, 11u); // 192 kbit/s
        QCOMPARE((h >> 10) & 3, 0u);   // 44.1 kHz
        if (frames == 0) {
            const QByteArray head = data.mid(pos, 64);
            QVERIFY2(!head.contains("Xing") && !head.contains("Info"), "first frame is an info frame");
        }
        pos += 144000 * 192 / 44100 + ((h >> 9) & 1);
        ++frames;
    }
    QCOMPARE(pos, audio); // the last frame ends exactly at the tag
    QVERIFY2(frames * 1152.0 / 44100 >= 60.0, qPrintable(QString::number(frames)));
}

SDOBNICA_PAINT_TEST_MAIN(TestResources)
#include "test_resources.moc"
