#pragma once

#include <QString>

class FbAttachment;

// A collection file as version 100 of the program wrote it: the quantity,
// purchase and sale values still in columns of BAN_COLLECTION, none of the
// tables that replaced them, and no built-in "Sell" status.
void CreateVersion100Collection(FbAttachment &db, const QString &path);
