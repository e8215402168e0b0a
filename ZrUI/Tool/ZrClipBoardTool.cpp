/*
 * Replaces the clipboard's content with text, or with a picture in two formats so that programs
 * unable to read QPicture data can take the image.
 */
#include "ZrUI/Tool/ZrClipBoardTool.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

ZrClipBoardTool::ZrClipBoardTool(HWND owner) : m_owner(owner) {}

ZrClipBoardTool::~ZrClipBoardTool() = default;

bool ZrClipBoardTool::SetClipBoardData_String(const QString& text)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return false;
    cb->clear();
    cb->setText(text);
    return true;
}

bool ZrClipBoardTool::SetClipBoardData_EMF(const QPicture& picture)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return true;
    cb->clear();
    auto* data = new QMimeData;
    QByteArray bytes;
    {
        // The inner block closes the buffer before bytes is used. QPicture::save is not const,
        // hence the copy.
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QPicture copy(picture);
        copy.save(&buf);
    }
    data->setData(QStringLiteral("application/x-qpicture"), bytes);
    const QRect r = picture.boundingRect();
    if (r.width() > 0 && r.height() > 0) {
        QImage img(r.size(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels.
        img.fill(Qt::white);
        QPainter p(&img);
        // Moves a bounding box starting at (10, 20) to the image's origin.
        p.translate(-r.topLeft());
        p.drawPicture(0, 0, picture);
        p.end();
        data->setImageData(img);
    }
    // The clipboard takes ownership of data.
    cb->setMimeData(data);
    return true;
}
