/*
 * Fills the boxes of an editing dialog and keeps, by field name, the text each box showed
 * afterwards, so that changed() can later tell edits from untouched values. Call clear() before
 * loading another record, since cut fields and locked boxes otherwise pile up.
 */
#include "toolkit/LoadedText.h"

#include "toolkit/MaskDateEdit.h"

#include <QLineEdit>
#include <QLocale>

void LoadedText::clear()
{
    // The boxes are held as plain pointers, so they must still exist here.
    for (QLineEdit *box : std::as_const(m_locked))
        box->setReadOnly(false);
    m_locked.clear();
    m_shown.clear();
    m_cut.clear();
}

void LoadedText::load(const QString &field, QLineEdit *box, const QString &text)
{
    if (auto *date = qobject_cast<MaskDateEdit *>(box)) {
        date->setMaskText(text);
        // Dates are remembered with their blanks, so changed() must be given maskText(), not
        // text().
        m_shown.insert(field, date->maskText());
        return;
    }
    // QLineEdit silently keeps only the first maxLength() characters.
    if (text.size() > box->maxLength()) {
        m_cut.append(field);
        box->setReadOnly(true);
        m_locked.append(box);
    }
    box->setText(text);
    // Read back from the box, not taken from text: with a limit of 3, "abcde" is remembered as
    // "abc" and the cut field counts as unchanged.
    m_shown.insert(field, box->text());
}

bool LoadedText::changed(const QString &field, const QString &current) const
{
    const auto it = m_shown.constFind(field);
    return it == m_shown.constEnd() || *it != current;
}

QString LoadedText::cutWarning(const QHash<QString, QString> &shownNames) const
{
    if (m_cut.isEmpty())
        return {};
    QStringList names;
    for (const QString &field : m_cut)
        names << QStringLiteral("«%1»").arg(shownNames.value(field, field));
    // Qt's default limit, 32767; the figure fits boxes that keep that default.
    const int limit = QLineEdit().maxLength();
    return QStringLiteral("%1 %2 длиннее %3 знаков и не %4 в поле ввода целиком. Здесь %5 можно только оставить "
                          "без изменений: при «Применить» %6 в базе прежним.")
        .arg(names.size() == 1 ? QStringLiteral("Значение поля") : QStringLiteral("Значения полей"),
             names.join(QStringLiteral(", ")), QLocale(QLocale::Russian).toString(limit),
             names.size() == 1 ? QStringLiteral("помещается") : QStringLiteral("помещаются"),
             names.size() == 1 ? QStringLiteral("его") : QStringLiteral("их"),
             names.size() == 1 ? QStringLiteral("оно останется") : QStringLiteral("они останутся"));
}
