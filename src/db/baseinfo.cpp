/*
 * Reads the base's monitoring and system tables through runWithParams, which opens the connection
 * and ends any transaction it started for the statement. Both queries take no parameters, and each
 * value comes back as text with NULL as empty.
 */
#include "db/baseinfo.h"

#include "db/boundsql.h"
#include "db/textutil.h"

#include <string>

namespace vordex::db {

std::vector<AttachedProcess> otherAttachments(TFDConnection& connection) {
    const SqlRows rows = runWithParams(
        connection,
        "SELECT COALESCE(A.MON$REMOTE_ADDRESS, '') AS ENDERECO, "
        "COALESCE(A.MON$REMOTE_PROCESS, '') AS PROCESSO, COALESCE(A.MON$USER, '') AS USUARIO, "
        "CAST(A.MON$TIMESTAMP AS VARCHAR(24)) AS DESDE FROM MON$ATTACHMENTS A "
        "WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND A.MON$SYSTEM_FLAG = 0 "
        "ORDER BY A.MON$TIMESTAMP, A.MON$ATTACHMENT_ID",
        {}, {});
    std::vector<AttachedProcess> out;
    // Each column is coalesced to '' in SQL and then trimmed, so any padding the server returns
    // does not reach the caller.
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        out.push_back({trim(rows.value(r, "ENDERECO")), trim(rows.value(r, "PROCESSO")),
                       trim(rows.value(r, "USUARIO")), trim(rows.value(r, "DESDE"))});
    return out;
}

BaseShape baseShape(TFDConnection& connection) {
    const SqlRows rows = runWithParams(
        connection,
        "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL) AS TABELAS, (SELECT COUNT(*) FROM RDB$INDICES "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) AS INDICES FROM RDB$DATABASE",
        {}, {});
    BaseShape shape;
    // With no row both counts stay zero; the counts arrive as text, and std::stoul parses them.
    if (!rows.rows.empty()) {
        shape.tables = std::stoul(rows.value(0, "TABELAS"));
        shape.indexes = std::stoul(rows.value(0, "INDICES"));
    }
    return shape;
}

} // namespace vordex::db
