#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextStream;

// Creation of the two database files, empty or with demo data. The application
// itself never creates a database; this is for installation and tests.
namespace DbTool {

struct CommandSpec;

// Creates sotr.mdb and tovar.mdb in dir (SQLite format, the fixed schema).
// Refuses with AppError when either file already exists; nothing is created then.
void createDatabases(const QString &dir, bool demo);
void createStaffDatabase(const QString &path, bool demo);
void createAssortmentDatabase(const QString &path, bool demo);

// sdobnica-db create [--demo] [DIR]; args are those after "create".
const CommandSpec &createSpec();
int createCommand(const QStringList &args, QTextStream &out, QTextStream &err);

struct DemoEmployee
{
    int key; // № as the engine assigns it: 1, 2, 3 ... in this order
    const char *surname;
    const char *firstName;
    const char *birthDate; // yyyy-MM-dd
    const char *sex;
    double salary;
    bool photo;
};

struct DemoProduct
{
    const char *name;
    const char *maker;
    const char *inStock;
    const char *madeOn; // yyyy-MM-dd
    double price;
};

int demoEmployeeCount();
const DemoEmployee &demoEmployee(int index);
int demoProductCount();
const DemoProduct &demoProduct(int index);

// The demo password of the employee with key, as it is typed at the login;
// the demo database stores its hashed form (signin/base/PasswordHash.h).
QString demoPassword(int key);

// The demo passwords in their stored, hashed form, in demo employee order.
const QStringList &demoPasswordHashes();

// A small portrait-like bitmap (BMP file bytes) for the employee with key.
QByteArray demoPhoto(int key);

} // namespace DbTool
