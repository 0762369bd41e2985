#pragma once

#include "collection/FormKalvorCollection.h"
#include "editing/FormKalvorCollectionAddSingle.h"

#include <QTimer>
#include <QtTest>

#include <functional>

// Opens the page's record editor and runs `work` inside its modal loop once
// it is shown; an editor still open afterwards is closed as cancelled.
inline void RunInEditor(TfrmKalvorCollection &page, TfrmKalvorCollection::EditorMode mode,
                        const std::function<void(TfrmKalvorCollectionAddSingle &)> &work)
{
    bool ran = false;
    QTimer::singleShot(0, &page, [&] {
        TfrmKalvorCollectionAddSingle *editor = page.recordEditor();
        QTRY_VERIFY(editor->isVisible());
        work(*editor);
        ran = true;
        if (editor->isVisible()) {
            editor->FCancel = true;
            editor->reject();
        }
    });
    page.OpenRecordEditor(mode);
    QVERIFY(ran);
}
