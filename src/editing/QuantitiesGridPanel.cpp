/*
 * Builds the shared parts of a quantities panel: the condition grid view over the panel's own
 * table, the status box and a row of buttons. The buttons call the virtual Add, Edit, Delete and
 * CustomizeQuantities, which each subclass supplies, and RestoreDefaults resets the grid layout.
 * The grid's layout is stored with the user's layouts when the panel is destroyed.
 */
#include "editing/QuantitiesGridPanel.h"

#include "common/QorSettings.h"
#include "editing/ConditionGrid.h"
#include "editing/FormKalvorCollectionAddQuantity.h"
#include "lists/FormKalvorListQuantity.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>

QuantitiesGridPanel::QuantitiesGridPanel(TDMKalvorList *lists, QWidget *parent)
    : QWidget(parent)
    , m_lists(lists)
{
    // cdsQuantitesShow is a member, so it is already constructed when the view is given it here.
    tvQuantites = new ConditionGridView(cdsQuantitesShow, lists, this);
    tvQuantites->setCurrency(Settings().FCurrency);
    chkChangeStatuses = new QCheckBox(QStringLiteral("Change statuses depending on quantities"), this);
    chkChangeStatuses->setObjectName(QStringLiteral("chkChangeStatuses"));
    // The default dialog uses the panel's lists; tests assign their own function in its place.
    execQuantityDialog = [this](QuantityRow &row) { return ExecQuantityDialog(m_lists, this, row); };
}

QuantitiesGridPanel::~QuantitiesGridPanel()
{
    tvQuantites->storeUserLayout();
}

void QuantitiesGridPanel::setChangeStatuses(bool on)
{
    // m_loading is raised around setChecked so code reacting to the box can tell a change by the
    // program from one by the user.
    m_loading = true;
    chkChangeStatuses->setChecked(on);
    m_loading = false;
}

void QuantitiesGridPanel::RestoreDefaults()
{
    tvQuantites->restoreDefaultLayout();
}

void QuantitiesGridPanel::addGridButtons(QBoxLayout *into, QWidget *owner, bool takeFocus)
{
    const auto button = [&](const QString &caption, const char *name, const std::function<void()> &action) {
        auto *b = new QPushButton(caption, owner);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        // Without focus, a click leaves the keyboard focus where it was, for example in the grid.
        if (!takeFocus)
            b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, action);
        into->addWidget(b);
    };
    button(QStringLiteral("Add"), "btnQuantityAdd", [this] { Add(); });
    button(QStringLiteral("Edit"), "btnQuantityEdit", [this] { Edit(); });
    button(QStringLiteral("Delete"), "btnQuantityDelete", [this] { Delete(); });
    button(QStringLiteral("Customize Quantities"), "btnCustomizeQuantities", [this] { CustomizeQuantities(); });
    button(QStringLiteral("Restore Defaults"), "btnQuantitiesRestoreDefaults", [this] { RestoreDefaults(); });
    into->addStretch(1);
}

void QuantitiesGridPanel::openConditionList(TDMKalvor &dm)
{
    // Commits a cell still being edited so its value reaches the table before the modal dialog
    // opens.
    tvQuantites->commitOpenEditor();
    TfrmKalvorListQuantity dialog(dm, this);
    dialog.exec();
}
