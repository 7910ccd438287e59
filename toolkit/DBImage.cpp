/*
 * Decodes the BMP bytes held in one field of a dataset's current record and paints the picture
 * stretched over the frame's contents. A change of dataset, field or record leads to refresh(),
 * which decodes once into m_picture; paintEvent() draws that stored image without reading the
 * dataset. Notices come through the dataset's DatasetLink, so a walk with the controls disabled
 * costs no decoding per record.
 */
#include "toolkit/DBImage.h"

#include <QPainter>

#include "data/Dataset.h"
#include "toolkit/DatasetLink.h"

DBImage::DBImage(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void DBImage::setDataset(Dataset *dataset)
{
    // Without this the previous dataset would go on refreshing the box.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        const DatasetLink *link = DatasetLink::of(dataset);
        m_connections << connect(link, &DatasetLink::currentChanged, this, &DBImage::refresh)
                      << connect(link, &DatasetLink::rowsReset, this, &DBImage::refresh)
                      << connect(link, &DatasetLink::stateChanged, this, &DBImage::refresh)
                      << connect(link, &DatasetLink::rowChanged, this, [this](int row) {
                             // Other rows do not affect the picture, so their changes cost no
                             // decoding.
                             if (m_dataset && row == m_dataset->currentRow())
                                 refresh();
                         });
    }
    refresh();
}

void DBImage::setField(const QString &field)
{
    m_field = field;
    refresh();
}

void DBImage::refresh()
{
    QImage picture;
    if (m_dataset && m_dataset->isActive() && !m_field.isEmpty() &&
        (m_dataset->currentRow() >= 0 || m_dataset->state() == Dataset::State::Insert)) {
        try {
            const QVariant value = m_dataset->fieldValue(m_field);
            if (!value.isNull()) {
                const QByteArray bytes = value.toByteArray();
                if (!bytes.isEmpty())
                    picture = QImage::fromData(bytes, "BMP");
            }
        } catch (...) {
            // A missing column or unreadable value shows as blank; painting
            // never raises an error box.
        }
    }
    // Reached after a failed read too, so the previous record's picture does not stay on show.
    m_picture = picture;
    update();
}

void DBImage::paintEvent(QPaintEvent *event)
{
    {
        // The painter has its own block so that it ends before QFrame::paintEvent() opens another
        // on the same widget.
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.fillRect(area, palette().color(QPalette::Base));
        if (!m_picture.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(area, m_picture);
        }
    }
    QFrame::paintEvent(event);
}
