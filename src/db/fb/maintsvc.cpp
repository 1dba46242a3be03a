/*
 * Builds the service parameter buffers of backup, restore and sweep as byte strings: the action
 * byte first, then tagged items, where a text carries a two-byte little-endian length and an
 * integer four little-endian bytes. Callers hand these buffers to Service::start. Dropping a
 * database opens its own attachment and drops through it. Service::serverRootPath reads the
 * server's folder from one information item.
 */
#include "db/fb/maintsvc.h"

#include "db/fb/fb.h"
#include "errors/exceptions.h"

namespace vordex::fb {

namespace {

void addText(std::string& spb, char tag, const std::string& value) {
    // Two length bytes hold at most 65535; a 300-byte path (0x012C) is written as the tag, 0x2C,
    // 0x01, then the 300 bytes.
    if (value.size() > 65535)
        throw EFDException("A service parameter is longer than 65535 bytes");
    spb += tag;
    spb += static_cast<char>(value.size() & 0xff);
    spb += static_cast<char>((value.size() >> 8) & 0xff);
    spb += value;
}

void addInt(std::string& spb, char tag, unsigned value) {
    spb += tag;
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        spb += static_cast<char>((value >> (8 * i)) & 0xff);
}

} // namespace

std::string backupSpb(const std::string& database, const std::string& file, bool verbose) {
    std::string spb(1, static_cast<char>(isc_action_svc_backup));
    addText(spb, isc_spb_dbname, database);
    addText(spb, isc_spb_bkp_file, file);
    if (verbose)
        spb += static_cast<char>(isc_spb_verbose);
    return spb;
}

std::string restoreSpb(const std::string& file, const std::string& database,
                       const RestoreOptions& options) {
    std::string spb(1, static_cast<char>(isc_action_svc_restore));
    addText(spb, isc_spb_bkp_file, file);
    addText(spb, isc_spb_dbname, database);
    // Exactly one of replace or create is set, chosen by options.replace.
    unsigned flags = 0;
    if (options.replace)
        flags |= isc_spb_res_replace;
    else
        flags |= isc_spb_res_create;
    if (options.useAllSpace)
        flags |= isc_spb_res_use_all_space;
    if (options.metadataOnly)
        flags |= isc_spb_res_metadata_only;
    addInt(spb, isc_spb_options, flags);
    // A page size of 0 or below sends no page size item, so the server keeps the backup's own.
    if (options.pageSize > 0)
        addInt(spb, isc_spb_res_page_size, static_cast<unsigned>(options.pageSize));
    if (options.verbose)
        spb += static_cast<char>(isc_spb_verbose);
    return spb;
}

std::string sweepSpb(const std::string& database) {
    std::string spb(1, static_cast<char>(isc_action_svc_repair));
    addText(spb, isc_spb_dbname, database);
    addInt(spb, isc_spb_options, isc_spb_rpr_sweep_db);
    return spb;
}

void dropDatabase(const ClientApi& api, const std::string& name, const std::string& userName,
                  const std::string& password) {
    // No connection character set, dialect 3.
    Attachment attachment(api, name, {userName, password, "", 3});
    ISC_STATUS_ARRAY status{};
    // Dropped, the handle is cleared: the attachment has nothing left to detach.
    {
        const auto wait = attachment.waiting();
        api.drop_database(status, attachment.handle());
    }
    // The check comes after the wait scope has closed, so the call is no longer marked when the
    // error is raised.
    attachment.check(status);
}

std::string Service::serverRootPath() {
    if (auto text = infoText(isc_info_svc_get_env))
        return *text;
    throw EFDException("The service did not report the server folder");
}

} // namespace vordex::fb
