#pragma once

#include <QObject>
#include <functional>

// Runs a handler as a command: an exception escaping it (AppError or any
// std::exception) is shown in the standard error box and the command ends
// there. No exception ever crosses Qt's event loop.
bool runCommand(const std::function<void()> &command); // false when it threw

// connectCommand(Button1, &QPushButton::clicked, this, &TForm2::Button1Click)
template <typename Sender, typename Signal, typename Receiver, typename Method>
QMetaObject::Connection connectCommand(Sender *sender, Signal signal, Receiver *receiver, Method method)
{
    return QObject::connect(sender, signal, receiver,
                            [receiver, method]() { runCommand([&] { (receiver->*method)(); }); });
}
