#pragma once

#include <QComboBox>
#include <QStringList>
#include <QVariantList>

class QStandardItemModel;

// A drop-down list whose entries carry tick boxes. The box shows the short
// texts of the ticked entries joined by ", " and the same text as its hint.
// The list stays open while entries are ticked. Backspace or Delete unticks
// everything; any other key and a click first ask for the entries
// (fillRequested), so that callers can fill the list lazily.
class CheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CheckComboBox(QWidget *parent = nullptr);

    void clearEntries();
    // `shortText` is what the box shows for a ticked entry (the text when empty).
    void addEntry(const QString &text, const QVariant &data = QVariant(), const QString &shortText = QString());
    int entryCount() const;
    QString entryText(int index) const;
    QVariant entryData(int index) const;
    bool isTicked(int index) const;
    void setTicked(int index, bool ticked);

    QStringList tickedTexts() const;
    QVariantList tickedData() const;
    bool hasTicks() const;
    // Unticks every entry (the box then shows nothing).
    void clearTicks();

    // What the box shows: the short texts of the ticked entries.
    QString checkedText() const;

    // Entry texts come from the user's file: a hint made of them is escaped
    // so that a name that looks like markup shows as typed.
    static QString PlainToolTip(const QString &text);

    void showPopup() override;

signals:
    // The entries are about to be used: fill them now if needed.
    void fillRequested();
    void ticksChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateText();

    QStandardItemModel *m_model;
    // A release ticks only after a press inside the open list: the release
    // of the click that opened the list lands on it too.
    bool m_pressInList = false;
};
