#include "app/KalvorLook.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

// How far the caption's darkest (or, on black, lightest) ink stands from the
// button's own background: the most common colour of the grab.
double InkContrast(QToolButton *button, const QRect &textArea)
{
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double contrast = 0;
    const QRect area = textArea.intersected(QRect(QPoint(0, 0), image.size()));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            contrast = std::max(contrast, std::hypot(qRed(c) - qRed(background), qGreen(c) - qGreen(background),
                                                     qBlue(c) - qBlue(background)));
        }
    }
    return contrast;
}

} // namespace

class TestKalvorLook : public QObject
{
    Q_OBJECT
private slots:
    void disabledCaptionsLookDisabled_data();
    void disabledCaptionsLookDisabled();
};

void TestKalvorLook::disabledCaptionsLookDisabled_data()
{
    QTest::addColumn<int>("scheme");
    QTest::newRow("Blue") << 1;
    QTest::newRow("Silver") << 2;
    QTest::newRow("Black") << 3;
}

// A ribbon button whose action is disabled must say so by its caption too,
// not only by its greyed icon, in every colour scheme; and the caption must
// still be readable.
void TestKalvorLook::disabledCaptionsLookDisabled()
{
    QFETCH(int, scheme);
    ApplyKalvorLook(scheme);
    RibbonBar ribbon;
    RibbonGroup *group = ribbon.addTab(QStringLiteral("Edit"))->addGroup(QStringLiteral("Images"));
    QAction live(QStringLiteral("Move Image Up"));
    QAction dead(QStringLiteral("Move Image Up"));
    dead.setEnabled(false);
    QToolButton *largeLive = group->addLargeButton(&live);
    QToolButton *largeDead = group->addLargeButton(&dead);
    const QList<QToolButton *> small = group->addSmallColumn({new QAction(live.text(), &ribbon), new QAction(dead.text(), &ribbon)});
    small[1]->defaultAction()->setEnabled(false);
    ribbon.resize(800, 140);
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));

    // Below the 32 px icon of a large button; right of the 16 px icon of a small one.
    const QRect largeText(0, 38, 400, 100);
    const QRect smallText(22, 0, 400, 100);
    const double enabledLarge = InkContrast(largeLive, largeText);
    const double disabledLarge = InkContrast(largeDead, largeText);
    const double enabledSmall = InkContrast(small[0], smallText);
    const double disabledSmall = InkContrast(small[1], smallText);
    QVERIFY2(enabledLarge > 100 && enabledSmall > 100, "enabled captions should stand out");
    QVERIFY2(disabledLarge < 0.75 * enabledLarge, qPrintable(QStringLiteral("large: %1 vs %2").arg(disabledLarge).arg(enabledLarge)));
    QVERIFY2(disabledSmall < 0.75 * enabledSmall, qPrintable(QStringLiteral("small: %1 vs %2").arg(disabledSmall).arg(enabledSmall)));
    QVERIFY2(disabledLarge > 40 && disabledSmall > 40, "a disabled caption should stay readable");
}

QTEST_MAIN(TestKalvorLook)
#include "tst_kalvorlook.moc"
