#pragma once

#include "lists/FormKalvorListLookup.h"

// The country list: add, remove and rename names; system rows stay as the
// catalogue service delivered them.
class TfrmKalvorListCountry : public TfrmKalvorListLookup
{
    Q_OBJECT
public:
    TfrmKalvorListCountry(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent = nullptr)
        : TfrmKalvorListLookup(dm, lists, LookupListEditor::Kind::Country, parent)
    {
    }
};
