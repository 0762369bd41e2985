#include "collection/CollectionStatusToggle.h"

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

namespace {

// The same aggregation the list's query uses for its STATUS_ID and
// STATUS_NAME columns, so that a toggled row looks exactly as a reloaded one.
const char *const RecordStatusLists =
    "SELECT CAST(LIST(SYS_STA.SYS_INDEX) AS VARCHAR(32)), CAST(LIST(SYS_STA.NAME) AS VARCHAR(700)) FROM "
    "(SELECT STA.SYS_INDEX, STA.NAME FROM BAN_COL_STA_LINK LNK INNER JOIN BAN_STATUS STA ON (LNK.STA_ID = STA.ID) "
    "WHERE LNK.COL_ID = ? AND STA.SYS = 1 ORDER BY STA.SYS_INDEX) SYS_STA";

} // namespace

StatusCodes ReadRecordStatusCodes(FbTransaction &tr, int recordId)
{
    FbStatement st(tr, QString::fromLatin1(RecordStatusLists));
    st.bindAll({recordId});
    st.open();
    StatusCodes codes;
    if (st.fetch()) {
        codes.statusId = st.value(0).toString();
        codes.statusName = st.value(1).toString();
    }
    st.close();
    return codes;
}

StatusToggleResult ToggleSystemStatus(FbAttachment &db, int recordId, int sysIndex)
{
    StatusToggleResult result;
    if (recordId <= 0 || sysIndex < SysHave || sysIndex > SysSell)
        return result;

    FbTransaction tr(db);
    // The link that is there, found through the record's own links: a file
    // that (wrongly) holds two statuses of one index still loses only the
    // linked one.
    int linkedStatusId = 0;
    {
        FbStatement st(tr, QString::fromLatin1(StatusSql::LinkedSystemStatuses));
        st.bindAll({recordId});
        st.open();
        while (st.fetch()) {
            if (st.value(2).toInt() == sysIndex && linkedStatusId == 0)
                linkedStatusId = st.value(0).toInt();
        }
    }
    if (linkedStatusId != 0) {
        tr.execute(QStringLiteral("DELETE FROM BAN_COL_STA_LINK WHERE ((COL_ID = ?) AND (STA_ID = ?))"), {recordId, linkedStatusId});
    } else {
        // The lowest ID, so a file with two rows of one index behaves the
        // same on every run.
        const QVariant statusId =
            tr.scalar(QStringLiteral("SELECT MIN(ID) FROM BAN_STATUS WHERE (SYS_INDEX = ?) AND (SYS = 1) AND (COALESCE(IS_GROUP, 0) = 0)"), {sysIndex});
        if (statusId.isNull() || statusId.toInt() <= 0)
            return result; // rolled back: nothing was written
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES(?, ?)"), {recordId, statusId.toInt()});
        result.set = true;
    }
    result.codes = ReadRecordStatusCodes(tr, recordId);
    tr.commit();
    result.done = true;
    return result;
}
