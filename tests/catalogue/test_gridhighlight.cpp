/*
 * Checks the colouring of grid cells at three levels: the choice of an action from a column name,
 * the background, font and text colour worked out for one cell, and the pixels of a real grid with
 * the rules installed. The cell tests pass a fresh DrawSurface to highlightCell(), which changes
 * it in place, and then compare the result. Settings come from one factory function per kind of
 * grid, some with switches that turn the stripes or the money rule off. The fixed colours and
 * palette below keep the cell tests independent of the desktop theme.
 */
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QtTest>

#include "GuiTestSupport.h"
#include "catalogue/GridHighlight.h"
#include "catalogue/HighlightedGrid.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/DBGrid.h"

namespace {

// These five differ from each other and from the pale and stripe colours, so a wrong result shows
// which rule produced it. The grid's base and the system window colour must stay different, or the
// rows for the sales grid could not tell whether its extra fill took place.
const QColor kGridBase(255, 255, 255);
const QColor kGridText(0, 0, 0);
const QColor kSystemWindow(10, 20, 30);
const QColor kSystemHighlight(0, 0, 200);
const QColor kSystemHighlightText(255, 255, 0);

QPalette systemPalette()
{
    QPalette p;
    p.setColor(QPalette::Active, QPalette::Base, kSystemWindow);
    p.setColor(QPalette::Active, QPalette::Highlight, kSystemHighlight);
    p.setColor(QPalette::Active, QPalette::HighlightedText, kSystemHighlightText);
    // The inactive group must not be used: a grid of an inactive window still
    // shows the system highlight colours.
    p.setColor(QPalette::Inactive, QPalette::Base, Qt::magenta);
    // Magenta appears in no expected result, so any use of the inactive group fails a row.
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::magenta);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::magenta);
    return p;
}

HighlightSettings settingsFor(const QString &kind)
{
    if (kind == QLatin1String("sales"))
        return salesHighlight();
    if (kind == QLatin1String("price"))
        return priceListHighlight();
    if (kind == QLatin1String("products"))
        return productHighlight();
    // Any kind other than the three above ends up here, so a misspelt kind in a data row would be
    // tested against the staff rules.
    return staffHighlight();
}

// Every call returns a new surface, because highlightCell() modifies the one it is given and
// leftovers would leak into the next case. The font need not be installed: QFont only stores the
// request, and the tests read back its attributes.
DrawSurface freshSurface()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setItalic(true); // other style bits must survive the bold
    return {kGridBase, font, kGridText};
}

// The position in the table decides the action: first caNotes, then caGraphic, caCheck, caLength
// and finally caNone. Swapping entries would change what the rows expect.
ColumnNameTable latinTable()
{
    return {QStringLiteral("Name"), QStringLiteral("Maker"), QStringLiteral("Stock"), QStringLiteral("Price"),
            QString()};
}

} // namespace

// Lets the data columns carry the table inside a QVariant. The macro has to stand at global scope,
// so it comes after the unnamed namespace closes.
Q_DECLARE_METATYPE(ColumnNameTable)

class TestGridHighlight : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void columnAction_data();
    void columnAction();
    void cellRules_data();
    void cellRules();
    void switchesReadPerCell();
    void tablesAndThresholds();
    void installedGridPaintsRules();
};

void TestGridHighlight::columnAction_data()
{
    QTest::addColumn<ColumnNameTable>("table");
    QTest::addColumn<QString>("field");
    // The action travels as a plain int, so the enumeration needs no registration of its own, and
    // the test casts its result in the same way.
    QTest::addColumn<int>("expected");

    const ColumnNameTable staff = staffColumnNames();
    const ColumnNameTable goods = assortmentColumnNames();
    QTest::newRow("staff surname") << staff << QStringLiteral("Фамилия") << int(caNotes);
    QTest::newRow("staff first name") << staff << QStringLiteral("Имя") << int(caGraphic);
    QTest::newRow("staff birth date") << staff << QStringLiteral("Дата_рождения") << int(caCheck);
    QTest::newRow("staff salary") << staff << QStringLiteral("Зарплата") << int(caLength);
    QTest::newRow("staff sex unknown") << staff << QStringLiteral("Пол") << int(caNone);
    QTest::newRow("goods price") << goods << QStringLiteral("Цена") << int(caLength);
    QTest::newRow("goods name") << goods << QStringLiteral("Наименование") << int(caNotes);
    QTest::newRow("goods maker") << goods << QStringLiteral("Изготовитель") << int(caGraphic);
    QTest::newRow("goods stock") << goods << QStringLiteral("В_наличии") << int(caCheck);
    // Each table knows only its own columns: the salary is a money column for the staff but means
    // nothing among the goods.
    QTest::newRow("goods salary is not money") << goods << QStringLiteral("Зарплата") << int(caNone);
    // Case is ignored for ASCII letters only. Here the first letter differs in Cyrillic case and
    // nothing matches, while PRICE does match Price in a later row.
    QTest::newRow("cyrillic case differs") << goods << QStringLiteral("цена") << int(caNone);
    QTest::newRow("cyrillic upper") << staff << QStringLiteral("ЗАРПЛАТА") << int(caNone);
    QTest::newRow("longer name") << goods << QStringLiteral("Цена1") << int(caNone);
    QTest::newRow("shorter name") << goods << QStringLiteral("Цен") << int(caNone);
    QTest::newRow("empty name") << goods << QString() << int(caNone);
    QTest::newRow("latin exact") << latinTable() << QStringLiteral("Price") << int(caLength);
    QTest::newRow("latin upper") << latinTable() << QStringLiteral("PRICE") << int(caLength);
    QTest::newRow("latin lower") << latinTable() << QStringLiteral("maker") << int(caGraphic);
    QTest::newRow("latin mixed") << latinTable() << QStringLiteral("sToCk") << int(caCheck);
    QTest::newRow("latin accented not folded")
        << ColumnNameTable{QStringLiteral("Café"), {}, {}, {}, {}} << QStringLiteral("CAFÉ") << int(caNone);
    // The ASCII letters differ in case and are folded, and the accented letter is identical in
    // both words, so this matches. In the row before, the accented letter itself differs in case
    // and the match fails.
    QTest::newRow("latin accented exact")
        << ColumnNameTable{QStringLiteral("Café"), {}, {}, {}, {}} << QStringLiteral("CAFé") << int(caNotes);
    // The field matches entries 0, 1 and 3. The last of them decides, which gives caLength and not
    // caNotes.
    QTest::newRow("later match wins") << ColumnNameTable{QStringLiteral("X"), QStringLiteral("x"), QString(),
                                                         QStringLiteral("X"), QString()}
                                      << QStringLiteral("x") << int(caLength);
    // An empty field is compared like any other name. It equals entries 0, 2 and 4, and the last
    // one yields caNone.
    QTest::newRow("empty name with empty early entry")
        << ColumnNameTable{QString(), QStringLiteral("a"), QString(), QStringLiteral("b"), QString()} << QString()
        << int(caNone);
    // Here only entry 0 is empty, so the empty field takes that entry's action.
    QTest::newRow("empty name, non-empty none entry")
        << ColumnNameTable{QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")}
        << QString() << int(caNotes);
    // A match with the last entry gives the same caNone as no match at all.
    QTest::newRow("name equal to none entry")
        << ColumnNameTable{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("E")}
        << QStringLiteral("e") << int(caNone);
}

void TestGridHighlight::columnAction()
{
    QFETCH(ColumnNameTable, table);
    QFETCH(QString, field);
    QFETCH(int, expected);
    QCOMPARE(int(GetColumnAction(table, field)), expected);
}

void TestGridHighlight::cellRules_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("textColor");

    const QString price = Schema::kPrice;
    const QString name = Schema::kName;
    const QString salary = Schema::kSalary;
    const QColor pale = kPaleColour;
    const QColor stripe = kStripeColour;

    // Money column on an even row: pale at or below, bold above.
    QTest::newRow("price 1000 even") << "price" << price << 2 << QVariant(1000.0) << false << pale << false
                                     << kGridText;
    QTest::newRow("price 1001 even") << "price" << price << 2 << QVariant(1001.0) << false << kGridBase << true
                                     << kGridText;
    // The comparison keeps the fraction: 1000.01 is above 1000, so the cell is bold and not pale.
    QTest::newRow("price 1000.01 even") << "price" << price << 4 << QVariant(1000.01) << false << kGridBase << true
                                        << kGridText;
    QTest::newRow("products 1000 even") << "products" << price << 2 << QVariant(1000.0) << false << pale << false
                                        << kGridText;
    QTest::newRow("products 1001 even") << "products" << price << 2 << QVariant(1001.0) << false << kGridBase << true
                                        << kGridText;
    // An empty price counts as 0, which is below the threshold and therefore pale.
    QTest::newRow("price null reads 0") << "price" << price << 2 << QVariant() << false << pale << false << kGridText;
    QTest::newRow("price negative") << "price" << price << 2 << QVariant(-5.0) << false << pale << false << kGridText;
    QTest::newRow("price as whole number")
        << "price" << price << 2 << QVariant(qlonglong(1500)) << false << kGridBase << true << kGridText;
    // Stripes override the pale background, not the bold.
    QTest::newRow("price 1000 odd") << "price" << price << 1 << QVariant(1000.0) << false << stripe << false
                                    << kGridText;
    // The money rule makes 1001 bold and leaves the background alone, then the stripe for the odd
    // record 3 fills it. Bold and stripe appear together.
    QTest::newRow("price 1001 odd") << "price" << price << 3 << QVariant(1001.0) << false << stripe << true
                                    << kGridText;
    QTest::newRow("name record 1") << "price" << name << 1 << QVariant(QStringLiteral("Торт")) << false << stripe
                                   << false << kGridText;
    QTest::newRow("name record 2") << "price" << name << 2 << QVariant(QStringLiteral("Торт")) << false << kGridBase
                                   << false << kGridText;
    QTest::newRow("name record 3") << "price" << name << 3 << QVariant(QStringLiteral("Торт")) << false << stripe
                                   << false << kGridText;
    QTest::newRow("name big number is not money")
        << "price" << name << 2 << QVariant(5000.0) << false << kGridBase << false << kGridText;
    // Pending insert rows get no stripe.
    QTest::newRow("insert row name") << "price" << name << -1 << QVariant() << false << kGridBase << false << kGridText;
    // Only the stripe is withheld from an insert row. The money rule still applies, and the empty
    // value is read as 0.
    QTest::newRow("insert row price null")
        << "price" << price << -1 << QVariant() << false << pale << false << kGridText;
    QTest::newRow("insert row price 2000")
        << "price" << price << -1 << QVariant(2000.0) << false << kGridBase << true << kGridText;
    // In C++ -3 % 2 is -1 and not 1, so this row tells a rule that tests for a remainder of 1 from
    // one that tests for any remainder.
    QTest::newRow("record -3") << "price" << name << -3 << QVariant() << false << kGridBase << false << kGridText;
    // Selection wins over everything but the bold.
    QTest::newRow("selected 1001 even") << "price" << price << 2 << QVariant(1001.0) << true << kSystemHighlight << true
                                        << kSystemHighlightText;
    QTest::newRow("selected 1001 odd") << "price" << price << 1 << QVariant(1001.0) << true << kSystemHighlight << true
                                       << kSystemHighlightText;
    // Three backgrounds compete here: pale for 500, the stripe for record 1 and the selection. The
    // selection is applied last and wins, and 500 is not bold.
    QTest::newRow("selected 500 odd") << "price" << price << 1 << QVariant(500.0) << true << kSystemHighlight << false
                                      << kSystemHighlightText;
    QTest::newRow("selected name") << "price" << name << 2 << QVariant() << true << kSystemHighlight << false
                                   << kSystemHighlightText;
    QTest::newRow("selected insert row") << "price" << price << -1 << QVariant() << true << kSystemHighlight << false
                                         << kSystemHighlightText;
    // Staff threshold 40000 on the salary.
    QTest::newRow("salary 40000") << "staff" << salary << 2 << QVariant(40000.0) << false << pale << false << kGridText;
    QTest::newRow("salary 40001") << "staff" << salary << 2 << QVariant(40001.0) << false << kGridBase << true
                                  << kGridText;
    // The same 1001 is bold in the price list. Each grid compares with its own threshold, and here
    // 1001 is below 40000.
    QTest::newRow("salary 1001 is not large")
        << "staff" << salary << 2 << QVariant(1001.0) << false << pale << false << kGridText;
    QTest::newRow("staff price column is not money")
        << "staff" << price << 2 << QVariant(10.0) << false << kGridBase << false << kGridText;
    QTest::newRow("salary 40001 odd") << "staff" << salary << 1 << QVariant(40001.0) << false << stripe << true
                                      << kGridText;
    QTest::newRow("salary selected") << "staff" << salary << 2 << QVariant(40001.0) << true << kSystemHighlight << true
                                     << kSystemHighlightText;
    // The sales grid fills with the system window colour first.
    QTest::newRow("sales name even") << "sales" << name << 2 << QVariant() << false << kSystemWindow << false
                                     << kGridText;
    // 1001 is above the threshold and on an even row, so neither pale nor stripe covers the first
    // fill and the system window colour remains. In the next row the pale colour replaces it.
    QTest::newRow("sales 1001 even") << "sales" << price << 2 << QVariant(1001.0) << false << kSystemWindow << true
                                     << kGridText;
    QTest::newRow("sales 1000 even") << "sales" << price << 2 << QVariant(1000.0) << false << pale << false
                                     << kGridText;
    QTest::newRow("sales name odd") << "sales" << name << 1 << QVariant() << false << stripe << false << kGridText;
    QTest::newRow("sales insert row") << "sales" << name << -1 << QVariant() << false << kSystemWindow << false
                                      << kGridText;
    QTest::newRow("sales selected") << "sales" << price << 2 << QVariant(1001.0) << true << kSystemHighlight << true
                                    << kSystemHighlightText;
}

void TestGridHighlight::cellRules()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(int, recNo);
    QFETCH(QVariant, value);
    QFETCH(bool, selected);
    QFETCH(QColor, background);
    QFETCH(bool, bold);
    QFETCH(QColor, textColor);

    // The rules work from the field name, value, record number and selection. The rectangle and
    // the column index are filler, the same for every row.
    const DrawCellInfo cell{QRect(0, 0, 100, 18), 0, field, value, recNo, selected};
    DrawSurface surface = freshSurface();
    highlightCell(settingsFor(kind), cell, surface, systemPalette());

    QCOMPARE(surface.background, background);
    QCOMPARE(surface.font.bold(), bold);
    QCOMPARE(surface.textColor, textColor);
    // Making the text bold must switch on that one attribute and not replace the font, so the
    // italic style and the pixel size have to come through unchanged.
    QVERIFY(surface.font.italic());
    QCOMPARE(surface.font.pixelSize(), 11);
}

void TestGridHighlight::switchesReadPerCell()
{
    QCheckBox cbLine;
    QCheckBox checkLarge;
    cbLine.setChecked(true);
    checkLarge.setChecked(true);
    // The settings are built once and the boxes are changed afterwards. The expected results then
    // change only if the box is asked for each cell and not when the settings are made.
    const HighlightSettings boxes = priceListHighlight(checkBoxSwitch(&cbLine), checkBoxSwitch(&checkLarge));
    // Record 1 with 1001 gets both the stripe and the bold, and record 2 with 10 gets the pale
    // colour. Between them the two cells show every effect of the two switches.
    const DrawCellInfo odd{QRect(), 0, Schema::kPrice, 1001.0, 1, false};
    const DrawCellInfo evenLow{QRect(), 0, Schema::kPrice, 10.0, 2, false};

    auto run = [](const HighlightSettings &s, const DrawCellInfo &c) {
        DrawSurface surface = freshSurface();
        highlightCell(s, c, surface, systemPalette());
        return surface;
    };

    QCOMPARE(run(boxes, odd).background, kStripeColour);
    QVERIFY(run(boxes, odd).font.bold());
    QCOMPARE(run(boxes, evenLow).background, kPaleColour);

    cbLine.setChecked(false);
    // Without stripes, 1001 falls back to the grid's base colour, as it is too large to be pale.
    // The bold depends on the other switch and stays.
    QCOMPARE(run(boxes, odd).background, kGridBase);
    QVERIFY(run(boxes, odd).font.bold());

    // The second switch controls both halves of the money rule, the bold above the threshold and
    // the pale background up to it.
    checkLarge.setChecked(false);
    QVERIFY(!run(boxes, odd).font.bold());
    QCOMPARE(run(boxes, evenLow).background, kGridBase);

    cbLine.setChecked(true);
    QCOMPARE(run(boxes, odd).background, kStripeColour);

    bool line = true;
    bool large = true;
    // The flags are passed by address and read when a cell is drawn, so they must live as long as
    // the settings are in use.
    const HighlightSettings flags = staffHighlight(&line, &large);
    // 30000 is below 40000 and record 3 is odd. The stripe covers the pale colour at first;
    // switching it off uncovers the pale colour, and switching off the money rule leaves the base.
    const DrawCellInfo salary{QRect(), 0, Schema::kSalary, 30000.0, 3, false};
    QCOMPARE(run(flags, salary).background, kStripeColour);
    line = false;
    QCOMPARE(run(flags, salary).background, kPaleColour);
    large = false;
    QCOMPARE(run(flags, salary).background, kGridBase);

    // A window's box that is gone switches its rule off.
    auto *gone = new QCheckBox;
    gone->setChecked(true);
    // Only the stripe switch is given. The money rule is on by default, so the cell turns pale
    // once the stripe is gone.
    const HighlightSettings lost = staffHighlight(checkBoxSwitch(gone));
    QCOMPARE(run(lost, salary).background, kStripeColour);
    delete gone;
    QCOMPARE(run(lost, salary).background, kPaleColour);
}

void TestGridHighlight::tablesAndThresholds()
{
    // The names are spelled out and not taken from Schema, so an accidental change to a column
    // name or to its position is noticed here.
    const ColumnNameTable staff{QStringLiteral("Фамилия"), QStringLiteral("Имя"), QStringLiteral("Дата_рождения"),
                                QStringLiteral("Зарплата"), QString()};
    const ColumnNameTable goods{QStringLiteral("Наименование"), QStringLiteral("Изготовитель"),
                                QStringLiteral("В_наличии"), QStringLiteral("Цена"), QString()};
    QCOMPARE(staffColumnNames(), staff);
    QCOMPARE(assortmentColumnNames(), goods);
    QCOMPARE(salesHighlight().columnNames, goods);
    QCOMPARE(priceListHighlight().columnNames, goods);
    QCOMPARE(productHighlight().columnNames, goods);
    QCOMPARE(staffHighlight().columnNames, staff);
    QCOMPARE(salesHighlight().threshold, 1000.0);
    QCOMPARE(priceListHighlight().threshold, 1000.0);
    QCOMPARE(productHighlight().threshold, 1000.0);
    QCOMPARE(staffHighlight().threshold, 40000.0);
    QVERIFY(salesHighlight().windowBaseFill);
    QVERIFY(!priceListHighlight().windowBaseFill);
    QVERIFY(!productHighlight().windowBaseFill);
    QVERIFY(!staffHighlight().windowBaseFill);
    // rgb() carries the opacity in its top byte. The mask removes it, leaving only red, green and
    // blue to compare.
    QCOMPARE(kPaleColour.rgb() & 0xFFFFFF, 0xF5F5DCu);
    QCOMPARE(kStripeColour.rgb() & 0xFFFFFF, 0xCD853Fu);
}

// The rules reach the screen: stripes, pale money cells and the current row.
void TestGridHighlight::installedGridPaintsRules()
{
    // Declared first and so destroyed last, after the grid and the datasets that use its files.
    TestSupport::WorkDir dir;
    dir.createDatabases(false);
    {
        // The inner block ends this dataset before the price list is opened, so the records are
        // read back through a separate one.
        Dataset setup(Schema::kAssortmentConnection, Schema::kProductsQuery);
        setup.open();
        // The prices are chosen by position: 1500 on odd record 1 is above the threshold, 1000 on
        // even record 2 is exactly at it, and 200 on record 3 lies under the current row.
        const QList<QStringList> rows{{"Торт", "Сдобница", "Есть", "01.12.2026", "1500"},
                                      {"Пирог", "Сдобница", "Нету", "02.12.2026", "1000"},
                                      {"Булка", "Хлебзавод", "Есть", "03.12.2026", "200"}};
        for (const QStringList &r : rows) {
            setup.insert();
            setup.setFieldText(Schema::kName, r[0]);
            setup.setFieldText(Schema::kMaker, r[1]);
            setup.setFieldText(Schema::kInStock, r[2]);
            setup.setFieldText(Schema::kMadeOn, r[3]);
            setup.setFieldText(Schema::kPrice, r[4]);
            setup.post();
        }
    }
    Dataset goods(Schema::kAssortmentConnection, Schema::kPriceListQuery);
    goods.open();
    // Guards the steps below, which rely on a third record to select.
    QCOMPARE(goods.recordCount(), 3);

    DBGrid grid;
    // A fixed white base keeps the expected colour of plain cells the same under any desktop
    // theme.
    QPalette white = grid.palette();
    white.setColor(QPalette::Base, Qt::white);
    grid.setPalette(white);
    grid.setColumns(
        {{.field = Schema::kName, .width = 90}, {.field = Schema::kPrice, .width = 80, .alignment = Qt::AlignHCenter}});
    grid.setDataset(&goods);
    installHighlighting(&grid, priceListHighlight());
    grid.resize(260, 160);
    // Makes the third row current before the picture is taken.
    goods.setRecNo(3);

    const QImage image = grid.grab().toImage();
    auto cellColour = [&](int row, int column) {
        // visualRect() counts from the corner of the viewport, but the picture covers the whole
        // grid with headers and frame, so the rectangle is shifted by the viewport's position.
        const QRect r = grid.visualRect(grid.model()->index(row, column)).translated(grid.viewport()->pos());
        return QColor(image.pixel(r.left() + 3, r.top() + 2)); // clear of the text
    };
    // Read from the application's active group although the grid is never shown or activated: the
    // current row must look the same in an inactive window.
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    QCOMPARE(cellColour(0, 0), kStripeColour); // record 1
    QCOMPARE(cellColour(0, 1), kStripeColour); // 1500 above, still striped
    QCOMPARE(cellColour(1, 0), QColor(Qt::white));
    QCOMPARE(cellColour(1, 1), kPaleColour); // 1000 on an even row
    QCOMPARE(cellColour(2, 0), highlight);   // the current row
    // On its own, record 3 would be striped and its price of 200 pale. The highlight covers both.
    QCOMPARE(cellColour(2, 1), highlight);
}

SDOBNICA_TEST_MAIN(TestGridHighlight)
#include "test_gridhighlight.moc"
