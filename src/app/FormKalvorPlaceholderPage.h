#pragma once

#include "app/QorTDI.h"

class QLabel;
class TDMKalvor;

// A page whose own content arrives later: it shows what it will hold and the
// open file, and gives the navigation pane a small panel of its own.
class TfrmKalvorPlaceholderPage : public TQorTDIChildForm
{
    Q_OBJECT
public:
    TfrmKalvorPlaceholderPage(const QString &caption, const QString &summary, TDMKalvor &dataModule, QWidget *parent = nullptr);
    void FormActivate(bool refresh) override;

private:
    TDMKalvor &m_dataModule;
    QLabel *m_file;
};

class TfrmKalvorHome : public TfrmKalvorPlaceholderPage
{
    Q_OBJECT
public:
    explicit TfrmKalvorHome(TDMKalvor &dataModule, QWidget *parent = nullptr);
};

class TfrmKalvorStatistics : public TfrmKalvorPlaceholderPage
{
    Q_OBJECT
public:
    explicit TfrmKalvorStatistics(TDMKalvor &dataModule, QWidget *parent = nullptr);
};
