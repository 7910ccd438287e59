/*
 * Asks for one answer per row of a request and returns them in row order, or nothing when the user
 * cancels. With a script installed the questions go to it as one prompt; otherwise a modal dialog
 * shows a table whose last column is editable. On both routes request.check, if set, sees the
 * complete list, and a refusal is shown as a warning while the question stays open. Only an
 * accepted list leaves quantities.
 */
#include "toolkit/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Dialogs {

namespace {

// Columns count from 0: caption, limit, then the answer, the only one answers() reads.
constexpr int kAnswerColumn = 2;

// Three rows make a prompt text of four entries, the request's own text and one for each row, and
// a default value of three.
std::optional<QStringList> scripted(Script *script, const QuantitiesRequest &request)
{
    Prompt prompt;
    prompt.kind = Kind::Quantities;
    prompt.caption = request.caption;
    QStringList text{request.text};
    QStringList defaults;
    for (const QuantityRow &row : request.rows) {
        // One arg call takes both values, so a %2 inside a caption stays as it is.
        text << QStringLiteral("%1: %2").arg(row.caption, row.limit);
        defaults << row.value;
    }
    prompt.text = text.join(QLatin1Char('\n'));
    prompt.value = defaults.join(QLatin1Char('\n'));
    prompt.buttons = {Button::Ok, Button::Cancel};
    prompt.defaultButton = Button::Ok;
    // The dialog stays after a refusal: the script is asked again.
    for (;;) {
        const Answer a = script->answer(prompt);
        if (a.button != Button::Ok)
            return std::nullopt;
        // The list is made to fit the rows: for three rows, 5 and 7 on two lines become 5, 7 and
        // an empty string, and a fourth line is dropped.
        QStringList answers = a.text.split(QLatin1Char('\n'));
        while (answers.size() < request.rows.size())
            answers << QString();
        answers = answers.mid(0, request.rows.size());
        const QString refusal = request.check ? request.check(answers) : QString();
        if (refusal.isEmpty())
            return answers;
        warning(refusal);
    }
}

// A cell still being edited holds its text in its editor, and the view keeps
// the Enter that ends the editing to itself: Enter in a cell takes its text
// and goes on to the dialog's default button, so one Enter confirms.
class AnswerTable final : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    void commitOpenEditor()
    {
        // indexWidget also finds the open editor of the current cell and gives null when none is
        // open. commitData stores the text but leaves the editor open.
        if (QWidget *editor = indexWidget(currentIndex()))
            commitData(editor);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() == EditingState) {
            commitOpenEditor();
            // An ignored key event goes on to the parent, and QDialog clicks its default button.
            event->ignore();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

class QuantitiesDialog final : public QDialog
{
public:
    QuantitiesDialog(const QuantitiesRequest &request, QWidget *parent) : QDialog(parent), m_request(request)
    {
        setWindowTitle(request.caption);
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(request.text, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);

        m_table = new AnswerTable(int(request.rows.size()), 3, this);
        m_table->setAccessibleName(request.text);
        m_table->setHorizontalHeaderLabels(request.headers);
        m_table->verticalHeader()->hide();
        m_table->setSelectionMode(QAbstractItemView::SingleSelection);
        // A cell opens for editing as soon as it becomes current, without a double click.
        m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
        // Tab leaves the table for the buttons; the arrows walk its rows.
        m_table->setTabKeyNavigation(false);
        for (int r = 0; r < request.rows.size(); ++r) {
            const QuantityRow &row = request.rows[r];
            auto *caption = new QTableWidgetItem(row.caption);
            caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            auto *limit = new QTableWidgetItem(row.limit);
            limit->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            limit->setTextAlignment(Qt::AlignCenter);
            auto *answer = new QTableWidgetItem(row.value);
            answer->setTextAlignment(Qt::AlignCenter);
            m_table->setItem(r, 0, caption);
            m_table->setItem(r, 1, limit);
            m_table->setItem(r, kAnswerColumn, answer);
        }
        m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_table->resizeColumnToContents(1);
        m_table->resizeColumnToContents(kAnswerColumn);
        if (!request.rows.isEmpty())
            m_table->setCurrentCell(0, kAnswerColumn);
        layout->addWidget(m_table);

        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QuantitiesDialog::tryAccept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        // Each row adds 28 pixels up to the eighth: three rows give a height of 224, eight or more
        // 364.
        resize(460, 140 + 28 * int(std::min<qsizetype>(request.rows.size(), 8)));
    }

    QStringList answers() const
    {
        QStringList out;
        // item() is not null here, as the constructor fills this column in every row.
        for (int r = 0; r < m_table->rowCount(); ++r)
            out << m_table->item(r, kAnswerColumn)->text();
        return out;
    }

private:
    void tryAccept()
    {
        // Must come before answers(), which reads the items and not the editor.
        m_table->commitOpenEditor();
        const QString refusal = m_request.check ? m_request.check(answers()) : QString();
        if (!refusal.isEmpty()) {
            warning(refusal);
            return;
        }
        accept();
    }

    // A reference, not a copy: the request must outlive the dialog, as it does while quantities
    // waits in exec.
    const QuantitiesRequest &m_request;
    AnswerTable *m_table = nullptr;
};

} // namespace

std::optional<QStringList> quantities(const QuantitiesRequest &request)
{
    if (Script *script = installedScript())
        return scripted(script, request);
    QuantitiesDialog dialog(request, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answers();
}

} // namespace Dialogs
