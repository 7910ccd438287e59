#include "tools/dbtool/DbTool.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <iterator>

namespace DbTool {

namespace {

// The two administrators are surname + first name: "Ravozad Dozov", "Dadad Dava".
const DemoEmployee kEmployees[] = {
    {1, "Ravozad", "Dozov", "1985-04-12", "Муж.", 65000, true},
    {2, "Dadad", "Dava", "1990-09-03", "Жен.", 52000, true},
    {3, "Иванов", "Сергей", "1978-01-25", "Муж.", 38000, true},
    {4, "Нурланова", "Айгерим", "1995-06-17", "Жен.", 41500, true},
    {5, "Ким", "Виктория", "1999-11-30", "Жен.", 35000, false},
    {6, "Сейткали", "Ержан", "1988-02-08", "Муж.", 47000, true},
    {7, "Петрова", "Анна", "1982-07-21", "Жен.", 39999.5, false},
    {8, "Абдрахманов", "Тимур", "2001-03-14", "Муж.", 32000, false},
    {9, "Bekova", "Dana", "1993-12-05", "Жен.", 44000, true},
    {10, "Оспанова", "Жанар", "1975-05-29", "Жен.", 58000, false},
};

// One place for the demo passwords; key N is at index N-1.
const char *const kPasswords[] = {
    "dozov1", "dava2", "sergey3", "aigerim4", "viktoria5", "erzhan6", "anna7", "timur8", "dana9", "zhanar10",
};
static_assert(std::size(kPasswords) == std::size(kEmployees));

const DemoProduct kProducts[] = {
    {"Торт «Наполеон»", "Сдобница", "Есть", "2026-12-18", 4500},
    {"Торт «Медовик»", "Сдобница", "Есть", "2026-12-19", 4200},
    {"Торт «Прага»", "Кондитерская «Алма»", "Нету", "2026-12-10", 5200},
    {"Торт «Киевский»", "Рахат", "Есть", "2026-12-17", 4800},
    {"Торт «Птичье молоко»", "Рахат", "Есть", "2026-12-18", 3900},
    {"Торт «Красный бархат»", "Сдобница", "Есть", "2026-12-20", 6100},
    {"Чизкейк «Нью-Йорк»", "Sweet Line", "Есть", "2026-12-19", 1350},
    {"Пирожное «Картошка»", "Сдобница", "Есть", "2026-12-20", 350},
    {"Пирожное «Корзиночка»", "Кондитерская «Алма»", "Есть", "2026-12-19", 420},
    {"Пирожное «Эстерхази»", "Sweet Line", "Нету", "2026-12-15", 980},
    {"Пирожное «Тирамису»", "Sweet Line", "Есть", "2026-12-20", 1100},
    {"Пирожное «Павлова»", "Сдобница", "Есть", "2026-12-19", 1250},
    {"Эклер ванильный", "Сдобница", "Есть", "2026-12-20", 450},
    {"Эклер шоколадный", "Сдобница", "Есть", "2026-12-20", 480},
    {"Эклер фисташковый", "Кондитерская «Алма»", "Нету", "2026-12-16", 650},
    {"Профитроли", "Рахат", "Есть", "2026-12-19", 890},
    {"Круассан классический", "Boulangerie Astana", "Есть", "2026-12-21", 390},
    {"Круассан миндальный", "Boulangerie Astana", "Есть", "2026-12-21", 560},
    {"Круассан с шоколадом", "Boulangerie Astana", "Нету", "2026-12-18", 520},
    {"Макарон ассорти (6 шт.)", "Sweet Line", "Есть", "2026-12-19", 1800},
    {"Баурсак сладкий", "Сдобница", "Есть", "2026-12-21", 150},
    {"Чак-чак", "Рахат", "Есть", "2026-12-14", 1500},
    {"Рулет бисквитный", "Кондитерская «Алма»", "Есть", "2026-12-18", 1200},
    {"Штрудель яблочный", "Сдобница", "Есть", "2026-12-20", 950},
    {"Медовые пряники", "Рахат", "Нету", "2026-12-05", 600},
    {"Маффин черничный", "Sweet Line", "Есть", "2026-12-20", 400},
    {"Синнабон", "Boulangerie Astana", "Есть", "2026-12-21", 750},
    {"Безе", "Сдобница", "Есть", "2026-12-17", 250},
    {"Торт «Захер»", "Кондитерская «Алма»", "Есть", "2026-12-16", 7300},
    {"Пахлава", "Рахат", "Есть", "2026-12-15", 1050.5},
};

} // namespace

int demoEmployeeCount()
{
    return int(std::size(kEmployees));
}

const DemoEmployee &demoEmployee(int index)
{
    return kEmployees[index];
}

int demoProductCount()
{
    return int(std::size(kProducts));
}

const DemoProduct &demoProduct(int index)
{
    return kProducts[index];
}

QString demoPassword(int key)
{
    if (key < 1 || key > int(std::size(kPasswords)))
        return {};
    return QString::fromUtf8(kPasswords[key - 1]);
}

QByteArray demoPhoto(int key)
{
    // Shapes only, no text: works without a display or fonts.
    const QColor backgrounds[] = {QColor(246, 214, 170), QColor(240, 190, 150), QColor(250, 228, 196),
                                  QColor(232, 176, 128), QColor(244, 204, 160)};
    const QColor hair[] = {QColor(70, 40, 20), QColor(30, 20, 15), QColor(150, 90, 40), QColor(110, 60, 30)};
    const QColor clothes[] = {QColor(170, 60, 40), QColor(200, 110, 40), QColor(140, 70, 50), QColor(190, 80, 70)};
    const QColor skin(236, 188, 150);

    QImage image(96, 120, QImage::Format_RGB32);
    image.fill(backgrounds[size_t(key) % std::size(backgrounds)]);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Shoulders
    p.setBrush(clothes[size_t(key) % std::size(clothes)]);
    p.drawEllipse(QRectF(10, 84, 76, 70));
    // Neck and face
    p.setBrush(skin.darker(108));
    p.drawRect(QRectF(40, 70, 16, 20));
    p.setBrush(skin);
    p.drawEllipse(QRectF(26, 26, 44, 54));
    // Hair
    p.setBrush(hair[size_t(key) % std::size(hair)]);
    QPainterPath top;
    top.moveTo(24, 52);
    top.cubicTo(20, 14, 76, 14, 72, 52);
    top.cubicTo(66, 34, 30, 34, 24, 52);
    p.drawPath(top);
    // Eyes and smile
    p.setBrush(QColor(50, 35, 25));
    p.drawEllipse(QRectF(37, 50, 5, 5));
    p.drawEllipse(QRectF(54, 50, 5, 5));
    p.setPen(QPen(QColor(160, 70, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(40, 56, 16, 12), 200 * 16, 140 * 16);
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace DbTool
