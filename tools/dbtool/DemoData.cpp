/*
 * Supplies the demo employees, passwords and products from fixed tables and draws the employees'
 * portraits. The tables are read by index through the count and access functions, while passwords
 * and portraits are asked for by employee key, which starts at 1. A portrait is built on a Canvas:
 * demoPhoto fills shapes from back to front, each given as a function that says whether a point
 * lies inside, and bmp() turns the pixels into file bytes. Nothing is random or kept between
 * calls, so the same key gives the same picture.
 */
#include "tools/dbtool/DbTool.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>
#include <vector>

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
// The two tables are matched by position, so an employee added without a password stops the build
// here instead of getting an empty password at run time.
static_assert(std::size(kPasswords) == std::size(kEmployees));

// The count functions take the length from the tables, so a product can be added or dropped here
// alone.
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

// The index runs from 0 to demoEmployeeCount() - 1 and is not checked; it is one less than the
// employee's key.
const DemoEmployee &demoEmployee(int index)
{
    return kEmployees[index];
}

int demoProductCount()
{
    return int(std::size(kProducts));
}

// The index must be from 0 to demoProductCount() - 1; it is not checked.
const DemoProduct &demoProduct(int index)
{
    return kProducts[index];
}

QString demoPassword(int key)
{
    // Keys 1 to 10 are known: key 3 reads index 2. Others, 0 and negative ones included, give a
    // null string.
    if (key < 1 || key > int(std::size(kPasswords)))
        return {};
    return QString::fromUtf8(kPasswords[key - 1]);
}

namespace {

// The portraits are drawn here without QPainter, so that the database tool and
// the tests' core support need no graphics library at all.
struct Rgb
{
    // Each channel is 0 to 255. They are int because fill() multiplies them by up to 16 before
    // dividing, and bmp() narrows them to bytes at the end.
    int r, g, b;
};

struct Point
{
    double x, y;
};

// The coordinates in demoPhoto are absolute and laid out for this size; a change here crops or
// shifts the figure unless they change too.
constexpr int kPhotoWidth = 96;
constexpr int kPhotoHeight = 120;

// A picture of fixed size held in memory. Each fill paints over the earlier ones, so the order of
// calls decides what is in front.
class Canvas
{
public:
    explicit Canvas(Rgb background) : m_pixels(kPhotoWidth * kPhotoHeight, background) {}

    // Fills what inside() covers, each pixel by the share of 4x4 samples
    // inside, so that the edges come out smooth.
    void fill(Rgb colour, const std::function<bool(double, double)> &inside)
    {
        constexpr int kSamples = 4;
        for (int y = 0; y < kPhotoHeight; ++y) {
            for (int x = 0; x < kPhotoWidth; ++x) {
                int hits = 0;
                // The samples sit at the centres of a 4x4 grid within the pixel, at offsets 0.125,
                // 0.375, 0.625 and 0.875 on each axis.
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
                if (hits == 0)
                    continue;
                Rgb &p = m_pixels[index(x, y)];
                // A weighted mean in whole numbers: with 4 hits of 16, 200 under and 100 over give
                // (200 * 12 + 100 * 4) / 16 = 175. With 16 hits the old colour is gone.
                const auto mix = [&](int under, int over) {
                    return (under * (kSamples * kSamples - hits) + over * hits) / (kSamples * kSamples);
                };
                p = {mix(p.r, colour.r), mix(p.g, colour.g), mix(p.b, colour.b)};
            }
        }
    }

    // A 24-bit BMP file, rows bottom up.
    QByteArray bmp() const
    {
        // BMP rows are padded to a multiple of 4 bytes. A width of 96 gives 288, which needs no
        // padding, but the rounding keeps other widths right: 97 would give 291 and become 292.
        const int rowBytes = (kPhotoWidth * 3 + 3) / 4 * 4;
        const int imageBytes = rowBytes * kPhotoHeight;
        // The 54 bytes are the 14-byte file header and the 40-byte info header. Starting from
        // zeros settles the fields not written below, such as the compression, where 0 means none.
        QByteArray out(54 + imageBytes, '\0');
        char *d = out.data();
        // BMP numbers are little-endian, so they are written that way whatever the byte order of
        // the machine.
        const auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, d + at); };
        const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, d + at); };
        d[0] = 'B';
        d[1] = 'M';
        put32(2, static_cast<quint32>(out.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, kPhotoWidth);
        // A positive height is what declares the rows to run bottom up, so it must agree with the
        // row order in the loop below.
        put32(22, kPhotoHeight);
        put16(26, 1);
        put16(28, 24);
        put32(34, static_cast<quint32>(imageBytes));
        put32(38, 2835); // 72 dpi
        put32(42, 2835);
        for (int y = 0; y < kPhotoHeight; ++y) {
            // The top row, y = 0, goes last in the file, at 54 + 119 * 288 = 34326.
            char *row = d + 54 + (kPhotoHeight - 1 - y) * rowBytes;
            for (int x = 0; x < kPhotoWidth; ++x) {
                const Rgb &p = m_pixels[index(x, y)];
                // BMP stores a pixel as blue, green, red.
                row[3 * x] = static_cast<char>(p.b);
                row[3 * x + 1] = static_cast<char>(p.g);
                row[3 * x + 2] = static_cast<char>(p.r);
            }
        }
        return out;
    }

private:
    // Row by row from the top left corner; x and y must lie within the picture.
    static size_t index(int x, int y) { return static_cast<size_t>(y) * kPhotoWidth + static_cast<size_t>(x); }

    std::vector<Rgb> m_pixels;
};

// The ellipse inscribed in the rectangle (left, top, width, height).
std::function<bool(double, double)> ellipse(double left, double top, double width, double height)
{
    const double cx = left + width / 2, cy = top + height / 2, rx = width / 2, ry = height / 2;
    // The values are captured by copy because the returned function outlives this call. Dividing
    // by the radii turns the ellipse into a unit circle, so one comparison decides; the edge
    // itself counts as inside.
    return [=](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
}

// A point of the cubic Bézier curve from a (t = 0) to d (t = 1); b and c pull the curve towards
// them and are generally not on it.
Point cubic(Point a, Point b, Point c, Point d, double t)
{
    const double u = 1 - t;
    return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
            u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

// Even-odd rule over a closed polygon.
bool insidePolygon(const std::vector<Point> &polygon, double x, double y)
{
    bool inside = false;
    // j trails i by one and starts at the last vertex, which closes the polygon. With no vertices
    // the loop does not run and the answer is false.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point &a = polygon[i], &b = polygon[j];
        // Counts the edges crossed by a ray going right from the point; an odd count means inside.
        // A horizontal edge fails the first test, so the division by b.y - a.y is never by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double distanceToSegment(Point p, Point a, Point b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    // t is where the point projects onto the line through a and b, clamped so that beyond an end
    // the distance is to that end. The points a and b must differ, since their squared distance is
    // the divisor.
    const double t = std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

} // namespace

QByteArray demoPhoto(int key)
{
    // Shapes only, no text.
    const std::array<Rgb, 5> backgrounds{
        {{246, 214, 170}, {240, 190, 150}, {250, 228, 196}, {232, 176, 128}, {244, 204, 160}}};
    const std::array<Rgb, 4> hair{{{70, 40, 20}, {30, 20, 15}, {150, 90, 40}, {110, 60, 30}}};
    const std::array<Rgb, 4> clothes{{{170, 60, 40}, {200, 110, 40}, {140, 70, 50}, {190, 80, 70}}};
    const Rgb skin{236, 188, 150};
    const Rgb neck{218, 174, 139}; // the skin a shade darker
    // Keys beyond a palette wrap around: key 6 takes background 1, hair 2 and clothes 2. With
    // palettes of 5, 4 and 4 the combination repeats after 20 keys.
    const auto pick = [key](const auto &colours) { return colours[static_cast<size_t>(key) % colours.size()]; };

    Canvas canvas(pick(backgrounds));
    // The centre is at y = 119, the bottom edge of the picture, so only the upper half shows.
    canvas.fill(pick(clothes), ellipse(10, 84, 76, 70)); // shoulders
    // The neck overlaps the shoulders below and the face above; drawn between the two, it covers
    // the first and is covered by the second.
    canvas.fill(neck, [](double x, double y) { return x >= 40 && x < 56 && y >= 70 && y < 90; });
    canvas.fill(skin, ellipse(26, 26, 44, 54)); // face
    // Hair: a cap between two curves over the forehead.
    std::vector<Point> cap;
    // The upper curve runs left to right and the lower one back, so the points form one closed
    // outline. At x = 48 the hair reaches from y = 23.5 down to 38.5.
    constexpr int kSteps = 32;
    for (int i = 0; i <= kSteps; ++i)
        cap.push_back(cubic({24, 52}, {20, 14}, {76, 14}, {72, 52}, double(i) / kSteps));
    // Both ends are left out because the upper curve has already added them.
    for (int i = 1; i < kSteps; ++i)
        cap.push_back(cubic({72, 52}, {66, 34}, {30, 34}, {24, 52}, double(i) / kSteps));
    canvas.fill(pick(hair), [&cap](double x, double y) { return insidePolygon(cap, x, y); });
    // Eyes and a smile (the lower arc of an ellipse, a 2 px line).
    const Rgb eyes{50, 35, 25};
    canvas.fill(eyes, ellipse(37, 50, 5, 5));
    canvas.fill(eyes, ellipse(54, 50, 5, 5));
    std::vector<Point> smile;
    for (int i = 0; i <= kSteps; ++i) {
        // From 200 to 340 degrees the sine is negative, and subtracting it moves the point down,
        // as y grows downwards. Halfway, at 270 degrees, the point is (48, 68), below the corners
        // at about y = 64.
        const double a = (200 + 140.0 * i / kSteps) * std::numbers::pi / 180;
        smile.push_back({48 + 8 * std::cos(a), 62 - 6 * std::sin(a)});
    }
    // Everything within 1 px of the chain of segments is painted, which gives the line its width
    // and round ends.
    canvas.fill({160, 70, 60}, [&smile](double x, double y) {
        for (size_t i = 1; i < smile.size(); ++i)
            if (distanceToSegment({x, y}, smile[i - 1], smile[i]) <= 1)
                return true;
        return false;
    });
    return canvas.bmp();
}

} // namespace DbTool
