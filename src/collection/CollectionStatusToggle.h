#pragma once

#include "lists/KalvorStatus.h"

class FbAttachment;

// A click on a status icon of the Collection grid: one built-in status of one
// record is set when it is missing and cleared when it is there.
struct StatusToggleResult
{
    // False when nothing was written: the file has no status with that
    // SYS_INDEX, or the arguments name no record or built-in status.
    bool done = false;
    bool set = false; // the status is set now
    // The record's STATUS_ID and STATUS_NAME as the list's query computes
    // them (SYS_INDEX order, ","-joined); empty when no built-in status is left.
    StatusCodes codes;
};

// Adds or removes exactly one BAN_COL_STA_LINK row for the record and the
// built-in status with that SYS_INDEX (1..4), then reads the record's two
// status columns back, all in one transaction. Throws on engine errors, with
// nothing written.
StatusToggleResult ToggleSystemStatus(FbAttachment &db, int recordId, int sysIndex);

// The record's STATUS_ID and STATUS_NAME as they stand in the file.
StatusCodes ReadRecordStatusCodes(FbTransaction &tr, int recordId);
