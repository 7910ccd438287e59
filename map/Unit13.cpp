#include "Unit13.h"

#include "data/AppError.h"
#include "map/LocationLookup.h"
#include "map/MapPage.h"
#include "map/MapTables.h"
#include "map/ServiceSettings.h"
#include "signin/Unit1.h"
#include "toolkit/Command.h"
#include "toolkit/HttpClient.h"

TForm13 *Form13 = nullptr;
QString TypeMap;

TForm13::TForm13(QWidget *parent) : Form(parent), IdHTTP1(new HttpClient(this))
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(760, 467);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    setCloseButton(SpeedButton1); // the window manager's close returns to the menu

    LocationLookup::configure(*IdHTTP1);
    MapType->addItems(MapTables::zoomItems());
    MapType->setCurrentIndex(-1);
    MapType->setEditText(MapTables::initialZoomText());
    sListBox1->addItems(MapTables::stopNames());

    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm13::SpeedButton1Click);
    connectCommand(sButton1, &QAbstractButton::clicked, this, &TForm13::sButton1Click);
    connectCommand(sButton2, &QAbstractButton::clicked, this, &TForm13::sButton2Click);
    // Only what the user does changes the map: a chosen item or typed text.
    connectCommand(MapType, &QComboBox::activated, this, &TForm13::MapTypeChange);
    connectCommand(MapType->lineEdit(), &QLineEdit::textEdited, this, &TForm13::MapTypeChange);
    connectCommand(sListBox1, &ListBox::mouseDown, this, &TForm13::sListBox1MouseDown);
    connect(WebBrowser1, &Browser::progressChange, this, [this](int progress, int maximum) {
        runCommand([&] { WebBrowser1ProgressChange(progress, maximum); });
        if (progress <= 0)
            explainIfTheMapDidNotLoad();
    });
    // Texts shown in place of the page, in the colours of the window.
    WebBrowser1->setStyleSheet(QStringLiteral("QLabel#message { background-color: rgb(128, 64, 64); color: white;"
                                              " font: bold 14px \"Tahoma\"; border: 2px solid rgb(232, 200, 150); }"));
    runCommand([this] { FormCreate(); });
}

TForm13::~TForm13()
{
    FormDestroy();
}

QString TForm13::offlineText()
{
    return QStringLiteral("Нет связи с картографической службой: карта не загрузилась.\n\n"
                          "Проверьте подключение к интернету. Список кондитерских по-прежнему "
                          "заполняет координаты.");
}

// Without a connection the page loads but its map script does not: the
// browser area would stay white. It says why instead.
void TForm13::explainIfTheMapDidNotLoad()
{
    if (!WebBrowser1->isCreated() || !WebBrowser1->message().isEmpty())
        return;
    WebBrowser1->evaluate(QStringLiteral("typeof google === 'object' && typeof google.maps === 'object'"),
                          [this](const QVariant &loaded) {
                              if (!loaded.isValid() || loaded.toBool() || !WebBrowser1->message().isEmpty())
                                  return;
                              WebBrowser1->showMessage(offlineText());
                          });
}

void TForm13::FormCreate()
{
    applyRoundedShape();
    TypeMap = QStringLiteral("15");
    GeneratedHTML = std::make_unique<QStringList>();
}

void TForm13::FormDestroy()
{
    GeneratedHTML.reset();
}

void TForm13::formShow()
{
    try {
        sButton2Click();
    } catch (...) {
        // The lookup failed before any page was shown (no connection): the
        // map area says why instead of showing nothing; the error box follows.
        if (!WebBrowser1->isCreated()) {
            WebBrowser1->showMessage(offlineText());
            sGauge1->setProgress(sGauge1->maximum()); // the attempt is over, as after a load
        }
        throw;
    }
}

void TForm13::SpeedButton1Click()
{
    close();
    Form1->show();
}

void TForm13::HTMLGenerat()
{
    CodeHTML = MapPage::generate(Latitude->text(), Longitude->text(), TypeMap,
                                 MapPage::scriptAddress(ServiceSettings::mapScriptHost()));
}

void TForm13::showPage()
{
    HTMLGenerat();
    *GeneratedHTML = MapPage::splitLines(CodeHTML);
    // The user's own cache folder: the root of the drive is not writable for
    // ordinary users.
    const QString path = MapPage::pageFilePath();
    MapPage::writeLines(path, *GeneratedHTML);
    WebBrowser1->navigate(path);
}

void TForm13::sButton1Click()
{
    showPage();
}

void TForm13::MapTypeChange()
{
    TypeMap = MapTables::zoomFor(MapType->currentIndex(), TypeMap);
    showPage();
}

void TForm13::sListBox1MouseDown()
{
    const int index = sListBox1->selectedRow();
    const auto &stops = MapTables::stops();
    if (index >= 0 && index < stops.size()) {
        Latitude->setText(stops[index].latitude);
        Longitude->setText(stops[index].longitude);
    }
    TypeMap = MapTables::zoomFor(MapType->currentIndex(), TypeMap);
    showPage();
}

void TForm13::WebBrowser1ProgressChange(int progress, int maximum)
{
    // A load that has ended fills the gauge, whether the map came or not
    // (the map area says so when it did not): zeroed, it read as a load that
    // never began, which is all one saw when the service was out of reach.
    if (progress < 0 && WebBrowser1->isCreated()) {
        sGauge1->setProgress(sGauge1->maximum());
        return;
    }
    const MapTables::GaugeStep step = MapTables::gaugeStep(progress, maximum);
    if (step.setsMaximum)
        sGauge1->setMaximum(step.maximum);
    sGauge1->setProgress(step.position);
}

void TForm13::sButton2Click()
{
    QString reply;
    try {
        reply = IdHTTP1->get(LocationLookup::requestUrl(ServiceSettings::locationHost()));
    } catch (const AppError &failed) {
        throw AppError(LocationLookup::keepAddressesWhole(failed.message()));
    }
    Memo1->setPlainText(reply);
    const QString lon = Pars(QLatin1String(LocationLookup::LongitudeStart), Memo1->toPlainText(),
                             QLatin1String(LocationLookup::LongitudeEnd));
    const QString lat = Pars(QLatin1String(LocationLookup::LatitudeStart), Memo1->toPlainText(),
                             QLatin1String(LocationLookup::LatitudeEnd));
    Latitude->setText(lat);
    Longitude->setText(lon);
    TypeMap = QStringLiteral("8");
    sButton1Click();
}
