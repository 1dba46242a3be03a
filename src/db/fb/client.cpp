/*
 * Loads a Firebird client library at run time, resolves its entry points into a ClientApi, and
 * caches one per path for the run. load opens the file, fills each function pointer through
 * resolve, and throws ClientLoadError when a required symbol is missing or when both message
 * formatters are. When opening fails, loadFailure examines the file to tell apart the missing,
 * unreadable, non-library, wrong-architecture and loader-refused cases. loadClient guards the
 * cache with a mutex, so concurrent first calls for one path load it once.
 */
#include "db/fb/client.h"

#include "db/fb/dynlib.h"
#include "errors/exceptions.h"
#include "platform/platform.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vordex::fb {

namespace {

ClientLoadError missingEntryPoint(const std::string& path, const char* name) {
    return ClientLoadError(LoadFailure::NotFirebird, path,
                           "O arquivo " + path +
                               " não é uma biblioteca cliente do Firebird: falta a função " + name,
                           std::string("símbolo ausente: ") + name);
}

template <typename F>
void resolve(void* lib, const char* name, F& fn, bool required, const std::string& path) {
    // The symbol's address is cast to the type of the ClientApi field; an optional symbol that is
    // absent stays null, and its callers test it.
    fn = reinterpret_cast<F>(librarySymbol(lib, name));
    if (!fn && required)
        throw missingEntryPoint(path, name);
}

std::unique_ptr<ClientApi> load(const std::string& path) {
    std::string error;
    void* lib = openLibrary(path, error);
    // openLibrary has filled error with the system's text; loadFailure turns that into the
    // matching LoadFailure.
    if (!lib)
        throw loadFailure(path, error);
    auto api = std::make_unique<ClientApi>();
    api->path = path;
    resolve(lib, "isc_attach_database", api->attach_database, true, path);
    resolve(lib, "isc_detach_database", api->detach_database, true, path);
    resolve(lib, "isc_drop_database", api->drop_database, true, path);
    resolve(lib, "isc_start_transaction", api->start_transaction, true, path);
    resolve(lib, "isc_commit_transaction", api->commit_transaction, true, path);
    resolve(lib, "isc_rollback_transaction", api->rollback_transaction, true, path);
    resolve(lib, "isc_dsql_allocate_statement", api->dsql_allocate_statement, true, path);
    resolve(lib, "isc_dsql_prepare", api->dsql_prepare, true, path);
    resolve(lib, "isc_dsql_describe", api->dsql_describe, true, path);
    resolve(lib, "isc_dsql_execute", api->dsql_execute, true, path);
    resolve(lib, "isc_dsql_execute2", api->dsql_execute2, true, path);
    resolve(lib, "isc_dsql_fetch", api->dsql_fetch, true, path);
    resolve(lib, "isc_dsql_free_statement", api->dsql_free_statement, true, path);
    resolve(lib, "isc_dsql_sql_info", api->dsql_sql_info, true, path);
    resolve(lib, "isc_open_blob2", api->open_blob2, true, path);
    resolve(lib, "isc_get_segment", api->get_segment, true, path);
    resolve(lib, "isc_close_blob", api->close_blob, true, path);
    resolve(lib, "isc_service_attach", api->service_attach, true, path);
    resolve(lib, "isc_service_detach", api->service_detach, true, path);
    resolve(lib, "isc_service_start", api->service_start, true, path);
    resolve(lib, "isc_service_query", api->service_query, true, path);
    resolve(lib, "isc_sqlcode", api->sqlcode, true, path);
    resolve(lib, "isc_vax_integer", api->vax_integer, true, path);
    resolve(lib, "isc_decode_sql_date", api->decode_sql_date, true, path);
    resolve(lib, "isc_decode_sql_time", api->decode_sql_time, true, path);
    resolve(lib, "isc_decode_timestamp", api->decode_timestamp, true, path);
    // These three may be absent from an older client; building status text needs only one of
    // fb_interpret and isc_interprete.
    resolve(lib, "fb_interpret", api->interpret, false, path);
    resolve(lib, "isc_interprete", api->interprete, false, path);
    resolve(lib, "fb_sqlstate", api->sqlstate, false, path);
    // Only whether this symbol exists is checked; it marks a client that takes per-attachment
    // configuration.
    api->takesConfig = librarySymbol(lib, "fb_get_master_interface") != nullptr;
    // Status text comes from one of the two formatters, so a client with neither is refused,
    // reported under the name fb_interpret.
    if (!api->interpret && !api->interprete)
        throw missingEntryPoint(path, "fb_interpret");
    return api;
}

} // namespace

ClientLoadError::ClientLoadError(LoadFailure failure, const std::string& path, std::string reason,
                                 std::string evidence)
    : EFDException(datasettext::vendorLibrary(path, reason)), failure_(failure),
      reason_(std::move(reason)), evidence_(std::move(evidence)) {}

ClientLoadError loadFailure(const std::string& path, const std::string& loaderText) {
    // The checks go from existence, to reading the header, to the library format, to the
    // architecture; only a file that passes all of them is blamed on the loader's own text.
    if (!platform::fileExists(path))
        return ClientLoadError(LoadFailure::Missing, path, "O arquivo " + path + " não existe",
                               loaderText);
    const auto kind = binaryKindOf(path);
    if (!kind)
        return ClientLoadError(LoadFailure::Unloadable, path,
                               "O arquivo " + path + " não pôde ser lido", loaderText);
    if (kind->format == BinaryKind::Format::None)
        return ClientLoadError(LoadFailure::NotFirebird, path,
                               "O arquivo " + path +
                                   " não é uma biblioteca (nem ELF nem PE), e menos ainda a "
                                   "biblioteca cliente do Firebird",
                               loaderText);
    const BinaryKind program = programKind();
    // BinaryKind compares format, bits and machine together, so a 32-bit x86 library in a 64-bit
    // x86-64 program differs and is reported as WrongArch.
    if (*kind != program)
        return ClientLoadError(LoadFailure::WrongArch, path,
                               "O arquivo " + path + " é uma biblioteca " + describe(*kind) +
                                   ", e este programa é " + describe(program) +
                                   ": ele só carrega a biblioteca cliente do Firebird da sua "
                                   "própria arquitetura",
                               loaderText);
    return ClientLoadError(LoadFailure::Unloadable, path,
                           "O sistema não conseguiu carregar o arquivo " + path + ": " + loaderText,
                           loaderText);
}

const ClientApi& loadClient(const std::string& path) {
    // Function statics are initialised once and shared by all threads; the map owns each
    // ClientApi, so the returned reference stays valid for the run.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<ClientApi>> loaded;
    std::lock_guard lock(mutex);
    auto it = loaded.find(path);
    if (it == loaded.end()) {
        // File names are UTF-8 in the core: the client reads them through the
        // C library's character type on POSIX.
        platform::useUtf8Ctype();
        // If load throws, nothing is placed in the map, so the next call for that path tries
        // again.
        it = loaded.emplace(path, load(path)).first;
    }
    return *it->second;
}

} // namespace vordex::fb
