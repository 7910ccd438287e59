#include "sales/ReceiptSurface.h"

#include "data/AppError.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>

PrinterSurface::PrinterSurface(QPrinter *printer) : m_printer(printer) {}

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
}

void PrinterSurface::setPortrait()
{
    m_printer->setPageOrientation(QPageLayout::Portrait);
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
int PrinterSurface::textHeight(const QString &text)
{
    Q_UNUSED(text)
    return QFontMetrics(m_font, m_printer).height();
}

int PrinterSurface::textWidth(const QString &text)
{
    return QFontMetrics(m_font, m_printer).horizontalAdvance(text);
}

void PrinterSurface::beginDocument()
{
    if (!m_painter.begin(m_printer))
        throw AppError(QStringLiteral("Не удалось начать печать чека на «%1». Проверьте принтер и повторите.")
                           .arg(printerName()));
    m_page = 1;
    applyFont();
    checkPrinter(QStringLiteral("начале печати"));
}

void PrinterSurface::endDocument()
{
    const bool ended = m_painter.end();
    if (!ended || m_printer->printerState() == QPrinter::Error)
        throw AppError(QStringLiteral("Печать чека на «%1» не завершена: принтер сообщил об ошибке.")
                           .arg(printerName()));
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
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        return;
    m_painter.save();
    m_painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    drawText(x, y, text);
    m_painter.restore();
}

void PrinterSurface::textOut(int x, int y, const QString &text)
{
    drawText(x, y, text);
}

void PrinterSurface::applyFont()
{
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

void PrinterSurface::drawText(int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    const QFontMetrics metrics(m_font, m_printer);
    m_painter.setPen(m_fontColor);
    m_painter.drawText(QPoint(x, y + metrics.ascent()), text);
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
