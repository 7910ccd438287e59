#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPoint>
#include <QRawFont>
#include <QString>
#include <optional>

class QPrinter;

// A rectangle as the printer canvas takes it: right and bottom are exclusive.
struct CellRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const CellRect &, const CellRect &) = default;
};

// What the receipt draws on: the printer's canvas reduced to the calls the
// receipt needs, so that a test can record every call. Coordinates are device
// pixels of the printable area; text is placed by the top-left corner of its
// line. Any call may throw AppError when the printer fails.
class ReceiptSurface
{
public:
    enum class FontStyle { Regular, Bold };

    virtual ~ReceiptSurface() = default;

    // Document settings; they replace whatever the print dialog chose.
    virtual void setDocumentTitle(const QString &title) = 0;
    virtual void setCopies(int copies) = 0;
    virtual void setPortrait() = 0;
    // Paper of a size of its own (a roll), in millimetres, with the same
    // margin on every side.
    virtual void setPaperSize(double widthMm, double heightMm, double marginMm) = 0;
    virtual int resolution() const = 0; // device pixels per inch

    // Printable area and its offset from the paper's corner.
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    virtual int physicalOffsetX() const = 0;
    virtual int physicalOffsetY() const = 0;

    // Font state; sizes in points at the printer's resolution. Measuring works
    // before the document begins.
    virtual void setFontSize(int points) = 0;
    virtual void setFontStyle(FontStyle style) = 0;
    virtual void setFontName(const QString &name) = 0;
    virtual void setFontColor(const QColor &color) = 0;
    virtual int textHeight(const QString &text) = 0;
    virtual int textWidth(const QString &text) = 0;

    virtual void beginDocument() = 0;
    virtual void endDocument() = 0;
    // Drops the document begun; must not throw.
    virtual void abortDocument() noexcept = 0;
    virtual void newPage() = 0;
    virtual int pageNumber() const = 0; // 1 after the document begins

    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    // Text starting at (x, y), cut at clip.
    virtual void textRect(const CellRect &clip, int x, int y, const QString &text) = 0;
    virtual void textOut(int x, int y, const QString &text) = 0;
};

// The real surface: QPainter on a QPrinter set up by the print dialog. The
// printer is not owned.
class PrinterSurface : public ReceiptSurface
{
public:
    explicit PrinterSurface(QPrinter *printer);
    ~PrinterSurface() override;
    PrinterSurface(const PrinterSurface &) = delete;
    PrinterSurface &operator=(const PrinterSurface &) = delete;

    void setDocumentTitle(const QString &title) override;
    void setCopies(int copies) override;
    void setPortrait() override;
    void setPaperSize(double widthMm, double heightMm, double marginMm) override;
    int resolution() const override;

    int pageWidth() const override;
    int pageHeight() const override;
    int physicalOffsetX() const override;
    int physicalOffsetY() const override;

    void setFontSize(int points) override;
    void setFontStyle(FontStyle style) override;
    void setFontName(const QString &name) override;
    void setFontColor(const QColor &color) override;
    int textHeight(const QString &text) override;
    int textWidth(const QString &text) override;

    void beginDocument() override;
    void endDocument() override;
    void abortDocument() noexcept override;
    void newPage() override;
    int pageNumber() const override;

    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void textRect(const CellRect &clip, int x, int y, const QString &text) override;
    void textOut(int x, int y, const QString &text) override;

private:
    // A text as positioned glyphs of the printer font, or no glyphs when the
    // text needs full shaping (a character the font lacks, combining marks).
    struct Run
    {
        QGlyphRun glyphs;
        int width = 0;
        bool shaped = false; // drawn and measured through QPainter's own shaping
    };

    void applyFont();
    const QFontMetrics &metrics();
    const Run &run(const QString &text);
    void drawRun(int x, int y, const QString &text, const Run &run);
    void checkPrinter(const QString &what) const;
    QString printerName() const;

    QPrinter *m_printer;
    QPainter m_painter;
    QFont m_font;
    std::optional<QFontMetrics> m_metrics; // of m_font on the printer
    std::optional<QRawFont> m_rawFont;
    QHash<QString, Run> m_runs; // of the current font
    QColor m_fontColor = Qt::black;
    QPoint m_pen;
    int m_page = 0;
};
