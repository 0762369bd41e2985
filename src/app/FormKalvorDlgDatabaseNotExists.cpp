/*
 * Builds the missing-database question. It shows the given name and path as plain, selectable text
 * under a warning heading. Search, Remove and Cancel each store their type in FiType through
 * choose and then accept. So the dialog result is Accepted for all three, and FiType tells them
 * apart. Closing by Escape or the window rejects instead, and FiType keeps its TypeCancel default.
 */
#include "app/FormKalvorDlgDatabaseNotExists.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmKalvorDlgDatabaseNotExists::TfrmKalvorDlgDatabaseNotExists(const QString &databaseName, const QString &databasePath,
                                                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Database doesn't exists"));

    auto *heading = new QLabel(QStringLiteral("Database doesn't exists"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    // The heading is 1.25 times the label's default point size, and bold.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    heading->setFont(headingFont);

    auto *icon = new QLabel(this);
    // The warning picture comes from the current style's standard icons, at 32 px.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(heading, 1);

    // File names come from the user's disk: never read them as markup.
    const auto plain = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        // Selectable so the user can copy the path; word wrap keeps long paths within the dialog
        // width.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        return label;
    };
    auto *details = new QFormLayout;
    details->addRow(QStringLiteral("Database:"), plain(databaseName));
    details->addRow(QStringLiteral("Path:"), plain(databasePath));

    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Search is the default button, so Enter picks it.
    btnSearch->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(details);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(btnSearch, &QPushButton::clicked, this, [this] { choose(TypeSearch); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { choose(TypeRemove); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { choose(TypeCancel); });
}

// Stores the type before accept, so FiType is already set when exec returns.
void TfrmKalvorDlgDatabaseNotExists::choose(int type)
{
    FiType = type;
    accept();
}
