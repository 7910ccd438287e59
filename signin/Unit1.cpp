#include "Unit1.h"

#include "catalogue/Unit4.h"
#include "catalogue/Unit5.h"
#include "data/AppError.h"
#include "map/Unit13.h"
#include "recipes/Unit6.h"
#include "reports/ReportsWindow.h"
#include "sales/Unit3.h"
#include "signin/ExitSequence.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "staff/Unit8.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"
#include "toolkit/MediaPlayer.h"
#include "toolkit/ScrollBars.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSaveFile>

TForm1 *Form1 = nullptr;

namespace {
const QString kMusicResource = QStringLiteral(":/Music");
} // namespace

TForm1::TForm1(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(789, 451);
    setPlacement(Placement::ScreenCentre);
    addDragHandle(Image1);
    setCloseButton(exit); // the window manager's close asks as the exit button does

    MediaPlayer1 = new MediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer1->move(0, height() + 10); // below the client area
    // The track loads in the background; a player that cannot play it says so
    // when it finds out, in the standard error box, after the event it came in.
    connect(
        MediaPlayer1, &MediaPlayer::failed, this, [](const QString &message) { Dialogs::showException(message); },
        Qt::QueuedConnection);

    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm1::SpeedButton1Click);
    connectCommand(SpeedButton2, &QAbstractButton::clicked, this, &TForm1::SpeedButton2Click);
    connectCommand(SpeedButton3, &QAbstractButton::clicked, this, &TForm1::SpeedButton3Click);
    connectCommand(SpeedButton4, &QAbstractButton::clicked, this, &TForm1::SpeedButton4Click);
    connectCommand(SpeedButton5, &QAbstractButton::clicked, this, &TForm1::SpeedButton5Click);
    connectCommand(SpeedButton6, &QAbstractButton::clicked, this, &TForm1::SpeedButton6Click);
    connectCommand(SpeedButton7, &QAbstractButton::clicked, this, &TForm1::SpeedButton7Click);
    connectCommand(SpeedButton8, &QAbstractButton::clicked, this, &TForm1::SpeedButton8Click);
    connectCommand(SpeedButton9, &QAbstractButton::clicked, this, &TForm1::SpeedButton9Click);
    connectCommand(exit, &QAbstractButton::clicked, this, &TForm1::exitClick);
    connectCommand(Button1, &QAbstractButton::clicked, this, &TForm1::Button1Click);
    makeKeyboardReachable();
    runCommand([this] { FormCreate(); });
}

void TForm1::makeKeyboardReachable()
{
    // Tab walks the sections as they read, users' first, then the music and
    // the exit; the mouse never leaves a focus frame behind (Tab focus only).
    const QList<QAbstractButton *> order{SpeedButton2, SpeedButton5, SpeedButton4, SpeedButton3, SpeedButton6,
                                         SpeedButton1, SpeedButton9, SpeedButton7, SpeedButton8, exit};
    for (QAbstractButton *button : order) {
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        // The captions are transparent: the focus is a light rounded frame,
        // kept as a transparent one otherwise so that nothing moves.
        QString own = button->styleSheet();
        own.replace(QStringLiteral("border: none;"), QString());
        button->setStyleSheet(QStringLiteral("SpeedButton { %1 border: 2px solid transparent; border-radius: 8px; }"
                                             " SpeedButton:focus { border-color: rgba(255, 255, 255, 170); }")
                                  .arg(own));
    }
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (enterPressesButton(watched, event))
        return true;
    return Form::eventFilter(watched, event);
}

void TForm1::FormCreate()
{
    applyRoundedShape();
    MediaPlayer1->hide();
    Button1Click();
}

void TForm1::FormShow()
{
    Label1->setText(QStringLiteral("Кассир: ") + Form2->ComboBox1->currentText() + QLatin1Char(' '));
}

void TForm1::Button1Click()
{
    const QString fileName = QString::fromLatin1(kMusicFile);
    QFile resource(kMusicResource);
    if (!resource.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("В программе нет ресурса «Music»."));

    // Written aside and put in place whole, so a failed copy never leaves a
    // truncated track; a file held open by another copy makes the commit fail.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    const auto failure = [&](const QString &reason) {
        return AppError(QStringLiteral("Не удалось записать файл «%1»: %2")
                            .arg(QDir::toNativeSeparators(QDir::current().absoluteFilePath(fileName)), reason));
    };
    MediaPlayer1->close(); // this copy's own player must not hold the old file
    if (!file.open(QIODevice::WriteOnly))
        throw failure(file.errorString());
    QByteArray chunk;
    while (!(chunk = resource.read(64 * 1024)).isEmpty()) {
        if (file.write(chunk) != chunk.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw failure(reason);
        }
    }
    if (resource.error() != QFileDevice::NoError) {
        file.cancelWriting();
        throw failure(resource.errorString());
    }
    if (!file.commit())
        throw failure(file.errorString());
    resource.close();

    MediaPlayer1->close();
    MediaPlayer1->setFileName(fileName);
    MediaPlayer1->open();
    MediaPlayer1->play();
}

void TForm1::SpeedButton1Click()
{
    hideScrollBars(Form3->DBGrid1);
    Form3->show();
    hide();
}

void TForm1::SpeedButton2Click()
{
    Form4->show();
    hide();
}

void TForm1::SpeedButton3Click()
{
    if (!Form2->AdministratorGate())
        return;
    Form8->show();
    hide();
}

void TForm1::SpeedButton4Click()
{
    Form13->show();
    hide();
}

void TForm1::SpeedButton5Click()
{
    Form6->show();
    hide();
}

void TForm1::SpeedButton6Click()
{
    if (!Form2->AdministratorGate())
        return;
    Form5->show();
    hide();
}

void TForm1::SpeedButton7Click()
{
    MediaPlayer1->pause();
    SpeedButton7->hide();
    SpeedButton8->show();
}

void TForm1::SpeedButton8Click()
{
    MediaPlayer1->play();
    SpeedButton8->hide();
    SpeedButton7->show();
}

void TForm1::SpeedButton9Click()
{
    if (!Form2->AdministratorGate())
        return;
    ReportsWindow::open(this);
}

void TForm1::exitClick()
{
    Form16->exec();
}
