#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QLineEdit;

// What an editing dialog put into its boxes when it loaded a record, so that
// "Применить" writes back only the fields the user changed: a field left alone
// keeps its stored value exactly (its full precision, its stored date form,
// text a box could not hold). A value longer than its box can hold is shown
// cut, with the box made read-only, and named in cutFields().
class LoadedText
{
public:
    // Forgets what was loaded; every box given to load() becomes editable again.
    void clear();

    // Puts text into box for field and remembers what the box then shows.
    void load(const QString &field, QLineEdit *box, const QString &text);

    // Whether the box's current text differs from what loading left in it (a
    // field that was never loaded counts as changed).
    bool changed(const QString &field, const QString &current) const;

    // Fields whose values did not fit their boxes, in loading order.
    const QStringList &cutFields() const { return m_cut; }

    // The warning for cutFields(), with the name shown for each; empty when
    // nothing was cut.
    QString cutWarning(const QHash<QString, QString> &shownNames) const;

private:
    QHash<QString, QString> m_shown;
    QStringList m_cut;
    QList<QLineEdit *> m_locked;
};
