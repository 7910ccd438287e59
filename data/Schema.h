#pragma once

#include <QString>
#include <QStringList>

// Fixed names of the two database files, their tables, columns, query texts and
// value vocabularies. The connection texts keep their historical form; only the
// "Data Source" part is used (data/Connection.cpp).
namespace Schema {

inline const QString kStaffConnection =
    QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=sotr.mdb;Persist Security Info=False");
inline const QString kAssortmentConnection =
    QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=tovar.mdb;Persist Security Info=False");
inline const QString kStaffFile = QStringLiteral("sotr.mdb");
inline const QString kAssortmentFile = QStringLiteral("tovar.mdb");

// Query texts at load.
inline const QString kStaffQuery = QStringLiteral("select* from Sotr");            // Form8
inline const QString kSalesQuery = QStringLiteral("select*from Ассортимент");      // Form3
inline const QString kPriceListQuery = QStringLiteral("SELECT* FROM Ассортимент"); // Form4
inline const QString kProductsQuery = QStringLiteral("select* from Ассортимент");  // Form5
inline const QString kStaffReopenQuery = QStringLiteral("SELECT * FROM sotr");     // after a commission

// On the server: one change stamp per table, bumped by its statement
// triggers at every write, whoever writes (sdobnica-db server-init).
inline const QString kStampTable = QStringLiteral("Версии_таблиц");
inline const QString kStampTableName = QStringLiteral("Таблица");
inline const QString kStampValue = QStringLiteral("Версия");
inline const QString kStampTrigger = QStringLiteral("Версия_таблицы");

inline const QString kStaffTable = QStringLiteral("Sotr");
inline const QString kAssortmentTable = QStringLiteral("Ассортимент");
// The café's own administrators: employee numbers (Sotr.№), beside Sotr.
inline const QString kAdministratorsTable = QStringLiteral("Администраторы");

// Sotr. The login list reads surname and first name by position (table order).
inline const QString kKey = QStringLiteral("№");
inline const QString kSurname = QStringLiteral("Фамилия");
inline constexpr int kSurnamePosition = 1;
inline const QString kFirstName = QStringLiteral("Имя");
inline constexpr int kFirstNamePosition = 2;
inline const QString kBirthDate = QStringLiteral("Дата_рождения");
inline const QString kSex = QStringLiteral("Пол");
inline const QString kSalary = QStringLiteral("Зарплата");
inline const QString kPassword = QStringLiteral("Пароль");
inline const QString kPhoto = QStringLiteral("Фото");

// Ассортимент. The sales counter reads name and price by position.
inline const QString kName = QStringLiteral("Наименование");
inline constexpr int kNamePosition = 0;
inline const QString kMaker = QStringLiteral("Изготовитель");
inline const QString kInStock = QStringLiteral("В_наличии");
inline const QString kMadeOn = QStringLiteral("Дата_изготовления");
inline const QString kPrice = QStringLiteral("Цена");
inline constexpr int kPricePosition = 4;

// Vocabularies
inline const QString kMale = QStringLiteral("Муж.");
inline const QString kFemale = QStringLiteral("Жен.");
inline const QString kStockYes = QStringLiteral("Есть");
inline const QString kStockNo = QStringLiteral("Нету");

inline const QString kStaffDdl =
    QStringLiteral("CREATE TABLE Sotr (№ INTEGER PRIMARY KEY AUTOINCREMENT, Фамилия TEXT, Имя TEXT, "
                   "Дата_рождения DATE, Пол TEXT, Зарплата REAL, Пароль TEXT, Фото BLOB)");
// Quoted, so that the same text makes the table in a file and on the server.
inline const QString kAdministratorsDdl = QStringLiteral("CREATE TABLE \"Администраторы\" (\"№\" INTEGER PRIMARY KEY)");
inline const QString kAssortmentDdl =
    QStringLiteral("CREATE TABLE Ассортимент (Наименование TEXT, Изготовитель TEXT, В_наличии TEXT, "
                   "Дата_изготовления DATE, Цена REAL)");

} // namespace Schema
