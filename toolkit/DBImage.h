#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>

class Dataset;

// A picture box bound to a blob column of a dataset's current record. The
// bytes are read as a BMP file and the picture is stretched to fill the box;
// no value, empty or undecodable bytes leave the box blank.
class DBImage : public QFrame
{
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }
    void setField(const QString &field); // e.g. "Фото"
    QString field() const { return m_field; }

    // The decoded picture of the current record; null when blank.
    QImage picture() const { return m_picture; }
    bool isBlank() const { return m_picture.isNull(); }

    // Reads the current record again.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<Dataset> m_dataset;
    QString m_field;
    QImage m_picture;
    QList<QMetaObject::Connection> m_connections;
};
