#pragma once
// Off-screen picture for flicker-free painting: draw into GetMemoryDC()
// at coordinates relative to the rectangle, then Render or let the
// destructor copy it to the target at the rectangle's position.
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <memory>

class ZrMemoryDC {
public:
    ZrMemoryDC(QPainter* target, const QRect* rect, bool copyBack);
    ~ZrMemoryDC();
    ZrMemoryDC(const ZrMemoryDC&) = delete;
    ZrMemoryDC& operator=(const ZrMemoryDC&) = delete;

    bool IsOK() const;
    QPainter* GetMemoryDC() { return &m_memDC; }
    operator QPainter*() { return &m_memDC; }
    // Copies the picture to dest (null: the target).
    void Render(QPainter* dest);

private:
    bool m_bCopyBack;
    QRect m_rect;
    QPainter* m_pTarget;
    QPixmap m_bitmap;
    QPainter m_memDC;
};
