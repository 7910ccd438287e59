#include "support_signin.h"

#include "signin/Unit1.h"
#include "signin/Unit2.h"

#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <string>

#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
#define SDOBNICA_WATCH_FREE 1
#include <malloc.h>

// Every block the process frees is looked at before glibc takes it back: a
// freed copy of the password is the usual way one lingers, and glibc soon
// hands the block to someone else, so a later look at memory would miss it
// only by chance.
extern "C" void __libc_free(void *);
namespace {
const char *g_watched = nullptr;
size_t g_watchedSize = 0;
int g_freedCopies = 0;
} // namespace
extern "C" void free(void *block)
{
    if (block && g_watched) {
        const size_t size = malloc_usable_size(block);
        if (size >= g_watchedSize && memmem(block, size, g_watched, g_watchedSize))
            ++g_freedCopies;
    }
    __libc_free(block);
}
#endif

// Where the typed password may go: nowhere it outlives the login, and the
// check of a stored value never takes longer than a login can wait.
class PasswordSafetyTest : public QObject
{
    Q_OBJECT

    // Spelled backwards here, so that the forward UTF-8 bytes exist only where
    // the test puts them and where the program copies them.
    static std::string password()
    {
        std::string s = "q1937#\xb0\xd0\x86\xd1\xb8\xd0\xbd\xd0-\xb1\xd0\xbe\xd0\xb4\xd0\xa1\xd0";
        std::reverse(s.begin(), s.end());
        return s;
    }
    // PBKDF2-HMAC-SHA256 of that password as the program stores it, made with
    // another implementation so that nothing here hashes the password.
    static QString stored()
    {
        return QStringLiteral("pbkdf2-sha256$120000$bWVtb3J5LXRlc3Qtc2FsdA==$"
                              "YA7DrGeEP6FoAYpHXZI1eSC8nHt+3jYe7KEycIdx0cI=");
    }

    // Places in writable memory holding needle, apart from needle's own buffer.
    static int copiesInMemory(const std::string &needle)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return -1;
        int copies = 0;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5 || !fields[1].startsWith("rw"))
                continue;
            const QByteArray path = fields.size() > 5 ? fields[5] : QByteArray();
            if (path.startsWith("/dev/") || path == "[vvar]" || path == "[vsyscall]")
                continue;
            const QList<QByteArray> range = fields[0].split('-');
            const auto *p = reinterpret_cast<const char *>(range[0].toULongLong(nullptr, 16));
            const auto *end = reinterpret_cast<const char *>(range[1].toULongLong(nullptr, 16));
            while (p + needle.size() <= end) {
                const auto *hit = static_cast<const char *>(memmem(p, size_t(end - p), needle.data(), needle.size()));
                if (!hit)
                    break;
                if (hit != needle.data())
                    ++copies;
                p = hit + 1;
            }
        }
        return copies;
    }

    static void type(QWidget *field, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &release);
        }
    }

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void noUtf8CopyOfThePasswordOutlivesTheLogin()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads the process's memory map from /proc");
#endif
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the address sanitizer's shadow memory cannot be read as plain memory");
#endif
        AppFixture app(signInWith(Staff{{1, QStringLiteral("Петрова"), QStringLiteral("Анна"), stored()}}));
        QVERIFY(app.started());
        const std::string utf8 = password();
        QCOMPARE(copiesInMemory(utf8), 0);
#ifdef SDOBNICA_WATCH_FREE
        g_freedCopies = 0;
        g_watched = utf8.data();
        g_watchedSize = utf8.size();
#endif
        Form2->ComboBox1->setCurrentIndex(0);
        type(Form2->Edit2, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
        QVERIFY2(app.script().prompts().isEmpty(), qPrintable(app.script().report()));
        QVERIFY(Form1->isVisible());
#ifdef SDOBNICA_WATCH_FREE
        g_watched = nullptr;
        QCOMPARE(g_freedCopies, 0);
#endif
        QCOMPARE(copiesInMemory(utf8), 0);
    }

    // A crafted value in the staff file asking for a huge number of rounds is
    // refused at once with a message, and the window stays as it was.
    void aHashAskingForTooMuchWorkIsRefusedWithAMessage()
    {
        const QString crafted = QStringLiteral("pbkdf2-sha256$10000000$bWVtb3J5LXRlc3Qtc2FsdA==$") +
                                QString::fromLatin1(QByteArray(64, 'k').toBase64());
        AppFixture app(signInWith(Staff{{1, QStringLiteral("Петрова"), QStringLiteral("Анна"), crafted}}));
        QVERIFY(app.started());
        app.script().pushButton(Dialogs::Button::Ok);
        logIn(0, QStringLiteral("anything"));
        QCOMPARE(app.script().prompts().size(), 1);
        const QString shown = app.script().lastPrompt().text;
        QVERIFY2(shown.contains(QStringLiteral("слишком много времени")), qPrintable(shown));
        QVERIFY2(shown.contains(QLocale(QLocale::Russian).toString(10000000)), qPrintable(shown));
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form1->isVisible());
        QCOMPARE(Form2->Edit2->text(), QStringLiteral("anything"));
    }
};

SDOBNICA_TEST_MAIN(PasswordSafetyTest)
#include "test_password_safety.moc"
