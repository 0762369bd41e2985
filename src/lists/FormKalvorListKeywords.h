#pragma once

#include "lists/FormKalvorListLookup.h"

// The keywords list: add, remove and rename names; system rows stay as the
// catalogue service delivered them.
class TfrmKalvorListKeywords : public TfrmKalvorListLookup
{
    Q_OBJECT
public:
    TfrmKalvorListKeywords(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent = nullptr)
        : TfrmKalvorListLookup(dm, lists, LookupListEditor::Kind::Keyword, parent)
    {
    }
};
