/*
 * Runs the Test button for one base. run() calls checkClientLibrary, then verificaUsuario, which
 * makes sure of the account and sets the connection text, then testaConexao, which opens the
 * connection, reads the versions and fills the panel; step_ records how far it got. Three things
 * are shared: the window's fields, which receive defaults and, with options.record, new photos
 * fields; the RunState server code and required client, set by the version asks and stored by
 * recordTabdefVersions; and provisioned_, which lets CNX_VERSAO_FIREBIRD reuse the account step's
 * version. Database work goes through view_.runBlocking, and failures are reported by failurePath,
 * then rethrown.
 */
#include "conntest/run.h"

#include "common/erp.h"
#include "common/strutil.h"
#include "common/zoltini.h"
#include "db/connection.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "db/provisioning.h"
#include "db/versions.h"
#include "errors/apperrors.h"
#include "errors/exceptions.h"
#include "errors/messagebox.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/pathcodes.h"
#include "settings/toolconfig.h"
#include "station/load.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace vordex::conntest {

namespace {
using strutil::trim;
using strutil::upperAscii;

// Tells a server time-out apart by rethrowing the stored exception and matching its type. A null
// pointer or any other exception gives false.
bool serverDidNotAnswer(std::exception_ptr e) {
    if (!e)
        return false;
    try {
        std::rethrow_exception(e);
    } catch (const fb::ServerNoAnswer&) {
        return true;
    } catch (...) {
        return false;
    }
}

IniFile installationIni() {
    return IniFile(station::installationFile());
}
IniFile effectiveIni() {
    return IniFile(station::effectiveFile());
}

const char* key(station::Field f) {
    return station::fieldDef(f).key;
}

// The account step is made on the main base's server.
ProvisionedServer provisionFor(const station::StationFields& f) {
    return provisionAppAccount(connectionTextOf(Base::Dados, f), f.edCaminhoDLL);
}
} // namespace

bool photosSetupPending() {
    // A missing key reads as "", so the set-up counts as pending until the value, trimmed and
    // upper-cased, is "OK".
    return upperAscii(trim(effectiveIni().readString(kSectionZolt, "FotosDB", ""))) != "OK";
}

AccountStep makeSureOfAccount(const station::StationFields& fields) {
    AccountStep step;
    // Any exception is kept in the step instead of escaping, so one failure can be handed to every
    // run that shares the step.
    try {
        step.server = provisionFor(fields);
    } catch (...) {
        step.failure = std::current_exception();
    }
    return step;
}

std::vector<std::string> connectionParams(const std::string& appPassword) {
    return {"DriverID=FB",
            "DriverName=Firebird",
            "Database=",
            std::string("User_Name=") + kAppAccountName,
            "Password=" + appPassword,
            "CharacterSet=WIN1252",
            "ServerCharSet=WIN1252",
            "SQLDialect=3",
            "UseUnicode=False"};
}

ConnectionTestRun::ConnectionTestRun(station::StationFields& fields, TFDConnection& connection,
                                     RunView& view, RunState& state, RunOptions options)
    : f_(fields), connection_(connection), view_(view), state_(state), options_(options) {}

bool ConnectionTestRun::run(Base base) {
    step_ = Step::ClientLibrary;
    if (!checkClientLibrary())
        return false;
    try {
        verificaUsuario(base);
        return testaConexao();
    } catch (...) {
        // A cause the view names goes into the error's box, below the error.
        const std::exception_ptr failure = std::current_exception();
        // When the run failed before a base's text was set, as in the account step, the cause is
        // looked up for the main base, the server the account is made on.
        const std::string cause = view_.causeOf(
            failure, database_.empty() ? connectionTextOf(Base::Dados, f_) : database_);
        // The cause goes two CRs under the original message; with no cause, the original exception
        // is rethrown unchanged.
        if (!cause.empty())
            throw ENamedCause(exceptionMessage(failure) + "\r\r" + cause);
        throw;
    }
}

bool ConnectionTestRun::checkClientLibrary() {
    for (auto [share, path] : {std::pair{&f_.edDiretorio, &f_.edCaminho},
                               std::pair{&f_.edDiretorioTABDEF, &f_.edCaminhoTABDEF},
                               std::pair{&f_.edDiretorioFOTOS, &f_.edCaminhoFOTOS}}) {
        // A blank share folder takes its base's path. These defaults stay in the fields even when
        // the check then fails, and fieldsChanged lets the view show them.
        if (trim(*share).empty())
            *share = *path;
    }
    if (trim(f_.edCaminhoDLL).empty())
        f_.edCaminhoDLL = defaultClientLibraryPath();
    view_.fieldsChanged();

    const bool missing = !platform::fileExists(f_.edCaminhoDLL);
    if (missing || isGds32(f_.edCaminhoDLL)) {
        view_.showClientLibrary();
        showMessage(kAppTitle,
                    missing ? dllNotFoundText(f_.edCaminhoDLL) : dllInvalidText(f_.edCaminhoDLL),
                    MsgIcon::None);
        view_.focusDllField();
        return false;
    }
    return true;
}

void ConnectionTestRun::verificaUsuario(Base base) {
    step_ = Step::Account;
    // Cleared first so that a server version read by an earlier run on this object is not reused
    // for this one.
    provisioned_ = {};
    if (options_.provision) {
        view_.addLine(checkingAccountLine());
        // With a shared account step, its failure is rethrown in every run that uses it, so each
        // stops at Step::Account; otherwise its server is taken without asking again.
        if (!accountDone_)
            view_.runBlocking([&] { provisioned_ = provisionFor(f_); });
        else if (accountDone_->failure)
            std::rethrow_exception(accountDone_->failure);
        else
            provisioned_ = accountDone_->server;
    }

    connection_.close();
    base_ = base;
    view_.showBase(base_);
    database_ = connectionTextOf(base_, f_);
    connection_.setParam("Database", database_);
}

bool ConnectionTestRun::testaConexao() {
    step_ = Step::Connection;
    view_.clearLines();
    view_.addLine("String de Conexão:");
    view_.addLine(database_);
    view_.repaint();
    try {
        using Clock = std::chrono::steady_clock;
        // The time measured includes the version reads and any photos set-up done in
        // connectionAfterConnect, not only the open.
        const auto start = Clock::now();
        connectionBeforeConnect();
        connection_.setVendorLib(f_.edCaminhoDLL);
        view_.runBlocking([&] { connection_.open(); });
        connectionAfterConnect();
        const auto end = Clock::now();

        view_.setPanel(Panel::Success);
        view_.addLine(successLine(
            base_, elapsedSecondsField(
                       std::chrono::duration_cast<std::chrono::milliseconds>(end - start))));
        view_.addLine("Conectado em: ");
        view_.addLine(database_);

        const std::string& r1 = versions_.server;
        const std::string& r2 = versions_.structure;
        if (needsVersionWarning(r1, r2, database_)) {
            view_.pumpMessages();
            showMessage(kAttentionTitle, versionWarningText(r1, r2), MsgIcon::Warning);
            view_.pumpMessages();
        }
        // On success, the TABDEF versions are stored only when recording, when the base is TABDEF
        // and when a server code was read; this path asks no question.
        if (options_.record && isTabdefDatabase(database_) &&
            !trim(state_.FsiglaCnxFireBird).empty())
            recordTabdefVersions();

        view_.caretToStart();
        connection_.close();
        view_.enableOk();
        return true;
    } catch (...) {
        failurePath();
        throw;
    }
}

// Reports the failure on the panel and offers to keep the TABDEF versions. An
// exception raised here replaces the one being handled.
void ConnectionTestRun::failurePath() {
    view_.setPanel(Panel::Failure);
    view_.addLine(failureLine(base_));
    view_.addLine("Não conseguiu conectar em: ");
    view_.addLine(database_);
    // Whatever the failure was, the not-found box is also shown when the client library's file is
    // absent now.
    if (!platform::fileExists(f_.edCaminhoDLL))
        showMessage(kAppTitle, dllNotFoundText(f_.edCaminhoDLL), MsgIcon::None);
    if (!options_.record || !isTabdefDatabase(database_))
        return;
    // A server that did not answer within the bound is not asked again for its
    // version: it would cost a second bound and end in the same time-out.
    if (serverDidNotAnswer(std::current_exception()))
        return;
    const std::string r1 = askServerVersion();
    if (trim(r1).empty())
        return;
    // An absent or blank stored version counts as "FB25"; when the code just read by
    // askServerVersion equals it, nothing is asked.
    std::string stored = trim(installationIni().readString(kSectionZolt, "TABDEF_VERSAO", "FB25"));
    if (stored.empty())
        stored = "FB25";
    if (trim(state_.FsiglaCnxFireBird) == stored)
        return;
    // The question's default answer is No, so a run whose boxes are answered by default, as in
    // testBases, keeps the stored versions.
    MessageRequest ask{kAttentionTitle, tabdefQuestionText(r1), MsgIcon::Question,
                       MsgButtons::YesNo, MsgResult::No};
    if (messageBoxes().show(ask) == MsgResult::Yes)
        recordTabdefVersions();
}

void ConnectionTestRun::recordTabdefVersions() {
    IniFile ini = installationIni();
    ini.writeString(kSectionZolt, "TABDEF_VERSAO", trim(state_.FsiglaCnxFireBird));
    ini.writeString(kSectionZolt, "FB_CLIENT_REQUIRED", trim(state_.FvrsFBClientRequired));
}

void ConnectionTestRun::connectionBeforeConnect() {
    // Cleared before opening, so a failed connection leaves versions() empty instead of holding
    // the previous base's versions.
    versions_ = {};
    view_.clearVersions();
    view_.repaint();
}

void ConnectionTestRun::connectionAfterConnect() {
    RunVersions v;
    // The server version is read first because it sets the RunState code and required client that
    // are copied into v below.
    v.server = CNX_VERSAO_FIREBIRD();
    v.structure = VERSAO_FIREBIRD(&v.ods);
    v.serverCode = state_.FsiglaCnxFireBird;
    v.clientRequired = state_.FvrsFBClientRequired;
    versions_ = v;
    view_.showVersions(versions_);
    if (options_.record && photosSetupPending())
        setupPhotos();
    view_.repaint();
}

// First connection of an installation: the photos base goes beside this
// year's data, on the main server, when the system keeps photos.
void ConnectionTestRun::setupPhotos() {
    std::string photos;
    view_.runBlocking([&] {
        TFDQuery sqlAux(&connection_);
        sqlAux.cachedUpdates = true;
        sqlAux.setSQL("SELECT FOTOS FROM PARAMPATRI WHERE ID = 1");
        sqlAux.open();
        photos = trim(sqlAux.fieldByName("FOTOS"));
        sqlAux.close();
    });
    // Only a query that worked changes the photos fields: a failed one keeps
    // the user's values.
    f_.edServidorFOTOS = f_.edServidor;
    // With FOTOS "S" and year "2024", the path becomes the BK system path followed by
    // "ZOLT2024F.FDB"; any other value gives the default folder. The server is always the main
    // base's.
    f_.edCaminhoFOTOS = photos == "S" ? getCaminhoSistema("BK") + "ZOLT" + trim(f_.edAno) + "F.FDB"
                                      : std::string(station::kDefaultFolder);
    view_.fieldsChanged();

    using station::Field;
    {
        IniFile ini = installationIni();
        const station::FieldDef& ts = station::fieldDef(Field::TerminalService);
        ini.writeString(ts.section, ts.key, station::storedText(ts, f_));
        // Because the read defaults to "N", an absent key is written as "N"; a key holding any
        // other value is left as it is.
        if (ini.readString(kSectionZolt, kKeyCidadeExes, "N") == "N")
            ini.writeString(kSectionZolt, kKeyCidadeExes, "N");
    }
    IniFile ini = effectiveIni();
    // Marking FotosDB as OK is what makes photosSetupPending false, so later runs skip this
    // set-up; the Cidades copies below are blank unless EvCidades is set.
    ini.writeString(kSectionZolt, "FotosDB", "OK");
    ini.writeString(kSectionZolt, key(Field::ServidorFOTOS), f_.edServidorFOTOS);
    ini.writeString(kSectionZolt, key(Field::CaminhoFOTOS), f_.edCaminhoFOTOS);
    ini.writeString(kSectionCidades, key(Field::ServidorFOTOS),
                    f_.EvCidades ? f_.edServidorFOTOS : "");
    ini.writeString(kSectionCidades, key(Field::CaminhoFOTOS),
                    f_.EvCidades ? f_.edCaminhoFOTOS : "");
}

std::string ConnectionTestRun::VERSAO_FIREBIRD(std::string* ods) {
    std::string result;
    view_.runBlocking([&] { result = vordex::VERSAO_FIREBIRD(connection_, ods); });
    return result;
}

std::string ConnectionTestRun::CNX_VERSAO_FIREBIRD() {
    const auto& known = provisioned_.serverVersion;
    // The account step's version is reused only when it exists and was read through the same
    // service manager as this base's connection text; otherwise the services are asked again.
    if (!known || provisioned_.serviceManager != serviceManagerOf(database_))
        return askServerVersion();
    std::string acronym, client;
    const std::string result = vordex::CNX_VERSAO_FIREBIRD(*known, acronym, client);
    state_.FsiglaCnxFireBird = acronym;
    state_.FvrsFBClientRequired = client;
    return result;
}

std::string ConnectionTestRun::askServerVersion() {
    std::string result, acronym, client;
    const auto params = connection_.params();
    // Cleared before the ask, so if it throws, the code and required client stay empty rather than
    // holding an earlier server's values.
    state_.FsiglaCnxFireBird.clear();
    state_.FvrsFBClientRequired.clear();
    view_.runBlocking(
        [&] { result = vordex::CNX_VERSAO_FIREBIRD(params, f_.edCaminhoDLL, acronym, client); });
    state_.FsiglaCnxFireBird = acronym;
    state_.FvrsFBClientRequired = client;
    return result;
}

} // namespace vordex::conntest
