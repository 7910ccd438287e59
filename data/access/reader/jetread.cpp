// sdobnica-jetread: reads one Access file into the new file of a conversion.
// Started by the program itself (AccessImport::convertFolder), so that libmdb,
// which trusts what it reads, can only ever crash this process.
#include "data/access/AccessReader.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return AccessImport::runReader(args);
}
