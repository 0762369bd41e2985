/*
 * Builds FbError values either from parts given directly or from an engine status, which yields
 * the engine's full formatted text with its SQLCODE, SQLSTATE and first error number.
 */
#include "platform/firebird/FbError.h"

#include "platform/firebird/FbEnvironment.h"

#include <firebird/Interface.h>
#include <ibase.h>

FbError::FbError(const QString &message, int sqlCode, const QString &sqlState, int gdsCode)
    : KalvorError(message)
    , m_sqlCode(sqlCode)
    , m_sqlState(sqlState)
    , m_gdsCode(gdsCode)
{
}

FbError FbError::fromStatus(Firebird::IStatus *status)
{
    char text[4096];
    // The end mark goes at the returned length, capped at the buffer's last byte so the text
    // always stays terminated.
    const unsigned length = FbEnvironment::util()->formatStatus(text, sizeof text - 1, status);
    text[qMin<unsigned>(length, sizeof text - 1)] = '\0';

    const ISC_STATUS *vector = status->getErrors();
    const int sqlCode = isc_sqlcode(vector);
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, vector);
    const int gds = (vector[0] == isc_arg_gds) ? int(vector[1]) : 0;
    return FbError(QString::fromUtf8(text).trimmed(), sqlCode, QString::fromLatin1(state), gds);
}
