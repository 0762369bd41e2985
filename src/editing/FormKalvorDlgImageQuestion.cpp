/*
 * Builds a modal question box with a question icon, the plain-text question and three buttons.
 * Each button stores its type in FimageType before closing, so the caller reads FimageType after
 * exec(). Cancel closes through reject(); Front and Back close through accept().
 */
#include "editing/FormKalvorDlgImageQuestion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmKalvorDlgImageQuestion::TfrmKalvorDlgImageQuestion(const QString &question, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorDlgImageQuestion"));
    setWindowTitle(QStringLiteral("Kalvor 2014"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *text = new QLabel(question, this);
    text->setObjectName(QStringLiteral("labQuestion"));
    // Plain text, so any markup-like characters in the question show as typed.
    text->setTextFormat(Qt::PlainText);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    layout->addLayout(top);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto button = [&](const QString &caption, int type) {
        auto *b = new QPushButton(caption, this);
        // Object names follow the captions: btnFront, btnBack, btnCancel.
        b->setObjectName(QStringLiteral("btn") + caption);
        connect(b, &QPushButton::clicked, this, [this, type] {
            FimageType = type;
            if (type == 0)
                reject();
            else
                accept();
        });
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("Front"), 1)->setDefault(true);
    button(QStringLiteral("Back"), 2);
    button(QStringLiteral("Cancel"), 0);
    layout->addLayout(buttons);
}
