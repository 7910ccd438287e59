/*
 * Turns an engine failure into the sentence the user reads. The kind of failure picks the wording
 * in message(), and the names in Details sharpen it; where a name is missing the wording becomes
 * more general, and the engine's own text may follow as a detail. For SQLite, parseSqliteText()
 * can fill Details beforehand by taking the names out of that text. Nothing is kept between calls
 * except compiled patterns, which do not change.
 */
#include "data/EngineErrors.h"
#include "data/Quote.h"

#include <QRegularExpression>

namespace EngineErrors {

namespace {

QString q(const QString &name)
{
    return Quote::guillemets(name);
}

// "поля «C» таблицы «T»", "поля «C»", "таблицы «T»"
QString fieldOf(const Details &d)
{
    // Both names go into one arg() call, which fills the places in a single pass; with chained
    // calls a table name would also land in a column name that contains "%2".
    if (!d.column.isEmpty() && !d.table.isEmpty())
        return QStringLiteral("поля %1 таблицы %2").arg(q(d.column), q(d.table));
    if (!d.column.isEmpty())
        return QStringLiteral("поля %1").arg(q(d.column));
    if (!d.table.isEmpty())
        return QStringLiteral("таблицы %1").arg(q(d.table));
    // An empty result tells message() that neither name is known, and it picks the general
    // sentence.
    return {};
}

QString withDetail(const QString &sentence, const QString &engineText)
{
    if (engineText.trimmed().isEmpty())
        return sentence;
    // Joined with +, so percent signs in the engine's text stay as they are.
    return sentence + QStringLiteral(" Подробности: ") + engineText.trimmed();
}

} // namespace

QString message(Failure failure, const QString &database, const Details &d)
{
    const QString db = q(database);
    switch (failure) {
    case Failure::MissingTable:
        if (d.table.isEmpty())
            return withDetail(QStringLiteral("В базе данных %1 нет нужной таблицы.").arg(db), d.engineText);
        // The engine's text is left out here even when present: the sentence already names the
        // table.
        return QStringLiteral("В базе данных %1 нет таблицы %2.").arg(db, q(d.table));
    case Failure::MissingColumn: {
        if (d.column.isEmpty())
            return withDetail(QStringLiteral("В базе данных %1 нет нужного поля.").arg(db), d.engineText);
        // Carries its own leading blank, so that without a table no gap is left before the full
        // stop.
        const QString where = d.table.isEmpty() ? QString() : QStringLiteral(" в таблице %1").arg(q(d.table));
        return QStringLiteral("В базе данных %1 нет поля %2%3.").arg(db, q(d.column), where);
    }
    case Failure::Duplicate: {
        // A table alone is enough to count as named: fieldOf() then gives "таблицы «T»", and the
        // general sentence is not used.
        const QString f = fieldOf(d);
        return f.isEmpty()
                   ? withDetail(QStringLiteral("Запись не сохранена: такая запись уже есть в базе данных %1.").arg(db),
                                d.engineText)
                   : QStringLiteral("Запись не сохранена: такое значение %1 уже есть в другой записи (база данных %2).")
                         .arg(f, db);
    }
    case Failure::Required: {
        const QString f = fieldOf(d);
        return f.isEmpty()
                   ? withDetail(QStringLiteral("Запись не сохранена: не заполнено обязательное поле "
                                               "(база данных %1).")
                                    .arg(db),
                                d.engineText)
                   : QStringLiteral("Запись не сохранена: значение %1 обязательно (база данных %2).").arg(f, db);
    }
    case Failure::Check:
        // A named constraint goes into the sentence and an empty detail is passed, so withDetail()
        // adds nothing. Without a name the engine's text is the only clue left.
        return withDetail(
            d.constraint.isEmpty()
                ? QStringLiteral("Запись не сохранена: значение не прошло проверку базы данных %1.").arg(db)
                : QStringLiteral("Запись не сохранена: значение не прошло проверку %1 базы данных %2.")
                      .arg(q(d.constraint), db),
            d.constraint.isEmpty() ? d.engineText : QString());
    // One sentence covers both directions of a broken reference, so only the engine's text can
    // tell which one it was.
    case Failure::Reference:
        return withDetail(QStringLiteral("Запись не сохранена: она ссылается на отсутствующую запись или на неё "
                                         "ссылаются другие (база данных %1).")
                              .arg(db),
                          d.engineText);
    case Failure::TypeMismatch: {
        const QString f = fieldOf(d);
        return withDetail(f.isEmpty()
                              ? QStringLiteral("Значение не подходит по типу (база данных %1).").arg(db)
                              : QStringLiteral("Значение не подходит по типу для %1 (база данных %2).").arg(f, db),
                          d.engineText);
    }
    // From here to CantOpen the sentence depends on the database name alone; whatever Details
    // holds has no effect.
    case Failure::Busy:
        return QStringLiteral("База данных %1 занята другой программой. Повторите попытку позже.").arg(db);
    case Failure::ReadOnly:
        return QStringLiteral("Файл базы данных %1 доступен только для чтения: изменения не сохранены.").arg(db);
    case Failure::ServerReadOnly:
        return QStringLiteral("Сервер базы данных %1 не разрешает этой учётной записи изменять данные: изменения не "
                              "сохранены.")
            .arg(db);
    case Failure::Full:
        return QStringLiteral("Недостаточно места на диске для файла базы данных %1: изменения не сохранены.").arg(db);
    case Failure::Damaged:
        return QStringLiteral("Файл базы данных %1 повреждён.").arg(db);
    case Failure::NotADatabase:
        return QStringLiteral("Файл %1 не является базой данных программы.").arg(db);
    case Failure::Io:
        return QStringLiteral("Ошибка чтения или записи файла базы данных %1.").arg(db);
    case Failure::CantOpen:
        return QStringLiteral("Не удалось открыть файл базы данных %1.").arg(db);
    case Failure::BadStatement:
        return withDetail(QStringLiteral("Запрос к базе данных %1 составлен неверно.").arg(db), d.engineText);
    case Failure::TooBig:
        return QStringLiteral("Значение слишком велико для базы данных %1: изменения не сохранены.").arg(db);
    // This sentence and the one for Timeout tell the user that nothing was written, so they fit
    // only failures after which no change was committed.
    case Failure::ConnectionLost:
        return QStringLiteral("Связь с сервером базы данных %1 потеряна: операция не выполнена, ничего не "
                              "записано. Следующая операция подключится заново.")
            .arg(db);
    case Failure::Timeout:
        return QStringLiteral("Сервер базы данных %1 не ответил вовремя: операция отменена, ничего не записано. "
                              "Повторите попытку позже.")
            .arg(db);
    // Leaves the switch for the general sentence below. As there is no default label, a compiler
    // can warn when a new Failure has no case.
    case Failure::Other:
        break;
    }
    return withDetail(QStringLiteral("Ошибка базы данных %1.").arg(db), d.engineText);
}

Details parseSqliteText(const QString &text)
{
    Details d;
    // Kept whatever the patterns find, so a text that matches none of them can still reach the
    // user as a detail.
    d.engineText = text;
    static const QRegularExpression noSuch(QStringLiteral("^no such (table|column): (.+)$"));
    // The capture ends at the first comma: "UNIQUE constraint failed: T.a, T.b" gives T.a alone.
    static const QRegularExpression constraint(
        QStringLiteral("^(?:UNIQUE|NOT NULL|PRIMARY KEY) constraint failed: ([^,]+)"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (.+)$"));
    if (const auto m = noSuch.match(text); m.hasMatch()) {
        QString name = m.captured(2).trimmed();
        if (m.captured(1) == QLatin1String("table")) {
            const qsizetype dot = name.indexOf(u'.'); // "main.T"
            d.table = dot >= 0 ? name.mid(dot + 1) : name;
        } else {
            // Split at the last dot, so a schema stays with the table: "main.T.C" gives table
            // "main.T" and column "C".
            const qsizetype dot = name.lastIndexOf(u'.');
            if (dot >= 0) {
                d.table = name.left(dot);
                d.column = name.mid(dot + 1);
            } else {
                d.column = name;
            }
        }
    } else if (const auto c = constraint.match(text); c.hasMatch()) {
        const QString name = c.captured(1).trimmed();
        // Split at the first dot, so a dot inside the column name stays there: "T.a.b" gives table
        // "T" and column "a.b".
        const qsizetype dot = name.indexOf(u'.');
        if (dot >= 0) {
            d.table = name.left(dot);
            d.column = name.mid(dot + 1);
        } else {
            d.column = name;
        }
    } else if (const auto k = check.match(text); k.hasMatch()) {
        // Table and column stay empty on this path; message() names the constraint instead.
        d.constraint = k.captured(1).trimmed();
    }
    return d;
}

} // namespace EngineErrors
