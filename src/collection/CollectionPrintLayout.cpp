/*
 * Layout arithmetic for printing collection grids and cards, with no shared state: scaling
 * designed column widths to the printable width, splitting rows into pages under a repeated
 * header, fitting fixed-size cards into a page grid and placing each card by index, and shortening
 * cell text to a width. The grid that CardsPerPage returns is what CardPageCount and CardPlacement
 * take.
 */
#include "collection/CollectionPrintLayout.h"

#include <algorithm>
#include <numeric>

bool PrintsLandscape(GridView view)
{
    return !IsCardView(view);
}

QVector<int> ScaleColumnWidths(const QVector<int> &designed, int available, int defaultWidth)
{
    QVector<int> out(designed.size(), 0);
    if (designed.isEmpty() || available <= 0)
        return out;
    QVector<qint64> weights;
    weights.reserve(designed.size());
    // Columns with no designed width weigh as the default width (at least 1).
    for (int w : designed)
        weights.append(w > 0 ? w : std::max(defaultWidth, 1));
    const qint64 total = std::accumulate(weights.cbegin(), weights.cend(), qint64(0));

    // Whole parts first, then one more pixel each for the largest remainders.
    QVector<qint64> remainders(designed.size());
    int used = 0;
    for (int i = 0; i < designed.size(); ++i) {
        const qint64 scaled = weights[i] * available;
        out[i] = int(scaled / total);
        remainders[i] = scaled % total;
        used += out[i];
    }
    QVector<int> order(designed.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainders[a] > remainders[b]; });
    // Example: weights {100, 50, 200}, available 100: 28 r200, 14 r100, 57 r50 make 99, so the
    // first column gets the spare pixel, giving {29, 14, 57}.
    for (int k = 0; used < available; ++k, ++used)
        ++out[order[k % order.size()]];
    return out;
}

// Returns the index of each page's first row, always starting with 0, even with no rows. A row
// taller than the room still starts a new page and overflows it. Example: heights {30, 30, 30},
// page 80, header 20: room 60, so {0, 2}.
QVector<int> PaginateRows(const QVector<int> &rowHeights, int pageHeight, int headerHeight)
{
    QVector<int> starts{0};
    const int room = std::max(pageHeight - headerHeight, 1);
    int filled = 0;
    for (int i = 0; i < rowHeights.size(); ++i) {
        const int h = std::max(rowHeights[i], 0);
        if (filled > 0 && filled + h > room) {
            starts.append(i);
            filled = 0;
        }
        filled += h;
    }
    return starts;
}

CardPageGrid CardsPerPage(QSize page, QSize card, int spacing)
{
    CardPageGrid g;
    const int s = std::max(spacing, 0);
    if (card.width() > 0)
        g.columns = std::max(1, (page.width() + s) / (card.width() + s));
    if (card.height() > 0)
        g.rows = std::max(1, (page.height() + s) / (card.height() + s));
    return g;
}

int CardPageCount(const CardPageGrid &grid, int cardCount)
{
    const int per = std::max(grid.perPage(), 1);
    // Ceiling division, and zero cards still make one page.
    return std::max(1, (cardCount + per - 1) / per);
}

CardPlace CardPlacement(const CardPageGrid &grid, QSize card, int spacing, int index)
{
    const int per = std::max(grid.perPage(), 1);
    const int columns = std::max(grid.columns, 1);
    const int s = std::max(spacing, 0);
    // A negative index counts as the first card.
    const int onPage = std::max(index, 0) % per;
    CardPlace place;
    place.page = std::max(index, 0) / per;
    place.rect = QRect(QPoint((onPage % columns) * (card.width() + s), (onPage / columns) * (card.height() + s)), card);
    return place;
}

QString FitPrintedCellText(const QFontMetrics &fm, const QString &text, int width, bool number)
{
    // Numbers are elided as a whole rather than word by word.
    if (number)
        return fm.elidedText(text, Qt::ElideRight, width);
    // Only over-long words change; the blanks and line breaks between them
    // stay, so the wrapping is the one the text would have had.
    QString fitted;
    fitted.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        fitted += fm.horizontalAdvance(word) > width ? fm.elidedText(word, Qt::ElideRight, width) : word;
        while (end < text.size() && text.at(end).isSpace())
            fitted += text.at(end++);
        start = end;
    }
    return fitted;
}
