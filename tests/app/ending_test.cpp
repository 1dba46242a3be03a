// The program ends on SIGTERM, SIGINT and SIGHUP as on its close box, with the exit
// save, from every state a user can leave it in: a box open, the ping window,
// the port probe, the folder picker, the clean-up window with its run and its
// wait window. Only clicks reach those states, so the program runs in a child
// process of this test program: the program's own code from the start to the
// end, the clicks made by the child once the window is shown.
#include "app/mainwindow.h"
#include "app/program.h"
#include "cleanup/ui/limpausrwin.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "net/ui/pingwindow.h"
#include "net/ui/probewindow.h"
#include "net/ui/waitwindow.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "station/fields.h"
#include "support/controls.h"
#include "support/tempdir.h"
#include "support/waitexit.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vordex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::waitExit;

// Files of the child's program folder: the child writes kReady, holding the
// server it typed, once its state is reached (whole: written by a rename).
constexpr const char* kReady = "ready";
constexpr const char* kProfiles = "perfis/";
// The program's timed marks (VORDEX_TRACE).
constexpr const char* kTrace = "trace.txt";
// Profiles of the slow first pass: far more than a run can go through within
// the test's bound.
constexpr int kSlowProfiles = 80;
constexpr int kSlowDeleteMs = 1000;

// ---------------------------------------------------------------- the child

// Blocks every echo until the window cancels it: a ping run that lasts.
class StoppedEcho : public net::EchoClient {
public:
    void setHost(const std::string&) override {}
    std::optional<net::ReplyStatus> ping() override {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return cancelled_; });
        return std::nullopt;
    }
    void cancel() override {
        std::lock_guard lock(m_);
        cancelled_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool cancelled_ = false;
};

// The boxes of the program, save those a state answers as its user did:
// the clean-up's question with Yes, or every box.
class Answers : public MessageBoxService {
public:
    Answers(std::shared_ptr<MessageBoxService> real, bool yes, bool all)
        : real_(std::move(real)), yes_(yes), all_(all) {}
    MsgResult show(const MessageRequest& r) override {
        if (yes_ && r.icon == MsgIcon::Question && r.buttons == MsgButtons::YesNo)
            return MsgResult::Yes;
        if (all_)
            return r.defaultButton;
        return real_->show(r);
    }

private:
    std::shared_ptr<MessageBoxService> real_;
    bool yes_;
    bool all_;
};

// A port that takes no more connections: its queue is full, so a connect
// to it waits until its own time limit.
int fullPort() {
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
        ::listen(listening, 0) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &n))
        return -1;
    for (int i = 0; i < 4; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    return ntohs(a.sin_port);
}

template <class W> W* modal() {
    return qobject_cast<W*>(QApplication::activeModalWidget());
}

// The clean-up window, running or not, and the status of its first profile.
bool cleaning(bool running, const char* firstStatus) {
    auto* w = cleanup::ui::frmLimpaUsrWin;
    return w && w->running() == running &&
           test::control<QTreeWidget>(*w, "ListView1")->topLevelItemCount() > 0 &&
           test::control<QTreeWidget>(*w, "ListView1")->topLevelItem(0)->text(1) ==
               QString::fromUtf8(firstStatus);
}

// One state: the click that leads to it, and when it is reached.
struct State {
    std::function<void(app::TFRMVORDEX&)> click;
    std::function<bool(app::TFRMVORDEX&)> ready;
    bool yes = false; // the clean-up's question is answered Yes
    bool all = false; // every box is answered at once
};

void clickCleanup(app::TFRMVORDEX& j) {
    test::control<QToolButton>(j, "sbLimpaUsrWin")->click();
}

const std::map<std::string, State>& states() {
    using J = app::TFRMVORDEX;
    static const std::map<std::string, State> m{
        // The clean-up's question.
        {"question", {clickCleanup, [](J&) { return modal<QMessageBox>() != nullptr; }}},
        // The run in its waits after starting the batch, the wait window shown.
        {"cleanup", {clickCleanup, [](J&) { return cleaning(true, "Erro"); }, true}},
        // The run in its first pass (reported by the slow deletion itself).
        {"pass", {clickCleanup, [](J&) { return false; }, true}},
        // The run's end box over the clean-up window.
        {"end",
         {clickCleanup, [](J&) { return cleanup::ui::frmLimpaUsrWin && modal<QMessageBox>(); },
          true}},
        // The clean-up window shown, its run not started yet (its timer is
        // made long for that).
        {"before",
         {clickCleanup,
          [](J&) {
              auto* w = cleanup::ui::frmLimpaUsrWin;
              return w && modal<cleanup::ui::TfrmLimpaUsrWin>() == w &&
                     test::control<QTimer>(*w, "Timer1")->isActive();
          },
          true}},
        // The clean-up window left open after its run.
        {"open",
         {clickCleanup,
          [](J&) {
              return cleaning(false, "Limpo") &&
                     modal<cleanup::ui::TfrmLimpaUsrWin>() == cleanup::ui::frmLimpaUsrWin;
          },
          true, true}},
        // A ping run that waits for its echo.
        {"ping",
         {[](J& j) { test::control<QPushButton>(j, "BitBtn3")->click(); },
          [](J&) {
              auto* w = modal<net::TFRMPING>();
              return w && w->runUnderWay();
          }}},
        // A port probe whose connection waits.
        {"port",
         {[](J& j) { test::control<QPushButton>(j, "BitBtn4")->click(); },
          [](J&) { return net::frmTestaPorta && net::frmTestaPorta->testing(); }}},
        // The pickers.
        {"folder",
         {[](J& j) { test::control<QPushButton>(j, "Button1")->click(); },
          [](J&) { return modal<QFileDialog>() != nullptr; }}},
        {"file",
         {[](J& j) { test::control<QPushButton>(j, "Button2")->click(); },
          [](J&) { return modal<QFileDialog>() != nullptr; }}},
        // A box of the connection test (its client library is missing): the
        // window's close waits for the test's end.
        {"test",
         {[](J& j) { test::control<QPushButton>(j, "BitBtn2")->click(); },
          [](J& j) { return j.testing() && modal<QMessageBox>(); }}},
    };
    return m;
}

// Runs the program with the clicks that lead to `name`; writes kReady, with
// the server typed, once the state is reached.
int child(const std::string& name, const std::string& folder) {
    const auto it = states().find(name);
    if (it == states().end())
        return 91;
    const State& state = it->second;
    platform::setProgramDirOverride(folder);
    net::setEchoClientFactory([] { return std::make_unique<StoppedEcho>(); });

    std::string server = "srv-" + name + "/3051";
    if (name == "port") {
        const int porta = fullPort();
        if (porta < 0)
            return 90;
        server = "127.0.0.1/" + std::to_string(porta);
    }
    if (name == "before")
        cleanup::ui::TfrmLimpaUsrWin::timerInterval() = 60000;
    auto& hooks = cleanup::ui::TfrmLimpaUsrWin::defaultHooks();
    hooks.startProcess = [](const std::string&, const std::string&, bool) { return true; };
    if (name == "cleanup") // every folder survives: the run starts the batch and waits
        hooks.removeBelow = [](const std::string&, const std::vector<std::string>&) {
            return false;
        };
    // A slow deletion of each folder, on the window's thread where no event
    // loop runs: the state is reported from the first one.
    if (name == "pass")
        hooks.removeBelow = [folder, server](const std::string&, const std::vector<std::string>&) {
            if (!platform::fileExists(folder + kReady))
                platform::writeFileAtomic(folder + kReady, server);
            std::this_thread::sleep_for(std::chrono::milliseconds(kSlowDeleteMs));
            return false;
        };

    static char program[] = "vordex";
    static char* argv[] = {program, nullptr};
    return app::program(1, argv, [&](app::TFRMVORDEX& window) {
        setMessageBoxService(std::make_shared<Answers>(
            std::make_shared<vordex::ui::QtMessageBoxService>(), state.yes, state.all));
        // The user types the server: the exit save must write it.
        test::control<QLineEdit>(window, "edServidor")->setText(QString::fromStdString(server));
        window.markKnownField(station::Field::Servidor);
        // Polled from every event loop, the run's waits included.
        auto* watcher = new QTimer(&window);
        QObject::connect(watcher, &QTimer::timeout, [&window, watcher, &state, folder, server] {
            if (!state.ready(window))
                return;
            watcher->stop();
            platform::writeFileAtomic(folder + kReady, server);
        });
        watcher->start(20);
        QTimer::singleShot(0, &window, [&window, &state] { state.click(window); });
    });
}

// ---------------------------------------------------------------- the tests

std::string readIni(const std::string& path, const char* section, const char* key) {
    return IniFile(path).readString(section, key, "<ausente>");
}

// The events of a trace in their order, each once (a request repeats the
// window's close at each step); the bold's family, which depends on the
// machine's fonts, left out.
std::vector<std::string> traceEvents(const std::string& path) {
    std::istringstream lines(test::readBytes(path));
    std::vector<std::string> events;
    for (std::string line; std::getline(lines, line);) {
        std::string event = line.substr(line.find(' ') + 1);
        if (event.rfind("bold ", 0) == 0)
            event = "bold";
        if (std::find(events.begin(), events.end(), event) == events.end())
            events.push_back(event);
    }
    return events;
}

struct Case {
    const char* state;
    std::vector<int> sentSignals; // sent one after the other
};

std::string caseName(const Case& testCase) {
    std::string name = testCase.state;
    for (int s : testCase.sentSignals)
        name += s == SIGTERM ? "_Term" : s == SIGHUP ? "_Hup" : "_Int";
    return name;
}

void PrintTo(const Case& testCase, std::ostream* os) {
    *os << caseName(testCase);
}

class Termination : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        test::writeBytes(prog.file("ZOLT.INI"),
                         "[ZOLT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\nTipo=SERVIDOR\r\n"
                         "Servidor=srv-antes/3050\r\nCaminho_Base_Dados=/srv/zolt/\r\n"
                         "DLL=/opt/fb/libfbclient.so.2\r\n");
        // The clean-up's machine: the current user joao, and profiles whose
        // system folders exist.
        const std::string state = GetParam().state;
        const int profiles = state == "pass" ? kSlowProfiles : 1;
        for (int i = 0; i < profiles; ++i)
            fs::create_directories(prog.path() + kProfiles + "u" + std::to_string(i) +
                                   "/.config/Tavrosel/ZOLT_8");
        fs::create_directories(prog.path() + kProfiles + "joao/.config");
    }

    pid_t start() {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("USERNAME", "joao", 1);
            ::setenv("APPDATA", (prog.path() + kProfiles + "joao/.config").c_str(), 1);
            ::setenv("VORDEX_TRACE", prog.file(kTrace).c_str(), 1);
            for (const char* v : {"USERDOMAIN", "VORDEX_MAKER_DOMAIN", "VORDEX_APP_PASSWORD",
                                  "VORDEX_ADMIN_PASSWORD", "FIREBIRD"})
                ::unsetenv(v);
            if (::chdir(prog.path().c_str()) != 0)
                ::_exit(126);
            ::execl(self.c_str(), self.c_str(), "--program", GetParam().state, prog.path().c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    test::TempDir prog;
};

TEST_P(Termination, EndsWithTheExitSave) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    const auto upTo = Clock::now() + std::chrono::seconds(60);
    while (!fs::exists(prog.file(kReady)) && Clock::now() < upTo) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the program ended before its state was reached: " << status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!fs::exists(prog.file(kReady))) {
        waitExit(pid, std::chrono::seconds(0));
        FAIL() << "the state was not reached";
    }
    const std::string server = test::readBytes(prog.file(kReady));

    for (int sig : GetParam().sentSignals) {
        ASSERT_EQ(::kill(pid, sig), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Generous: a state that ended by itself takes far longer than this
    // (the slow first pass, over a minute); an ended request takes moments.
    EXPECT_EQ(waitExit(pid, std::chrono::seconds(40)), 0);

    // The exit save wrote the window's fields: the main settings and system.ini.
    EXPECT_EQ(readIni(prog.file("ZOLT.INI"), "ZOLT", "Servidor"), server);
    EXPECT_EQ(readIni(prog.file("system.ini"), "SYSTEM", "Servidor"), server);
    EXPECT_EQ(readIni(prog.file("system.ini"), "SYSTEM", "Caminho"), "/srv/zolt/ARQ2024/");
    EXPECT_EQ(readIni(prog.file("system.ini"), "SYSTEM", "DLL"), "/opt/fb/libfbclient.so.2");
    // A batch of the clean-up never stays behind.
    EXPECT_FALSE(fs::exists(prog.file(cleanup::batchName())));
    // The trace has the window's face and each step of the end, in order.
    EXPECT_EQ(traceEvents(prog.file(kTrace)),
              (std::vector<std::string>{"shown", "font Tahoma", "bold", "close", "loop-end",
                                        "saved", "end"}));
}

const std::vector<int> kTerm{SIGTERM};
const std::vector<int> kInt{SIGINT};
// Ctrl-C through the demo script: the terminal's SIGINT, then the script's TERM.
const std::vector<int> kIntAndTerm{SIGINT, SIGTERM};
// Its terminal closed.
const std::vector<int> kHup{SIGHUP};

INSTANTIATE_TEST_SUITE_P(
    StatesAndSignals, Termination,
    ::testing::ValuesIn(std::vector<Case>{
        {"cleanup", kTerm},  {"cleanup", kInt},  {"cleanup", kIntAndTerm},  {"cleanup", kHup},
        {"pass", kTerm},     {"pass", kInt},     {"pass", kIntAndTerm},     {"pass", kHup},
        {"end", kTerm},      {"end", kInt},      {"end", kIntAndTerm},      {"end", kHup},
        {"question", kTerm}, {"question", kInt}, {"question", kIntAndTerm}, {"question", kHup},
        {"ping", kTerm},     {"ping", kInt},     {"ping", kIntAndTerm},     {"ping", kHup},
        {"port", kTerm},     {"port", kInt},     {"port", kIntAndTerm},     {"port", kHup},
        {"folder", kTerm},   {"folder", kInt},   {"folder", kIntAndTerm},   {"folder", kHup},
        {"file", kTerm},     {"file", kInt},     {"file", kIntAndTerm},     {"file", kHup},
        {"before", kTerm},   {"before", kInt},   {"before", kIntAndTerm},   {"before", kHup},
        {"open", kTerm},     {"open", kInt},     {"open", kIntAndTerm},     {"open", kHup},
        {"test", kTerm},     {"test", kInt},     {"test", kIntAndTerm},     {"test", kHup},
    }),
    [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });

} // namespace
} // namespace vordex

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--program")
        return vordex::child(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
