#pragma once

#include <QProgressBar>

// Progress from 0 to 100 with its value written in the middle, "42%".
class Gauge : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(int progress READ progress WRITE setProgress)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)
public:
    explicit Gauge(QWidget *parent = nullptr);

    int progress() const { return value(); }
    void setProgress(int progress); // clamped to the range
    QString suffix() const { return m_suffix; }
    void setSuffix(const QString &suffix);

    QString text() const override;

private:
    QString m_suffix = QStringLiteral("%");
};
