/*
 * Builds two plain dialogs: About, which shows the version text from Settings, and the first-start
 * welcome. Both share the bold heading helper, and each closes through a Close button with the
 * accept role. The welcome dialog draws its own picture of the main window at run time, and its
 * Help button emits helpRequested before it closes.
 */
#include "app/FormKalvorDlgAbout.h"

#include "app/KalvorIcons.h"
#include "common/QorSettings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Copies the label's current font and only changes its point size and weight. The headings use 16,
// 10 and 14 points.
QLabel *heading(const QString &text, int points, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(points);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A small picture of the window that points at the three page buttons.
QPixmap navigationSketch()
{
    // Fixed 420 by 190 canvas. Every shape below uses absolute coordinates inside it, and the
    // outer frame spans x 10 to 410 and y 10 to 180.
    QPixmap pixmap(420, 190);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x90, 0xa4, 0xbc), 1.5));
    p.setBrush(QColor(0xf3, 0xf7, 0xfc));
    p.drawRect(QRectF(10, 10, 400, 170));
    p.setBrush(QColor(0xd5, 0xe3, 0xf3));
    // The top strip is 34 px high. The side column below it is 110 px wide and runs from y 44 down
    // to the frame's bottom edge.
    p.drawRect(QRectF(10, 10, 400, 34));
    p.setBrush(QColor(0xe3, 0xed, 0xf8));
    p.drawRect(QRectF(10, 44, 110, 136));
    const char *names[] = {"home", "collection", "statistics"};
    const char *captions[] = {"Home", "Collection", "Statistics"};
    // The three buttons are stacked 24 px apart from y 104: they occupy 104–124, 128–148 and
    // 152–172. The last one ends 8 px above the frame's bottom.
    for (int i = 0; i < 3; ++i) {
        const QRectF button(16, 104 + i * 24, 98, 20);
        p.setPen(QPen(QColor(0xc8, 0x3a, 0x32), 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(button, 3, 3);
        // The 16 px icon sits 3 px in, and the caption starts 24 px in, just past the icon.
        p.drawPixmap(QPointF(button.left() + 3, button.top() + 2), KalvorIcon(QLatin1String(names[i])).pixmap(16, 16));
        p.setPen(Qt::black);
        p.drawText(button.adjusted(24, 0, 0, 0), Qt::AlignVCenter, QLatin1String(captions[i]));
    }
    p.setPen(QPen(QColor(0xc8, 0x3a, 0x32), 2.5));
    // The shaft runs left along y 140 to x 124, 4 px right of the column's edge at 120. The two
    // short strokes from the tip form the arrow head, 6 px above and below. At y 140 it meets the
    // middle button's rows, 128–148.
    p.drawLine(QPointF(240, 140), QPointF(124, 140));
    p.drawLine(QPointF(124, 140), QPointF(134, 134));
    p.drawLine(QPointF(124, 140), QPointF(134, 146));
    p.setPen(QColor(0x33, 0x33, 0x33));
    // The caption starts at x 246, just right of the shaft's tail at 240.
    p.drawText(QRectF(246, 126, 160, 30), Qt::AlignVCenter, QStringLiteral("Switch pages here"));
    return pixmap;
}

} // namespace

TfrmKalvorDlgAbout::TfrmKalvorDlgAbout(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Kalvor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(KalvorIcon(QStringLiteral("collection")).pixmap(48, 48));
    top->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->addWidget(heading(QStringLiteral("Kalvor 2014"), 16, this));
    // The version text from Settings appears here and again in the About section below.
    titles->addWidget(new QLabel(Settings().FAppVersionShow, this));
    top->addLayout(titles, 1);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addWidget(heading(QStringLiteral("About Kalvor"), 10, this));
    layout->addWidget(new QLabel(QStringLiteral("Kalvor ") + Settings().FAppVersionShow, this));
    layout->addWidget(new QLabel(QStringLiteral("Database powered by Firebird Database Engine v2.5 Embedded."), this));
    layout->addWidget(new QLabel(QStringLiteral("Automatic import powered by Colnect - free online database."), this));
    auto *buttons = new QDialogButtonBox(this);
    // A button with the accept role makes the box emit accepted, which closes the dialog with
    // Accepted.
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addSpacing(8);
    layout->addWidget(buttons);
}

TfrmKalvorDlgFirstStart::TfrmKalvorDlgFirstStart(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Welcome to") + QLatin1Char(' ') + QStringLiteral("Kalvor") + QLatin1Char(' ') + QStringLiteral("2014"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(heading(QStringLiteral("Kalvor 2014 starting tips"), 14, this));
    auto *tip = new QLabel(QStringLiteral("Kalvor has three main windows: Home, Collection and Statistic.") + QLatin1Char('\n')
                               + QStringLiteral("To navigate through them use the buttons as marked in the picture below."),
                           this);
    layout->addWidget(tip);
    auto *slogan = new QLabel(QStringLiteral("Every banknote in its place."), this);
    slogan->setStyleSheet(QStringLiteral("color: #5a6f88; font-style: italic;"));
    layout->addWidget(slogan);
    auto *picture = new QLabel(this);
    picture->setPixmap(navigationSketch());
    layout->addWidget(picture, 0, Qt::AlignCenter);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    // A Help-role button does not make the box emit accepted, so its click is connected on its
    // own.
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The signal is emitted before accept, so receivers get it before the dialog closes with
    // Accepted.
    connect(help, &QPushButton::clicked, this, [this] {
        emit helpRequested();
        accept();
    });
    layout->addWidget(buttons);
}
