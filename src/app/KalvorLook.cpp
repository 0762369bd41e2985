/*
 * Sets the application-wide Fusion style, palette and style sheet from one of three colour
 * schemes, and gives the scheme and the ribbon style as text names. ApplyKalvorLook picks a Scheme
 * row and sets palette roles from it. It then fades the disabled text and fills the style sheet's
 * placeholders with the same row's colours. Last, it adds rules for the application button
 * according to the ribbon style. The name functions only build strings and touch no widgets.
 */
#include "app/KalvorLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The colours are hex strings, so the same values serve QColor and the style sheet. The field
// order matches the placeholders %1 to %7 in the sheet.
struct Scheme
{
    const char *window;
    const char *ribbon;
    const char *ribbonTop;
    const char *accent;
    const char *text;
    const char *pane;
    const char *caption;
};

// The rows are in scheme order: colorScheme 1 uses row 0, 2 uses row 1 and 3 uses row 2.
const Scheme Schemes[] = {
    {"#eef3fa", "#f3f7fc", "#d5e3f3", "#2f6fb8", "#1e2b3a", "#e3edf8", "#5a6f88"},
    {"#f0f1f3", "#f7f8f9", "#dfe2e7", "#5d6b7e", "#202428", "#e8eaed", "#6b7280"},
    {"#3a3d42", "#4a4e55", "#2b2d31", "#e0a030", "#f0f0f0", "#43474d", "#c8c8c8"},
};

} // namespace

QString RibbonStyleName(int ribbonStyle)
{
    // Any value other than 1, such as 0 or 3, gives the 2010 style.
    return ribbonStyle == 1 ? QStringLiteral("2007") : QStringLiteral("2010");
}

QString ColorSchemeName(int colorScheme, int ribbonStyle)
{
    const QString office = QStringLiteral("Office") + RibbonStyleName(ribbonStyle);
    // Any scheme other than 2 or 3, including 0 and 1, gives Blue. This matches the row-0 fallback
    // in ApplyKalvorLook.
    switch (colorScheme) {
    case 2: return office + QStringLiteral("Silver");
    case 3: return office + QStringLiteral("Black");
    default: return office + QStringLiteral("Blue");
    }
}

bool IsDarkScheme(int colorScheme)
{
    return colorScheme == 3;
}

void ApplyKalvorLook(int colorScheme, int ribbonStyle)
{
    // A scheme outside 1 to 3 falls back to row 0.
    const Scheme &s = Schemes[(colorScheme >= 1 && colorScheme <= 3) ? colorScheme - 1 : 0];
    // The style is set first, so standardPalette starts from Fusion's defaults.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    const bool dark = IsDarkScheme(colorScheme);
    palette.setColor(QPalette::Window, QColor(QLatin1String(s.window)));
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(s.text)));
    palette.setColor(QPalette::ButtonText, QColor(QLatin1String(s.text)));
    palette.setColor(QPalette::Button, QColor(QLatin1String(s.ribbon)));
    palette.setColor(QPalette::Highlight, QColor(QLatin1String(s.accent)));
    // Only the dark scheme replaces Base, AlternateBase, Text and HighlightedText. The light
    // schemes keep Fusion's standard values for those roles.
    if (dark) {
        palette.setColor(QPalette::Base, QColor(0x2f, 0x31, 0x35));
        palette.setColor(QPalette::AlternateBase, QColor(0x38, 0x3a, 0x3f));
        palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::HighlightedText, Qt::black);
    }
    // setColor above sets every colour group, the disabled one too, so a
    // disabled caption would look as live as an enabled one. Disabled text
    // sits between the text and its background.
    const auto faded = [&](QPalette::ColorRole text, QPalette::ColorRole background) {
        const QColor t = palette.color(QPalette::Active, text);
        const QColor b = palette.color(QPalette::Active, background);
        // mix moves 55% of the way from the text colour to the background in integer steps. A text
        // channel of 0x20 on a background of 0xf0 gives 32 + 208*55/100 = 32 + 114 = 146.
        const auto mix = [](int from, int to) { return from + (to - from) * 55 / 100; };
        palette.setColor(QPalette::Disabled, text, QColor(mix(t.red(), b.red()), mix(t.green(), b.green()), mix(t.blue(), b.blue())));
    };
    faded(QPalette::WindowText, QPalette::Window);
    faded(QPalette::ButtonText, QPalette::Button);
    // For the light schemes, Text is faded against Fusion's own Base colour.
    faded(QPalette::Text, QPalette::Base);
    QApplication::setPalette(palette);

    // The eight arg values replace %1 to %8 in one pass. %8 is the colour of the current-database
    // label: white on the dark scheme, black otherwise.
    const QString sheet = QStringLiteral(
        "#RibbonBar { background: %2; border-bottom: 1px solid %7; }"
        "#RibbonPages { background: %2; }"
        "#RibbonTabButton { padding: 3px 12px; border: 1px solid transparent; color: %5; }"
        "#RibbonTabButton:checked { background: %2; border: 1px solid %7; border-bottom-color: %2; }"
        "#RibbonApplicationButton { background: %4; color: white; font-weight: bold; padding: 3px 16px; border: none; }"
        "#RibbonGroupCaption { color: %7; font-size: 8pt; }"
        "#RibbonSeparator { color: %3; }"
        "RibbonBar QToolButton:hover, #NavigationPane QToolButton:hover { background: %3; border: 1px solid %7; border-radius: 2px; }"
        "#NavigationPane { background: %6; border-right: 1px solid %3; }"
        "#NavigationHeader { background: %3; color: %5; font-weight: bold; font-size: 11pt; padding: 6px 8px; }"
        "#NavigationGroupButton { text-align: left; padding: 4px 8px; border-top: 1px solid %3; color: %5; font-weight: bold; }"
        "#NavigationGroupButton:checked { background: %3; }"
        "#NavigationText { color: %7; }"
        "#PageBackground { background: %1; }"
        "#PageHeading { font-size: 20pt; color: %5; }"
        "#PageSubheading { font-size: 11pt; color: %4; }"
        "#PageText { color: %7; font-size: 10pt; }"
        "#Backstage { background: %1; }"
        "#BackstageMenu { background: %4; }"
        "#BackstageMenu QToolButton { color: white; padding: 8px 18px; text-align: left; border: none; }"
        "#BackstageMenu QToolButton:checked { background: %1; color: %5; }"
        "#BackstageHeading { font-size: 15pt; color: %5; }"
        "#labCurrentDatabase { color: %8; }")
        .arg(QLatin1String(s.window), QLatin1String(s.ribbon), QLatin1String(s.ribbonTop), QLatin1String(s.accent),
             QLatin1String(s.text), QLatin1String(s.pane), QLatin1String(s.caption), dark ? QStringLiteral("white") : QStringLiteral("black"));
    // The 2007 ribbon's application button is the round one.
    const QString applicationButton =
        ribbonStyle == 1 ? QStringLiteral("#RibbonApplicationButton { min-width: 34px; max-width: 34px; min-height: 34px;"
                                          " max-height: 34px; border-radius: 17px; padding: 0px; margin: 1px 6px; font-size: 8pt; }")
                         // Sizes a style sheet set stay on the widget until another one
                         // sets them: the flat tab takes its natural size back.
                         : QStringLiteral("#RibbonApplicationButton { min-width: 0px; max-width: 16777215px; min-height: 0px;"
                                          " max-height: 16777215px; }");
    // Setting the sheet on qApp replaces any earlier sheet, so a later call restyles every widget.
    // The button rules come last, so at equal specificity they override the padding set by the
    // base rule.
    qApp->setStyleSheet(sheet + applicationButton);
}
