#include "mainwindow/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn on a 64 x 64 grid and scaled; the shapes are bold enough to read at 16 pixels.
void draw(QPainter& p) {
    const QColor outline(20, 40, 70);

    // The waves the device sends, to the upper right of the antenna's tip at (38, 18).
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 60, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(30, 10, 16, 16), -20 * 16, 95 * 16);
    p.setPen(QPen(QColor(240, 140, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(23, 3, 30, 30), -20 * 16, 95 * 16);

    // The antenna.
    p.setPen(QPen(outline, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(38, 32), QPointF(38, 18));

    // The housing.
    QLinearGradient body(0, 32, 0, 61);
    body.setColorAt(0, QColor(70, 130, 200));
    body.setColorAt(1, QColor(30, 75, 140));
    p.setPen(QPen(outline, 3));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 32, 46, 29), 6, 6);

    // The display.
    p.setPen(QPen(outline, 2));
    p.setBrush(QColor(190, 235, 190));
    p.drawRoundedRect(QRectF(10, 38, 34, 10), 2, 2);

    // The lamps: working, alarm.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 210, 80));
    p.drawEllipse(QPointF(15, 54), 3.5, 3.5);
    p.setBrush(QColor(240, 60, 40));
    p.drawEllipse(QPointF(27, 54), 3.5, 3.5);
}

} // namespace

QIcon ProgramIcon::icon() {
    QIcon result;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        draw(p);
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}
