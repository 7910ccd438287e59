/*
 * Replaces one employee's password in the staff database with the hash of a newly entered one.
 * setPassword checks the arguments, switches to the database's folder, confirms that the employee
 * exists and only then asks for the password, through readHidden on a terminal or readPiped
 * otherwise. The hash is stored in a short transaction after the input is complete. Scope guards
 * undo the temporary state on each way out: the terminal mode, the working folder and the password
 * text in memory.
 */
#include "SetPassword.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "signin/base/PasswordHash.h"
#include "tools/dbtool/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <iterator>
#include <windows.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

namespace DbTool {

namespace {

// Writing through a volatile pointer keeps the compiler from dropping the zeroing as useless just
// before the string is cleared.
void wipe(std::string &s)
{
    volatile char *p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

bool stdinIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

// One line from standard input without its line end; false at end of input
// before any character.
bool readLine(std::string &line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    // Input with Windows line ends leaves a carriage return here, which would otherwise become
    // part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

#ifdef Q_OS_WIN
// The console delivers UTF-16 through ReadConsoleW whatever its code page.
QString readHidden(const QString &prompt, QTextStream &err)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    // Echo goes off while line input stays on, so that ReadConsoleW returns when Enter is pressed.
    // The guard puts the former mode back on return.
    SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
    const auto restore = qScopeGuard([&] { SetConsoleMode(in, mode); });
    // The prompt once echo is off, so that nothing typed after it shows.
    err << prompt;
    err.flush();
    QString text;
    wchar_t buffer[256];
    // A line longer than the buffer arrives in several pieces, so reading goes on until the line
    // feed; each piece is erased from the buffer once appended.
    for (;;) {
        DWORD read = 0;
        if (!ReadConsoleW(in, buffer, DWORD(std::size(buffer)), &read, nullptr) || read == 0)
            break;
        text.append(QString::fromWCharArray(buffer, int(read)));
        SecureZeroMemory(buffer, sizeof buffer);
        if (text.endsWith(QLatin1Char('\n')))
            break;
    }
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // With echo off the Enter key does not move the cursor, so the line is ended by hand.
    err << "\n";
    err.flush();
    return text;
}
#else
// The terminal's mode while echo is off, for the signal handler: an
// interrupted prompt must not leave the terminal without echo.
termios g_savedMode{};
// Tells the handler that g_savedMode is filled. It is raised only after the copy is complete, and
// its type can be read and written whole around a signal.
volatile std::sig_atomic_t g_modeSaved = 0;

// Restores the terminal, then raises the same signal again with its default action, so that the
// process still ends by that signal and its parent sees so.
extern "C" void restoreModeAndDie(int signal)
{
    if (g_modeSaved)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedMode);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

QString readHidden(const QString &prompt, QTextStream &err)
{
    termios old{};
    const bool haveMode = tcgetattr(STDIN_FILENO, &old) == 0;
    using Handler = void (*)(int);
    Handler previousInt = SIG_DFL, previousTerm = SIG_DFL, previousHup = SIG_DFL;
    // The order matters: the mode is saved and the handlers are installed before echo goes off, so
    // an interrupt at any later point finds a mode to restore. Without a readable mode nothing is
    // changed, and the guard has nothing to undo.
    if (haveMode) {
        g_savedMode = old;
        g_modeSaved = 1;
        previousInt = std::signal(SIGINT, restoreModeAndDie);
        previousTerm = std::signal(SIGTERM, restoreModeAndDie);
        previousHup = std::signal(SIGHUP, restoreModeAndDie);
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still shows the line end, so Enter moves to the next line although the password
        // stays hidden.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // Only now, with echo off and what was typed before flushed: a line typed
    // as soon as the prompt shows is neither echoed nor thrown away.
    err << prompt;
    err.flush();
    const auto restore = qScopeGuard([&] {
        if (!haveMode)
            return;
        // The mode comes back while the handlers are still installed; the previous ones return
        // last.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        g_modeSaved = 0;
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
        std::signal(SIGHUP, previousHup);
    });
    std::string line;
    readLine(line);
    // Typed text is in the local 8-bit encoding, while readPiped below takes UTF-8 whatever the
    // locale.
    QString text = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    wipe(line);
    return text;
}
#endif

QString readPiped()
{
    std::string line;
    readLine(line);
    QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    wipe(line);
    return text;
}

} // namespace

const CommandSpec &setPasswordSpec()
{
    static const CommandSpec spec{
        QStringLiteral("set-password"),
        QStringLiteral("[DIR] --id N"),
        QStringLiteral("сохранить новый пароль сотрудника с № N (вводится без отображения или читается со "
                       "стандартного ввода)"),
        {{{QStringLiteral("id")},
          QStringLiteral("N"),
          QStringLiteral("№ сотрудника в sotr.mdb"),
          QStringLiteral("№ сотрудника")}},
        {{QStringLiteral("DIR"), QStringLiteral("папка с sotr.mdb (по умолчанию текущая)")}},
        1};
    return spec;
}

int setPassword(const QStringList &args, QTextStream &out, QTextStream &err)
{
    CommandLine line(setPasswordSpec());
    if (const auto code = line.parse(args, out, err))
        return *code;
    const QString folder = line.arguments().value(0, QStringLiteral("."));
    const QString idText = line.value(QStringLiteral("id"));
    if (!line.isSet(QStringLiteral("id")))
        return line.usageError(err, QStringLiteral("Укажите № сотрудника: --id N."));
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    // A bad number is a wrong command line and returns 2; failures after this point return 1.
    if (!ok || id < 1) {
        err << "Номер сотрудника должен быть целым положительным числом: " << Quote::guillemets(idText) << ".\n";
        return 2;
    }
    if (!QFileInfo(folder).isDir()) {
        err << "Папка не найдена: " << Quote::guillemets(QDir::toNativeSeparators(folder)) << ".\n";
        return 1;
    }

    // Made absolute before the working folder changes: a relative "data" would afterwards resolve
    // to data/data.
    const QString file = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(Schema::kStaffFile));
    // The connection texts name the file relative to the working folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    // Declared outside the try block, so the connection is closed before the folder is switched
    // back.
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    try {
        Connection connection(Schema::kStaffConnection);
        // Checked before the prompt, so that nobody types a password that could not be stored.
        connection.requireWritable();
        {
            // The inner block ends this statement before the prompt, so no query stays open while
            // the user types.
            Statement find(connection, QStringLiteral("SELECT 1 FROM Sotr WHERE № = :id"));
            find.bind(1, id);
            if (!find.step()) {
                err << "Сотрудника с № " << id << " нет в «" << file << "».\n";
                return 1;
            }
        }

        QString password;
        // Erases the password on each return below and also when an AppError is thrown.
        const auto forget = qScopeGuard([&] { PasswordHash::wipe(password); });
        if (stdinIsTerminal()) {
            password = readHidden(QStringLiteral("Новый пароль: "), err);
            QString again = readHidden(QStringLiteral("Повторите пароль: "), err);
            // The result is kept in a flag so that the second copy can be erased before either
            // outcome is handled.
            const bool same = password == again;
            PasswordHash::wipe(again);
            if (!same) {
                err << "Пароли не совпадают; пароль не изменён.\n";
                return 1;
            }
        } else {
            password = readPiped();
        }
        // Covers both sources: two empty entries match each other, and piped input may end before
        // any character.
        if (password.isEmpty()) {
            err << "Пароль не может быть пустым; пароль не изменён.\n";
            return 1;
        }

        // Hashed before begin(), so the transaction spans only the update.
        const QString stored = PasswordHash::hash(password);
        connection.begin();
        Statement update(connection, QStringLiteral("UPDATE Sotr SET Пароль = :password WHERE № = :id"));
        update.bind(1, stored);
        update.bind(2, id);
        update.step();
        // No transaction covered the wait for input, so the employee may have been deleted since
        // the first check; then no row changes and the update is rolled back.
        if (connection.changes() != 1) {
            connection.rollback();
            err << "Сотрудника с № " << id << " нет в «" << file << "».\n";
            return 1;
        }
        connection.commit();
    } catch (const AppError &error) {
        err << error.message() << "\n";
        return 1;
    }
    out << "Пароль сотрудника № " << id << " сохранён.\n";
    return 0;
}

} // namespace DbTool
