#pragma once

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreviewMath.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>

#include <memory>

// The pages of a report one under the other. Only the pages in sight are
// laid out and painted (a few are kept as images while they stay near), so
// a report of thousands of pages costs no more than one of three. The page
// count may grow while the report is still being prepared.
class ReportPreviewView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ReportPreviewView(QWidget *parent = nullptr);

    void setEngine(std::shared_ptr<const ReportEngine> engine);
    std::shared_ptr<const ReportEngine> engine() const { return m_engine; }
    // Reads the page count again (the engine has laid out more).
    void pagesChanged();
    // The text shown when there is no report.
    void setEmptyText(const QString &text);

    int pageCount() const { return m_geometry.pageCount; }
    int currentPage() const; // from 0
    void setCurrentPage(int page);
    double zoom() const { return m_geometry.zoom; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void fitPageWidth();
    void fitWholePage();
    // The pages painted since the engine was set, for tests: only those in
    // sight.
    const QList<int> &paintedPages() const { return m_painted; }
    const ReportPreviewGeometry &geometry() const { return m_geometry; }

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);
    void pageClicked(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateScrollBars();
    void changeZoom(double zoom);
    QImage pageImage(int page);
    void noteCurrentPage();
    void pin(int page);

    std::shared_ptr<const ReportEngine> m_engine;
    ReportPreviewGeometry m_geometry;
    QString m_emptyText;
    struct Cached
    {
        int page;
        QImage image;
    };
    QList<Cached> m_cache;
    QList<int> m_painted;
    int m_lastCurrent = -1;
    int m_pinnedPage = -1;
    int m_pinnedScroll = 0;
};
