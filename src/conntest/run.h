// One run of the Test button: client-library checks, the system's account, the
// connection to one base, the result panel, the version
// checks, the photos set-up and the TABDEF versions. The window supplies its
// fields and shows what the run reports through RunView.
#pragma once

#include "conntest/conntest.h"
#include "db/provisioning.h"
#include "station/fields.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vordex {
class TFDConnection;
}

namespace vordex::conntest {

enum class Panel { Success, Failure };

// The versions that a run read once it connected, as values: the window, the
// command line and the diagnosis each word them.
struct RunVersions {
    std::string server;         // the server's version text: "LI-V3.0.11.33637 Firebird 3.0"
    std::string serverCode;     // "FB30"
    std::string clientRequired; // the client version that the server asks for, or ""
    std::string structure;      // the base's on-disk structure: "FireBird 3.0"
    std::string ods;            // its ODS: "12.0"
};

// What the run shows on a screen. Each call does nothing unless a view shows
// it: a view without a screen overrides none of them.
class RunView {
public:
    virtual ~RunView() = default;
    // Brings the base under test, or the client library's field, into view.
    virtual void showBase(Base) {}
    virtual void showClientLibrary() {}
    virtual void focusDllField() {}
    virtual void addLine(const std::string& /*line*/) {}
    virtual void clearLines() {}
    // Result panel colours: blue or red background, white text.
    virtual void setPanel(Panel) {}
    // The versions of the connection being made are not known yet; then known.
    virtual void clearVersions() {}
    virtual void showVersions(const RunVersions&) {}
    virtual void caretToStart() {}
    virtual void enableOk() {}
    // The run changed some fields (share paths, client library, photos).
    virtual void fieldsChanged() {}
    virtual void repaint() {}
    virtual void pumpMessages() {}
    // Runs blocking database work; a window keeps drawing meanwhile. The work
    // never touches the view.
    virtual void runBlocking(const std::function<void()>& work) { work(); }
    // The cause that a failed connection to `database` names, as lines to show
    // under the error ("" when none is known or the view names none).
    virtual std::string causeOf(std::exception_ptr /*failure*/, const std::string& /*database*/) {
        return {};
    }
};

// Parameter list of the window's connection, everything but the database.
std::vector<std::string> connectionParams(const std::string& appPassword);

// Fields of the window that outlive one run.
struct RunState {
    std::string FsiglaCnxFireBird;
    std::string FvrsFBClientRequired;
};

// What a run may change besides the screen. The window does both; a
// read-only check does neither: no account is made, and the photos set-up
// and the TABDEF versions (the run's settings writes) are left out.
struct RunOptions {
    bool provision = true; // make sure the system's account exists first
    bool record = true;    // photos set-up and TABDEF versions
};

// True until a run records the photos set-up in the effective settings file.
bool photosSetupPending();

// The steps of a run, in their order.
enum class Step { ClientLibrary, Account, Connection };

// The account step made sure of once for several runs on the same main
// server: what it read, or its failure.
struct AccountStep {
    ProvisionedServer server;
    std::exception_ptr failure;
};
AccountStep makeSureOfAccount(const station::StationFields& fields);

class ConnectionTestRun {
public:
    ConnectionTestRun(station::StationFields& fields, TFDConnection& connection, RunView& view,
                      RunState& state, RunOptions options = {});

    // The whole run for `base`. False when a client-library check stopped it
    // (its message shown); true on success. A failure is reported on the panel
    // and then raised for the application-wide handler, as ENamedCause with the
    // cause under the error when the view names one.
    bool run(Base base);
    // The run takes the account step's outcome from `done` (which must outlive
    // it) instead of making sure of the account itself.
    void useAccountStep(const AccountStep& done) { accountDone_ = &done; }
    // The step under way, or the last one when the run ended.
    Step step() const { return step_; }

    // Steps, in the order run() calls them.
    bool checkClientLibrary();
    void verificaUsuario(Base base);
    bool testaConexao();
    void connectionBeforeConnect();
    void connectionAfterConnect();

    // The version frames. VERSAO_FIREBIRD asks the open connection itself;
    // CNX_VERSAO_FIREBIRD takes the server version that the account check of
    // this run read from the same server, or asks the services with the
    // connection's account.
    std::string VERSAO_FIREBIRD(std::string* ods = nullptr);
    std::string CNX_VERSAO_FIREBIRD();

    const std::string& database() const { return database_; }
    // What the run read after connecting; empty until both versions are read.
    const RunVersions& versions() const { return versions_; }

private:
    void failurePath();
    // The server version through the services, with the connection's account.
    std::string askServerVersion();
    void setupPhotos();
    void recordTabdefVersions();

    station::StationFields& f_;
    TFDConnection& connection_;
    RunView& view_;
    RunState& state_;
    RunOptions options_;
    Base base_ = Base::Dados;
    std::string database_;
    ProvisionedServer provisioned_; // what the account check read, if it ran
    const AccountStep* accountDone_ = nullptr;
    Step step_ = Step::ClientLibrary;
    // Both versions, read once after connecting and shown and checked from here.
    RunVersions versions_;
};

} // namespace vordex::conntest
