// The Firebird client library's classic C API, resolved at run time from a
// library file. ibase.h is used for types and constants only.
#pragma once

#include "errors/exceptions.h"

#include <ibase.h>

#include <string>

namespace vordex::fb {

struct ClientApi {
    std::string path;
    decltype(&::isc_attach_database) attach_database = nullptr;
    decltype(&::isc_detach_database) detach_database = nullptr;
    decltype(&::isc_drop_database) drop_database = nullptr;
    decltype(&::isc_start_transaction) start_transaction = nullptr;
    decltype(&::isc_commit_transaction) commit_transaction = nullptr;
    decltype(&::isc_rollback_transaction) rollback_transaction = nullptr;
    decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
    decltype(&::isc_dsql_prepare) dsql_prepare = nullptr;
    decltype(&::isc_dsql_describe) dsql_describe = nullptr;
    decltype(&::isc_dsql_execute) dsql_execute = nullptr;
    decltype(&::isc_dsql_execute2) dsql_execute2 = nullptr;
    decltype(&::isc_dsql_fetch) dsql_fetch = nullptr;
    decltype(&::isc_dsql_free_statement) dsql_free_statement = nullptr;
    decltype(&::isc_dsql_sql_info) dsql_sql_info = nullptr;
    decltype(&::isc_open_blob2) open_blob2 = nullptr;
    decltype(&::isc_get_segment) get_segment = nullptr;
    decltype(&::isc_close_blob) close_blob = nullptr;
    decltype(&::isc_service_attach) service_attach = nullptr;
    decltype(&::isc_service_detach) service_detach = nullptr;
    decltype(&::isc_service_start) service_start = nullptr;
    decltype(&::isc_service_query) service_query = nullptr;
    decltype(&::isc_sqlcode) sqlcode = nullptr;
    decltype(&::isc_vax_integer) vax_integer = nullptr;
    decltype(&::isc_decode_sql_date) decode_sql_date = nullptr;
    decltype(&::isc_decode_sql_time) decode_sql_time = nullptr;
    decltype(&::isc_decode_timestamp) decode_timestamp = nullptr;
    // Newer entry points; null in old clients (fallbacks: isc_interprete, none).
    decltype(&::fb_interpret) interpret = nullptr;
    ISC_LONG (*interprete)(ISC_SCHAR*, ISC_STATUS**) = nullptr;
    decltype(&::fb_sqlstate) sqlstate = nullptr;
    // Firebird 3 and later: takes per-attachment configuration (isc_dpb_config,
    // isc_spb_config), for example the providers to use.
    bool takesConfig = false;
};

// Why a client library did not load.
enum class LoadFailure {
    Missing,     // no such file
    NotFirebird, // no library, or one without the client's entry points
    WrongArch,   // a library of another system or architecture than the program's
    Unloadable,  // the system's loader refused it for another reason (a missing dependency)
};

// "Cannot load vendor library [PATH]. REASON. Hint: ... architecture.", the
// reason in Portuguese naming the file; the loader's own text kept apart.
class ClientLoadError : public EFDException {
public:
    ClientLoadError(LoadFailure failure, const std::string& path, std::string reason,
                    std::string evidence);
    LoadFailure failure() const { return failure_; }
    const std::string& reason() const { return reason_; }
    const std::string& evidence() const { return evidence_; }

private:
    LoadFailure failure_;
    std::string reason_, evidence_;
};

// Why the library at `path` did not load, told from the file: missing, no
// library or one of another architecture (its header), or refused by the
// loader (`loaderText`, the system's reason).
ClientLoadError loadFailure(const std::string& path, const std::string& loaderText);

// The client library at `path`, loaded once and kept for the run. A library that
// cannot be loaded or lacks the client's entry points raises ClientLoadError.
const ClientApi& loadClient(const std::string& path);

} // namespace vordex::fb
