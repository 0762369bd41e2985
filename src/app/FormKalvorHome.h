#pragma once

#include "app/HomeData.h"
#include "app/QorTDI.h"

class CardView;
class CollectionPictureCache;
class QAbstractTableModel;
class QCheckBox;
class QLabel;
class NavigationPanePin;
class QToolButton;
class TDMKalvor;

// The Home page: the newest pictured records as cards, the open file's
// size, last backup and counts, and links to the common tasks. The links
// only ask; the main window carries them out.
class TfrmKalvorHome : public TQorTDIChildForm
{
    Q_OBJECT
public:
    explicit TfrmKalvorHome(TDMKalvor &dataModule, QWidget *parent = nullptr);
    ~TfrmKalvorHome() override;

    void FormActivate(bool refresh) override;
    // The start box follows START_HOME as the settings dialog left it.
    void SettingsChanged(const SettingsChange &change) override;
    // Set by the main window when records were added, deleted or lost their
    // pictures; the next activation then reloads the cards.
    bool *FbHomeLatestAddedRefresh = nullptr;

    const QVector<LatestAddedCard> &cards() const { return m_cards; }
    CardView *cardView() const { return m_cardView; }
    QLabel *countsLabel() const { return labCounts; }
    QLabel *lastBackupLabel() const { return labLastBackup; }
    QLabel *sizeLabel() const { return labSize; }
    QCheckBox *startHomeBox() const { return chkStartHome; }
    int loadCount() const { return m_loadCount; }

    QString FDatabaseName;
    bool FFormShow = false;

signals:
    // The links: which page or action the user asked for.
    void browseRequested();
    void addSingleRequested();
    void addAutomaticRequested();
    void searchRequested();
    void backupRequested();
    void restoreRequested();
    void statisticsRequested();
    void helpRequested();
    void supportRequested();
    void aboutRequested();

protected:
    void FirstShow() override;

private:
    void loadCards();
    void fillLabels();
    void updatePin();
    void openPictures(int row);

    TDMKalvor &m_dataModule;
    CardView *m_cardView;
    QAbstractTableModel *m_model;
    CollectionPictureCache *m_pictures;
    QLabel *labFile;
    QLabel *labLastBackup;
    QLabel *labSize;
    QLabel *labCounts;
    QCheckBox *chkStartHome;
    NavigationPanePin *m_pin;
    QVector<LatestAddedCard> m_cards;
    bool m_cardsOpen = false;
    int m_loadCount = 0;
};
