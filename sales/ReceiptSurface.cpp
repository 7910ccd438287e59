#include "sales/ReceiptSurface.h"

#include "data/AppError.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QtMath>

PrinterSurface::PrinterSurface(QPrinter *printer) : m_printer(printer)
{
}

PrinterSurface::~PrinterSurface()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PrinterSurface::setDocumentTitle(const QString &title)
{
    m_printer->setDocName(title);
}

void PrinterSurface::setCopies(int copies)
{
    m_printer->setCopyCount(copies);
    m_printer->setCollateCopies(false);
    // The receipt is always whole: a page range chosen in the dialog would
    // drop the page that holds the total.
    m_printer->setPrintRange(QPrinter::AllPages);
    m_printer->setFromTo(0, 0);
}

void PrinterSurface::setPortrait()
{
    m_printer->setPageOrientation(QPageLayout::Portrait);
}

void PrinterSurface::setPaperSize(double widthMm, double heightMm, double marginMm)
{
    const QPageSize size(QSizeF(widthMm, heightMm), QPageSize::Millimeter, QStringLiteral("Чек %1 мм").arg(widthMm),
                         QPageSize::ExactMatch);
    m_printer->setPageSize(size);
    m_printer->setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

int PrinterSurface::resolution() const
{
    return m_printer->resolution();
}

int PrinterSurface::pageWidth() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int PrinterSurface::pageHeight() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

int PrinterSurface::physicalOffsetX() const
{
    const QPageLayout layout = m_printer->pageLayout();
    const int dpi = m_printer->resolution();
    return layout.paintRectPixels(dpi).left() - layout.fullRectPixels(dpi).left();
}

int PrinterSurface::physicalOffsetY() const
{
    const QPageLayout layout = m_printer->pageLayout();
    const int dpi = m_printer->resolution();
    return layout.paintRectPixels(dpi).top() - layout.fullRectPixels(dpi).top();
}

void PrinterSurface::setFontSize(int points)
{
    m_font.setPointSize(points);
    applyFont();
}

void PrinterSurface::setFontStyle(FontStyle style)
{
    m_font.setBold(style == FontStyle::Bold);
    m_font.setItalic(false);
    m_font.setUnderline(false);
    m_font.setStrikeOut(false);
    applyFont();
}

void PrinterSurface::setFontName(const QString &name)
{
    m_font.setFamilies({name});
    applyFont();
}

void PrinterSurface::setFontColor(const QColor &color)
{
    m_fontColor = color;
}

// Measured on the printer itself, so the numbers are the same before and after
// the document begins.
// Measured on the printer itself, so the numbers are the same before and after
// the document begins.
int PrinterSurface::textHeight(const QString &text)
{
    Q_UNUSED(text)
    return metrics().height();
}

// The width of exactly what gets drawn.
int PrinterSurface::textWidth(const QString &text)
{
    return run(text).width;
}

const QFontMetrics &PrinterSurface::metrics()
{
    if (!m_metrics)
        m_metrics.emplace(m_font, m_printer);
    return *m_metrics;
}

// Cells repeat (prices, quantities, the hyphens of the total row), so a text is
// laid out once per font. Plain glyphs from
// the font's character map with kerned advances need no shaping engine, which
// is most of the cost of a short text; anything that needs more goes through
// QPainter's shaping.
const PrinterSurface::Run &PrinterSurface::run(const QString &text)
{
    auto it = m_runs.constFind(text);
    if (it != m_runs.cend())
        return *it;
    if (m_runs.size() > 4096)
        m_runs.clear();

    Run r;
    if (!m_rawFont)
        m_rawFont.emplace(QRawFont::fromFont(QFont(m_font, m_printer)));
    // Bold captions go through shaping: the PDF engine draws a raw bold face's
    // glyphs with the regular outlines. They are four texts a page.
    bool plain = m_rawFont->isValid() && !m_font.bold();
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (c.isSurrogate() || category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing || category == QChar::Other_Format || c.unicode() < 0x20) {
            plain = false;
            break;
        }
    }
    QList<quint32> glyphs;
    if (plain) {
        glyphs = m_rawFont->glyphIndexesForString(text);
        plain = glyphs.size() == text.size() && !glyphs.contains(0u);
    }
    if (plain) {
        const QList<QPointF> advances = m_rawFont->advancesForGlyphIndexes(
            glyphs, QRawFont::SeparateAdvances | QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        qreal x = 0;
        for (const QPointF &advance : advances) {
            positions.append(QPointF(x, 0));
            x += advance.x();
        }
        r.glyphs.setRawFont(*m_rawFont);
        r.glyphs.setGlyphIndexes(glyphs);
        r.glyphs.setPositions(positions);
        r.width = qCeil(x);
    } else {
        r.shaped = true;
        r.width = metrics().horizontalAdvance(text);
    }
    return *m_runs.insert(text, r);
}

void PrinterSurface::beginDocument()
{
    if (!m_painter.begin(m_printer))
        throw AppError(
            QStringLiteral("Не удалось начать печать чека на «%1». Проверьте принтер и повторите.").arg(printerName()));
    m_page = 1;
    applyFont();
    checkPrinter(QStringLiteral("начале печати"));
}

void PrinterSurface::endDocument()
{
    const bool ended = m_painter.end();
    if (!ended || m_printer->printerState() == QPrinter::Error)
        throw AppError(
            QStringLiteral("Печать чека на «%1» не завершена: принтер сообщил об ошибке.").arg(printerName()));
}

void PrinterSurface::abortDocument() noexcept
{
    const bool aborted = m_printer->abort();
    if (m_painter.isActive())
        m_painter.end();
    // The PDF engine cannot abort and would leave a receipt that looks whole.
    if (!aborted && !m_printer->outputFileName().isEmpty())
        QFile::remove(m_printer->outputFileName());
}

void PrinterSurface::newPage()
{
    if (!m_printer->newPage())
        throw AppError(QStringLiteral("Печать чека на «%1» прервана: принтер не начал страницу %2.")
                           .arg(printerName())
                           .arg(m_page + 1));
    ++m_page;
    checkPrinter(QStringLiteral("переходе на страницу %1").arg(m_page));
}

int PrinterSurface::pageNumber() const
{
    return m_page;
}

void PrinterSurface::moveTo(int x, int y)
{
    m_pen = QPoint(x, y);
}

void PrinterSurface::lineTo(int x, int y)
{
    // The canvas' default pen: solid black, one device pixel.
    m_painter.setPen(QPen(Qt::black, 0));
    m_painter.drawLine(m_pen, QPoint(x, y));
    m_pen = QPoint(x, y);
}

void PrinterSurface::textRect(const CellRect &clip, int x, int y, const QString &text)
{
    if (clip.right <= clip.left || clip.bottom <= clip.top || text.isEmpty())
        return;
    const Run &r = run(text);
    // A clip costs a graphics state in the output: only a text that crosses
    // its rectangle pays for one.
    if (x >= clip.left && y >= clip.top && y + metrics().height() <= clip.bottom && x + r.width <= clip.right) {
        drawRun(x, y, text, r);
        return;
    }
    m_painter.save();
    m_painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    drawRun(x, y, text, r);
    m_painter.restore();
}

void PrinterSurface::textOut(int x, int y, const QString &text)
{
    if (!text.isEmpty())
        drawRun(x, y, text, run(text));
}

void PrinterSurface::applyFont()
{
    m_metrics.reset();
    m_rawFont.reset();
    m_runs.clear();
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

void PrinterSurface::drawRun(int x, int y, const QString &text, const Run &r)
{
    if (m_painter.pen() != QPen(m_fontColor))
        m_painter.setPen(m_fontColor);
    const QPoint baseline(x, y + metrics().ascent());
    if (r.shaped)
        m_painter.drawText(baseline, text);
    else
        m_painter.drawGlyphRun(baseline, r.glyphs);
}

void PrinterSurface::checkPrinter(const QString &what) const
{
    if (m_printer->printerState() == QPrinter::Error)
        throw AppError(QStringLiteral("Ошибка принтера «%1» при %2; печать чека прервана.").arg(printerName(), what));
}

QString PrinterSurface::printerName() const
{
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        return m_printer->outputFileName();
    return m_printer->printerName();
}
