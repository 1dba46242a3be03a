// One run of the Test button: client-library checks, the system's account, the
// connection to the base of the tab in view, the result panel, the version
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

// The window's tabs: data, table definitions, photos, client library.
enum class Tab { TabSheet3, TabSheet4, TabSheet2, TabSheet1 };

enum class Panel { Success, Failure };

// The base that a test run with `tabInView` tests (the data base's from the
// client-library tab).
Base baseOf(Tab tabInView);

// What the run shows on the window.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void showTab(Tab tab) = 0;
    virtual void focusDllField() = 0;
    virtual void addLine(const std::string& line) = 0;
    virtual void clearLines() = 0;
    // Result panel colours: blue or red background, white text.
    virtual void setPanel(Panel panel) = 0;
    virtual void setVersionLabels(const std::string& server, const std::string& database) = 0;
    virtual void caretToStart() = 0;
    virtual void enableOk() = 0;
    // The run changed some fields (share paths, client library, photos).
    virtual void fieldsChanged() = 0;
    virtual void repaint() = 0;
    virtual void pumpMessages() = 0;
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

class ConnectionTestRun {
public:
    ConnectionTestRun(station::StationFields& fields, TFDConnection& connection, RunView& view,
                      RunState& state, RunOptions options = {});

    // The whole run for the tab in view. False when a client-library check
    // stopped it (its message shown); true on success. A failure is reported
    // on the panel and then raised for the application-wide handler, as
    // ENamedCause with the cause under the error when the view names one.
    bool run(Tab tabInView);

    // Steps, in the order run() calls them.
    bool checkClientLibrary();
    void verificaUsuario(Tab tabInView);
    bool testaConexao();
    void connectionBeforeConnect();
    void connectionAfterConnect();

    // The version frames. VERSAO_FIREBIRD asks the open connection itself;
    // CNX_VERSAO_FIREBIRD takes the server version that the account check of
    // this run read from the same server, or asks the services with the
    // connection's account.
    std::string VERSAO_FIREBIRD();
    std::string CNX_VERSAO_FIREBIRD();

    const std::string& database() const { return database_; }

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
    // Both versions, read once after connecting and shown and checked from here.
    std::string serverVersion_;
    std::string databaseVersion_;
};

} // namespace vordex::conntest
